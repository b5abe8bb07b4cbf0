/*
 * Attaches to a model view a small state object that marks it as a view of project content and
 * tracks whether its data is being requested or has been requested. Get and GetFw fetch the object
 * from the view's external data component, keyed by this class's id. Its presence alone makes the
 * project reference's shape component supply view-specific shapes. The two request flags exclude
 * each other, because setting either one first clears the other.
 */
#include "InplaceEditModelViewProjectData.h"

#include "DbObjectUtils.h"
#include "DevServiceMacros.h"
#include "IDocument.h"
#include "IElement.h"
#include "IModelView.h"
#include "IParameter.h"
#include "ZtInplaceEditModule.h"

namespace varo
{
    ZT_DEFINE_DB_CLASS(InplaceEditModelViewProjectData)

    const InplaceEditModelViewProjectData* InplaceEditModelViewProjectData::Get(const IModelView* pModelView)
    {
        if (!pModelView)
        {
            VARO_DEBUG_WARN(L"Invalid parametr");
            return nullptr;
        }
        const IExternalDataComponent* pHolder = pModelView->GetExternalDataComponent();
        if (!pHolder)
            return nullptr;
        // The key is the class id as text, so the data must have been stored on the view under
        // that same string to be found. A view without it gives null with no warning, which is the
        // normal answer for other views.
        return QueryObjectAs<InplaceEditModelViewProjectData>(pHolder->GetExternalData(GetClassId().AsWString()));
    }

    InplaceEditModelViewProjectData* InplaceEditModelViewProjectData::GetFw(IModelView* pModelView)
    {
        if (!pModelView)
        {
            VARO_DEBUG_WARN(L"Invalid parametr");
            return nullptr;
        }
        IExternalDataComponent* pHolder = pModelView->GetExternalDataComponentFw();
        if (!pHolder)
            return nullptr;
        return QueryObjectAs<InplaceEditModelViewProjectData>(pHolder->GetExternalDataFw(GetClassId().AsWString()));
    }

    InplaceEditModelViewProjectData::InplaceEditModelViewProjectData()
    {
        m_pOwnerElement = nullptr;
        m_IsRequestingData = false;
        m_IsRequestedData = false;
    }

    InplaceEditModelViewProjectData::InplaceEditModelViewProjectData(const InplaceEditModelViewProjectData& other) =
        default;
    InplaceEditModelViewProjectData::InplaceEditModelViewProjectData(InplaceEditModelViewProjectData&& other) noexcept =
        default;
    InplaceEditModelViewProjectData& InplaceEditModelViewProjectData::operator=(
        const InplaceEditModelViewProjectData& other) = default;
    InplaceEditModelViewProjectData& InplaceEditModelViewProjectData::operator=(
        InplaceEditModelViewProjectData&& other) noexcept = default;
    InplaceEditModelViewProjectData::~InplaceEditModelViewProjectData() = default;

    void InplaceEditModelViewProjectData::InitializeObject() { SetpOwnerElement__(nullptr); }

    // Both flags are never true together. Requesting true gives (requesting, requested) = (true,
    // false); a later SetIsRequestedData(true) gives (false, true). Passing false to either setter
    // leaves both false.
    void InplaceEditModelViewProjectData::SetIsRequestingData(bool isRequestingData)
    {
        SetIsRequestedData__(Bool(false));
        SetIsRequestingData__(Bool(isRequestingData));
    }

    void InplaceEditModelViewProjectData::SetIsRequestedData(bool isRequestedData)
    {
        SetIsRequestingData__(Bool(false));
        SetIsRequestedData__(Bool(isRequestedData));
    }

    VARO_DEFINE_DB_OBJECT_SECOND_BASE_MEMBERS(InplaceEditModelViewProjectData, IExternalData)

    bool InplaceEditModelViewProjectData::SetOwnerElement(IElement* pOwnerElement)
    {
        // Null is accepted and detaches the object: GetOwnerElementId then gives InvalidID and
        // GetDocument gives null.
        m_pOwnerElement = pOwnerElement;
        return true;
    }

    // Adds nothing to the list, as this data exposes no parameters; GetNativeParameter accordingly
    // answers every id with an invalid parameter.
    void InplaceEditModelViewProjectData::ReportParameterDefinitions(std::vector<int>* pParamDefIds) const
    {
        if (!pParamDefIds)
            VARO_DEBUG_WARN(L"pParamDefUids为空");
    }

    OwnerPtr<IParameter> InplaceEditModelViewProjectData::GetNativeParameter(int) const
    {
        return IParameter::CreateInvalidParameter();
    }

    NdbObject* InplaceEditModelViewProjectData::GetTopOwnerObject() const
    {
        IDocument* pDocument = GetDocument();
        if (!pDocument)
            return nullptr;
        // The owner is looked up again by id through its document instead of being returned from
        // the stored pointer. Without an owner, GetDocument is null and the method has returned
        // before an invalid id is looked up.
        return QueryObjectAs<NdbObject>(pDocument->GetElementFw(GetOwnerElementId()));
    }

    ElementId InplaceEditModelViewProjectData::GetOwnerElementId() const
    {
        return m_pOwnerElement ? m_pOwnerElement->GetElementId() : ElementId::InvalidID;
    }

    IDocument* InplaceEditModelViewProjectData::GetDocument() const
    {
        return m_pOwnerElement ? m_pOwnerElement->GetDocument() : nullptr;
    }
}
