#pragma once
// Constants and block-header coding of the stored format (docs/format.md). Private to the
// storage engine.

#include "DbObjectArchiveByteOrder.h"
#include "NdbPropertySchemaType.h"

#include <cstdint>

namespace varo
{
    namespace format
    {
        // "VRDB": the first four bytes of every stored stream.
        constexpr char kMagic[4] = {'V', 'R', 'D', 'B'};
        // The layout this code writes. Version 3 (still read) gave ids and raw pointers the
        // plain-value header and 8 bytes, and containers a version and kind byte around their
        // count. Version 1 had 12-byte block headers, an object version in every object block
        // and an XXH64 checksum; version 2 had one XXH3 over the whole stream, not per chunk.
        // Neither is read.
        constexpr uint32_t kVersion = 4;
        // The oldest layout this code reads.
        constexpr uint32_t kOldestReadVersion = 3;
        // Magic, format version, dictionary offset (u64), checksum (u64).
        constexpr uint32_t kStreamHeaderSize = 24;
        constexpr uint32_t kDictionaryOffsetAt = 8;
        constexpr uint32_t kChecksumAt = 16;
        // A group block (object, cloneable, owner, container): kind (u8), body length (u32).
        constexpr uint32_t kGroupHeaderSize = 5;
        // The smallest block: an empty text (kind, one-byte length).
        constexpr uint32_t kMinBlockSize = 2;
        // The longest varint: 10 bytes hold any 64-bit value.
        constexpr uint32_t kMaxVarintSize = 10;
        // Room for the longest leaf block header: kind, two codes, varint length.
        constexpr uint32_t kMaxLeafHeaderSize = 3 + kMaxVarintSize;
        // Version 3's container header: version (u8), element count (varint), container kind (u8).
        // Version 4's is the element count alone.
        constexpr uint8_t kContainerVersion = 1;
        constexpr uint32_t kMinContainerHeaderSize = 3;
        // The longest id block of version 4: kind, then a varint of up to 10 bytes.
        constexpr uint32_t kMaxIdBlockSize = 1 + kMaxVarintSize;
        // Dictionary entry: class id (16), version (u32), name length (u32), property count (u32).
        constexpr uint32_t kMinClassEntrySize = 28;
        // Dictionary property: kind (u8), name length (u32).
        constexpr uint32_t kMinPropertyEntrySize = 5;
        // The element id a raw pointer block holds for null (also the empty owning pointer).
        constexpr int64_t kNullElementId = -1;

        // Blocks that hold other blocks; their length is a u32 filled in once the body is written.
        constexpr bool IsGroupKind(NdbPropertySchemaType kind)
        {
            return kind == NdbPropertySchemaType::SchematicObject || kind == NdbPropertySchemaType::CloneableObject ||
                   kind == NdbPropertySchemaType::OwnerPtr || kind == NdbPropertySchemaType::OwnerPtrToIDbObject ||
                   kind == NdbPropertySchemaType::Vector || kind == NdbPropertySchemaType::Map;
        }
        // Leaf kinds whose header carries the two numeric codes (plain values, ids, raw pointers).
        constexpr bool HasCodes(NdbPropertySchemaType kind)
        {
            return kind == NdbPropertySchemaType::Value || kind == NdbPropertySchemaType::ElementId ||
                   kind == NdbPropertySchemaType::RawPointer;
        }

        // Id blocks (element ids and raw pointers): in version 4 the kind byte, then the id as a
        // zigzag varint, with no codes and no length.
        constexpr bool IsIdKind(NdbPropertySchemaType kind)
        {
            return kind == NdbPropertySchemaType::ElementId || kind == NdbPropertySchemaType::RawPointer;
        }
        // The codes a version-4 id block stands for (it stores none): those of the type table,
        // which a version-3 writer stored.
        constexpr uint32_t IdIntOrFloatType(NdbPropertySchemaType kind)
        {
            return kind == NdbPropertySchemaType::ElementId ? 10 : 6;
        }
        constexpr uint32_t IdIntBaseType(NdbPropertySchemaType kind)
        {
            return kind == NdbPropertySchemaType::ElementId ? 1 : 4;
        }
        // Zigzag: small ids of either sign take few varint bytes (0, -1, 1, -2 ... as 0, 1, 2, 3 ...).
        constexpr uint64_t ZigzagEncode(int64_t value)
        {
            return (static_cast<uint64_t>(value) << 1) ^ (value < 0 ? ~uint64_t(0) : uint64_t(0));
        }
        constexpr int64_t ZigzagDecode(uint64_t value)
        {
            return static_cast<int64_t>((value >> 1) ^ (~(value & 1) + 1));
        }

        inline uint32_t VarintSize(uint64_t value)
        {
            uint32_t size = 1;
            while (value >= 0x80)
            {
                value >>= 7;
                ++size;
            }
            return size;
        }
        // Writes value as LEB128 (seven bits a byte, low bits first); returns the bytes written.
        inline uint32_t PutVarint(char* p, uint64_t value)
        {
            uint32_t i = 0;
            while (value >= 0x80)
            {
                p[i++] = static_cast<char>(static_cast<uint8_t>(value) | 0x80);
                value >>= 7;
            }
            p[i++] = static_cast<char>(value);
            return i;
        }
        // Writes value as a varint of exactly size bytes (at least VarintSize(value), at most
        // kMaxVarintSize): the bytes past what the value needs hold zero bits with the top bit
        // set, the last one zero. Readers take it as the value.
        inline uint32_t PutPaddedVarint(char* p, uint64_t value, uint32_t size)
        {
            for (uint32_t i = 0; i + 1 < size; ++i)
            {
                p[i] = static_cast<char>(static_cast<uint8_t>(value & 0x7F) | 0x80);
                value >>= 7;
            }
            p[size - 1] = static_cast<char>(value);
            return size;
        }
        // Reads a varint from [p, end); false when it runs past end, is longer than 10 bytes or
        // does not fit 64 bits. Never reads outside [p, end).
        inline bool GetVarint(const char* p, const char* end, uint64_t& value, uint32_t& size)
        {
            uint64_t result = 0;
            for (uint32_t i = 0; i < kMaxVarintSize && p + i < end; ++i)
            {
                const uint64_t byte = static_cast<uint8_t>(p[i]);
                if (i == kMaxVarintSize - 1 && byte > 1)
                    return false;
                result |= (byte & 0x7F) << (7 * i);
                if (!(byte & 0x80))
                {
                    value = result;
                    size = i + 1;
                    return true;
                }
            }
            return false;
        }

        // A version-4 id block (kind 2 or 7) with id at p, which has room for kMaxIdBlockSize
        // bytes; returns its size.
        inline uint32_t PutIdBlock(char* p, NdbPropertySchemaType kind, int64_t id)
        {
            p[0] = static_cast<char>(static_cast<uint8_t>(kind));
            return 1 + PutVarint(p + 1, ZigzagEncode(id));
        }
        inline uint32_t IdBlockSize(int64_t id)
        {
            return 1 + VarintSize(ZigzagEncode(id));
        }

        // The kind and, for kinds that carry them, the two codes of a leaf block's header at p;
        // returns where its length goes.
        inline uint32_t PutLeafKindAndCodes(char* p, uint32_t attributes)
        {
            p[0] = static_cast<char>(attributes & 0xFF);
            if (!HasCodes(static_cast<NdbPropertySchemaType>(attributes & 0xFF)))
                return 1;
            p[1] = static_cast<char>((attributes >> 8) & 0xFF);
            p[2] = static_cast<char>((attributes >> 16) & 0xFF);
            return 3;
        }
        // The header of a leaf block (kinds 1, 2, 3, 7) with body length length at p, which has
        // room for kMaxLeafHeaderSize bytes; returns its size.
        inline uint32_t PutLeafHeader(char* p, uint32_t attributes, uint64_t length)
        {
            const uint32_t at = PutLeafKindAndCodes(p, attributes);
            return at + PutVarint(p + at, length);
        }
        // The same with a length varint of varintSize bytes (PutPaddedVarint).
        inline uint32_t PutLeafHeader(char* p, uint32_t attributes, uint64_t length, uint32_t varintSize)
        {
            const uint32_t at = PutLeafKindAndCodes(p, attributes);
            return at + PutPaddedVarint(p + at, length, varintSize);
        }
        inline uint32_t LeafHeaderSize(NdbPropertySchemaType kind, uint64_t length)
        {
            return (HasCodes(kind) ? 3 : 1) + VarintSize(length);
        }
    } // namespace format
} // namespace varo
