#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstring>

namespace velmora::testing
{

// Paints a component the way a host's window does with JUCE's software renderer, without a real
// window: every region the component invalidates is gathered into one clip list, and when the
// window is painted the component is painted once through that clip into an image of the
// regions' bounds, as the Linux peer's repaint manager does before it copies the image to the
// screen.
class WindowPainter : private juce::ComponentListener
{
public:
    explicit WindowPainter(juce::Component& contentToShow)
        : content(contentToShow)
    {
        window.addAndMakeVisible(content);
        window.setVisible(true);
        regions = new Regions(window);
        window.setCachedComponentImage(regions); // the window owns it
        fitToContent();
        content.addComponentListener(this);
    }

    ~WindowPainter() override
    {
        content.removeComponentListener(this);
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

    // Paints the pending regions into the peer's image, which would then be copied to the screen.
    void paintPending()
    {
        const auto painted = regions->pending;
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

    // The whole window invalidated, as when it is opened or uncovered.
    void invalidateAll() { regions->pending.add(window.getLocalBounds()); }
    void forgetPending() { regions->pending.clear(); }

    // A full paint of the content into a transparent image of its size.
    juce::Image paintWhole() const
    {
        juce::Image whole(juce::Image::ARGB, juce::jmax(1, content.getWidth()),
                          juce::jmax(1, content.getHeight()), true);
        juce::Graphics g(whole);
        content.paintEntireComponent(g, true);
        return whole;
    }

    // Stale pixels (see staleBetween) since the full paint `before`, which then becomes a fresh
    // full paint; the pending regions are painted and forgotten. firstStale() describes the first.
    int staleSince(juce::Image& before)
    {
        auto after = paintWhole();
        lastStale.clear();
        const auto n = staleBetween(before, after, &lastStale);
        paintPending();
        before = after;
        return n;
    }

    const juce::String& firstStale() const noexcept { return lastStale; }

    // Pixels that differ between two full paints of the content, made before and after some
    // change, but lie outside everything invalidated meanwhile: what a window painting only the
    // invalidated regions would leave stale. The first one is described in firstStale.
    int staleBetween(const juce::Image& before, const juce::Image& after,
                     juce::String* firstStale = nullptr) const
    {
        int n = 0;
        for (int y = 0; y < after.getHeight(); ++y)
            for (int x = 0; x < after.getWidth(); ++x)
            {
                const auto was = before.getPixelAt(x, y);
                const auto now = after.getPixelAt(x, y);
                if (was != now && !regions->pending.containsPoint({x, y}) && n++ == 0 &&
                    firstStale != nullptr)
                    *firstStale = juce::String(x) + ", " + juce::String(y) + ": " +
                                  now.toDisplayString(true) + " would still show " +
                                  was.toDisplayString(true);
            }
        return n;
    }

private:
    // The window takes the content's size, as a host's window follows its editor.
    void fitToContent()
    {
        window.setBounds(content.getLocalBounds());
        regions->pending.add(window.getLocalBounds());
    }

    void componentMovedOrResized(juce::Component&, bool, bool wasResized) override
    {
        if (wasResized)
            fitToContent();
    }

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
    juce::String lastStale;
};

} // namespace velmora::testing
