#pragma once

#include "analyzer/VectorClones.h"

#include <cmath>
#include <cstdint>

namespace velmora::analyzer
{
template <typename V> inline constexpr int laneCount = int(sizeof(V) / sizeof(double));

// Four doubles (Lanes) or eight (WideLanes) operated on side by side. With GCC or Clang these are
// vector types: in the AVX-512 versions of a loop (VectorClones.h) one register holds eight, in the
// AVX2 versions four, and the SSE2 baseline splits them into pairs. Every operation is the same IEEE
// operation on each lane, so a lane gives exactly what the scalar code would, whatever the width.
//
// A vector never crosses a call by value: how a 256- or 512-bit vector is passed depends on the
// instruction set the caller and the callee were built for, so a helper compiled for the baseline
// and called from an AVX2 loop would read its argument from the wrong place whenever the compiler
// chose not to inline it (a Debug build, -Os). The helpers take and give vectors by reference, which
// means the same thing to every version, and are always inlined so the loops keep them in registers.
#if defined(__GNUC__) || defined(__clang__)
using Lanes = double __attribute__((vector_size(32)));
using WideLanes = double __attribute__((vector_size(64)));

template <typename V> VELMORA_INLINE_IN_CLONES void loadLanes(V& v, const double* p) noexcept
{
    __builtin_memcpy(&v, p, sizeof v);
}

template <typename V> VELMORA_INLINE_IN_CLONES void storeLanes(double* p, const V& v) noexcept
{
    __builtin_memcpy(p, &v, sizeof v);
}

// |v| lane by lane (the sign bit cleared, as std::fabs does).
template <typename V> VELMORA_INLINE_IN_CLONES void absLanes(V& v) noexcept
{
    using Bits = decltype(v < v); // the signed 64-bit vector of the same width
    v = reinterpret_cast<V>(reinterpret_cast<Bits>(v) & INT64_MAX);
}

// best = a > best ? a : best lane by lane; a NaN in `a` keeps best.
template <typename V> VELMORA_INLINE_IN_CLONES void keepGreater(V& best, const V& a) noexcept
{
    best = a > best ? a : best;
}

// a = std::max(a, b) lane by lane: a < b ? b : a.
template <typename V> VELMORA_INLINE_IN_CLONES void maxLanes(V& a, const V& b) noexcept
{
    a = a < b ? b : a;
}

// Keeps the first `count` lanes of v and sets the others to 0.
template <typename V> VELMORA_INLINE_IN_CLONES void keepFirstLanes(V& v, int count) noexcept
{
    V index{};
    for (int i = 0; i < laneCount<V>; ++i)
        index[i] = double(i);
    v = index < double(count) ? v : V{};
}

// sums += re^2 + im^2, or positive infinity where either part is infinite (the sum would be NaN
// when the other part is NaN).
template <typename V> VELMORA_INLINE_IN_CLONES void addPowerLanes(V& sums, const V& re, const V& im) noexcept
{
    using Bits = decltype(re < re);
    const V infinity = V{} + __builtin_inf();
    const V power = re * re + im * im;
    // |x| is infinite exactly when its bits are those of +infinity.
    const Bits infiniteBits = reinterpret_cast<Bits>(infinity);
    const Bits reBits = reinterpret_cast<Bits>(re) & INT64_MAX,
               imBits = reinterpret_cast<Bits>(im) & INT64_MAX;
    sums = sums + (((reBits == infiniteBits) | (imBits == infiniteBits)) ? infinity : power);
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
    }                                                                                               \
    template <int N> inline LaneArray<N> operator op(LaneArray<N> a, double b) noexcept             \
    {                                                                                               \
        for (int i = 0; i < N; ++i)                                                                 \
            a.v[i] = a.v[i] op b;                                                                   \
        return a;                                                                                   \
    }
// clang-format on
VELMORA_LANES_OPERATOR(+)
VELMORA_LANES_OPERATOR(-)
VELMORA_LANES_OPERATOR(*)
#undef VELMORA_LANES_OPERATOR

template <typename V> inline void loadLanes(V& v, const double* p) noexcept
{
    for (int i = 0; i < laneCount<V>; ++i)
        v.v[i] = p[i];
}

template <typename V> inline void storeLanes(double* p, const V& v) noexcept
{
    for (int i = 0; i < laneCount<V>; ++i)
        p[i] = v.v[i];
}

template <typename V> inline void absLanes(V& v) noexcept
{
    for (double& x : v.v)
        x = std::fabs(x);
}

template <typename V> inline void keepGreater(V& best, const V& a) noexcept
{
    for (int i = 0; i < laneCount<V>; ++i)
        best.v[i] = a.v[i] > best.v[i] ? a.v[i] : best.v[i];
}

template <typename V> inline void maxLanes(V& a, const V& b) noexcept
{
    for (int i = 0; i < laneCount<V>; ++i)
        a.v[i] = a.v[i] < b.v[i] ? b.v[i] : a.v[i];
}

template <typename V> inline void keepFirstLanes(V& v, int count) noexcept
{
    for (int i = count < 0 ? 0 : count; i < laneCount<V>; ++i)
        v.v[i] = 0.0;
}

template <typename V> inline void addPowerLanes(V& sums, const V& re, const V& im) noexcept
{
    for (int i = 0; i < laneCount<V>; ++i)
        sums.v[i] +=
            std::isinf(re.v[i]) || std::isinf(im.v[i]) ? HUGE_VAL : re.v[i] * re.v[i] + im.v[i] * im.v[i];
}
#endif
} // namespace velmora::analyzer
