// The block writer: values, texts, element pointers, objects and their properties.

#include "DbObjectArchive.h"

#include "CacheFetch.h"
#include "DbObjectArchiveByteOrder.h"
#include "DbObjectArchiveFormat.h"
#include "ElementId.h"
#include "GuidUtils.h"
#include "IDbObject.h"
#include "IDbObjectArchiveUtils.h"
#include "NdbArchiveBlockHeader.h"
#include "NdbClassSchema.h"
#include "NdbObject.h"
#include "NdbObjectContainer.h"
#include "Utf8.h"

#include <limits>

namespace varo
{
    namespace
    {
        // How much of a container's elements a store fetches ahead: a polyline of up to 42 points.
        constexpr size_t kElementFetchBytes = 1024;
        // How many of an object's containers the writer keeps from fetching them to writing them.
        constexpr uint32_t kKeptContainers = 8;
        // The kind sits in the low byte, where PutLeafKindAndCodes looks for it. Texts carry no
        // codes, so the two zeros are not written to the stream.
        const uint32_t kWStringAttributes =
            NdbArchiveBlockHeader::CombineAttributes(NdbPropertySchemaType::WString, 0, 0);
        const uint32_t kRawPointerAttributes =
            NdbArchiveBlockHeader::CombineAttributes(NdbPropertySchemaType::RawPointer, 6, 4);

        // Formats a code unit for error texts with at least four digits: 0x41 gives U+0041 and
        // 0x1F600 gives U+1F600. Leading zeros are skipped only above the low 16 bits.
        std::wstring Hex(uint32_t value)
        {
            static const wchar_t digits[] = L"0123456789ABCDEF";
            std::wstring text = L"U+";
            bool started = false;
            for (int shift = 28; shift >= 0; shift -= 4)
            {
                const uint32_t digit = (value >> shift) & 0xF;
                if (digit || started || shift < 16)
                {
                    text += digits[digit];
                    started = true;
                }
            }
            return text;
        }

        // Keeps the property path of the error texts in step with the walk.
        class PathScope
        {
        public:
            // Keeps the address of name, not a copy, so the string must outlive the scope. The
            // destructor pops it on early returns too, and scopes must end in reverse order of
            // their start.
            PathScope(std::vector<const std::wstring*>& path, const std::wstring& name) : m_path(path)
            {
                m_path.push_back(&name);
            }
            ~PathScope() { m_path.pop_back(); }
            PathScope(const PathScope&) = delete;
            PathScope& operator=(const PathScope&) = delete;

        private:
            std::vector<const std::wstring*>& m_path;
        };
    } // namespace

    // Writes a text as a UTF-8 leaf block and returns the block's size, or 0 on failure. It first
    // tries a straight copy as ASCII and starts again with a real conversion at the first unit
    // that does not fit.
    uint64_t DbObjectArchive::WriteWStringBlock(const std::wstring& text)
    {
        const size_t count = text.size();
        // UTF-8 needs at most four bytes for a code point, so below this limit the body length
        // still fits 32 bits.
        if (count > std::numeric_limits<uint32_t>::max() / 4)
        {
            FailAt(L"the text is too long to store (" + std::to_wstring(count) + L" units)");
            return 0;
        }
        // Most texts are ASCII: one byte per unit, written straight into the buffer.
        const uint64_t start = m_position;
        // Room is taken for the longest header, and the part not used is given back afterwards.
        // For "abc", 13 + 3 bytes are taken, the header needs 2, 11 go back and the block is 5
        // bytes long.
        char* p = Extend(format::kMaxLeafHeaderSize + uint64_t(count));
        if (!p)
            return 0;
        const uint32_t header = format::PutLeafHeader(p, kWStringAttributes, count);
        char* out = p + header;
        const wchar_t* in = text.data();
        size_t i = 0;
        for (; i < count; ++i)
        {
            const uint32_t unit = static_cast<uint32_t>(in[i]);
            // From 0x80 on, UTF-8 needs more than one byte, so both the count in the header and
            // the position of the body may be wrong from here.
            if (unit >= 0x80)
                break;
            out[i] = static_cast<char>(unit);
        }
        // An empty text ends here as well: the loop does not run and the block is just its
        // two-byte header.
        if (i == count)
        {
            Unextend(format::kMaxLeafHeaderSize - header);
            return header + uint64_t(count);
        }

        // Drops the header and the ASCII bytes written so far, since the length they were laid out
        // for was the number of units and not of UTF-8 bytes.
        Truncate(start);
        m_scratch.clear();
        size_t badIndex = 0;
        if (!Utf8::FromWide(text.data(), count, m_scratch, &badIndex))
        {
            // The attempt was already truncated, so a text that cannot be converted leaves no
            // partial block of its own behind.
            FailAt(L"the text cannot be stored: unit " + std::to_wstring(badIndex) + L" (" +
                   Hex(static_cast<uint32_t>(text[badIndex])) + L") is not a Unicode code point");
            return 0;
        }
        p = Extend(format::kMaxLeafHeaderSize + uint64_t(m_scratch.size()));
        if (!p)
            return 0;
        const uint32_t utf8Header = format::PutLeafHeader(p, kWStringAttributes, m_scratch.size());
        std::memcpy(p + utf8Header, m_scratch.data(), m_scratch.size());
        Unextend(format::kMaxLeafHeaderSize - utf8Header);
        return utf8Header + uint64_t(m_scratch.size());
    }

    uint64_t DbObjectArchive::WriteRawPointerBlock(const IElement* pElement)
    {
        // A null pointer keeps this id and needs no provider, so null pointers can be stored even
        // where none is installed.
        int64_t id = format::kNullElementId;
        if (pElement)
        {
            const INdbElementIdProvider* pProvider = IDbObjectArchiveUtils::GetElementIdProvider();
            if (!pProvider)
            {
                FailAt(L"an element pointer cannot be stored: no element id provider is installed");
                return 0;
            }
            id = pProvider->GetElementId(pElement).AsInt64();
        }
        return WriteValueBlock(kRawPointerAttributes, &id, 8);
    }

    uint64_t DbObjectArchive::WriteObjectBlock(const NdbObjectSchematic& object)
    {
        if (!m_ok)
            return 0;
        const NdbClassSchema* pSchema = object.GetClassSchema();
        if (!pSchema)
        {
            FailAt(std::wstring(L"an object of type ") + Utf8::Widen(object.ObjectKind()) +
                   L" has no class schema and cannot be stored");
            return 0;
        }
        uint32_t index = 0;
        const ArchiveClassEntry* pEntry = GetClassEntry(*pSchema, index);
        if (!pEntry)
            return 0;
        const size_t propertyCount = pEntry->properties.size();
        // Offsets of declared properties are relative to the start of the whole object.
        const char* base = static_cast<const char*>(dynamic_cast<const void*>(&object));
        // The object's other lines are fetched at once (the line holding base is in already).
        for (uint32_t at = 64 - static_cast<uint32_t>(reinterpret_cast<uintptr_t>(base) & 63); at < pEntry->objectSize;
             at += 64)
            FetchLine(base + at);

        // The block's header and the class index (one byte for the first 128 classes), as
        // BeginGroup and a varint would write them, after one check.
        uint64_t handle = m_position;
        if (index < 0x80 && format::kGroupHeaderSize + 1 <= m_capacity - m_position && m_position == m_used &&
            !OpensTooDeep())
        {
            m_openGroups.push_back(handle);
            char* const p = m_pData + m_position;
            std::memset(p, 0, format::kGroupHeaderSize);
            p[format::kGroupHeaderSize] = static_cast<char>(index);
            m_position += format::kGroupHeaderSize + 1;
            m_used = m_position;
        }
        else
        {
            handle = BeginGroup();
            if (char* p = Extend(format::kMaxVarintSize))
                Unextend(format::kMaxVarintSize - format::PutVarint(p, index));
        }
        // Nested objects may add dictionary entries and so move this entry (pEntry is not used
        // past here), but not its property table (see ArchiveClassEntry).
        const ArchivePropertyEntry* const properties = pEntry->properties.data();
        // The elements of the containers are fetched into the cache now (their first
        // kElementFetchBytes), while the properties before them are written: a content built
        // piece by piece has them far from the object, and a store that waits for each line
        // of a polyline's points as it copies them spends most of its time waiting.
        // The containers found are kept for their blocks (the first kKeptContainers of them).
        // So are their element bytes, for the containers the writer writes itself. Filled as
        // far as keptCount and never zeroed: clearing it costs more than the rest of a small
        // object's block.
        struct KeptContainer
        {
            const NdbObjectContainer* pContainer;
            const void* pFirst;
            size_t size;
        };
        KeptContainer kept[kKeptContainers];
        uint32_t keptCount = 0;
        for (const uint32_t c : pEntry->containers)
        {
            const ArchivePropertyEntry& property = properties[c];
            const NdbObjectContainer* pContainer = property.pOps->getContainer(base + property.offset);
            if (!pContainer)
            {
                if (keptCount < kKeptContainers)
                    kept[keptCount++] = KeptContainer{nullptr, nullptr, 0};
                continue;
            }
            const NdbElementBytes elements = pContainer->ElementBytes();
            if (keptCount < kKeptContainers)
                kept[keptCount++] = KeptContainer{pContainer, elements.pFirst, elements.size};
            const char* pFirst = static_cast<const char*>(elements.pFirst);
            const size_t size = elements.size < kElementFetchBytes ? elements.size : kElementFetchBytes;
            // Every line the bytes touch: the first line's start may lie before pFirst, and the
            // last line then starts less than 64 bytes before the end.
            if (size)
            {
                for (size_t at = 0; at < size; at += 64)
                    FetchLine(pFirst + at);
                FetchLine(pFirst + size - 1);
            }
        }
        for (size_t i = 0; i < propertyCount && m_ok;)
        {
            const ArchivePropertyEntry& property = properties[i];
            if (property.containerSlot < keptCount)
            {
                const KeptContainer& container = kept[property.containerSlot];
                if (property.pStoreForm && container.pContainer && !container.size && !OpensTooDeep())
                    WriteEmptyContainerBlock(property.kind); // the usual empty one, here
                else if (!property.pStoreForm || !container.pContainer ||
                         !WriteFormedContainer(property, container.pFirst, container.size))
                {
                    PathScope scope(m_path, property.pSchema->GetName());
                    WriteContainerProperty(property, container.pContainer);
                }
                ++i;
            }
            else if (!property.leafHeaderSize)
            {
                WriteProperty(base, property);
                ++i;
            }
            else if (WriteLeafRun(base, &property))
                i += property.leafRunCount;
            else
            {
                WriteLeafProperty(base + property.offset, property);
                ++i;
            }
        }
        return EndGroup(handle, NdbPropertySchemaType::SchematicObject);
    }

    // The object writes its own body through this archive. Unlike a schematic object's block,
    // nothing is put before that body here, neither a class index nor a property table.
    uint64_t DbObjectArchive::WriteCloneableBlock(const NdbObjectCloneable& object)
    {
        const uint64_t handle = BeginGroup();
        object.Serialize(*this, NdbSerializeCallback());
        return EndGroup(handle, NdbPropertySchemaType::CloneableObject);
    }

    uint64_t DbObjectArchive::WriteDbObjectBlock(const IDbObject& object)
    {
        // A schematic object answers for NdbObjectSchematic through any of its interfaces.
        const NdbObjectSchematic* pSchematic = QueryObjectAs<NdbObjectSchematic>(&object);
        if (!pSchematic)
        {
            FailAt(std::wstring(L"an object of type ") + Utf8::Widen(object.ObjectKind()) + L" (class " +
                   GuidUtils::ToString(object.GetClassGuid()) +
                   L") is not a schematic database object and has no stored form");
            return 0;
        }
        return WriteObjectBlock(*pSchematic);
    }

    uint64_t DbObjectArchive::WriteProperty(const char* base, const ArchivePropertyEntry& property)
    {
        const char* member = base + property.offset;
        switch (property.kind)
        {
        case NdbPropertySchemaType::Value:
        case NdbPropertySchemaType::ElementId:
            return WriteValueBlock(property.attributes, member, property.size);
        default:
            break;
        }

        PathScope scope(m_path, property.pSchema->GetName());
        const NdbPropertyTypeOps* pOps = property.pOps;
        void* pMember = const_cast<char*>(member);
        switch (property.kind)
        {
        case NdbPropertySchemaType::WString:
            return WriteWStringBlock(*reinterpret_cast<const std::wstring*>(member));

        case NdbPropertySchemaType::RawPointer:
            // Only element pointers have a stored form (their id); the declaration of any other
            // raw pointer was already reported as a programming error.
            if (property.pSchema->GetTypeName() != L"IElement*")
            {
                FailAt(L"a raw pointer of type " + property.pSchema->GetTypeName() + L" cannot be stored");
                return 0;
            }
            return WriteRawPointerBlock(*reinterpret_cast<IElement* const*>(member));

        case NdbPropertySchemaType::SchematicObject:
        {
            const NdbObjectSchematic* pObject =
                pOps && pOps->getObject ? QueryObjectAs<NdbObjectSchematic>(pOps->getObject(pMember)) : nullptr;
            if (!pObject)
            {
                FailAt(L"the object held by value is not a schematic object");
                return 0;
            }
            return WriteObjectBlock(*pObject);
        }

        case NdbPropertySchemaType::CloneableObject:
        {
            const NdbObjectCloneable* pObject =
                pOps && pOps->getObject ? QueryObjectAs<NdbObjectCloneable>(pOps->getObject(pMember)) : nullptr;
            if (!pObject)
            {
                FailAt(L"the object held by value is not a cloneable object");
                return 0;
            }
            return WriteCloneableBlock(*pObject);
        }

        case NdbPropertySchemaType::OwnerPtr:
        {
            if (!pOps || !pOps->getObject)
            {
                FailAt(L"the owning pointer has no member access");
                return 0;
            }
            const NdbObject* pObject = pOps->getObject(pMember);
            const uint64_t handle = BeginGroup();
            if (!pObject)
                WriteRawPointerBlock(nullptr);
            else if (const NdbObjectSchematic* pSchematic = QueryObjectAs<NdbObjectSchematic>(pObject))
                WriteObjectBlock(*pSchematic);
            else
                FailAt(std::wstring(L"the owned object of type ") + Utf8::Widen(pObject->ObjectKind()) +
                       L" is not a schematic object");
            return EndGroup(handle, NdbPropertySchemaType::OwnerPtr);
        }

        case NdbPropertySchemaType::OwnerPtrToIDbObject:
        {
            if (!pOps || !pOps->getDbObject)
            {
                FailAt(L"the owning pointer has no member access");
                return 0;
            }
            const IDbObject* pObject = pOps->getDbObject(pMember);
            const uint64_t handle = BeginGroup();
            if (!pObject)
                WriteRawPointerBlock(nullptr);
            else
                WriteDbObjectBlock(*pObject);
            return EndGroup(handle, NdbPropertySchemaType::OwnerPtrToIDbObject);
        }

        case NdbPropertySchemaType::Vector:
        case NdbPropertySchemaType::Map:
        {
            const NdbObjectContainer* pContainer = nullptr;
            if (pOps && pOps->getContainer)
                pContainer = pOps->getContainer(pMember);
            else if (pOps && pOps->getObject)
                pContainer = QueryObjectAs<NdbObjectContainer>(pOps->getObject(pMember));
            return WriteContainerProperty(property, pContainer);
        }

        default:
            FailAt(L"a property of kind " + NdbPropertyUtils::SchemaTypeAsWString(property.kind) +
                   L" cannot be stored");
            return 0;
        }
    }

    bool DbObjectArchive::WriteFormedContainer(const ArchivePropertyEntry& property, const void* pFirst, uint64_t size)
    {
        // A block that would nest too deep is refused with the property's path: the caller's way.
        if (OpensTooDeep())
            return false;
        const NdbContainerStoreForm& form = *property.pStoreForm;
        if (!size)
        {
            WriteEmptyContainerBlock(property.kind);
            return true;
        }
        const uint64_t count = (size >> property.elementShift) * property.elementInverse;
        if ((size & ((uint64_t(1) << property.elementShift) - 1)) || count > property.elementLimit || !pFirst)
            return false;
        const uint32_t elementSize = form.elementSize;
        const char* pElement = static_cast<const char*>(pFirst);
        if (form.layout == NdbContainerStoreForm::Layout::PackedValues && size <= property.blockBytes &&
            format::kGroupHeaderSize + 1 + format::kMaxLeafHeaderSize + size <= m_capacity - m_position &&
            m_position == m_used && m_ok)
        {
            // One block, the usual: the container's header, a count of 1 and the value block,
            // after one check for room. Nothing in it can fail.
            char* const start = m_pData + m_position;
            start[format::kGroupHeaderSize] = 1;
            char* const pBlock = start + format::kGroupHeaderSize + 1;
            // The length varint as WriteAlignedValueBlock pads it.
            const uint32_t varint = form.alignment > 1
                                        ? AlignedLengthSize(m_position + format::kGroupHeaderSize + 1,
                                                            property.storeAttributes, size, form.alignment)
                                        : format::VarintSize(size);
            const uint32_t header = format::PutLeafHeader(pBlock, property.storeAttributes, size, varint);
            std::memcpy(pBlock + header, pElement, static_cast<size_t>(size));
            const uint64_t body = 1 + header + size;
            start[0] = static_cast<char>(static_cast<uint8_t>(property.kind));
            StoreLE32(start + 1, static_cast<uint32_t>(body));
            m_position += format::kGroupHeaderSize + body;
            m_used = m_position;
            if (m_position >= m_hashCheckAt)
                HashFinalChunks();
            return true;
        }
        PathScope scope(m_path, property.pSchema->GetName());
        const uint64_t handle = BeginGroup();
        if (form.layout == NdbContainerStoreForm::Layout::PackedValues)
        {
            const uint64_t blockBytes = property.blockBytes;
            const uint64_t blocks =
                size <= blockBytes ? 1 : (count + form.elementsPerBlock - 1) / form.elementsPerBlock;
            WriteContainerHeader(format::kContainerVersion, blocks, property.kind);
            for (uint64_t left = size; left && m_ok;)
            {
                const uint32_t bytes = static_cast<uint32_t>(left < blockBytes ? left : blockBytes);
                if (form.alignment > 1)
                    WriteAlignedValueBlock(property.storeAttributes, pElement, bytes, form.alignment);
                else
                    WriteValueBlock(property.storeAttributes, pElement, bytes);
                pElement += bytes;
                left -= bytes;
            }
        }
        else
        {
            WriteContainerHeader(format::kContainerVersion, count, property.kind);
            for (const char* const pEnd = pElement + size; pElement != pEnd; pElement += elementSize)
            {
                if (const NdbObjectSchematic* pObject = form.ownedObject(pElement))
                    WriteOwnerBlock(form.elementKind, pObject);
                else
                    form.writeElement(pElement, *this);
            }
        }
        EndGroup(handle, property.kind);
        return true;
    }

    uint64_t DbObjectArchive::WriteContainerProperty(const ArchivePropertyEntry& property,
                                                     const NdbObjectContainer* pContainer)
    {
        if (!pContainer)
        {
            FailAt(L"the container property is not a container object");
            return 0;
        }
        if (pContainer->IsEmpty())
            return WriteEmptyContainerBlock(property.kind);
        const uint64_t handle = BeginGroup();
        pContainer->Serialize(*this, NdbSerializeCallback());
        return EndGroup(handle, property.kind);
    }
} // namespace varo
