#pragma once
// The family editor's document during an in-place edit, as the demo's family side works with it:
// the family document with the family's own element (the window) and its own model view; the
// in-place edit mode and the style/material map; one model view per project view, marked as
// showing project data; the filed view contents; drawing, saving and opening again.

#include "SvgWriter.h"

#include "IDocument.h"
#include "InplaceEditSharedContent.h"
#include "ModelEnums.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace varo
{
    class IModelView;
}

namespace ztdemo
{
    struct ModelViewDrawing
    {
        std::wstring name;
        varo::BuiltInViewType type = varo::BuiltInViewType::Invalid;
        bool projectData = false; // the view carries the project-data marker
        SvgView view;
        Drawing drawing;
    };

    struct FilingCounts
    {
        size_t referenceElements = 0;
        size_t stylesMapped = 0;
        size_t materialsMapped = 0;
        size_t modelViews = 0;
        size_t markedViews = 0;
    };

    class FamilyDocument
    {
    public:
        // A new family document holding the family's own style, element and model view, placed
        // where the content says the family is inserted. Null, with error, on failure.
        static std::unique_ptr<FamilyDocument> Create(const varo::InplaceEditSharedContent& content, std::string& error);
        // The limits of the demo's family files. The largest sample building saves a family of
        // about 1.4 GB, over the document model's default limit, so the demo raises it for its own
        // files (saving and opening alike).
        static varo::DocumentFileOptions FileOptions();

        // A saved family document opened again from its file, a record at a time (its bytes are
        // never in memory whole); null, with error, when the file cannot be read or does not open.
        static std::unique_ptr<FamilyDocument> Open(const std::string& path, std::string& error);

        // The in-place edit: the style/material map, the edit mode (activated, referring to the
        // family's own element) and one model view per project view with the project-data marker.
        bool StartInplaceEdit(const varo::InplaceEditSharedContent& content, std::string& error);
        // Files one view content (its element infos are moved out).
        bool File(varo::InplaceEditSharedViewContent& viewContent, std::string& error);
        // Marks the views' project data as received and counts what was filed. projectStyleIds and
        // projectMaterialIds are the ids the view contents carried.
        bool FinishFiling(const std::vector<varo::ElementId>& projectStyleIds,
                          const std::vector<varo::ElementId>& projectMaterialIds, FilingCounts& counts,
                          std::string& error);

        // Every model view as the platform draws it, in the document's order.
        std::vector<ModelViewDrawing> DrawModelViews() const;
        // The same one view at a time: each drawing is handed to visit and dropped after it, so
        // only one is held at once.
        void ForEachModelViewDrawing(const std::function<void(ModelViewDrawing&)>& visit) const;
        // The pen of a family graphics style.
        Pen PenOf(const varo::ElementId& styleId) const;
        // The family style a project style was mapped to (invalid when it was not mapped).
        varo::ElementId FamilyStyleOf(const varo::ElementId& projectStyleId) const;
        // The style of the family's own element.
        varo::ElementId GetOwnStyleId() const { return m_ownStyle; }

        // Saves the document to the file at path, written safely (complete or not there, an
        // earlier file kept on failure) and in pieces as it is stored, so its bytes are never in
        // memory whole; bytes is the file's size.
        bool Save(const std::string& path, uint64_t& bytes, std::string& error) const;

        // The document and the family's own element, for the edits made in context.
        varo::IDocument* GetDocument() const { return m_document.get(); }
        varo::ElementId GetFamilyElement() const { return m_familyElement; }

    private:
        explicit FamilyDocument(varo::OwnerPtr<varo::IDocument> document);

        varo::OwnerPtr<varo::IDocument> m_document;
        varo::ElementId m_familyElement;
        varo::ElementId m_ownStyle;
        // The model views made for the project's views (owned by the document).
        std::vector<varo::IModelView*> m_projectViews;
    };
}
