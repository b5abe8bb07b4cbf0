/*
 * Builds named byte images of family documents in memory: a blank one, one filled with a view, a
 * style, a material, a category and three elements, and the filled one again in format 1.
 * MakeDocumentSeeds returns them as pairs of name and bytes, and MakeSeedShape supplies the
 * geometry of the elements. When an object cannot be created, the list made so far is returned, so
 * the caller gets fewer seeds and no error. The filled document must be complete before it is
 * saved, because two seeds are taken from it.
 */
#pragma once
// Saved family documents made through the document model's public interfaces, for the document
// fuzzer's seed corpus (MakeDocumentCorpus writes them to fuzz/corpus/document).

#include "ElementUtils.h"
#include "ICategory.h"
#include "ICategoryLibrary.h"
#include "IDocument.h"
#include "IGenericElement.h"
#include "IGraphicsElementShape.h"
#include "IGraphicsMaterial.h"
#include "IGraphicsMaterialData.h"
#include "IGraphicsStyle.h"
#include "IGraphicsStyleData.h"
#include "IGraphicsStyleManager.h"
#include "IModelView.h"

#include <string>
#include <utility>
#include <vector>

namespace varo::fuzz
{
    // Empty when the memory runs out.
    inline OwnerPtr<IGraphicsElementShape> MakeSeedShape(int nodes, const ElementId& style)
    {
        OwnerPtr<IGraphicsElementShape> shape = IGraphicsElementShape::Create();
        if (!shape)
            return shape;
        shape->SetGraphicsStyleId(style);
        // Node i is a two-point line at x = i: nodes = 3 gives lines at x = 0, 1 and 2, and zero
        // or less gives a shape without children.
        for (int i = 0; i < nodes; ++i)
        {
            OwnerPtr<IGraphicsNode> node = IGraphicsNode::Create();
            // A partly filled shape is given up here, so the caller gets all the nodes asked for
            // or a null pointer.
            if (!node)
                return OwnerPtr<IGraphicsElementShape>();
            node->SetPolylinePoints({Vector3d(i, 0, 0), Vector3d(i, 1, 0.5)});
            shape->AddChild(std::move(node));
        }
        return shape;
    }

    inline std::vector<std::pair<std::string, std::vector<char>>> MakeDocumentSeeds()
    {
        std::vector<std::pair<std::string, std::vector<char>>> seeds;
        // A document that fails to save adds no entry and its error text is dropped; only the
        // missing name shows it. Without a version argument, the default of DocumentFileOptions
        // applies.
        auto save = [&](const char* name, const IDocument& doc, uint32_t version = DocumentFileOptions().formatVersion) {
            DocumentFileOptions options;
            options.formatVersion = version;
            std::vector<char> bytes;
            std::wstring error;
            if (doc.SaveToBytes(bytes, error, options))
                seeds.emplace_back(name, std::move(bytes));
        };

        OwnerPtr<IDocument> empty = IDocument::CreateFamilyDocument(L"");
        if (!empty)
            return seeds;
        save("empty", *empty);

        OwnerPtr<IDocument> full = IDocument::CreateFamilyDocument(L"族");
        if (!full)
            return seeds;
        IModelView* pView = IModelView::Create(full.get(), L"标高 1", BuiltInViewType::FloorPlan);
        IGraphicsStyle* pStyle = IGraphicsStyle::Create(full.get(), ElementCreationOptions::Normal);
        IGraphicsMaterial* pMaterial =
            IGraphicsMaterial::Create(full.get(), ElementCreationOptions::Normal, L"项目材质7");
        // Without them there is no full seed (a seed program then reports it missing).
        if (!pView || !pStyle || !pMaterial)
            return seeds;
        pView->SetCamera(Vector3d(1, 2, 3), Vector3d(0, 0, -1), Vector3d(0, 1, 0));
        OwnerPtr<IGraphicsStyleDataValiditySettings> validity = IGraphicsStyleDataValiditySettings::Create();
        OwnerPtr<IGraphicsStyleData> styleData = IGraphicsStyleData::Create();
        OwnerPtr<IGraphicsMaterialData> materialData = IGraphicsMaterialData::Create();
        if (!validity || !styleData || !materialData)
            return seeds;
        validity->SetValueValid(2, false);
        styleData->SetProjectionLineTypeName(L"DASHDOT");
        pStyle->SetGraphicsStyleData(styleData.get());
        materialData->SetDiffuseTextureFilePath(L"wood.png");
        pMaterial->SetGraphicsMaterialData(materialData.get());
        // One GUID ties the parts together: the category, its style, the three elements and the
        // element made unique all use it.
        const GUID category = {0xCA7E0001, 0x1, 0x4002, {0x83, 0, 0, 0, 0, 0, 0, 0x01}};
        OwnerPtr<ICategory> pCategory =
            ICategory::Create(UniIdentity(category), UniIdentity::InvalidUid, L"InplaceEditProjectReference",
                              L"InplaceEditProjectReference");
        if (!pCategory || !ICategoryLibrary::Get(full.get())->AddCategory(std::move(pCategory)))
            return seeds;
        full->GetGraphicsStyleManagerFw()->CreateGraphicsStyleForCategory(UniIdentity(category), styleData.get());
        // The three elements differ on purpose: they get 1, 2 and 3 nodes, only element 1 passes
        // false as the last argument, and only element 0 is made unique.
        for (int e = 0; e < 3; ++e)
        {
            IGenericElement* p =
                IGenericElement::Create(full.get(), {}, category, ElementCreationOptions::Normal, category, e != 1);
            OwnerPtr<IGraphicsElementShape> shape = MakeSeedShape(e + 1, pStyle->GetElementId());
            if (!p || !shape)
                return seeds;
            p->GetElementShapeComponentFw()->SetShape(std::move(shape));
            if (e == 0)
                ElementUtils::MakeElementUnique(p, UniIdentity(category));
        }
        save("full", *full);
        // The layout of earlier builds, which opening still reads.
        save("full-v1", *full, 1);
        return seeds;
    }
}
