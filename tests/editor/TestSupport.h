#pragma once

#include "../common/MessagePump.h"
#include "EditorProbe.h"
#include "PluginProcessor.h"

#include <cmath>
#include <functional>
#include <memory>

namespace editortest
{
using velmora::test::pumpMessages;

// Counts repaint requests: a component with a cached image reports every invalidation to it
// first, so this sees each repaint() without a window or a peer.
struct RepaintCounter : juce::CachedComponentImage
{
    int count = 0;
    void paint(juce::Graphics&) override {}
    bool invalidateAll() override
    {
        ++count;
        return false;
    }
    bool invalidate(const juce::Rectangle<int>&) override
    {
        ++count;
        return false;
    }
    void releaseResources() override {}
};

// Installs a counter on c (which must be visible for repaints to count); c owns it.
inline RepaintCounter& watchRepaints(juce::Component& c)
{
    c.setVisible(true);
    auto* counter = new RepaintCounter();
    c.setCachedComponentImage(counter);
    counter->count = 0; // installing it repaints once
    return *counter;
}

inline juce::Image render(juce::Component& c)
{
    juce::Image image(juce::Image::ARGB, juce::jmax(1, c.getWidth()), juce::jmax(1, c.getHeight()), true);
    juce::Graphics g(image);
    c.paintEntireComponent(g, true);
    return image;
}

inline juce::MouseEvent mouseAt(juce::Component& c, float x, float y)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {x, y}, {}, 0.0f, 0.0f, 0.0f,
                            0.0f, 0.0f, &c, &c, now, {x, y}, now, 1, false);
}

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 480;

// Noise with a falling spectrum (a one-pole low-passed mix, roughly pink in the lows) plus a
// 220 Hz sine, slightly different in each channel so the stereo measurements see some width.
class TestSignal
{
public:
    explicit TestSignal(float level = 0.25f)
        : gain(level)
    {
    }

    void fill(juce::AudioBuffer<float>& buffer)
    {
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const float sine = std::sin(phase);
            phase += juce::MathConstants<float>::twoPi * 220.0f / static_cast<float>(sampleRate);
            if (phase > juce::MathConstants<float>::twoPi)
                phase -= juce::MathConstants<float>::twoPi;

            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            {
                auto& lp = lowpass[ch & 1];
                const float white = random.nextFloat() * 2.0f - 1.0f;
                lp = 0.97f * lp + 0.03f * white;
                buffer.setSample(ch, i, gain * (0.5f * sine + 2.5f * lp + 0.08f * white));
            }
        }
    }

private:
    float gain;
    float phase = 0.0f;
    float lowpass[2] = {0.0f, 0.0f};
    juce::Random random{1234};
};

// Runs seconds of audio through the processor in host-sized blocks; no signal means silence.
inline void feed(VelmoraSondrelProcessor& processor, double seconds, TestSignal* signal)
{
    juce::AudioBuffer<float> buffer(2, blockSize);
    juce::MidiBuffer midi;
    const auto blocks = static_cast<int>(std::ceil(seconds * sampleRate / blockSize));
    for (int b = 0; b < blocks; ++b)
    {
        buffer.clear();
        if (signal != nullptr)
            signal->fill(buffer);
        processor.processBlock(buffer, midi);
    }
}

inline void setChoice(VelmoraSondrelProcessor& processor, int idIndex, int choice)
{
    auto* parameter = processor.apvts.getParameter(VelmoraSondrelProcessor::paramIDs()[idIndex]);
    parameter->setValueNotifyingHost(parameter->convertTo0to1(static_cast<float>(choice)));
}

inline int choiceOf(VelmoraSondrelProcessor& processor, int idIndex)
{
    return static_cast<int>(
        processor.apvts.getRawParameterValue(VelmoraSondrelProcessor::paramIDs()[idIndex])->load());
}

inline juce::StringArray lines(const juce::String& text)
{
    return juce::StringArray::fromLines(text);
}
} // namespace editortest
