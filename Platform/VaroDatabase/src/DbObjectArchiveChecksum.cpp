#include "DbObjectArchiveChecksum.h"

#define XXH_INLINE_ALL
#include <xxhash.h>

#include <new>

namespace varo
{
#if defined(ZT_CHECKSUM_AVX2)
    // Built with AVX2 in DbObjectArchiveChecksumAvx2.cpp; the same hash, twice as fast where the
    // processor has it.
    uint64_t StreamChecksumAvx2(const char* p, size_t length);
    void StreamChecksumUpdateAvx2(XXH3_state_t* pState, const char* p, size_t length);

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

    StreamChecksumState::StreamChecksumState() : m_pState(XXH3_createState())
    {
        if (!m_pState)
            throw std::bad_alloc(); // reported by the load's entry point, as every allocation failure is
        XXH3_64bits_reset(static_cast<XXH3_state_t*>(m_pState));
    }

    StreamChecksumState::~StreamChecksumState()
    {
        XXH3_freeState(static_cast<XXH3_state_t*>(m_pState));
    }

    void StreamChecksumState::Update(const char* p, size_t length)
    {
        auto* pState = static_cast<XXH3_state_t*>(m_pState);
#if defined(ZT_CHECKSUM_AVX2)
        if (HasAvx2())
        {
            StreamChecksumUpdateAvx2(pState, p, length);
            return;
        }
#endif
        XXH3_64bits_update(pState, p, length);
    }

    uint64_t StreamChecksumState::Digest() const
    {
        return static_cast<uint64_t>(XXH3_64bits_digest(static_cast<const XXH3_state_t*>(m_pState)));
    }
} // namespace varo
