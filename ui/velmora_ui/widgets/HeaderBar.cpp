/*
 * Draws a header strip with the brand mark at the left, the upper-cased title right-aligned after
 * it, and a reserved width at the right edge for one optional slot component. The lettering is
 * drawn through a layer cache. setSlotComponent and paint clear that cache whenever the reserved
 * width changes, so the cached picture always matches what resized has laid out. paint passes the
 * current reserve into paintLettering, so the lettering stays clear of the slot.
 */
#include "../velmora_ui.h"

namespace velmora
{

namespace
{
const juce::String brandMark{"VELMORA"};
} // namespace

HeaderBar::HeaderBar(juce::String titleText)
    : title(titleText.toUpperCase())
{
    // The bar itself is decoration; only a slot component takes clicks.
    setInterceptsMouseClicks(false, true);
}

void HeaderBar::setSlotComponent(juce::Component* component, int width)
{
    // The header does not own the slot component, so the old one is only detached and never
    // deleted.
    if (auto* previous = slot.getComponent())
        removeChildComponent(previous);

    slot = component;
    // A negative width counts as 0, so no width is reserved.
    slotWidth = std::max(width, 0);

    if (component != nullptr)
        addAndMakeVisible(*component);

    // Swapping the slot does not change the header's size, so JUCE would not call resized by
    // itself; it is called here so the new component gets its bounds at once.
    resized();
    // The lettering's usable width depends on the reserve, so the cached picture is stale.
    lettering.invalidate();
    repaint();
}

void HeaderBar::resized()
{
    if (auto* component = slot.getComponent())
    {
        const auto bounds = getLocalBounds();
        // The slot is never wider than the bar: with a bar 80 px wide and slotWidth 120, the slot
        // covers all 80 px.
        const auto sw = std::min(bounds.getWidth(), slotWidth);
        component->setBounds(bounds.getRight() - sw, bounds.getY(), sw, bounds.getHeight());
    }
}

void HeaderBar::paint(juce::Graphics& g)
{
    // A slot component deleted elsewhere stops reserving its width: that changes the picture.
    const auto slotReserve = slot.getComponent() != nullptr ? slotWidth : 0;

    if (slotReserve != cachedSlotReserve)
    {
        lettering.invalidate();
        cachedSlotReserve = slotReserve;
    }

    lettering.draw(g, getWidth(), getHeight(),
                   [this, slotReserve](juce::Graphics& layer) { paintLettering(layer, slotReserve); });
}

void HeaderBar::paintLettering(juce::Graphics& g, int slotReserve) const
{
    const auto bounds = getLocalBounds();
    const auto x = bounds.getX();
    const auto y = bounds.getY();
    const auto h = bounds.getHeight();
    auto w = bounds.getWidth();

    // This subtracts the reserve without going below zero: 300 px with a 100 px reserve leaves 200
    // px, and a 400 px reserve leaves 0.
    w -= std::min(w, slotReserve);

    const auto brandFont = theme::monoTracked(18.0f, true, 0.12f);
    const auto brandWidth =
        static_cast<int>(std::ceil(juce::GlyphArrangement::getStringBounds(brandFont, brandMark).getWidth()));
    // When space is short, the brand mark is cut to whatever width is left.
    const auto bw = std::min(brandWidth, w);

    g.setColour(theme::labelCream);
    g.setFont(brandFont);
    g.drawText(brandMark, juce::Rectangle<int>(x, y, bw, h), juce::Justification::centredLeft, false);

    const auto rw = w - bw;

    // When there is no title, or no pixel remains right of the brand, nothing more is drawn.
    if (title.isEmpty() || rw < 1)
        return;

    // The gap is up to 12 px but shrinks to fit, so the title's width stays at 0 or more; with rw
    // 8 the gap is 8 and the title gets 0 px.
    const auto gp = std::min(rw, 12);
    g.setColour(theme::amber);
    g.setFont(theme::monoTracked(13.0f, false, 0.12f));
    // The title stays on one line and may be squeezed horizontally down to 70% before it is
    // truncated.
    g.drawFittedText(title, juce::Rectangle<int>(x + bw + gp, y, rw - gp, h),
                     juce::Justification::centredRight, 1, 0.7f);
}

} // namespace velmora
