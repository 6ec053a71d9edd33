#pragma once

#include <cstddef>

namespace velmora::test
{
// Counts every allocation made by the calling thread while an instance is alive: operator new as
// well as malloc, calloc and realloc. Linking CountingAllocator.cpp replaces the global operators
// and the C allocation functions of the whole test binary; other threads (a framework's helpers,
// say) may allocate meanwhile without being counted.
class AllocationCounter
{
public:
    AllocationCounter() noexcept;
    ~AllocationCounter();
    AllocationCounter(const AllocationCounter&) = delete;
    AllocationCounter& operator=(const AllocationCounter&) = delete;

    long allocations() const noexcept;
    std::size_t bytes() const noexcept;
};
} // namespace velmora::test
