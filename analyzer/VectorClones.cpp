/*
 * Detects which vector instruction levels the processor supports, names them, and records the
 * active level in the shared atomic that vectorLevel() reads. The first vectorLevel() call runs
 * chooseVectorLevel(), which stores the widest supported level, or a supported one named in the
 * environment. forceVectorLevel() overwrites it at any time.
 */
#include "analyzer/VectorClones.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace velmora::analyzer
{
bool vectorLevelSupported(VectorLevel level) noexcept
{
#if defined(VELMORA_HAS_VECTOR_CLONES)
    __builtin_cpu_init();
    switch (level)
    {
        case VectorLevel::avx512:
            return __builtin_cpu_supports("avx512f") != 0;
        case VectorLevel::avx2:
            return __builtin_cpu_supports("avx2") != 0;
        case VectorLevel::baseline:
            return true;
    }
    return false;
#else
    // Without the clones only the baseline build exists.
    return level == VectorLevel::baseline;
#endif
}

const char* vectorLevelName(VectorLevel level) noexcept
{
    switch (level)
    {
        case VectorLevel::avx512:
            return "avx512";
        case VectorLevel::avx2:
            return "avx2";
        case VectorLevel::baseline:
            break;
    }
#if defined(__x86_64__)
    // The baseline level on x86-64 is SSE2, so VELMORA_VECTOR_LEVEL=sse2 selects it.
    return "sse2";
#else
    return "baseline";
#endif
}

bool forceVectorLevel(VectorLevel level) noexcept
{
    if (!vectorLevelSupported(level))
        return false;
    detail::activeVectorLevel.store(static_cast<int>(level), std::memory_order_relaxed);
    return true;
}

namespace detail
{
VectorLevel chooseVectorLevel() noexcept
{
    VectorLevel level = VectorLevel::baseline;
    // Wider levels are tried last, so the widest supported one wins.
    for (const auto wider : {VectorLevel::avx2, VectorLevel::avx512})
        if (vectorLevelSupported(wider))
            level = wider;

    // An unknown or unsupported name leaves the detected level.
    if (const char* named = std::getenv("VELMORA_VECTOR_LEVEL"))
        for (const auto candidate : {VectorLevel::baseline, VectorLevel::avx2, VectorLevel::avx512})
            if (std::strcmp(named, vectorLevelName(candidate)) == 0 && vectorLevelSupported(candidate))
                level = candidate;

    // Every thread that gets here computes the same answer, so a race only stores it twice.
    int unset = -1;
    // Replaces only the unset -1, so a level already forced or stored is kept and returned.
    activeVectorLevel.compare_exchange_strong(unset, static_cast<int>(level), std::memory_order_relaxed);
    return static_cast<VectorLevel>(activeVectorLevel.load(std::memory_order_relaxed));
}
} // namespace detail
} // namespace velmora::analyzer
