// Entry points of the document model whose implementation is still to come: each reports and
// answers null, false or empty.

#include "DevServiceMacros.h"
#include "ElementUtils.h"
#include "ICategory.h"
#include "ICategoryLibrary.h"
#include "IDocument.h"
#include "IEditMode.h"
#include "IEditModeBehavior.h"
#include "IExternalObject.h"
#include "IGenericElement.h"
#include "IGraphicsMaterial.h"
#include "IGraphicsNodePathCollector.h"
#include "IGraphicsStyle.h"
#include "IModelView.h"

namespace varo
{
    namespace
    {
        // The file and line macros expand inside this helper, so every report names the same
        // place. Only the function text tells the entry points apart, which is why callers pass
        // the full qualified name.
        void WarnPending(const char* function)
        {
            DebugMessageMgr::GetDebugMessageMgr()->ShowDebugWarn(__FILE__, __LINE__, function, L"not available yet",
                                                                 VARO_WARN_AUTHOR, VARO_WARN_DATE);
        }
    }

    OwnerPtr<IDocument> IDocument::CreateFamilyDocument(const std::wstring&)
    {
        WarnPending("varo::IDocument::CreateFamilyDocument");
        // The empty pointer is the only sign of failure the caller gets, so it must be tested
        // before use.
        return {};
    }
    OwnerPtr<IDocument> IDocument::OpenFromBytes(const char*, size_t, std::wstring& error)
    {
        // The reason goes to the caller through error, replacing what it held; no debug warning is
        // shown and the bytes are not read.
        error = L"not available yet";
        return {};
    }
    // The external object comes in by value and is not kept here, so a caller that moved it in
    // does not get it back along with the null.
    IGenericElement* IGenericElement::Create(IDocument*, OwnerPtr<IExternalObject>, const GUID&, ElementCreationOptions,
                                             const GUID&, bool)
    {
        WarnPending("varo::IGenericElement::Create");
        return nullptr;
    }
    IGraphicsStyle* IGraphicsStyle::Create(IDocument*, ElementCreationOptions)
    {
        WarnPending("varo::IGraphicsStyle::Create");
        return nullptr;
    }
    IGraphicsMaterial* IGraphicsMaterial::Create(IDocument*, ElementCreationOptions, const std::wstring&)
    {
        WarnPending("varo::IGraphicsMaterial::Create");
        return nullptr;
    }
    IModelView* IModelView::Create(IDocument*, const std::wstring&, BuiltInViewType)
    {
        WarnPending("varo::IModelView::Create");
        return nullptr;
    }
    // The behavior is taken by value, as the external object is in IGenericElement::Create, and is
    // not attached to the document.
    IEditMode* IEditMode::Create(IDocument*, OwnerPtr<IEditModeBehavior>)
    {
        WarnPending("varo::IEditMode::Create");
        return nullptr;
    }
    // The lookups from here to ICategoryLibrary::Get answer null without a warning, unlike the
    // Create functions. Each has a const and a non-const overload, which must change together to
    // keep giving the same answer.
    IEditMode* IEditMode::Get(IDocument*, const std::wstring&) { return nullptr; }
    const IEditMode* IEditMode::Get(const IDocument*, const std::wstring&) { return nullptr; }
    IEditMode* IEditMode::GetTopActiveEditMode(IDocument*) { return nullptr; }
    const IEditMode* IEditMode::GetTopActiveEditMode(const IDocument*) { return nullptr; }
    ICategoryLibrary* ICategoryLibrary::Get(IDocument*) { return nullptr; }
    const ICategoryLibrary* ICategoryLibrary::Get(const IDocument*) { return nullptr; }
    // Takes no document and hands the category out as an OwnerPtr, where the element factories
    // above return a raw pointer.
    OwnerPtr<ICategory> ICategory::Create(const UniIdentity&, const UniIdentity&, const std::wstring&,
                                          const std::wstring&)
    {
        WarnPending("varo::ICategory::Create");
        return {};
    }
    // False here means that neither the element nor the identity was touched.
    bool ElementUtils::MakeElementUnique(IElement*, const UniIdentity&) { return false; }
    OwnerPtr<IGraphicsNodePathCollector> IGraphicsNodePathCollector::Create(IDocument*, IGraphicsNode*) { return {}; }
}
