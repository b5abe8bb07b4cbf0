// An outside project's use of the installed package: build records through the exported
// classes, including a category list, and check what the library registered; then, as the
// family editor does, file a view content into a family document and draw it.

#include "IDocument.h"
#include "IModelView.h"
#include "InplaceEditModeBehavior.h"
#include "InplaceEditModelViewProjectData.h"
#include "InplaceEditProjectReference.h"
#include "InplaceEditProjectStyleMaterialMap.h"
#include "InplaceEditSharedContent.h"
#include "RpcSharedObject.h"

#include <cstdio>
#include <vector>

namespace
{
    // Counts the shapes DrawModelView hands over and ignores their content, since the check needs
    // only the number drawn.
    class CountingSink final : public varo::IModelViewDrawSink
    {
    public:
        void DrawShape(const varo::IElement&, const varo::IGraphicsElementShape&) override { ++count; }
        int count = 0;
    };

    // One element info filed and drawn in a marked model view.
    bool FilesAndDraws()
    {
        using namespace varo;
        OwnerPtr<IDocument> family = IDocument::CreateFamilyDocument(L"consumer");
        // A null family gives a null view here, so the single test of view below covers both
        // failures.
        IModelView* view = family ? IModelView::Create(family.get(), L"Level 1", BuiltInViewType::FloorPlan) : nullptr;
        // Both objects are created in the family before any content is filed, because the final
        // check reads the results back through their Get.
        if (!view || !InplaceEditProjectStyleMaterialMap::Create(family.get()) ||
            !InplaceEditModeBehavior::Create(family.get()))
            return false;
        // The view takes ownership of the data, filed under its class id; this comes before the
        // GetFw call below, whose result is dereferenced at once.
        view->GetExternalDataComponentFw()->SetExternalData(InplaceEditModelViewProjectData::GetClassId().AsWString(),
                                                            OwnerPtr<IExternalData>(new InplaceEditModelViewProjectData()));
        InplaceEditModelViewProjectData::GetFw(view)->SetIsRequestedData(true);

        InplaceEditSharedViewContent content;
        content.SetViewName(L"Level 1");
        OwnerPtr<IGraphicsStyleData> style = IGraphicsStyleData::Create();
        OwnerPtr<IGraphicsElementShape> shape = IGraphicsElementShape::Create();
        if (!style || !shape)
            return false;
        // Id 5 ties three places together: the style is added under it, the shape names it as its
        // graphics style, and the final check looks it up in the style map.
        content.AddStyleInfo(ElementId(5), style.get());
        shape->SetElementId(ElementId(77));
        shape->SetGraphicsStyleId(ElementId(5));
        OwnerPtr<InplaceEditSharedElementInfo> info(new InplaceEditSharedElementInfo());
        info->SetCategoryUid(UniIdentity(GUID{1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}}));
        // The shape is moved away here, so its element and style ids have to be set beforehand.
        info->SetGRep(std::move(shape));
        content.GetSharedElementInfosFW().push_back(std::move(info));
        if (!InplaceEditProjectReference::AddSharedViewContent(family.get(), &content))
            return false;
        CountingSink sink;
        family->DrawModelView(view, sink);
        const InplaceEditModeBehavior* behavior = InplaceEditModeBehavior::Get(family.get());
        // One info with one shape must give a count of exactly 1: 0 means nothing was drawn, 2
        // that it was drawn twice. Then element 77 and style 5 must each map to a valid id in the
        // family.
        return sink.count == 1 && behavior && behavior->GetReferenceElementId(77).IsValid() &&
               InplaceEditProjectStyleMaterialMap::Get(family.get())->GetFamilyStyleId(ElementId(5)).IsValid();
    }
}

int main()
{
    const varo::RpcServerInfo info(varo::GuidUtils::GetInvalid(), 80, L"consumer");
    std::vector<varo::InplaceEditSharedCategoryInfo> categories(1);
    categories[0].SetStyleId(varo::ElementId(3));
    varo::InplaceEditSharedContent content;
    content.SetCategoryInfos(categories);
    // FilesAndDraws comes last in the chain, so it runs only once the plain records have read back
    // their values, such as port 80 and style id 3.
    const bool ok = info.GetPort() == 80 && varo::RpcServerInfo::GetStaticClassSchema() != nullptr &&
                    content.GetCategoryInfos().size() == 1 &&
                    content.GetCategoryInfos()[0].GetStyleId() == varo::ElementId(3) && FilesAndDraws();
    std::printf("installed package: %s\n", ok ? "ok" : "broken");
    return ok ? 0 : 1;
}
