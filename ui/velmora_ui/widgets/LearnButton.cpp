/*
 * Shows a learn workflow's phase as a caption, a progress bar and a body tint, and plays a timed
 * amber flash on completion. setState ignores repeats and tiny progress moves, and it starts a 30
 * Hz timer when the phase becomes learned. timerCallback fades the flash from 1 to 0 over flashMs,
 * measured with now(), and then returns the button to idle by itself. now() reads the injected
 * clock if there is one, so the fade can be driven by any time source. paintButton only reads
 * state, progress and flash.
 */
#include "../velmora_ui.h"

namespace velmora
{

namespace
{
// This is how long the completion flash lasts, in milliseconds, before the button returns to idle.
constexpr double flashMs = 900.0;
// Progress moves smaller than this within one phase cause no repaint.
constexpr double progressStep = 0.005;
} // namespace

LearnButton::LearnButton()
    : juce::Button("LEARN")
{
    // The base class is given a name only; the caption shown comes from captionFor.
    setButtonText(captionFor(idle));
}

juce::String LearnButton::captionFor(State s)
{
    switch (s)
    {
        case listening:
            return "LISTENING";
        case settingLevels:
            return "SETTING LEVELS";
        case learned:
            return "LEARNED";
        case idle:
        // Any other integer value behaves as idle.
        default:
            return "LEARN";
    }
}

void LearnButton::setClock(Clock newClock)
{
    clock = std::move(newClock);
}

double LearnButton::now() const
{
    // An empty clock falls back to JUCE's high-resolution millisecond counter.
    return clock ? clock() : juce::Time::getMillisecondCounterHiRes();
}

void LearnButton::setState(State newState, double newProgress)
{
    // Infinite or NaN progress becomes 0, and finite values are clamped, so 1.7 becomes 1.
    const auto p = std::isfinite(newProgress) ? juce::jlimit(0.0, 1.0, newProgress) : 0.0;

    if (newState == state)
    {
        // For example, from progress 0.500 a new value of 0.503 is dropped, with no repaint; 0.506
        // is stored.
        if (std::abs(p - progress) < progressStep)
            return;

        progress = p;
    }
    else
    {
        // Leaving the flash early: the owner has started a new phase, which the pending return
        // to idle must not overwrite.
        if (state == learned)
            endFlash();

        state = newState;
        progress = p;

        if (state == learned)
        {
            // The flash timestamp is set only on entering learned; setting learned again while
            // already learned goes through the same-phase branch and does not restart the flash.
            learnedAtMs = now();
            flash = 1.0f;
            startTimerHz(30);
        }
    }

    setButtonText(captionFor(state));
    repaint();
}

void LearnButton::endFlash()
{
    stopTimer();
    flash = 0.0f;
}

void LearnButton::timerCallback()
{
    // Only the flash drives the timer; a stray tick outside it has nothing to advance.
    if (state != learned)
    {
        endFlash();
        return;
    }

    const auto elapsed = now() - learnedAtMs;

    if (elapsed >= flashMs)
    {
        endFlash();
        // The state is set directly rather than through setState, so progress keeps its last
        // value.
        state = idle;
        setButtonText(captionFor(idle));
    }
    else
    {
        // At 450 ms the flash is 0.5. The max keeps a clock that has run backwards from pushing
        // the flash above 1.
        flash = static_cast<float>(1.0 - std::max(elapsed, 0.0) / flashMs);
    }

    repaint();
}

void LearnButton::paintButton(juce::Graphics& g, bool highlighted, bool down)
{
    const auto ax = 1.0f;
    const auto ay = 1.0f;
    const auto aw = static_cast<float>(std::max(getWidth() - 2, 0));
    const auto ah = static_cast<float>(std::max(getHeight() - 2, 0));

    const auto busy = state == listening || state == settingLevels;
    // A leftover flash value is ignored outside the learned phase.
    const auto f = state == learned ? flash : 0.0f;
    auto u = f;

    // A press tints the body at least 0.35 and hovering at least 0.12, but hovering adds nothing
    // while listening or setting levels.
    if (down)
        u = std::max(f, 0.35f);
    else if (highlighted && !busy)
        u = std::max(f, 0.12f);

    // u blends the edge colour toward amber: 0 leaves the plain edge colour and 1 gives full
    // amber.
    g.setColour(theme::faceEdge.interpolatedWith(theme::amber, u));
    g.fillRoundedRectangle(ax, ay, aw, ah, 3.0f);

    g.setColour(theme::amber.withAlpha(busy ? 0.55f : 0.9f));
    g.drawRoundedRectangle(ax + 0.5f, ay + 0.5f, std::max(aw - 1.0f, 0.0f), std::max(ah - 1.0f, 0.0f), 3.0f,
                           1.5f);

    const juce::Rectangle<float> inner(ax + 2.0f, ay + 2.0f, std::max(aw - 4.0f, 0.0f),
                                       std::max(ah - 4.0f, 0.0f));

    if (state == settingLevels)
    {
        g.setColour(theme::amber.withAlpha(0.18f));
        g.fillRoundedRectangle(inner, 3.0f);
    }
    else if (state == listening)
    {
        // For example, progress 0.4 over an inner width of 100 px fills 40 px; bars of 2 px or
        // less are skipped.
        const auto pw = std::max(inner.getWidth() * static_cast<float>(progress), 0.0f);

        if (pw > 2.0f)
        {
            // The bar is the full rounded shape cut off at the progress, so only its left end is
            // rounded until it reaches the right.
            juce::Graphics::ScopedSaveState saved(g);
            g.reduceClipRegion(inner.withWidth(pw).getSmallestIntegerContainer());
            g.setColour(theme::amber.withAlpha(0.35f));
            g.fillRoundedRectangle(inner, 3.0f);
        }
    }

    // Once the body is more than half amber, the text switches to the edge colour so it stays
    // readable.
    g.setColour(u > 0.5f ? theme::faceEdge : theme::amber);
    g.setFont(theme::monoTracked(12.0f, true, 0.12f));
    g.drawFittedText(getButtonText(), getLocalBounds(), juce::Justification::centred, 1, 0.8f);
}

} // namespace velmora
