#pragma once
// Private to the module: the sizing rule of text payloads, shared by the data object and its
// tests.

#include "Utf8.h"

#include <cstddef>
#include <cstdint>
#include <limits>

namespace varo
{
    // The buffer a text payload of `characters` wide characters reserves: (characters + 4) times
    // the most bytes the stream can spend on one character on this platform (3 where wchar_t is
    // 16 bits, 4 where it is 32 bits). That holds the 4-byte type code, the stream's 4-byte
    // length and the encoded text. False when the size does not fit the 32-bit DataSize; the
    // text then cannot be sent at all.
    inline bool ComputeTextPayloadBound(size_t characters, uint32_t& bound)
    {
        constexpr uint64_t kLimit = std::numeric_limits<uint32_t>::max();
        if (characters > kLimit)
            return false;
        const uint64_t size = (static_cast<uint64_t>(characters) + 4) * Utf8::MaxBytesPerUnit();
        if (size > kLimit)
            return false;
        bound = static_cast<uint32_t>(size);
        return true;
    }
}
