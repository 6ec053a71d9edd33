#pragma once

#include <atomic>

// The hottest loops (K-weighting, true-peak interpolation, FFT butterflies) are plain C++ written
// for the compiler to vectorise. On x86-64 with GCC or Clang each is compiled three times, for the
// SSE2 baseline, for AVX2 and for AVX-512, and runVectorised() calls the version the processor
// supports, so the binary still runs on any x86-64 machine. Without FMA the wider instructions
// perform the very same IEEE operations: every version gives identical results. Elsewhere (aarch64)
// the loops are compiled once, for the target's own vector unit.
//
// The versions are chosen by an ordinary branch rather than by the loader (ifunc): a test or a
// benchmark can then run each one in turn, and sanitizer builds check them like any other code.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && !defined(VELMORA_NO_VECTOR_CLONES)
#define VELMORA_HAS_VECTOR_CLONES 1
#endif

// A helper of a vectorised loop must be inlined into each version: compiled on its own it would use
// the baseline instructions only (and, taking a vector by value, a calling convention the wider
// versions do not share).
#if defined(__GNUC__) || defined(__clang__)
#define VELMORA_INLINE_IN_CLONES inline __attribute__((always_inline))
#define VELMORA_LOOP_BODY __attribute__((always_inline))
#else
#define VELMORA_INLINE_IN_CLONES inline
#define VELMORA_LOOP_BODY
#endif

namespace velmora::analyzer
{
enum class VectorLevel
{
    baseline, // SSE2 on x86-64
    avx2,
    avx512
};

// Whether this processor runs the versions built for `level`.
bool vectorLevelSupported(VectorLevel level) noexcept;

// "sse2" (or "baseline" off x86-64), "avx2", "avx512".
const char* vectorLevelName(VectorLevel level) noexcept;

// Makes the vectorised loops run the versions built for `level` from the next call on; returns false
// and changes nothing if the processor lacks it. For tests and benchmarks, which compare the
// versions: every one must give the same bits.
bool forceVectorLevel(VectorLevel level) noexcept;

namespace detail
{
inline std::atomic<int> activeVectorLevel{-1};
// The widest supported level, or the one the VELMORA_VECTOR_LEVEL environment variable names
// ("sse2", "avx2", "avx512") when the processor supports it. Called once.
VectorLevel chooseVectorLevel() noexcept;

#if defined(VELMORA_HAS_VECTOR_CLONES)
template <typename Body> __attribute__((target("avx512f"))) auto runAvx512(Body& body) noexcept
{
    return body();
}

template <typename Body> __attribute__((target("avx2"))) auto runAvx2(Body& body) noexcept
{
    return body();
}

template <typename Body> auto runBaseline(Body& body) noexcept
{
    return body();
}
#endif
} // namespace detail

// The level the vectorised loops run at.
inline VectorLevel vectorLevel() noexcept
{
    const int level = detail::activeVectorLevel.load(std::memory_order_relaxed);
    return level >= 0 ? static_cast<VectorLevel>(level) : detail::chooseVectorLevel();
}

// Runs `body` (a lambda marked VELMORA_LOOP_BODY, so that it is inlined into each version) compiled
// for the active vector level, and returns its result.
template <typename Body> VELMORA_INLINE_IN_CLONES auto runVectorised(Body&& body) noexcept
{
#if defined(VELMORA_HAS_VECTOR_CLONES)
    switch (vectorLevel())
    {
        case VectorLevel::avx512:
            return detail::runAvx512(body);
        case VectorLevel::avx2:
            return detail::runAvx2(body);
        case VectorLevel::baseline:
            break;
    }
    return detail::runBaseline(body);
#else
    return body();
#endif
}
} // namespace velmora::analyzer
