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
        /// As Get, for changing it.
        static InplaceEditModelViewProjectData* GetFw(IModelView* pModelView);

        /// No owner, both flags false, without change notices.
        InplaceEditModelViewProjectData();
        /// A copy of the other object.
        InplaceEditModelViewProjectData(const InplaceEditModelViewProjectData& other);
        /// Takes over the content of the other object.
        InplaceEditModelViewProjectData(InplaceEditModelViewProjectData&& other) noexcept;
        /// Copies the content of the other object.
        InplaceEditModelViewProjectData& operator=(const InplaceEditModelViewProjectData& other);
        /// Takes over the content of the other object.
        InplaceEditModelViewProjectData& operator=(InplaceEditModelViewProjectData&& other) noexcept;
        ~InplaceEditModelViewProjectData() override;

        /// Clears the owner element through its setter (observers are told); the flags keep their
        /// values.
        void InitializeObject();

        /// Clears the received flag, then sets the requesting flag to isRequestingData: the two flags
        /// say whether the family editor is waiting for the project's data of this view or has it.
        /// Observers are told of both writes, also when nothing changes.
        void SetIsRequestingData(bool isRequestingData);
        /// Clears the requesting flag, then sets the received flag, likewise.
        void SetIsRequestedData(bool isRequestedData);
        /// Whether the family editor has asked for the project's data of this view and waits for it.
        bool GetIsRequestingData() const { return static_cast<bool>(m_IsRequestingData); }
        /// Whether the project's data of this view has arrived.
        bool GetIsRequestedData() const { return static_cast<bool>(m_IsRequestedData); }

        /// Own type text, then NdbObjectSchematic's answers, then IExternalData's.
        const void* QueryObject(const char* classType) const override;
        /// The GUID that identifies the object's class in stored bytes.
        GUID GetClassGuid() const override;
        /// How the database stores the object: its built-in behaviour.
        const IDbObjectSerializationBehavior* GetSerializationBehavior() const override;
        /// How the database clones the object: its built-in behaviour.
        const IDbObjectCloneBehavior* GetCloneBehavior() const override;

        /// Sets the owner element.
        bool SetOwnerElement(IElement* pOwnerElement) override;
        /// The owner element.
        IElement* GetOwnerElement() override { return m_pOwnerElement; }
        /// The owner element.
        const IElement* GetOwnerElement() const override { return m_pOwnerElement; }
        /// Nothing to do: the marker refers to no element.
        void UpdateForWeakParentDeletion(const std::set<ElementId>&) override {}
        /// Reports nothing: the marker has no parent elements.
        void ReportParents(IElementParentReporter&) const override {}

        /// The marker defines no parameters.
        void GetCalculators(ICalculatorCollection*) const override {}
        /// Adds nothing: the marker has no parameters (a null pParamDefIds gives a debug warning).
        void ReportParameterDefinitions(std::vector<int>* pParamDefIds) const override;
        /// The native parameter.
        OwnerPtr<IParameter> GetNativeParameter(int paramDefId) const override;
        bool SetNativeParameter(const IParameter*, std::wstring*) override { return false; }
        /// Always true: the marker has no parameters to protect.
        bool IsParameterModifiable(int) const override { return true; }

        /// It is copied along with its model view and needs nothing of the copy.
        void Report(const ICopyContext&, ICopyStrategyReporter&) const override {}
        /// Nothing to do after a copy.
        void UpdateAfterCopy(const ICopyContext&) override {}
        /// Nothing to do: the marker refers to no element.
        void UpdateForWeakParentCopied(const IDocument*, const IElement*, const IElement*) const override {}
        /// Always true: the marker is copied with its model view.
        bool ShouldBeCopiedTogether(const ICopyContext&) const override { return true; }
        /// Always true.
        bool IsStrongParentsNeedCopied() const override { return true; }
        bool CanBeCopied(std::wstring*) const override { return true; }
        /// Always true: the marker has no geometry to move.
        bool Transform(const Matrix4d&) override { return true; }

    private:
        /// The owner element as found again in its document, as an NdbObject; null without owner
        /// or document.
        NdbObject* GetTopOwnerObject() const override;
        ElementId GetOwnerElementId() const;
        IDocument* GetDocument() const;
    };
}
