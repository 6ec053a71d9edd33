/*
 * Draws one input's loudness over time into a fixed-size RGB picture. render works out the time
 * span from the curve length and the top of the LUFS scale from the momentary maximum. It then
 * paints the face, the title and legend, the LUFS and time grids, the target and integrated lines,
 * both curves and the true-peak mark, in that order, so later layers sit on top. area() fixes the
 * plotting rectangle, and yFor maps a level into it. Every vertical position goes through yFor
 * with the same top and the fixed -60 LUFS bottom, so grid, lines and curves agree.
 */
#include "Plot.h"

#include <velmora_ui/velmora_ui.h>

#include <cmath>

namespace sondrel
{
namespace theme = velmora::theme;

namespace
{
// The floor of the LUFS axis; anything quieter is clamped onto the bottom edge by yFor.
constexpr double bottomLufs = -60.0;

// A tick spacing that gives at most about ten labels across the duration.
double timeTick(double seconds)
{
    // The first step giving ten or fewer intervals wins: for 45 s, 45/0.5 = 90 and 45/1 = 45 are
    // too many, and 45/5 = 9 picks 5 s.
    static const double steps[] = {0.5, 1, 2, 5, 10, 15, 30, 60, 120, 300, 600, 900, 1800, 3600, 7200};
    for (const double s : steps)
        if (seconds / s <= 10.0)
            return s;
    // Reached only past 72000 s, where even 7200 s steps give more than ten.
    return 14400.0;
}

juce::String timeLabel(double t, bool minutes)
{
    // In seconds, a decimal appears only for fractional ticks: 0.5 reads "0.5 s" and 2 reads "2
    // s".
    if (!minutes)
        return juce::String(t, t - std::floor(t) > 0.0 ? 1 : 0) + " s";
    // Rounded to whole seconds, then shown as minutes and zero-padded seconds: 90.0 reads "1:30".
    const auto whole = static_cast<int>(std::lround(t));
    return juce::String(whole / 60) + ":" + juce::String(whole % 60).paddedLeft('0', 2);
}

// One curve as a path; NaN points (no complete window yet) break it.
juce::Path curvePath(const std::vector<float>& values, double secondsPerPoint, double seconds,
                     juce::Rectangle<float> a, double top)
{
    juce::Path path;
    bool open = false;
    // A gap of non-finite points ends the sub-path, so the next finite point starts a new one and
    // no line bridges the gap.
    for (size_t i = 0; i < values.size(); ++i)
    {
        if (!std::isfinite(values[i]))
        {
            open = false;
            continue;
        }
        // Each point sits at the end of the window it covers: with 0.1 s per point, index 0 lands
        // at 0.1 s.
        const double t = (static_cast<double>(i) + 1.0) * secondsPerPoint;
        // Clamped so that a last point past the span still lands on the right edge.
        const float x = a.getX() + a.getWidth() * static_cast<float>(std::min(1.0, t / seconds));
        const float y = Plot::yFor(values[i], top, bottomLufs);
        if (open)
            path.lineTo(x, y);
        else
            path.startNewSubPath(x, y);
        open = true;
    }
    return path;
}

void dashedLine(juce::Graphics& g, juce::Rectangle<float> a, float y, juce::Colour colour)
{
    const float dashes[] = {6.0f, 4.0f};
    g.setColour(colour);
    g.drawDashedLine({a.getX(), y, a.getRight(), y}, dashes, 2, 1.2f);
}
} // namespace

juce::Rectangle<int> Plot::area()
{
    // Margins of 64 px left, 40 top, 24 right and 44 bottom leave room for the LUFS labels, title
    // and time labels: 872 by 316 px at 960 by 400.
    return {64, 40, width - 64 - 24, height - 40 - 44};
}

float Plot::yFor(double lufs, double topLufs, double bottom)
{
    const auto a = area().toFloat();
    // Linear between the two levels, with topLufs at the area's top edge; with top 0 and bottom
    // -60, -23 LUFS lands 23/60 of the way down, about y 161.
    const double clamped = std::clamp(lufs, bottom, topLufs);
    return a.getY() + a.getHeight() * static_cast<float>((topLufs - clamped) / (topLufs - bottom));
}

juce::Image Plot::render(const std::string& title, const Analysis& analysis)
{
    juce::Image image(juce::Image::RGB, width, height, true);
    juce::Graphics g(image);
    const auto& r = analysis.readout;
    const auto& c = analysis.curves;
    // The time span is what the momentary curve covers; at least 0.1 s so that an empty analysis
    // never divides by zero.
    const double covered = static_cast<double>(c.momentaryLufs.size()) * c.secondsPerPoint;
    const double seconds = std::max(covered, 0.1);

    // Room above 0 LUFS only when the material goes there.
    const double highest =
        std::isfinite(analysis.report.momentaryMaxLufs) ? analysis.report.momentaryMaxLufs : -100.0;
    // Rounded up to the next multiple of 10: a maximum of +3.2 gives a top of 10, while no maximum
    // or one at or below 0 keeps the top at 0.
    const double top = highest > 0.0 ? 10.0 * std::ceil(highest / 10.0) : 0.0;

    g.fillAll(theme::bg);
    const auto a = area().toFloat();
    g.setGradientFill(
        juce::ColourGradient(theme::faceTop, 0.0f, a.getY(), theme::faceBottom, 0.0f, a.getBottom(), false));
    g.fillPath(theme::squircle(a.expanded(6.0f), 8.0f, 4.0f));

    // Title and legend.
    g.setFont(theme::monoTracked(11.0f, true, 0.12f));
    g.setColour(theme::labelCream);
    // The file's name without its folders: a long path would crowd out the legend.
    const auto name =
        juce::File::createFileWithoutCheckingPath(juce::String::fromUTF8(title.c_str())).getFileName();
    // The profile name follows after a separator; the text box is 60 % of the area wide, leaving
    // the right side to the legend.
    g.drawText(name.toUpperCase() + juce::String::fromUTF8(" \xc2\xb7 ") +
                   juce::String(analysis.profile.name).toUpperCase(),
               a.getX() - 6.0f, 8.0f, a.getWidth() * 0.6f, 20.0f, juce::Justification::centredLeft, true);
    g.setFont(theme::mono(10.0f, false));
    // A 14 by 3 px colour swatch with its label 18 px to its right, both on the title row.
    const auto legend = [&](float x, juce::Colour colour, const char* text)
    {
        g.setColour(colour);
        g.fillRect(x, 17.0f, 14.0f, 3.0f);
        g.setColour(theme::labelCream);
        g.drawText(text, juce::roundToInt(x) + 18, 8, 110, 20, juce::Justification::centredLeft, false);
    };
    legend(a.getRight() - 260.0f, theme::labelCream.withAlpha(0.5f), "MOMENTARY");
    legend(a.getRight() - 130.0f, theme::amber, "SHORT-TERM");

    // LUFS grid and labels.
    for (double level = top; level >= bottomLufs; level -= 10.0)
    {
        const float y = yFor(level, top, bottomLufs);
        g.setColour(theme::woodShadow);
        g.drawHorizontalLine(juce::roundToInt(y), a.getX(), a.getRight());
        g.setColour(theme::labelDim);
        g.drawText(juce::String(juce::roundToInt(level)), 0, juce::roundToInt(y) - 7,
                   juce::roundToInt(a.getX()) - 8, 14, juce::Justification::centredRight, false);
    }
    g.saveState();
    // Turned a quarter turn counter-clockwise about a point 12 px from the left edge, so the axis
    // name reads upwards; the state is saved and restored around it so later drawing is not
    // rotated.
    g.addTransform(
        juce::AffineTransform::rotation(-juce::MathConstants<float>::halfPi, 12.0f, a.getCentreY()));
    g.drawText("LUFS", juce::roundToInt(12.0f - 30.0f), juce::roundToInt(a.getCentreY()) - 7, 60, 14,
               juce::Justification::centred, false);
    g.restoreState();

    // Time grid and labels.
    const double tick = timeTick(seconds);
    const bool minutes = seconds >= 120.0;
    // The small tolerance keeps the tick at exactly the span's end despite rounding error that
    // builds up from repeated addition.
    for (double t = 0.0; t <= seconds + 1e-9; t += tick)
    {
        const float x = a.getX() + a.getWidth() * static_cast<float>(t / seconds);
        g.setColour(theme::woodShadow);
        g.drawVerticalLine(juce::roundToInt(x), a.getY(), a.getBottom());
        g.setColour(theme::labelDim);
        g.drawText(timeLabel(t, minutes), juce::roundToInt(x) - 40, juce::roundToInt(a.getBottom()) + 6, 80,
                   14, juce::Justification::centred, false);
    }
    g.drawText(minutes ? "TIME (MIN:SEC)" : "TIME", juce::roundToInt(a.getCentreX()) - 100, height - 20, 200,
               14, juce::Justification::centred, false);

    // Target and integrated loudness.
    dashedLine(g, a, yFor(analysis.profile.targetLufs, top, bottomLufs), theme::amber.withAlpha(0.7f));
    g.setColour(theme::amber);
    // Placed just above the dashed target line and right-aligned against the area's right edge.
    g.drawText("TARGET " + juce::String(analysis.profile.targetLufs, 1), juce::roundToInt(a.getRight()) - 150,
               juce::roundToInt(yFor(analysis.profile.targetLufs, top, bottomLufs)) - 16, 146, 14,
               juce::Justification::centredRight, false);
    // Without a valid integrated loudness, neither the line nor its label is drawn.
    if (r.integratedValid)
    {
        const float y = yFor(r.integratedLufs, top, bottomLufs);
        dashedLine(g, a, y, theme::labelCream);
        g.setColour(theme::labelCream);
        g.drawText("I " + juce::String(r.integratedLufs, 1) + " LUFS", juce::roundToInt(a.getX()) + 6,
                   juce::roundToInt(y) + 2, 160, 14, juce::Justification::centredLeft, false);
    }

    // The curves, momentary behind short-term.
    g.setColour(theme::labelCream.withAlpha(0.5f));
    // The curves share the scale's top so they line up with the grid; momentary is stroked first
    // so short-term sits over it.
    g.strokePath(curvePath(c.momentaryLufs, c.secondsPerPoint, seconds, a, top), juce::PathStrokeType(1.0f));
    g.setColour(theme::amber);
    g.strokePath(curvePath(c.shortTermLufs, c.secondsPerPoint, seconds, a, top),
                 juce::PathStrokeType(2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    // True-peak maximum: a mark on the time axis where it lies.
    if (analysis.truePeakSeconds >= 0.0 && r.truePeakMaxDbtp > -600.0)
    {
        const float x =
            a.getX() + a.getWidth() * static_cast<float>(std::min(1.0, analysis.truePeakSeconds / seconds));
        juce::Path mark;
        mark.addTriangle(x - 5.0f, a.getY(), x + 5.0f, a.getY(), x, a.getY() + 8.0f);
        g.setColour(theme::amber);
        g.fillPath(mark);
        g.setColour(theme::amber.withAlpha(0.35f));
        g.drawVerticalLine(juce::roundToInt(x), a.getY() + 8.0f, a.getBottom());
        g.setColour(theme::labelCream);
        const auto text = "TP " + juce::String(r.truePeakMaxDbtp, 1) + " dBTP";
        // Within 130 px of the right edge, the label moves to the left of the mark so it stays
        // inside the picture.
        const bool left = x > a.getRight() - 130.0f;
        g.drawText(text, left ? juce::roundToInt(x) - 128 : juce::roundToInt(x) + 8,
                   juce::roundToInt(a.getY()), 120, 14,
                   left ? juce::Justification::centredRight : juce::Justification::centredLeft, false);
    }
    return image;
}
} // namespace sondrel
