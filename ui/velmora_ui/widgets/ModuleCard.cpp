/*
 * Lays out a card with a title and rule across the top, an optional bypass control at the top
 * right, an optional meter at the right of the body, and the added controls in a row to its left.
 * All of these components are held weakly and not owned. setBypassComponent and setMeterComponent
 * detach a replaced component only when no other slot still holds it. Bypassing lowers the alpha
 * of the added controls and the meter and dims the title. The frame, rule and title are rendered
 * into an opaque image at the physical pixel scale; resized and setBypassed discard it, and paint
 * rebuilds it.
 */
#include "../velmora_ui.h"
#include "../detail/FramedFace.h"

namespace velmora
{

namespace
{
constexpr float bypassedAlpha = 0.4f;
constexpr int sideInset = 8;
constexpr int titleHeight = 20;
} // namespace

ModuleCard::ModuleCard(const juce::String& titleText)
    : title(titleText.toUpperCase())
{
}

void ModuleCard::addControl(juce::Component& control)
{
    // Only a weak reference is kept, so a control deleted elsewhere is skipped by layout and by
    // alpha changes.
    controls.emplace_back(&control);
    addAndMakeVisible(control);

    // A control added to a bypassed card joins the others' grey.
    if (bypassed)
        control.setAlpha(bypassedAlpha);

    // The new control changes each control's share of the row, so the row is laid out again.
    resized();
}

bool ModuleCard::isInUse(const juce::Component* component) const
{
    // A component counts as in use if it fills either single slot or appears among the added
    // controls.
    if (component == bypassControl.getComponent() || component == meter.getComponent())
        return true;

    return std::any_of(controls.begin(), controls.end(),
                       [component](const WeakComponent& c) { return c.getComponent() == component; });
}

void ModuleCard::release(juce::Component* previous, juce::Component* replacement)
{
    // A replaced slot component would otherwise stay on the card at its old place, clickable but
    // no longer laid out.
    if (previous != nullptr && previous != replacement && !isInUse(previous))
        removeChildComponent(previous);
}

void ModuleCard::setBypassComponent(juce::Component* control, int width)
{
    auto* previous = bypassControl.getComponent();
    bypassControl = control;
    bypassWidth = std::max(width, 0);
    // This runs after the new pointer is stored, so isInUse sees the final slots; a previous
    // bypass control that is also a control or the meter stays a child.
    release(previous, control);

    if (control != nullptr)
        addAndMakeVisible(*control);

    resized();
}

void ModuleCard::setMeterComponent(juce::Component* meterComponent, int width, int height)
{
    auto* previous = meter.getComponent();
    meter = meterComponent;
    meterWidth = std::max(width, 0);
    // A height of 0 or less makes resized stretch the meter over the whole body height.
    meterHeight = height;
    release(previous, meterComponent);

    if (meterComponent != nullptr)
    {
        addAndMakeVisible(*meterComponent);

        if (bypassed)
            meterComponent->setAlpha(bypassedAlpha);
    }

    resized();
}

void ModuleCard::setControlWidth(int width)
{
    if (width == controlWidth)
        return;

    controlWidth = std::max(width, 0);
    resized();
}

void ModuleCard::setBypassed(bool shouldBeBypassed)
{
    if (bypassed == shouldBeBypassed)
        return;

    bypassed = shouldBeBypassed;
    // The cached face shows the title colour for the old bypass state, so it is dropped.
    faceCache = {};
    applyBypassAlpha();
    repaint();
}

void ModuleCard::applyBypassAlpha()
{
    const auto alpha = bypassed ? bypassedAlpha : 1.0f;

    for (auto& control : controls)
        if (auto* c = control.getComponent())
            c->setAlpha(alpha);

    if (auto* m = meter.getComponent())
        m->setAlpha(alpha);
}

void ModuleCard::resized()
{
    // The cached face has the old size, so it is dropped.
    faceCache = {};

    const auto x = 0;
    const auto y = 0;
    const auto w = getWidth();
    const auto h = getHeight();

    // The title band is 20 px tall, or the whole card when the card is shorter.
    const auto hh = std::min(h, titleHeight);
    const auto iw = std::max(w - 2 * sideInset, 0);
    const auto ix = x + sideInset;

    if (auto* b = bypassControl.getComponent())
    {
        const auto bw = std::min(iw, bypassWidth);
        // The bypass control sits inside the title band, 2 px from its top and bottom, against the
        // right inset.
        b->setBounds(ix + iw - bw, y + 2, bw, std::max(hh - 4, 0));
    }

    // The body starts 4 px below the title band and ends 4 px above the bottom: with h of 100, hh
    // is 20, by is 24 and bh is 72.
    const auto by = y + hh + 4;
    const auto bh = std::max(h - hh - 8, 0);
    auto rw = iw;

    if (auto* m = meter.getComponent())
    {
        const auto mw = std::min(iw, meterWidth);
        const auto mx = ix + iw - mw;

        if (meterHeight <= 0)
        {
            m->setBounds(mx, by, mw, bh);
        }
        else
        {
            // At its full requested width even when the slot is narrower, centred on the slot.
            const auto mh = std::min(meterHeight, bh);
            // For example, with the slot clamped to 40 px and meterWidth 60, the meter starts 10
            // px left of the slot and overhangs it by 10 px on each side.
            m->setBounds(mx + (mw - meterWidth) / 2, by + (bh - mh) / 2, meterWidth, mh);
        }

        rw = iw - mw;
        // This keeps a 4 px gap between the controls and the meter, or less when the space is
        // narrower.
        rw -= std::min(rw, 4);
    }

    std::vector<juce::Component*> live;
    live.reserve(controls.size());

    for (auto& control : controls)
        if (auto* c = control.getComponent())
            live.push_back(c);

    if (live.empty())
        return;

    const auto n = static_cast<int>(live.size());
    // With controlWidth 0 the row is shared equally: rw 200 and 3 controls give 66 px each, a
    // total of 198, starting 1 px in.
    const auto cw = controlWidth > 0 ? controlWidth : rw / n;
    // 64-bit product: a huge fixed width times many controls must not wrap around.
    const auto total = static_cast<int>(std::min<juce::int64>(static_cast<juce::int64>(n) * cw, rw));

    // Centred left of the meter; when fixed widths do not fit, the last controls shrink.
    auto cx = ix + (rw - total) / 2;
    auto remaining = total;

    for (auto* c : live)
    {
        // When fixed widths overflow, later controls take what remains: controlWidth 80, 3
        // controls and rw 200 give widths 80, 80 and 40; any further control would get 0.
        const auto wi = std::min(remaining, cw);
        c->setBounds(cx, by, wi, bh);
        cx += wi;
        remaining -= wi;
    }
}

void ModuleCard::paint(juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();

    // Below 4 px the frame has no room, so nothing is drawn.
    if (w < 4 || h < 4)
        return;

    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();

    // The image is rebuilt when it was discarded or when the display scale differs from the one it
    // was rendered at.
    if (faceCache.isNull() || !juce::exactlyEqual(scale, faceCacheScale))
    {
        // Opaque: the gradient covers every pixel, and an opaque image copies fastest.
        faceCache =
            juce::Image(juce::Image::RGB, std::max(1, juce::roundToInt(static_cast<float>(w) * scale)),
                        std::max(1, juce::roundToInt(static_cast<float>(h) * scale)), false);
        faceCacheScale = scale;
        juce::Graphics cacheGraphics(faceCache);
        cacheGraphics.addTransform(juce::AffineTransform::scale(scale));
        paintFace(cacheGraphics);
    }

    // At scale 1 the image is drawn directly; otherwise it is scaled down so its
    // physical-resolution pixels cover the card's logical size.
    if (juce::exactlyEqual(scale, 1.0f))
        g.drawImageAt(faceCache, 0, 0);
    else
        g.drawImageTransformed(faceCache, juce::AffineTransform::scale(1.0f / scale));
}

void ModuleCard::paintFace(juce::Graphics& g) const
{
    const auto w = getWidth();
    const auto h = getHeight();

    detail::paintFramedFace(g, getLocalBounds());

    const auto hh = std::min(h, titleHeight);
    // The rule spans the width between the side insets and is skipped when the card is narrower
    // than both insets.
    const auto ruleWidth = w - 2 * sideInset;

    if (ruleWidth > 0)
    {
        g.setColour(theme::faceEdge);
        g.fillRect(sideInset, hh - 1, ruleWidth, 1);
    }

    // The title colour follows the bypass state, which is why setBypassed discards the cached
    // face.
    g.setColour(bypassed ? theme::labelDim : theme::labelCream);
    g.setFont(theme::monoTracked(10.0f, true, 0.12f));
    g.drawText(title, juce::Rectangle<int>(sideInset, 0, std::max(ruleWidth, 0), std::max(hh, 0)),
               juce::Justification::centredLeft, false);
}

} // namespace velmora
