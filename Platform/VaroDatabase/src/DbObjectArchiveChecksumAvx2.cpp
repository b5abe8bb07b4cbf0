// XXH3 compiled for AVX2 (this file alone is built with -mavx2, and only on x86-64 with GCC or
// Clang); called only where the processor has AVX2. XXH3 gives the same hash on every path.

#include "DbObjectArchiveChecksum.h"

#if defined(ZT_CHECKSUM_AVX2)
#define XXH_INLINE_ALL
#define XXH_VECTOR XXH_AVX2
#include <xxhash.h>

namespace varo
{
    uint64_t StreamChecksumAvx2(const char* p, size_t length)
    {
        return static_cast<uint64_t>(XXH3_64bits(p, length));
    }

    void StreamChecksumUpdateAvx2(XXH3_state_t* pState, const char* p, size_t length)
    {
        XXH3_64bits_update(pState, p, length);
    }
} // namespace varo
#endif
