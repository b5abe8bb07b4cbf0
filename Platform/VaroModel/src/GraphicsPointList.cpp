/*
 * Stores, copies, writes and reads a polyline whose points lie either in the list's own vector or
 * in a shared block it only refers to. Writing cuts the points into blocks of packed little-endian
 * doubles; the two readers, one over a parsed memory model and one over the stored bytes, turn
 * such blocks back into points. Both readers build their result aside and replace the old points
 * only once every block was accepted. Whatever fills m_points also has to drop the shared block,
 * because Get prefers the shared points whenever they are set.
 */
#include "GraphicsPointList.h"

#include "DevServiceMacros.h"
#include "IDbObjectArchive.h"
#include "NdbArchiveBlockHeader.h"
#include "NdbObjectArchiveHelper.h"
#include "NdbObjectMemoryModel.h"
#include "NdbPropertySerializeUtils.h"
#include "NdbStreamReader.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace varo
{
    namespace
    {
        constexpr IntOrFloatType kPointIntOrFloatType = NdbPropertyTypeTraits<Vector3d>::kIntOrFloatType;
        constexpr IntBaseType kPointIntBaseType = NdbPropertyTypeTraits<Vector3d>::kIntBaseType;

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
        constexpr bool kHostIsLittleEndian = false;
#else
        constexpr bool kHostIsLittleEndian = true;
#endif

        // Reverses the bytes of every double in place (only where the host is big-endian).
        void SwapDoubles(char* pData, size_t count)
        {
            // The count is in doubles, not points, so callers pass three for each point.
            for (size_t i = 0; i < count; ++i)
                std::reverse(pData + i * 8, pData + i * 8 + 8);
        }

        // The bytes of a plain value node, or false when the node is not one.
        bool GetValueBytes(const NdbObjectMemoryModelNode* pNode, const char*& pData, uint64_t& length)
        {
            if (!pNode || pNode->GetSchemaType() != NdbPropertySchemaType::Value)
                return false;
            if (const auto* pLeaf = QueryObjectAs<NdbObjectMemoryModelLeafNode>(pNode))
            {
                pData = pLeaf->GetData();
                length = pLeaf->GetLength();
                // An empty leaf may come with a null pointer; the reading loops then run zero
                // times and never touch it.
                return length == 0 || pData;
            }
            if (const auto* pFixed = QueryObjectAs<NdbObjectMemoryModelFixedLengthNode>(pNode))
            {
                pData = pFixed->GetData();
                length = pFixed->GetLength();
                return true;
            }
            return false;
        }
    }

    const NdbContainerStoreForm* NdbContainerStoreFormOf<GraphicsPointList>::Get()
    {
        // The form is a static constant, so the returned pointer stays valid and callers do not
        // own it. Its size and block limit are the constants Serialize uses, which keeps both
        // writers on the same layout.
        static constexpr NdbContainerStoreForm s_form = {NdbContainerStoreForm::Layout::PackedValues,
                                                         NdbPropertySchemaType::Value,
                                                         kPointIntOrFloatType,
                                                         kPointIntBaseType,
                                                         static_cast<uint32_t>(GraphicsPointList::kPointSize),
                                                         alignof(Vector3d),
                                                         GraphicsPointList::kMaxPointsPerBlock,
                                                         nullptr,
                                                         nullptr};
        return &s_form;
    }

    GraphicsPointList::~GraphicsPointList() = default;

    void GraphicsPointList::ReportElementIds(NdbElementIdSet* ids, NdbElementIdPaths*, std::vector<std::wstring>*) const
    {
        if (!ids)
            VARO_DEBUG_WARN(L"pModelIds不应该为空");
    }

    void GraphicsPointList::ReplaceElementIds(const NdbElementIdReplacements&) {}

    OwnerPtr<NdbObject> GraphicsPointList::Clone() const
    {
        // The copy constructor takes over the reference to a shared block instead of duplicating
        // its points; the copy gets a vector of its own only when GetFW is called on it.
        return OwnerPtr<NdbObject>(new GraphicsPointList(*this));
    }

    // The list takes ownership of the other object, which is destroyed on return. A null object or
    // one of another type leaves this list unchanged.
    void GraphicsPointList::MoveFrom(OwnerPtr<NdbObject> other)
    {
        auto* pOther = dynamic_cast<GraphicsPointList*>(other.get());
        if (!pOther || pOther == this)
            return;
        m_points = std::move(pOther->m_points);
        // A moved-from vector is valid but its content is unspecified, so it is emptied
        // explicitly.
        pOther->m_points.clear();
        m_shared = std::move(pOther->m_shared);
        // The pointer and the count are read before DropShared on the other list resets them.
        m_pShared = pOther->m_pShared;
        m_sharedCount = pOther->m_sharedCount;
        pOther->DropShared();
    }

    GraphicsPointList::StdType& GraphicsPointList::GetFW()
    {
        if (m_pShared)
        {
            // The copy has to come before DropShared, since the source points lie in the block
            // that m_shared refers to.
            m_points.assign(m_pShared, m_pShared + m_sharedCount);
            DropShared();
        }
        return m_points;
    }

    void GraphicsPointList::DropShared()
    {
        // The three fields change together: a pointer left behind would make Get return points of
        // a block this list no longer holds.
        m_shared.Reset();
        m_pShared = nullptr;
        m_sharedCount = 0;
    }

    // Returns the bytes written, header included. After a failed block it returns what was written
    // up to then, so the error set in the archive, not the number, tells of the failure.
    uint64_t GraphicsPointList::Serialize(IDbObjectArchive& archive, NdbSerializeCallback callback) const
    {
        const Vector3dSpan points = Get();
        // Rounds up: 1,048,576 points give one block, 1,048,577 give two with a single point in
        // the second, and an empty polyline gives none, so only the header is written.
        const size_t blocks = (points.size() + kMaxPointsPerBlock - 1) / kMaxPointsPerBlock;
        uint64_t written =
            NdbPropertySerializeUtils::SerializeContainerHeader(1, static_cast<uint64_t>(blocks), kSchemaType, archive);
        std::vector<char> swapped;
        for (size_t block = 0; block < blocks; ++block)
        {
            const size_t first = block * kMaxPointsPerBlock;
            const size_t count = std::min(kMaxPointsPerBlock, points.size() - first);
            const char* pData = reinterpret_cast<const char*>(points.data() + first);
            if (!kHostIsLittleEndian)
            {
                // The bytes are swapped in a copy because the list is const here and its points
                // may be shared with other lists.
                swapped.assign(pData, pData + count * kPointSize);
                SwapDoubles(swapped.data(), count * 3);
                pData = swapped.data();
            }
            // A full block is 1,048,576 * 24 = 25,165,824 bytes, so the cast to 32 bits loses
            // nothing.
            const uint64_t bytes = NdbPropertySerializeUtils::SerializeAlignedValue(
                static_cast<uint32_t>(count * kPointSize), kPointIntBaseType, kPointIntOrFloatType,
                NdbPropertySchemaType::Value, pData, alignof(Vector3d), archive, callback);
            // Each block holds at least one point, so zero bytes can only mean that the write
            // failed.
            if (bytes == 0)
            {
                archive.SetError(L"the points of a polyline could not be written");
                return written;
            }
            written += bytes;
        }
        return written;
    }

    void GraphicsPointList::NdbExtractObjectFromMemory(NdbObjectMemoryModelNode* node, unsigned int)
    {
        const auto* pGroup = QueryObjectAs<NdbObjectMemoryModelGroupNode>(node);
        // A refusal is noted with the loader, so a damaged polyline fails the load instead of
        // loading silently as an empty one.
        if (!pGroup)
        {
            if (NdbObjectArchiveHelper::NoteRefusedElement())
                VARO_DEBUG_WARN(L"pMemGroupNode为空？");
            return;
        }
        // Every block is checked before anything is taken, so a bad block leaves the points as
        // they were. The total is bounded by the bytes the model was parsed from.
        const size_t blocks = pGroup->GetChildCount();
        uint64_t total = 0;
        for (size_t i = 0; i < blocks; ++i)
        {
            const char* pData = nullptr;
            uint64_t length = 0;
            // A length of 48 is two points; 50 would leave two bytes over and is refused.
            if (!GetValueBytes(pGroup->GetChild(i), pData, length) || length % kPointSize != 0)
            {
                if (NdbObjectArchiveHelper::NoteRefusedElement())
                    VARO_DEBUG_WARN(L"A polyline block is missing, is not a plain value or does not hold whole "
                                    L"points: the polyline is not read");
                return;
            }
            total += length;
        }
        // Each point is taken as it is read: no zeroed vector is filled afterwards.
        StdType points;
        // The division is exact, because every block was found to hold whole points.
        points.reserve(static_cast<size_t>(total / kPointSize));
        for (size_t i = 0; i < blocks; ++i)
        {
            const char* pData = nullptr;
            uint64_t length = 0;
            // The result can be ignored: the first pass accepted these same nodes.
            GetValueBytes(pGroup->GetChild(i), pData, length);
            for (uint64_t at = 0; at < length; at += kPointSize)
            {
                double xyz[3];
                // The bytes go through a local array because nothing here guarantees that the
                // block is aligned for doubles.
                std::memcpy(xyz, pData + at, kPointSize);
                points.emplace_back(xyz[0], xyz[1], xyz[2]);
            }
        }
        if (!kHostIsLittleEndian)
            SwapDoubles(reinterpret_cast<char*>(points.data()), points.size() * 3);
        m_points = std::move(points);
        DropShared();
    }

    // The count is the number of blocks, not of points; zero blocks give an empty polyline and
    // success. On a false return the members are as they were before the call.
    bool GraphicsPointList::NdbReadFromStream(NdbStreamReader& reader, uint64_t count)
    {
        // A point is its three doubles and nothing else: the stored bytes are copied in whole.
        static_assert(std::is_trivially_copyable<Vector3d>::value && sizeof(Vector3d) == kPointSize &&
                          alignof(Vector3d) <= 16,
                      "a point is stored as its three doubles");
        StdType points;
        for (uint64_t block = 0; block < count; ++block)
        {
            const char* pData = nullptr;
            uint64_t length = 0;
            if (!reader.ReadValueBytes(pData, length))
                return false;
            if (length % kPointSize != 0)
                return reader.GiveUp();
            // Only a single block can be shared, since m_pShared and m_sharedCount describe one
            // contiguous run of points.
            if (count == 1 && kHostIsLittleEndian)
            {
                // The usual polyline, one block: its points stay where they lie in a shared
                // input, or go to the shared blocks of a large load.
                NdbSharedBytes shared;
                // The alignment is passed along because the address is used directly as an array
                // of Vector3d. A null answer is no failure: the points are then copied below.
                if (const char* pAt =
                        reader.ShareValueBytes(pData, static_cast<size_t>(length), alignof(Vector3d), shared))
                {
                    m_points.clear();
                    m_shared = std::move(shared);
                    m_pShared = reinterpret_cast<const Vector3d*>(pAt);
                    m_sharedCount = static_cast<size_t>(length / kPointSize);
                    return true;
                }
            }
            // The new block is appended behind the earlier ones: after a full first block, the
            // second starts at index 1,048,576.
            const size_t first = points.size();
            points.resize(first + static_cast<size_t>(length / kPointSize));
            std::memcpy(static_cast<void*>(points.data() + first), pData, static_cast<size_t>(length));
            // Only the points just added are swapped; starting at the front would swap earlier
            // blocks a second time and undo them.
            if (!kHostIsLittleEndian)
                SwapDoubles(reinterpret_cast<char*>(points.data() + first), (points.size() - first) * 3);
        }
        m_points = std::move(points);
        DropShared();
        return true;
    }

    void GraphicsPointList::CollectModuleGroups(NdbModuleGroupSet&) const {}
}
