/*
 * Keeps, inside one unique element of the document, the translation from style and material ids of
 * the project to those of the elements created for them in the edited document. Create makes the
 * element and registers it under a fixed identity, by which Get and GetFw find it again. Filing a
 * view first adds its styles and materials here, and each new id creates a real style or material
 * element. The replacement in the shapes then reads the finished mappings through the two family
 * id getters. New entries need an owner element, as the target document is taken from it.
 */
#include "InplaceEditProjectStyleMaterialMap.h"

#include "DbObjectUtils.h"
#include "DevServiceMacros.h"
#include "ElementUtils.h"
#include "GuidUtils.h"
#include "IDocument.h"
#include "IElement.h"
#include "IElementParentReporter.h"
#include "IGenericElement.h"
#include "IGraphicsElementShape.h"
#include "IGraphicsMaterial.h"
#include "IGraphicsMaterialData.h"
#include "IGraphicsStyle.h"
#include "IGraphicsStyleData.h"
#include "UniIdentity.h"
#include "ZtInplaceEditModule.h"

#include <new>
#include <string>
#include <utility>

namespace varo
{
    ZT_DEFINE_DB_CLASS(InplaceEditProjectStyleMaterialMap)

    namespace
    {
        // The identity under which the map's element is the document's unique element.
        UniIdentity MapIdentity() { return UniIdentity(InplaceEditProjectStyleMaterialMap::GetClassId().GetGuid()); }

        // Keys are the plain 64-bit values of project ids. A missing key gives InvalidID and adds
        // no entry.
        ElementId Lookup(const std::map<int64_t, ElementId>& map, ElementId projectId)
        {
            const auto it = map.find(projectId.AsInt64());
            return it == map.end() ? ElementId::InvalidID : it->second;
        }
    }

    InplaceEditProjectStyleMaterialMap* InplaceEditProjectStyleMaterialMap::Create(IDocument* pDocument)
    {
        if (!pDocument)
        {
            VARO_DEBUG_WARN(L"输入参数为空");
            return nullptr;
        }
        // With std::nothrow a failed allocation gives null instead of throwing std::bad_alloc,
        // which is what makes the check below meaningful.
        OwnerPtr<IExternalObject> map(new (std::nothrow) InplaceEditProjectStyleMaterialMap());
        if (!map)
        {
            VARO_DEBUG_WARN(L"材质样式映射对象创建失败");
            return nullptr;
        }
        IGenericElement* pElement = IGenericElement::Create(pDocument, std::move(map), GetClassId().GetGuid(),
                                                            ElementCreationOptions::Normal, GuidUtils::GetInvalid(), true);
        if (!pElement)
        {
            VARO_DEBUG_WARN(L"pGenericElement为空");
            return nullptr;
        }
        // Get and GetFw search by this same identity. Without this step the element would exist
        // but neither could find it.
        ElementUtils::MakeElementUnique(pElement, MapIdentity());
        return QueryObjectAs<InplaceEditProjectStyleMaterialMap>(pElement->GetExternalObjectFw());
    }

    const InplaceEditProjectStyleMaterialMap* InplaceEditProjectStyleMaterialMap::Get(IDocument* pDocument)
    {
        if (!pDocument)
        {
            VARO_DEBUG_WARN(L"参数为空");
            return nullptr;
        }
        const IGenericElement* pElement =
            QueryObjectAs<IGenericElement>(pDocument->GetUniqueElementByUid(MapIdentity()));
        if (!pElement)
            return nullptr;
        // Null covers three cases: no document, which also warns, no unique element under the
        // identity, and an element with another kind of external object.
        return QueryObjectAs<InplaceEditProjectStyleMaterialMap>(pElement->GetExternalObject());
    }

    InplaceEditProjectStyleMaterialMap* InplaceEditProjectStyleMaterialMap::GetFw(IDocument* pDocument)
    {
        if (!pDocument)
        {
            VARO_DEBUG_WARN(L"参数为空");
            return nullptr;
        }
        IGenericElement* pElement = QueryObjectAs<IGenericElement>(pDocument->GetUniqueElementByUidFw(MapIdentity()));
        if (!pElement)
            return nullptr;
        return QueryObjectAs<InplaceEditProjectStyleMaterialMap>(pElement->GetExternalObjectFw());
    }

    InplaceEditProjectStyleMaterialMap::InplaceEditProjectStyleMaterialMap() { InitializeObject(); }
    InplaceEditProjectStyleMaterialMap::InplaceEditProjectStyleMaterialMap(
        const InplaceEditProjectStyleMaterialMap& other) = default;
    InplaceEditProjectStyleMaterialMap::InplaceEditProjectStyleMaterialMap(
        InplaceEditProjectStyleMaterialMap&& other) noexcept = default;
    InplaceEditProjectStyleMaterialMap& InplaceEditProjectStyleMaterialMap::operator=(
        const InplaceEditProjectStyleMaterialMap& other) = default;
    InplaceEditProjectStyleMaterialMap& InplaceEditProjectStyleMaterialMap::operator=(
        InplaceEditProjectStyleMaterialMap&& other) noexcept = default;
    InplaceEditProjectStyleMaterialMap::~InplaceEditProjectStyleMaterialMap() = default;

    void InplaceEditProjectStyleMaterialMap::InitializeObject() { SetpOwnerElement__(nullptr); }

    // Creates a style for a project style id that is not mapped yet. False stands for both an id
    // already mapped and a failure; only the failures warn, so a caller cannot tell them apart by
    // the result.
    bool InplaceEditProjectStyleMaterialMap::AddProjectStyle(ElementId projectStyleId,
                                                             const IGraphicsStyleData* pStyleData)
    {
        // Checked before anything is created, so an id that comes with several views gets one
        // style element. The first data wins; later data for the same id is not applied.
        if (GetStyleMap__().count(projectStyleId.AsInt64()) != 0)
            return false;
        // Null data would leave a style without appearance (or reach the style unchecked): it is
        // refused like null material data.
        if (!pStyleData)
        {
            VARO_DEBUG_WARN(L"pStyleData为空");
            return false;
        }
        // The style is created in the document of the map's owner element, so the map must already
        // be attached to its element.
        IGraphicsStyle* pStyle = IGraphicsStyle::Create(GetDocument(), ElementCreationOptions::Normal);
        if (!pStyle)
        {
            VARO_DEBUG_WARN(L"样式创建失败");
            return false;
        }
        pStyle->SetGraphicsStyleData(pStyleData);
        const ElementId familyId = pStyle->GetElementId();
        // Entered only once the style exists and has its data. If project style 12 led to element
        // 305, the entry is 12 -> 305.
        GetStyleMapFW__().emplace(projectStyleId.AsInt64(), familyId);
        return true;
    }

    bool InplaceEditProjectStyleMaterialMap::AddProjectMaterial(ElementId projectMaterialId,
                                                                const IGraphicsMaterialData* pMaterialData)
    {
        // Comes before the null check, so a material that is already mapped returns false without
        // a warning even when its data is null.
        if (GetMaterialMap__().count(projectMaterialId.AsInt64()) != 0)
            return false;
        if (!pMaterialData)
        {
            VARO_DEBUG_WARN(L"pMaterialData为空");
            return false;
        }
        // The project id in the name gives different project materials different names: id 12
        // becomes "项目材质12".
        const std::wstring name = L"项目材质" + std::to_wstring(projectMaterialId.AsInt64());
        IGraphicsMaterial* pMaterial = IGraphicsMaterial::Create(GetDocument(), ElementCreationOptions::Normal, name);
        if (!pMaterial)
        {
            VARO_DEBUG_WARN(L"材质创建失败");
            return false;
        }
        pMaterial->SetGraphicsMaterialData(pMaterialData);
        const ElementId familyId = pMaterial->GetElementId();
        // Styles and materials have separate maps, so the same number can occur as a key in both
        // without a clash.
        GetMaterialMapFW__().emplace(projectMaterialId.AsInt64(), familyId);
        return true;
    }

    // InvalidID means that the style was never added. StyleMaterialIdProcessor writes the result
    // into the node as it comes.
    ElementId InplaceEditProjectStyleMaterialMap::GetFamilyStyleId(ElementId projectStyleId) const
    {
        return Lookup(GetStyleMap__(), projectStyleId);
    }

    ElementId InplaceEditProjectStyleMaterialMap::GetFamilyMaterialId(ElementId projectMaterialId) const
    {
        return Lookup(GetMaterialMap__(), projectMaterialId);
    }

    ElementId InplaceEditProjectStyleMaterialMap::GetOwnerElementId() const
    {
        return m_pOwnerElement ? m_pOwnerElement->GetElementId() : ElementId::InvalidID;
    }

    IDocument* InplaceEditProjectStyleMaterialMap::GetDocument() const
    {
        // Null until an owner is set, which is why the Add methods depend on SetOwnerElement
        // having run.
        return m_pOwnerElement ? m_pOwnerElement->GetDocument() : nullptr;
    }

    VARO_DEFINE_DB_OBJECT_SECOND_BASE_MEMBERS(InplaceEditProjectStyleMaterialMap, IExternalObject)

    NdbObject* InplaceEditProjectStyleMaterialMap::GetTopOwnerObject() const
    {
        return m_pOwnerElement ? QueryObjectAs<NdbObject>(m_pOwnerElement) : nullptr;
    }

    bool InplaceEditProjectStyleMaterialMap::SetOwnerElement(IElement* pOwnerElement)
    {
        m_pOwnerElement = pOwnerElement;
        return true;
    }

    void InplaceEditProjectStyleMaterialMap::ReportParents(IElementParentReporter& reporter) const
    {
        // Without an owner the mapped styles and materials are not reported either.
        if (!m_pOwnerElement)
        {
            VARO_DEBUG_WARN(L"IElement为空");
            return;
        }
        if (const IElementShapeComponent* pComponent = m_pOwnerElement->GetElementShapeComponent())
        {
            if (const IGraphicsElementShape* pShape = pComponent->GetShape())
            {
                for (const ElementId& id : pShape->GetReferencedElementIds())
                    reporter.ReportParent(id);
            }
        }
        // The created elements are parents because the map stores their ids; the project ids used
        // as keys belong to another document and are not reported.
        for (const auto& entry : GetStyleMap__())
            reporter.ReportParent(entry.second);
        for (const auto& entry : GetMaterialMap__())
            reporter.ReportParent(entry.second);
    }
}
