#pragma once
// The polyline of a graphics node: a property container of points that stores them packed. Its
// stored form is a vector container block (kind 10) whose elements are plain value blocks of
// whole points, each point 24 bytes (x, y, z as little-endian doubles). A polyline of up to
// kMaxPointsPerBlock points is one block, read back with one copy; longer ones take several.
// A one-pass load leaves the points of a one-block polyline where they lie in a shared input, or
// puts them into the load's shared blocks (NdbStreamReader::ShareValueBytes), rather than a vector
// of their own; copies of the list share them too, and the list takes a vector of its own when it
// is changed. The writer puts the points of each block 8-byte aligned in the stream, so that they
// can be used where they lie. Private to the module's sources.

#include "NdbClassSchema.h"
#include "NdbObjectContainer.h"
#include "NdbStreamReader.h"
#include "Vector3d.h"
#include "Vector3dSpan.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace varo
{
    class GraphicsPointList final : public NdbObjectContainer
    {
    public:
        using StdType = std::vector<Vector3d>;
        static constexpr NdbPropertySchemaType kSchemaType = NdbPropertySchemaType::Vector;
        static constexpr size_t kPointSize = 24;
        // Keeps every block's length well inside the 32-bit size of a value block.
        static constexpr size_t kMaxPointsPerBlock = size_t(1) << 20;

        GraphicsPointList() = default;
        GraphicsPointList(const GraphicsPointList&) = default;
        GraphicsPointList& operator=(const GraphicsPointList&) = default;
        ~GraphicsPointList() override;

        Vector3dSpan Get() const { return m_pShared ? Vector3dSpan(m_pShared, m_sharedCount) : Vector3dSpan(m_points); }
        // The points to change: shared ones are first copied into the list's own vector.
        StdType& GetFW();
        void Replace(StdType&& points)
        {
            m_points = std::move(points);
            DropShared();
        }
        void AssignValue_DONT_USE(const StdType& value)
        {
            if (&value != &m_points)
            {
                m_points = value;
                DropShared();
            }
        }

        // Points hold no element ids: nothing is reported (a null id set is still reported as the
        // caller's error) and nothing is replaced.
        void ReportElementIds(NdbElementIdSet* ids, NdbElementIdPaths* paths,
                              std::vector<std::wstring>* path) const override;
        void ReplaceElementIds(const NdbElementIdReplacements& replacements) override;
        bool DetectElementId() const override { return false; }
        NdbPropertySchemaType GetSchemaType() const override { return kSchemaType; }
        NdbElementBytes ElementBytes() const override
        {
            const Vector3dSpan points = Get();
            return NdbElementBytes{points.data(), points.size() * sizeof(Vector3d)};
        }
        bool IsEmpty() const override { return Get().size() == 0; }
        OwnerPtr<NdbObject> Clone() const override;
        void MoveFrom(OwnerPtr<NdbObject> other) override;
        // A failed write is recorded in the archive (SetError) and ends the store.
        uint64_t Serialize(IDbObjectArchive& archive, NdbSerializeCallback callback) const override;
        // Takes the points of every value block of the group node. A node that is not a group, a
        // missing block, a block that is not a plain value or whose length is not a whole number
        // of points is reported with a debug warning and leaves the points as they were.
        void NdbExtractObjectFromMemory(NdbObjectMemoryModelNode* node, unsigned int options) override;
        // The same blocks read straight from the stored bytes (the one-pass load).
        bool NdbReadFromStream(NdbStreamReader& reader, uint64_t count) override;
        void CollectModuleGroups(NdbModuleGroupSet& groups) const override;

    private:
        void DropShared();

        // Either the points are m_points, or (m_pShared set, m_points empty) m_sharedCount
        // points in the shared block m_shared refers to.
        StdType m_points;
        NdbSharedBytes m_shared;
        const Vector3d* m_pShared = nullptr;
        size_t m_sharedCount = 0;
    };

    // The storage engine writes a polyline's points itself, in the blocks Serialize writes.
    template <>
    struct NdbContainerStoreFormOf<GraphicsPointList>
    {
        static const NdbContainerStoreForm* Get();
    };

    template <>
    struct NdbPropertyTypeTraits<GraphicsPointList>
    {
        static std::wstring TypeName() { return L"varo::GraphicsPointList"; }
        static constexpr NdbPropertySchemaType kSchemaType = NdbPropertySchemaType::Vector;
        static constexpr IntOrFloatType kIntOrFloatType = 0;
        static constexpr IntBaseType kIntBaseType = 0;
    };
}
