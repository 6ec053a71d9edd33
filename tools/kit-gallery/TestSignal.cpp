/*
 * Produces the test audio that the EQ graph's analyser pulls. advance adds the samples that
 * elapsed time makes due, and read hands out at most that many, each from nextSample: filtered
 * noise plus sines at 110 Hz, 1 kHz and 6.5 kHz. The fractional remainder carries over between
 * reads.
 */
#include "TestSignal.h"

#include <cmath>

namespace gallery
{
namespace
{
constexpr double sineHz[] = {110.0, 1000.0, 6500.0};
constexpr float sineLevel[] = {0.08f, 0.05f, 0.03f};
} // namespace

// The cap is 0.25 s, that is 12000 samples. A tick of 1/30 s makes 1600 more due.
void TestSignal::advance(double seconds)
{
    // A long stall must not turn into seconds of catching up.
    owed = std::min(owed + seconds * sampleRate, sampleRate * 0.25);
}

int TestSignal::read(float* buffer, int capacity)
{
    // Truncating keeps any fraction in `owed` for the next read. A capacity smaller than what is
    // due leaves the rest for later.
    const auto n = std::min(capacity, static_cast<int>(owed));
    for (int i = 0; i < n; ++i)
        buffer[i] = nextSample();
    owed -= n;
    return n;
}

float TestSignal::nextSample()
{
    // Paul Kellet's economy filter: white noise tilted down 3 dB an octave.
    const auto white = random.nextFloat() * 2.0f - 1.0f;
    pink[0] = 0.99886f * pink[0] + white * 0.0555179f;
    pink[1] = 0.99332f * pink[1] + white * 0.0750759f;
    pink[2] = 0.96900f * pink[2] + white * 0.1538520f;
    pink[3] = 0.86650f * pink[3] + white * 0.3104856f;
    pink[4] = 0.55000f * pink[4] + white * 0.5329522f;
    pink[5] = -0.7616f * pink[5] - white * 0.0168980f;
    auto sample =
        (pink[0] + pink[1] + pink[2] + pink[3] + pink[4] + pink[5] + pink[6] + white * 0.5362f) * 0.03f;
    pink[6] = white * 0.115926f;

    for (size_t s = 0; s < phases.size(); ++s)
    {
        sample += sineLevel[s] * static_cast<float>(std::sin(phases[s]));
        // Wrapping the phase at 2π keeps it small, so the sines keep their precision however long
        // the gallery runs.
        phases[s] = std::fmod(phases[s] + juce::MathConstants<double>::twoPi * sineHz[s] / sampleRate,
                              juce::MathConstants<double>::twoPi);
    }
    return sample;
}
} // namespace gallery
