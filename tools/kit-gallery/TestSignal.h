#pragma once

#include <juce_core/juce_core.h>

#include <array>

namespace gallery
{
// A stand-in for live audio: pink-ish noise with three steady sines on top, produced at 48 kHz as
// the gallery's clock allows, so the EQ graph's spectrum has something real to analyse.
class TestSignal
{
public:
    static constexpr double sampleRate = 48000.0;

    // Makes another stretch of time's worth of samples available to read.
    void advance(double seconds);

    // Writes up to capacity samples that are due; returns how many.
    int read(float* buffer, int capacity);

private:
    float nextSample();

    juce::Random random{0x5eed};
    std::array<float, 7> pink{};
    std::array<double, 3> phases{};
    double owed = 0.0;
};
} // namespace gallery
