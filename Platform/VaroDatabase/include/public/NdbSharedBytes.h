#pragma once
/// \file
/// Counted references to blocks of bytes that several owners keep alive together: the objects of
/// one load keep their packed values (such as points) in a few large blocks rather than one
/// allocation each, or in place in the bytes they were loaded from when the caller shares the
/// buffer those lie in (NdbByteBuffer::Share, NdbLoadOptions::sharedSource).

#include "VaroDatabaseExport.h"

namespace varo
{
    /// A block is freed with the last reference to it. Its bytes do not change while more than
    /// one owner refers to it; references may be copied, moved and dropped on any thread.
    class VARO_DATABASE_API NdbSharedBytes
    {
    public:
        NdbSharedBytes() noexcept = default;
        /// A copy of the other object.
        NdbSharedBytes(const NdbSharedBytes& other) noexcept;
        /// Takes over the content of the other object.
        NdbSharedBytes(NdbSharedBytes&& other) noexcept : m_pBlock(other.m_pBlock) { other.m_pBlock = nullptr; }
        /// Copies the content of the other object.
        NdbSharedBytes& operator=(const NdbSharedBytes& other) noexcept;
        /// Takes over the content of the other object.
        NdbSharedBytes& operator=(NdbSharedBytes&& other) noexcept
        {
            if (this != &other)
            {
                Block* pBlock = other.m_pBlock;
                other.m_pBlock = nullptr;
                Reset();
                m_pBlock = pBlock;
            }
            return *this;
        }
        ~NdbSharedBytes() { Reset(); }

        /// Lets go of the block (freed when no one else holds it).
        void Reset() noexcept
        {
            if (m_pBlock)
                Release();
        }
        /// Whether a block is held.
        explicit operator bool() const noexcept { return m_pBlock != nullptr; }
        /// Whether both refer to the same block.
        bool SameBlock(const NdbSharedBytes& other) const noexcept { return m_pBlock == other.m_pBlock; }

    private:
        friend class NdbStreamReader;
        friend class NdbByteBuffer;
        friend class NdbOnePassLoad;
        struct Block;
        // Drops the reference to the held block and holds none.
        void Release() noexcept;
        Block* m_pBlock = nullptr;
    };
} // namespace varo
