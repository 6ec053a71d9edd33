/*
 * Test fixtures for the EQ graph: a processor whose parameter tree holds, per band, a type choice,
 * three 0-to-1 floats and an on switch, plus the editor Spec that maps those values back to hertz,
 * decibels and Q. setBand turns real frequencies, gains and Q values into normalised ones through
 * the inverse mappings and sets each with host notification. The owner listens to itself to count
 * change gestures per parameter ID, and resetGestures clears those counts between checks.
 * mouseEvent builds synthetic mouse events aimed at a component.
 */
#pragma once

#include "UiTestSupport.h"
#include <velmora_ui/support/TreeOnlyProcessor.h>

#include <cmath>
#include <map>
#include <memory>

namespace velmora::test
{

// An owner's EQ parameters: per band a type choice, frequency, gain and Q declared 0 to 1 (so the
// value is the normalised value), and an on switch. The mappings are those of a typical EQ:
// 20 Hz * 1000^v, -18 + 36 v dB, Q 0.1 * 100^v.
struct EqOwner : velmora::TreeOnlyProcessor, juce::AudioProcessorListener
{
    // The order must match the Type enum, because the Spec's type fields are enum values and
    // typeName indexes this array with them.
    static inline const juce::StringArray typeNames{"Bell",      "Low shelf", "High shelf",
                                                    "High-pass", "Low-pass",  "Notch"};
    enum Type
    {
        bell,
        lowShelf,
        highShelf,
        highPass,
        lowPass,
        notch
    };

    // For example, band 2's frequency is "b2_freq"; layout, spec and param all build IDs here, so
    // they always agree.
    static juce::String id(int band, const char* key) { return "b" + juce::String(band) + "_" + key; }
    static double hzFromValue(double v) { return 20.0 * std::pow(1000.0, v); }
    static double dbFromValue(double v) { return -18.0 + 36.0 * v; }
    static double qFromValue(double v) { return 0.1 * std::pow(100.0, v); }
    // These invert the mappings above: valueForHz(1000) = ln 50 / ln 1000 ≈ 0.566, which is the
    // default frequency.
    static double valueForHz(double hz) { return std::log(hz / 20.0) / std::log(1000.0); }
    // valueForDb(0) = 0.5, so the 0.5 gain default is 0 dB; qFromValue(0.5) = 0.1 * 10 = 1, so the
    // default Q is 1.
    static double valueForDb(double db) { return (db + 18.0) / 36.0; }
    static double valueForQ(double q) { return std::log(q / 0.1) / std::log(100.0); }

    explicit EqOwner(int bands)
        : velmora::TreeOnlyProcessor("EqOwner", layout(bands))
    {
        // The owner registers with itself so that gesture callbacks from its own parameters land
        // in begins and ends; the destructor removes it again.
        addListener(this);
    }

    ~EqOwner() override { removeListener(this); }

    static juce::AudioProcessorValueTreeState::ParameterLayout layout(int bands)
    {
        juce::AudioProcessorValueTreeState::ParameterLayout l;

        for (int b = 0; b < bands; ++b)
        {
            const auto unit = [](const juce::String& pid, float def)
            {
                return std::make_unique<juce::AudioParameterFloat>(
                    juce::ParameterID{pid, 1}, pid, juce::NormalisableRange<float>(0.0f, 1.0f), def);
            };
            // The type defaults to choice index 0, which is Bell.
            l.add(std::make_unique<juce::AudioParameterChoice>(juce::ParameterID{id(b, "type"), 1},
                                                               id(b, "type"), typeNames, 0));
            l.add(unit(id(b, "freq"), static_cast<float>(valueForHz(1000.0))));
            l.add(unit(id(b, "gain"), 0.5f));
            l.add(unit(id(b, "q"), 0.5f));
            l.add(std::make_unique<juce::AudioParameterBool>(juce::ParameterID{id(b, "on"), 1}, id(b, "on"),
                                                             true));
        }

        return l;
    }

    static EqGraphEditor::Spec spec(int bands)
    {
        EqGraphEditor::Spec s;
        s.numBands = bands;
        s.paramId = [](int band, const char* key) { return id(band, key); };
        s.freqFromValue = hzFromValue;
        s.gainFromValue = dbFromValue;
        s.qFromValue = qFromValue;
        s.bellType = bell;
        s.lowShelfType = lowShelf;
        s.highShelfType = highShelf;
        s.highPassType = highPass;
        s.lowPassType = lowPass;
        s.notchType = notch;
        s.numTypes = typeNames.size();
        s.typeName = [](int t) { return typeNames[t]; };
        return s;
    }

    juce::RangedAudioParameter& param(int band, const char* key)
    {
        // This dereferences the lookup directly, so band must be below the count given to the
        // constructor and key must be one of type, freq, gain, q or on.
        return *apvts.getParameter(id(band, key));
    }
    float norm(int band, const char* key) { return param(band, key).getValue(); }
    void setNorm(int band, const char* key, double v)
    {
        param(band, key).setValueNotifyingHost(static_cast<float>(v));
    }

    void setBand(int band, int type, double hz, double db, double q, bool on = true)
    {
        // With six choices, index / 5 is the choice's normalised value: highPass (3) becomes 0.6.
        setNorm(band, "type", type / 5.0);
        setNorm(band, "freq", valueForHz(hz));
        setNorm(band, "gain", valueForDb(db));
        setNorm(band, "q", valueForQ(q));
        setNorm(band, "on", on ? 1.0 : 0.0);
    }

    // Change gestures as a host sees them, per parameter ID.
    std::map<juce::String, int> begins, ends;

    void resetGestures()
    {
        begins.clear();
        ends.clear();
    }

    // operator[] inserts a zero entry for an ID with no gestures, which is why these two are not
    // const.
    int gestureBegins(int band, const char* key) { return begins[id(band, key)]; }
    int gestureEnds(int band, const char* key) { return ends[id(band, key)]; }
    int totalBegins() const { return total(begins); }
    int totalEnds() const { return total(ends); }

private:
    static int total(const std::map<juce::String, int>& m)
    {
        int n = 0;
        for (const auto& [key, count] : m)
            n += count;
        return n;
    }

    // This turns a listener's parameter index into its ID; a parameter without an ID yields an
    // empty string, so its gestures share one key.
    juce::String idOf(int index) const
    {
        auto* p = dynamic_cast<juce::AudioProcessorParameterWithID*>(getParameters()[index]);
        return p != nullptr ? p->paramID : juce::String();
    }

    void audioProcessorParameterChanged(juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged(juce::AudioProcessor*,
                               const juce::AudioProcessorListener::ChangeDetails&) override
    {
    }
    void audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int index) override
    {
        ++begins[idOf(index)];
    }
    void audioProcessorParameterChangeGestureEnd(juce::AudioProcessor*, int index) override
    {
        ++ends[idOf(index)];
    }
};

// A mouse event on c at position; the drag start defaults to the position itself.
inline juce::MouseEvent mouseEvent(juce::Component& c, juce::Point<float> position,
                                   juce::ModifierKeys mods = {},
                                   std::optional<juce::Point<float>> downPosition = {}, int clicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    // The mouse-down time is the event time, and the event counts as dragged only when a down
    // position is given and differs from position.
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), position, mods, 0.0f, 0.0f,
                            0.0f, 0.0f, 0.0f, &c, &c, now, downPosition.value_or(position), now, clicks,
                            downPosition.has_value() && *downPosition != position);
}

} // namespace velmora::test
