#pragma once

namespace velmora
{

/** One line of text laid out exactly as juce::Graphics::drawText lays it out, kept until the text,
    font, area or justification change. A widget whose value text changes now and then lays it
    out once per change instead of on every paint, and knows where its glyphs sit, so it can
    repaint just that spot. */
class CachedText
{
public:
    /** Lays the text out if anything differs from the last layout; returns true if it did. */
    bool update(const juce::String& newText, const juce::Font& newFont, juce::Rectangle<int> newArea,
                juce::Justification newJustification, bool newUseEllipses = true)
    {
        if (valid && newText == text && newArea == area && newJustification == justification &&
            newUseEllipses == useEllipses && newFont == font)
            return false;

        valid = true;
        text = newText;
        font = newFont;
        area = newArea;
        justification = newJustification;
        useEllipses = newUseEllipses;

        const auto w = static_cast<float>(area.getWidth());
        const auto h = static_cast<float>(area.getHeight());
        glyphs.clear();
        glyphs.addCurtailedLineOfText(font, text, 0.0f, 0.0f, w, useEllipses);
        glyphs.justifyGlyphs(0, glyphs.getNumGlyphs(), 0.0f, 0.0f, w, h, justification);

        // The glyph boxes, widened a little for anti-aliasing and glyphs that overhang their box.
        const auto box = glyphs.getBoundingBox(0, -1, true);
        inkArea = text.isEmpty() || box.isEmpty()
                      ? juce::Rectangle<int>()
                      : box.translated(static_cast<float>(area.getX()), static_cast<float>(area.getY()))
                            .expanded(2.0f, 1.0f)
                            .getSmallestIntegerContainer();
        return true;
    }

    /** Draws the laid-out text in the graphics' current colour, as drawText would. */
    void draw(juce::Graphics& g) const
    {
        if (valid && text.isNotEmpty() && g.clipRegionIntersects(area))
            glyphs.draw(g, juce::AffineTransform::translation(static_cast<float>(area.getX()),
                                                              static_cast<float>(area.getY())));
    }

    /** Where the glyphs may paint, in the owner's coordinates; empty before any layout or for no
        text. */
    juce::Rectangle<int> getInkArea() const noexcept { return inkArea; }

    const juce::String& getText() const noexcept { return text; }

private:
    bool valid = false;
    juce::String text;
    juce::Font font{juce::FontOptions()};
    juce::Rectangle<int> area;
    juce::Justification justification{juce::Justification::left};
    bool useEllipses = true;
    juce::GlyphArrangement glyphs;
    juce::Rectangle<int> inkArea;
};

} // namespace velmora
