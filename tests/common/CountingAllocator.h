#pragma once

#include <cstddef>

namespace velmora::test
{
// Counts every operator new made by the calling thread while an instance is alive. Linking
// CountingAllocator.cpp replaces the global operators of the whole test binary; other threads
// (a framework's helpers, say) may allocate meanwhile without being counted.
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
