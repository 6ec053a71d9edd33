#pragma once

#include <cmath>
#include <cstdint>

namespace velmora::analyzer
{
// Four doubles operated on side by side. With GCC or Clang this is a vector type: one AVX register
// in the AVX2 clones (VectorClones.h), two SSE2 registers otherwise. Every operation is the same
// IEEE operation on each lane, so a lane gives exactly what the scalar code would.
#if defined(__GNUC__) || defined(__clang__)
using Lanes = double __attribute__((vector_size(32)));
using LaneBits = std::int64_t __attribute__((vector_size(32)));

inline Lanes loadLanes(const double* p) noexcept
{
    Lanes v;
    __builtin_memcpy(&v, p, sizeof v);
    return v;
}

inline void storeLanes(double* p, Lanes v) noexcept
{
    __builtin_memcpy(p, &v, sizeof v);
}

inline Lanes absLanes(Lanes v) noexcept
{
    return reinterpret_cast<Lanes>(reinterpret_cast<LaneBits>(v) & INT64_MAX);
}

// a > b ? a : b lane by lane; a NaN in `a` keeps b.
inline Lanes greaterOf(Lanes a, Lanes b) noexcept
{
    return a > b ? a : b;
}

// std::max lane by lane: a < b ? b : a.
inline Lanes maxLanes(Lanes a, Lanes b) noexcept
{
    return a < b ? b : a;
}

// The first `count` lanes of v, the others 0.
inline Lanes firstLanes(Lanes v, int count) noexcept
{
    const Lanes index{0.0, 1.0, 2.0, 3.0};
    return index < double(count) ? v : Lanes{0.0, 0.0, 0.0, 0.0};
}

// re^2 + im^2, or positive infinity where either part is infinite (the sum would be NaN when the
// other part is NaN).
inline Lanes powerLanes(Lanes re, Lanes im) noexcept
{
    const Lanes infinity = Lanes{} + __builtin_inf();
    const Lanes power = re * re + im * im;
    return ((absLanes(re) == infinity) | (absLanes(im) == infinity)) ? infinity : power;
}
#else
struct Lanes
{
    double v[4];

    double operator[](int i) const noexcept { return v[i]; }
    double& operator[](int i) noexcept { return v[i]; }
};

// clang-format off
#define VELMORA_LANES_OPERATOR(op)                                                                  \
    inline Lanes operator op(Lanes a, Lanes b) noexcept                                             \
    {                                                                                               \
        return {{a.v[0] op b.v[0], a.v[1] op b.v[1], a.v[2] op b.v[2], a.v[3] op b.v[3]}};          \
    }                                                                                               \
    inline Lanes operator op(double a, Lanes b) noexcept                                            \
    {                                                                                               \
        const Lanes s{{a, a, a, a}};                                                                \
        return s op b;                                                                              \
    }
// clang-format on
VELMORA_LANES_OPERATOR(+)
VELMORA_LANES_OPERATOR(-)
VELMORA_LANES_OPERATOR(*)
#undef VELMORA_LANES_OPERATOR

inline Lanes loadLanes(const double* p) noexcept
{
    return {{p[0], p[1], p[2], p[3]}};
}

inline void storeLanes(double* p, Lanes v) noexcept
{
    for (int i = 0; i < 4; ++i)
        p[i] = v.v[i];
}

inline Lanes absLanes(Lanes v) noexcept
{
    for (double& x : v.v)
        x = std::fabs(x);
    return v;
}

inline Lanes greaterOf(Lanes a, Lanes b) noexcept
{
    for (int i = 0; i < 4; ++i)
        b.v[i] = a.v[i] > b.v[i] ? a.v[i] : b.v[i];
    return b;
}

inline Lanes maxLanes(Lanes a, Lanes b) noexcept
{
    for (int i = 0; i < 4; ++i)
        b.v[i] = a.v[i] < b.v[i] ? b.v[i] : a.v[i];
    return b;
}

inline Lanes firstLanes(Lanes v, int count) noexcept
{
    for (int i = count < 0 ? 0 : count; i < 4; ++i)
        v.v[i] = 0.0;
    return v;
}

inline Lanes powerLanes(Lanes re, Lanes im) noexcept
{
    Lanes power;
    for (int i = 0; i < 4; ++i)
        power.v[i] =
            std::isinf(re.v[i]) || std::isinf(im.v[i]) ? HUGE_VAL : re.v[i] * re.v[i] + im.v[i] * im.v[i];
    return power;
}
#endif

inline Lanes splatLanes(double x) noexcept
{
    return Lanes{x, x, x, x};
}
} // namespace velmora::analyzer
