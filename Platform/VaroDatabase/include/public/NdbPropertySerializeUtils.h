#pragma once

#include "ElementId.h"
#include "IDbObjectArchive.h"
#include "NdbObjectContainer.h"
#include "NdbPropertySchemaType.h"
#include "VaroDatabaseExport.h"

#include <cstdint>
#include <string>

namespace varo
{
    class IDbObject;
    class IElement;
    class NdbObject;
    class NdbObjectCloneable;
    class NdbObjectSchematic;

    /// Writing values to an archive, one block each. Every call returns the number of bytes it
    /// wrote (0 when the archive failed). Used by the engine for declared properties and by the
    /// container serialisers for their elements.
    class VARO_DATABASE_API NdbPropertySerializeUtils
    {
    public:
        /// Handle of a block header written as a placeholder, to be filled in later.
        using BlockHandle = uint64_t;

        /// A plain value of size bytes, given in memory order; stored little-endian (sizes 2, 4
        /// and 8 are byte-swapped on big-endian hosts, other sizes copied as they are). With the
        /// kind of an element id or raw pointer, size must be 8 (else the archive fails) and the
        /// value is stored as an id block (its kind, then the id as a zigzag varint).
        static uint64_t SerializeValue(uint32_t size, IntBaseType intBaseType, IntOrFloatType intOrFloatType,
                                       NdbPropertySchemaType schemaType, const void* pValue, IDbObjectArchive& archive,
                                       const NdbSerializeCallback& callback);
        /// The same with the value's bytes at a stream offset that is a multiple of alignment (at
        /// most 8) where the archive can place them so, for values a reader may use where they
        /// lie (packed points). The bytes read back the same either way.
        static uint64_t SerializeAlignedValue(uint32_t size, IntBaseType intBaseType, IntOrFloatType intOrFloatType,
                                              NdbPropertySchemaType schemaType, const void* pValue, uint32_t alignment,
                                              IDbObjectArchive& archive, const NdbSerializeCallback& callback);
        /// Writes an element id block; the number of bytes written.
        static uint64_t SerializeElementId(uint32_t size, IntBaseType intBaseType, IntOrFloatType intOrFloatType,
                                           NdbPropertySchemaType schemaType, const ElementId& id,
                                           IDbObjectArchive& archive, const NdbSerializeCallback& callback);
        /// Writes a text block (UTF-8); the number of bytes written.
        static uint64_t SerializeWString(const std::wstring& text, IDbObjectArchive& archive,
                                         const NdbSerializeCallback& callback);
        /// A whole schematic object (class, version, every property) as one object block.
        static uint64_t SerializeSchematicObject(const NdbObjectSchematic& object, IDbObjectArchive& archive,
                                                 const NdbSerializeCallback& callback);
        /// Writes the block of an object held by value; the number of bytes written.
        static uint64_t SerializeCloneableObject(const NdbObjectCloneable& object, IDbObjectArchive& archive,
                                                 const NdbSerializeCallback& callback);
        /// An IDbObject as the object block of the schematic database object it is. An object that
        /// is not a schematic NdbObject has no stored form: the archive fails with an error naming
        /// its type and class, and 0 is returned.
        static uint64_t SerializeIDbObject(const IDbObject& object, IDbObjectArchive& archive,
                                           const NdbSerializeCallback& callback);
        /// A raw pointer: an element pointer as the element's id, null as the null marker. Also the
        /// body of an empty owning pointer.
        static uint64_t SerializeRawPointer(const IElement* pElement, IDbObjectArchive& archive,
                                            const NdbSerializeCallback& callback);

        /// A container's header: the element count (the form of NdbContainerArchiveBlockHeader;
        /// version and containerType are not stored); returns its size.
        static uint64_t SerializeContainerHeader(uint8_t version, uint64_t count, NdbPropertySchemaType containerType,
                                                 IDbObjectArchive& archive);
        /// An owning pointer's block (ownerKind 8 or 9) around the object block of pObject, or
        /// around the null marker when pObject is null; returns header plus body bytes.
        static uint64_t SerializeOwnedSchematicObject(const NdbObjectSchematic* pObject, NdbPropertySchemaType ownerKind,
                                                      IDbObjectArchive& archive, const NdbSerializeCallback& callback);

        /// Reserves a block header; the body follows; FillBackBlockHeader completes it.
        static BlockHandle SerializeBlockHeaderPlaceholder(IDbObjectArchive& archive);
        /// Fills the reserved header with kind and body length; returns header plus body bytes.
        static uint64_t FillBackBlockHeader(BlockHandle handle, NdbPropertySchemaType schemaType, uint64_t bodyLength,
                                            IDbObjectArchive& archive);
    };
}
