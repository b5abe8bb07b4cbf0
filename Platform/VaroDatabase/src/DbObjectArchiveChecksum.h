#pragma once
// The checksum of a stored stream, over every byte after the stream header. The bytes are cut
// into chunks of kChecksumChunkBytes (the last one shorter); each chunk is hashed with XXH3 (64
// bits, seed 0), and the checksum is XXH3 of the chunk hashes, each a u64 little-endian, in
// order. Chunks let the writer hash each part as soon as it is final, while it is still in the
// cache, rather than in a pass of its own over the whole stream.
//
// It catches accidental damage (a flipped bit in a value that the structure cannot see); it is
// no defence against a hostile sender, which the parser's checks are for. Private to the storage
// engine.

#include <cstddef>
#include <cstdint>

namespace varo
{
    constexpr size_t kChecksumChunkBytes = 64 * 1024;

    // XXH3 of one chunk.
    uint64_t ChunkChecksum(const char* p, size_t length);
    // The checksum of chunk hashes already taken (count of them).
    uint64_t CombineChunkChecksums(const uint64_t* pHashes, size_t count);
    // The checksum of length bytes.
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
        void AddChunk(uint64_t hash);

        // The chunk under way, and the hashes of the chunks before it.
        void* m_pChunk;
        void* m_pHashes;
        size_t m_inChunk = 0;
    };
} // namespace varo
