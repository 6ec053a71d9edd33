#pragma once

#include <cmath>

// A deterministic stereo test programme, a function of the frame index alone: loud and quiet
// passages, and a few frames per second at or beyond full scale.
inline void testProgramme(long frame, double rate, double& left, double& right)
{
    constexpr double twoPi = 6.283185307179586;
    const double t = static_cast<double>(frame) / rate;
    const long second = static_cast<long>(t);
    const bool loud = (second / 10) % 2 == 0; // 10 s loud, 10 s quiet
    const double gain = loud ? 0.7 : 0.01;

    // Cheap deterministic noise from an integer hash, so no generator state is carried.
    auto hash = static_cast<unsigned long>(frame) * 2654435761ul;
    hash ^= hash >> 13;
    const double noise = static_cast<double>(hash % 20001ul) / 10000.0 - 1.0;

    left = gain * (0.8 * std::sin(twoPi * 220.0 * t) + 0.2 * noise);
    right = gain * (0.8 * std::sin(twoPi * 330.0 * t + 0.5) - 0.2 * noise);

    const long inSecond = frame % static_cast<long>(rate);
    if (loud && inSecond < 3)
        left = inSecond == 0 ? 1.0 : -1.25; // clipped frames
}
