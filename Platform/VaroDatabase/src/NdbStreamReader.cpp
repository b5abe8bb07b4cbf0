// The one-pass load: blocks read straight into objects (NdbStreamReader.h).
//
// Every check of the two-pass load is made here too, in the same terms: block headers, lengths
// and nesting as StreamParser checks them, kinds and sizes as the extraction checks them, and
// the same node count and memory budget. The budget is charged with what the two-pass load
// would hold at most, its memory model included (the model's chunk bytes per node as
// NdbObjectMemoryModel gives them, its child lists and names), so a stream this reader takes
// within the budget is one the memory model takes too. Anything else makes the reader give up,
// silently; the caller then loads through the memory model, whose errors and warnings stand.

#include "NdbStreamReader.h"

#include "CacheFetch.h"
#include "DbObjectArchiveByteOrder.h"
#include "DbObjectArchiveChecksum.h"
#include "DbObjectArchiveFormat.h"
#include "IDbObject.h"
#include "IDbObjectArchiveUtils.h"
#include "NdbClassSchema.h"
#include "NdbObject.h"
#include "NdbObjectArchiveHelper.h"
#include "NdbObjectContainer.h"
#include "NdbObjectMemoryModel.h"
#include "NdbPropertyTypeOps.h"
#include "OnePassLoad.h"
#include "SharedBlock.h"
#include "StreamParser.h"
#include "Utf8.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <typeinfo>
#include <vector>

#if defined(_MSC_VER) && !defined(__clang__)
#include <intrin.h>
#endif

namespace varo
{
    namespace onepass
    {
        // A declared property as the reader fills it: where the member lies and what it holds.
        struct PropertyPlan
        {
            NdbPropertySchemaType kind;
            uint32_t size;
            uint32_t offset;
            const NdbPropertyTypeOps* pOps;
            // A container member reached through its ops was found to be of the property's kind:
            // a member held by value is of its declared type in every object of the class.
            mutable bool containerKindHolds = false;
        };

        // A dictionary entry that describes its class exactly as this code declares it.
        struct ClassPlan
        {
            const NdbClassSchema* pSchema = nullptr;
            // The object, as the parser charges it, and its node's child list beyond the inline
            // ones.
            uint64_t charge = 0;
            std::vector<PropertyPlan> properties;
            // The type the class's creator made last, and where its schematic part and its
            // start lie from its NdbObject part: the same for every object of that type.
            const std::type_info* pMadeType = nullptr;
            std::ptrdiff_t toSchematic = 0;
            std::ptrdiff_t toStart = 0;
            // The last cast of an object of that type (CastOwnedObject): its target, and where the
            // result lies from the NdbObject part (castFound false: no such target).
            const std::type_info* pCastTarget = nullptr;
            std::ptrdiff_t castDelta = 0;
            bool castFound = false;
        };

        struct Block
        {
            NdbPropertySchemaType kind;
            uint64_t body;
            uint64_t length;
        };

        struct Range
        {
            uint64_t pos;
            uint64_t end;
        };

        // Children a group node holds inline; a longer child list is on the heap, in room for 12
        // that doubles whenever it is full, and while it last doubled its old room was held too:
        // the list at its peak, as the memory model grows it.
        constexpr uint64_t kInlineChildren = 6;
        uint64_t ChildListBytes(uint64_t children)
        {
            if (children <= kInlineChildren)
                return 0;
            uint64_t room = 2 * kInlineChildren;
            while (room < children)
                room *= 2;
            return (room == 2 * kInlineChildren ? room : room + room / 2) * sizeof(void*);
        }

        // A chunk leaves at most one node unused; a chunk's entry in the model's list of chunks
        // (doubling) takes at most two of its 24 bytes per chunk. Both are far below a
        // thirty-second of the node bytes.
        uint64_t WithChunkShare(uint64_t nodeBytes)
        {
            return nodeBytes + nodeBytes / 32 + 1;
        }

        // What the model holds besides its nodes: the chunk being filled and the first room of
        // the list of chunks.
        constexpr uint64_t kModelBaseBytes = 32 * 1024;

        bool BuildPlan(const StreamClassEntry& entry, ClassPlan& plan, uint64_t& nameBytes)
        {
            if (!entry.pSchema || entry.version != entry.currentVersion)
                return false;
            const NdbClassSchema& schema = *entry.pSchema;
            const std::vector<const NdbPropertySchema*>& declared = schema.GetAllPropertySchemas();
            if (declared.size() != entry.properties.size())
                return false;
            plan.pSchema = &schema;
            plan.charge = uint64_t(schema.GetObjectSize()) + kObjectOverheadBytes + ChildListBytes(declared.size());
            plan.properties.reserve(declared.size());
            for (size_t i = 0; i < declared.size(); ++i)
            {
                const NdbPropertySchema& property = *declared[i];
                const StreamPropertyEntry& stored = entry.properties[i];
                if (property.GetName() != stored.name || property.GetSchemaType() != stored.kind)
                    return false;
                if (uint64_t(property.GetOffset()) + property.GetValueSize() > schema.GetObjectSize())
                    return false;
                const NdbPropertyTypeOps* pOps = property.GetTypeOps();
                bool readable = false;
                switch (property.GetSchemaType())
                {
                case NdbPropertySchemaType::Value:
                    readable = property.GetValueSize() > 0;
                    break;
                case NdbPropertySchemaType::ElementId:
                    readable = property.GetValueSize() == sizeof(ElementId);
                    break;
                case NdbPropertySchemaType::WString:
                    readable = property.GetValueSize() == sizeof(std::wstring);
                    break;
                case NdbPropertySchemaType::RawPointer:
                    readable = property.GetValueSize() == sizeof(IElement*);
                    break;
                case NdbPropertySchemaType::SchematicObject:
                case NdbPropertySchemaType::Vector:
                case NdbPropertySchemaType::Map:
                    readable = pOps && pOps->getObject;
                    break;
                case NdbPropertySchemaType::OwnerPtr:
                case NdbPropertySchemaType::OwnerPtrToIDbObject:
                    readable = pOps && pOps->adoptObject && pOps->reset;
                    break;
                default: // cloneables read themselves from the memory model
                    break;
                }
                if (!readable)
                    return false;
                plan.properties.push_back(
                    PropertyPlan{property.GetSchemaType(), property.GetValueSize(), property.GetOffset(), pOps, false});
                // The model keeps one copy of every property name it names a node with.
                nameBytes += (stored.name.size() + 1) * sizeof(wchar_t) + 80;
            }
            return true;
        }
    } // namespace onepass

    using onepass::Block;
    using onepass::ClassPlan;
    using onepass::PropertyPlan;
    using onepass::Range;

    struct NdbStreamReader::State
    {
        const char* data = nullptr;
        // The block to read next, and the end of the block (or stream part) it lies in.
        uint64_t pos = 0;
        uint64_t end = 0;
        // The nesting depth of the block to read next; the root object is depth 1.
        uint32_t depth = 1;
        uint32_t maxDepth = 0;
        uint64_t nodes = 0;
        uint64_t maxNodes = 0;
        uint64_t used = 0;
        uint64_t budget = 0;
        uint64_t groupNodeBytes = 0;
        uint64_t valueNodeBytes = 0;
        std::vector<ClassPlan>* pPlans = nullptr;
        const INdbElementResolver* pResolver = nullptr;
        bool gaveUp = false;
        // The object ReadOwnedObjectBlock made last, and its class's plan.
        const NdbObject* pLastMade = nullptr;
        ClassPlan* pLastPlan = nullptr;
        // Version 4 and later: ids as zigzag varints, containers headed by their count alone.
        bool compact = true;
        // The shared block being filled (ShareValueBytes), and how many references to it the
        // reader has counted in ahead and not yet handed out: handing one out then needs no
        // atomic step.
        NdbSharedBytes shared;
        size_t sharedReserve = 0;
        // The caller's block that holds the whole stream (null: none), and the references to it
        // counted in ahead, as for the shared block. The caller's own reference outlives the
        // load, so giving back what is left never frees it.
        NdbSharedBytes::Block* pSource = nullptr;
        size_t sourceReserve = 0;
        static constexpr size_t kSourceReferencesAhead = 4096;

        State() = default;
        State(const State&) = delete;
        State& operator=(const State&) = delete;
        ~State()
        {
            ReturnSharedReserve();
            if (pSource && sourceReserve)
                pSource->references.fetch_sub(sourceReserve, std::memory_order_acq_rel);
        }

        void ReturnSharedReserve() noexcept
        {
            if (shared.m_pBlock && sharedReserve)
                shared.m_pBlock->references.fetch_sub(sharedReserve, std::memory_order_acq_rel);
            sharedReserve = 0;
        }

        // The stream's checksum, taken a little ahead of the reading (null: not checked).
        StreamChecksumState* pChecksum = nullptr;
        uint64_t hashedTo = 0;
        uint64_t size = 0;
        // The position from which the next stretch is hashed: half the stretch before the end of
        // what is hashed, never while nothing is checked or all is hashed.
        uint64_t hashDue = UINT64_MAX;
        static constexpr uint64_t kHashAhead = 64 * 1024;

        // Without a checksum to take, the bytes a little ahead are fetched into the cache
        // instead, a few lines at a time (hashedTo and hashDue then track the fetching): the
        // blocks read are small and far apart (points in between stay where they lie), and each
        // would otherwise wait for memory. Every line is fetched, though only the few that hold
        // block headers are read: fetching every second or fourth line, or into the outer
        // caches only, left the load waiting again.
        static constexpr uint64_t kFetchAhead = 16 * 1024;
        static constexpr uint64_t kFetchStep = 2048;

        void Ahead()
        {
            if (pChecksum)
            {
                HashTo(std::min(size, pos + kHashAhead));
                return;
            }
            const uint64_t to = std::min(size, pos + kFetchAhead);
            for (uint64_t at = hashedTo & ~uint64_t(63); at < to; at += 64)
                FetchLine(data + at);
            hashedTo = std::max(hashedTo, to);
            hashDue = to >= size ? UINT64_MAX : pos + kFetchStep;
        }

        void HashTo(uint64_t to)
        {
            if (to > hashedTo)
            {
                pChecksum->Update(data + hashedTo, static_cast<size_t>(to - hashedTo));
                hashedTo = to;
            }
            if (hashedTo >= size)
                hashDue = UINT64_MAX;
            else
                hashDue = hashedTo > kHashAhead / 2 ? hashedTo - kHashAhead / 2 : 0;
        }

        bool Fail()
        {
            gaveUp = true;
            return false;
        }

        bool Use(uint64_t bytes)
        {
            // Every charge is bounded by the input or a class size, so the sum cannot wrap.
            used += bytes;
            return used <= budget || Fail();
        }

        // The header of the next block in [pos, end), checked as the parser checks it; pos
        // moves past the whole block.
        bool Next(Block& block)
        {
            if (gaveUp || end - pos < format::kMinBlockSize)
                return Fail();
            if (pos > hashDue)
                Ahead();
            const auto kind = static_cast<NdbPropertySchemaType>(static_cast<uint8_t>(data[pos]));
            uint64_t body = pos + 1;
            uint64_t length = 0;
            const bool group = format::IsGroupKind(kind);
            if (group)
            {
                if (end - body < 4 || depth > maxDepth)
                    return Fail();
                length = LoadLE32(data + body);
                body += 4;
            }
            else if (compact && format::IsIdKind(kind))
            {
                // The body is the id's varint.
                uint64_t zigzag = 0;
                uint32_t varintSize = 0;
                if (!format::GetVarint(data + body, data + end, zigzag, varintSize))
                    return Fail();
                length = varintSize;
            }
            else
            {
                if (format::HasCodes(kind))
                {
                    if (end - body < 3)
                        return Fail();
                    body += 2;
                }
                uint32_t varintSize = 0;
                if (!format::GetVarint(data + body, data + end, length, varintSize))
                    return Fail();
                body += varintSize;
            }
            if (length > end - body || ++nodes > maxNodes || !Use(group ? groupNodeBytes : valueNodeBytes))
                return Fail();
            block = Block{kind, body, length};
            pos = body + length;
            return true;
        }

        // Reading moves into the body of block, from its byte from on.
        Range Enter(const Block& block, uint64_t from)
        {
            const Range saved{pos, end};
            pos = from;
            end = block.body + block.length;
            ++depth;
            return saved;
        }

        // The body must have been read to its end.
        bool Leave(const Range& saved)
        {
            if (gaveUp || pos != end)
                return Fail();
            pos = saved.pos;
            end = saved.end;
            --depth;
            return true;
        }

        // The body of the next block, which must be a leaf with codes (a plain value; in version
        // 3 also an id or a raw pointer) of kind and exactly size bytes. Such a block of fewer than 128 bytes
        // nearly always has a one-byte length: that form is taken without the general header
        // reading, with the same checks.
        bool TakeFixed(NdbPropertySchemaType kind, uint32_t size, const char*& pBody)
        {
            if (!gaveUp && size < 0x80 && end - pos >= 4 + uint64_t(size) &&
                static_cast<uint8_t>(data[pos]) == static_cast<uint8_t>(kind) &&
                static_cast<uint8_t>(data[pos + 3]) == size)
            {
                if (++nodes > maxNodes || !Use(valueNodeBytes))
                    return Fail();
                pBody = data + pos + 4;
                pos += 4 + uint64_t(size);
                return true;
            }
            Block block;
            if (!Next(block) || block.kind != kind || size == 0 || block.length != size)
                return Fail();
            pBody = data + block.body;
            return true;
        }

        // The next block, which must be a version-4 id block of kind: its id.
        bool TakeId(NdbPropertySchemaType kind, int64_t& value)
        {
            uint64_t zigzag = 0;
            uint32_t varintSize = 0;
            if (gaveUp || end - pos < format::kMinBlockSize ||
                static_cast<uint8_t>(data[pos]) != static_cast<uint8_t>(kind) ||
                !format::GetVarint(data + pos + 1, data + end, zigzag, varintSize) || ++nodes > maxNodes ||
                !Use(valueNodeBytes))
                return Fail();
            value = format::ZigzagDecode(zigzag);
            pos += 1 + uint64_t(varintSize);
            return true;
        }

        bool ReadEight(NdbPropertySchemaType kind, int64_t& value)
        {
            if (compact)
                return TakeId(kind, value);
            const char* pBody = nullptr;
            if (!TakeFixed(kind, 8, pBody))
                return false;
            value = static_cast<int64_t>(LoadLE64(pBody));
            return true;
        }

        bool ReadId(ElementId& id)
        {
            int64_t value = 0;
            if (!ReadEight(NdbPropertySchemaType::ElementId, value))
                return false;
            id = ElementId(value);
            return true;
        }

        bool ReadValue(char* pValue, uint32_t size)
        {
            const char* pBody = nullptr;
            if (size == 0 || !TakeFixed(NdbPropertySchemaType::Value, size, pBody))
                return Fail();
            CopyValueLE(pValue, pBody, size);
            return true;
        }

        bool ReadPointer(IElement*& pElement)
        {
            int64_t value = 0;
            if (!ReadEight(NdbPropertySchemaType::RawPointer, value))
                return false;
            const ElementId id(value);
            pElement = id.IsValid() && pResolver ? pResolver->ResolveElement(id) : nullptr;
            return true;
        }

        bool ReadText(std::wstring& text)
        {
            Block block;
            if (!Next(block) || block.kind != NdbPropertySchemaType::WString || !Use(TextBytes(block.length)))
                return Fail();
            text.clear();
            if (block.length == 0)
                return true;
            if (!Utf8::ToWide(data + block.body, static_cast<size_t>(block.length), text, nullptr))
                return Fail();
            // Decoding makes room for one unit per byte; a text of multi-byte characters gives
            // back what it does not use.
            if (text.capacity() > 2 * text.size() + 64)
                text.shrink_to_fit();
            return true;
        }

        bool ReadClass(const Block& block, ClassPlan*& pPlan, uint32_t& indexSize)
        {
            uint64_t index = 0;
            if (!format::GetVarint(data + block.body, data + block.body + block.length, index, indexSize) ||
                index >= pPlans->size())
                return Fail();
            pPlan = &(*pPlans)[static_cast<size_t>(index)];
            return true;
        }

        bool ReadFields(NdbStreamReader& reader, const Block& block, const ClassPlan& plan, uint32_t indexSize,
                        NdbObjectSchematic& object)
        {
            if (object.GetClassSchema() != plan.pSchema)
                return Fail();
            // Offsets are taken on the declaring class, which starts where the object starts.
            return ReadFieldsAt(reader, block, plan, indexSize, object,
                                static_cast<char*>(dynamic_cast<void*>(static_cast<NdbObject*>(&object))));
        }

        bool ReadFieldsAt(NdbStreamReader& reader, const Block& block, const ClassPlan& plan, uint32_t indexSize,
                          NdbObjectSchematic& object, char* pBase)
        {
            if (!Use(plan.charge))
                return Fail();
            const Range saved = Enter(block, block.body + indexSize);
            for (const PropertyPlan& property : plan.properties)
            {
                // Ids, the commonest members, are read here rather than through the general
                // (recursive) property reading.
                if (property.kind == NdbPropertySchemaType::ElementId)
                {
                    if (!ReadId(*reinterpret_cast<ElementId*>(pBase + property.offset)))
                        return false;
                }
                else if (!ReadProperty(reader, pBase + property.offset, property))
                    return false;
            }
            if (!Leave(saved))
                return false;
            object.OnUnserialized();
            return true;
        }

        bool ReadObject(NdbStreamReader& reader, NdbObjectSchematic& object)
        {
            Block block;
            ClassPlan* pPlan = nullptr;
            uint32_t indexSize = 0;
            if (!Next(block) || block.kind != NdbPropertySchemaType::SchematicObject ||
                !ReadClass(block, pPlan, indexSize))
                return Fail();
            return ReadFields(reader, block, *pPlan, indexSize, object);
        }

        // A raw-pointer block holding -1 (the object of an empty owner) empties object; any other
        // raw pointer gives up.
        bool TakeNullMarker(const Block& block, OwnerPtr<NdbObject>& object)
        {
            int64_t id = 0;
            if (compact)
            {
                uint64_t zigzag = 0;
                uint32_t varintSize = 0;
                if (!format::GetVarint(data + block.body, data + block.body + block.length, zigzag, varintSize))
                    return Fail();
                id = format::ZigzagDecode(zigzag);
            }
            else if (block.length == 8)
                id = static_cast<int64_t>(LoadLE64(data + block.body));
            else
                return Fail();
            if (id != format::kNullElementId)
                return Fail();
            object = nullptr;
            return true;
        }

        // An object block in an owner: a new object of its stored class.
        bool ReadOwnedObjectBlock(NdbStreamReader& reader, const Block& block, OwnerPtr<NdbObject>& object)
        {
            ClassPlan* pPlan = nullptr;
            uint32_t indexSize = 0;
            if (!ReadClass(block, pPlan, indexSize))
                return false;
            OwnerPtr<NdbObject> created = pPlan->pSchema->CreateObject();
            NdbObject* pMade = created.get();
            if (!pMade)
                return Fail();
            ClassPlan& plan = *pPlan;
            if (plan.pMadeType != &typeid(*pMade))
            {
                NdbObjectSchematic* pSchematic = QueryObjectAs<NdbObjectSchematic>(pMade);
                if (!pSchematic || pSchematic->GetClassSchema() != plan.pSchema)
                    return Fail();
                const char* pAt = reinterpret_cast<const char*>(pMade);
                plan.toSchematic = reinterpret_cast<const char*>(pSchematic) - pAt;
                plan.toStart = static_cast<const char*>(dynamic_cast<const void*>(pMade)) - pAt;
                plan.pMadeType = &typeid(*pMade);
                plan.pCastTarget = nullptr;
            }
            char* pAt = reinterpret_cast<char*>(pMade);
            if (!ReadFieldsAt(reader, block, plan, indexSize, *reinterpret_cast<NdbObjectSchematic*>(pAt + plan.toSchematic),
                              pAt + plan.toStart))
                return Fail();
            pLastMade = pMade;
            pLastPlan = &plan;
            object = std::move(created);
            return true;
        }

        // The body of an owner block: one object block or the null marker.
        bool ReadOwnerBody(NdbStreamReader& reader, const Block& owner, OwnerPtr<NdbObject>& object)
        {
            const Range saved = Enter(owner, owner.body);
            Block block;
            if (!Next(block))
                return false;
            if (block.kind == NdbPropertySchemaType::RawPointer)
            {
                if (!TakeNullMarker(block, object))
                    return false;
            }
            else if (block.kind != NdbPropertySchemaType::SchematicObject ||
                     !ReadOwnedObjectBlock(reader, block, object))
                return Fail();
            return Leave(saved);
        }

        // The usual owner, an owner block (of kind ownerKind, or either owner kind when it is
        // Invalid) that holds exactly one object block whose class index takes one byte, read
        // with both headers taken at once and the checks Next makes of each. False, with nothing
        // read, when the next block is not of that form; the general reading then takes it.
        bool TakeOwnerOfObject(NdbStreamReader& reader, NdbPropertySchemaType ownerKind, OwnerPtr<NdbObject>& object,
                               bool& read)
        {
            constexpr uint64_t kHeaders = 2 * 5 + 1;
            if (gaveUp || end - pos < kHeaders || depth + 1 > maxDepth)
                return false;
            const auto kind = static_cast<NdbPropertySchemaType>(static_cast<uint8_t>(data[pos]));
            const bool owner =
                ownerKind == NdbPropertySchemaType::Invalid
                    ? kind == NdbPropertySchemaType::OwnerPtr || kind == NdbPropertySchemaType::OwnerPtrToIDbObject
                    : kind == ownerKind;
            if (!owner ||
                static_cast<uint8_t>(data[pos + 5]) != static_cast<uint8_t>(NdbPropertySchemaType::SchematicObject) ||
                static_cast<uint8_t>(data[pos + 10]) >= 0x80)
                return false;
            const uint64_t ownerLength = LoadLE32(data + pos + 1);
            const uint64_t objectLength = LoadLE32(data + pos + 6);
            if (objectLength == 0 || ownerLength != objectLength + 5 || ownerLength > end - pos - 5)
                return false;
            if (pos > hashDue)
                Ahead();
            read = true;
            nodes += 2;
            if (nodes > maxNodes || !Use(2 * groupNodeBytes))
                return Fail();
            const Block block{NdbPropertySchemaType::SchematicObject, pos + 10, objectLength};
            const uint64_t outerEnd = end;
            // As Next and Enter leave it for the object block: its end is the owner's.
            pos += 5 + ownerLength;
            end = pos;
            ++depth;
            if (!ReadOwnedObjectBlock(reader, block, object))
                return Fail();
            end = outerEnd;
            --depth;
            return !gaveUp || Fail();
        }

        bool ReadOwned(NdbStreamReader& reader, OwnerPtr<NdbObject>& object)
        {
            bool read = false;
            if (TakeOwnerOfObject(reader, NdbPropertySchemaType::Invalid, object, read) || read)
                return !gaveUp;
            Block block;
            if (!Next(block))
                return false;
            if (block.kind == NdbPropertySchemaType::RawPointer)
                return TakeNullMarker(block, object); // the bare null marker of an empty owner
            if (block.kind != NdbPropertySchemaType::OwnerPtr && block.kind != NdbPropertySchemaType::OwnerPtrToIDbObject)
                return Fail();
            return ReadOwnerBody(reader, block, object);
        }

        bool ReadContainer(NdbStreamReader& reader, const Block& block, NdbObjectContainer& container)
        {
            const uint64_t body = block.body;
            const uint64_t bodyEnd = block.body + block.length;
            uint64_t count = 0;
            uint32_t countSize = 0;
            uint64_t headerSize = 0;
            if (compact)
            {
                if (!format::GetVarint(data + body, data + bodyEnd, count, countSize))
                    return Fail();
                headerSize = countSize;
            }
            else
            {
                if (bodyEnd - body < format::kMinContainerHeaderSize ||
                    !format::GetVarint(data + body + 1, data + bodyEnd, count, countSize) ||
                    bodyEnd - body - 1 - countSize < 1)
                    return Fail();
                headerSize = 2 + uint64_t(countSize);
                const auto type = static_cast<NdbPropertySchemaType>(static_cast<uint8_t>(data[body + headerSize - 1]));
                if (static_cast<uint8_t>(data[body]) != format::kContainerVersion || type != block.kind)
                    return Fail();
            }
            const uint64_t blocksPerElement = block.kind == NdbPropertySchemaType::Map ? 2 : 1;
            if (count > (bodyEnd - body - headerSize) / (format::kMinBlockSize * blocksPerElement) ||
                !Use(onepass::ChildListBytes(count * blocksPerElement)))
                return Fail();
            const Range saved = Enter(block, body + headerSize);
            if (!container.NdbReadFromStream(reader, count))
                return Fail();
            return Leave(saved);
        }

        bool ReadProperty(NdbStreamReader& reader, char* pMember, const PropertyPlan& property)
        {
            switch (property.kind)
            {
            case NdbPropertySchemaType::Value:
                return ReadValue(pMember, property.size);
            case NdbPropertySchemaType::ElementId:
                return ReadId(*reinterpret_cast<ElementId*>(pMember));
            case NdbPropertySchemaType::WString:
                return ReadText(*reinterpret_cast<std::wstring*>(pMember));
            case NdbPropertySchemaType::RawPointer:
                return ReadPointer(*reinterpret_cast<IElement**>(pMember));
            case NdbPropertySchemaType::SchematicObject:
            {
                NdbObjectSchematic* pValue = QueryObjectAs<NdbObjectSchematic>(property.pOps->getObject(pMember));
                return pValue ? ReadObject(reader, *pValue) : Fail();
            }
            case NdbPropertySchemaType::OwnerPtr:
            case NdbPropertySchemaType::OwnerPtrToIDbObject:
            {
                OwnerPtr<NdbObject> owned;
                bool read = false;
                if (!TakeOwnerOfObject(reader, property.kind, owned, read))
                {
                    Block block;
                    if (read || !Next(block) || block.kind != property.kind)
                        return Fail();
                    if (!ReadOwnerBody(reader, block, owned))
                        return false;
                }
                if (!owned)
                {
                    property.pOps->reset(pMember);
                    return true;
                }
                if (property.pOps->adoptLoadedObject)
                    return property.pOps->adoptLoadedObject(pMember, owned, reader) || Fail();
                return property.pOps->adoptObject(pMember, owned) || Fail();
            }
            case NdbPropertySchemaType::Vector:
            case NdbPropertySchemaType::Map:
            {
                Block block;
                if (!Next(block) || block.kind != property.kind)
                    return Fail();
                // Containers are reached without a type query where their ops know them.
                const NdbObjectContainer* pKnown =
                    property.pOps->getContainer ? property.pOps->getContainer(pMember) : nullptr;
                NdbObjectContainer* pContainer =
                    pKnown ? const_cast<NdbObjectContainer*>(pKnown)
                           : QueryObjectAs<NdbObjectContainer>(property.pOps->getObject(pMember));
                if (!pContainer)
                    return Fail();
                if (!pKnown || !property.containerKindHolds)
                {
                    if (pContainer->GetSchemaType() != property.kind)
                        return Fail();
                    property.containerKindHolds = pKnown != nullptr;
                }
                return ReadContainer(reader, block, *pContainer);
            }
            default:
                return Fail();
            }
        }
    };

    bool NdbStreamReader::ReadValue(void* pValue, uint32_t size)
    {
        return pValue ? m_state.ReadValue(static_cast<char*>(pValue), size) : m_state.Fail();
    }

    bool NdbStreamReader::ReadElementId(ElementId& id)
    {
        return m_state.ReadId(id);
    }

    bool NdbStreamReader::ReadWString(std::wstring& text)
    {
        return m_state.ReadText(text);
    }

    bool NdbStreamReader::ReadPointer(IElement*& pElement)
    {
        return m_state.ReadPointer(pElement);
    }

    bool NdbStreamReader::ReadSchematicObject(NdbObjectSchematic& object)
    {
        return m_state.ReadObject(*this, object);
    }

    bool NdbStreamReader::ReadOwnedObject(OwnerPtr<NdbObject>& object)
    {
        return m_state.ReadOwned(*this, object);
    }

    void* NdbStreamReader::CastOwnedObject(NdbObject* pObject, const std::type_info& target, void* (*cast)(NdbObject*))
    {
        if (!pObject || !cast)
            return nullptr;
        // Every object a plan's class makes has the plan's type (ReadOwnedObjectBlock checks it),
        // so a cast of one answers for all of them.
        ClassPlan* pPlan = pObject == m_state.pLastMade ? m_state.pLastPlan : nullptr;
        char* pAt = reinterpret_cast<char*>(pObject);
        if (pPlan && pPlan->pCastTarget == &target)
            return pPlan->castFound ? pAt + pPlan->castDelta : nullptr;
        void* pResult = cast(pObject);
        if (pPlan)
        {
            pPlan->pCastTarget = &target;
            pPlan->castFound = pResult != nullptr;
            pPlan->castDelta = pResult ? static_cast<char*>(pResult) - pAt : 0;
        }
        return pResult;
    }

    bool NdbStreamReader::ReadValueBytes(const char*& pData, uint64_t& length)
    {
        Block block;
        if (!m_state.Next(block) || block.kind != NdbPropertySchemaType::Value || block.length == 0)
            return m_state.Fail();
        pData = m_state.data + block.body;
        length = block.length;
        return true;
    }

    NdbPropertySchemaType NdbStreamReader::PeekKind() const
    {
        if (m_state.gaveUp || m_state.end <= m_state.pos)
            return NdbPropertySchemaType::Invalid;
        return static_cast<NdbPropertySchemaType>(static_cast<uint8_t>(m_state.data[m_state.pos]));
    }

    const char* NdbStreamReader::ShareValueBytes(const char* pData, size_t length, size_t alignment,
                                                 NdbSharedBytes& holder)
    {
        const char* pEnd = m_state.data + m_state.size;
        const std::less<const char*> before;
        const bool inStream =
            !before(pData, m_state.data) && !before(pEnd, pData) && length <= static_cast<size_t>(pEnd - pData);
        if (m_state.pSource && inStream && alignment != 0 && alignment <= 16 &&
            reinterpret_cast<uintptr_t>(pData) % alignment == 0)
        {
            // In place, in the caller's block.
            if (m_state.sourceReserve == 0)
            {
                m_state.pSource->references.fetch_add(State::kSourceReferencesAhead, std::memory_order_relaxed);
                m_state.sourceReserve = State::kSourceReferencesAhead;
            }
            holder.Reset();
            holder.m_pBlock = m_state.pSource;
            --m_state.sourceReserve;
            return pData;
        }
        if (m_state.size < kSharedStreamBytes)
            return nullptr;
        const size_t room = std::max<size_t>(16, (length + 15) & ~size_t(15));
        NdbSharedBytes::Block* pBlock = m_state.shared.m_pBlock;
        if (!pBlock || pBlock->capacity - pBlock->used < room)
        {
            // A new block, no larger than what is left of the stream could fill, within
            // kSharedBlockBytes.
            const size_t rest = inStream ? static_cast<size_t>(pEnd - pData) : length;
            const size_t capacity = std::max(room, std::min(kSharedBlockBytes, (rest + 15) & ~size_t(15)));
            // Every copy takes at least 16 bytes: a block is never handed out more often than
            // that allows, so its references can be counted in when it is made.
            const size_t reserve = capacity / 16 + 1;
            NdbSharedBytes fresh;
            fresh.m_pBlock = NdbSharedBytes::Block::Make(capacity);
            fresh.m_pBlock->references.store(1 + reserve, std::memory_order_relaxed);
            m_state.ReturnSharedReserve();
            m_state.shared = std::move(fresh);
            m_state.sharedReserve = reserve;
            pBlock = m_state.shared.m_pBlock;
        }
        char* pAt = pBlock->Bytes() + pBlock->used;
        pBlock->used += room;
        if (length)
            std::memcpy(pAt, pData, length);
        holder.Reset();
        holder.m_pBlock = pBlock;
        --m_state.sharedReserve;
        return pAt;
    }

    bool NdbStreamReader::Charge(uint64_t bytes)
    {
        return !m_state.gaveUp && m_state.Use(bytes);
    }

    bool NdbStreamReader::GiveUp()
    {
        return m_state.Fail();
    }

    OwnerPtr<NdbObject> NdbOnePassLoad::Load(const char* data, size_t size, const StreamParser& parser,
                                             const NdbLoadOptions& options)
    {
        const StreamDictionary& dictionary = parser.GetDictionary();
        if (dictionary.needsUpgrade)
            return OwnerPtr<NdbObject>();
        std::vector<ClassPlan> plans(dictionary.classes.size());
        uint64_t nameBytes = 0;
        for (size_t i = 0; i < plans.size(); ++i)
        {
            if (!onepass::BuildPlan(dictionary.classes[i], plans[i], nameBytes))
                return OwnerPtr<NdbObject>();
        }

        NdbStreamReader::State state;
        state.data = data;
        state.pos = format::kStreamHeaderSize;
        state.end = LoadLE64(data + format::kDictionaryOffsetAt);
        state.depth = 1;
        // The parser limits the nesting of blocks, the extraction that of objects it fills.
        state.maxDepth = std::min<uint64_t>(options.limits.maxNestingDepth, NdbObjectArchiveHelper::kMaxExtractionDepth);
        state.maxNodes = options.limits.maxNodeCount;
        state.budget = LoadBudgetFor(options.limits, size);
        state.used = parser.GetChargedBytes() + onepass::kModelBaseBytes + nameBytes;
        state.groupNodeBytes = onepass::WithChunkShare(NdbObjectMemoryModel::GroupNodeBytes());
        state.valueNodeBytes = onepass::WithChunkShare(NdbObjectMemoryModel::ValueNodeBytes());
        state.pPlans = &plans;
        state.pResolver = options.pResolver;
        state.compact = parser.GetFormatVersion() >= 4;
        state.size = size;
        if (NdbSharedBytes::Block* pSource = options.sharedSource.m_pBlock)
            if (pSource->Holds(data, size))
                state.pSource = pSource;
        std::unique_ptr<StreamChecksumState> checksum;
        if (options.verifyChecksum)
        {
            checksum.reset(new StreamChecksumState());
            state.pChecksum = checksum.get();
            state.hashedTo = format::kStreamHeaderSize;
            state.hashDue = 0;
        }
        else
        {
            state.hashedTo = format::kStreamHeaderSize;
            state.hashDue = 0;
        }
        if (state.used > state.budget)
            return OwnerPtr<NdbObject>();

        NdbStreamReader reader(state);
        Block block;
        ClassPlan* pPlan = nullptr;
        uint32_t indexSize = 0;
        if (!state.Next(block) || block.kind != NdbPropertySchemaType::SchematicObject ||
            !state.ReadClass(block, pPlan, indexSize))
            return OwnerPtr<NdbObject>();
        OwnerPtr<NdbObject> root = pPlan->pSchema->CreateObject();
        NdbObjectSchematic* pSchematic = root ? QueryObjectAs<NdbObjectSchematic>(root.get()) : nullptr;
        if (!pSchematic || !QueryObjectAs<IDbObject>(root.get()) ||
            !state.ReadFields(reader, block, *pPlan, indexSize, *pSchematic) || state.pos != state.end ||
            state.gaveUp)
            return OwnerPtr<NdbObject>();
        // Damaged bytes were read as safely as any; a checksum that does not hold gives up, and
        // the memory model's load reports it.
        if (checksum)
        {
            state.HashTo(size);
            if (checksum->Digest() != LoadLE64(data + format::kChecksumAt))
                return OwnerPtr<NdbObject>();
        }
        return root;
    }
} // namespace varo
