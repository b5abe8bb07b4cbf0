/*
 * Sizes and writes the headers that go before archive blocks. The schema type in the attributes
 * picks the id, group or leaf form, while a container header is just its element count. GetSize
 * tells how many bytes a successful Serialize will write, so the two must change together.
 * Serialize returns that number, or 0 on failure.
 */
#include "NdbArchiveBlockHeader.h"

#include "DbObjectArchiveByteOrder.h"
#include "DbObjectArchiveFormat.h"

#include <limits>

namespace varo
{
    // The attributes pack three types, one per byte from the lowest: 0x00030201 gives schema type
    // 1, int-or-float type 2 and int base type 3.
    NdbPropertySchemaType NdbArchiveBlockHeader::SchemaTypeOf(uint32_t attributes)
    {
        return static_cast<NdbPropertySchemaType>(attributes & 0xFF);
    }

    IntOrFloatType NdbArchiveBlockHeader::IntOrFloatTypeOf(uint32_t attributes)
    {
        return static_cast<IntOrFloatType>((attributes >> 8) & 0xFF);
    }

    IntBaseType NdbArchiveBlockHeader::IntBaseTypeOf(uint32_t attributes)
    {
        return static_cast<IntBaseType>((attributes >> 16) & 0xFF);
    }

    NdbArchiveBlockHeader::NdbArchiveBlockHeader(uint32_t attributes, uint64_t bodyLength)
        : m_attributes(attributes), m_bodyLength(bodyLength)
    {
    }

    uint32_t NdbArchiveBlockHeader::GetSize() const
    {
        const NdbPropertySchemaType kind = SchemaTypeOf(m_attributes);
        // An id block's header is its type byte alone; no length is stored.
        if (format::IsIdKind(kind))
            return 1;
        return format::IsGroupKind(kind) ? format::kGroupHeaderSize : format::LeafHeaderSize(kind, m_bodyLength);
    }

    uint32_t NdbArchiveBlockHeader::Serialize(IIOStream& stream) const
    {
        char bytes[format::kMaxLeafHeaderSize];
        uint32_t size = 0;
        if (format::IsGroupKind(SchemaTypeOf(m_attributes)))
        {
            // A group's length field is four bytes wide, so a longer body is refused before
            // anything reaches the stream.
            if (m_bodyLength > std::numeric_limits<uint32_t>::max())
                return 0;
            bytes[0] = static_cast<char>(m_attributes & 0xFF);
            // A body of 300 bytes is stored as 2C 01 00 00 after the type byte.
            StoreLE32(bytes + 1, static_cast<uint32_t>(m_bodyLength));
            size = format::kGroupHeaderSize;
        }
        else if (format::IsIdKind(SchemaTypeOf(m_attributes)))
        {
            bytes[0] = static_cast<char>(m_attributes & 0xFF);
            size = 1;
        }
        else
            size = format::PutLeafHeader(bytes, m_attributes, m_bodyLength);
        return stream.WriteBytes(bytes, size) ? size : 0;
    }

    NdbContainerArchiveBlockHeader::NdbContainerArchiveBlockHeader(uint8_t version, uint64_t count,
                                                                   NdbPropertySchemaType containerType)
        : m_version(version), m_count(count), m_containerType(containerType)
    {
    }

    uint32_t NdbContainerArchiveBlockHeader::GetSize() const
    {
        return format::VarintSize(m_count);
    }

    uint32_t NdbContainerArchiveBlockHeader::Serialize(IIOStream& stream) const
    {
        char bytes[format::kMaxVarintSize];
        // Only the count is written; the version and container type stay in this object.
        const uint32_t size = format::PutVarint(bytes, m_count);
        return stream.WriteBytes(bytes, size) ? size : 0;
    }
} // namespace varo
