#pragma once
// The one-pass load (NdbStreamReader.h): the blocks of a stream whose header and dictionary a
// StreamParser has read, straight into objects. Private to the storage engine.

#include "IDbObjectArchiveUtils.h"
#include "NdbObject.h"
#include "OwnerPtr.h"

#include <cstddef>

namespace varo
{
    class StreamParser;

    class NdbOnePassLoad
    {
    public:
        // The root object, or empty when the dictionary does not allow the one-pass read or the
        // reader gave up (the caller then loads through the memory model). Reports nothing.
        static OwnerPtr<NdbObject> Load(const char* data, size_t size, const StreamParser& parser,
                                        const NdbLoadOptions& options);
    };
}
