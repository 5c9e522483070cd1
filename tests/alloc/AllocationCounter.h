#pragma once

#include <cstddef>

/** Counts heap allocations (operator new in all its forms, and malloc, calloc and realloc, which
    JUCE's HeapBlock uses) made on the calling thread while a ScopedCount is alive. Only linked into
    the allocation test binary, which replaces the global allocation functions. */
namespace AllocationCounter
{
class ScopedCount
{
public:
    ScopedCount();
    ~ScopedCount();

    std::size_t allocations() const;

    ScopedCount (const ScopedCount&) = delete;
    ScopedCount& operator= (const ScopedCount&) = delete;
};
} // namespace AllocationCounter
