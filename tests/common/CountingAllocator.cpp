#include "CountingAllocator.h"

#include <cstdlib>
#include <new>

namespace
{
thread_local bool armed = false;
thread_local long allocationCount = 0;
thread_local std::size_t allocatedBytes = 0;

void* countedAlloc(std::size_t size)
{
    if (armed)
    {
        ++allocationCount;
        allocatedBytes += size;
    }
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
} // namespace

namespace velmora::test
{
AllocationCounter::AllocationCounter() noexcept
{
    allocationCount = 0;
    allocatedBytes = 0;
    armed = true;
}

AllocationCounter::~AllocationCounter()
{
    armed = false;
}

long AllocationCounter::allocations() const noexcept
{
    return allocationCount;
}

std::size_t AllocationCounter::bytes() const noexcept
{
    return allocatedBytes;
}
} // namespace velmora::test

void* operator new(std::size_t size)
{
    return countedAlloc(size);
}
void* operator new[](std::size_t size)
{
    return countedAlloc(size);
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}
