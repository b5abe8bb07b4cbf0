#pragma once
// The storage engine's archive: a growable byte buffer with its device and stream, the block
// writer behind NdbPropertySerializeUtils, and the stream's class dictionary. Objects are
// written by walking their class schema's property table; each property's block is chosen by
// its kind, with no call through a virtual function per value. Private to the engine.

#include "ClassId.h"
#include "DbObjectArchiveByteOrder.h"
#include "DbObjectArchiveFormat.h"
#include "IDbObjectArchive.h"
#include "IDbObjectArchiveUtils.h"
#include "IIODevice.h"
#include "IIOStream.h"
#include "NdbObjectContainer.h"
#include "NdbPropertySchemaType.h"
#include "OwnerPtr.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

namespace varo
{
    class IDbObject;
    class IElement;
    class NdbClassSchema;
    class NdbObjectCloneable;
    class NdbObjectSchematic;
    class NdbPropertySchema;
    struct NdbContainerStoreForm;
    struct NdbPropertyTypeOps;
    struct NdbStoreOptions;

    // One property as the writer walks it: everything the hot loop needs in one place. A plain
    // value has its whole block header made once (leafHeader, leafHeaderSize bytes of it), so
    // writing one is two copies; an id's header is its kind byte (leafHeaderSize 1), its body a
    // varint.
    struct ArchivePropertyEntry
    {
        const NdbPropertySchema* pSchema;
        NdbPropertySchemaType kind;
        uint32_t attributes;
        uint32_t offset;
        uint32_t size;
        const NdbPropertyTypeOps* pOps;
        uint32_t leafHeaderSize;
        char leafHeader[format::kMaxLeafHeaderSize];
        // Set by the class entry: the plain values and ids that follow one another from this
        // one on (this one included) and the bytes their blocks take, so that a run of them is
        // written after one check for room.
        uint32_t leafRunCount;
        uint64_t leafRunBytes;
        // Set by the class entry for a container it fetches ahead: its place in the entry's
        // containers (the writer keeps the container it found there); kNoContainerSlot for any
        // other property.
        uint32_t containerSlot;
        // A container the writer writes itself (see NdbContainerStoreForm), with the attributes
        // of its value blocks; null for any other property, and for a container whose form the
        // writer does not take.
        const NdbContainerStoreForm* pStoreForm;
        uint32_t storeAttributes;
        // The element count of a store form's container from its element bytes without a
        // division (a division per container is much of the cost of writing a small one): bytes are
        // a whole number of elements when their low elementShift bits are 0 and the rest times
        // elementInverse (the inverse of the element size's odd factor, modulo 2^64) is at
        // most elementLimit, and that product is then the count.
        uint32_t elementShift;
        uint64_t elementInverse;
        uint64_t elementLimit;
        // The bytes of a whole value block of a packed form.
        uint64_t blockBytes;
    };
    constexpr uint32_t kNoContainerSlot = 0xFFFFFFFFu;

    ArchivePropertyEntry MakeArchivePropertyEntry(const NdbPropertySchema& property);

    // One class of the stream's dictionary: the properties it is stored with, in order.
    struct ArchiveClassEntry
    {
        const NdbClassSchema* pSchema;
        ClassId storedClassId;
        uint32_t version;
        std::vector<ArchivePropertyEntry> properties;
        // The container properties whose elements a store fetches ahead (see WriteObjectBlock),
        // as indices into properties.
        std::vector<uint32_t> containers;
        // The bytes of an object of the class (its most-derived size), all fetched into the cache
        // as its block starts, so that its properties do not wait for one line after another.
        uint32_t objectSize = 0;
    };
    // The writer holds an entry's property table while nested objects add entries; the table
    // stays where it is only if entries move rather than copy when the list grows.
    static_assert(std::is_nothrow_move_constructible<ArchiveClassEntry>::value,
                  "class entries must move without copying their property tables");

    class DbObjectArchive final : public IDbObjectArchive
    {
    public:
        // Writes into *pBytes from offset start on (what it held from start on is dropped), or
        // into a buffer of its own when pBytes is null.
        explicit DbObjectArchive(NdbByteBuffer* pBytes = nullptr, const NdbStoreOptions* pOptions = nullptr,
                                 uint32_t maxNestingDepth = 64, size_t start = 0);
        // Writes into *pVector from offset start on. The elements it already holds are room to
        // write over (a vector a caller stores into again and again is neither zeroed nor copied
        // again); it grows by resizing. Finish cuts it to what is written.
        DbObjectArchive(std::vector<char>* pVector, const NdbStoreOptions* pOptions, uint32_t maxNestingDepth,
                        size_t start);
        ~DbObjectArchive() override;
        DbObjectArchive(const DbObjectArchive&) = delete;
        DbObjectArchive& operator=(const DbObjectArchive&) = delete;

        IIOStream& GetIOStream() override { return *m_pStream; }
        bool IsOk() const override { return m_ok; }
        const std::wstring& GetError() const override { return m_error; }
        void SetError(const std::wstring& error) override;

        // ---- Bytes. Writes go to the position (the end, unless the device was moved). ----
        const char* GetData() const { return m_pData; }
        uint64_t GetSize() const { return m_used; }
        uint64_t GetPosition() const { return m_position; }
        bool SetPosition(uint64_t position);
        // Room for count bytes at the position, which moves past them; null (and the archive
        // failed) when the buffer cannot grow, and null once the archive has failed: nothing is
        // written after a failure. The pointer is valid until the next write.
        char* Extend(uint64_t count)
        {
            if (count <= m_capacity - m_position && m_ok)
            {
                char* p = m_pData + m_position;
                m_position += count;
                if (m_position > m_used)
                    m_used = m_position;
                return p;
            }
            return Grow(count);
        }
        bool Append(const void* data, uint64_t count)
        {
            char* p = Extend(count);
            if (!p)
                return false;
            if (count)
                std::memcpy(p, data, static_cast<size_t>(count));
            return true;
        }
        // Gives back the last count bytes of the latest Extend (written at the end).
        void Unextend(uint64_t count)
        {
            if (m_used == m_position)
                m_used -= count;
            m_position -= count;
            if (m_used < m_hashedTo)
                ForgetChunksFrom(m_used);
        }
        // Overwrites count bytes at position, inside what is written.
        void Patch(uint64_t position, const void* data, uint32_t count);
        // Drops everything from position on (used to retry a text in its slow form).
        void Truncate(uint64_t position);
        // Sets the size of the buffer to what is written; the archive writes no more.
        void Finish();
        // For a stream among bytes of the caller's own (a saved document's records): Finish leaves
        // a vector as long as it is when that is longer than what is written (the elements past
        // it stay room for the caller's next writes), and aligned values are aligned from the
        // stream's start, so that its bytes do not depend on where it lies.
        void StoreAmongOtherBytes()
        {
            m_keepVectorLength = true;
            m_alignFrom = m_start;
        }

        // ---- Checksum ----
        // From here on, the stream's checksum covers what is written from position on: each
        // chunk of it is hashed once it is final (no open block header in it), while its bytes
        // are still in the cache. Rewinding the position to write over bytes falls back to
        // hashing everything at the end.
        void HashChunksFrom(uint64_t position);
        // The checksum of what is written from that position on (every block closed).
        uint64_t WrittenChecksum();

        // ---- Blocks ----
        // A block header placeholder (kind 0 until it is filled; a store that leaves one unfilled
        // fails, a loader refuses kind 0); returns its position. Fails the archive when blocks
        // would nest deeper than the loader accepts.
        uint64_t OpenBlock();
        // Fills the placeholder at handle with kind and the length of everything written after
        // it; returns header plus body bytes. A claimed length (from a container) that differs
        // from what was written is a programming error; the written length is stored.
        uint64_t CloseBlock(uint64_t handle, NdbPropertySchemaType kind, IntOrFloatType intOrFloatType = 0,
                            IntBaseType intBaseType = 0, const uint64_t* pClaimedLength = nullptr);

        // A group block the writer fills itself (an object, an owner, a container around the
        // container's own Serialize): no placeholder list entry. BeginGroup counts towards the
        // nesting limit as OpenBlock does; EndGroup also drops the placeholders opened inside
        // and never filled, as CloseBlock does.
        uint64_t BeginGroup()
        {
            const uint64_t handle = m_position;
            if (OpensTooDeep())
                FailNesting();
            m_openGroups.push_back(handle);
            if (char* p = Extend(format::kGroupHeaderSize))
                std::memset(p, 0, format::kGroupHeaderSize);
            return handle;
        }
        uint64_t EndGroup(uint64_t handle, NdbPropertySchemaType kind)
        {
            // The usual case in one test: nothing failed, no placeholder is open, this is the
            // innermost open group and the body (what lies past the header) fits the header's
            // u32. A position before the header wraps the subtraction and so takes the careful
            // way too.
            const uint64_t body = m_position - handle - format::kGroupHeaderSize;
            if (m_ok && m_openBlocks.empty() && body <= 0xFFFFFFFFu && m_position >= handle && !m_openGroups.empty() &&
                m_openGroups.back() == handle)
            {
                m_openGroups.pop_back();
                char* p = m_pData + handle;
                p[0] = static_cast<char>(static_cast<uint8_t>(kind));
                StoreLE32(p + 1, static_cast<uint32_t>(body));
                if (m_position >= m_hashCheckAt)
                    HashFinalChunks();
                return format::kGroupHeaderSize + body;
            }
            return EndGroupSlow(handle, kind);
        }
        // A container's header (its element count; version is not stored), straight into the
        // buffer.
        uint64_t WriteContainerHeader(uint8_t version, uint64_t count, NdbPropertySchemaType kind)
        {
            (void)version;
            (void)kind;
            if (count < 0x80 && m_capacity - m_position >= 1 && m_position == m_used && m_ok)
            {
                m_pData[m_position] = static_cast<char>(count);
                m_used = ++m_position;
                return 1;
            }
            char* p = Extend(format::kMaxVarintSize);
            if (!p)
                return 0;
            const uint32_t size = format::PutVarint(p, count);
            Unextend(format::kMaxVarintSize - size);
            return size;
        }
        // An empty container's whole block (kind 10 or 12, a count of zero), as a group around its
        // Serialize would write it.
        uint64_t WriteEmptyContainerBlock(NdbPropertySchemaType kind)
        {
            constexpr uint32_t kBody = 1;
            constexpr uint32_t kSize = format::kGroupHeaderSize + kBody;
            if (OpensTooDeep())
            {
                FailNesting();
                return 0;
            }
            char* p = Extend(kSize);
            if (!p)
                return 0;
            p[0] = static_cast<char>(static_cast<uint8_t>(kind));
            StoreLE32(p + 1, kBody);
            p[5] = 0;
            if (m_position >= m_hashCheckAt)
                HashFinalChunks();
            return kSize;
        }
        // An owning pointer's block (kind 8 or 9) around pObject, or around the null marker.
        uint64_t WriteOwnerBlock(NdbPropertySchemaType kind, const NdbObjectSchematic* pObject)
        {
            const uint64_t handle = BeginGroup();
            if (pObject)
                WriteObjectBlock(*pObject);
            else
                WriteRawPointerBlock(nullptr);
            return EndGroup(handle, kind);
        }

        // A leaf block (plain value, id, raw pointer): header and size bytes of the value,
        // little-endian. An id or raw pointer (8 bytes) is written as an id block.
        uint64_t WriteValueBlock(uint32_t attributes, const void* pValue, uint32_t size)
        {
            const auto kind = static_cast<NdbPropertySchemaType>(attributes & 0xFF);
            if (format::IsIdKind(kind))
            {
                int64_t id = 0;
                if (size != sizeof(id))
                {
                    FailAt(L"an element id or raw pointer has 8 bytes, not " + std::to_wstring(size));
                    return 0;
                }
                std::memcpy(&id, pValue, sizeof(id));
                return WriteIdBlock(kind, id);
            }
            char* p = Extend(format::kMaxLeafHeaderSize + uint64_t(size));
            if (!p)
                return 0;
            const uint32_t header = format::PutLeafHeader(p, attributes, size);
            CopyValueLE(p + header, pValue, size);
            const uint64_t written = header + uint64_t(size);
            Unextend(format::kMaxLeafHeaderSize - header);
            return written;
        }
        // The same with its body at an offset in the buffer that is a multiple of alignment (a
        // power of two, at most 8), so that a reader of bytes that lie so aligned can use the
        // value where it lies: the length varint is padded (a varint may take more bytes than
        // its value needs). The offset counts from the buffer's start, the caller's prefix
        // included (a message's type code), or from the stream's start (StoreAmongOtherBytes).
        // Unaligned where no varint of up to 10 bytes reaches it.
        uint64_t WriteAlignedValueBlock(uint32_t attributes, const void* pValue, uint32_t size, uint32_t alignment)
        {
            const uint64_t at = m_position;
            char* p = Extend(format::kMaxLeafHeaderSize + uint64_t(size));
            if (!p)
                return 0;
            const uint32_t header =
                format::PutLeafHeader(p, attributes, size, AlignedLengthSize(at, attributes, size, alignment));
            CopyValueLE(p + header, pValue, size);
            const uint64_t written = header + uint64_t(size);
            Unextend(format::kMaxLeafHeaderSize - header);
            return written;
        }
        // The bytes of the length varint of an aligned value block (WriteAlignedValueBlock) of
        // size bytes whose header starts at position at.
        uint32_t AlignedLengthSize(uint64_t at, uint32_t attributes, uint64_t size, uint32_t alignment) const
        {
            const auto kind = static_cast<NdbPropertySchemaType>(attributes & 0xFF);
            const uint64_t codes = format::HasCodes(kind) ? 3 : 1;
            // alignment is a power of two: the padding is the distance up to its next multiple.
            const uint32_t varint = format::VarintSize(size);
            const uint32_t padding =
                static_cast<uint32_t>(-(at - m_alignFrom + codes + varint) & uint64_t(alignment - 1));
            return varint + padding <= format::kMaxVarintSize ? varint + padding : varint;
        }
        // An id block (element id or raw pointer): its kind, then the id as a zigzag varint.
        uint64_t WriteIdBlock(NdbPropertySchemaType kind, int64_t id)
        {
            char* p = Extend(format::kMaxIdBlockSize);
            if (!p)
                return 0;
            const uint32_t size = format::PutIdBlock(p, kind, id);
            Unextend(format::kMaxIdBlockSize - size);
            return size;
        }
        uint64_t WriteWStringBlock(const std::wstring& text);
        // An element pointer as its id (null: -1), through the installed id provider.
        uint64_t WriteRawPointerBlock(const IElement* pElement);
        // A whole object block: class reference, version, every stored property.
        uint64_t WriteObjectBlock(const NdbObjectSchematic& object);
        uint64_t WriteCloneableBlock(const NdbObjectCloneable& object);
        // An IDbObject: stored as the schematic object it is; anything else has no stored form.
        uint64_t WriteDbObjectBlock(const IDbObject& object);
        // One property of an object whose most-derived address is base, as one block.
        uint64_t WriteProperty(const char* base, const ArchivePropertyEntry& property);
        // A container property's block, its container found already (null: the property is no
        // container); the caller keeps the property path.
        uint64_t WriteContainerProperty(const ArchivePropertyEntry& property, const NdbObjectContainer* pContainer);
        // A container property with a store form, written from its elements (size bytes at
        // pFirst, from ElementBytes) as the container's
        // Serialize would write it; false (nothing written) when the elements do not fit the
        // form, for the caller to take WriteContainerProperty.
        bool WriteFormedContainer(const ArchivePropertyEntry& property, const void* pFirst, uint64_t size);

        // ---- Dictionary ----
        // The dictionary entry for objects of schema (made on first use); null and the archive
        // failed when the class cannot be stored.
        // A class seen lately is found in the entry cache, here; any other in AddClassEntry.
        const ArchiveClassEntry* GetClassEntry(const NdbClassSchema& schema, uint32_t& index)
        {
            const EntryCacheSlot& slot = m_entryCache[EntryCacheSlotOf(&schema)];
            if (slot.pSchema == &schema)
            {
                index = slot.index;
                return &m_classes[slot.index];
            }
            return AddClassEntry(schema, index);
        }
        const std::vector<ArchiveClassEntry>& GetClassEntries() const { return m_classes; }
        // Appends the dictionary at the end.
        void WriteDictionary();

        // The property path being written ("Outer.Inner"), for error texts.
        std::wstring PropertyPath() const;

    private:
        // True when one more block would nest deeper than the loader accepts.
        bool OpensTooDeep() const { return m_openGroups.size() + m_openBlocks.size() + 1 > m_maxNestingDepth; }
        char* Grow(uint64_t count);
        // Makes room for capacity bytes in the buffer or vector written into; false when it
        // cannot grow.
        bool Reserve(uint64_t capacity);
        // What both constructors do: writing starts at start (room made for it), and the
        // device and stream over the archive are made.
        void Start(size_t start);
        // GetClassEntry past its cache: the entry made earlier, or a new one.
        const ArchiveClassEntry* AddClassEntry(const NdbClassSchema& schema, uint32_t& index);
        void FailAt(const std::wstring& reason);
        void FailNesting();
        uint64_t EndGroupSlow(uint64_t handle, NdbPropertySchemaType kind);
        void DropPlaceholdersFrom(uint64_t handle);
        // Hashes the chunks that are whole and final.
        void HashFinalChunks();
        // True when a block header still to be filled lies in [from, to).
        bool HasOpenHeaderIn(uint64_t from, uint64_t to) const;
        // Chunks from the one holding position on are hashed again (their bytes changed).
        void ForgetChunksFrom(uint64_t position);
        // Bytes were written over: the checksum is taken over everything at the end.
        void StopHashingAhead();
        // A plain value or id property at p, which has room for its block and
        // kMaxLeafHeaderSize bytes more; returns the bytes of the block.
        static uint64_t PutLeafProperty(char* p, const char* member, const ArchivePropertyEntry& property)
        {
            const uint32_t size = property.size;
            if (property.kind == NdbPropertySchemaType::ElementId)
            {
                int64_t id;
                std::memcpy(&id, member, sizeof(id));
                return format::PutIdBlock(p, NdbPropertySchemaType::ElementId, id);
            }
            std::memcpy(p, property.leafHeader, format::kMaxLeafHeaderSize);
            p += property.leafHeaderSize;
            // The usual sizes as constants, so each is a move or two rather than a call.
            switch (size)
            {
            case 1: CopyValueLE(p, member, 1); break;
            case 2: CopyValueLE(p, member, 2); break;
            case 4: CopyValueLE(p, member, 4); break;
            case 8: CopyValueLE(p, member, 8); break;
            case 16: CopyValueLE(p, member, 16); break;
            case 24: CopyValueLE(p, member, 24); break;
            default: CopyValueLE(p, member, size); break;
            }
            return property.leafHeaderSize + uint64_t(size);
        }
        // The run of plain values and ids from property on (leafRunCount of them), after one
        // check for room; false (nothing written) when the buffer must grow first.
        bool WriteLeafRun(const char* base, const ArchivePropertyEntry* property)
        {
            if (!property->leafRunCount || property->leafRunBytes + format::kMaxLeafHeaderSize > m_capacity - m_position ||
                m_position != m_used || !m_ok)
                return false;
            char* const start = m_pData + m_position;
            char* p = start;
            for (uint32_t i = 0, n = property->leafRunCount; i < n; ++i, ++property)
                p += PutLeafProperty(p, base + property->offset, *property);
            m_position += static_cast<uint64_t>(p - start);
            m_used = m_position;
            return true;
        }
        // A plain value or id property whose header was made up front.
        void WriteLeafProperty(const char* member, const ArchivePropertyEntry& property)
        {
            const uint32_t size = property.size;
            const uint64_t total = property.leafHeaderSize + uint64_t(size);
            if (total + format::kMaxLeafHeaderSize > m_capacity - m_position || m_position != m_used || !m_ok)
            {
                WriteValueBlock(property.attributes, member, size);
                return;
            }
            m_position += PutLeafProperty(m_pData + m_position, member, property);
            if (m_position > m_used)
                m_used = m_position;
        }

        NdbByteBuffer m_ownBytes;
        NdbByteBuffer* m_pBytes;
        // The vector written into instead of *m_pBytes, or null.
        std::vector<char>* m_pVector = nullptr;
        // Where the bytes written lie (m_capacity bytes of room).
        char* m_pData = nullptr;
        uint64_t m_capacity = 0;
        uint64_t m_used = 0;
        uint64_t m_position = 0;
        OwnerPtr<IIODevice> m_pDevice;
        OwnerPtr<IIOStream> m_pStream;

        const NdbStoreOptions* m_pOptions;
        uint32_t m_maxNestingDepth;
        std::vector<uint64_t> m_openBlocks;
        // The headers of the group blocks open through BeginGroup, outermost first.
        std::vector<uint64_t> m_openGroups;

        // Chunk hashes of the checksum (HashChunksFrom). Chunk i covers the bytes from
        // m_hashFrom + i * kChecksumChunkBytes; chunks before m_hashedTo were looked at and
        // are hashed unless they are pending (a header in them was still open).
        bool m_hashingAhead = false;
        uint64_t m_hashFrom = 0;
        uint64_t m_hashedTo = 0;
        uint64_t m_hashCheckAt = std::numeric_limits<uint64_t>::max();
        std::vector<uint64_t> m_chunkHashes;
        std::vector<size_t> m_pendingChunks;
        std::vector<ArchiveClassEntry> m_classes;
        // Recently used classes by schema address: a payload alternates between a few.
        static constexpr size_t kEntryCacheSize = 16;
        struct EntryCacheSlot
        {
            const NdbClassSchema* pSchema = nullptr;
            uint32_t index = 0;
        };
        EntryCacheSlot m_entryCache[kEntryCacheSize];
        static size_t EntryCacheSlotOf(const NdbClassSchema* pSchema)
        {
            const uintptr_t at = reinterpret_cast<uintptr_t>(pSchema);
            return static_cast<size_t>((at >> 4) ^ (at >> 9)) & (kEntryCacheSize - 1);
        }
        std::vector<const std::wstring*> m_path;
        std::string m_scratch;

        bool m_ok = true;
        std::wstring m_error;

        // Set by StoreAmongOtherBytes: Finish keeps a longer vector's length. Kept apart from the
        // members every block uses.
        bool m_keepVectorLength = false;
        // Where the stream starts: the limit of a stream's size counts from here.
        uint64_t m_start = 0;
        // Where aligned values count their alignment from (WriteAlignedValueBlock).
        uint64_t m_alignFrom = 0;

        friend class ArchiveDevice;
    };
} // namespace varo
