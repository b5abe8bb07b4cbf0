#pragma once
// A counting replacement of the global operator new and delete, for tests that bound what an
// operation allocates or make its allocations fail. Include it in exactly one source file of a
// test program: it defines the replacements.
//
// Only the allocations of the program's own image are seen: where the library lives in DLLs
// (Windows), its allocations go to the DLLs' own operator new, so the tests that count skip
// there (HeapCounter::SeesLibraryAllocations()).
//
// Peak: HeapCounter::StartPeak() before the operation, HeapCounter::Peak() after it gives the
// most bytes the operation held at once beyond what was held when it started (every thread's
// allocations count). Failure: HeapCounter::FailAt(n) makes the n-th allocation of this thread
// from then on fail (std::bad_alloc, or null for the nothrow forms), and every one after it
// until HeapCounter::FailAt(0); HeapCounter::Failed() tells whether one did.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <malloc.h>
#include <new>

// The replacements pair malloc with free on purpose; GCC cannot see that across inlining.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

namespace zt_heap_counter
{
    inline std::atomic<int64_t> g_current{0};
    inline std::atomic<int64_t> g_base{0};
    inline std::atomic<int64_t> g_peak{0};
    inline thread_local uint64_t t_failAt = 0;
    inline thread_local uint64_t t_count = 0;
    inline thread_local bool t_failed = false;

    // Blocks are plain malloc blocks, sized by the allocator itself: memory that another image
    // allocated (a DLL's own operator new) can be freed here and the other way round.
    inline size_t BlockSize(void* p) noexcept
    {
#if defined(_WIN32)
        return _msize(p);
#else
        return malloc_usable_size(p);
#endif
    }

    inline void* Allocate(size_t size) noexcept
    {
        if (t_failAt && ++t_count >= t_failAt)
        {
            t_failed = true;
            return nullptr;
        }
        void* p = std::malloc(size);
        if (!p)
            return nullptr;
        const int64_t added = static_cast<int64_t>(BlockSize(p));
        const int64_t now = g_current.fetch_add(added) + added;
        int64_t peak = g_peak.load(std::memory_order_relaxed);
        while (now > peak && !g_peak.compare_exchange_weak(peak, now))
        {
        }
        return p;
    }

    inline void Free(void* p) noexcept
    {
        if (!p)
            return;
        g_current.fetch_sub(static_cast<int64_t>(BlockSize(p)));
        std::free(p);
    }
} // namespace zt_heap_counter

struct HeapCounter
{
    static void StartPeak()
    {
        zt_heap_counter::g_base = zt_heap_counter::g_current.load();
        zt_heap_counter::g_peak = zt_heap_counter::g_current.load();
    }
    // Bytes held at the peak since StartPeak beyond those held then.
    static uint64_t Peak()
    {
        const int64_t peak = zt_heap_counter::g_peak.load() - zt_heap_counter::g_base.load();
        return peak > 0 ? static_cast<uint64_t>(peak) : 0;
    }
    static int64_t Current() { return zt_heap_counter::g_current.load(); }
    static void FailAt(uint64_t n)
    {
        zt_heap_counter::t_failAt = n;
        zt_heap_counter::t_count = 0;
        zt_heap_counter::t_failed = false;
    }
    static bool Failed() { return zt_heap_counter::t_failed; }
    static constexpr bool SeesLibraryAllocations()
    {
#if defined(_WIN32)
        return false;
#else
        return true;
#endif
    }
};

void* operator new(size_t size)
{
    if (void* p = zt_heap_counter::Allocate(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void* operator new[](size_t size)
{
    return operator new(size);
}
void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    return zt_heap_counter::Allocate(size ? size : 1);
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept
{
    return zt_heap_counter::Allocate(size ? size : 1);
}
void operator delete(void* p) noexcept
{
    zt_heap_counter::Free(p);
}
void operator delete[](void* p) noexcept
{
    zt_heap_counter::Free(p);
}
void operator delete(void* p, size_t) noexcept
{
    zt_heap_counter::Free(p);
}
void operator delete[](void* p, size_t) noexcept
{
    zt_heap_counter::Free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept
{
    zt_heap_counter::Free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    zt_heap_counter::Free(p);
}
