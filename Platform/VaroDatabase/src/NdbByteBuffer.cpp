#include "IDbObjectArchiveUtils.h"

#include "SharedBlock.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace varo
{
    namespace
    {
        // The kept block, or null. While kept, a block's first bytes hold its capacity; whoever
        // takes the pointer out of the slot owns the block.
        std::atomic<char*> g_recycled{nullptr};

        size_t KeptCapacity(const char* pBlock)
        {
            size_t capacity = 0;
            std::memcpy(&capacity, pBlock, sizeof capacity);
            return capacity;
        }

        // A kept block that holds capacity bytes without leaving most of itself unused, or null.
        char* TakeRecycled(size_t capacity)
        {
            if (capacity < NdbByteBuffer::kRecycledMinBytes || capacity > NdbByteBuffer::kRecycledMaxBytes ||
                !g_recycled.load(std::memory_order_relaxed))
                return nullptr;
            char* pBlock = g_recycled.exchange(nullptr, std::memory_order_acquire);
            if (!pBlock)
                return nullptr;
            const size_t kept = KeptCapacity(pBlock);
            if (kept >= capacity && kept / 2 <= capacity)
                return pBlock;
            // Not this buffer's size: left for the next one, unless another block came meanwhile.
            char* pEmpty = nullptr;
            if (!g_recycled.compare_exchange_strong(pEmpty, pBlock, std::memory_order_release,
                                                    std::memory_order_relaxed))
                std::free(pBlock);
            return nullptr;
        }
    } // namespace

    void NdbByteBuffer::GiveUp(char* pData, size_t capacity) noexcept
    {
        GiveUpByteBlock(pData, capacity);
    }

    void GiveUpByteBlock(char* pData, size_t capacity) noexcept
    {
        using Buffer = NdbByteBuffer;
        if (!pData || capacity < Buffer::kRecycledMinBytes || capacity > Buffer::kRecycledMaxBytes)
        {
            std::free(pData);
            return;
        }
        std::memcpy(pData, &capacity, sizeof capacity);
        // The newest block is kept: the next payload is most likely of its size.
        std::free(g_recycled.exchange(pData, std::memory_order_acq_rel));
    }

    void NdbByteBuffer::ReleaseRecycledBlock() noexcept
    {
        std::free(g_recycled.exchange(nullptr, std::memory_order_acquire));
    }

    NdbByteBuffer::~NdbByteBuffer()
    {
        // A shared block is given up with its last reference.
        if (!m_share)
            GiveUp(m_pData, m_capacity);
    }

    NdbByteBuffer::NdbByteBuffer(NdbByteBuffer&& other) noexcept
        : m_pData(other.m_pData), m_size(other.m_size), m_capacity(other.m_capacity), m_share(std::move(other.m_share))
    {
        other.m_pData = nullptr;
        other.m_size = other.m_capacity = 0;
    }

    NdbByteBuffer& NdbByteBuffer::operator=(NdbByteBuffer&& other) noexcept
    {
        if (this != &other)
        {
            NdbByteBuffer taken(std::move(other));
            Swap(taken);
        }
        return *this;
    }

    void NdbByteBuffer::Swap(NdbByteBuffer& other) noexcept
    {
        std::swap(m_pData, other.m_pData);
        std::swap(m_size, other.m_size);
        std::swap(m_capacity, other.m_capacity);
        std::swap(m_share, other.m_share);
    }

    NdbSharedBytes NdbByteBuffer::Share() noexcept
    {
        if (!m_pData)
            return NdbSharedBytes();
        if (!m_share)
        {
            m_share.m_pBlock = NdbSharedBytes::Block::Adopt(m_pData, m_capacity);
            if (!m_share)
                return NdbSharedBytes();
        }
        return m_share;
    }

    bool NdbByteBuffer::Unshare() noexcept
    {
        if (!m_share)
            return true;
        if (m_share.m_pBlock->Unique())
        {
            // Nobody else refers to the block: it is the buffer's again, where it lies.
            m_pData = m_share.m_pBlock->Disown();
            m_share.m_pBlock = nullptr;
            return true;
        }
        char* pOwn = TakeRecycled(m_capacity);
        size_t capacity = pOwn ? KeptCapacity(pOwn) : m_capacity;
        if (!pOwn)
            pOwn = static_cast<char*>(std::malloc(capacity));
        if (!pOwn)
            return false;
        if (m_size)
            std::memcpy(pOwn, m_pData, m_size);
        m_share.Reset();
        m_pData = pOwn;
        m_capacity = capacity;
        return true;
    }

    bool NdbByteBuffer::Reserve(size_t capacity)
    {
        if (capacity <= m_capacity)
            return true;
        if (!Unshare())
            return false;
        if (!m_pData)
        {
            if (char* pKept = TakeRecycled(capacity))
            {
                m_pData = pKept;
                m_capacity = KeptCapacity(pKept);
                return true;
            }
        }
        // realloc keeps the content; for large blocks the C library moves pages, not bytes.
        char* pData = static_cast<char*>(std::realloc(m_pData, capacity));
        if (!pData)
            return false;
        m_pData = pData;
        m_capacity = capacity;
        return true;
    }

    void NdbByteBuffer::ShrinkToFit()
    {
        if (m_capacity == m_size || !Unshare())
            return;
        if (m_size == 0)
        {
            GiveUp(m_pData, m_capacity);
            m_pData = nullptr;
            m_capacity = 0;
            return;
        }
        if (char* pData = static_cast<char*>(std::realloc(m_pData, m_size)))
        {
            m_pData = pData;
            m_capacity = m_size;
        }
    }

    bool NdbByteBuffer::Resize(size_t size, bool zeroNew)
    {
        // The caller writes what the buffer gains: never into a shared block.
        if (!Unshare() || !Reserve(size))
            return false;
        if (zeroNew && size > m_size)
            std::memset(m_pData + m_size, 0, size - m_size);
        m_size = size;
        return true;
    }
} // namespace varo
