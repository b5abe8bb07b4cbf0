// Refreshing the filed project context while the family stays open: new view contents for views
// filed already replace, add and drop shapes, and reference elements that no view shows any more
// are removed from the document and the registry together.

#include "DbObjectUtils.h"
#include "DevServiceMacros.h"
#include "IDocument.h"
#include "IGraphicsMaterial.h"
#include "IGraphicsMaterialData.h"
#include "IGraphicsStyle.h"
#include "IGraphicsStyleData.h"
#include "IModelView.h"
#include "InplaceEditModeBehavior.h"
#include "InplaceEditModelViewProjectData.h"
#include "InplaceEditProjectReference.h"
#include "InplaceEditProjectStyleMaterialMap.h"
#include "InplaceEditSharedContent.h"

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace varo
{
    namespace
    {
        // The names of the document's model views that show project data.
        std::set<std::wstring> ProjectViewNames(const IDocument& document)
        {
            std::set<std::wstring> names;
            for (const IModelView* pView : document.GetModelViews())
            {
                if (pView && InplaceEditModelViewProjectData::Get(pView))
                    names.insert(pView->GetName());
            }
            return names;
        }

        // The project element ids of one view content, checked: every info has a shape and no
        // project element is named twice. False, with a debug warning, otherwise.
        bool CollectProjectIds(const InplaceEditSharedViewContent& content, std::set<int64_t>& ids)
        {
            for (const OwnerPtr<InplaceEditSharedElementInfo>& info : content.GetSharedElementInfos())
            {
                const IGraphicsElementShape* pShape = info ? info->GetGRep() : nullptr;
                if (!pShape)
                {
                    VARO_DEBUG_WARN(L"InplaceEditSharedElementInfo不能没有Grep");
                    return false;
                }
                const int64_t projectId = pShape->GetElementId().AsInt64();
                if (!ids.insert(projectId).second)
                {
                    VARO_DEBUG_WARN(L"项目对象在视图中重复：" + std::to_wstring(projectId));
                    return false;
                }
            }
            return true;
        }

        // Maps the content's styles and materials; one mapped already takes the new appearance.
        void RemapStylesAndMaterials(IDocument& document, InplaceEditProjectStyleMaterialMap& map,
                                     const InplaceEditSharedViewContent& content)
        {
            for (const OwnerPtr<InplaceEditSharedGraphicsStyleInfo>& styleInfo : content.GetStyleInfos())
            {
                if (!styleInfo)
                {
                    VARO_DEBUG_WARN(L"样式信息为空，已跳过");
                    continue;
                }
                OwnerPtr<IGraphicsStyleData> data = styleInfo->GetAsGraphicsStyleData();
                const ElementId familyId = map.GetFamilyStyleId(styleInfo->GetStyleId());
                IGraphicsStyle* pStyle =
                    familyId.IsValid() ? QueryObjectAs<IGraphicsStyle>(document.GetElementFw(familyId)) : nullptr;
                if (pStyle && data)
                    pStyle->SetGraphicsStyleData(data.get());
                else if (!familyId.IsValid())
                    map.AddProjectStyle(styleInfo->GetStyleId(), data.get());
            }
            for (const OwnerPtr<InplaceEditSharedGraphicsMaterialInfo>& materialInfo : content.GetMaterialInfos())
            {
                if (!materialInfo)
                {
                    VARO_DEBUG_WARN(L"材质信息为空，已跳过");
                    continue;
                }
                OwnerPtr<IGraphicsMaterialData> data = materialInfo->GetAsGraphicsMaterialData();
                const ElementId familyId = map.GetFamilyMaterialId(materialInfo->GetMaterialId());
                IGraphicsMaterial* pMaterial =
                    familyId.IsValid() ? QueryObjectAs<IGraphicsMaterial>(document.GetElementFw(familyId)) : nullptr;
                if (pMaterial && data)
                    pMaterial->SetGraphicsMaterialData(data.get());
                else if (!familyId.IsValid())
                    map.AddProjectMaterial(materialInfo->GetMaterialId(), data.get());
            }
        }
    } // namespace

    bool InplaceEditProjectReference::RefreshSharedViewContents(
        IDocument* pDocument, const std::vector<InplaceEditSharedViewContent*>& viewContents, RefreshCounts* pCounts,
        UnshownReferences unshown)
    {
        if (!pDocument)
        {
            VARO_DEBUG_WARN(L"参数为空");
            return false;
        }
        for (const InplaceEditSharedViewContent* pContent : viewContents)
        {
            if (!pContent)
            {
                VARO_DEBUG_WARN(L"参数为空");
                return false;
            }
        }
        InplaceEditModeBehavior* pBehavior =
            InplaceEditModeBehavior::IsInEditMode(pDocument) ? InplaceEditModeBehavior::GetFw(pDocument) : nullptr;
        if (!pBehavior)
        {
            VARO_DEBUG_WARN(L"不在在位编辑下不能刷新项目底图");
            return false;
        }
        InplaceEditProjectStyleMaterialMap* pMap = InplaceEditProjectStyleMaterialMap::GetFw(pDocument);
        if (!pMap)
        {
            VARO_DEBUG_WARN(L"项目底图的材质样式映射为空");
            return false;
        }
        if (!pDocument->GetGraphicsStyleManager())
        {
            VARO_DEBUG_WARN(L"GraphicsStyleManager为空");
            return false;
        }

        // Everything is checked before anything changes.
        const std::set<std::wstring> projectViews = ProjectViewNames(*pDocument);
        std::set<std::wstring> refreshedViews;
        std::vector<std::set<int64_t>> idsPerView(viewContents.size());
        for (size_t v = 0; v < viewContents.size(); ++v)
        {
            const std::wstring name = viewContents[v]->GetViewName();
            if (projectViews.count(name) == 0)
            {
                VARO_DEBUG_WARN(L"在位编辑中没有该视图：" + name);
                return false;
            }
            if (!refreshedViews.insert(name).second)
            {
                VARO_DEBUG_WARN(L"视图内容重复：" + name);
                return false;
            }
            if (!CollectProjectIds(*viewContents[v], idsPerView[v]))
                return false;
        }

        // One pass over the registry (in ascending project ids, as the ids of each view are):
        // entries whose reference element the host deleted are collected, and every other
        // reference element loses its shape in each refreshed view that no longer shows it.
        std::vector<std::wstring> names;
        std::vector<std::set<int64_t>::const_iterator> nextIds;
        for (size_t v = 0; v < viewContents.size(); ++v)
        {
            names.push_back(viewContents[v]->GetViewName());
            nextIds.push_back(idsPerView[v].begin());
        }
        RefreshCounts counts;
        std::vector<int64_t> stale;
        for (const auto& entry : pBehavior->GetReferenceElementIds())
        {
            InplaceEditProjectReference* pReference = GetFw(pDocument, entry.second);
            if (!pReference)
            {
                stale.push_back(entry.first);
                continue;
            }
            for (size_t v = 0; v < names.size(); ++v)
            {
                auto& next = nextIds[v];
                while (next != idsPerView[v].end() && *next < entry.first)
                    ++next;
                if ((next == idsPerView[v].end() || *next != entry.first) &&
                    pReference->GetViewGreps__().count(names[v]) != 0)
                {
                    pReference->GetViewGrepsFW__().erase(names[v]);
                    ++counts.droppedShapes;
                }
            }
        }
        // The stale entries go before anything is filed, so that the registry agrees with the
        // document again and such a project element gets a new reference element.
        if (!stale.empty() && !InplaceEditModeBehavior::RemoveReferenceElements(pDocument, stale))
            return false;

        for (InplaceEditSharedViewContent* pContent : viewContents)
            RemapStylesAndMaterials(*pDocument, *pMap, *pContent);

        for (size_t v = 0; v < viewContents.size(); ++v)
        {
            InplaceEditSharedViewContent& content = *viewContents[v];
            const std::wstring& name = names[v];
            for (size_t i = 0; i < content.GetSharedElementInfos().size(); ++i)
            {
                OwnerPtr<InplaceEditSharedElementInfo> info = std::move(content.GetSharedElementInfosFW()[i]);
                const ElementId referenceId =
                    pBehavior->GetReferenceElementId(info->GetGRep()->GetElementId().AsInt64());
                const InplaceEditProjectReference* pBefore =
                    referenceId.IsValid() ? Get(pDocument, referenceId) : nullptr;
                if (!pBefore)
                    ++counts.newReferences;
                else if (pBefore->GetViewGreps__().count(name) != 0)
                    ++counts.replacedShapes;
                // Cannot refuse: every condition it refuses was checked above.
                AddSharedElementInfo(pDocument, std::move(info), name);
            }
        }
        // Shapes added in a view: every filed info either replaced one or was new in that view.
        size_t filed = 0;
        for (const std::set<int64_t>& ids : idsPerView)
            filed += ids.size();
        counts.addedShapes = filed - counts.replacedShapes;

        // Reference elements that no view shows any more stand for elements gone from the project
        // (a refresh taken view by view removes them at its last call).
        std::vector<int64_t> vanished;
        if (unshown == UnshownReferences::Remove)
        {
            for (const auto& entry : pBehavior->GetReferenceElementIds())
            {
                const InplaceEditProjectReference* pReference = Get(pDocument, entry.second);
                if (pReference && pReference->GetViewGreps__().empty())
                    vanished.push_back(entry.first);
            }
        }
        if (!vanished.empty() && !InplaceEditModeBehavior::RemoveReferenceElements(pDocument, vanished))
            return false;
        counts.removedReferences = vanished.size();
        if (pCounts)
            *pCounts = counts;
        return true;
    }
} // namespace varo
