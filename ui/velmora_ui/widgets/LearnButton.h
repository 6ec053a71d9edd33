#pragma once

namespace velmora
{

/** A button for a learn workflow. Its owner starts listening or measuring on a click and reports
    the phase and progress back through setState: the caption names the phase, a bar fills with
    the listening progress, the body is tinted while levels are set, and on completion the button
    flashes amber and returns to idle by itself 900 ms later. */
class LearnButton : public juce::Button, public juce::Timer
{
public:
    // Based on int so that any other value an owner passes is well defined: it shows as idle.
    enum State : int
    {
        idle = 0,
        listening = 1,
        settingLevels = 2,
        learned = 3
    };

    /** Milliseconds on a steady clock. */
    using Clock = std::function<double()>;

    LearnButton();

    /** Shows a phase and its progress (clamped to 0..1; not-a-number counts as 0). Within one
        phase, progress changes below 0.005 are ignored. */
    void setState(State newState, double newProgress);

    State getState() const noexcept { return state; }
    double getProgress() const noexcept { return progress; }
    float getFlash() const noexcept { return flash; }

    static juce::String captionFor(State s);

    /** Replaces the time source of the completion flash; an empty one restores the default. */
    void setClock(Clock newClock);

    /** Advances the flash to the clock's present; the 30 Hz timer runs only during the flash. */
    void timerCallback() override;

protected:
    void paintButton(juce::Graphics& g, bool highlighted, bool down) override;

private:
    double now() const;
    void endFlash();

    State state = idle;
    double progress = 0.0;
    double learnedAtMs = 0.0;
    float flash = 0.0f;
    Clock clock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(LearnButton)
};

} // namespace velmora
