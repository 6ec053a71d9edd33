/*
 * Keeps an ordered list of verdict chips and draws each one either as a labelled dot in a column
 * or as a pill in a wrapping row. Each chip's width is measured once, when it is added. paint,
 * preferredHeight and setActive all get their rectangles from the same static layout, using those
 * widths, the current orientation and a width. Because of that, all three agree on where a chip
 * sits, and setActive can repaint just one chip's spot.
 */
#include "../velmora_ui.h"

namespace velmora
{

namespace
{
juce::Font chipFont()
{
    return theme::monoTracked(9.0f, true, 0.12f);
}

void paintDot(juce::Graphics& g, const VerdictChips::Chip& chip, juce::Rectangle<int> r)
{
    const auto rx = static_cast<float>(r.getX());
    // cy is the top of the 9-px dot: the row's vertical centre less half the dot, so for a 24-px
    // row at y 0 it is 12 - 4.5 = 7.5.
    const auto cy = static_cast<float>(r.getY() + r.getHeight() / 2) - 4.5f;

    if (chip.active)
    {
        // Halo and dot share their centre.
        g.setColour(theme::amber.withAlpha(0.25f));
        // The 15-px halo starts 3 px further left and up than the 9-px dot, which puts both
        // centres at (rx + 8.5, cy + 4.5).
        g.fillEllipse(rx + 1.0f, cy - 3.0f, 15.0f, 15.0f);
        g.setColour(theme::amber);
        g.fillEllipse(rx + 4.0f, cy, 9.0f, 9.0f);
        // The colour left set at the end of each branch is the one the label is drawn in.
        g.setColour(theme::labelCream);
    }
    else
    {
        g.setColour(theme::bg);
        g.fillEllipse(rx + 4.0f, cy, 9.0f, 9.0f);
        g.setColour(theme::woodDark);
        // The outline is inset half a pixel and is a pixel smaller, so its 1-px stroke stays
        // within the filled 9-px disc.
        g.drawEllipse(juce::Rectangle<float>(rx + 4.5f, cy + 0.5f, 8.0f, 8.0f), 1.0f);
        g.setColour(theme::labelDim);
    }

    // The label starts 21 px in, clear of the halo's 1..16 px span; the width is clamped at zero
    // so a narrow row gives an empty text area, not a negative one.
    g.drawText(chip.label,
               juce::Rectangle<int>(r.getX() + 21, r.getY(), std::max(r.getWidth() - 21, 0), r.getHeight()),
               juce::Justification::centredLeft);
}

void paintPill(juce::Graphics& g, const VerdictChips::Chip& chip, juce::Rectangle<int> r)
{
    const auto area = r.toFloat();
    // A corner radius of half the height makes both ends fully round.
    const auto corner = area.getHeight() * 0.5f;

    if (chip.active)
    {
        g.setColour(theme::amber);
        g.fillRoundedRectangle(area, corner);
        g.setColour(theme::faceEdge); // dark lettering on amber
    }
    else
    {
        g.setColour(theme::faceEdge);
        g.fillRoundedRectangle(area, corner);
        g.setColour(theme::woodDark);
        // The rim is inset half a pixel and shrunk by one so its 1-px stroke stays inside the
        // filled pill.
        g.drawRoundedRectangle(juce::Rectangle<float>(area.getX() + 0.5f, area.getY() + 0.5f,
                                                      std::max(area.getWidth() - 1.0f, 0.0f),
                                                      std::max(area.getHeight() - 1.0f, 0.0f)),
                               corner, 1.0f);
        g.setColour(theme::labelDim);
    }

    g.drawText(chip.label, r, juce::Justification::centred);
}
} // namespace

void VerdictChips::addChip(juce::String const& label)
{
    Chip chip;
    chip.label = label.toUpperCase();
    // The label's text width, rounded up, plus 20 px of padding, measured with the font paint uses
    // so the pill fits its text; vertical layout ignores this width and gives every row the full
    // width.
    chip.width = static_cast<int>(
                     std::ceil(juce::GlyphArrangement::getStringBounds(chipFont(), chip.label).getWidth())) +
                 20;
    chips.push_back(std::move(chip));
    repaint();
}

void VerdictChips::setVertical(bool shouldBeVertical)
{
    // Setting the same orientation again causes no repaint.
    if (vertical == shouldBeVertical)
        return;

    vertical = shouldBeVertical;
    repaint();
}

void VerdictChips::setActive(int index, bool shouldBeActive)
{
    // Out-of-range indices are ignored rather than asserted.
    if (index < 0 || static_cast<size_t>(index) >= chips.size())
        return;

    auto& chip = chips[static_cast<size_t>(index)];

    if (chip.active == shouldBeActive)
        return;

    chip.active = shouldBeActive;

    // Only this chip's spot changes (with a margin for the anti-aliased rim).
    const auto rects = layoutFor(getWidth());
    // The layout at the current width gives the same rectangle that paint will use for this chip;
    // in the vertical layout that rectangle spans the full width, so the label is repainted too.
    repaint(rects[static_cast<size_t>(index)].expanded(2));
}

bool VerdictChips::isActive(int index) const
{
    if (index < 0 || static_cast<size_t>(index) >= chips.size())
        return false;

    return chips[static_cast<size_t>(index)].active;
}

std::vector<juce::Rectangle<int>> VerdictChips::layoutChips(const std::vector<int>& chipWidths, bool vertical,
                                                            int width)
{
    std::vector<juce::Rectangle<int>> rects;
    rects.reserve(chipWidths.size());

    if (vertical)
    {
        // The vertical layout ignores chip widths: row k spans the full width from y = 30k, so
        // three rows end at 60 + 24 = 84.
        for (size_t k = 0; k < chipWidths.size(); ++k)
            rects.emplace_back(0, 30 * static_cast<int>(k), width, 24);

        return rects;
    }

    int x = 0;
    int y = 0;

    for (const auto cw : chipWidths)
    {
        // A chip that is too wide for a fresh line stays on it rather than wrapping forever.
        if (x > 0 && x + cw > width)
        {
            y += 26;
            x = 0;
        }

        rects.emplace_back(x, y, cw, 20);
        // A 6-px gap follows each chip; the gap after the last chip affects neither wrapping nor
        // height.
        x += cw + 6;
    }

    return rects;
}

std::vector<juce::Rectangle<int>> VerdictChips::layoutFor(int width) const
{
    std::vector<int> widths;
    widths.reserve(chips.size());

    for (const auto& chip : chips)
        widths.push_back(chip.width);

    return layoutChips(widths, vertical, width);
}

int VerdictChips::preferredHeight(int width) const
{
    const auto rects = layoutFor(width);
    // Rows only grow downwards, so the bottom of the last rectangle is the total height; with no
    // chips the height is 0.
    return rects.empty() ? 0 : rects.back().getBottom();
}

void VerdictChips::paint(juce::Graphics& g)
{
    g.setFont(chipFont());
    const auto rects = layoutFor(getWidth());

    // layoutFor returns one rectangle per chip, so indexing both vectors with k stays in range.
    for (size_t k = 0; k < chips.size(); ++k)
    {
        if (vertical)
            paintDot(g, chips[k], rects[k]);
        else
            paintPill(g, chips[k], rects[k]);
    }
}

} // namespace velmora
