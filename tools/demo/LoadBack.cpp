/*
 * Brings the window of a saved family file back into the sample project and draws the project
 * before and after. LoadFamilyBack reads the file, ReadFamilyGeometry opens it as a document and
 * returns a checked copy of the element's shape, and the project then takes that copy in place of
 * its own window. DrawProjectView gathers shapes and pens for one view, and ProjectPicture::Write
 * turns them into SVG. The "before" pictures have to be drawn first, because the replacement
 * changes the project they are drawn from.
 */
#include "LoadBack.h"

#include "DemoFiles.h"
#include "FamilyDocument.h"

#include "IDocument.h"
#include "IEditMode.h"
#include "IElement.h"
#include "IGraphicsStyleData.h"
#include "InplaceEditModeBehavior.h"
#include "InplaceEditSharedContent.h"
#include "Utf8.h"

#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <utility>

namespace ztdemo
{
    using namespace varo;

    namespace
    {
        // Whether every point of the node and its children is finite, counting nodes and points.
        bool IsSound(const IGraphicsNode& node, size_t& nodes, size_t& points, int depth)
        {
            // The counters are shared by the whole recursion, so the limits hold for the tree and
            // not per node. The root has depth 0, so nodes down to depth 16 are accepted; the
            // depth limit also bounds the recursion.
            if (++nodes > kMaxWindowNodes || depth > 16)
                return false;
            const Vector3dSpan polyline = node.GetPolylinePoints();
            points += polyline.size();
            // Checked before the points are visited, so an oversized polyline is rejected without
            // walking through it.
            if (points > kMaxWindowPoints)
                return false;
            for (const Vector3d& p : polyline)
                if (!std::isfinite(p.GetX()) || !std::isfinite(p.GetY()) || !std::isfinite(p.GetZ()))
                    return false;
            for (size_t i = 0; i < node.GetChildCount(); ++i)
            {
                const IGraphicsNode* child = node.GetChild(i);
                // A missing child makes the whole shape unsound, and the first failure ends the
                // walk at every level above.
                if (!child || !IsSound(*child, nodes, points, depth + 1))
                    return false;
            }
            return true;
        }

        // Right-handed vector product. Order matters: view direction (0,1,0) with up (0,0,1) gives
        // right (1,0,0), while swapped arguments would mirror the picture.
        Vector3d Cross(const Vector3d& a, const Vector3d& b)
        {
            return Vector3d(a.GetY() * b.GetZ() - a.GetZ() * b.GetY(), a.GetZ() * b.GetX() - a.GetX() * b.GetZ(),
                            a.GetX() * b.GetY() - a.GetY() * b.GetX());
        }

        // Used in picture file names. Storeys count from 0 and a negative one marks an elevation,
        // so storey 0 becomes "floor-plan-1".
        std::string ViewKind(const ProjectView& view)
        {
            return view.storey >= 0 ? "floor-plan-" + std::to_string(view.storey + 1) : "elevation";
        }
    } // namespace

    OwnerPtr<IGraphicsElementShape> ReadFamilyGeometry(const std::vector<char>& bytes, std::string& error)
    {
        // Returns null with error set on each failure. The file is not trusted to hold a family:
        // the edit mode, the element it names and the element's geometry are tested in turn.
        std::wstring why;
        // The limits the family side saved with, so that what it saved opens here.
        OwnerPtr<IDocument> family =
            IDocument::OpenFromBytes(bytes.data(), bytes.size(), why, FamilyDocument::FileOptions());
        if (!family)
        {
            error = "the saved family does not open: " + Utf8::Narrow(why);
            return OwnerPtr<IGraphicsElementShape>();
        }
        const IEditMode* mode =
            IEditMode::Get(static_cast<const IDocument*>(family.get()), InplaceEditModeBehavior::InplaceEditModeType);
        const IElement* element = mode ? family->GetElement(mode->GetEditingElementId()) : nullptr;
        if (!element)
        {
            error = "the saved family names no family element of an in-place edit";
            return OwnerPtr<IGraphicsElementShape>();
        }
        const IElementShapeComponent* component = element->GetElementShapeComponent();
        const IGraphicsElementShape* shape = component ? component->GetShape() : nullptr;
        size_t nodes = 0;
        size_t points = 0;
        if (!shape || shape->GetChildCount() == 0)
        {
            error = "the saved family's element has no geometry";
            return OwnerPtr<IGraphicsElementShape>();
        }
        if (!IsSound(*shape, nodes, points, 0))
        {
            error = "the saved family's element has geometry that is not finite or too large for a window";
            return OwnerPtr<IGraphicsElementShape>();
        }
        // The shape belongs to the document opened above, which is destroyed on return, so the
        // caller gets a copy of its own.
        return TransferOwnershipCast<IGraphicsElementShape>(shape->Clone());
    }

    std::string ProjectPicture::Write() const
    {
        const PenOf penOf = [this](const ElementId& id)
        {
            // The first pen listed for an id wins. A style without an entry is drawn with a
            // default Pen, which is also what DrawProjectView counts on when it leaves out styles
            // that have no data.
            for (const auto& entry : pens)
                if (entry.first == id.AsInt64())
                    return entry.second;
            return Pen();
        };
        return WriteSvg(view, drawing, penOf);
    }

    ProjectPicture DrawProjectView(const SampleProject& project, size_t viewIndex)
    {
        ProjectPicture picture;
        // The index is not checked here; it must be below the number of views.
        const ProjectView& view = project.GetViews()[viewIndex];
        picture.view.title = view.name;
        picture.view.up = view.upDirection;
        picture.view.right = Cross(view.viewDirection, view.upDirection);
        picture.view.plan = view.storey >= 0;
        OwnerPtr<InplaceEditSharedViewContent> content = project.MakeViewContent(viewIndex);
        // The legend names each style by the categories of the elements drawn with it.
        std::map<int64_t, std::set<std::string>> styleCategories;
        for (const auto& info : content->GetSharedElementInfosFW())
        {
            OwnerPtr<IGraphicsElementShape> shape = info ? info->FetchGRep() : OwnerPtr<IGraphicsElementShape>();
            if (shape)
            {
                const std::string category = Utf8::Narrow(SampleProject::CategoryName(info->GetCategoryUid()));
                // Filled while the shapes are collected, because the pens further down take their
                // legend labels from it. The set removes duplicates and keeps the names sorted.
                for (const ElementId& used : shape->GetReferencedElementIds())
                    styleCategories[used.AsInt64()].insert(category);
                // Read before the shape is moved into the list, since the pointer is empty
                // afterwards.
                const ElementId id = shape->GetElementId();
                picture.drawing.shapes.push_back({id, false, std::move(shape)});
            }
        }
        if (OwnerPtr<IGraphicsElementShape> window = project.MakeEditedWindowShape(viewIndex))
        {
            const ElementId id = window->GetElementId();
            // The flag marks this shape as the family's window, unlike the project elements added
            // above with false.
            picture.drawing.shapes.push_back({id, true, std::move(window)});
        }
        for (const auto& style : content->GetStyleInfos())
        {
            if (!style)
                continue;
            const OwnerPtr<IGraphicsStyleData> data = style->GetAsGraphicsStyleData();
            if (!data)
                continue; // drawn with the default pen
            Pen pen;
            pen.line = data->GetProjectionLineColor();
            pen.width = data->GetProjectionLineWidth();
            pen.fill = data->GetColor();
            // Transparency is turned into its complement: 0.25 transparent becomes 0.75 opaque.
            pen.fillOpacity = 1.0 - data->GetTransparency();
            // Joins the category names with a separator between them. A style that none of the
            // collected elements refers to gets an empty label.
            for (const std::string& name : styleCategories[style->GetStyleId().AsInt64()])
                pen.label += (pen.label.empty() ? "" : "、") + name;
            picture.pens.emplace_back(style->GetStyleId().AsInt64(), pen);
        }
        picture.view.subtitle =
            Utf8::Widen(std::to_string(picture.drawing.shapes.size()) +
                        " project elements as the project application draws them; the window " +
                        (project.HasLoadedWindow() ? "loaded back from the family" : "as inserted"));
        return picture;
    }

    StageFigure LoadFamilyBack(SampleProject& project, const std::string& outDir, const std::string& familyFile,
                               std::vector<std::string>& pictures, std::vector<std::string>* titles)
    {
        Stopwatch clock;
        StageFigure stage{"load back", "project", 0.0, 0, "", false};
        // Shared exit for failures: it records the time spent so far and the reason, and ok keeps
        // its initial false.
        auto fail = [&](const std::string& why)
        {
            stage.ms = clock.ElapsedMs();
            stage.note = why;
            return stage;
        };

        // The family side names the file; only a file directly inside the output folder is read.
        namespace fs = std::filesystem;
        const fs::path dir = fs::path(outDir).lexically_normal();
        const fs::path file = fs::path(familyFile).lexically_normal();
        // Both paths are normalised first, so "out/./a" has the parent "out" and passes, while
        // "out/../a" becomes "a" and fails. outDir has to come without a trailing separator,
        // because "out/" and "out" compare as different paths.
        if (familyFile.empty() || file.parent_path() != dir || file.filename().empty() || file.filename() == "." ||
            file.filename() == "..")
            return fail("the journal names no family file in the output folder");
        std::vector<char> bytes;
        std::string readError;
        if (!ReadInputFile(file, kMaxFamilyFileBytes, bytes, readError))
            return fail("the saved family cannot be read: " + readError);
        stage.bytes = bytes.size();
        std::string error;
        OwnerPtr<IGraphicsElementShape> window = ReadFamilyGeometry(bytes, error);
        bytes.clear();
        if (!window)
            return fail(error);

        // The views that show the window, before and after it is replaced.
        std::vector<size_t> views;
        // Collected once, ahead of the replacement, so that both passes draw the same views and
        // the pictures can be compared pair by pair.
        for (size_t v = 0; v < project.GetViews().size(); ++v)
            if (project.MakeEditedWindowShape(v))
                views.push_back(v);
        uint64_t written = 0;
        for (const char* when : {"before", "after"})
        {
            // The window is moved away here, which works because the "after" pass runs once. A
            // write failure later in that pass returns with the project already holding the loaded
            // window.
            if (std::string(when) == "after")
                project.ReplaceEditedWindow(std::move(window));
            for (size_t v : views)
            {
                const std::string text = DrawProjectView(project, v).Write();
                const fs::path picture =
                    dir / ("view-" + std::string(when) + "-load-back-" + ViewKind(project.GetViews()[v]) + ".svg");
                std::string writeError;
                if (!WriteOutputFile(picture, text, writeError))
                    return fail("the picture " + picture.filename().string() + " cannot be written: " + writeError);
                written += text.size();
                pictures.push_back(picture.string());
                // Titles are optional; when wanted, one is added right after its picture so that
                // both lists grow in step.
                if (titles)
                    titles->push_back(Utf8::Narrow(project.GetViews()[v].name) + " (the project, " + when +
                                      " the family is loaded back)");
            }
        }
        stage.ms = clock.ElapsedMs();
        stage.ok = true;
        stage.note = "the family opened from " + file.filename().string() + "; its window replaced the project's; " +
                     std::to_string(views.size()) + " project views drawn before and after (" + FormatBytes(written) +
                     " SVG)";
        return stage;
    }
} // namespace ztdemo
