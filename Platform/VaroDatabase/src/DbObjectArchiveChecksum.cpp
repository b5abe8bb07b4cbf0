#include "DbObjectArchiveChecksum.h"

#include "DbObjectArchiveByteOrder.h"

#define XXH_INLINE_ALL
#include <xxhash.h>

#include <new>

namespace varo
{
#if defined(ZT_CHECKSUM_AVX2)
    // Built with AVX2 in DbObjectArchiveChecksumAvx2.cpp; the same hash, twice as fast where the
    // processor has it. With AVX-512 (DbObjectArchiveChecksumAvx512.cpp) about half as fast again.
    uint64_t StreamChecksumAvx2(const char* p, size_t length);
    void StreamChecksumUpdateAvx2(XXH3_state_t* pState, const char* p, size_t length);
    uint64_t StreamChecksumAvx512(const char* p, size_t length);
    void StreamChecksumUpdateAvx512(XXH3_state_t* pState, const char* p, size_t length);

    namespace
    {
        // The widest vector build the processor runs.
        enum class HashVector
        {
            Plain,
            Avx2,
            Avx512
        };

#if defined(_WIN32)
        // GCC for Windows does not realign the stack for 64-byte vector spills, so the AVX-512
        // build is not taken there.
        constexpr bool kMayUseAvx512 = false;
#else
        constexpr bool kMayUseAvx512 = true;
#endif

        HashVector BestHashVector()
        {
            static const HashVector s_best =
                kMayUseAvx512 && __builtin_cpu_supports("avx512f")
                    ? HashVector::Avx512
                    : (__builtin_cpu_supports("avx2") ? HashVector::Avx2 : HashVector::Plain);
            return s_best;
        }
    } // namespace
#endif

    namespace
    {
        void UpdateState(XXH3_state_t* pState, const char* p, size_t length)
        {
#if defined(ZT_CHECKSUM_AVX2)
            if (length >= 1024)
            {
                switch (BestHashVector())
                {
                case HashVector::Avx512:
                    StreamChecksumUpdateAvx512(pState, p, length);
                    return;
                case HashVector::Avx2:
                    StreamChecksumUpdateAvx2(pState, p, length);
                    return;
                case HashVector::Plain:
                    break;
                }
            }
#endif
            XXH3_64bits_update(pState, p, length);
        }

        XXH3_state_t* NewState()
        {
            XXH3_state_t* pState = XXH3_createState();
            if (!pState)
                throw std::bad_alloc(); // reported by the entry point, as every allocation failure is
            XXH3_64bits_reset(pState);
            return pState;
        }

        void AddHash(XXH3_state_t* pHashes, uint64_t hash)
        {
            // Fed as eight bytes in a fixed order rather than as the host's uint64_t, so that
            // hosts of either byte order get the same checksum.
            char bytes[8];
            StoreLE64(bytes, hash);
            XXH3_64bits_update(pHashes, bytes, sizeof bytes);
        }
    } // namespace

    uint64_t ChunkChecksum(const char* p, size_t length)
    {
#if defined(ZT_CHECKSUM_AVX2)
        if (length >= 1024)
        {
            switch (BestHashVector())
            {
            case HashVector::Avx512:
                return StreamChecksumAvx512(p, length);
            case HashVector::Avx2:
                return StreamChecksumAvx2(p, length);
            case HashVector::Plain:
                break;
            }
        }
#endif
        return static_cast<uint64_t>(XXH3_64bits(p, length));
    }

    namespace
    {
        // A hash state on the heap: XXH3's state wants a 64-byte alignment that not every
        // compiler gives a local.
        struct OwnedState
        {
            XXH3_state_t* p = NewState();
            OwnedState() = default;
            OwnedState(const OwnedState&) = delete;
            OwnedState& operator=(const OwnedState&) = delete;
            ~OwnedState() { XXH3_freeState(p); }
        };
    } // namespace

    uint64_t CombineChunkChecksums(const uint64_t* pHashes, size_t count)
    {
        OwnedState state;
        // A few hashes at a time, little-endian.
        char bytes[8 * 64];
        // 130 hashes are fed as 64, 64 and 2. With count 0 nothing is fed and the result is the
        // hash of empty input, the same as StreamChecksum gives for length 0.
        for (size_t at = 0; at < count;)
        {
            size_t n = 0;
            for (; n < 64 && at < count; ++n, ++at)
                StoreLE64(bytes + 8 * n, pHashes[at]);
            XXH3_64bits_update(state.p, bytes, 8 * n);
        }
        return static_cast<uint64_t>(XXH3_64bits_digest(state.p));
    }

    uint64_t StreamChecksum(const char* p, size_t length)
    {
        OwnedState state;
        for (size_t at = 0; at < length; at += kChecksumChunkBytes)
        {
            // The last chunk takes what is left: 150000 bytes are cut into 65536, 65536 and 18928.
            const size_t chunk = length - at < kChecksumChunkBytes ? length - at : kChecksumChunkBytes;
            AddHash(state.p, ChunkChecksum(p + at, chunk));
        }
        return static_cast<uint64_t>(XXH3_64bits_digest(state.p));
    }

    StreamChecksumState::StreamChecksumState() : m_pChunk(NewState()), m_pHashes(nullptr)
    {
        // A destructor does not run for an object whose constructor throws, so the first state has
        // to be freed here when the second cannot be allocated.
        try
        {
            m_pHashes = NewState();
        }
        catch (...)
        {
            XXH3_freeState(static_cast<XXH3_state_t*>(m_pChunk));
            throw;
        }
    }

    StreamChecksumState::~StreamChecksumState()
    {
        XXH3_freeState(static_cast<XXH3_state_t*>(m_pChunk));
        XXH3_freeState(static_cast<XXH3_state_t*>(m_pHashes));
    }

    void StreamChecksumState::AddChunk(uint64_t hash)
    {
        AddHash(static_cast<XXH3_state_t*>(m_pHashes), hash);
    }

    void StreamChecksumState::Update(const char* p, size_t length)
    {
        auto* pChunk = static_cast<XXH3_state_t*>(m_pChunk);
        while (length)
        {
            // A whole chunk at a chunk's start is hashed at once.
            if (m_inChunk == 0 && length >= kChecksumChunkBytes)
            {
                AddChunk(ChunkChecksum(p, kChecksumChunkBytes));
                p += kChecksumChunkBytes;
                length -= kChecksumChunkBytes;
                continue;
            }
            // Never goes past the end of the chunk under way: with 65000 bytes already in it and
            // 1000 given, 536 complete it and the other 464 start the next one.
            const size_t take = length < kChecksumChunkBytes - m_inChunk ? length : kChecksumChunkBytes - m_inChunk;
            UpdateState(pChunk, p, take);
            m_inChunk += take;
            p += take;
            length -= take;
            if (m_inChunk == kChecksumChunkBytes)
            {
                AddChunk(static_cast<uint64_t>(XXH3_64bits_digest(pChunk)));
                // Without the reset the next chunk's hash would also cover the bytes of this one.
                XXH3_64bits_reset(pChunk);
                m_inChunk = 0;
            }
        }
    }

    uint64_t StreamChecksumState::Digest() const
    {
        // At a chunk boundary the outer state is already complete; adding the empty chunk state
        // would count a chunk that StreamChecksum does not have.
        if (m_inChunk == 0)
            return static_cast<uint64_t>(XXH3_64bits_digest(static_cast<const XXH3_state_t*>(m_pHashes)));
        // The chunk under way is the last one; it is added to a copy, so that hashing can go on.
        OwnedState hashes;
        XXH3_copyState(hashes.p, static_cast<const XXH3_state_t*>(m_pHashes));
        AddHash(hashes.p, static_cast<uint64_t>(XXH3_64bits_digest(static_cast<const XXH3_state_t*>(m_pChunk))));
        return static_cast<uint64_t>(XXH3_64bits_digest(hashes.p));
    }
} // namespace varo
