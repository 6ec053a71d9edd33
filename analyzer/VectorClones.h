#pragma once

// The hottest loops (true-peak interpolation, FFT butterflies) are plain C++ written for the
// compiler to vectorise. With GCC or Clang on x86-64 Linux they are compiled three times, for the
// SSE2 baseline, for AVX2 and for AVX-512, and the loader picks the version the processor supports
// (an ifunc), so the binary still runs on any x86-64 machine. Without FMA the wider instructions
// perform the very same IEEE operations: every version gives identical results.
#if defined(__x86_64__) && defined(__linux__) && (defined(__GNUC__) || defined(__clang__)) &&                \
    !defined(VELMORA_NO_VECTOR_CLONES)
#define VELMORA_VECTOR_CLONES __attribute__((target_clones("avx512f", "avx2", "default")))
#define VELMORA_HAS_VECTOR_CLONES 1
#else
#define VELMORA_VECTOR_CLONES
#endif

// A helper of a cloned loop must be inlined into each clone: compiled on its own it would use the
// baseline instructions only.
#if defined(__GNUC__) || defined(__clang__)
#define VELMORA_INLINE_IN_CLONES inline __attribute__((always_inline))
#else
#define VELMORA_INLINE_IN_CLONES inline
#endif

namespace velmora::analyzer
{
// Whether a loop should take eight doubles per vector rather than four. Only the AVX-512 version
// gains from it: on narrower registers an eight-double vector is split badly and runs slower than
// two four-double ones, so such a loop is built for both widths and takes the one this names.
// Read once while preparing, never on the audio path; it changes no result.
inline bool wideVectorsPay() noexcept
{
#if defined(VELMORA_HAS_VECTOR_CLONES)
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") != 0;
#else
    return false;
#endif
}
} // namespace velmora::analyzer
