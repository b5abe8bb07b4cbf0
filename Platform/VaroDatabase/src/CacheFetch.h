#pragma once
// A hint to the processor to bring a cache line in ahead of its use. Private to the storage
// engine: the one-pass reader fetches the stream ahead of its checksum, the writer fetches the
// elements of an object's containers while it writes the properties before them.

#if defined(_MSC_VER) && !defined(__clang__) && (defined(_M_X64) || defined(_M_IX86))
#include <xmmintrin.h>
#endif

namespace varo
{
    // Asks for the cache line at p; a hint only, p need not be valid memory.
    inline void FetchLine(const void* p)
    {
#if defined(__GNUC__) || defined(__clang__)
        __builtin_prefetch(p);
#elif defined(_MSC_VER) && (defined(_M_X64) || defined(_M_IX86))
        _mm_prefetch(static_cast<const char*>(p), _MM_HINT_T0);
#else
        (void)p;
#endif
    }
} // namespace varo
