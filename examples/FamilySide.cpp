// The family editor's side of an in-place edit: receive the project application's messages, load
// the records, make the family document with its style/material map and in-place edit mode and
// one marked model view per project view, file the view contents, draw, save, and end the edit.
//
//   zt_example_family <message file> <output folder>
//
// It prints every shape each model view draws, and writes the family document to
// <output folder>/family.zfam (the folder is made when missing).

#include "ExampleMessages.h"

#include "IDocument.h"
#include "IEditMode.h"
#include "IElement.h"
#include "IGenericElement.h"
#include "IGraphicsElementShape.h"
#include "IGraphicsNode.h"
#include "IGraphicsStyle.h"
#include "IGraphicsStyleData.h"
#include "IModelView.h"
#include "InplaceEditModeBehavior.h"
#include "InplaceEditModelViewProjectData.h"
#include "InplaceEditProjectReference.h"
#include "InplaceEditProjectStyleMaterialMap.h"
#include "InplaceEditSharedContent.h"

#include <cstdio>
#include <exception>
#include <map>

using namespace varo;
using namespace example;

namespace
{
    // The kind of the family's own element (the host's own GUID for a window body).
    const GUID kWindowBody = {0x7C2E5A10u, 0x3D4B, 0x4C6A, {0x9E, 0x11, 0x20, 0x33, 0x44, 0x55, 0x66, 0x77}};
    // At most this many views are filed: the count comes from another process.
    const size_t kMaxViews = 64;

    struct Failure
    {
        int exitCode;
        std::string what;
    };

    std::string Hex(const Color& color)
    {
        char text[8];
        std::snprintf(text, sizeof text, "#%02x%02x%02x", color.GetRed(), color.GetGreen(), color.GetBlue());
        return text;
    }

    // Which project element each reference element stands for.
    using ProjectIds = std::map<int64_t, int64_t>;

    // Prints what a model view draws and keeps a copy, to compare with the document opened again.
    class PrintingDrawSink final : public IModelViewDrawSink
    {
    public:
        PrintingDrawSink(const IDocument& document, const IModelView& view, const ProjectIds* projectIds)
            : m_document(document), m_view(Utf8::Narrow(view.GetName())), m_projectIds(projectIds)
        {
        }
        void DrawShape(const IElement& element, const IGraphicsElementShape& shape) override
        {
            shapes.push_back(shape.Clone());
            if (!m_projectIds)
                return;
            const int64_t id = element.GetElementId().AsInt64();
            const auto project = m_projectIds->find(id);
            const std::string what = project == m_projectIds->end()
                                         ? "the family's own"
                                         : "stands for project element " + std::to_string(project->second);
            std::printf("drawn \"%s\": element %lld (%s), %zu polylines\n", m_view.c_str(), static_cast<long long>(id),
                        what.c_str(), shape.GetChildCount());
            for (size_t i = 0; i < shape.GetChildCount(); ++i)
                PrintNode(*shape.GetChild(i));
        }
        std::vector<OwnerPtr<IGraphicsNode>> shapes;

    private:
        // A node's points and the family style it is drawn with (the project's style, mapped).
        void PrintNode(const IGraphicsNode& node) const
        {
            const IElement* element = m_document.GetElement(node.GetGraphicsStyleId());
            const IGraphicsStyle* style = QueryObjectAs<IGraphicsStyle>(element);
            if (!style)
            {
                std::printf("  %zu points, no family style\n", node.GetPolylinePoints().size());
                return;
            }
            const OwnerPtr<IGraphicsStyleData> data = style->GetGraphicsStyleData();
            if (!data)
            {
                std::printf("  %zu points, style data not read\n", node.GetPolylinePoints().size());
                return;
            }
            std::printf("  %zu points, line %s width %g\n", node.GetPolylinePoints().size(),
                        Hex(data->GetProjectionLineColor()).c_str(), data->GetProjectionLineWidth());
        }
        const IDocument& m_document;
        std::string m_view;
        const ProjectIds* m_projectIds; // null: draw without printing
    };

    // The family document with the family's own element (the window's frame in plan, where the
    // project inserts it). Null on failure.
    OwnerPtr<IDocument> MakeFamilyDocument(const InplaceEditSharedContent& content, ElementId& ownElement)
    {
        OwnerPtr<IDocument> document = IDocument::CreateFamilyDocument(content.GetFamilyName());
        if (!document)
            return document;
        IGraphicsStyle* style = IGraphicsStyle::Create(document.get(), ElementCreationOptions::Normal);
        IGenericElement* window =
            IGenericElement::Create(document.get(), OwnerPtr<IExternalObject>(), kWindowBody,
                                    ElementCreationOptions::Normal, content.GetCategoryId().GetGuid(), true);
        if (!style || !window || !window->GetElementShapeComponentFw())
            return OwnerPtr<IDocument>();
        OwnerPtr<IGraphicsStyleData> data = IGraphicsStyleData::Create();
        if (!data)
            return OwnerPtr<IDocument>();
        data->SetProjectionLineColor(Color(0xD0, 0x1C, 0x8B));
        data->SetProjectionLineWidth(1.0);
        style->SetGraphicsStyleData(data.get());

        const Vector3d at = content.GetInsertionPoint();
        const double x = at.GetX(), y = at.GetY(), z = 1200.0;
        OwnerPtr<IGraphicsNode> frame = IGraphicsNode::Create();
        OwnerPtr<IGraphicsElementShape> shape = IGraphicsElementShape::Create();
        if (!frame || !shape)
            return OwnerPtr<IDocument>();
        frame->SetPolylinePoints({Vector3d(x - 750, y - 150, z), Vector3d(x + 750, y - 150, z),
                                  Vector3d(x + 750, y + 150, z), Vector3d(x - 750, y + 150, z),
                                  Vector3d(x - 750, y - 150, z)});
        frame->SetGraphicsStyleId(style->GetElementId());
        shape->SetElementId(window->GetElementId());
        shape->AddChild(std::move(frame));
        window->GetElementShapeComponentFw()->SetShape(std::move(shape));
        ownElement = window->GetElementId();
        return document;
    }

    // The in-place edit: the style/material map, the edit mode (activated, editing the family's
    // own element) and one model view per project view, marked as showing project data.
    bool StartInplaceEdit(IDocument* document, const InplaceEditSharedContent& content, const ElementId& ownElement,
                          std::vector<IModelView*>& projectViews)
    {
        if (!InplaceEditProjectStyleMaterialMap::Create(document))
            return false;
        IEditMode* mode = InplaceEditModeBehavior::Create(document);
        if (!mode)
            return false;
        mode->SetEditingElementId(ownElement);
        if (!document->ActivateEditMode(mode))
            return false;
        InplaceEditModeBehavior* behavior = InplaceEditModeBehavior::GetFw(document);
        if (!behavior)
            return false;
        behavior->SetProjectAppPort(content.GetProjectAppPort());

        for (const OwnerPtr<InplaceEditSharedModelViewInfo>& info : content.GetViewInfos())
        {
            if (!info)
                return false;
            // Named as the project's view: the filed shapes are found by this name.
            IModelView* view = IModelView::Create(document, info->GetViewName(), info->GetBuiltInViewType());
            if (!view)
                return false;
            view->SetCamera(info->GetOrigin(), info->GetViewDirection(), info->GetUpDirection());
            // The marker: reference elements draw their project shapes in marked views only.
            if (!view->GetExternalDataComponentFw()->SetExternalData(
                    InplaceEditModelViewProjectData::GetClassId().AsWString(),
                    OwnerPtr<IExternalData>(new InplaceEditModelViewProjectData())))
                return false;
            InplaceEditModelViewProjectData::GetFw(view)->SetIsRequestingData(true);
            projectViews.push_back(view);
        }
        return true;
    }

    // Every model view drawn (printed when projectIds is given); the copies of the shapes, view
    // after view.
    std::vector<OwnerPtr<IGraphicsNode>> DrawAll(const IDocument& document, const ProjectIds* projectIds)
    {
        std::vector<OwnerPtr<IGraphicsNode>> shapes;
        for (const IModelView* view : document.GetModelViews())
        {
            PrintingDrawSink sink(document, *view, projectIds);
            document.DrawModelView(view, sink);
            for (OwnerPtr<IGraphicsNode>& shape : sink.shapes)
                shapes.push_back(std::move(shape));
        }
        return shapes;
    }

    bool SameShapes(const std::vector<OwnerPtr<IGraphicsNode>>& a, const std::vector<OwnerPtr<IGraphicsNode>>& b)
    {
        if (a.size() != b.size())
            return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (!a[i] || !b[i] || !a[i]->IsEqual(*b[i]))
                return false;
        return true;
    }

    bool Run(const std::filesystem::path& messageFile, const std::filesystem::path& outputFolder, Failure& failure)
    {
        PrintingSink sink;
        ScopedSink scoped(&sink);
        const auto fail = [&](int code, const std::string& what)
        {
            failure = {code, what};
            return false;
        };

        // Receive.
        std::string bytes, error;
        std::vector<OwnerPtr<ICommunicationProtocol>> messages;
        if (!ReadFileWhole(messageFile, bytes, error) || !ReadMessages(bytes, messages, error))
            return fail(kExitBadInput, error);
        if (messages.size() < 2 || messages.size() > kMaxViews + 1 ||
            messages[0]->GetProtocolHeader()->GetFunctionType() != kInplaceEditContent)
            return fail(kExitBadInput, "expected the in-place edit content and then its view contents");

        // Load.
        OwnerPtr<InplaceEditSharedContent> content = RecordOf<InplaceEditSharedContent>(*messages[0]);
        if (!content)
            return fail(kExitBadInput, "the first message holds no in-place edit content");
        std::vector<OwnerPtr<InplaceEditSharedViewContent>> viewContents;
        for (size_t i = 1; i < messages.size(); ++i)
        {
            if (messages[i]->GetProtocolHeader()->GetFunctionType() != kViewContent)
                return fail(kExitBadInput, "message " + std::to_string(i + 1) + " is not a view content");
            viewContents.push_back(RecordOf<InplaceEditSharedViewContent>(*messages[i]));
            if (!viewContents.back())
                return fail(kExitBadInput, "message " + std::to_string(i + 1) + " holds no view content");
        }

        // The family document, the map, the in-place edit mode and the marked model views.
        ElementId ownElement;
        OwnerPtr<IDocument> document = MakeFamilyDocument(*content, ownElement);
        std::vector<IModelView*> projectViews;
        if (!document || !StartInplaceEdit(document.get(), *content, ownElement, projectViews))
            return fail(kExitStepFailed, "the in-place edit could not be started");

        // File: every view content, styles and materials first, then its element infos. A
        // refused element info is warned about while filing goes on, so a strict host checks
        // that no warning came.
        const size_t warningsBefore = sink.Count();
        std::vector<int64_t> projectElements;
        for (OwnerPtr<InplaceEditSharedViewContent>& viewContent : viewContents)
        {
            for (const OwnerPtr<InplaceEditSharedElementInfo>& info : viewContent->GetSharedElementInfos())
                if (info && info->GetGRep())
                    projectElements.push_back(info->GetGRep()->GetElementId().AsInt64());
            if (!InplaceEditProjectReference::AddSharedViewContent(document.get(), viewContent.get()))
                return fail(kExitStepFailed, "a view content was not filed");
        }
        if (sink.Count() != warningsBefore)
            return fail(kExitStepFailed, "the view contents were filed with warnings");
        for (IModelView* view : projectViews)
            InplaceEditModelViewProjectData::GetFw(view)->SetIsRequestedData(true);

        // While the edit mode is active, the family's own element can be edited and the
        // reference elements cannot.
        size_t references = 0;
        for (const ElementId& id : document->GetAllElementIds())
            if (InplaceEditProjectReference::Get(document.get(), id))
            {
                ++references;
                if (document->IsElementEditable(id))
                    return fail(kExitStepFailed, "a reference element can be edited");
            }
        if (!InplaceEditModeBehavior::IsInEditMode(document.get()) || !document->IsElementEditable(ownElement))
            return fail(kExitStepFailed, "the in-place edit mode is not active");
        std::printf("filed %zu view contents as %zu reference elements\n", viewContents.size(), references);

        // Draw. The edit mode's registry tells which reference element stands for which project
        // element.
        ProjectIds projectIds;
        if (const InplaceEditModeBehavior* behavior = InplaceEditModeBehavior::Get(document.get()))
            for (int64_t projectId : projectElements)
                projectIds[behavior->GetReferenceElementId(projectId).AsInt64()] = projectId;
        const std::vector<OwnerPtr<IGraphicsNode>> drawn = DrawAll(*document, &projectIds);

        // Save, open again and draw again: the same shapes.
        std::vector<char> saved;
        std::wstring why;
        if (!document->SaveToBytes(saved, why))
            return fail(kExitStepFailed, "the family document could not be saved: " + Utf8::Narrow(why));
        // The file name is this host's own: a path sent by the other process never chooses it.
        std::error_code code;
        std::filesystem::create_directories(outputFolder, code);
        if (code)
            return fail(kExitStepFailed, "cannot make " + outputFolder.string() + ": " + code.message());
        const std::filesystem::path familyFile = outputFolder / "family.zfam";
        if (!WriteFileWhole(familyFile, std::string(saved.begin(), saved.end()), error))
            return fail(kExitStepFailed, error);
        std::string reread;
        if (!ReadFileWhole(familyFile, reread, error))
            return fail(kExitStepFailed, error);
        OwnerPtr<IDocument> reopened = IDocument::OpenFromBytes(reread.data(), reread.size(), why);
        if (!reopened)
            return fail(kExitStepFailed, "the saved family does not open: " + Utf8::Narrow(why));
        if (!SameShapes(drawn, DrawAll(*reopened, nullptr)))
            return fail(kExitStepFailed, "the family opened again draws other shapes");
        std::printf("saved %zu B to family.zfam; opened again, it draws the same %zu shapes\n", saved.size(),
                    drawn.size());

        // End the edit: the in-place edit mode leaves the stack, and the reference elements can
        // be edited (or deleted) again.
        if (!document->DeactivateTopEditMode() || InplaceEditModeBehavior::IsInEditMode(document.get()))
            return fail(kExitStepFailed, "the in-place edit could not be ended");
        std::printf("ended the in-place edit\n");
        return true;
    }
} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: zt_example_family <message file> <output folder>\n");
        return kExitUsage;
    }
    try
    {
        Failure failure{kExitOk, ""};
        if (!Run(argv[1], argv[2], failure))
        {
            std::fprintf(stderr, "family side: %s\n", failure.what.c_str());
            return failure.exitCode;
        }
        std::printf("family side: every step succeeded\n");
        return kExitOk;
    }
    catch (const std::exception& e)
    {
        std::fprintf(stderr, "family side: %s\n", e.what());
        return kExitStepFailed;
    }
    catch (...)
    {
        std::fprintf(stderr, "family side: stopped by an unknown exception\n");
        return kExitStepFailed;
    }
}
