#pragma once

#include "IIOStream.h"
#include "NdbPropertySchemaType.h"
#include "VaroDatabaseExport.h"

#include <cstdint>

namespace varo
{
    /// Block headers of the stored format (docs/format.md): every value is a block of a kind, for plain
    /// values the two numeric codes, a body length and the body. A leaf block's length is a varint; a
    /// group block's (objects, owners, containers) a u32. An id or raw pointer block's header is its
    /// kind alone: its body is the id as a zigzag varint, whose own bytes say where it ends. A
    /// container's body starts with a container header.
    class VARO_DATABASE_API NdbArchiveBlockHeader
    {
    public:
        /// The attribute word of a block: bits 0-7 kind, 8-15 integer-or-float type, 16-23
        /// integer base type; the top byte is 0 (a loader refuses anything else).
        static constexpr uint32_t CombineAttributes(NdbPropertySchemaType schemaType, IntOrFloatType intOrFloatType,
                                                    IntBaseType intBaseType)
        {
            return uint32_t(static_cast<uint8_t>(schemaType)) | (uint32_t(intOrFloatType) << 8) |
                   (uint32_t(intBaseType) << 16);
        }
        /// The kind of property in an attribute word.
        static NdbPropertySchemaType SchemaTypeOf(uint32_t attributes);
        /// The integer-or-float code in an attribute word.
        static IntOrFloatType IntOrFloatTypeOf(uint32_t attributes);
        /// The integer-base code in an attribute word.
        static IntBaseType IntBaseTypeOf(uint32_t attributes);

        /// The header of a block with the attribute word attributes and a body of bodyLength bytes.
        NdbArchiveBlockHeader(uint32_t attributes, uint64_t bodyLength);
        /// The attributes.
        uint32_t GetAttributes() const { return m_attributes; }
        /// The body length.
        uint64_t GetBodyLength() const { return m_bodyLength; }
        /// Writes the header; returns the bytes written (0 when the stream refused them, or when
        /// a group block's length does not fit 32 bits). For an id or raw pointer block that is
        /// the kind byte alone, whatever the body length.
        uint32_t Serialize(IIOStream& stream) const;
        /// The size Serialize writes.
        uint32_t GetSize() const;

    private:
        uint32_t m_attributes;
        uint64_t m_bodyLength;
    };

    /// The header of a container's block: its number of elements. The version and kind are kept for
    /// callers; the stored header is the count alone (the block's kind says vector or map).
    class VARO_DATABASE_API NdbContainerArchiveBlockHeader
    {
    public:
        /// The header of a container block of count elements of kind containerType.
        NdbContainerArchiveBlockHeader(uint8_t version, uint64_t count, NdbPropertySchemaType containerType);
        /// The version.
        uint8_t GetVersion() const { return m_version; }
        /// The count.
        uint64_t GetCount() const { return m_count; }
        /// The container type.
        NdbPropertySchemaType GetContainerType() const { return m_containerType; }
        /// Writes the header (the count as a varint); returns the bytes written (0 when the stream
        /// refused them).
        uint32_t Serialize(IIOStream& stream) const;
        /// The size Serialize writes.
        uint32_t GetSize() const;

    private:
        uint8_t m_version;
        uint64_t m_count;
        NdbPropertySchemaType m_containerType;
    };
} // namespace varo
