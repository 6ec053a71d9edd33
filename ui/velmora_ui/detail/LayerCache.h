#pragma once

namespace velmora
{

/** A picture of the parts of a component that do not change from one refresh to the next (faces,
    frames, captions, tracks), painted once at the display's pixel scale and drawn from then on as
    an image, until the size or the scale changes or the owner invalidates it.

    The layer is painted into a transparent image and composited where the owner would have
    painted its static parts, so each of its pixels must be drawn onto transparency at most once
    by the owner's painter (shapes that do not overlap one another) for the result to match
    painting straight onto the window. */
class LayerCache
{
public:
    /** Draws the layer over (0, 0, width, height), first painting it with paintLayer(Graphics&) in
        component coordinates if nothing matching the size and the context's scale is cached. */
    template <typename Painter> void draw(juce::Graphics& g, int width, int height, Painter&& paintLayer)
    {
        if (width <= 0 || height <= 0)
            return;

        const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();

        if (image.isNull() || width != cachedWidth || height != cachedHeight ||
            !juce::exactlyEqual(scale, cachedScale))
        {
            const auto pixelWidth = std::max(1, juce::roundToInt(std::ceil(float(width) * scale)));
            const auto pixelHeight = std::max(1, juce::roundToInt(std::ceil(float(height) * scale)));
            image = juce::Image(juce::Image::ARGB, pixelWidth, pixelHeight, true, juce::SoftwareImageType());
            cachedWidth = width;
            cachedHeight = height;
            cachedScale = scale;

            juce::Graphics layer(image);
            layer.addTransform(juce::AffineTransform::scale(scale));
            paintLayer(layer);
        }

        const juce::Graphics::ScopedSaveState saved(g);
        const auto transform = juce::exactlyEqual(scale, 1.0f) ? juce::AffineTransform()
                                                               : juce::AffineTransform::scale(1.0f / scale);
        const juce::Rectangle<int> bounds(0, 0, width, height);

        // A full paint copies the picture straight. A window's repaint clip is usually a scatter
        // of small regions, over whose whole bounds drawing an image would first build an edge
        // table; filling a rectangle with the picture as its fill copies only the regions (per
        // pixel a little slower, as the renderer treats such a fill as a tiling).
        if (g.getClipBounds().contains(bounds))
        {
            g.setOpacity(1.0f);
            g.drawImageTransformed(image, transform);
        }
        else
        {
            g.setFillType(juce::FillType(image, transform));
            g.fillRect(bounds);
        }
    }

    /** Forgets the picture: the next draw paints it anew. */
    void invalidate() noexcept { image = {}; }

    bool isValid() const noexcept { return image.isValid(); }

private:
    juce::Image image;
    int cachedWidth = 0;
    int cachedHeight = 0;
    float cachedScale = 0.0f;
};

} // namespace velmora
