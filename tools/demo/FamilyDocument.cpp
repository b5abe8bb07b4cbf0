#include "FamilyDocument.h"
#include "DemoReports.h"

#include "SampleProject.h"

#include "IEditMode.h"
#include "IElement.h"
#include "IGenericElement.h"
#include "IGraphicsElementShape.h"
#include "IGraphicsStyle.h"
#include "IGraphicsStyleData.h"
#include "IModelView.h"
#include "InplaceEditModeBehavior.h"
#include "InplaceEditModelViewProjectData.h"
#include "InplaceEditProjectReference.h"
#include "InplaceEditProjectStyleMaterialMap.h"
#include "Utf8.h"

#include <algorithm>
#include <set>

namespace ztdemo
{
    using namespace varo;

    namespace
    {
        const wchar_t* const kFamilyViewName = L"前立面";
        // The kind of the family's own element (a window family's body).
        const GUID kWindowBodyGuid = {0x3E0B9A41u, 0x52C7, 0x4F18, {0x8A, 0x6D, 0x1C, 0x93, 0x7B, 0x20, 0xE5, 0x4F}};

        // A shape is a tree of nodes that each carry a style id, so the id is set on the node and
        // then on its descendants; setting only the root would leave the children's ids as they
        // were. Null children are skipped.
        void SetStyle(IGraphicsNode& node, const ElementId& styleId)
        {
            node.SetGraphicsStyleId(styleId);
            for (size_t i = 0; i < node.GetChildCount(); ++i)
                if (IGraphicsNode* child = node.GetChildFw(i))
                    SetStyle(*child, styleId);
        }

        // The operand order fixes the sign: Cross(a, b) is the negative of Cross(b, a), and
        // DrawModelViews relies on passing the view direction first to get a right vector rather
        // than a left one.
        Vector3d Cross(const Vector3d& a, const Vector3d& b)
        {
            return Vector3d(a.GetY() * b.GetZ() - a.GetZ() * b.GetY(), a.GetZ() * b.GetX() - a.GetX() * b.GetZ(),
                            a.GetX() * b.GetY() - a.GetY() * b.GetX());
        }

        // Copies what a model view draws.
        class CollectingSink : public IModelViewDrawSink
        {
        public:
            // The sink keeps a reference, so the drawing must outlive it and must not be moved
            // away while the view is being drawn.
            CollectingSink(Drawing& drawing, const ElementId& familyElement)
                : m_drawing(drawing), m_familyElement(familyElement)
            {
            }
            void DrawShape(const IElement& element, const IGraphicsElementShape& shape) override
            {
                // Cloning gives the drawing shapes of its own to keep. The clone arrives as a base
                // node pointer, so its ownership is then transferred to a shape pointer.
                OwnerPtr<IGraphicsNode> copy = shape.Clone();
                m_drawing.shapes.push_back({element.GetElementId(), element.GetElementId() == m_familyElement,
                                            TransferOwnershipCast<IGraphicsElementShape>(copy)});
            }

        private:
            Drawing& m_drawing;
            ElementId m_familyElement;
        };

        std::string Narrow(const std::wstring& text) { return Utf8::Narrow(text); }
    }

    // Takes over the document but does not set m_familyElement; Create and Open fill it in before
    // handing the object out.
    FamilyDocument::FamilyDocument(OwnerPtr<IDocument> document) : m_document(std::move(document)) {}

    std::unique_ptr<FamilyDocument> FamilyDocument::Create(const InplaceEditSharedContent& content, std::string& error)
    {
        OwnerPtr<IDocument> document = IDocument::CreateFamilyDocument(content.GetFamilyName());
        if (!document)
        {
            error = "no family document could be made";
            return nullptr;
        }
        std::unique_ptr<FamilyDocument> family(new FamilyDocument(std::move(document)));
        IDocument* doc = family->m_document.get();

        // The family's own style: the colour its body is drawn in.
        IGraphicsStyle* style = IGraphicsStyle::Create(doc, ElementCreationOptions::Normal);
        if (!style)
        {
            error = "the family's own style could not be made";
            return nullptr;
        }
        OwnerPtr<IGraphicsStyleData> data = Made(IGraphicsStyleData::Create());
        data->SetProjectionLineColor(Color(0xD0, 0x1C, 0x8B));
        data->SetProjectionLineWidth(2.5);
        data->SetColor(Color(0xF7, 0xD4, 0xE8));
        data->SetTransparency(0.3);
        style->SetGraphicsStyleData(data.get());

        // The family's own element: the window's body where the project inserts it.
        IGenericElement* body = IGenericElement::Create(doc, OwnerPtr<IExternalObject>(), kWindowBodyGuid,
                                                        ElementCreationOptions::Normal,
                                                        content.GetCategoryId().GetGuid(), true);
        if (!body || !body->GetElementShapeComponentFw())
        {
            error = "the family's own element could not be made";
            return nullptr;
        }
        OwnerPtr<IGraphicsElementShape> shape = WindowFamily::MakeShape(content.GetInsertionPoint(), 300.0);
        shape->SetElementId(body->GetElementId());
        SetStyle(*shape, style->GetElementId());
        body->GetElementShapeComponentFw()->SetShape(std::move(shape));
        family->m_familyElement = body->GetElementId();
        family->m_ownStyle = style->GetElementId();

        // The family's own model view: its front elevation, which shows no project data.
        IModelView* own = IModelView::Create(doc, kFamilyViewName, BuiltInViewType::Elevation);
        if (!own)
        {
            error = "the family's own model view could not be made";
            return nullptr;
        }
        own->SetCamera(Vector3d(0, -10000, 0), Vector3d(0, 1, 0), Vector3d(0, 0, 1));
        return family;
    }

    std::unique_ptr<FamilyDocument> FamilyDocument::Open(const std::string& path, std::string& error)
    {
        std::wstring why;
        OwnerPtr<IDocument> document = IDocument::OpenFromFile(Utf8::Widen(path), why, FileOptions());
        if (!document)
        {
            error = "the saved family does not open: " + Narrow(why);
            return nullptr;
        }
        std::unique_ptr<FamilyDocument> family(new FamilyDocument(std::move(document)));
        const IEditMode* mode = IEditMode::Get(static_cast<const IDocument*>(family->m_document.get()),
                                               InplaceEditModeBehavior::InplaceEditModeType);
        if (!mode)
        {
            error = "the saved family has no in-place edit mode";
            return nullptr;
        }
        family->m_familyElement = mode->GetEditingElementId();
        return family;
    }

    // Works in a fixed order: map, edit mode, then views. Steps completed before a failure are not
    // undone here, so after a false return the document may be only partly prepared.
    bool FamilyDocument::StartInplaceEdit(const InplaceEditSharedContent& content, std::string& error)
    {
        IDocument* doc = m_document.get();
        if (!InplaceEditProjectStyleMaterialMap::Create(doc))
        {
            error = "the style/material map could not be made";
            return false;
        }
        IEditMode* mode = InplaceEditModeBehavior::Create(doc);
        if (!mode)
        {
            error = "the in-place edit mode could not be made";
            return false;
        }
        // The element to edit is recorded before activation, so the mode already holds it when it
        // becomes active; Open later reads this value back.
        mode->SetEditingElementId(m_familyElement);
        if (!doc->ActivateEditMode(mode))
        {
            error = "the in-place edit mode could not be activated";
            return false;
        }
        if (InplaceEditModeBehavior* behavior = InplaceEditModeBehavior::GetFw(doc))
            behavior->SetProjectAppPort(content.GetProjectAppPort());

        // One model view per project view, named as the project's so the filed shapes are found,
        // each with the marker that makes reference elements draw their project shapes there.
        for (const auto& info : content.GetViewInfos())
        {
            if (!info)
                continue;
            IModelView* view = IModelView::Create(doc, info->GetViewName(), info->GetBuiltInViewType());
            if (!view)
            {
                error = "no model view could be made for " + Narrow(info->GetViewName());
                return false;
            }
            view->SetCamera(info->GetOrigin(), info->GetViewDirection(), info->GetUpDirection());
            OwnerPtr<IExternalData> marker(new InplaceEditModelViewProjectData());
            if (!view->GetExternalDataComponentFw()->SetExternalData(
                    InplaceEditModelViewProjectData::GetClassId().AsWString(), std::move(marker)))
            {
                error = "the project-data marker could not be attached to " + Narrow(info->GetViewName());
                return false;
            }
            // The marker pointer was moved away above, so the flag is set through a fresh lookup
            // on the view.
            if (InplaceEditModelViewProjectData* data = InplaceEditModelViewProjectData::GetFw(view))
                data->SetIsRequestingData(true);
            // Kept so that FinishFiling can flag the views made for the project and leave out the
            // family's own elevation.
            m_projectViews.push_back(view);
        }
        return true;
    }

    // Hands one received view content to the library to be filed in this document; a refusal is
    // reported with the view's name, so the caller can tell which of several failed.
    bool FamilyDocument::File(InplaceEditSharedViewContent& viewContent, std::string& error)
    {
        if (!InplaceEditProjectReference::AddSharedViewContent(m_document.get(), &viewContent))
        {
            error = "the view content " + Narrow(viewContent.GetViewName()) + " was not filed";
            return false;
        }
        return true;
    }

    bool FamilyDocument::FinishFiling(const std::vector<ElementId>& projectStyleIds,
                                      const std::vector<ElementId>& projectMaterialIds, FilingCounts& counts,
                                      std::string& error)
    {
        IDocument* doc = m_document.get();
        // The counts start from zero on each call and are complete before the checks below, so
        // they can be read even when the call returns false.
        counts = FilingCounts();
        ElementId someReference;
        for (const ElementId& id : doc->GetAllElementIds())
            if (InplaceEditProjectReference::Get(doc, id))
            {
                ++counts.referenceElements;
                // Overwritten on each hit, so the last reference found serves as the sample for
                // the editability check; with no references it stays invalid and that check is
                // skipped.
                someReference = id;
            }
        if (const InplaceEditProjectStyleMaterialMap* map = InplaceEditProjectStyleMaterialMap::Get(doc))
        {
            // A valid lookup adds 1 and an invalid one 0, so three ids of which two are mapped add
            // 2. Without a map both mapped counts stay 0.
            for (const ElementId& id : projectStyleIds)
                counts.stylesMapped += map->GetFamilyStyleId(id).IsValid();
            for (const ElementId& id : projectMaterialIds)
                counts.materialsMapped += map->GetFamilyMaterialId(id).IsValid();
        }
        for (const IModelView* view : doc->GetModelViews())
        {
            ++counts.modelViews;
            counts.markedViews += InplaceEditModelViewProjectData::Get(view) != nullptr;
        }
        for (IModelView* view : m_projectViews)
            if (InplaceEditModelViewProjectData* data = InplaceEditModelViewProjectData::GetFw(view))
                data->SetIsRequestedData(true);
        // The checks from here on state what the edit relies on: the mode is active, the family's
        // own element can be changed, and the sampled project reference cannot.
        if (!InplaceEditModeBehavior::IsInEditMode(doc))
        {
            error = "the in-place edit mode is not the active one";
            return false;
        }
        if (!doc->IsElementEditable(m_familyElement))
        {
            error = "the family's own element cannot be edited during the in-place edit";
            return false;
        }
        if (someReference.IsValid() && doc->IsElementEditable(someReference))
        {
            error = "a reference element can be edited during the in-place edit";
            return false;
        }
        return true;
    }

    std::vector<ModelViewDrawing> FamilyDocument::DrawModelViews() const
    {
        std::vector<ModelViewDrawing> drawings;
        ForEachModelViewDrawing([&drawings](ModelViewDrawing& drawing) { drawings.push_back(std::move(drawing)); });
        return drawings;
    }

    void FamilyDocument::ForEachModelViewDrawing(const std::function<void(ModelViewDrawing&)>& visit) const
    {
        for (const IModelView* view : m_document->GetModelViews())
        {
            ModelViewDrawing drawing;
            drawing.name = view->GetName();
            drawing.type = view->GetViewType();
            drawing.projectData = InplaceEditModelViewProjectData::Get(view) != nullptr;
            drawing.view.title = drawing.name;
            drawing.view.plan = drawing.type == BuiltInViewType::FloorPlan;
            drawing.view.up = view->GetCameraUpDirection();
            drawing.view.right = Cross(view->GetCameraViewDirection(), view->GetCameraUpDirection());
            CollectingSink sink(drawing.drawing, m_familyElement);
            m_document->DrawModelView(view, sink);
            visit(drawing);
        }
    }

    Pen FamilyDocument::PenOf(const ElementId& styleId) const
    {
        Pen pen;
        const IElement* element = m_document->GetElement(styleId);
        const IGraphicsStyle* style =
            element ? static_cast<const IGraphicsStyle*>(element->QueryObject(IGraphicsStyle::ClassType())) : nullptr;
        if (!style)
            return pen; // a node whose style is unknown is drawn thin and black
        const OwnerPtr<IGraphicsStyleData> data = style->GetGraphicsStyleData();
        if (!data)
            return pen;
        pen.line = data->GetProjectionLineColor();
        pen.width = data->GetProjectionLineWidth();
        pen.fill = data->GetColor();
        pen.fillOpacity = 1.0 - data->GetTransparency();
        return pen;
    }

    ElementId FamilyDocument::FamilyStyleOf(const ElementId& projectStyleId) const
    {
        const InplaceEditProjectStyleMaterialMap* map = InplaceEditProjectStyleMaterialMap::Get(m_document.get());
        return map ? map->GetFamilyStyleId(projectStyleId) : ElementId();
    }

    DocumentFileOptions FamilyDocument::FileOptions()
    {
        DocumentFileOptions options;
        options.maxDocumentBytes = uint64_t(4) << 30;
        return options;
    }

    bool FamilyDocument::Save(const std::string& path, uint64_t& bytes, std::string& error) const
    {
        bytes = 0;
        std::wstring why;
        if (!m_document->SaveToFile(Utf8::Widen(path), why, FileOptions(), &bytes))
        {
            error = "the family document could not be saved: " + Narrow(why);
            return false;
        }
        return true;
    }
}
