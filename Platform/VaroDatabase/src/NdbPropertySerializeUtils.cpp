/*
 * Writes values, ids, texts, objects and containers as archive blocks, each a header followed by
 * its body, and reports the bytes written. Callers add these results up, because the header of an
 * enclosing group stores the length of its body. A leaf knows its size beforehand, so its header
 * goes out first. A group reserves its header, writes its body and then fills the header back, so
 * the calls must come in that order. Errors are kept on the archive, which callers can ask at the
 * end.
 */
#include "NdbPropertySerializeUtils.h"

#include "DbObjectArchive.h"
#include "DbObjectArchiveByteOrder.h"
#include "DbObjectArchiveFormat.h"
#include "DevServiceMacros.h"
#include "IDbObject.h"
#include "NdbArchiveBlockHeader.h"
#include "NdbClassSchema.h"
#include "NdbObject.h"
#include "Utf8.h"

#include <cstring>
#include <vector>

// Every call writes through the storage engine's archive when it is one (the usual case: only
// the engine makes archives). For another implementation of IDbObjectArchive, values, texts and
// block headers go through its stream; objects need the engine's class dictionary and are
// refused there.

namespace varo
{
    namespace
    {
        // Writes one leaf block, header first, and returns header plus body bytes, or 0 when
        // nothing more can be written. The body must already be in its stored form, since it is
        // copied out unchanged.
        uint64_t WriteThroughStream(IDbObjectArchive& archive, uint32_t attributes, const void* pBody, uint64_t size)
        {
            IIOStream& stream = archive.GetIOStream();
            // An archive that has already failed takes no more bytes, so its earlier error is not
            // replaced by a later one.
            if (!archive.IsOk())
                return 0;
            const uint32_t header = NdbArchiveBlockHeader(attributes, size).Serialize(stream);
            // An empty body is complete with its header alone. WriteBytes is then skipped, so
            // pBody may be null when size is 0.
            if (header == 0 || (size && !stream.WriteBytes(pBody, size)))
            {
                // The stream's own error says more about the cause, so it is preferred. The
                // general text is used only when the stream gives none.
                archive.SetError(stream.GetError().empty() ? L"the archive's stream refused a block"
                                                           : stream.GetError());
                return 0;
            }
            return header + size;
        }

        uint64_t RefuseObject(IDbObjectArchive& archive)
        {
            archive.SetError(L"objects can only be written to the storage engine's archives");
            return 0;
        }
    } // namespace

    // Checks its arguments before choosing between engine and stream, so both paths refuse the
    // same input. The three type arguments are packed into one attribute word, from which the
    // block header is built.
    uint64_t NdbPropertySerializeUtils::SerializeValue(uint32_t size, IntBaseType intBaseType,
                                                       IntOrFloatType intOrFloatType, NdbPropertySchemaType schemaType,
                                                       const void* pValue, IDbObjectArchive& archive,
                                                       const NdbSerializeCallback&)
    {
        // A null value is accepted only with size 0, which gives a block with an empty body.
        if (!pValue && size)
        {
            archive.SetError(L"SerializeValue without a value");
            return 0;
        }
        // A value has a leaf block's header; a group kind would give a header no reader can split.
        if (format::IsGroupKind(schemaType) || schemaType == NdbPropertySchemaType::Invalid)
        {
            archive.SetError(L"SerializeValue with a kind that holds other blocks: " +
                             NdbPropertyUtils::SchemaTypeAsWString(schemaType));
            return 0;
        }
        const uint32_t attributes = NdbArchiveBlockHeader::CombineAttributes(schemaType, intOrFloatType, intBaseType);
        if (DbObjectArchive* pEngine = archive.GetEngineArchive())
            return pEngine->IsOk() ? pEngine->WriteValueBlock(attributes, pValue, size) : 0;
        if (format::IsIdKind(schemaType))
        {
            // An id block's body is the id as a zigzag varint.
            int64_t id = 0;
            // The size is checked before the copy below, which reads exactly 8 bytes from pValue.
            if (size != sizeof(id))
            {
                archive.SetError(L"an element id or raw pointer has 8 bytes, not " + std::to_wstring(size));
                return 0;
            }
            // Copied rather than read through a cast, because pValue comes untyped and may not be
            // aligned for an int64_t.
            std::memcpy(&id, pValue, sizeof(id));
            char varint[format::kMaxVarintSize];
            // Zigzag keeps small ids of either sign short: 5 becomes 10 and -1 becomes 1, one byte
            // each, where a plain varint of -1 would take the longest form.
            const uint32_t length = format::PutVarint(varint, format::ZigzagEncode(id));
            return WriteThroughStream(archive, attributes, varint, length);
        }
        // The value is brought into little-endian order in a buffer of its own, since the caller's
        // bytes are const and must stay as they are.
        std::vector<char> body(size);
        if (size)
            CopyValueLE(body.data(), pValue, size);
        return WriteThroughStream(archive, attributes, body.data(), size);
    }

    uint64_t NdbPropertySerializeUtils::SerializeAlignedValue(uint32_t size, IntBaseType intBaseType,
                                                              IntOrFloatType intOrFloatType,
                                                              NdbPropertySchemaType schemaType, const void* pValue,
                                                              uint32_t alignment, IDbObjectArchive& archive,
                                                              const NdbSerializeCallback& callback)
    {
        DbObjectArchive* pEngine = archive.GetEngineArchive();
        // Alignment must be 1, 2, 4 or 8: 4 & 3 is 0 and passes, 6 & 5 is 4 and does not. Zero
        // needs its own test because 0 & (0 - 1) is also 0. Whatever fails here is not an error
        // yet: SerializeValue writes it without alignment or refuses it by its own checks.
        if (!pEngine || !pValue || schemaType != NdbPropertySchemaType::Value || alignment == 0 || alignment > 8 ||
            (alignment & (alignment - 1)) != 0)
            return SerializeValue(size, intBaseType, intOrFloatType, schemaType, pValue, archive, callback);
        const uint32_t attributes = NdbArchiveBlockHeader::CombineAttributes(schemaType, intOrFloatType, intBaseType);
        return pEngine->IsOk() ? pEngine->WriteAlignedValueBlock(attributes, pValue, size, alignment) : 0;
    }

    uint64_t NdbPropertySerializeUtils::SerializeElementId(uint32_t size, IntBaseType intBaseType,
                                                           IntOrFloatType intOrFloatType,
                                                           NdbPropertySchemaType schemaType, const ElementId& id,
                                                           IDbObjectArchive& archive,
                                                           const NdbSerializeCallback& callback)
    {
        // An id is 8 bytes whatever size the caller names.
        (void)size;
        // The id is held in a local because SerializeValue takes an address. With the fixed size
        // of 8, its size check for ids holds.
        const int64_t value = id.AsInt64();
        return SerializeValue(8, intBaseType, intOrFloatType, schemaType, &value, archive, callback);
    }

    uint64_t NdbPropertySerializeUtils::SerializeWString(const std::wstring& text, IDbObjectArchive& archive,
                                                         const NdbSerializeCallback&)
    {
        if (DbObjectArchive* pEngine = archive.GetEngineArchive())
            return pEngine->IsOk() ? pEngine->WriteWStringBlock(text) : 0;
        std::string utf8;
        size_t badIndex = 0;
        // The conversion comes before any output, so a text that cannot be stored leaves no
        // half-written block, and badIndex tells which wide unit stopped it.
        if (!Utf8::FromWide(text.data(), text.size(), utf8, &badIndex))
        {
            archive.SetError(L"the text cannot be stored: unit " + std::to_wstring(badIndex) +
                             L" is not a Unicode code point");
            return 0;
        }
        // The length stored is that of the UTF-8 bytes, not of the wide units: a text of the
        // single letter é has one unit and a body of 2 bytes.
        return WriteThroughStream(archive,
                                  NdbArchiveBlockHeader::CombineAttributes(NdbPropertySchemaType::WString, 0, 0),
                                  utf8.data(), utf8.size());
    }

    uint64_t NdbPropertySerializeUtils::SerializeSchematicObject(const NdbObjectSchematic& object,
                                                                 IDbObjectArchive& archive, const NdbSerializeCallback&)
    {
        DbObjectArchive* pEngine = archive.GetEngineArchive();
        if (!pEngine)
            return RefuseObject(archive);
        return pEngine->WriteObjectBlock(object);
    }

    uint64_t NdbPropertySerializeUtils::SerializeCloneableObject(const NdbObjectCloneable& object,
                                                                 IDbObjectArchive& archive, const NdbSerializeCallback&)
    {
        DbObjectArchive* pEngine = archive.GetEngineArchive();
        if (!pEngine)
            return RefuseObject(archive);
        return pEngine->IsOk() ? pEngine->WriteCloneableBlock(object) : 0;
    }

    uint64_t NdbPropertySerializeUtils::SerializeIDbObject(const IDbObject& object, IDbObjectArchive& archive,
                                                           const NdbSerializeCallback&)
    {
        DbObjectArchive* pEngine = archive.GetEngineArchive();
        if (!pEngine)
            return RefuseObject(archive);
        return pEngine->IsOk() ? pEngine->WriteDbObjectBlock(object) : 0;
    }

    // The engine takes both null and real elements. Through a plain stream only null can be
    // written, as the null id.
    uint64_t NdbPropertySerializeUtils::SerializeRawPointer(const IElement* pElement, IDbObjectArchive& archive,
                                                            const NdbSerializeCallback& callback)
    {
        if (DbObjectArchive* pEngine = archive.GetEngineArchive())
            return pEngine->IsOk() ? pEngine->WriteRawPointerBlock(pElement) : 0;
        if (pElement)
        {
            archive.SetError(L"element pointers can only be written to the storage engine's archives");
            return 0;
        }
        const int64_t id = format::kNullElementId;
        return SerializeValue(8, 4, 6, NdbPropertySchemaType::RawPointer, &id, archive, callback);
    }

    // Writes the version, count and type that start a container's body, not a block of its own.
    // The bytes returned therefore belong in the bodyLength later given to FillBackBlockHeader.
    uint64_t NdbPropertySerializeUtils::SerializeContainerHeader(uint8_t version, uint64_t count,
                                                                 NdbPropertySchemaType containerType,
                                                                 IDbObjectArchive& archive)
    {
        if (DbObjectArchive* pEngine = archive.GetEngineArchive())
            return pEngine->WriteContainerHeader(version, count, containerType);
        return NdbContainerArchiveBlockHeader(version, count, containerType).Serialize(archive.GetIOStream());
    }

    // Writes an owner as a group holding one inner block: the object, or a null raw pointer when
    // pObject is null, so an empty owner still has a body to read.
    uint64_t NdbPropertySerializeUtils::SerializeOwnedSchematicObject(const NdbObjectSchematic* pObject,
                                                                      NdbPropertySchemaType ownerKind,
                                                                      IDbObjectArchive& archive,
                                                                      const NdbSerializeCallback& callback)
    {
        if (DbObjectArchive* pEngine = archive.GetEngineArchive())
        {
            // The engine writes these two kinds in one call. Another kind goes through the steps
            // below, which use the engine's own open and close calls.
            if (ownerKind == NdbPropertySchemaType::OwnerPtr || ownerKind == NdbPropertySchemaType::OwnerPtrToIDbObject)
                return pEngine->WriteOwnerBlock(ownerKind, pObject);
        }
        const BlockHandle handle = SerializeBlockHeaderPlaceholder(archive);
        const uint64_t body =
            pObject ? SerializeSchematicObject(*pObject, archive, callback) : SerializeRawPointer(nullptr, archive, callback);
        return FillBackBlockHeader(handle, ownerKind, body, archive);
    }

    // The handle is the engine's own for an engine archive and a device position otherwise, so it
    // must go back to the same archive. A first block can lie at position 0, so 0 does not by
    // itself mean failure; the archive's error tells.
    NdbPropertySerializeUtils::BlockHandle
    NdbPropertySerializeUtils::SerializeBlockHeaderPlaceholder(IDbObjectArchive& archive)
    {
        if (DbObjectArchive* pEngine = archive.GetEngineArchive())
            return pEngine->OpenBlock();
        IIOStream& stream = archive.GetIOStream();
        IIODevice* pDevice = stream.GetDevice();
        if (!pDevice)
        {
            archive.SetError(L"the archive's stream has no device to reserve a block header on");
            return 0;
        }
        const BlockHandle handle = pDevice->GetPosition();
        // A group header (kind, u32 length) of kind 0 until it is filled.
        const char placeholder[format::kGroupHeaderSize] = {};
        // The placeholder has the full size of the final header, so filling it later moves no body
        // bytes.
        if (!stream.WriteBytes(placeholder, format::kGroupHeaderSize))
            archive.SetError(L"the archive's stream refused a block header");
        return handle;
    }

    // Needs bodyLength to be the bytes written since the placeholder, because the header stores it
    // as given. With a handle of 100 and a body of 20, the header takes 100 to 104, the body ends
    // before 125, and 25 is returned. Nested groups are filled from the inside out, as each result
    // is part of the outer length.
    uint64_t NdbPropertySerializeUtils::FillBackBlockHeader(BlockHandle handle, NdbPropertySchemaType schemaType,
                                                            uint64_t bodyLength, IDbObjectArchive& archive)
    {
        if (DbObjectArchive* pEngine = archive.GetEngineArchive())
            return pEngine->CloseBlock(handle, schemaType, 0, 0, &bodyLength);
        IIOStream& stream = archive.GetIOStream();
        IIODevice* pDevice = stream.GetDevice();
        if (!pDevice)
        {
            archive.SetError(L"the archive's stream has no device to fill a block header on");
            return 0;
        }
        const uint64_t end = pDevice->GetPosition();
        // A leaf's header varies in size with its varint length, so it would not fit the fixed
        // room that was reserved.
        if (!format::IsGroupKind(schemaType))
        {
            archive.SetError(L"a reserved block header can only be filled with an object, owner or container kind");
            return 0;
        }
        // The device must return to the saved end after the header is written, or the next block
        // would overwrite this one's body.
        if (!pDevice->Seek(handle) ||
            NdbArchiveBlockHeader(NdbArchiveBlockHeader::CombineAttributes(schemaType, 0, 0), bodyLength)
                    .Serialize(stream) == 0 ||
            !pDevice->Seek(end))
        {
            archive.SetError(L"the archive's stream refused to fill a block header");
            return 0;
        }
        return format::kGroupHeaderSize + bodyLength;
    }
} // namespace varo
