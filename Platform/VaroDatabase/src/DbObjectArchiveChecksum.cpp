#include "DbObjectArchiveChecksum.h"

#define XXH_INLINE_ALL
#include <xxhash.h>

namespace varo
{
    uint64_t StreamChecksum(const char* p, size_t length)
    {
        return static_cast<uint64_t>(XXH3_64bits(p, length));
    }
} // namespace varo
