#include "DbObjectArchiveChecksum.h"

#define XXH_INLINE_ALL
#include <xxhash.h>

namespace varo
{
#if defined(ZT_CHECKSUM_AVX2)
    // Built with AVX2 in DbObjectArchiveChecksumAvx2.cpp; the same hash, twice as fast where the
    // processor has it.
    uint64_t StreamChecksumAvx2(const char* p, size_t length);

    namespace
    {
        bool HasAvx2()
        {
            static const bool s_hasAvx2 = __builtin_cpu_supports("avx2") != 0;
            return s_hasAvx2;
        }
    } // namespace
#endif

    uint64_t StreamChecksum(const char* p, size_t length)
    {
#if defined(ZT_CHECKSUM_AVX2)
        if (length >= 1024 && HasAvx2())
            return StreamChecksumAvx2(p, length);
#endif
        return static_cast<uint64_t>(XXH3_64bits(p, length));
    }
} // namespace varo
