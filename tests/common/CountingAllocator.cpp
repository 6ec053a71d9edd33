#include "CountingAllocator.h"

#include <cerrno>
#include <cstdlib>
#include <new>

// glibc's own allocator under its exported internal names: the definitions of malloc, calloc and
// realloc below replace the C library's for the whole process and pass the work on to these.
extern "C"
{
    void* __libc_malloc(std::size_t size);
    void* __libc_calloc(std::size_t count, std::size_t size);
    void* __libc_realloc(void* p, std::size_t size);
    void* __libc_memalign(std::size_t alignment, std::size_t size);
    void __libc_free(void* p);
}

namespace
{
// Constant-initialised, so reading them never allocates (which would recurse into malloc).
thread_local bool armed = false;
thread_local long allocationCount = 0;
thread_local std::size_t allocatedBytes = 0;

void count(std::size_t size) noexcept
{
    if (armed)
    {
        ++allocationCount;
        allocatedBytes += size;
    }
}

void* countedNew(std::size_t size)
{
    count(size);
    if (void* p = __libc_malloc(size == 0 ? 1 : size))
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

// JUCE's buffers (HeapBlock) and C libraries allocate with malloc, calloc and realloc (and the
// aligned forms) rather than operator new; an AudioBuffer::setSize on the audio path must show up as well.
extern "C"
{
    void* malloc(std::size_t size)
    {
        count(size);
        return __libc_malloc(size);
    }

    void* calloc(std::size_t n, std::size_t size)
    {
        count(n * size);
        return __libc_calloc(n, size);
    }

    void* realloc(void* p, std::size_t size)
    {
        count(size);
        return __libc_realloc(p, size);
    }

    void* aligned_alloc(std::size_t alignment, std::size_t size)
    {
        count(size);
        return __libc_memalign(alignment, size);
    }

    int posix_memalign(void** out, std::size_t alignment, std::size_t size)
    {
        if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0)
            return EINVAL;
        count(size);
        void* p = __libc_memalign(alignment, size);
        if (p == nullptr)
            return ENOMEM;
        *out = p;
        return 0;
    }

    void free(void* p)
    {
        __libc_free(p);
    }
}

void* operator new(std::size_t size)
{
    return countedNew(size);
}
void* operator new[](std::size_t size)
{
    return countedNew(size);
}
void operator delete(void* p) noexcept
{
    __libc_free(p);
}
void operator delete[](void* p) noexcept
{
    __libc_free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    __libc_free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    __libc_free(p);
}
