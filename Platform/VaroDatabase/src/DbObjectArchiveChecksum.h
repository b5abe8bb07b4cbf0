#pragma once
// The checksum of a stored stream: XXH64 with seed 0 over every byte after the stream header.
// It catches accidental damage (a flipped bit in a value that the structure cannot see); it is
// no defence against a hostile sender, which the parser's checks are for. Private to the
// storage engine.

#include "DbObjectArchiveByteOrder.h"

#include <cstddef>
#include <cstdint>

namespace varo
{
    namespace checksum_detail
    {
        constexpr uint64_t kP1 = 0x9E3779B185EBCA87ULL;
        constexpr uint64_t kP2 = 0xC2B2AE3D27D4EB4FULL;
        constexpr uint64_t kP3 = 0x165667B19E3779F9ULL;
        constexpr uint64_t kP4 = 0x85EBCA77C2B2AE63ULL;
        constexpr uint64_t kP5 = 0x27D4EB2F165667C5ULL;

        inline uint64_t Rotl(uint64_t x, int r)
        {
            return (x << r) | (x >> (64 - r));
        }
        inline uint64_t Round(uint64_t acc, uint64_t input)
        {
            acc += input * kP2;
            acc = Rotl(acc, 31);
            return acc * kP1;
        }
        inline uint64_t Merge(uint64_t acc, uint64_t value)
        {
            acc ^= Round(0, value);
            return acc * kP1 + kP4;
        }
    } // namespace checksum_detail

    inline uint64_t StreamChecksum(const char* p, size_t length)
    {
        using namespace checksum_detail;
        const char* const end = p + length;
        uint64_t h;
        if (length >= 32)
        {
            uint64_t v1 = kP1 + kP2;
            uint64_t v2 = kP2;
            uint64_t v3 = 0;
            uint64_t v4 = 0 - kP1;
            const char* const limit = end - 32;
            do
            {
                v1 = Round(v1, LoadLE64(p));
                v2 = Round(v2, LoadLE64(p + 8));
                v3 = Round(v3, LoadLE64(p + 16));
                v4 = Round(v4, LoadLE64(p + 24));
                p += 32;
            } while (p <= limit);
            h = Rotl(v1, 1) + Rotl(v2, 7) + Rotl(v3, 12) + Rotl(v4, 18);
            h = Merge(h, v1);
            h = Merge(h, v2);
            h = Merge(h, v3);
            h = Merge(h, v4);
        }
        else
            h = kP5;
        h += static_cast<uint64_t>(length);
        while (end - p >= 8)
        {
            h ^= Round(0, LoadLE64(p));
            h = Rotl(h, 27) * kP1 + kP4;
            p += 8;
        }
        if (end - p >= 4)
        {
            h ^= uint64_t(LoadLE32(p)) * kP1;
            h = Rotl(h, 23) * kP2 + kP3;
            p += 4;
        }
        while (p < end)
        {
            h ^= uint64_t(static_cast<unsigned char>(*p)) * kP5;
            h = Rotl(h, 11) * kP1;
            ++p;
        }
        h ^= h >> 33;
        h *= kP2;
        h ^= h >> 29;
        h *= kP3;
        h ^= h >> 32;
        return h;
    }
} // namespace varo
