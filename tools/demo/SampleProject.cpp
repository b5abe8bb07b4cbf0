/*
 * Generates a building on a regular grid of bays and turns it into the data for editing one of its
 * windows in place. The constructor fills a flat element list and a view list; shapes are not
 * stored but drawn from the grid indices on each request. MakeContent describes the views and
 * categories, and MakeViewContent gives one view's camera, shapes, styles and materials without
 * the edited window. ApplyContextChanges alters the list and records this in m_changes, which the
 * drawing code reads, so contents made afterwards differ. ReplaceEditedWindow keeps a new window
 * shape for MakeEditedWindowShape to hand out.
 */
#include "SampleProject.h"
#include "DemoReports.h"

#include "IGraphicsElementShape.h"
#include "IPlane.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>

namespace ztdemo
{
    using namespace varo;

    namespace
    {
        // The grid step along both x and y. Grid lines run through the column centres and the wall
        // centre lines, so column (1, 0) is centred on (6000, 0).
        constexpr double kBay = 6000.0;
        constexpr double kStoreyHeight = 3500.0;
        constexpr double kSlab = 200.0;
        constexpr double kColumn = 400.0;
        constexpr double kExteriorWall = 300.0;
        constexpr double kInteriorWall = 200.0;
        // Plan outlines of columns, walls, windows and doors lie this far above their storey's
        // floor, on the second storey at 3500 + 1200 = 4700. Slabs are drawn at floor level, below
        // them.
        constexpr double kCutHeight = 1200.0;
        constexpr double kDoorWidth = 900.0;
        constexpr double kDoorHeight = 2100.0;

        // Graphics styles and materials of the project, and its categories. Style line widths are
        // in pixels; a style's surface colour fills the closed outlines drawn with it.
        struct StyleDef
        {
            // The number a StyleId enumerator stands for. Nodes carry only this number and
            // MakeViewContent finds the row by it, so an enumerator without a row here would reach
            // the view content with no style data.
            int64_t id;
            Color line;
            // Used for projection lines and section lines alike, as is the line colour.
            double width;
            Color fill;
            double transparency;
        };
        const StyleDef kStyles[] = {
            {101, Color(0x30, 0x30, 0x30), 2.0, Color(0x9A, 0x9A, 0x9A), 0.0}, // wall, cut
            {102, Color(0x10, 0x10, 0x10), 2.0, Color(0x45, 0x45, 0x45), 0.0}, // column, cut
            {103, Color(0x8C, 0x8C, 0x8C), 0.6, Color(0xEE, 0xEA, 0xE2), 0.0}, // slab
            {104, Color(0x1F, 0x5F, 0xA8), 1.2, Color(0xCF, 0xE3, 0xF5), 0.0}, // window frame
            {105, Color(0x4A, 0xA3, 0xDF), 0.7, Color(0xE4, 0xF2, 0xFB), 0.0}, // glass
            {106, Color(0x8A, 0x5A, 0x2B), 1.0, Color(0xF2, 0xE2, 0xCC), 0.0}, // door
            {107, Color(0x50, 0x50, 0x50), 1.0, Color(0xD9, 0xD4, 0xC7), 0.0}, // facade surface
        };
        enum StyleId : int64_t
        {
            kWallCut = 101,
            kColumnCut = 102,
            kSlabStyle = 103,
            kWindowFrame = 104,
            kGlass = 105,
            kDoorStyle = 106,
            kFacade = 107,
        };

        struct MaterialDef
        {
            // Has to agree with MaterialId. MakeViewContent compares it with the ids found on the
            // nodes to pick the rows to send, and with the changed material to swap its colour.
            int64_t id;
            Color diffuse;
            double transparency;
            double shininess;
            // Must point to text, since MakeViewContent reads the first character without testing
            // for null. Empty text leaves the texture switched off.
            const wchar_t* texture;
        };
        const MaterialDef kMaterials[] = {
            {201, Color(0xB4, 0xB2, 0xAC), 0.0, 5.0, L""},                   // concrete
            {202, Color(0xA8, 0x5C, 0x3C), 0.0, 2.0, L"textures/brick.png"}, // brick
            {203, Color(0xBF, 0xE0, 0xF2), 0.7, 90.0, L""},                  // glass
            {204, Color(0x9C, 0x6B, 0x3F), 0.0, 20.0, L"textures/oak.png"},  // wood
            {205, Color(0x7A, 0x80, 0x88), 0.0, 60.0, L""},                  // steel
        };
        enum MaterialId : int64_t
        {
            kConcrete = 201,
            kBrick = 202,
            kGlassMaterial = 203,
            kWood = 204,
            kSteel = 205,
        };

        // Derives a category's id from its kind alone: the number of the kind is added into the
        // first field and repeated in the last byte, the rest is constant. Repeated calls
        // therefore agree, which is what lets CategoryName find a kind again from an id sent by
        // MakeContent or MakeViewContent.
        UniIdentity CategoryUid(ElementKind kind)
        {
            return UniIdentity(GUID{0x5A3C0000u + static_cast<uint32_t>(kind), 0x11E0, 0x4C2A,
                                    {0x9B, 0x21, 0x4D, 0x0E, 0x7A, 0x61, 0x30, static_cast<uint8_t>(kind)}});
        }

        // The single style and material announced for a category in MakeContent. Its nodes may use
        // others as well: a window's glass is drawn with kGlass, while its category names
        // kWindowFrame.
        struct CategoryDef
        {
            ElementKind kind;
            int64_t styleId;
            int64_t materialId;
        };
        const CategoryDef kCategories[] = {
            {ElementKind::Column, kColumnCut, kConcrete}, {ElementKind::Slab, kSlabStyle, kConcrete},
            {ElementKind::Wall, kWallCut, kBrick},        {ElementKind::Window, kWindowFrame, kSteel},
            {ElementKind::Door, kDoorStyle, kWood},
        };

        using Points = std::vector<Vector3d>;

        // A closed outline in plan at height z: the first point repeated at the end.
        Points PlanRect(double x0, double y0, double x1, double y1, double z)
        {
            // With x0 < x1 and y0 < y1 the corners run counterclockwise as seen from above.
            return {Vector3d(x0, y0, z), Vector3d(x1, y0, z), Vector3d(x1, y1, z), Vector3d(x0, y1, z),
                    Vector3d(x0, y0, z)};
        }

        // A closed outline in the facade plane y.
        Points FacadeRect(double x0, double z0, double x1, double z1, double y)
        {
            return {Vector3d(x0, y, z0), Vector3d(x1, y, z0), Vector3d(x1, y, z1), Vector3d(x0, y, z1),
                    Vector3d(x0, y, z0)};
        }

        // The element id is put on the node itself, in addition to the one the callers set on the
        // whole shape. The node belongs to the shape once it is added, and points is taken by
        // value so that callers can hand over a temporary or move a list in.
        void AddNode(IGraphicsElementShape& shape, int64_t elementId, int64_t styleId, int64_t materialId, Points points)
        {
            OwnerPtr<IGraphicsNode> node = Made(IGraphicsNode::Create());
            node->SetElementId(ElementId(elementId));
            node->SetGraphicsStyleId(ElementId(styleId));
            node->SetGraphicsMaterialId(ElementId(materialId));
            node->SetPolylinePoints(std::move(points));
            shape.AddChild(std::move(node));
        }

        // Coordinates along and across a wall, turned into plan coordinates.
        struct WallFrame
        {
            // True for a wall parallel to x. At then keeps (along, across) as (x, y); for a wall
            // parallel to y it swaps them, so (100, 0) becomes x 0, y 100. The drawing code can
            // treat both directions alike.
            bool alongX;
            double z;
            Vector3d At(double along, double across) const
            {
                return alongX ? Vector3d(along, across, z) : Vector3d(across, along, z);
            }
            Points Rect(double a0, double c0, double a1, double c1) const
            {
                // Swapping the axes mirrors the outline, so the corners of a wall along y run the
                // opposite way round from those of a wall along x.
                return {At(a0, c0), At(a1, c0), At(a1, c1), At(a0, c1), At(a0, c0)};
            }
        };

        // Columns, plus slabs, plus two elements for each wall, since every wall comes with one
        // opening. For 5 by 3 bays that is 24 + 15 + 2 * (20 + 18) = 115. It must stay in step
        // with the loops in the constructor, which uses it to choose the grid and to reserve the
        // list.
        int PerStorey(int nx, int ny)
        {
            return (nx + 1) * (ny + 1) + nx * ny + 2 * (nx * (ny + 1) + (nx + 1) * ny);
        }
    }

    const wchar_t* const WindowFamily::kName = L"窗";
    const wchar_t* const SampleProject::kProjectPath = L"D:/项目/办公楼.zprj";
    const wchar_t* const SampleProject::kFamilyPath = L"D:/族/窗.zfam";

    // The family's own size with one mullion, that is two panes.
    OwnerPtr<IGraphicsElementShape> WindowFamily::MakeShape(const Vector3d& insertion, double wallThickness)
    {
        return MakeShape(insertion, wallThickness, kWidth, kHeight, 1);
    }

    // Draws the window centred on the insertion point in x and y, with its lower edge at the
    // insertion height. The width runs along x, so the result fits a wall parallel to x, such as
    // the south facade.
    OwnerPtr<IGraphicsElementShape> WindowFamily::MakeShape(const Vector3d& insertion, double depth, double width,
                                                            double height, int mullions)
    {
        const double x0 = insertion.GetX() - width / 2;
        const double x1 = insertion.GetX() + width / 2;
        const double y = insertion.GetY();
        const double front = y - depth / 2;
        const double back = y + depth / 2;
        const double z0 = insertion.GetZ();
        const double z1 = z0 + height;
        const double f = kFrame;
        // One pane more than mullions: 0 gives a single pane, 1 gives two. A negative count still
        // gives one pane, which also keeps the divisions below away from zero.
        const int panes = std::max(1, mullions + 1);
        OwnerPtr<IGraphicsElementShape> shape = Made(IGraphicsElementShape::Create());
        // Only the points are set on these nodes. Element id, style and material are left for
        // whoever uses the shape; ReplaceEditedWindow sets all three.
        auto add = [&shape](Points points) {
            OwnerPtr<IGraphicsNode> node = Made(IGraphicsNode::Create());
            node->SetPolylinePoints(std::move(points));
            shape->AddChild(std::move(node));
        };
        // The frame, front and back, with the glass between them and a mullion.
        add(FacadeRect(x0, z0, x1, z1, front));
        add(FacadeRect(x0, z0, x1, z1, back));
        for (int k = 0; k < panes; ++k)
        {
            // The outermost panes stop a full frame width inside the window, the inner edges half
            // a frame width from the dividing line. For a width of 1500 and two panes the division
            // is at x0 + 750, and the glass leaves one frame width f free around it for the
            // mullion.
            const double left = k == 0 ? x0 + f : x0 + width * k / panes + f / 2;
            const double right = k == panes - 1 ? x1 - f : x0 + width * (k + 1) / panes - f / 2;
            add(FacadeRect(left, z0 + f, right, z1 - f, y));
        }
        // Sill and head, seen in plan.
        add(PlanRect(x0, front, x1, back, z0));
        // The upper outline lies in front of the wall face: it projects by one frame width and
        // reaches the same distance past both sides.
        add(PlanRect(x0 - f, front - f, x1 + f, front, z1));
        return shape;
    }

    // Picks the storey count and grid from the requested size, then creates elements and finally
    // views. The request is a target, not a promise: it is first limited to 1 up to kMaxElements,
    // and the nearest whole grid is taken, which may hold more or fewer elements. A request of 1
    // gives two storeys of one bay, 2 * 13 = 26 elements.
    SampleProject::SampleProject(int requestedElements)
    {
        const int wanted = std::max(1, std::min(requestedElements, kMaxElements));
        // Integer division adds a storey for each full 15000 elements: 14999 stays at 2, 15000
        // gives 3, and from 90000 on the limit of 8 holds.
        m_storeys = wanted <= 1500 ? 2 : std::min(8, 2 + wanted / 15000);
        // The grid (about 5 by 3 in proportion) whose building comes closest to the wanted size.
        long best = -1;
        for (int nx = 1; nx <= 2000; ++nx)
        {
            const int base = std::max(1, static_cast<int>(std::lround(nx * 0.6)));
            // Tries one bay less and one more than the rounded 0.6 proportion, but at least one.
            // For nx = 5 the base is 3 and ny runs from 2 to 4; for nx = 1 only 1 and 2 are tried.
            for (int ny = std::max(1, base - 1); ny <= base + 1; ++ny)
            {
                const long total = static_cast<long>(m_storeys) * PerStorey(nx, ny);
                const long miss = std::labs(total - wanted);
                // A negative best means that nothing has been tried yet, so the first grid is
                // accepted whatever its miss. The strict comparison keeps the earlier, narrower
                // grid on a tie. A request of 230 stops improving at 5 by 3, which hits 2 * 115
                // exactly.
                if (best < 0 || miss < best)
                {
                    best = miss;
                    m_baysX = nx;
                    m_baysY = ny;
                }
            }
            // The smallest grid for this nx is already more than twice the wanted size. Wider ones
            // only grow, so none of them can come closer.
            if (static_cast<long>(m_storeys) * PerStorey(nx, base - 1 > 0 ? base - 1 : 1) > 2L * wanted)
                break;
        }

        // Ids run on without gaps through all storeys in the order of creation, so the same
        // request gives the same ids each time.
        int64_t nextId = 1001;
        const int nx = m_baysX;
        const int ny = m_baysY;
        m_elements.reserve(static_cast<size_t>(m_storeys) * static_cast<size_t>(PerStorey(nx, ny)));
        for (int s = 0; s < m_storeys; ++s)
        {
            const int16_t storey = static_cast<int16_t>(s);
            // In drawing order: slabs beneath, then walls with their openings, then columns.
            for (int j = 0; j < ny; ++j)
                for (int i = 0; i < nx; ++i)
                    m_elements.push_back({nextId++, ElementKind::Slab, false, false, storey, i, j});
            // Adds a wall and directly after it the opening in it, with the same grid indices, so
            // the opening's id is the wall's plus one. Outer walls get a window, inner walls a
            // door.
            auto addWall = [&](bool alongX, bool exterior, int i, int j) {
                m_elements.push_back({nextId++, ElementKind::Wall, alongX, exterior, storey, i, j});
                const ElementKind opening = exterior ? ElementKind::Window : ElementKind::Door;
                m_elements.push_back({nextId++, opening, alongX, exterior, storey, i, j});
            };
            for (int j = 0; j <= ny; ++j)
                for (int i = 0; i < nx; ++i)
                    addWall(true, j == 0 || j == ny, i, j);
            // The indices change roles here: for a wall along y, i is the grid line it stands on
            // and j the bay it spans. For the walls along x above it is the other way round.
            for (int i = 0; i <= nx; ++i)
                for (int j = 0; j < ny; ++j)
                    addWall(false, i == 0 || i == nx, i, j);
            for (int j = 0; j <= ny; ++j)
                for (int i = 0; i <= nx; ++i)
                    m_elements.push_back({nextId++, ElementKind::Column, false, false, storey, i, j});
        }
        // The window edited in place: the middle bay of the south facade, ground floor.
        for (const Element& element : m_elements)
            if (element.kind == ElementKind::Window && element.alongX && element.j == 0 && element.storey == 0 &&
                element.i == nx / 2)
                m_editingElementId = element.id;
        // The same conditions as for the window, so this is the wall around it. nx / 2 rounds down
        // and stays below nx, so a match exists even with a single bay. In a 5 by 3 grid i is 2,
        // which gives wall 1020 and window 1021.
        for (const Element& element : m_elements)
            if (element.kind == ElementKind::Wall && element.alongX && element.j == 0 && element.storey == 0 &&
                element.i == nx / 2)
                m_editedWallId = element.id;

        // Plans come first, so a view's index equals its storey, and the elevation takes the last
        // index, m_storeys.
        for (int s = 0; s < m_storeys; ++s)
        {
            ProjectView plan;
            plan.name = L"标高 " + std::to_wstring(s + 1);
            plan.viewType = L"FloorPlan";
            plan.builtInType = BuiltInViewType::FloorPlan;
            plan.storey = s;
            plan.origin = Vector3d(0, 0, s * kStoreyHeight);
            plan.viewDirection = Vector3d(0, 0, -1);
            // Right, up and view direction belong together: the right direction is the view
            // direction crossed with the up direction, here and in the elevation. Turning one of
            // them means turning another.
            plan.rightDirection = Vector3d(1, 0, 0);
            plan.upDirection = Vector3d(0, 1, 0);
            m_views.push_back(plan);
        }
        // No storey is assigned here. IsInView and the drawing code tell the elevation from the
        // plans by a negative storey, so that has to be the default of a ProjectView.
        ProjectView elevation;
        elevation.name = L"南立面";
        elevation.viewType = L"Elevation";
        elevation.builtInType = BuiltInViewType::Elevation;
        elevation.origin = Vector3d(0, -kExteriorWall, 0);
        elevation.viewDirection = Vector3d(0, 1, 0);
        elevation.rightDirection = Vector3d(1, 0, 0);
        elevation.upDirection = Vector3d(0, 0, 1);
        m_views.push_back(elevation);
    }

    size_t SampleProject::GetCount(ElementKind kind) const
    {
        return static_cast<size_t>(std::count_if(m_elements.begin(), m_elements.end(),
                                                 [kind](const Element& e) { return e.kind == kind; }));
    }

    size_t SampleProject::GetStyleCount() const { return sizeof kStyles / sizeof kStyles[0]; }
    size_t SampleProject::GetMaterialCount() const { return sizeof kMaterials / sizeof kMaterials[0]; }
    size_t SampleProject::GetCategoryCount() const { return sizeof kCategories / sizeof kCategories[0]; }

    Vector3d SampleProject::GetInsertionPoint() const
    {
        // The integer division is intended and must match the choice of the edited window in the
        // constructor: 5 bays give 2 * 6000 + 3000 = 15000, the middle of bay 2. The y of 0 is the
        // centre line of the south facade.
        const double cx = (m_baysX / 2) * kBay + kBay / 2;
        return Vector3d(cx, 0.0, WindowFamily::kSill);
    }

    double SampleProject::GetEditingWallThickness() const { return kExteriorWall; }

    // The one place that decides what a view content holds; GetElementsInView counts with the same
    // test, so the two agree.
    bool SampleProject::IsInView(const Element& element, const ProjectView& view) const
    {
        // The window being edited is left out of every view, because the family editor shows it
        // itself. MakeEditedWindowShape supplies it separately.
        if (element.id == m_editingElementId)
            return false;
        // Without this test the added column would pass as a facade column, since it is stored
        // with j = 0. A negative view.storey means the elevation.
        if (element.id == m_changes.addedColumn && view.storey < 0)
            return false; // it stands inside the building
        if (view.storey >= 0)
            return element.storey == view.storey;
        // The south facade: what stands on the first grid line along x.
        switch (element.kind)
        {
        case ElementKind::Column:
        case ElementKind::Slab:
            return element.j == 0;
        case ElementKind::Wall:
        // Walls along y also have elements with j = 0, those of the first bay, so the direction
        // has to be tested too.
        case ElementKind::Window:
        case ElementKind::Door:
            return element.alongX && element.j == 0;
        }
        return false;
    }

    size_t SampleProject::GetElementsInView(size_t view) const
    {
        if (view >= m_views.size())
            return 0;
        return static_cast<size_t>(std::count_if(m_elements.begin(), m_elements.end(), [&](const Element& e) {
            return IsInView(e, m_views[view]);
        }));
    }

    // Draws an element as seen from above. Changes recorded in m_changes are applied while drawing
    // and are not stored in the element, so the same element gives a different shape once
    // ApplyContextChanges has run.
    OwnerPtr<IGraphicsElementShape> SampleProject::MakePlanShape(const Element& e) const
    {
        OwnerPtr<IGraphicsElementShape> shape = Made(IGraphicsElementShape::Create());
        shape->SetElementId(ElementId(e.id));
        const double zf = e.storey * kStoreyHeight;
        const double cut = zf + kCutHeight;
        const double xi = e.i * kBay;
        const double yj = e.j * kBay;
        const double c = kColumn / 2;
        switch (e.kind)
        {
        case ElementKind::Column:
        {
            // The column added while the family is open stands in the middle of its bay.
            const double shift = e.id == m_changes.addedColumn ? kBay / 2 : 0.0;
            // Column (1, 0) covers x from 5800 to 6200. The added one has indices 0, 0 and is
            // shifted by 3000 both ways, to the centre of the first bay.
            AddNode(*shape, e.id, kColumnCut, kConcrete,
                    PlanRect(xi + shift - c, yj + shift - c, xi + shift + c, yj + shift + c, cut));
            break;
        }
        case ElementKind::Slab:
            AddNode(*shape, e.id, kSlabStyle, kConcrete, PlanRect(xi, yj, xi + kBay, yj + kBay, zf));
            break;
        case ElementKind::Wall:
        case ElementKind::Window:
        case ElementKind::Door:
        {
            const WallFrame frame{e.alongX, cut};
            // Walls run from column face to column face, not between grid points: in bay 0 from
            // 200 to 5800, with the middle at 3000.
            const double start = (e.alongX ? xi : yj) + c;
            const double end = (e.alongX ? xi : yj) + kBay - c;
            // The offset is subtracted, so the moved south wall goes to y = -100, away from the
            // building.
            const double line = (e.alongX ? yj : xi) - (e.id == m_changes.movedWall ? m_changes.wallOffset : 0.0);
            const double t = (e.exterior ? kExteriorWall : kInteriorWall) / 2;
            const double mid = (start + end) / 2;
            // Half the opening's width, so the opening runs from mid - gap to mid + gap: for a
            // door in bay 0, from 2550 to 3450. The edited wall is tested first, because it is an
            // outer wall as well and would otherwise take the ordinary window width.
            const double gap = (e.id == m_editedWallId ? EditedOpening::kWidth
                                : e.exterior           ? WindowFamily::kWidth
                                                       : kDoorWidth) /
                               2;
            if (e.kind == ElementKind::Wall)
            {
                // A wall is two separate pieces with the opening left free between them. The
                // window or door that fills it is an element of its own.
                AddNode(*shape, e.id, kWallCut, kBrick, frame.Rect(start, line - t, mid - gap, line + t));
                AddNode(*shape, e.id, kWallCut, kBrick, frame.Rect(mid + gap, line - t, end, line + t));
            }
            else if (e.kind == ElementKind::Window)
            {
                AddNode(*shape, e.id, kWindowFrame, kSteel, frame.Rect(mid - gap, line - t, mid + gap, line + t));
                // The glass is two open lines, 25 to either side of the wall's centre line, and
                // not closed outlines like the frame.
                for (double offset : {-25.0, 25.0})
                    AddNode(*shape, e.id, kGlass, kGlassMaterial,
                            {frame.At(mid - gap + WindowFamily::kFrame, line + offset),
                             frame.At(mid + gap - WindowFamily::kFrame, line + offset)});
            }
            else
            {
                AddNode(*shape, e.id, kDoorStyle, kWood, frame.Rect(mid - gap, line - t, mid + gap, line + t));
                // The leaf, open, and its swing: a quarter circle about the hinge.
                const double hinge = mid - gap;
                // The leaf starts at the wall face on the side of greater across values. It stands
                // at a right angle to the wall, 40 thick and as long as the opening is wide, 900.
                const double face = line + t;
                AddNode(*shape, e.id, kDoorStyle, kWood,
                        frame.Rect(hinge, face, hinge + 40.0, face + 2 * gap));
                Points swing;
                for (int k = 0; k <= 12; ++k)
                {
                    // Twelve steps of 7.5 degrees, so 13 points. The arc starts where the closed
                    // leaf would end, at hinge + 900 on the wall face, and finishes at the tip of
                    // the open leaf.
                    const double angle = k * (3.14159265358979323846 / 2) / 12;
                    swing.push_back(frame.At(hinge + 2 * gap * std::cos(angle), face + 2 * gap * std::sin(angle)));
                }
                AddNode(*shape, e.id, kDoorStyle, kWood, std::move(swing));
            }
            break;
        }
        }
        return shape;
    }

    // Draws an element as seen from the south, with x to the right and z up. It uses only i and
    // the storey for the position, so it relies on IsInView having let through nothing but
    // elements on the first grid line.
    OwnerPtr<IGraphicsElementShape> SampleProject::MakeElevationShape(const Element& e) const
    {
        OwnerPtr<IGraphicsElementShape> shape = Made(IGraphicsElementShape::Create());
        shape->SetElementId(ElementId(e.id));
        const double zf = e.storey * kStoreyHeight;
        const double top = zf + kStoreyHeight - kSlab;
        const double xi = e.i * kBay;
        const double c = kColumn / 2;
        // The outer face of the south wall: -150 normally, and -250 once the wall has been moved
        // by 100.
        const double front = -kExteriorWall / 2 - (e.id == m_changes.movedWall ? m_changes.wallOffset : 0.0);
        const double mid = xi + kBay / 2;
        const double w = WindowFamily::kWidth / 2;
        const double sill = zf + WindowFamily::kSill;
        const double head = sill + WindowFamily::kHeight;
        const bool edited = e.id == m_editedWallId;
        switch (e.kind)
        {
        case ElementKind::Column:
            // The column face lies at -200, which is 50 in front of an unmoved wall.
            AddNode(*shape, e.id, kFacade, kConcrete, FacadeRect(xi - c, zf, xi + c, top, -c));
            break;
        case ElementKind::Slab:
            // The slab shows as a band above the storey's walls: these end at 3300 on the ground
            // floor and the band fills 3300 to 3500.
            AddNode(*shape, e.id, kSlabStyle, kConcrete, FacadeRect(xi, top, xi + kBay, top + kSlab, 0.0));
            break;
        case ElementKind::Wall:
            // The wall face around its window opening.
            AddNode(*shape, e.id, kFacade, kBrick,
                    {Vector3d(xi + c, front, zf), Vector3d(xi + kBay - c, front, zf),
                     Vector3d(xi + kBay - c, front, top), Vector3d(xi + c, front, top), Vector3d(xi + c, front, zf)});
            // The opening is drawn as a second outline on the wall face. For the edited wall it
            // takes the size in EditedOpening, starting from the same sill, so the wall already
            // fits the changed window.
            if (edited)
                AddNode(*shape, e.id, kFacade, kBrick,
                        FacadeRect(mid - EditedOpening::kWidth / 2, sill, mid + EditedOpening::kWidth / 2,
                                   sill + EditedOpening::kHeight, front));
            else
                AddNode(*shape, e.id, kFacade, kBrick, FacadeRect(mid - w, sill, mid + w, head, front));
            break;
        case ElementKind::Window:
        {
            const double f = WindowFamily::kFrame;
            AddNode(*shape, e.id, kWindowFrame, kSteel, FacadeRect(mid - w, sill, mid + w, head, front));
            // Two panes, each keeping a full frame width to the outside and half of one to the
            // middle, the same division as WindowFamily::MakeShape makes for one mullion.
            AddNode(*shape, e.id, kGlass, kGlassMaterial, FacadeRect(mid - w + f, sill + f, mid - f / 2, head - f, 0.0));
            AddNode(*shape, e.id, kGlass, kGlassMaterial, FacadeRect(mid + f / 2, sill + f, mid + w - f, head - f, 0.0));
            break;
        }
        case ElementKind::Door:
            AddNode(*shape, e.id, kDoorStyle, kWood,
                    FacadeRect(mid - kDoorWidth / 2, zf, mid + kDoorWidth / 2, zf + kDoorHeight, front));
            break;
        }
        return shape;
    }

    // Path and family name are the same constants that MakeContent sends, so the request and the
    // content name the same family. The caller owns the result.
    OwnerPtr<EditFamilySharedContent> SampleProject::MakeEditFamilyRequest() const
    {
        OwnerPtr<EditFamilySharedContent> request(new EditFamilySharedContent());
        request->SetMainServiceGuid(L"6F1C2B7E-0D54-4C8A-9E3B-52A1D7C4E901");
        request->SetMainDocumentPath(kProjectPath);
        request->SetEditFamilyFilePath(kFamilyPath);
        request->SetFamilyName(WindowFamily::kName);
        return request;
    }

    // Describes the project without any geometry: views, categories, and where and what is being
    // edited. The shapes follow view by view from MakeViewContent, whose view names are the ones
    // sent here.
    OwnerPtr<InplaceEditSharedContent> SampleProject::MakeContent() const
    {
        OwnerPtr<InplaceEditSharedContent> content(new InplaceEditSharedContent());
        std::vector<OwnerPtr<InplaceEditSharedModelViewInfo>> infos;
        for (const ProjectView& view : m_views)
        {
            OwnerPtr<InplaceEditSharedModelViewInfo> info(
                new InplaceEditSharedModelViewInfo(view.viewType, view.name, view.builtInType));
            info->SetOrigin(view.origin);
            info->SetViewDirection(view.viewDirection);
            info->SetRightDirection(view.rightDirection);
            info->SetUpDirection(view.upDirection);
            // Only plans get a work plane, horizontal at their own floor level; the elevation is
            // sent without one.
            if (view.storey >= 0)
                info->SetWorkPlane(Made(IPlane::Create(view.origin, Vector3d(0, 0, 1))));
            infos.push_back(std::move(info));
        }
        content->SetViewInfos(std::move(infos));
        std::vector<InplaceEditSharedCategoryInfo> categories;
        for (const CategoryDef& def : kCategories)
        {
            InplaceEditSharedCategoryInfo category;
            category.SetCategoryUid(CategoryUid(def.kind));
            category.SetStyleId(ElementId(def.styleId));
            category.SetMaterialId(ElementId(def.materialId));
            categories.push_back(category);
        }
        content->SetCategoryInfos(categories);
        content->SetInsertionPoint(GetInsertionPoint());
        content->SetDefaultCommand(L"Family.EditInPlace");
        content->SetEditingElementId(GetEditingElementId());
        content->SetCategoryId(CategoryUid(ElementKind::Window));
        content->SetEditFamilyFilePath(kFamilyPath);
        content->SetFamilyName(WindowFamily::kName);
        // The first view is the ground floor plan. The constructor makes at least two plans, so
        // the list is not empty here.
        content->SetCurrentViewName(m_views.front().name);
        content->SetProjectAppPort(52100);
        return content;
    }

    // Goes back from an id to a display name by building each known category's id and comparing.
    // An id that matches none gives the last, general name.
    std::wstring SampleProject::CategoryName(const UniIdentity& categoryUid)
    {
        // Indexed by the number of the kind and not by the position in kCategories. The names
        // stand for column, slab, wall, window and door, and ElementKind has to be numbered in
        // that order.
        static const wchar_t* const kNames[] = {L"柱", L"楼板", L"墙", L"窗", L"门"};
        for (const CategoryDef& def : kCategories)
            if (CategoryUid(def.kind) == categoryUid)
                return kNames[static_cast<size_t>(def.kind)];
        return L"其他";
    }

    // Assembles one view in full: camera, element shapes, then just those styles and materials the
    // shapes refer to. The two sets are optional and are added to, not cleared, so a caller can
    // pass the same ones for several views and end up with the ids used in all of them.
    OwnerPtr<InplaceEditSharedViewContent> SampleProject::MakeViewContent(size_t viewIndex, std::set<int64_t>* styleIds,
                                                                          std::set<int64_t>* materialIds) const
    {
        OwnerPtr<InplaceEditSharedViewContent> content(new InplaceEditSharedViewContent());
        // An unknown index gives a content without name, camera or elements, not a null pointer.
        if (viewIndex >= m_views.size())
            return content;
        const ProjectView& view = m_views[viewIndex];
        content->SetViewName(view.name);

        OwnerPtr<InplaceEditSharedCameraInfo> camera(new InplaceEditSharedCameraInfo());
        const double width = m_baysX * kBay;
        const double depth = m_baysY * kBay;
        camera->SetType(1); // orthographic
        if (view.storey >= 0)
        {
            // Centred over the building and a tenth larger than it. With 5 by 3 bays, 30000 by
            // 18000, the window is 19800 high and, through the aspect ratio, 33000 wide.
            camera->SetPosition(Vector3d(width / 2, depth / 2, view.origin.GetZ() + 50000.0));
            camera->SetOrthoWindowHeight(depth * 1.1);
            camera->SetAspectRatio(width / depth);
        }
        else
        {
            // The same from the south with a fifth to spare: two storeys are 7000 high, so the
            // camera sits at height 3500 and sees 8400 by 36000 for a width of 30000.
            camera->SetPosition(Vector3d(width / 2, -50000.0, m_storeys * kStoreyHeight / 2));
            camera->SetOrthoWindowHeight(m_storeys * kStoreyHeight * 1.2);
            camera->SetAspectRatio(width / (m_storeys * kStoreyHeight));
        }
        camera->SetDirection(view.viewDirection);
        camera->SetUpDirection(view.upDirection);
        camera->SetNearDist(1.0);
        camera->SetFarDist(200000.0);
        content->SetCameraInfo(std::move(camera));

        std::set<int64_t> styles;
        std::set<int64_t> materials;
        // A reference to the list inside content, so the elements are added in place. They keep
        // the order of m_elements, which is the drawing order.
        std::vector<OwnerPtr<InplaceEditSharedElementInfo>>& infos = content->GetSharedElementInfosFW();
        infos.reserve(GetElementsInView(viewIndex));
        for (const Element& element : m_elements)
        {
            if (!IsInView(element, view))
                continue;
            OwnerPtr<IGraphicsElementShape> shape =
                view.storey >= 0 ? MakePlanShape(element) : MakeElevationShape(element);
            // The ids are read off the finished nodes, so a style newly used in a drawing method
            // is picked up without a change here. It has to happen before the shape is moved into
            // info below.
            for (size_t n = 0; n < shape->GetChildCount(); ++n)
            {
                styles.insert(shape->GetChild(n)->GetGraphicsStyleId().AsInt64());
                materials.insert(shape->GetChild(n)->GetGraphicsMaterialId().AsInt64());
            }
            OwnerPtr<InplaceEditSharedElementInfo> info(new InplaceEditSharedElementInfo());
            info->SetCategoryUid(CategoryUid(element.kind));
            info->SetGRep(std::move(shape));
            infos.push_back(std::move(info));
        }

        if (styleIds)
            styleIds->insert(styles.begin(), styles.end());
        if (materialIds)
            materialIds->insert(materials.begin(), materials.end());
        // Every style and material the shapes use, converted from the project's data.
        for (const StyleDef& def : kStyles)
        {
            if (!styles.count(def.id))
                continue;
            OwnerPtr<IGraphicsStyleData> data = Made(IGraphicsStyleData::Create());
            data->SetProjectionLineColor(def.line);
            data->SetProjectionLineWidth(def.width);
            data->SetProjectionLineWidthMode(LineWidthMode::Pixel);
            data->SetSectionLineColor(def.line);
            data->SetSectionLineWidth(def.width);
            data->SetColor(def.fill);
            data->SetTransparency(def.transparency);
            content->AddStyleInfo(ElementId(def.id), data.get());
        }
        for (const MaterialDef& def : kMaterials)
        {
            if (!materials.count(def.id))
                continue;
            OwnerPtr<IGraphicsMaterialData> data = Made(IGraphicsMaterialData::Create());
            // The project's table is constant, so a changed material gets its new colour only
            // here, on the way out. Id, texture and the other values stay as they were.
            const Color diffuse = def.id == m_changes.changedMaterial ? Color(0xC8, 0x78, 0x3C) : def.diffuse;
            data->SetDiffuse(diffuse);
            data->SetAmbient(diffuse);
            data->SetTransparency(def.transparency);
            data->SetShininess(def.shininess);
            if (*def.texture)
            {
                data->SetDiffuseTextureEnabled(true);
                data->SetDiffuseTextureFilePath(def.texture);
            }
            content->AddMaterialInfo(ElementId(def.id), data.get());
        }
        return content;
    }

    // Plays the part of someone working on the project while the family is open: moves a wall,
    // removes a door, adds a column and recolours brick. Only the door and column change the
    // element list; the wall and the material are just recorded and take effect when shapes and
    // materials are next made.
    const ContextChanges& SampleProject::ApplyContextChanges()
    {
        // A wall id of zero or more shows that the changes were made before. Without this a second
        // call would remove another door, add another column and list the views twice.
        if (m_changes.movedWall >= 0)
            return m_changes;
        int64_t nextId = 1001;
        // Taken before the door goes, as one more than the highest id in use. A 5 by 3 grid with
        // two storeys ends at 1230, so the column becomes 1231.
        for (const Element& element : m_elements)
            nextId = std::max(nextId, element.id + 1);
        m_changes.elementsBefore = m_elements.size();
        m_changes.movedWall = m_editedWallId;
        m_changes.wallOffset = 100.0;
        // The first door in the list, in a 5 by 3 grid element 1027. A building of a single bay
        // has no inner walls and so no door; then nothing is removed and removedDoor keeps its
        // value.
        const auto door = std::find_if(m_elements.begin(), m_elements.end(),
                                       [](const Element& e) { return e.kind == ElementKind::Door && e.storey == 0; });
        if (door != m_elements.end())
        {
            // The id has to be read before erase, which makes the iterator invalid.
            m_changes.removedDoor = door->id;
            m_elements.erase(door);
        }
        m_changes.addedColumn = nextId;
        // The indices only name the bay; MakePlanShape moves the column to its middle. With a door
        // removed as well, the element count ends up where it was.
        m_elements.push_back({nextId, ElementKind::Column, false, false, 0, 0, 0});
        m_changes.changedMaterial = kBrick;
        // Every view shows the moved wall's storey or facade, or brick walls.
        for (size_t v = 0; v < m_views.size(); ++v)
            m_changes.changedViews.push_back(v);
        return m_changes;
    }

    bool SampleProject::HasElement(int64_t id) const
    {
        return std::any_of(m_elements.begin(), m_elements.end(), [id](const Element& e) { return e.id == id; });
    }

    // The ids a receiver should hold after getting all views: every element stands in the plan of
    // its storey, except the edited window. The answer follows the current list, so it changes
    // with ApplyContextChanges.
    std::vector<int64_t> SampleProject::GetSentElementIds() const
    {
        std::vector<int64_t> ids;
        for (const Element& element : m_elements)
            if (element.id != m_editingElementId)
                ids.push_back(element.id);
        return ids;
    }

    // The window that the view contents leave out, for drawing it in its place in the project. The
    // result is empty for an unknown view and for a view that would not show the window.
    OwnerPtr<IGraphicsElementShape> SampleProject::MakeEditedWindowShape(size_t viewIndex) const
    {
        const auto window = std::find_if(m_elements.begin(), m_elements.end(),
                                         [this](const Element& e) { return e.id == m_editingElementId; });
        if (viewIndex >= m_views.size() || window == m_elements.end())
            return OwnerPtr<IGraphicsElementShape>();
        // IsInView cannot be asked here, as it turns the edited window down in every view.
        const ProjectView& view = m_views[viewIndex];
        // The views that would show it, were it not the family being edited.
        const bool shown = view.storey >= 0 ? window->storey == view.storey : window->j == 0;
        if (!shown)
            return OwnerPtr<IGraphicsElementShape>();
        // Once a shape has been loaded it stands for the window in plans and elevation alike. A
        // copy is given out, because the caller owns the result and the stored shape is needed for
        // the other views.
        if (m_loadedWindow)
            return TransferOwnershipCast<IGraphicsElementShape>(m_loadedWindow->Clone());
        return view.storey >= 0 ? MakePlanShape(*window) : MakeElevationShape(*window);
    }

    // Takes over the shape and makes it the project's window from now on. The points are used as
    // they come, so they must already be in project coordinates.
    void SampleProject::ReplaceEditedWindow(OwnerPtr<IGraphicsElementShape> shape)
    {
        // An empty shape changes nothing; a window loaded earlier stays.
        if (!shape)
            return;
        shape->SetElementId(ElementId(m_editingElementId));
        for (size_t n = 0; n < shape->GetChildCount(); ++n)
            if (IGraphicsNode* node = shape->GetChildFw(n))
            {
                // Ids, style and material that came with the nodes are replaced by the project's
                // own, so that they refer to this window and to rows in the tables above. Children
                // for which GetChildFw gives null are passed over.
                node->SetElementId(ElementId(m_editingElementId));
                node->SetGraphicsStyleId(ElementId(kWindowFrame));
                node->SetGraphicsMaterialId(ElementId(kSteel));
            }
        m_loadedWindow = std::move(shape);
    }
}
