#pragma once

#include <velmora_ui/velmora_ui.h>

#include <gtest/gtest.h>

#include <functional>

namespace velmora::test
{

// Counts the repaints a component asks for. JUCE hands every repaint of a visible component to
// its cached image before anything else, so this observes repaint() without any window or peer.
class RepaintCounter
{
public:
    explicit RepaintCounter(juce::Component& c)
        : component(c)
    {
        component.setVisible(true);
        component.setCachedComponentImage(new Probe(count));
        count = 0; // installing the probe itself repaints
    }

    ~RepaintCounter() { component.setCachedComponentImage(nullptr); }

    int get() const noexcept { return count; }
    void reset() noexcept { count = 0; }

private:
    struct Probe : juce::CachedComponentImage
    {
        explicit Probe(int& c)
            : counter(c)
        {
        }
        void paint(juce::Graphics&) override {}
        bool invalidateAll() override { return ++counter, true; }
        bool invalidate(const juce::Rectangle<int>&) override { return ++counter, true; }
        void releaseResources() override {}
        int& counter;
    };

    juce::Component& component;
    int count = 0;
};

// Paints a component and its children into a transparent image of the component's size.
inline juce::Image render(juce::Component& component)
{
    juce::Image image(juce::Image::ARGB, std::max(component.getWidth(), 1),
                      std::max(component.getHeight(), 1), true);
    juce::Graphics g(image);
    component.paintEntireComponent(g, true);
    return image;
}

// Writes an image, composited on the editor's ground and enlarged for viewing, to the render folder.
inline void saveRender(const juce::Image& image, const juce::String& name, int scale = 3)
{
    const juce::File folder(VELMORA_UI_RENDER_DIR);
    folder.createDirectory();

    juce::Image out(juce::Image::RGB, image.getWidth() * scale, image.getHeight() * scale, true);
    {
        juce::Graphics g(out);
        g.fillAll(theme::bg);
        g.setImageResamplingQuality(juce::Graphics::lowResamplingQuality);
        g.drawImageTransformed(image, juce::AffineTransform::scale(static_cast<float>(scale)));
    }

    auto file = folder.getChildFile(name + ".png");
    file.deleteFile();
    juce::FileOutputStream stream(file);
    ASSERT_TRUE(stream.openedOk()) << file.getFullPathName();
    juce::PNGImageFormat().writeImageToStream(out, stream);
}

// Largest per-channel difference between two colours, alpha included.
inline int colourDistance(juce::Colour a, juce::Colour b)
{
    return std::max({std::abs(a.getRed() - b.getRed()), std::abs(a.getGreen() - b.getGreen()),
                     std::abs(a.getBlue() - b.getBlue()), std::abs(a.getAlpha() - b.getAlpha())});
}

inline int countPixels(const juce::Image& image, juce::Rectangle<int> area,
                       const std::function<bool(juce::Colour)>& predicate)
{
    area = area.getIntersection(image.getBounds());
    int n = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (predicate(image.getPixelAt(x, y)))
                ++n;

    return n;
}

inline bool isPainted(juce::Colour c)
{
    return c.getAlpha() > 0;
}

// Text and strokes are anti-aliased, so "amber-ish" means warm and clearly visible.
inline bool isAmberish(juce::Colour c)
{
    return c.getAlpha() > 60 && c.getRed() > c.getGreen() + 20 && c.getGreen() > c.getBlue() + 20;
}

inline bool isCreamish(juce::Colour c)
{
    return c.getAlpha() > 60 && c.getRed() > 150 && c.getGreen() > 140 && c.getBlue() > 120;
}

} // namespace velmora::test

#define EXPECT_COLOUR_NEAR(actual, expected, tolerance)                                                      \
    EXPECT_LE(velmora::test::colourDistance((actual), (expected)), (tolerance))                              \
        << "actual " << (actual).toDisplayString(true) << ", expected " << (expected).toDisplayString(true)
