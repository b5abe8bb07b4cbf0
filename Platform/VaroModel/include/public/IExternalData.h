#pragma once

#include "ElementId.h"
#include "IDbObject.h"
#include "OwnerPtr.h"
#include "VaroModelExport.h"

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
    class IParameter;
    class Matrix4d;

    /// Data a module attaches to an element under a text key (IModelView's external data). The
    /// element owns it, stores it with the document through its class schema (a declared class:
    /// NdbObjectSchematic first, this interface second) and tells it its owner through
    /// SetOwnerElement when it is attached and again after opening. Like an external object it
    /// reports its parents and hears of their deletion; the parameter and copy operations let it take
    /// part in parameter queries and copies of its element.
    class VARO_MODEL_API IExternalData : public IDbObject
    {
    public:
        /// The interned class type text of this class, for QueryObject and QueryObjectAs.
        static const char* ClassType();
        /// The most derived database interface of a class on this interface: the declared-class
        /// macros chain QueryObject to it, so the class answers for this interface too.
        using DbInterface = IExternalData;
        ~IExternalData() override;

        /// This interface for its class type text, then IDbObject's answers.
        const void* QueryObject(const char* classType) const override;

        /// Called by the element the data is attached to, and again after the document is opened; the
        /// answer is not used.
        virtual bool SetOwnerElement(IElement* pOwnerElement) = 0;
        /// The element the data is attached to, or null before it is attached.
        virtual IElement* GetOwnerElement() = 0;
        /// \overload
        virtual const IElement* GetOwnerElement() const = 0;
        /// Called after a reported parent was deleted, with the deleted ids.
        virtual void UpdateForWeakParentDeletion(const std::set<ElementId>& deletedElementIds) = 0;
        /// Reports the elements the data depends on to reporter, before elements are deleted.
        virtual void ReportParents(IElementParentReporter& reporter) const = 0;

        /// Parameters.
        virtual void GetCalculators(ICalculatorCollection* pCalculators) const = 0;
        /// Adds the ids of the data's parameters to pParamDefIds.
        virtual void ReportParameterDefinitions(std::vector<int>* pParamDefIds) const = 0;
        /// The value of the parameter paramDefId, owned by the caller; empty when there is none.
        virtual OwnerPtr<IParameter> GetNativeParameter(int paramDefId) const = 0;
        /// False, with the reason in pErrorMessage when it is not null, when the value is not taken.
        virtual bool SetNativeParameter(const IParameter* pParameter, std::wstring* pErrorMessage) = 0;
        /// Whether the parameter paramDefId may be changed.
        virtual bool IsParameterModifiable(int paramDefId) const = 0;

        /// Copying.
        virtual void Report(const ICopyContext& copyContext, ICopyStrategyReporter& reporter) const = 0;
        /// Called on the copy after its element was copied.
        virtual void UpdateAfterCopy(const ICopyContext& copyContext) = 0;
        /// Called when a parent element was copied.
        virtual void UpdateForWeakParentCopied(const IDocument* pDocument, const IElement* pSourceParent,
                                               const IElement* pCopiedParent) const = 0;
        /// Whether the data is copied with its element.
        virtual bool ShouldBeCopiedTogether(const ICopyContext& copyContext) const = 0;
        /// Whether the elements the data strongly depends on must be copied with it.
        virtual bool IsStrongParentsNeedCopied() const = 0;
        /// False, with the reason in pErrorMessage when it is not null, when it cannot be copied.
        virtual bool CanBeCopied(std::wstring* pErrorMessage) const = 0;

        /// Moves the data's geometry by matrix; false when it cannot be moved.
        virtual bool Transform(const Matrix4d& matrix) = 0;

    protected:
        IExternalData() noexcept = default;
        /// A copy of the other object.
        IExternalData(const IExternalData&) noexcept = default;
        /// Copies the content of the other object.
        IExternalData& operator=(const IExternalData&) noexcept = default;
    };
}
