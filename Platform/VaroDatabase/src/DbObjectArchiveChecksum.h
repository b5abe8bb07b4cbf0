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

    // The same checksum taken piece by piece, so that a reader can hash the bytes just before it
    // reads them (while they are in the cache) instead of in a pass of its own.
    class StreamChecksumState
    {
    public:
        StreamChecksumState();
        ~StreamChecksumState();
        StreamChecksumState(const StreamChecksumState&) = delete;
        StreamChecksumState& operator=(const StreamChecksumState&) = delete;

        void Update(const char* p, size_t length);
        uint64_t Digest() const;

    private:
        void* m_pState;
    };
} // namespace varo
