#pragma once

#include <cmath>
#include <cstdint>

namespace velmora::analyzer
{
template <typename V> inline constexpr int laneCount = int(sizeof(V) / sizeof(double));

// Four doubles (Lanes) or eight (WideLanes) operated on side by side. With GCC or Clang these are
// vector types: in the AVX-512 clones (VectorClones.h) one register holds eight, in the AVX2 clones
// four, and the SSE2 baseline splits them into pairs. Every operation is the same IEEE operation on
// each lane, so a lane gives exactly what the scalar code would, whatever the register width.
#if defined(__GNUC__) || defined(__clang__)
using Lanes = double __attribute__((vector_size(32)));
using WideLanes = double __attribute__((vector_size(64)));

template <typename V = Lanes> inline V loadLanes(const double* p) noexcept
{
    V v;
    __builtin_memcpy(&v, p, sizeof v);
    return v;
}

template <typename V> inline void storeLanes(double* p, V v) noexcept
{
    __builtin_memcpy(p, &v, sizeof v);
}

template <typename V> inline V absLanes(V v) noexcept
{
    using Bits = decltype(v < v); // the signed 64-bit vector of the same width
    return reinterpret_cast<V>(reinterpret_cast<Bits>(v) & INT64_MAX);
}

// a > b ? a : b lane by lane; a NaN in `a` keeps b.
template <typename V> inline V greaterOf(V a, V b) noexcept
{
    return a > b ? a : b;
}

// std::max lane by lane: a < b ? b : a.
template <typename V> inline V maxLanes(V a, V b) noexcept
{
    return a < b ? b : a;
}

// The first `count` lanes of v, the others 0.
template <typename V> inline V firstLanes(V v, int count) noexcept
{
    V index{};
    for (int i = 0; i < laneCount<V>; ++i)
        index[i] = double(i);
    return index < double(count) ? v : V{};
}

// re^2 + im^2, or positive infinity where either part is infinite (the sum would be NaN when the
// other part is NaN).
template <typename V> inline V powerLanes(V re, V im) noexcept
{
    const V infinity = V{} + __builtin_inf();
    const V power = re * re + im * im;
    return ((absLanes(re) == infinity) | (absLanes(im) == infinity)) ? infinity : power;
}

template <typename V = Lanes> inline V splatLanes(double x) noexcept
{
    return V{} + x;
}
#else
template <int N> struct LaneArray
{
    double v[N];

    double operator[](int i) const noexcept { return v[i]; }
    double& operator[](int i) noexcept { return v[i]; }
};
using Lanes = LaneArray<4>;
using WideLanes = LaneArray<8>;

// clang-format off
#define VELMORA_LANES_OPERATOR(op)                                                                  \
    template <int N> inline LaneArray<N> operator op(LaneArray<N> a, LaneArray<N> b) noexcept       \
    {                                                                                               \
        for (int i = 0; i < N; ++i)                                                                 \
            a.v[i] = a.v[i] op b.v[i];                                                              \
        return a;                                                                                   \
    }                                                                                               \
    template <int N> inline LaneArray<N> operator op(double a, LaneArray<N> b) noexcept             \
    {                                                                                               \
        for (int i = 0; i < N; ++i)                                                                 \
            b.v[i] = a op b.v[i];                                                                   \
        return b;                                                                                   \
    }
// clang-format on
VELMORA_LANES_OPERATOR(+)
VELMORA_LANES_OPERATOR(-)
VELMORA_LANES_OPERATOR(*)
#undef VELMORA_LANES_OPERATOR

template <typename V = Lanes> inline V loadLanes(const double* p) noexcept
{
    V v;
    for (int i = 0; i < laneCount<V>; ++i)
        v.v[i] = p[i];
    return v;
}

template <typename V> inline void storeLanes(double* p, V v) noexcept
{
    for (int i = 0; i < laneCount<V>; ++i)
        p[i] = v.v[i];
}

template <typename V> inline V absLanes(V v) noexcept
{
    for (double& x : v.v)
        x = std::fabs(x);
    return v;
}

template <typename V> inline V greaterOf(V a, V b) noexcept
{
    for (int i = 0; i < laneCount<V>; ++i)
        b.v[i] = a.v[i] > b.v[i] ? a.v[i] : b.v[i];
    return b;
}

template <typename V> inline V maxLanes(V a, V b) noexcept
{
    for (int i = 0; i < laneCount<V>; ++i)
        b.v[i] = a.v[i] < b.v[i] ? b.v[i] : a.v[i];
    return b;
}

template <typename V> inline V firstLanes(V v, int count) noexcept
{
    for (int i = count < 0 ? 0 : count; i < laneCount<V>; ++i)
        v.v[i] = 0.0;
    return v;
}

template <typename V> inline V powerLanes(V re, V im) noexcept
{
    V power;
    for (int i = 0; i < laneCount<V>; ++i)
        power.v[i] =
            std::isinf(re.v[i]) || std::isinf(im.v[i]) ? HUGE_VAL : re.v[i] * re.v[i] + im.v[i] * im.v[i];
    return power;
}

template <typename V = Lanes> inline V splatLanes(double x) noexcept
{
    V v;
    for (double& lane : v.v)
        lane = x;
    return v;
}
#endif
} // namespace velmora::analyzer
