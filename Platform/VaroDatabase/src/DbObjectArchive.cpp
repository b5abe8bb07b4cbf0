/*
 * Builds the byte stream of a store in memory, in a byte buffer or a caller's vector, and works
 * out once per class what writing its properties needs. Blocks nest: opening one reserves a
 * header, the body follows, and closing it fills in the kind and the measured length. Full chunks
 * can be hashed while later bytes are still being written, so the open-header lists, the pending
 * list and the hash positions must stay in step with the bytes. The first error is kept and stops
 * further growth. Finish trims the result to what was written and detaches the archive from it.
 */
#include "DbObjectArchive.h"

#include "DbObjectArchiveByteOrder.h"
#include "DbObjectArchiveChecksum.h"
#include "DbObjectArchiveFormat.h"
#include "DevServiceMacros.h"
#include "IDbObjectArchiveUtils.h"
#include "NdbArchiveBlockHeader.h"
#include "NdbClassSchema.h"
#include "Utf8.h"

#include <algorithm>
#include <limits>
#include <new>

namespace varo
{
    IDbObjectArchive::~IDbObjectArchive() = default;

    // Works out the schema lookups for one property once, so that writing an object can read plain
    // fields. Container slot and leaf run depend on neighbouring properties; they start out empty
    // here and AddClassEntry fills them in.
    ArchivePropertyEntry MakeArchivePropertyEntry(const NdbPropertySchema& property)
    {
        ArchivePropertyEntry entry{&property,
                                   property.GetSchemaType(),
                                   NdbArchiveBlockHeader::CombineAttributes(property.GetSchemaType(),
                                                                            property.GetIntOrFloatType(),
                                                                            property.GetIntBaseType()),
                                   property.GetOffset(),
                                   property.GetValueSize(),
                                   property.GetTypeOps(),
                                   0,
                                   {},
                                   0,
                                   0,
                                   kNoContainerSlot,
                                   nullptr,
                                   0,
                                   0,
                                   0,
                                   0,
                                   0};
        // A container without a usable store form keeps a null pStoreForm; the property is still
        // listed, just without the block layout figures.
        if ((entry.kind == NdbPropertySchemaType::Vector || entry.kind == NdbPropertySchemaType::Map) && entry.pOps &&
            entry.pOps->getContainer && entry.pOps->storeForm)
        {
            const NdbContainerStoreForm& form = *entry.pOps->storeForm;
            bool usable = false;
            // The zero test has to come first: the packed branch divides by the element size, and
            // the loop that strips factors of two would not end on zero.
            if (form.elementSize == 0)
                usable = false;
            else if (form.layout == NdbContainerStoreForm::Layout::PackedValues)
                // Elements are copied as they lie, so only where that is the stored byte order;
                // a block's length must fit a u32.
                usable = !VARO_HOST_BIG_ENDIAN && form.elementsPerBlock >= 1 &&
                         form.elementsPerBlock <= 0xFFFFFFFFu / form.elementSize && form.alignment <= 8 &&
                         (form.alignment & (form.alignment - 1)) == 0;
            else if (form.layout == NdbContainerStoreForm::Layout::OwnedObjects)
                usable = form.ownedObject && form.writeElement &&
                         (form.elementKind == NdbPropertySchemaType::OwnerPtr ||
                          form.elementKind == NdbPropertySchemaType::OwnerPtrToIDbObject);
            if (usable)
            {
                entry.pStoreForm = &form;
                entry.storeAttributes = NdbArchiveBlockHeader::CombineAttributes(NdbPropertySchemaType::Value,
                                                                                 form.intOrFloatType, form.intBaseType);
                // Splits the element size into an odd part and a power of two, so that dividing by
                // it can be done with a shift and a multiplication. A size of 24 gives odd 3 and
                // shift 3.
                uint64_t odd = form.elementSize;
                while (!(odd & 1))
                {
                    odd >>= 1;
                    ++entry.elementShift;
                }
                // Newton's steps: each doubles the low bits that are right (3 to start with).
                uint64_t inverse = odd;
                // The start value is right in 3 bits because the square of an odd number is 1
                // modulo 8 (3 * 3 = 9). Five doublings give 6, 12, 24, 48 and 96 bits, which
                // covers 64; four would stop at 48.
                for (int step = 0; step < 5; ++step)
                    inverse *= 2 - odd * inverse;
                entry.elementInverse = inverse;
                // A 64-bit number is a multiple of the odd part exactly when its product with the
                // inverse is at most this limit, and the product is then the quotient. For odd 3,
                // 12 times the inverse wraps to 4, while 13 times it lands above the limit.
                entry.elementLimit = std::numeric_limits<uint64_t>::max() / odd;
                entry.blockBytes = form.elementsPerBlock * form.elementSize;
            }
        }
        // A leaf header size of 0 marks a property that cannot join a leaf run, which is how
        // AddClassEntry tells them apart. The header of a plain value is complete here, since its
        // size is fixed.
        if (entry.kind == NdbPropertySchemaType::Value)
            entry.leafHeaderSize = format::PutLeafHeader(entry.leafHeader, entry.attributes, entry.size);
        else if (entry.kind == NdbPropertySchemaType::ElementId && entry.size == sizeof(int64_t))
        {
            // Just the kind byte is fixed for an id; the rest of its block depends on the value,
            // so AddClassEntry counts ids by their largest block size.
            entry.leafHeader[0] = static_cast<char>(static_cast<uint8_t>(entry.kind));
            entry.leafHeaderSize = 1;
        }
        return entry;
    }

    // The device under the archive's stream: the archive's own buffer, which grows as it is
    // written. Reads and seeks stay within what is written.
    class ArchiveDevice final : public IIODevice
    {
    public:
        explicit ArchiveDevice(DbObjectArchive& archive) : m_archive(archive) {}
        Mode GetMode() const override { return Mode::Store; }
        uint64_t GetSize() const override { return m_archive.m_used; }
        uint64_t GetPosition() const override { return m_archive.m_position; }
        bool Seek(uint64_t position) override { return m_archive.SetPosition(position); }
        bool Write(const void* data, uint64_t count) override
        {
            // A null pointer is accepted when the count is zero, so empty writes succeed.
            if (!data && count)
                return false;
            return m_archive.Append(data, count);
        }
        bool Read(void* data, uint64_t count) override
        {
            // The count is compared with the bytes left rather than added to the position, which
            // could wrap. This relies on the position not being past the used length, a rule that
            // SetPosition and Truncate keep. A read that asks for too much fails whole and moves
            // nothing.
            if ((!data && count) || count > m_archive.m_used - m_archive.m_position)
                return false;
            if (count)
                std::memcpy(data, m_archive.GetData() + m_archive.m_position, static_cast<size_t>(count));
            m_archive.m_position += count;
            return true;
        }

    private:
        DbObjectArchive& m_archive;
    };

    // Without a buffer from the caller the archive writes into its own. If Unshare fails the error
    // is recorded but Start still runs, so that the device and stream exist.
    DbObjectArchive::DbObjectArchive(NdbByteBuffer* pBytes, const NdbStoreOptions* pOptions, uint32_t maxNestingDepth,
                                     size_t start)
        : IDbObjectArchive(this), m_pBytes(pBytes ? pBytes : &m_ownBytes), m_pOptions(pOptions),
          m_maxNestingDepth(maxNestingDepth)
    {
        // The buffer's room counts as room already there; it is written over from start on, so
        // it must not be shared with objects loaded from it.
        if (!m_pBytes->Unshare())
            SetError(L"out of memory while storing");
        m_capacity = m_pBytes->Capacity();
        m_pData = m_pBytes->Data();
        Start(start);
    }

    // The vector's present elements count as room, not as content: m_used is tracked apart from
    // the vector's size until Finish brings the two together.
    DbObjectArchive::DbObjectArchive(std::vector<char>* pVector, const NdbStoreOptions* pOptions,
                                     uint32_t maxNestingDepth, size_t start)
        : IDbObjectArchive(this), m_pBytes(&m_ownBytes), m_pVector(pVector), m_pOptions(pOptions),
          m_maxNestingDepth(maxNestingDepth)
    {
        m_capacity = m_pVector->size();
        m_pData = m_pVector->data();
        Start(start);
    }

    // Sets the first write position, leaving the bytes before it to the caller, then puts the
    // stream on top of the device. The device has to be made first, because the stream is created
    // from a plain pointer to it.
    void DbObjectArchive::Start(size_t start)
    {
        // A start beyond the room falls back to 0 until Reserve has succeeded, so the position
        // does not point outside the buffer if it fails.
        m_used = m_position = start <= m_capacity ? start : 0;
        if (start > m_capacity)
        {
            if (Reserve(start))
                m_used = m_position = start;
            else
                SetError(L"out of memory while storing");
        }
        // The size limit in Grow is counted from here, so bytes the caller keeps in front of the
        // stream do not use it up.
        m_start = m_used;
        m_pDevice = OwnerPtr<IIODevice>(new ArchiveDevice(*this));
        m_pStream = IIOStream::CreateIOStream(m_pDevice.get());
        // Out of memory: the store's entry point reports it (GetIOStream may not hand out null).
        if (!m_pStream)
            throw std::bad_alloc();
    }

    // Makes room for a total of capacity bytes, not for that many more. Growing may move the
    // storage, so capacity and data pointer are read again afterwards, and a pointer into the
    // stream taken earlier must not be used after a call that can grow it.
    bool DbObjectArchive::Reserve(uint64_t capacity)
    {
        if (m_pVector)
        {
            // A vector's room is its elements: growing it zeroes the new ones once. Its
            // capacity, reserved by the store, holds room that is not written yet.
            try
            {
                m_pVector->resize(static_cast<size_t>(capacity));
            }
            catch (...)
            {
                // A failed resize leaves the vector as it was, so the old capacity and data
                // pointer still hold.
                return false;
            }
            m_capacity = m_pVector->size();
            m_pData = m_pVector->data();
            return true;
        }
        const bool grown = m_pBytes->Reserve(static_cast<size_t>(capacity));
        m_capacity = m_pBytes->Capacity();
        m_pData = m_pBytes->Data();
        return grown;
    }

    DbObjectArchive::~DbObjectArchive() = default;

    // Keeps the first error, since later ones tend to be its consequences. Once m_ok is false,
    // Grow refuses room and closing a block returns 0.
    void DbObjectArchive::SetError(const std::wstring& error)
    {
        if (m_ok)
        {
            m_ok = false;
            m_error = error;
        }
    }

    // Puts the property path in front of the reason: with Body and Faces on the path, the text
    // starts with "property Body.Faces: ". With an empty path the reason stands alone.
    void DbObjectArchive::FailAt(const std::wstring& reason)
    {
        const std::wstring path = PropertyPath();
        SetError(path.empty() ? reason : L"property " + path + L": " + reason);
    }

    // m_path holds pointers to the names, not copies, so each name must stay alive and in place
    // while it is on the path.
    std::wstring DbObjectArchive::PropertyPath() const
    {
        std::wstring path;
        for (const std::wstring* pName : m_path)
        {
            if (!path.empty())
                path += L'.';
            path += *pName;
        }
        return path;
    }

    // A position past the written bytes is refused, as it would leave a gap of unwritten ones.
    // Moving back gives up hashing ahead for good; WrittenChecksum then hashes everything in one
    // go.
    bool DbObjectArchive::SetPosition(uint64_t position)
    {
        if (position > m_used)
            return false;
        // What is written next may write over bytes already hashed.
        if (position < m_used)
            StopHashingAhead();
        m_position = position;
        return true;
    }

    // Enlarges the storage and then takes the bytes through Extend. Returns null after an error,
    // including one recorded earlier, so callers have to test the pointer before writing.
    char* DbObjectArchive::Grow(uint64_t count)
    {
        if (!m_ok)
            return nullptr;
        // A stream no loader would accept is refused while it is written.
        const uint64_t limit = NdbLoadLimits().maxInputBytes;
        // Testing count against the limit first keeps limit - count from wrapping. With a limit of
        // 100 and 40 bytes written, a count of 70 is refused because 40 is more than 30. A
        // position before the start counts as nothing written.
        if (count > limit || (m_position > m_start ? m_position - m_start : 0) > limit - count)
        {
            SetError(L"the stored object would be larger than a loader accepts (" + std::to_wstring(limit) +
                     L" bytes)");
            return nullptr;
        }
        const uint64_t needed = m_position + count;
        // Doubling keeps the copies of growth to about the bytes written; nothing is zeroed.
        uint64_t capacity = std::max<uint64_t>(m_capacity * 2, 64 * 1024);
        // With 100,000 bytes of room and 250,000 needed, doubling gives 200,000 and the need wins.
        // The cap at start plus limit cannot cut below what is needed, because the check above has
        // already held the new end to it.
        capacity = std::min(std::max(capacity, needed), m_start + limit);
        // A vector grows within the room reserved for it where that is enough, so that it is
        // never moved (its new elements are zeroed, a step at a time).
        if (m_pVector && needed <= m_pVector->capacity())
            capacity = std::min<uint64_t>(capacity, m_pVector->capacity());
        if (!Reserve(capacity))
        {
            SetError(L"out of memory while storing (" + std::to_wstring(capacity) + L" bytes)");
            return nullptr;
        }
        return Extend(count);
    }

    // Overwrites bytes already written without moving the position. A range that reaches past the
    // used length is ignored without an error, so the caller must pass one that lies within it.
    void DbObjectArchive::Patch(uint64_t position, const void* data, uint32_t count)
    {
        if (position > m_used || count > m_used - position)
            return;
        std::memcpy(m_pData + position, data, count);
        // Chunks already hashed that the bytes fall in are hashed again once they are final.
        if (!m_hashingAhead || count == 0 || position + count <= m_hashFrom || position >= m_hashedTo)
            return;
        // Both ends are clipped to the hashed part and made relative to its start, with the upper
        // end exclusive. Bytes that straddle a chunk boundary thus mark both chunks. The search
        // before adding keeps a chunk from being listed, and hashed, twice.
        const uint64_t from = std::max(position, m_hashFrom) - m_hashFrom;
        const uint64_t to = std::min(position + count, m_hashedTo) - m_hashFrom;
        for (uint64_t chunk = from / kChecksumChunkBytes; chunk * kChecksumChunkBytes < to; ++chunk)
            if (std::find(m_pendingChunks.begin(), m_pendingChunks.end(), chunk) == m_pendingChunks.end())
                m_pendingChunks.push_back(static_cast<size_t>(chunk));
    }

    // Cuts the stream back and pulls the position along if it lay beyond the cut; a position at or
    // past the end changes nothing. Hashes of chunks that lost bytes have to go too, or the
    // checksum would cover data that is no longer there.
    void DbObjectArchive::Truncate(uint64_t position)
    {
        if (position < m_used)
            m_used = position;
        if (m_position > m_used)
            m_position = m_used;
        if (m_used < m_hashedTo)
            ForgetChunksFrom(m_used);
    }

    // Starts hashing ahead for a checksum that covers the bytes from position on. m_hashCheckAt is
    // the end of the first chunk not yet counted, so one comparison tells whether there is
    // anything to do.
    void DbObjectArchive::HashChunksFrom(uint64_t position)
    {
        m_hashingAhead = true;
        m_hashFrom = m_hashedTo = position;
        m_hashCheckAt = position + kChecksumChunkBytes;
        m_chunkHashes.clear();
        m_pendingChunks.clear();
    }

    // Leaves m_hashFrom alone, because WrittenChecksum still needs to know where the checksum
    // begins. The largest possible m_hashCheckAt keeps the test in EndGroupSlow from firing on any
    // real position.
    void DbObjectArchive::StopHashingAhead()
    {
        m_hashingAhead = false;
        m_hashedTo = 0;
        m_hashCheckAt = std::numeric_limits<uint64_t>::max();
        m_chunkHashes.clear();
        m_pendingChunks.clear();
    }

    void DbObjectArchive::ForgetChunksFrom(uint64_t position)
    {
        if (!m_hashingAhead)
            return;
        // The cut lies before the first byte of the checksum, so no chunk boundary holds any more.
        if (position < m_hashFrom)
        {
            StopHashingAhead();
            return;
        }
        // The chunk that contains position is dropped as well, since its end is gone. A cut two
        // and a half chunks in gives index 2: hashes 0 and 1 stay, and hashing resumes at the
        // start of chunk 2.
        const size_t chunk = static_cast<size_t>((position - m_hashFrom) / kChecksumChunkBytes);
        m_chunkHashes.resize(std::min(chunk, m_chunkHashes.size()));
        // Pending entries are used as indexes into m_chunkHashes, so those past the shortened list
        // must be removed with it.
        m_pendingChunks.erase(std::remove_if(m_pendingChunks.begin(), m_pendingChunks.end(),
                                             [chunk](size_t pending) { return pending >= chunk; }),
                              m_pendingChunks.end());
        m_hashedTo = m_hashFrom + uint64_t(m_chunkHashes.size()) * kChecksumChunkBytes;
        m_hashCheckAt = m_hashedTo + kChecksumChunkBytes;
    }

    // Tells whether a header still to be filled overlaps the half-open range from..to. A header
    // that begins before the range and reaches into it counts, as its last bytes will change too.
    bool DbObjectArchive::HasOpenHeaderIn(uint64_t from, uint64_t to) const
    {
        for (const std::vector<uint64_t>* pHandles : {&m_openGroups, &m_openBlocks})
            for (uint64_t handle : *pHandles)
                if (handle < to && handle + format::kGroupHeaderSize > from)
                    return true;
        return false;
    }

    // Hashes the full chunks whose bytes will not change any more. It does nothing while the
    // position is away from the end, because the bytes after it may still be overwritten.
    void DbObjectArchive::HashFinalChunks()
    {
        if (!m_hashingAhead || !m_ok || m_position != m_used)
            return;
        while (m_used - m_hashedTo >= kChecksumChunkBytes)
        {
            // Each new full chunk gets a placeholder hash of 0 and goes on the pending list. It
            // leaves that list only when it is really hashed, so a 0 left in place is not taken
            // for a result.
            m_pendingChunks.push_back(m_chunkHashes.size());
            m_chunkHashes.push_back(0);
            m_hashedTo += kChecksumChunkBytes;
        }
        const char* data = m_pData + m_hashFrom;
        for (size_t i = 0; i < m_pendingChunks.size();)
        {
            const uint64_t from = m_hashFrom + uint64_t(m_pendingChunks[i]) * kChecksumChunkBytes;
            if (HasOpenHeaderIn(from, from + kChecksumChunkBytes))
            {
                // An open header lies in this chunk, so it stays pending for a later call or for
                // WrittenChecksum.
                ++i;
                continue;
            }
            m_chunkHashes[m_pendingChunks[i]] =
                ChunkChecksum(data + uint64_t(m_pendingChunks[i]) * kChecksumChunkBytes, kChecksumChunkBytes);
            // The last entry moves into the freed place, so i is not advanced and the moved entry
            // is looked at next. The order of the list does not matter.
            m_pendingChunks[i] = m_pendingChunks.back();
            m_pendingChunks.pop_back();
        }
        m_hashCheckAt = m_hashedTo + kChecksumChunkBytes;
    }

    // Gives the checksum of the bytes from m_hashFrom to the end. Headers must be filled before
    // the call, since pending chunks are hashed here without looking for open ones. The result
    // must not depend on whether chunks were hashed ahead.
    uint64_t DbObjectArchive::WrittenChecksum()
    {
        const char* data = m_pData;
        const uint64_t from = std::min(m_hashFrom, m_used);
        if (!m_hashingAhead)
            return StreamChecksum(data + from, static_cast<size_t>(m_used - from));
        for (size_t chunk : m_pendingChunks)
            m_chunkHashes[chunk] =
                ChunkChecksum(data + m_hashFrom + uint64_t(chunk) * kChecksumChunkBytes, kChecksumChunkBytes);
        // Covers what follows the last counted chunk; the final piece may be shorter than a chunk.
        // Hashes are appended in stream order, which the combining step works from.
        for (uint64_t at = m_hashedTo; at < m_used; at += kChecksumChunkBytes)
            m_chunkHashes.push_back(
                ChunkChecksum(data + at, static_cast<size_t>(std::min<uint64_t>(kChecksumChunkBytes, m_used - at))));
        const uint64_t checksum = CombineChunkChecksums(m_chunkHashes.data(), m_chunkHashes.size());
        // The chunk hashes are used up: a second call takes the one-pass way above.
        StopHashingAhead();
        return checksum;
    }

    // Trims the caller's storage to the bytes written, or leaves a vector longer if
    // m_keepVectorLength asks for it, then turns the archive to its own buffer. Whatever is
    // written afterwards does not reach the caller's bytes.
    void DbObjectArchive::Finish()
    {
        if (m_pVector)
        {
            if (!m_keepVectorLength || m_used > m_pVector->size())
                m_pVector->resize(static_cast<size_t>(m_used)); // never longer: nothing is allocated
        }
        else
            m_pBytes->Resize(static_cast<size_t>(m_used), false);
        m_pVector = nullptr;
        m_pBytes = &m_ownBytes;
        m_capacity = m_ownBytes.Capacity();
        m_pData = m_ownBytes.Data();
        m_used = m_position = std::min<uint64_t>(m_ownBytes.Size(), m_capacity);
    }

    void DbObjectArchive::FailNesting()
    {
        FailAt(L"objects nest deeper than " + std::to_wstring(m_maxNestingDepth) +
               L" levels, more than a loader accepts");
    }

    // Relies on the handles rising from the bottom of the list to its top: it stops at the first
    // one below handle, which belongs to an enclosing block.
    void DbObjectArchive::DropPlaceholdersFrom(uint64_t handle)
    {
        while (!m_openBlocks.empty() && m_openBlocks.back() >= handle)
            m_openBlocks.pop_back();
    }

    // Closes a group and returns its whole size with the header, or 0 on failure. With a five-byte
    // header, a handle of 100 and a position of 140, the stored length is 35 and the result 40.
    uint64_t DbObjectArchive::EndGroupSlow(uint64_t handle, NdbPropertySchemaType kind)
    {
        // A handle that is not the innermost open group's may fill a header in bytes already
        // hashed. The innermost group closes either way, as the nesting count has it.
        if (m_openGroups.empty() || m_openGroups.back() != handle)
            StopHashingAhead();
        if (!m_openGroups.empty())
            m_openGroups.pop_back();
        if (!m_openBlocks.empty() && m_openBlocks.back() >= handle)
            DropPlaceholdersFrom(handle);
        if (!m_ok)
            return 0;
        // The position can be moved back while a group is open; without this test the subtraction
        // for the body length would wrap to a huge number.
        if (m_position < handle || m_position - handle < format::kGroupHeaderSize)
        {
            SetError(L"a block was written over while it was open");
            return 0;
        }
        const uint64_t body = m_position - handle - format::kGroupHeaderSize;
        if (body > std::numeric_limits<uint32_t>::max())
        {
            FailAt(L"a block of " + std::to_wstring(body) + L" bytes is longer than a stream allows");
            return 0;
        }
        // The header is written directly, without Patch: while its handle was on the open list the
        // chunk around it stayed pending, and a handle out of order has stopped hashing ahead. The
        // group was taken off the list above, so the header has to be filled before
        // HashFinalChunks may hash it.
        char* p = m_pData + handle;
        p[0] = static_cast<char>(static_cast<uint8_t>(kind));
        StoreLE32(p + 1, static_cast<uint32_t>(body));
        if (m_position >= m_hashCheckAt)
            HashFinalChunks();
        return format::kGroupHeaderSize + body;
    }

    // Reserves a zeroed header and returns its position as the handle for CloseBlock. The handle
    // is listed even when the nesting check fails, so that opening and closing still pair up.
    uint64_t DbObjectArchive::OpenBlock()
    {
        const uint64_t handle = m_position;
        if (OpensTooDeep())
            FailNesting();
        m_openBlocks.push_back(handle);
        if (char* p = Extend(format::kGroupHeaderSize))
            std::memset(p, 0, format::kGroupHeaderSize);
        return handle;
    }

    // Fills the header reserved by OpenBlock and returns the size of the block with its header, or
    // 0 on failure. The length stored is the one measured from the position; a differing claimed
    // length raises an assertion but is not used.
    uint64_t DbObjectArchive::CloseBlock(uint64_t handle, NdbPropertySchemaType kind, IntOrFloatType intOrFloatType,
                                         IntBaseType intBaseType, const uint64_t* pClaimedLength)
    {
        // Placeholders opened inside this block and never filled (a value that was left out)
        // close with it.
        auto it = std::find(m_openBlocks.rbegin(), m_openBlocks.rend(), handle);
        if (!m_ok)
        {
            // Nothing is written after a failure (the placeholder itself may be missing): the
            // block is dropped, and the store fails with the first error.
            if (it != m_openBlocks.rend())
                m_openBlocks.erase(std::next(it).base(), m_openBlocks.end());
            return 0;
        }
        if (it == m_openBlocks.rend() || handle > m_position || m_position - handle < format::kGroupHeaderSize)
        {
            VARO_ASSERT_MESSAGE(L"FillBackBlockHeader with a handle that no open block has");
            SetError(L"a block header was filled that was never reserved");
            return 0;
        }
        // std::next(it).base() is the forward iterator to the element that was found, so the
        // handle and those opened after it go: with 10, 40 and 70 open, closing 40 leaves 10. This
        // comes before the kind check, so a refused block is closed too.
        m_openBlocks.erase(std::next(it).base(), m_openBlocks.end());
        // A reserved header has the group form (kind and a u32 length); values, ids, texts and
        // raw pointers are written whole, never reserved.
        if (!format::IsGroupKind(kind) || intOrFloatType != 0 || intBaseType != 0)
        {
            FailAt(L"a reserved block header can only be filled with an object, owner or container kind and codes "
                   L"0, not kind " +
                   NdbPropertyUtils::SchemaTypeAsWString(kind));
            return 0;
        }
        const uint64_t body = m_position - handle - format::kGroupHeaderSize;
        if (pClaimedLength && *pClaimedLength != body)
            VARO_ASSERT_MESSAGE(L"FillBackBlockHeader: the body length given (" + std::to_wstring(*pClaimedLength) +
                                L") is not what was written (" + std::to_wstring(body) + L")");
        if (body > std::numeric_limits<uint32_t>::max())
        {
            FailAt(L"a block of " + std::to_wstring(body) + L" bytes is longer than a stream allows");
            return 0;
        }
        char header[format::kGroupHeaderSize];
        header[0] = static_cast<char>(static_cast<uint8_t>(kind));
        StoreLE32(header + 1, static_cast<uint32_t>(body));
        // Patch also puts chunks already counted that hold the header back on the pending list.
        Patch(handle, header, format::kGroupHeaderSize);
        return format::kGroupHeaderSize + body;
    }

    // Finds the entry of a class or makes it, and sets index to its place in m_classes, which is
    // also its place in the dictionary. On failure it returns null with the error set and leaves
    // index untouched.
    const ArchiveClassEntry* DbObjectArchive::AddClassEntry(const NdbClassSchema& schema, uint32_t& index)
    {
        // One slot can serve several schemas, so a miss in the cache does not mean that the class
        // is new; the list is searched before an entry is made.
        EntryCacheSlot& slot = m_entryCache[EntryCacheSlotOf(&schema)];
        for (size_t i = 0; i < m_classes.size(); ++i)
        {
            if (m_classes[i].pSchema == &schema)
            {
                slot.pSchema = &schema;
                slot.index = index = static_cast<uint32_t>(i);
                return &m_classes[i];
            }
        }

        const NdbStoredClassOverride* pOverride = nullptr;
        if (m_pOptions)
            for (const NdbStoredClassOverride& candidate : m_pOptions->classOverrides)
                if (candidate.classId == schema.GetClassId())
                    pOverride = &candidate;

        ArchiveClassEntry entry;
        entry.pSchema = &schema;
        // An empty stored id or a version of 0 in the override keeps the schema's own. An override
        // with just version 3 stores the class under its usual id as version 3. If several
        // overrides name the class, the last one counts.
        entry.storedClassId =
            pOverride && !pOverride->storedClassId.IsEmpty() ? pOverride->storedClassId : schema.GetClassId();
        entry.version = pOverride && pOverride->version ? pOverride->version : schema.GetCurrentVersion();
        entry.objectSize = schema.GetObjectSize();
        for (const NdbPropertySchema* pProperty : schema.GetAllPropertySchemas())
        {
            // An omitted property gets no entry, so the dictionary does not name it either.
            if (pOverride && std::find(pOverride->omittedProperties.begin(), pOverride->omittedProperties.end(),
                                       pProperty->GetName()) != pOverride->omittedProperties.end())
                continue;
            entry.properties.push_back(MakeArchivePropertyEntry(*pProperty));
        }
        // Id and version together identify a class in the dictionary, so two schemas may share an
        // id only if their versions differ.
        for (const ArchiveClassEntry& other : m_classes)
        {
            if (other.storedClassId == entry.storedClassId && other.version == entry.version)
            {
                FailAt(L"two classes are stored as class " + entry.storedClassId.AsWString());
                return nullptr;
            }
        }
        if (m_classes.size() >= std::numeric_limits<uint32_t>::max())
        {
            FailAt(L"too many classes");
            return nullptr;
        }
        for (size_t i = 0; i < entry.properties.size(); ++i)
        {
            const ArchivePropertyEntry& property = entry.properties[i];
            if ((property.kind == NdbPropertySchemaType::Vector || property.kind == NdbPropertySchemaType::Map) &&
                property.pOps && property.pOps->getContainer)
            {
                // Numbers the containers in property order. With a value, a vector, a value and a
                // map, the vector gets slot 0, the map slot 1, and the list holds 1 and 3.
                entry.properties[i].containerSlot = static_cast<uint32_t>(entry.containers.size());
                entry.containers.push_back(static_cast<uint32_t>(i));
            }
        }
        // Runs of plain values and ids, from the last property back.
        for (size_t i = entry.properties.size(); i-- > 0;)
        {
            ArchivePropertyEntry& property = entry.properties[i];
            if (!property.leafHeaderSize)
                continue;
            // Going backwards, the next property already knows its run, so one look ahead is
            // enough. For a value, an id, a vector and a value the counts are 2, 1, 0 and 1. The
            // byte count is an upper bound for the run, because ids may take less than their
            // largest size.
            property.leafRunCount = 1;
            // An id's block is at most kMaxIdBlockSize, whatever its value.
            property.leafRunBytes = property.kind == NdbPropertySchemaType::ElementId
                                        ? format::kMaxIdBlockSize
                                        : property.leafHeaderSize + uint64_t(property.size);
            if (i + 1 < entry.properties.size() && entry.properties[i + 1].leafHeaderSize)
            {
                property.leafRunCount += entry.properties[i + 1].leafRunCount;
                property.leafRunBytes += entry.properties[i + 1].leafRunBytes;
            }
        }
        // The entry is added after the checks have passed, so a refused class leaves nothing in
        // the dictionary.
        m_classes.push_back(std::move(entry));
        slot.pSchema = &schema;
        slot.index = index = static_cast<uint32_t>(m_classes.size() - 1);
        return &m_classes.back();
    }

    namespace
    {
        void AppendU32(DbObjectArchive& archive, uint32_t value)
        {
            if (char* p = archive.Extend(4))
                StoreLE32(p, value);
        }

        // The length in front counts UTF-8 bytes, not characters: a single é is stored with length
        // 2.
        void AppendText(DbObjectArchive& archive, const std::wstring& text)
        {
            // Names are made by code (class and property names); one that cannot be encoded is
            // stored in its lossy form rather than failing the store.
            std::string utf8;
            if (!Utf8::FromWide(text.data(), text.size(), utf8))
                utf8 = Utf8::Narrow(text);
            AppendU32(archive, static_cast<uint32_t>(utf8.size()));
            archive.Append(utf8.data(), utf8.size());
        }
    } // namespace

    // Writes the class count, then for each class its id, version, name and properties. Classes
    // must be registered before this runs, because the count goes first and later ones would be
    // missing. Write errors are not tested here; they stay in the archive's error state.
    void DbObjectArchive::WriteDictionary()
    {
        AppendU32(*this, static_cast<uint32_t>(m_classes.size()));
        for (const ArchiveClassEntry& entry : m_classes)
        {
            const GUID& guid = entry.storedClassId.GetGuid();
            char id[16];
            // The first three GUID fields are numbers and are stored low byte first, whatever the
            // host's order: a Data1 of 0x6C1F0D52 becomes 52 0D 1F 6C. Data4 is a byte array and
            // is copied as it lies.
            StoreLE32(id, guid.Data1);
            StoreLE16(id + 4, guid.Data2);
            StoreLE16(id + 6, guid.Data3);
            std::memcpy(id + 8, guid.Data4, 8);
            Append(id, 16);
            AppendU32(*this, entry.version);
            // The name is the schema's own even when an override changes the stored id.
            AppendText(*this, entry.pSchema->GetClassName());
            AppendU32(*this, static_cast<uint32_t>(entry.properties.size()));
            for (const ArchivePropertyEntry& property : entry.properties)
            {
                const char kind = static_cast<char>(static_cast<uint8_t>(property.kind));
                Append(&kind, 1);
                AppendText(*this, property.pSchema->GetName());
            }
        }
    }
} // namespace varo
