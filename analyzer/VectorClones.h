#pragma once

// The hottest loops (true-peak interpolation, FFT butterflies) are plain C++ written for the
// compiler to vectorise. With GCC or Clang on x86-64 Linux they are compiled twice, for the SSE2
// baseline and for AVX2, and the loader picks the version the processor supports (an ifunc), so
// the binary still runs on any x86-64 machine. AVX2 without FMA performs the very same IEEE
// operations on wider vectors: both versions give identical results.
#if defined(__x86_64__) && defined(__linux__) && (defined(__GNUC__) || defined(__clang__)) &&                \
    !defined(VELMORA_NO_VECTOR_CLONES)
#define VELMORA_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define VELMORA_VECTOR_CLONES
#endif
