#pragma once
// Writes stored-object streams byte by byte, as docs/format.md describes them, for tests that
// need shapes no writer makes (hostile counts, repeated keys, huge dictionaries). Header only.

#include "IDbObjectArchiveUtils.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace varo::test
{
    class StreamBuilder
    {
    public:
        StreamBuilder() : m_bytes(24, 0)
        {
            std::memcpy(m_bytes.data(), "VRDB", 4);
            U32At(4, 1);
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

        // A block header whose body length is filled by End.
        size_t Begin(uint8_t kind, uint8_t intOrFloatType = 0, uint8_t intBaseType = 0)
        {
            const size_t at = m_bytes.size();
            U32(uint32_t(kind) | uint32_t(intOrFloatType) << 8 | uint32_t(intBaseType) << 16);
            U64(0);
            return at;
        }
        void End(size_t at) { U64At(at + 4, m_bytes.size() - at - 12); }

        // Whole blocks.
        void Value(const std::string& bytes, uint8_t intOrFloatType = 0, uint8_t intBaseType = 0)
        {
            const size_t at = Begin(1, intOrFloatType, intBaseType);
            Bytes(bytes);
            End(at);
        }
        void Int64(int64_t v)
        {
            const size_t at = Begin(1, 8, 2);
            U64(static_cast<uint64_t>(v));
            End(at);
        }
        void Id(int64_t v)
        {
            const size_t at = Begin(2, 8, 2);
            U64(static_cast<uint64_t>(v));
            End(at);
        }
        void WString(const std::string& utf8)
        {
            const size_t at = Begin(3);
            Bytes(utf8);
            End(at);
        }
        void NullMarker()
        {
            const size_t at = Begin(7);
            U64(~uint64_t(0));
            End(at);
        }
        size_t BeginObject(uint32_t classIndex, uint32_t version)
        {
            const size_t at = Begin(4);
            U32(classIndex);
            U32(version);
            return at;
        }
        size_t BeginContainer(uint8_t kind, uint64_t count)
        {
            const size_t at = Begin(kind);
            U8(1);
            U64(count);
            U8(kind);
            return at;
        }

        // The dictionary starts here; the caller writes it with U32, Guid, Text and U8.
        void BeginDictionary() { U64At(8, m_bytes.size()); }
        // The finished, sealed stream.
        std::vector<char> Finish()
        {
            IDbObjectArchiveUtils::SealStoredBytes(m_bytes.data(), m_bytes.size());
            return m_bytes;
        }
        size_t Size() const { return m_bytes.size(); }

    private:
        void U32At(size_t at, uint32_t v)
        {
            for (int i = 0; i < 4; ++i)
                m_bytes[at + i] = static_cast<char>(v >> (8 * i));
        }
        void U64At(size_t at, uint64_t v)
        {
            for (int i = 0; i < 8; ++i)
                m_bytes[at + i] = static_cast<char>(v >> (8 * i));
        }
        std::vector<char> m_bytes;
    };
} // namespace varo::test
