#pragma once
// Writes stored-object streams byte by byte, as docs/format.md describes them, for tests that
// need shapes no writer makes (hostile counts, repeated keys, huge dictionaries). Writes format
// version 1 (12-byte block headers, versions in object blocks, 8-byte counts) or a later one
// (one-byte kinds, varint lengths of leaf blocks, u32 lengths of group blocks, varint counts and
// class indexes; from version 4 on, ids as a kind and a zigzag varint, and container headers the
// count alone); tests take the version from bytes the engine stored (StoredFormatVersion), so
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

    // An id block of format version 4: kind 2 (or 7 for a raw pointer), the id as a zigzag varint.
    inline std::string IdBlockBytes(int64_t id, uint8_t kind = 2)
    {
        std::string bytes(1, static_cast<char>(kind));
        uint64_t v = (static_cast<uint64_t>(id) << 1) ^ (id < 0 ? ~uint64_t(0) : 0);
        while (v >= 0x80)
        {
            bytes += static_cast<char>((v & 0x7F) | 0x80);
            v >>= 7;
        }
        bytes += static_cast<char>(v);
        return bytes;
    }

    // Where bytes first hold needle in [from, to); to when nowhere.
    inline size_t FindBytes(const std::vector<char>& bytes, size_t from, size_t to, const std::string& needle)
    {
        for (size_t at = from; at + needle.size() <= to; ++at)
            if (std::memcmp(bytes.data() + at, needle.data(), needle.size()) == 0)
                return at;
        return to;
    }

    // Replaces the size bytes at at, which lie inside the root object of a stored stream of format
    // version 4 or later, with replacement: the lengths of the group blocks around them and the
    // dictionary offset follow, and the stream is sealed again. False when the stream does not
    // read as blocks down to them.
    inline bool SpliceStoredBytes(std::vector<char>& stream, size_t at, size_t size, const std::string& replacement)
    {
        const auto byte = [&](size_t i) { return static_cast<uint8_t>(stream[i]); };
        const auto u32 = [&](size_t i) {
            return uint32_t(byte(i)) | uint32_t(byte(i + 1)) << 8 | uint32_t(byte(i + 2)) << 16 |
                   uint32_t(byte(i + 3)) << 24;
        };
        // A varint's size at i.
        const auto varint = [&](size_t i, uint64_t& value)
        {
            value = 0;
            size_t n = 0;
            while (i + n < stream.size() && n < 10)
            {
                value |= uint64_t(byte(i + n) & 0x7F) << (7 * n);
                if (!(byte(i + n++) & 0x80))
                    return n;
            }
            return size_t(0);
        };
        std::vector<size_t> groups;
        size_t pos = 24;
        size_t end = stream.size();
        while (pos < end)
        {
            const uint8_t kind = byte(pos);
            uint64_t value = 0;
            size_t blockEnd = 0;
            if (kind == 4 || kind == 5 || kind == 8 || kind == 9 || kind == 10 || kind == 12)
            {
                if (pos + 5 > end)
                    return false;
                blockEnd = pos + 5 + u32(pos + 1);
                if (at >= pos + 5 && at + size <= blockEnd)
                {
                    // Down into this block: past what precedes its children.
                    groups.push_back(pos);
                    size_t child = pos + 5;
                    if (kind == 4 || kind == 10 || kind == 12)
                    {
                        const size_t n = varint(child, value);
                        if (!n)
                            return false;
                        child += n;
                    }
                    if (at < child)
                        break; // the replaced bytes start in what precedes the children
                    pos = child;
                    end = blockEnd;
                    continue;
                }
            }
            else if (kind == 2 || kind == 7)
            {
                const size_t n = varint(pos + 1, value);
                if (!n)
                    return false;
                blockEnd = pos + 1 + n;
            }
            else if (kind == 1 || kind == 3)
            {
                const size_t lengthAt = pos + (kind == 1 ? 3 : 1);
                const size_t n = varint(lengthAt, value);
                if (!n)
                    return false;
                blockEnd = lengthAt + n + size_t(value);
            }
            else
                return false;
            if (at >= pos && at + size <= blockEnd)
                break; // inside this leaf
            if (blockEnd > end)
                return false;
            pos = blockEnd;
        }
        if (groups.empty())
            return false;
        const int64_t delta = int64_t(replacement.size()) - int64_t(size);
        const auto put = [&](size_t i, uint64_t v, int bytes)
        {
            for (int k = 0; k < bytes; ++k)
                stream[i + k] = static_cast<char>(v >> (8 * k));
        };
        for (const size_t group : groups)
            put(group + 1, uint64_t(int64_t(u32(group + 1)) + delta), 4);
        uint64_t dictionary = 0;
        for (int k = 7; k >= 0; --k)
            dictionary = (dictionary << 8) | byte(8 + k);
        put(8, uint64_t(int64_t(dictionary) + delta), 8);
        stream.erase(stream.begin() + static_cast<std::ptrdiff_t>(at),
                     stream.begin() + static_cast<std::ptrdiff_t>(at + size));
        stream.insert(stream.begin() + static_cast<std::ptrdiff_t>(at), replacement.begin(), replacement.end());
        return IDbObjectArchiveUtils::SealStoredBytes(stream.data(), stream.size());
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
        // An id block (kind 2 or 7): from version 4 on the kind, then the id as a zigzag varint.
        void IdBlock(uint8_t kind, int64_t v)
        {
            if (m_version >= 4)
            {
                U8(kind);
                Varint((static_cast<uint64_t>(v) << 1) ^ (v < 0 ? ~uint64_t(0) : 0));
            }
            else
                Leaf(kind, kind == 2 ? 8 : 0, kind == 2 ? 2 : 0, EightBytes(v));
        }
        void Id(int64_t v) { IdBlock(2, v); }
        void WString(const std::string& utf8) { Leaf(3, 0, 0, utf8); }
        void NullMarker() { IdBlock(7, -1); }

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
            if (m_version >= 4)
            {
                Varint(count);
                return at;
            }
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
