/*
 * Counts the holders of a shared block: a copy adds a reference, move assignment takes over the
 * other's, Reset gives one back.
 */
#include "NdbSharedBytes.h"

#include "SharedBlock.h"

namespace varo
{
    NdbSharedBytes::NdbSharedBytes(const NdbSharedBytes& other) noexcept : m_pBlock(other.m_pBlock)
    {
        // Relaxed is enough: other's reference already keeps the block alive.
        if (m_pBlock)
            m_pBlock->references.fetch_add(1, std::memory_order_relaxed);
    }

    NdbSharedBytes& NdbSharedBytes::operator=(const NdbSharedBytes& other) noexcept
    {
        if (other.m_pBlock)
            other.m_pBlock->references.fetch_add(1, std::memory_order_relaxed);
        Reset();
        m_pBlock = other.m_pBlock;
        return *this;
    }

    NdbSharedBytes& NdbSharedBytes::operator=(NdbSharedBytes&& other) noexcept
    {
        // Otherwise, a holder moved onto itself would release its block and end up empty.
        if (this != &other)
        {
            Reset();
            m_pBlock = other.m_pBlock;
            other.m_pBlock = nullptr;
        }
        return *this;
    }

    void NdbSharedBytes::Reset() noexcept
    {
        if (m_pBlock)
            m_pBlock->Release();
        m_pBlock = nullptr;
    }
} // namespace varo
