#pragma once
// A family document prepared for in-place editing the way the family editor prepares it, and
// recorders for what the platform asks of the document objects (parents, drawn shapes).

#include "IDocument.h"
#include "IEditMode.h"
#include "IElementParentReporter.h"
#include "IGraphicsElementShape.h"
#include "IModelView.h"
#include "InplaceEditModeBehavior.h"
#include "InplaceEditModelViewProjectData.h"
#include "InplaceEditProjectStyleMaterialMap.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace varo::test
{
    class ParentRecorder final : public IElementParentReporter
    {
    public:
        void ReportParent(const ElementId& id) override { ids.push_back(id.AsInt64()); }
        std::vector<int64_t> ids;
    };

    // Keeps a copy of every shape drawn, with the element that drew it.
    class DrawRecorder final : public IModelViewDrawSink
    {
    public:
        void DrawShape(const IElement& element, const IGraphicsElementShape& shape) override
        {
            elements.push_back(element.GetElementId().AsInt64());
            shapes.push_back(TransferOwnershipCast<IGraphicsElementShape>(shape.Clone()));
        }
        std::vector<int64_t> elements;
        std::vector<OwnerPtr<IGraphicsElementShape>> shapes;
    };

    // Attaches a new marker to the model view under its key; the attached marker.
    inline InplaceEditModelViewProjectData* AttachMarker(IModelView* pModelView)
    {
        OwnerPtr<IExternalData> marker(new InplaceEditModelViewProjectData());
        EXPECT_TRUE(pModelView->GetExternalDataComponentFw()->SetExternalData(
            InplaceEditModelViewProjectData::GetClassId().AsWString(), std::move(marker)));
        return InplaceEditModelViewProjectData::GetFw(pModelView);
    }

    // A family document with the style/material map and the in-place edit mode (not active).
    struct InplaceFamilyDocument
    {
        InplaceFamilyDocument()
        {
            document = IDocument::CreateFamilyDocument(L"单扇门");
            if (!document)
                return;
            map = InplaceEditProjectStyleMaterialMap::Create(document.get());
            EXPECT_NE(map, nullptr);
            editMode = InplaceEditModeBehavior::Create(document.get());
            EXPECT_NE(editMode, nullptr);
        }
        IDocument* get() const { return document.get(); }

        OwnerPtr<IDocument> document;
        InplaceEditProjectStyleMaterialMap* map = nullptr;
        IEditMode* editMode = nullptr;
    };
}
