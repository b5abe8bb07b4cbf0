#pragma once
// Little-endian loads and stores of the stored format's fixed-width integers, independent of
// the host's byte order and of alignment. Private to the storage engine.

#include <cstdint>
#include <cstring>

#if defined(__BYTE_ORDER__) && defined(__ORDER_BIG_ENDIAN__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
#define VARO_HOST_BIG_ENDIAN 1
#else
#define VARO_HOST_BIG_ENDIAN 0
#endif

namespace varo
{
    inline uint16_t ByteSwap16(uint16_t v)
    {
        return static_cast<uint16_t>((v >> 8) | (v << 8));
    }
    inline uint32_t ByteSwap32(uint32_t v)
    {
        return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
    }
    inline uint64_t ByteSwap64(uint64_t v)
    {
        return (uint64_t(ByteSwap32(static_cast<uint32_t>(v))) << 32) | ByteSwap32(static_cast<uint32_t>(v >> 32));
    }

    template <class T> inline T ToLittleEndian(T v)
    {
#if VARO_HOST_BIG_ENDIAN
        if constexpr (sizeof(T) == 2)
            return static_cast<T>(ByteSwap16(static_cast<uint16_t>(v)));
        else if constexpr (sizeof(T) == 4)
            return static_cast<T>(ByteSwap32(static_cast<uint32_t>(v)));
        else if constexpr (sizeof(T) == 8)
            return static_cast<T>(ByteSwap64(static_cast<uint64_t>(v)));
#endif
        return v;
    }

    inline void StoreLE16(char* p, uint16_t v)
    {
        v = ToLittleEndian(v);
        std::memcpy(p, &v, 2);
    }
    inline void StoreLE32(char* p, uint32_t v)
    {
        v = ToLittleEndian(v);
        std::memcpy(p, &v, 4);
    }
    inline void StoreLE64(char* p, uint64_t v)
    {
        v = ToLittleEndian(v);
        std::memcpy(p, &v, 8);
    }
    inline uint16_t LoadLE16(const char* p)
    {
        uint16_t v;
        std::memcpy(&v, p, 2);
        return ToLittleEndian(v);
    }
    inline uint32_t LoadLE32(const char* p)
    {
        uint32_t v;
        std::memcpy(&v, p, 4);
        return ToLittleEndian(v);
    }
    inline uint64_t LoadLE64(const char* p)
    {
        uint64_t v;
        std::memcpy(&v, p, 8);
        return ToLittleEndian(v);
    }

    // Copies a value of size bytes between memory order and stored order: sizes 2, 4 and 8 are
    // byte-swapped on big-endian hosts, other sizes copied as they are.
    inline void CopyValueLE(char* pOut, const void* pIn, uint32_t size)
    {
#if VARO_HOST_BIG_ENDIAN
        if (size == 2)
        {
            uint16_t v;
            std::memcpy(&v, pIn, 2);
            StoreLE16(pOut, v);
            return;
        }
        if (size == 4)
        {
            uint32_t v;
            std::memcpy(&v, pIn, 4);
            StoreLE32(pOut, v);
            return;
        }
        if (size == 8)
        {
            uint64_t v;
            std::memcpy(&v, pIn, 8);
            StoreLE64(pOut, v);
            return;
        }
#endif
        std::memcpy(pOut, pIn, size);
    }
} // namespace varo
