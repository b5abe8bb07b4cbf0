#pragma once
// Writes stored-object streams byte by byte, as docs/format.md describes them, for tests that
// need shapes no writer makes (hostile counts, repeated keys, huge dictionaries). Writes format
// version 1 (12-byte block headers, versions in object blocks, 8-byte counts) or a later one
// (one-byte kinds, varint lengths of leaf blocks, u32 lengths of group blocks, varint counts and
// class indexes); tests take the version from bytes the engine stored (StoredFormatVersion), so
// they keep testing what the engine reads. Header only.

#include "IDbObjectArchiveUtils.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace varo::test
{
    // The format version of stored bytes (bytes 4 to 7 of the stream header).
    inline uint32_t StoredFormatVersion(const std::vector<char>& stored)
    {
        uint32_t version = 0;
        for (int i = 0; i < 4 && stored.size() >= 8; ++i)
            version |= uint32_t(static_cast<unsigned char>(stored[4 + i])) << (8 * i);
        return version;
    }

    class StreamBuilder
    {
    public:
        explicit StreamBuilder(uint32_t version) : m_version(version), m_bytes(24, 0)
        {
            std::memcpy(m_bytes.data(), "VRDB", 4);
            U32At(4, version);
        }

        void U8(uint8_t v) { m_bytes.push_back(static_cast<char>(v)); }
        void U32(uint32_t v)
        {
            for (int i = 0; i < 4; ++i)
                U8(static_cast<uint8_t>(v >> (8 * i)));
        }
        void U64(uint64_t v)
        {
            for (int i = 0; i < 8; ++i)
                U8(static_cast<uint8_t>(v >> (8 * i)));
        }
        void Varint(uint64_t v)
        {
            while (v >= 0x80)
            {
                U8(static_cast<uint8_t>(v | 0x80));
                v >>= 7;
            }
            U8(static_cast<uint8_t>(v));
        }
        void Bytes(const std::string& bytes) { m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end()); }
        // A dictionary text: u32 byte count, then the bytes.
        void Text(const std::string& utf8)
        {
            U32(static_cast<uint32_t>(utf8.size()));
            Bytes(utf8);
        }
        void Guid(const GUID& guid)
        {
            U32(guid.Data1);
            for (int i = 0; i < 2; ++i)
                U8(static_cast<uint8_t>(guid.Data2 >> (8 * i)));
            for (int i = 0; i < 2; ++i)
                U8(static_cast<uint8_t>(guid.Data3 >> (8 * i)));
            for (unsigned char b : guid.Data4)
                U8(b);
        }

        // A group block (kinds 4, 5, 8, 9, 10, 12) whose body length End fills in.
        size_t Begin(uint8_t kind)
        {
            const size_t at = m_bytes.size();
            if (m_version == 1)
            {
                U32(kind);
                U64(0);
            }
            else
            {
                U8(kind);
                U32(0);
            }
            return at;
        }
        void End(size_t at)
        {
            const size_t header = m_version == 1 ? 12 : 5;
            const uint64_t length = m_bytes.size() - at - header;
            if (m_version == 1)
                PutAt(at + 4, length, 8);
            else
                PutAt(at + 1, length, 4);
        }

        // Whole leaf blocks.
        void Leaf(uint8_t kind, uint8_t intOrFloatType, uint8_t intBaseType, const std::string& body)
        {
            if (m_version == 1)
            {
                U32(uint32_t(kind) | uint32_t(intOrFloatType) << 8 | uint32_t(intBaseType) << 16);
                U64(body.size());
            }
            else
            {
                U8(kind);
                if (kind != 3)
                {
                    U8(intOrFloatType);
                    U8(intBaseType);
                }
                Varint(body.size());
            }
            Bytes(body);
        }
        void Value(const std::string& bytes, uint8_t intOrFloatType = 0, uint8_t intBaseType = 0)
        {
            Leaf(1, intOrFloatType, intBaseType, bytes);
        }
        void Int64(int64_t v) { Leaf(1, 8, 2, EightBytes(v)); }
        void Id(int64_t v) { Leaf(2, 8, 2, EightBytes(v)); }
        void WString(const std::string& utf8) { Leaf(3, 0, 0, utf8); }
        void NullMarker() { Leaf(7, 0, 0, EightBytes(-1)); }

        size_t BeginObject(uint32_t classIndex, uint32_t version)
        {
            const size_t at = Begin(4);
            if (m_version == 1)
            {
                U32(classIndex);
                U32(version);
            }
            else
                Varint(classIndex);
            return at;
        }
        size_t BeginContainer(uint8_t kind, uint64_t count)
        {
            const size_t at = Begin(kind);
            U8(1);
            if (m_version == 1)
                U64(count);
            else
                Varint(count);
            U8(kind);
            return at;
        }

        // The dictionary starts here; the caller writes it with U32, Guid, Text and U8.
        void BeginDictionary() { PutAt(8, m_bytes.size(), 8); }
        // The finished, sealed stream.
        std::vector<char> Finish()
        {
            IDbObjectArchiveUtils::SealStoredBytes(m_bytes.data(), m_bytes.size());
            return m_bytes;
        }
        size_t Size() const { return m_bytes.size(); }

    private:
        static std::string EightBytes(int64_t v)
        {
            std::string bytes(8, '\0');
            for (int i = 0; i < 8; ++i)
                bytes[i] = static_cast<char>(static_cast<uint64_t>(v) >> (8 * i));
            return bytes;
        }
        void U32At(size_t at, uint32_t v) { PutAt(at, v, 4); }
        void PutAt(size_t at, uint64_t v, int size)
        {
            for (int i = 0; i < size; ++i)
                m_bytes[at + i] = static_cast<char>(v >> (8 * i));
        }
        uint32_t m_version;
        std::vector<char> m_bytes;
    };
} // namespace varo::test
