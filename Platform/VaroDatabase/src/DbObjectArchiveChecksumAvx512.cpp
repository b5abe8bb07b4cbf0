// XXH3 compiled for AVX-512 (this file alone is built with -mavx512f, and only on x86-64 with GCC
// or Clang); called only where the processor has AVX-512F. XXH3 gives the same hash on every path.

#include "DbObjectArchiveChecksum.h"

#if defined(ZT_CHECKSUM_AVX2)
#define XXH_INLINE_ALL
#define XXH_VECTOR XXH_AVX512
// GCC's own AVX-512 intrinsics (an undefined vector as the masked-off input) trip its
// uninitialized checks where they are inlined, so they are off for this file.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <xxhash.h>

namespace varo
{
    uint64_t StreamChecksumAvx512(const char* p, size_t length)
    {
        return static_cast<uint64_t>(XXH3_64bits(p, length));
    }

    void StreamChecksumUpdateAvx512(XXH3_state_t* pState, const char* p, size_t length)
    {
        XXH3_64bits_update(pState, p, length);
    }
} // namespace varo
#endif
