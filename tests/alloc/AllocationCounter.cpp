/*
 * Replaces the global C and C++ allocation functions with versions that bump a per-thread counter
 * and then hand the request to glibc's internal entry points. A ScopedCount zeroes the counter and
 * starts the counting when constructed, and stops it when destroyed; requests made outside a scope
 * are forwarded uncounted. Frees are forwarded and don't count.
 */
#include "AllocationCounter.h"

#include <cstdlib>
#include <new>

// Calling these instead of malloc and its relatives keeps the replacements below from calling
// themselves without end.
extern "C"
{
    void* __libc_malloc (std::size_t);
    void* __libc_calloc (std::size_t, std::size_t);
    void* __libc_realloc (void*, std::size_t);
    void* __libc_memalign (std::size_t, std::size_t);
    void __libc_free (void*);
}

namespace
{
thread_local bool counting = false;
thread_local std::size_t count = 0;

void note() noexcept
{
    if (counting)
        ++count;
}

// Goes straight to glibc, not through the malloc below, so one new counts once, not twice. A zero
// size becomes one byte because operator new must return a non-null pointer even then.
void* allocate (std::size_t size)
{
    note();
    if (auto* p = __libc_malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    note();
    if (auto* p = __libc_memalign (static_cast<std::size_t> (alignment), size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
} // namespace

namespace AllocationCounter
{
ScopedCount::ScopedCount()
{
    // Scopes don't nest: an inner one restarts the outer one's count, and its end stops the
    // counting for both.
    count = 0;
    counting = true;
}

ScopedCount::~ScopedCount()
{
    counting = false;
}

std::size_t ScopedCount::allocations() const
{
    return count;
}
} // namespace AllocationCounter

// The C allocation functions, forwarded to glibc's own.
extern "C"
{
    void* malloc (std::size_t size)
    {
        note();
        return __libc_malloc (size);
    }

    void* calloc (std::size_t n, std::size_t size)
    {
        note();
        return __libc_calloc (n, size);
    }

    void* realloc (void* p, std::size_t size)
    {
        // Counts as one even when the block shrinks or stays in place.
        note();
        return __libc_realloc (p, size);
    }

    void free (void* p)
    {
        __libc_free (p);
    }
}

// The C++ allocation functions.
void* operator new (std::size_t size)
{
    return allocate (size);
}

void* operator new[] (std::size_t size)
{
    return allocate (size);
}

void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    note();
    return __libc_malloc (size == 0 ? 1 : size);
}

void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    note();
    return __libc_malloc (size == 0 ? 1 : size);
}

void* operator new (std::size_t size, std::align_val_t alignment)
{
    return allocateAligned (size, alignment);
}

void* operator new[] (std::size_t size, std::align_val_t alignment)
{
    return allocateAligned (size, alignment);
}

void operator delete (void* p) noexcept
{
    // Aligned blocks come from the same glibc heap, so this one call serves every form of delete.
    __libc_free (p);
}

void operator delete[] (void* p) noexcept
{
    __libc_free (p);
}

void operator delete (void* p, std::size_t) noexcept
{
    __libc_free (p);
}

void operator delete[] (void* p, std::size_t) noexcept
{
    __libc_free (p);
}

void operator delete (void* p, std::align_val_t) noexcept
{
    __libc_free (p);
}

void operator delete[] (void* p, std::align_val_t) noexcept
{
    __libc_free (p);
}

void operator delete (void* p, std::size_t, std::align_val_t) noexcept
{
    __libc_free (p);
}

void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept
{
    __libc_free (p);
}
