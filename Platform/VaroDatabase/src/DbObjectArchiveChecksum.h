#pragma once
// The checksum of a stored stream: XXH3 (64 bits, seed 0) over every byte after the stream
// header. It catches accidental damage (a flipped bit in a value that the structure cannot see);
// it is no defence against a hostile sender, which the parser's checks are for. XXH3 runs at
// several bytes per cycle, so checking it costs a fraction of a copy of the stream. Private to
// the storage engine.

#include <cstddef>
#include <cstdint>

namespace varo
{
    uint64_t StreamChecksum(const char* p, size_t length);
} // namespace varo
