/*
 * Copies share one block by adding a reference to it rather than duplicating its bytes.
 */
#include "NdbSharedBytes.h"

#include "SharedBlock.h"

namespace varo
{
    NdbSharedBytes::NdbSharedBytes(const NdbSharedBytes& other) noexcept : m_pBlock(other.m_pBlock)
    {
        if (m_pBlock)
            m_pBlock->references.fetch_add(1, std::memory_order_relaxed);
    }

    NdbSharedBytes& NdbSharedBytes::operator=(const NdbSharedBytes& other) noexcept
    {
        // Counted before Reset, so assigning a sole holder to itself goes 1, 2, 1 and never
        // reaches zero.
        if (other.m_pBlock)
            other.m_pBlock->references.fetch_add(1, std::memory_order_relaxed);
        Reset();
        m_pBlock = other.m_pBlock;
        return *this;
    }

    void NdbSharedBytes::Release() noexcept
    {
        Block* pBlock = m_pBlock;
        m_pBlock = nullptr;
        pBlock->Release();
    }
} // namespace varo
