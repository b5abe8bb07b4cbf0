#include "NdbArchiveBlockHeader.h"

#include "DbObjectArchiveByteOrder.h"

namespace varo
{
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

    uint32_t NdbArchiveBlockHeader::Serialize(IIOStream& stream) const
    {
        char bytes[kSize];
        StoreLE32(bytes, m_attributes);
        StoreLE64(bytes + 4, m_bodyLength);
        return stream.WriteBytes(bytes, kSize) ? kSize : 0;
    }

    NdbContainerArchiveBlockHeader::NdbContainerArchiveBlockHeader(uint8_t version, uint64_t count,
                                                                   NdbPropertySchemaType containerType)
        : m_version(version), m_count(count), m_containerType(containerType)
    {
    }

    uint32_t NdbContainerArchiveBlockHeader::Serialize(IIOStream& stream) const
    {
        char bytes[kSize];
        bytes[0] = static_cast<char>(m_version);
        StoreLE64(bytes + 1, m_count);
        bytes[9] = static_cast<char>(static_cast<uint8_t>(m_containerType));
        return stream.WriteBytes(bytes, kSize) ? kSize : 0;
    }
} // namespace varo
