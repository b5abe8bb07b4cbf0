#include "IDbObjectArchiveUtils.h"

#include <cstdlib>
#include <cstring>
#include <utility>

namespace varo
{
    NdbByteBuffer::~NdbByteBuffer()
    {
        std::free(m_pData);
    }

    NdbByteBuffer::NdbByteBuffer(NdbByteBuffer&& other) noexcept
        : m_pData(other.m_pData), m_size(other.m_size), m_capacity(other.m_capacity)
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
    }

    bool NdbByteBuffer::Reserve(size_t capacity)
    {
        if (capacity <= m_capacity)
            return true;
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
        if (m_capacity == m_size)
            return;
        if (m_size == 0)
        {
            std::free(m_pData);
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
        if (!Reserve(size))
            return false;
        if (zeroNew && size > m_size)
            std::memset(m_pData + m_size, 0, size - m_size);
        m_size = size;
        return true;
    }
} // namespace varo
