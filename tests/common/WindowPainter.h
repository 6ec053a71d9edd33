#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstring>

namespace velmora::testing
{

// Paints a component the way a host's window does with JUCE's software renderer, without a real
// window: every region the component invalidates is gathered into one clip list, and when the
// window is painted the component is painted once through that clip into an image of the
// regions' bounds (as the Linux peer's repaint manager does), which is then copied onto a picture
// of the whole window (the peer's blit). The picture is what a person would see.
class WindowPainter
{
public:
    explicit WindowPainter(juce::Component& contentToShow)
        : content(contentToShow)
    {
        window.setBounds(content.getLocalBounds());
        window.addAndMakeVisible(content);
        window.setVisible(true);
        regions = new Regions(window);
        window.setCachedComponentImage(regions); // the window owns it
        screen = juce::Image(juce::Image::ARGB, window.getWidth(), window.getHeight(), true);
        regions->pending.add(window.getLocalBounds());
    }

    ~WindowPainter()
    {
        window.setCachedComponentImage(nullptr);
        window.removeChildComponent(&content);
    }

    // What has been invalidated since the window was last painted, in the content's coordinates.
    const juce::RectangleList<int>& pending() const noexcept { return regions->pending; }

    // Number of pixels waiting to be painted (overlaps counted once).
    double pendingPixels() const noexcept
    {
        double pixels = 0.0;
        for (const auto& r : regions->pending)
            pixels += double(r.getWidth()) * double(r.getHeight());
        return pixels;
    }

    // Paints the pending regions into the peer's image; call present() to show them.
    void paintPending()
    {
        painted = regions->pending;
        regions->pending.clear();
        const auto bounds = painted.getBounds();
        if (bounds.isEmpty())
            return;

        if (image.isNull() || image.getWidth() < bounds.getWidth() || image.getHeight() < bounds.getHeight())
            image = juce::Image(juce::Image::ARGB, bounds.getWidth(), bounds.getHeight(), false);

        juce::RectangleList<int> clip(painted);
        clip.offsetAll(-bounds.getX(), -bounds.getY());
        for (const auto& r : painted)
            image.clear(r - bounds.getPosition());

        juce::LowLevelGraphicsSoftwareRenderer context(image, -bounds.getPosition(), clip);
        juce::Graphics g(context);
        content.paintEntireComponent(g, true);
    }

    // Copies what the last paintPending() painted onto the picture of the window.
    void present()
    {
        const auto bounds = painted.getBounds();
        for (const auto& r : painted)
        {
            juce::Image::BitmapData from(image, r.getX() - bounds.getX(), r.getY() - bounds.getY(), r.getWidth(),
                                         r.getHeight(), juce::Image::BitmapData::readOnly);
            juce::Image::BitmapData to(screen, r.getX(), r.getY(), r.getWidth(), r.getHeight(),
                                       juce::Image::BitmapData::writeOnly);
            for (int y = 0; y < r.getHeight(); ++y)
                std::memcpy(to.getLinePointer(y), from.getLinePointer(y),
                            size_t(r.getWidth()) * size_t(from.pixelStride));
        }
        painted.clear();
    }

    void paintAndPresent()
    {
        paintPending();
        present();
    }

    // The whole window invalidated, as when it is opened or uncovered.
    void invalidateAll() { regions->pending.add(window.getLocalBounds()); }
    void forgetPending() { regions->pending.clear(); }

    const juce::Image& picture() const noexcept { return screen; }

private:
    struct Regions : juce::CachedComponentImage
    {
        explicit Regions(juce::Component& w)
            : owner(w)
        {
        }
        void paint(juce::Graphics&) override {}
        bool invalidateAll() override
        {
            pending.add(owner.getLocalBounds());
            return false;
        }
        bool invalidate(const juce::Rectangle<int>& area) override
        {
            pending.add(area);
            return false;
        }
        void releaseResources() override {}

        juce::Component& owner;
        juce::RectangleList<int> pending;
    };

    juce::Component& content;
    juce::Component window;
    Regions* regions = nullptr;
    juce::Image image;
    juce::Image screen;
    juce::RectangleList<int> painted;
};

} // namespace velmora::testing
