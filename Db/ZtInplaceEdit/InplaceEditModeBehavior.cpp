/*
 * Keeps the state of a document's in-place edit mode: a registry from project element ids to the
 * reference elements that stand for them, and a port number. Static functions reach it through the
 * document's edit mode and give null when there is none. Entries come in through
 * AddReferenceElement and leave through RemoveReferenceElements, which deletes elements and
 * entries together and demands that this mode be the top active one. During that deletion a set of
 * ids makes IsElementEditable accept reference elements that it otherwise refuses. The registry
 * also tells ReportParents which elements the mode depends on.
 */
#include "InplaceEditModeBehavior.h"

#include "DbObjectUtils.h"
#include "DevServiceMacros.h"
#include "IDocument.h"
#include "IEditMode.h"
#include "IElement.h"
#include "IElementParentReporter.h"
#include "IExternalObject.h"
#include "IGenericElement.h"
#include "InplaceEditProjectReference.h"
#include "ZtInplaceEditModule.h"

#include <string>
#include <utility>

namespace varo
{
    ZT_DEFINE_DB_CLASS(InplaceEditModeBehavior)

    namespace
    {
        const IEditMode* FindInplaceEditMode(const IDocument* pDocument)
        {
            return IEditMode::Get(pDocument, InplaceEditModeBehavior::InplaceEditModeType);
        }
    }

    IEditMode* InplaceEditModeBehavior::Create(IDocument* pDocument)
    {
        OwnerPtr<IEditModeBehavior> behavior(new InplaceEditModeBehavior());
        return IEditMode::Create(pDocument, std::move(behavior));
    }

    const InplaceEditModeBehavior* InplaceEditModeBehavior::Get(IDocument* pDocument)
    {
        const IEditMode* pEditMode = FindInplaceEditMode(pDocument);
        if (!pEditMode)
            return nullptr;
        return QueryObjectAs<InplaceEditModeBehavior>(pEditMode->GetEditModeBehavior());
    }

    // Goes through the Fw accessor of the mode, for callers that change the registry. It succeeds
    // as soon as the mode exists, active or not; a caller that needs it active asks IsInEditMode
    // first.
    InplaceEditModeBehavior* InplaceEditModeBehavior::GetFw(IDocument* pDocument)
    {
        IEditMode* pEditMode = IEditMode::Get(pDocument, InplaceEditModeType);
        if (!pEditMode)
            return nullptr;
        return QueryObjectAs<InplaceEditModeBehavior>(pEditMode->GetEditModeBehaviorFw());
    }

    bool InplaceEditModeBehavior::IsInEditMode(IDocument* pDocument)
    {
        if (!pDocument)
            return false;
        const IEditMode* pTop = IEditMode::GetTopActiveEditMode(pDocument);
        // Existing is not enough: with another edit mode active on top the answer is false,
        // although Get and GetFw still find the behaviour.
        return pTop && pTop->GetEditModeType() == InplaceEditModeType;
    }

    // Refuses the whole list on the first bad id, before anything is deleted: for {7, 9, 7} the
    // third id returns false and 7 and 9 both stay. An empty list succeeds and changes nothing.
    bool InplaceEditModeBehavior::RemoveReferenceElements(IDocument* pDocument, const std::vector<int64_t>& projectIds)
    {
        if (!pDocument)
        {
            VARO_DEBUG_WARN(L"参数为空");
            return false;
        }
        InplaceEditModeBehavior* pBehavior = IsInEditMode(pDocument) ? GetFw(pDocument) : nullptr;
        if (!pBehavior)
        {
            VARO_DEBUG_WARN(L"不在在位编辑下不能删除项目引用对象");
            return false;
        }
        // Everything is checked before anything changes.
        std::set<int64_t> seen;
        std::set<ElementId> toDelete;
        for (int64_t projectId : projectIds)
        {
            if (!seen.insert(projectId).second)
            {
                VARO_DEBUG_WARN(L"项目对象重复：" + std::to_wstring(projectId));
                return false;
            }
            const ElementId referenceId = pBehavior->GetReferenceElementId(projectId);
            if (!referenceId.IsValid())
            {
                VARO_DEBUG_WARN(L"项目对象引用不存在：" + std::to_wstring(projectId));
                return false;
            }
            // Only a reference element is deleted; an entry naming anything else only goes.
            if (InplaceEditProjectReference::Get(pDocument, referenceId))
                toDelete.insert(referenceId);
        }
        if (!toDelete.empty())
        {
            // The reference elements are locked by IsElementEditable, so their ids are listed for
            // the length of the DeleteElements call. The list is cleared before the result is
            // examined, so that a failed deletion leaves them locked again.
            pBehavior->m_elementsBeingRemoved = toDelete;
            const bool deleted = pDocument->DeleteElements(toDelete);
            pBehavior->m_elementsBeingRemoved.clear();
            if (!deleted)
            {
                VARO_DEBUG_WARN(L"项目引用对象删除失败");
                return false;
            }
        }
        // Entries go last, after the deletion has succeeded; on failure the registry still names
        // its elements. All the given ids are erased, including those whose element was missing or
        // of another kind and so was not deleted.
        auto& registry = pBehavior->GetProjectIdToReferenceElementIdsFW__();
        for (int64_t projectId : projectIds)
            registry.erase(projectId);
        return true;
    }

    InplaceEditModeBehavior::InplaceEditModeBehavior() { InitializeObject(); }

    // Memberwise, without change notices: the registry is copied or moved, the port copied.
    InplaceEditModeBehavior::InplaceEditModeBehavior(const InplaceEditModeBehavior& other) = default;
    InplaceEditModeBehavior::InplaceEditModeBehavior(InplaceEditModeBehavior&& other) noexcept = default;
    InplaceEditModeBehavior& InplaceEditModeBehavior::operator=(const InplaceEditModeBehavior& other) = default;
    InplaceEditModeBehavior& InplaceEditModeBehavior::operator=(InplaceEditModeBehavior&& other) noexcept = default;
    InplaceEditModeBehavior::~InplaceEditModeBehavior() = default;

    void InplaceEditModeBehavior::InitializeObject() { SetProjectAppPort__(0); }

    // The first registration of a project id wins: a second one warns and leaves the existing
    // entry, so one project element keeps one reference element.
    void InplaceEditModeBehavior::AddReferenceElement(ElementId referenceElementId, int64_t projectId)
    {
        if (GetProjectIdToReferenceElementIds__().count(projectId) != 0)
        {
            VARO_DEBUG_WARN(L"族环境的项目对象引用已存在");
            return;
        }
        GetProjectIdToReferenceElementIdsFW__().emplace(projectId, referenceElementId);
    }

    // An unregistered project id gives InvalidID, so callers test IsValid. A valid result says
    // what was registered, not that the element still exists in the document.
    ElementId InplaceEditModeBehavior::GetReferenceElementId(int64_t projectId) const
    {
        const auto& map = GetProjectIdToReferenceElementIds__();
        const auto it = map.find(projectId);
        return it == map.end() ? ElementId::InvalidID : it->second;
    }

    // Returns a copy in the registry's own key order, which stays usable while the registry is
    // changed.
    std::vector<int64_t> InplaceEditModeBehavior::GetProjectIds() const
    {
        std::vector<int64_t> ids;
        ids.reserve(GetProjectIdToReferenceElementIds__().size());
        for (const auto& entry : GetProjectIdToReferenceElementIds__())
            ids.push_back(entry.first);
        return ids;
    }

    void InplaceEditModeBehavior::SetProjectAppPort(unsigned short port) { SetProjectAppPort__(port); }

    VARO_DEFINE_DB_OBJECT_SECOND_BASE_MEMBERS(InplaceEditModeBehavior, IEditModeBehavior)

    std::wstring InplaceEditModeBehavior::GetEditModeType() const { return InplaceEditModeType; }

    // Refuses one kind of element: a generic element whose external object is an
    // InplaceEditProjectReference. Anything that drops out of the chain of casts earlier is
    // editable.
    bool InplaceEditModeBehavior::IsElementEditable(const IElement* pElement) const
    {
        const IGenericElement* pGeneric = QueryObjectAs<IGenericElement>(pElement);
        if (!pGeneric)
            return true;
        // Has to come before the type test below, which would refuse the very elements that
        // RemoveReferenceElements is deleting.
        if (!m_elementsBeingRemoved.empty() && m_elementsBeingRemoved.count(pElement->GetElementId()) != 0)
            return true;
        const IExternalObject* pExternal = pGeneric->GetExternalObject();
        if (!pExternal)
            return true;
        return QueryObjectAs<InplaceEditProjectReference>(pExternal) == nullptr;
    }

    bool InplaceEditModeBehavior::IsNotAffectedByViewRange(const IElement*) const { return false; }

    // Starts nothing itself: it confirms that the document already holds the mode, which Create
    // must have put there before.
    bool InplaceEditModeBehavior::StartEditing(IDocument* pDocument, bool)
    {
        if (!pDocument)
        {
            VARO_DEBUG_WARN(L"pDoc为空");
            return false;
        }
        if (IEditMode::Get(pDocument, GetEditModeType()))
            return true;
        VARO_DEBUG_WARN(L"文档中没有在位编辑模式");
        return false;
    }

    // Makes the same check as StartEditing and clears nothing: registry and port stay as they are.
    bool InplaceEditModeBehavior::EndEditing(IDocument* pDocument)
    {
        if (!pDocument)
        {
            VARO_DEBUG_WARN(L"pDoc为空");
            return false;
        }
        if (IEditMode::Get(pDocument, GetEditModeType()))
            return true;
        VARO_DEBUG_WARN(L"文档中没有在位编辑模式");
        return false;
    }

    void InplaceEditModeBehavior::ReportParents(IDocument* pDocument, IElementParentReporter& reporter) const
    {
        // The platform asks only the behaviour of an existing edit mode; without one only the
        // registry is reported.
        if (const IEditMode* pEditMode = FindInplaceEditMode(pDocument))
            reporter.ReportParent(pEditMode->GetEditingElementId());
        // Each registered id is reported as it stands, without looking whether its element is
        // still there.
        for (const auto& entry : GetProjectIdToReferenceElementIds__())
            reporter.ReportParent(entry.second);
    }

    // Changes nothing and warns only about the loss of the element being edited. Entries of
    // deleted reference elements stay registered; RefreshSharedViewContents finds them because
    // GetFw gives null for them, and removes them.
    void InplaceEditModeBehavior::UpdateForWeakParentDeletion(IDocument* pDocument,
                                                              const std::set<ElementId>& deletedElementIds)
    {
        const IEditMode* pEditMode = FindInplaceEditMode(pDocument);
        if (!pEditMode)
            return;
        if (deletedElementIds.count(pEditMode->GetEditingElementId()) != 0)
            VARO_DEBUG_WARN(L"不应该在EditMode有效时删除其中引用的Element");
    }
}
