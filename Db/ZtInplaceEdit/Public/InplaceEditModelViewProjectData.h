#pragma once

#include "Bool.h"
#include "DataSchemaPrivate.h"
#include "ElementId.h"
#include "IExternalData.h"
#include "NdbObject.h"
#include "OwnerPtr.h"
#include "ZtInplaceEditExport.h"

#include <set>
#include <string>
#include <vector>

namespace varo
{
    class ICalculatorCollection;
    class ICopyContext;
    class ICopyStrategyReporter;
    class IDocument;
    class IElement;
    class IElementParentReporter;
    class IModelView;
    class IParameter;
    class Matrix4d;

    /// The marker of a family model view that shows the project's data while a family is edited in
    /// place. The family editor attaches it to the model view as external data under the wide text of
    /// its class id (GetClassId().AsWString()); reference elements draw their project shapes in exactly
    /// the model views that carry it. Its two flags record whether the view's project data is being
    /// requested or has been received; the public setters never leave both true.
    class ZT_INPLACEEDIT_API InplaceEditModelViewProjectData : public NdbObjectSchematic, public IExternalData
    {
        VARO_DECLARE_DB_CLASS_NO_QUERY(varo::InplaceEditModelViewProjectData, varo::NdbObjectSchematic,
                                       "EFE4DF76 - 1707 - 4A74 - B137 - FE1CD68BB813")
        VARO_DB_ELEMENT_POINTER_PROPERTY(pOwnerElement)
        VARO_DB_PROPERTY(Bool, IsRequestingData)
        VARO_DB_PROPERTY(Bool, IsRequestedData)
        VARO_END_DB_PROPERTIES()

    public:
        /// The marker attached to the model view; null when there is none (debug warning for a
        /// null model view). Neither makes one.
        static const InplaceEditModelViewProjectData* Get(const IModelView* pModelView);
        static InplaceEditModelViewProjectData* GetFw(IModelView* pModelView);

        /// No owner, both flags false, without change notices.
        InplaceEditModelViewProjectData();
        InplaceEditModelViewProjectData(const InplaceEditModelViewProjectData& other);
        InplaceEditModelViewProjectData(InplaceEditModelViewProjectData&& other) noexcept;
        InplaceEditModelViewProjectData& operator=(const InplaceEditModelViewProjectData& other);
        InplaceEditModelViewProjectData& operator=(InplaceEditModelViewProjectData&& other) noexcept;
        ~InplaceEditModelViewProjectData() override;

        /// No owner, as an announced write; the flags keep their values.
        void InitializeObject();

        /// Clears the received flag, then sets the requesting flag: two announced writes, also when
        /// nothing changes.
        void SetIsRequestingData(bool isRequestingData);
        /// Clears the requesting flag, then sets the received flag, likewise.
        void SetIsRequestedData(bool isRequestedData);
        bool GetIsRequestingData() const { return static_cast<bool>(m_IsRequestingData); }
        bool GetIsRequestedData() const { return static_cast<bool>(m_IsRequestedData); }

        /// Own type text, then NdbObjectSchematic's answers, then IExternalData's.
        const void* QueryObject(const char* classType) const override;
        GUID GetClassGuid() const override;
        const IDbObjectSerializationBehavior* GetSerializationBehavior() const override;
        const IDbObjectCloneBehavior* GetCloneBehavior() const override;

        bool SetOwnerElement(IElement* pOwnerElement) override;
        IElement* GetOwnerElement() override { return m_pOwnerElement; }
        const IElement* GetOwnerElement() const override { return m_pOwnerElement; }
        void UpdateForWeakParentDeletion(const std::set<ElementId>&) override {}
        void ReportParents(IElementParentReporter&) const override {}

        /// The marker defines no parameters.
        void GetCalculators(ICalculatorCollection*) const override {}
        void ReportParameterDefinitions(std::vector<int>* pParamDefIds) const override;
        OwnerPtr<IParameter> GetNativeParameter(int paramDefId) const override;
        bool SetNativeParameter(const IParameter*, std::wstring*) override { return false; }
        bool IsParameterModifiable(int) const override { return true; }

        /// It is copied along with its model view and needs nothing of the copy.
        void Report(const ICopyContext&, ICopyStrategyReporter&) const override {}
        void UpdateAfterCopy(const ICopyContext&) override {}
        void UpdateForWeakParentCopied(const IDocument*, const IElement*, const IElement*) const override {}
        bool ShouldBeCopiedTogether(const ICopyContext&) const override { return true; }
        bool IsStrongParentsNeedCopied() const override { return true; }
        bool CanBeCopied(std::wstring*) const override { return true; }
        bool Transform(const Matrix4d&) override { return true; }

    private:
        /// The owner element as found again in its document, as an NdbObject; null without owner
        /// or document.
        NdbObject* GetTopOwnerObject() const override;
        ElementId GetOwnerElementId() const;
        IDocument* GetDocument() const;
    };
}
