#pragma once

#include <velmora_ui/support/TreeOnlyProcessor.h>
#include "UiTestSupport.h"

#include <string>
#include <vector>

namespace velmora::test
{
// Displays the knobs are tested with: numbers with a unit, a unit that changes over the range,
// and words.
inline juce::String decibels(double v)
{
    return juce::String::formatted("%.1f dB", v);
}

inline juce::String frequency(double hz)
{
    return hz >= 1000.0 ? juce::String::formatted("%.2f kHz", hz / 1000.0)
                        : juce::String::formatted("%.0f Hz", hz);
}

inline juce::String clipStyle(double v)
{
    return v < 1.0 / 3.0 ? "Off" : (v < 2.0 / 3.0 ? "Soft" : "Hard");
}

// A parameter tree with one parameter for each kind of knob under test.
struct KnobProcessor : velmora::TreeOnlyProcessor
{
    KnobProcessor()
        : velmora::TreeOnlyProcessor(
              "Knobs", {param("gain", {-24.0f, 24.0f, 0.1f}, 0.0f), param("trim", {-24.0f, 24.0f}, 0.0f),
                        param("amount", {0.0f, 200.0f}, 100.0f), param("freq", {20.0f, 20000.0f}, 1000.0f),
                        param("clip", {0.0f, 1.0f}, 0.0f)})
    {
    }

    static std::unique_ptr<juce::AudioParameterFloat>
    param(const char* id, juce::NormalisableRange<float> range, float initial)
    {
        return std::make_unique<juce::AudioParameterFloat>(juce::ParameterID{id, 1}, id, range, initial);
    }

    juce::RangedAudioParameter& parameter(const char* id) { return *apvts.getParameter(id); }

    // The parameter's value in its own units.
    float value(const char* id) { return parameter(id).convertFrom0to1(parameter(id).getValue()); }

    void set(const char* id, float v) { parameter(id).setValueNotifyingHost(parameter(id).convertTo0to1(v)); }
};

// What a parameter tells its host, in order: "begin", "value", "end".
struct HostLog : juce::AudioProcessorParameter::Listener
{
    explicit HostLog(juce::AudioProcessorParameter& p)
        : parameter(p)
    {
        parameter.addListener(this);
    }

    ~HostLog() override { parameter.removeListener(this); }

    void parameterValueChanged(int, float) override { events.push_back("value"); }
    void parameterGestureChanged(int, bool starting) override
    {
        events.push_back(starting ? "begin" : "end");
    }

    juce::AudioProcessorParameter& parameter;
    std::vector<std::string> events;
};

inline const std::vector<std::string> oneGesture{"begin", "value", "end"};

} // namespace velmora::test
