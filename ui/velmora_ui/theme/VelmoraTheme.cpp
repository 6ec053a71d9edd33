#include "../velmora_ui.h"

namespace velmora::theme
{

const juce::Colour bg{0xFF050505};
const juce::Colour faceTop{0xFF181210};
const juce::Colour faceBottom{0xFF0D0908};
const juce::Colour faceEdge{0xFF130E0B};
const juce::Colour woodLight{0xFFD9B98A};
const juce::Colour woodDark{0xFF3A2C20};
const juce::Colour woodShadow{0xFF2B2118};
const juce::Colour amber{0xFFE8902A};
const juce::Colour labelDim{0x998A7666};
const juce::Colour labelCream{0xFFEFE6D8};

namespace
{
juce::FontOptions monoOptions(float height, bool bold)
{
    // No font file is shipped: the platform picks its default monospaced face.
    return juce::FontOptions(juce::Font::getDefaultMonospacedFontName(), height,
                             bold ? juce::Font::bold : juce::Font::plain);
}
} // namespace

juce::Font mono(float height, bool bold)
{
    return juce::Font(monoOptions(height, bold));
}

juce::Font monoTracked(float height, bool bold, float tracking)
{
    return juce::Font(monoOptions(height, bold).withKerningFactor(tracking));
}

juce::Path squircle(juce::Rectangle<float> area, float radius, float exponent)
{
    juce::Path path;
    const auto x = area.getX();
    const auto y = area.getY();
    const auto w = area.getWidth();
    const auto h = area.getHeight();

    // Written as negated comparisons so that NaN sizes, radii and exponents fall to the safe side.
    if (!(w > 0.0f) || !(h > 0.0f))
        return path;

    const auto r = radius > 0.0f ? std::min(radius, std::min(w, h) * 0.5f) : 0.0f;

    if (!(r > 0.5f))
    {
        path.addRectangle(x, y, w, h);
        return path;
    }

    // Exponents below 2 would make the corners pointed; 2 is the circle.
    const auto p = 2.0f / (exponent > 2.0f ? exponent : 2.0f);

    constexpr int steps = 16;
    constexpr float quarterTurn = 1.5707964f;
    float a[steps + 1];
    float b[steps + 1];

    for (int i = 0; i <= steps; ++i)
    {
        const auto theta = (static_cast<float>(i) / static_cast<float>(steps)) * quarterTurn;
        a[i] = std::pow(std::max(std::sin(theta), 0.0f), p);
        b[i] = std::pow(std::max(std::cos(theta), 0.0f), p);
    }

    // Clockwise in screen coordinates; each corner's first point repeats the end of the edge
    // before it, which keeps every corner exactly 17 points long.
    path.startNewSubPath(x + r, y);
    path.lineTo(x + w - r, y);

    for (int i = 0; i <= steps; ++i)
        path.lineTo(x + w - r + r * a[i], y + r - r * b[i]);

    path.lineTo(x + w, y + h - r);

    for (int i = 0; i <= steps; ++i)
        path.lineTo(x + w - r + r * b[i], y + h - r + r * a[i]);

    path.lineTo(x + r, y + h);

    for (int i = 0; i <= steps; ++i)
        path.lineTo(x + r - r * a[i], y + h - r + r * b[i]);

    path.lineTo(x, y + r);

    for (int i = 0; i <= steps; ++i)
        path.lineTo(x + r - r * b[i], y + r - r * a[i]);

    path.closeSubPath();
    return path;
}

} // namespace velmora::theme
