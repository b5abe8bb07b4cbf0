#pragma once
// The project around the family being edited: a small office building, built the way a project
// application would describe it for in-place editing.
//
// The building is a grid of bays (6 m by 6 m) on a few storeys (3.5 m). Each storey has columns at
// the grid nodes, a slab per bay, a wall on every bay edge (exterior walls 300 mm, interior 200 mm)
// and one opening per wall: a window in an exterior wall, a door in an interior one. Every element
// is real geometry: closed polylines in plan (cut 1.2 m above the storey's floor) and, for the
// elements of the south facade, in elevation. Lengths are in millimetres.
//
// Views: one floor plan per storey ("标高 1", "标高 2", ...) showing that storey's elements, and the
// south elevation ("南立面") showing the facade. The element being edited in place (a window of the
// south facade on the ground floor) is the family's own element in the family editor, so it is not
// sent with the view contents.

#include "EditFamilySharedContent.h"
#include "InplaceEditSharedContent.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace ztdemo
{
    enum class ElementKind : uint8_t
    {
        Column,
        Slab,
        Wall,
        Window,
        Door,
    };

    struct ProjectView
    {
        std::wstring name;
        std::wstring viewType;
        varo::BuiltInViewType builtInType = varo::BuiltInViewType::Invalid;
        int storey = -1; // the storey a floor plan shows; -1 for the elevation
        varo::Vector3d origin;
        varo::Vector3d viewDirection;
        varo::Vector3d rightDirection;
        varo::Vector3d upDirection;
    };

    // The window family edited in place: its size, and where its insertion point sits in the wall.
    struct WindowFamily
    {
        static constexpr double kWidth = 1500.0;
        static constexpr double kHeight = 1500.0;
        static constexpr double kSill = 900.0;
        static constexpr double kFrame = 60.0;
        static const wchar_t* const kName;
        // The family's own element, placed at insertion (the middle of the window's sill line, in
        // the middle of a wall of the given thickness running along x): the frame as closed
        // polylines in elevation and in plan.
        static varo::OwnerPtr<varo::IGraphicsElementShape> MakeShape(const varo::Vector3d& insertion,
                                                                     double wallThickness);
        // The same frame at the given size, with that many mullions between equal panes.
        static varo::OwnerPtr<varo::IGraphicsElementShape> MakeShape(const varo::Vector3d& insertion, double depth,
                                                                     double width, double height, int mullions);
    };

    // The opening left in the wall of the window edited in place: larger than the window as it
    // is first inserted, so fitting the window to its wall changes it.
    struct EditedOpening
    {
        static constexpr double kWidth = 1800.0;
        static constexpr double kHeight = 1700.0;
    };

    // What the project changes while the family stays open.
    struct ContextChanges
    {
        int64_t movedWall = -1;   // the wall of the edited window, moved outward
        double wallOffset = 0.0;  // by this much along -y
        int64_t removedDoor = -1; // an interior door of the ground floor
        int64_t addedColumn = -1; // a new column in the middle of the first bay
        int64_t changedMaterial = -1;
        std::vector<size_t> changedViews; // the views whose content changed
        size_t elementsBefore = 0;        // the project's element count before the changes
    };

    class SampleProject
    {
    public:
        static constexpr int kDefaultElements = 400;
        static constexpr int kMaxElements = 1000000;

        // A building of about requestedElements elements (at least one bay on two storeys).
        explicit SampleProject(int requestedElements);

        size_t GetElementCount() const { return m_elements.size(); }
        size_t GetCount(ElementKind kind) const;
        int GetStoreys() const { return m_storeys; }
        int GetBaysX() const { return m_baysX; }
        int GetBaysY() const { return m_baysY; }
        const std::vector<ProjectView>& GetViews() const { return m_views; }
        size_t GetStyleCount() const;
        size_t GetMaterialCount() const;
        size_t GetCategoryCount() const;

        varo::ElementId GetEditingElementId() const { return varo::ElementId(m_editingElementId); }
        varo::Vector3d GetInsertionPoint() const;
        double GetEditingWallThickness() const;

        // The number of element infos that MakeViewContent(view) holds.
        size_t GetElementsInView(size_t view) const;

        varo::OwnerPtr<varo::EditFamilySharedContent> MakeEditFamilyRequest() const;
        varo::OwnerPtr<varo::InplaceEditSharedContent> MakeContent() const;
        // The view content of a view; the ids of the styles and materials its shapes use are
        // added to styleIds and materialIds when given.
        varo::OwnerPtr<varo::InplaceEditSharedViewContent>
        MakeViewContent(size_t view, std::set<int64_t>* styleIds = nullptr,
                        std::set<int64_t>* materialIds = nullptr) const;

        // The name of one of the project's categories (柱, 楼板, 墙, 窗, 门); "其他" for another.
        static std::wstring CategoryName(const varo::UniIdentity& categoryUid);

        // Changes the building while the family is open: the edited window's wall moves, a door
        // is removed, a column is added and a material takes another colour. Once only.
        const ContextChanges& ApplyContextChanges();
        const ContextChanges& GetContextChanges() const { return m_changes; }
        // The edited window in its own project model: its shape in a view (the loaded family's
        // geometry once ReplaceEditedWindow ran), null for a view that does not show it.
        varo::OwnerPtr<varo::IGraphicsElementShape> MakeEditedWindowShape(size_t view) const;
        // Replaces the window instance with the family's geometry, drawn in the project's window
        // style and material.
        void ReplaceEditedWindow(varo::OwnerPtr<varo::IGraphicsElementShape> shape);
        bool HasLoadedWindow() const { return static_cast<bool>(m_loadedWindow); }
        // Whether the project holds an element with this id.
        bool HasElement(int64_t id) const;
        // The ids of the elements sent with the view contents (all but the edited window).
        std::vector<int64_t> GetSentElementIds() const;

        static const wchar_t* const kProjectPath;
        static const wchar_t* const kFamilyPath;

    private:
        struct Element
        {
            int64_t id;
            ElementKind kind;
            bool alongX;  // walls and openings: the wall runs along x (else along y)
            bool exterior; // walls and openings: on the building's outline
            int16_t storey;
            int32_t i, j;  // grid node (columns), bay (slabs), or the wall's start node
        };

        bool IsInView(const Element& element, const ProjectView& view) const;
        varo::OwnerPtr<varo::IGraphicsElementShape> MakePlanShape(const Element& element) const;
        varo::OwnerPtr<varo::IGraphicsElementShape> MakeElevationShape(const Element& element) const;

        int m_storeys = 2;
        int m_baysX = 1;
        int m_baysY = 1;
        int64_t m_editingElementId = -1;
        int64_t m_editedWallId = -1;
        ContextChanges m_changes;
        varo::OwnerPtr<varo::IGraphicsElementShape> m_loadedWindow;
        std::vector<Element> m_elements;
        std::vector<ProjectView> m_views;
    };
}
