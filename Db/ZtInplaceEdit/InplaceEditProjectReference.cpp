// The project reference, the filing of view contents into it, the view-specific shape component
// that draws it, and the rewriting of style and material ids in filed shapes.

#include "InplaceEditProjectReference.h"

#include "DbObjectUtils.h"
#include "DevServiceMacros.h"
#include "GuidUtils.h"
#include "ICategory.h"
#include "ICategoryLibrary.h"
#include "IDocument.h"
#include "IElement.h"
#include "IElementParentReporter.h"
#include "IGenericElement.h"
#include "IGraphicsNodePathCollector.h"
#include "IGraphicsStyleData.h"
#include "IGraphicsStyleManager.h"
#include "IModelView.h"
#include "InplaceEditModeBehavior.h"
#include "InplaceEditModelViewProjectData.h"
#include "InplaceEditProjectStyleMaterialMap.h"
#include "InplaceEditReferenceShapeComponent.h"
#include "InplaceEditSharedContent.h"
#include "ZtInplaceEditModule.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace varo
{
    namespace
    {
        // The ids that a shape refers to (its styles and materials), one report each.
        void ReportShapeParents(const IGraphicsNode& shape, IElementParentReporter& reporter)
        {
            for (const ElementId& id : shape.GetReferencedElementIds())
                reporter.ReportParent(id);
        }

        // Covers the shape of the element itself, as opposed to the shapes filed per view. An
        // element without a component or without a shape reports nothing.
        void ReportOwnShapeParents(const IElement& owner, IElementParentReporter& reporter)
        {
            const IElementShapeComponent* pComponent = owner.GetElementShapeComponent();
            if (!pComponent)
                return;
            if (const IGraphicsElementShape* pShape = pComponent->GetShape())
                ReportShapeParents(*pShape, reporter);
        }

        // Whether any point of the tree is NaN or infinite. Such a shape cannot be drawn, measured
        // or compared, so it is never filed. The tree is walked without recursion: its depth is
        // what the sender made it.
        bool HasNonFinitePoint(const IGraphicsNode& root)
        {
            // The vector serves as a stack of nodes still to visit. Siblings are taken last to
            // first, which does not matter because one bad point anywhere decides the answer.
            std::vector<const IGraphicsNode*> pending{&root};
            while (!pending.empty())
            {
                const IGraphicsNode* pNode = pending.back();
                pending.pop_back();
                for (const Vector3d& point : pNode->GetPolylinePoints())
                {
                    if (!std::isfinite(point.GetX()) || !std::isfinite(point.GetY()) || !std::isfinite(point.GetZ()))
                        return true;
                }
                for (size_t i = 0; i < pNode->GetChildCount(); ++i)
                {
                    // Null children are left out here, so that every pointer taken from the stack
                    // can be dereferenced.
                    if (const IGraphicsNode* pChild = pNode->GetChild(i))
                        pending.push_back(pChild);
                }
            }
            return false;
        }

        NdbObject* OwnerAsNdbObject(const IElement* pOwner)
        {
            return pOwner ? QueryObjectAs<NdbObject>(const_cast<IElement*>(pOwner)) : nullptr;
        }
    }

    // ---- InplaceEditProjectReference ----

    ZT_DEFINE_DB_CLASS(InplaceEditProjectReference)

    const InplaceEditProjectReference* InplaceEditProjectReference::Get(IDocument* pDocument, const ElementId& elementId)
    {
        if (!pDocument)
        {
            VARO_DEBUG_WARN(L"参数为空");
            return nullptr;
        }
        // Gives null without a warning when the id names no generic element, or one with another
        // external object. Callers use that as a test: RemoveReferenceElements decides by it
        // whether an element may be deleted.
        const IGenericElement* pElement = QueryObjectAs<IGenericElement>(pDocument->GetElement(elementId));
        if (!pElement)
            return nullptr;
        return QueryObjectAs<InplaceEditProjectReference>(pElement->GetExternalObject());
    }

    InplaceEditProjectReference* InplaceEditProjectReference::GetFw(IDocument* pDocument, const ElementId& elementId)
    {
        if (!pDocument)
        {
            VARO_DEBUG_WARN(L"参数为空");
            return nullptr;
        }
        // The same path as in Get, but through the Fw accessors at both steps, since the caller is
        // going to change the reference.
        IGenericElement* pElement = QueryObjectAs<IGenericElement>(pDocument->GetElementFw(elementId));
        if (!pElement)
            return nullptr;
        return QueryObjectAs<InplaceEditProjectReference>(pElement->GetExternalObjectFw());
    }

    InplaceEditProjectReference::InplaceEditProjectReference() { InitializeObject(); }
    InplaceEditProjectReference::InplaceEditProjectReference(InplaceEditProjectReference&& other) noexcept = default;
    InplaceEditProjectReference& InplaceEditProjectReference::operator=(InplaceEditProjectReference&& other) noexcept =
        default;
    InplaceEditProjectReference::~InplaceEditProjectReference() = default;

    // Without an owner, GetOwnerElementId gives InvalidID and GetDocument gives null, so neither
    // is of use until SetOwnerElement has been called.
    void InplaceEditProjectReference::InitializeObject() { SetpOwnerElement__(nullptr); }

    // Shapes are filed under the view's name, so a view finds its shape only while its name equals
    // the one the view content carried. The pointer still belongs to the reference and dies when a
    // newer shape is filed for that view or the entry is erased.
    const IGraphicsElementShape* InplaceEditProjectReference::GetModelViewGrep(const IModelView* pModelView) const
    {
        if (!pModelView)
            return nullptr;
        const auto& greps = GetViewGreps__();
        const auto it = greps.find(pModelView->GetName());
        return it == greps.end() ? nullptr : it->second.get();
    }

    ElementId InplaceEditProjectReference::GetOwnerElementId() const
    {
        return m_pOwnerElement ? m_pOwnerElement->GetElementId() : ElementId::InvalidID;
    }

    IDocument* InplaceEditProjectReference::GetDocument() const
    {
        return m_pOwnerElement ? m_pOwnerElement->GetDocument() : nullptr;
    }

    VARO_DEFINE_DB_OBJECT_SECOND_BASE_MEMBERS(InplaceEditProjectReference, IExternalObject)

    NdbObject* InplaceEditProjectReference::GetTopOwnerObject() const { return OwnerAsNdbObject(m_pOwnerElement); }

    // The pointer is stored as given, null included, and is not owned. It must be in place before
    // shapes are filed, because AddSharedElementInfo stamps the owner's id on them.
    bool InplaceEditProjectReference::SetOwnerElement(IElement* pOwnerElement)
    {
        m_pOwnerElement = pOwnerElement;
        return true;
    }

    // The styles and materials used by the filed shapes are reported for every view, not just
    // those of the element's own shape. Without an owner nothing is reported, the filed shapes
    // included.
    void InplaceEditProjectReference::ReportParents(IElementParentReporter& reporter) const
    {
        if (!m_pOwnerElement)
        {
            VARO_DEBUG_WARN(L"IElement为空");
            return;
        }
        ReportOwnShapeParents(*m_pOwnerElement, reporter);
        for (const auto& entry : GetViewGreps__())
        {
            if (entry.second)
                ReportShapeParents(*entry.second, reporter);
        }
    }

    // ---- Filing ----

    // The registry is a map that every save of the document walks in key order. Registered one
    // by one while the reference elements are made, its entries would lie far apart in memory,
    // among each element's objects, and the walk would wait on memory at every entry; registered
    // together, in key order, they lie side by side. What the filing keeps meanwhile is two flat
    // blocks, so that it leaves no small holes among the document's objects when it is freed.
    struct InplaceEditProjectReference::NewReferences
    {
        // Each project id's reference element, in the order they were made.
        std::vector<std::pair<int64_t, ElementId>> made;
        // Open addressing over made, so that an element info naming a project id again finds
        // it: 1 + the index in made of an entry, 0 for an empty slot; a power of two long, at
        // least twice as long as made can grow.
        std::vector<size_t> slots;

        // Doubles from 16 until the table has at least two slots per expected entry: 8 expected
        // gives 16, 100 expected gives 256, and 0 still gives 16, so that SlotOf has a table to
        // probe.
        explicit NewReferences(size_t expected)
        {
            made.reserve(expected);
            size_t size = 16;
            while (size < 2 * expected)
                size *= 2;
            slots.assign(size, 0);
        }

        // The slot of projectId: the one that holds it, or the empty one where it goes.
        size_t& SlotOf(int64_t projectId)
        {
            // Works as a remainder because the length is a power of two: with 256 slots the mask
            // is 255, and the probe below wraps from slot 255 to slot 0.
            const size_t mask = slots.size() - 1;
            // Project ids are often consecutive: the product's high bits spread them over the table.
            size_t i = static_cast<size_t>((static_cast<uint64_t>(projectId) * 0x9E3779B97F4A7C15ull) >> 32) & mask;
            // Steps past slots held by other project ids. It must meet an empty slot in the end,
            // because Add keeps at least half of the table empty; and since entries are not
            // removed one by one, an empty slot proves that the id is absent.
            while (slots[i] != 0 && made[slots[i] - 1].first != projectId)
                i = (i + 1) & mask;
            return slots[i];
        }
        // Leaves the table unchanged; an absent id gives InvalidID, as GetReferenceElementId does.
        ElementId Find(int64_t projectId)
        {
            const size_t slot = SlotOf(projectId);
            return slot == 0 ? ElementId::InvalidID : made[slot - 1].second;
        }
        // The id must not be in the table yet: AddSharedElementInfo calls this only after Find has
        // failed. A repeated id would redirect its slot but leave both entries in made.
        void Add(int64_t projectId, const ElementId& referenceElementId)
        {
            // Keeps the table at most half full: with 16 slots the eighth entry still fits (2 * 8
            // = 16), and the ninth (18 > 16) makes it grow to 32.
            if (2 * (made.size() + 1) > slots.size())
                return Grow(projectId, referenceElementId);
            size_t& slot = SlotOf(projectId);
            made.emplace_back(projectId, referenceElementId);
            // The size after the append is the new entry's index plus 1, which keeps 0 free to
            // mean empty. The reference points into slots, so the append to made does not disturb
            // it.
            slot = made.size();
        }
        // Sorting moves the entries while slots still holds their old indices, so Find and Add
        // must not be used after this call.
        void Register(InplaceEditModeBehavior& behavior)
        {
            std::sort(made.begin(), made.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
            for (const auto& entry : made)
                behavior.AddReferenceElement(entry.second, entry.first);
        }

    private:
        // More reference elements than element infos were expected: the table is made anew,
        // twice as long.
        void Grow(int64_t projectId, const ElementId& referenceElementId)
        {
            // The new entry is appended first, so that the loop places it along with the old ones.
            // All of them must be placed again, because a longer table means another mask and so
            // other slots.
            made.emplace_back(projectId, referenceElementId);
            slots.assign(2 * slots.size(), 0);
            for (size_t i = 0; i < made.size(); ++i)
                SlotOf(made[i].first) = i + 1;
        }
    };

    // Uses up the content: its element infos are moved out and their slots left empty. True means
    // that the content was processed, not that every info was filed; a refused info costs only its
    // own shape.
    bool InplaceEditProjectReference::AddSharedViewContent(IDocument* pDocument,
                                                           InplaceEditSharedViewContent* pViewContent)
    {
        if (!pDocument || !pViewContent)
        {
            VARO_DEBUG_WARN(L"参数为空");
            return false;
        }
        InplaceEditProjectStyleMaterialMap* pMap = InplaceEditProjectStyleMaterialMap::GetFw(pDocument);
        if (!pMap)
        {
            VARO_DEBUG_WARN(L"项目底图的材质样式映射为空");
            return false;
        }

        // A view content from another process may hold empty entries (a record stored under
        // another class's id loads as an empty owner); they are skipped, never dereferenced.
        // Styles and materials are all mapped before the first shape is rewritten.
        for (const OwnerPtr<InplaceEditSharedGraphicsStyleInfo>& styleInfo : pViewContent->GetStyleInfos())
        {
            if (!styleInfo)
            {
                VARO_DEBUG_WARN(L"样式信息为空，已跳过");
                continue;
            }
            // The data lives in this iteration and is merely lent to the map for the call.
            OwnerPtr<IGraphicsStyleData> styleData = styleInfo->GetAsGraphicsStyleData();
            pMap->AddProjectStyle(styleInfo->GetStyleId(), styleData.get());
        }
        for (const OwnerPtr<InplaceEditSharedGraphicsMaterialInfo>& materialInfo : pViewContent->GetMaterialInfos())
        {
            if (!materialInfo)
            {
                VARO_DEBUG_WARN(L"材质信息为空，已跳过");
                continue;
            }
            OwnerPtr<IGraphicsMaterialData> materialData = materialInfo->GetAsGraphicsMaterialData();
            pMap->AddProjectMaterial(materialInfo->GetMaterialId(), materialData.get());
        }

        // Each info makes at most one reference element, so a table sized by their number does not
        // have to grow during this loop.
        NewReferences made(pViewContent->GetSharedElementInfos().size());
        for (size_t i = 0; i < pViewContent->GetSharedElementInfos().size(); ++i)
        {
            const std::wstring viewName = pViewContent->GetViewName();
            // An empty slot is refused by AddSharedElementInfo ("参数为空") like any empty info.
            OwnerPtr<InplaceEditSharedElementInfo> info = std::move(pViewContent->GetSharedElementInfosFW()[i]);
            // The result is ignored on purpose of the loop: an info that is refused has already
            // warned, and the following ones are still filed.
            AddSharedElementInfo(pDocument, std::move(info), viewName, &made);
        }
        // Until this point the new elements are known to made alone. If there is no behaviour,
        // AddSharedElementInfo has refused every info for the same reason, and there is nothing to
        // register.
        if (InplaceEditModeBehavior* pBehavior = InplaceEditModeBehavior::GetFw(pDocument))
            made.Register(*pBehavior);
        return true;
    }

    // For filing a single info: a new reference element is registered at once, so the next call
    // finds it in the registry. RefreshSharedViewContents files this way.
    InplaceEditProjectReference* InplaceEditProjectReference::AddSharedElementInfo(
        IDocument* pDocument, OwnerPtr<InplaceEditSharedElementInfo> elementInfo, const std::wstring& viewName)
    {
        return AddSharedElementInfo(pDocument, std::move(elementInfo), viewName, nullptr);
    }

    // Finds or makes the one reference element of the project element, then files the shape in it
    // under the view name. With pNew, new elements are noted there and the caller must register
    // them afterwards. Null means that nothing was filed.
    InplaceEditProjectReference* InplaceEditProjectReference::AddSharedElementInfo(
        IDocument* pDocument, OwnerPtr<InplaceEditSharedElementInfo> elementInfo, const std::wstring& viewName,
        NewReferences* pNew)
    {
        if (!pDocument || !elementInfo)
        {
            VARO_DEBUG_WARN(L"参数为空");
            return nullptr;
        }
        // Asks that the mode exist, not that it be active, so contents can be filed before the
        // mode becomes the top one.
        InplaceEditModeBehavior* pBehavior = InplaceEditModeBehavior::GetFw(pDocument);
        if (!pBehavior)
        {
            VARO_DEBUG_WARN(L"不在在位编辑下不能创建项目引用对象");
            return nullptr;
        }
        OwnerPtr<IGraphicsElementShape> shape = elementInfo->FetchGRep();
        if (!shape)
        {
            VARO_DEBUG_WARN(L"InplaceEditSharedElementInfo不能没有Grep");
            return nullptr;
        }
        // Checked before any element is created, so that a refused shape leaves no empty reference
        // element behind.
        if (HasNonFinitePoint(*shape))
        {
            VARO_DEBUG_WARN(L"InplaceEditSharedElementInfo的Grep含有非有限坐标（NaN或无穷大），已跳过：" +
                            std::to_wstring(shape->GetElementId().AsInt64()));
            return nullptr;
        }

        // The shape arrives with the project element's id as its own element id. It has to be read
        // here, since the id is overwritten before the shape is filed.
        const int64_t projectId = shape->GetElementId().AsInt64();
        ElementId registeredId = pBehavior->GetReferenceElementId(projectId);
        // In a batch the registry does not know the elements made so far. Without this second
        // lookup an info naming the same project element again would get a second reference
        // element.
        if (!registeredId.IsValid() && pNew)
            registeredId = pNew->Find(projectId);
        InplaceEditProjectReference* pReference = nullptr;
        if (registeredId.IsValid())
        {
            // A registered id whose element is gone is refused, not made anew.
            // RefreshSharedViewContents therefore removes such entries before it files anything.
            pReference = GetFw(pDocument, registeredId);
            if (!pReference)
            {
                VARO_DEBUG_WARN(L"pProjectReference不存在：" + std::to_wstring(registeredId.AsInt64()));
                return nullptr;
            }
        }
        else
        {
            OwnerPtr<IExternalObject> newReference(new InplaceEditProjectReference());
            IGenericElement* pElement =
                IGenericElement::Create(pDocument, std::move(newReference), GetClassId().GetGuid(),
                                        ElementCreationOptions::Normal, GuidUtils::GetInvalid(), true);
            // Ownership of the new object went to Create, so it is fetched back from the element,
            // which also confirms that the element really carries a reference.
            pReference = pElement ? QueryObjectAs<InplaceEditProjectReference>(pElement->GetExternalObjectFw()) : nullptr;
            if (!pReference)
            {
                VARO_DEBUG_WARN(L"InplaceEditProjectReference创建失败");
                return nullptr;
            }

            // The category is taken from the info that first brings the project element; later
            // infos for the same element leave it alone.
            const UniIdentity& categoryUid = elementInfo->GetCategoryUid();
            if (ICategoryLibrary* pLibrary = ICategoryLibrary::Get(pDocument))
            {
                if (!pLibrary->GetCategory(categoryUid))
                    pLibrary->AddCategory(ICategory::Create(categoryUid, UniIdentity::InvalidUid,
                                                            L"InplaceEditProjectReference",
                                                            L"InplaceEditProjectReference"));
            }

            IGraphicsStyleManager* pStyleManager = pDocument->GetGraphicsStyleManagerFw();
            if (!pStyleManager)
            {
                VARO_DEBUG_WARN(L"GraphicsStyleManager为空");
                return nullptr;
            }
            // A category that already has a style keeps it; the default style is made only for one
            // without.
            if (pStyleManager->GetGraphicsStyleIdByCategoryUid(categoryUid) == ElementId::InvalidID)
            {
                OwnerPtr<IGraphicsStyleData> defaultStyle = IGraphicsStyleData::Create();
                pStyleManager->CreateGraphicsStyleForCategory(categoryUid, defaultStyle.get());
            }

            if (IElementBasicInformation* pBasic = pElement->GetBasicInformationFw())
                pBasic->SetCategoryUid(categoryUid);
            // Together with IsElementEditable this keeps the project context a backdrop: it is
            // drawn, but neither selected nor edited.
            if (IElementStatus* pStatus = pElement->GetStatusFw())
                pStatus->SetCanBeSelected(false);
            // Drawing goes through this component, which picks the shape filed for the view at
            // hand; the element needs no shape of its own for that.
            pElement->SetViewSpecificShapeComponent(
                OwnerPtr<IElementViewSpecificShapeComponent>(new InplaceEditSpecificShapeComponent(pElement)));
            // The element goes to one place or the other, not both: Register later adds the noted
            // ones, and AddReferenceElement would warn about an id that is already there.
            if (pNew)
                pNew->Add(projectId, pElement->GetElementId());
            else
                pBehavior->AddReferenceElement(pElement->GetElementId(), projectId);
        }

        // Until here the nodes carry the project's style and material ids, which mean nothing in
        // this document. They are exchanged for the mapped ones while the shape is still in hand.
        ReplaceStyleMaterialId(pDocument, shape.get());
        shape->SetElementId(pReference->GetOwnerElementId());
        // A shape filed earlier under this view name is replaced and destroyed, so the last one
        // wins. Project element 42 shown in views A and B has one reference element with two
        // entries.
        pReference->GetViewGrepsFW__()[viewName] = std::move(shape);
        return pReference;
    }

    // ---- InplaceEditSpecificShapeComponent ----

    ZT_DEFINE_DB_CLASS(InplaceEditSpecificShapeComponent)

    InplaceEditSpecificShapeComponent::InplaceEditSpecificShapeComponent() = default;
    // The component keeps a plain pointer to the element it belongs to and does not own it.
    InplaceEditSpecificShapeComponent::InplaceEditSpecificShapeComponent(IElement* pOwnerElement)
        : m_pOwnerElement(pOwnerElement)
    {
    }
    // A copy points at the same owner element as its source until SetOwnerElement gives it
    // another.
    InplaceEditSpecificShapeComponent::InplaceEditSpecificShapeComponent(
        const InplaceEditSpecificShapeComponent& other) = default;
    InplaceEditSpecificShapeComponent& InplaceEditSpecificShapeComponent::operator=(
        const InplaceEditSpecificShapeComponent& other) = default;
    InplaceEditSpecificShapeComponent::~InplaceEditSpecificShapeComponent() = default;

    VARO_DEFINE_DB_OBJECT_SECOND_BASE_MEMBERS(InplaceEditSpecificShapeComponent, IElementViewSpecificShapeComponent)

    bool InplaceEditSpecificShapeComponent::SetOwnerElement(IElement* pOwnerElement)
    {
        m_pOwnerElement = pOwnerElement;
        return true;
    }

    // The mark is the project data attached to the view. Views without it are not treated as
    // specific, so the filed shapes are not asked for there.
    bool InplaceEditSpecificShapeComponent::IsSpecificInModelView(const IModelView* pModelView) const
    {
        return InplaceEditModelViewProjectData::Get(pModelView) != nullptr;
    }

    // Answers as for drawing, so that picking and display go by the same shape.
    bool InplaceEditSpecificShapeComponent::IsSpecificForPickInModelView(const IModelView* pModelView) const
    {
        return IsSpecificInModelView(pModelView);
    }

    OwnerPtr<IGraphicsElementShape> InplaceEditSpecificShapeComponent::CreateViewSpecificElementShape(
        const IModelView* pModelView) const
    {
        if (!m_pOwnerElement)
        {
            VARO_DEBUG_WARN(L"宿主对象为空");
            return {};
        }
        // The reference is looked up afresh through the owner's document and id, so the component
        // needs to hold no pointer to it.
        const InplaceEditProjectReference* pReference =
            InplaceEditProjectReference::Get(m_pOwnerElement->GetDocument(), m_pOwnerElement->GetElementId());
        if (!pReference)
        {
            VARO_DEBUG_WARN(L"宿主对象不是InplaceEditProjectReference类型");
            return {};
        }
        const IGraphicsElementShape* pStored = pReference->GetModelViewGrep(pModelView);
        // Normal, hence no warning: the project element is simply not shown in this view.
        if (!pStored)
            return {};
        // The caller gets a copy of its own; the filed shape stays in the reference for the next
        // request. Clone is typed more generally, which is why the result is cast back to a shape.
        return TransferOwnershipCast<IGraphicsElementShape>(pStored->Clone());
    }

    // ---- Style and material id replacement ----

    StyleMaterialIdTester::~StyleMaterialIdTester() = default;
    StyleMaterialIdProcessor::~StyleMaterialIdProcessor() = default;

    // Takes the node's ids for project ids and puts the mapped ones in their place; an invalid id
    // stays as it is. A shape should pass through once, since a second pass would look up family
    // ids as if they were project ids.
    void StyleMaterialIdProcessor::ProcessNode(IGraphicsNode& node)
    {
        const ElementId materialId = node.GetGraphicsMaterialId();
        if (materialId.IsValid())
            node.SetGraphicsMaterialId(m_pMap->GetFamilyMaterialId(materialId));
        const ElementId styleId = node.GetGraphicsStyleId();
        if (styleId.IsValid())
            node.SetGraphicsStyleId(m_pMap->GetFamilyStyleId(styleId));
    }

    // Works on the tree in place, starting at pRootNode. The map must already hold the styles and
    // materials of the content, which is why both filing and refreshing map them first. False
    // means that no node was touched.
    bool ReplaceStyleMaterialId(IDocument* pDocument, IGraphicsNode* pRootNode)
    {
        const InplaceEditProjectStyleMaterialMap* pMap = InplaceEditProjectStyleMaterialMap::Get(pDocument);
        if (!pMap)
        {
            VARO_DEBUG_WARN(L"项目底图的材质样式映射为空");
            return false;
        }
        OwnerPtr<IGraphicsNodePathCollector> collector = IGraphicsNodePathCollector::Create(pDocument, pRootNode);
        if (!collector)
            return false;
        OwnerPtr<StyleMaterialIdTester> tester(new StyleMaterialIdTester());
        // The processor borrows the map, and the collector borrows tester and processor for the
        // run; all of them stay alive until Run has returned.
        OwnerPtr<StyleMaterialIdProcessor> processor(new StyleMaterialIdProcessor(pMap));
        collector->Run(*tester, *processor);
        return true;
    }
}
