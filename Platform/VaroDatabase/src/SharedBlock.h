#pragma once
// The counted block behind NdbSharedBytes. Private to the storage engine.

#include "NdbSharedBytes.h"

#include <atomic>
#include <cstddef>
#include <functional>
#include <new>

namespace varo
{
    // Gives up a byte buffer's block as NdbByteBuffer does: freed, or kept for the next buffer of
    // about its size.
    void GiveUpByteBlock(char* pData, size_t capacity) noexcept;

    // The block's header. Its bytes follow it at kBytesAt, or are a byte buffer's block that the
    // references took over (NdbByteBuffer::Share), given up as the buffer would give it up.
    struct NdbSharedBytes::Block
    {
        std::atomic<size_t> references{1};
        size_t capacity = 0;
        size_t used = 0;
        char* pAdopted = nullptr;

        static constexpr size_t kBytesAt = 32;
        char* Bytes() { return pAdopted ? pAdopted : reinterpret_cast<char*>(this) + kBytesAt; }

        // A block of capacity bytes; throws std::bad_alloc (a failure fails the load).
        static Block* Make(size_t capacity)
        {
            static_assert(sizeof(Block) <= kBytesAt && kBytesAt % 16 == 0, "the bytes start 16-byte aligned");
            static_assert(__STDCPP_DEFAULT_NEW_ALIGNMENT__ >= 16, "new gives 16-byte aligned room");
            void* pRoom = ::operator new(kBytesAt + capacity);
            Block* pBlock = new (pRoom) Block();
            pBlock->capacity = capacity;
            return pBlock;
        }

        // A block over a byte buffer's block of capacity bytes, all in use; null when no memory
        // is left for the header.
        static Block* Adopt(char* pData, size_t capacity) noexcept
        {
            void* pRoom = ::operator new(sizeof(Block), std::nothrow);
            if (!pRoom)
                return nullptr;
            Block* pBlock = new (pRoom) Block();
            pBlock->capacity = pBlock->used = capacity;
            pBlock->pAdopted = pData;
            return pBlock;
        }

        // The caller's reference is the only one: nobody else can add one.
        bool Unique() const noexcept { return references.load(std::memory_order_acquire) == 1; }

        void Release() noexcept
        {
            if (references.fetch_sub(1, std::memory_order_acq_rel) == 1)
            {
                if (pAdopted)
                    GiveUpByteBlock(pAdopted, capacity);
                this->~Block();
                ::operator delete(static_cast<void*>(this));
            }
        }

        // Frees a Unique adopted block's header and hands its bytes back to the caller.
        char* Disown() noexcept
        {
            char* pData = pAdopted;
            this->~Block();
            ::operator delete(static_cast<void*>(this));
            return pData;
        }

        // Whether [pData, pData + size) lies in the block's bytes.
        bool Holds(const char* pData, size_t size) noexcept
        {
            const std::less<const char*> before;
            const char* pBegin = Bytes();
            return !before(pData, pBegin) && !before(pBegin + used, pData) &&
                   size <= static_cast<size_t>(pBegin + used - pData);
        }
    };
} // namespace varo
