#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

namespace velmora::bench
{
constexpr double sampleRate = 48000.0;
constexpr int hostBlock = 512;

// Four seconds of stereo programme-like material: pink-ish noise under a few sines, different on
// each channel, peaking around -6 dBFS. Deterministic, so every run measures the same input.
struct StereoSignal
{
    std::vector<float> left, right, interleaved;

    StereoSignal()
    {
        constexpr size_t length = 4 * 48000;
        left.resize(length);
        right.resize(length);
        interleaved.resize(2 * length);

        std::uint32_t seed = 0x2545F491u;
        auto noise = [&seed]
        {
            seed = seed * 1664525u + 1013904223u;
            return double(seed >> 8) / double(1u << 24) * 2.0 - 1.0;
        };

        constexpr double twoPi = 6.283185307179586;
        double lowL = 0.0, lowR = 0.0;
        for (size_t n = 0; n < length; ++n)
        {
            const double t = double(n) / sampleRate;
            lowL = 0.97 * lowL + 0.03 * noise(); // weights the noise towards the bass
            lowR = 0.97 * lowR + 0.03 * noise();
            const double tones = 0.2 * std::sin(twoPi * 110.0 * t) + 0.1 * std::sin(twoPi * 1000.0 * t) +
                                 0.05 * std::sin(twoPi * 5300.0 * t);
            left[n] = float(tones + 0.5 * lowL + 0.05 * noise());
            right[n] = float(0.8 * tones + 0.5 * lowR + 0.05 * noise());
            interleaved[2 * n] = left[n];
            interleaved[2 * n + 1] = right[n];
        }
    }

    size_t frames() const { return left.size(); }
};

inline const StereoSignal& testSignal()
{
    static const StereoSignal signal;
    return signal;
}
} // namespace velmora::bench
