// Class type texts, destructors and interface answers of QueryObject for the document model's
// interfaces.

#include "ElementUtils.h"
#include "ICategory.h"
#include "ICategoryLibrary.h"
#include "IDocument.h"
#include "IEditMode.h"
#include "IEditModeBehavior.h"
#include "IElement.h"
#include "IElementParentReporter.h"
#include "IElementViewShapeComponent.h"
#include "IExternalData.h"
#include "IExternalObject.h"
#include "IGenericElement.h"
#include "IGraphicsMaterial.h"
#include "IGraphicsNodePathCollector.h"
#include "IGraphicsNodePathTester.h"
#include "IGraphicsNodeProcessor.h"
#include "IGraphicsStyle.h"
#include "IGraphicsStyleManager.h"
#include "IModelView.h"
#include "INoElementIdDbObject.h"
#include "UniqueString.h"

namespace varo
{
// Holds the type text as one pointer, looked up on the first call and kept in a function static
// from then on. QueryObject compares these pointers and not the characters, so a caller has to
// pass what ClassType() returned; an equal text at another address does not match. The # operator
// makes the name from the argument: ICategory gives "varo::ICategory".
#define VARO_MODEL_CLASS_TYPE_(Class)                                                                      \
    const char* Class::ClassType()                                                                         \
    {                                                                                                      \
        static const char* const s_classType = UniqueString::Find("varo::" #Class, true);                 \
        return s_classType;                                                                                \
    }

// An interface answers for itself, then as its base does.
#define VARO_MODEL_QUERY_(Class, Base)                                                                     \
    const void* Class::QueryObject(const char* classType) const                                            \
    {                                                                                                      \
        if (classType && classType == Class::ClassType())                                                  \
            return this;                                                                                   \
        return Base::QueryObject(classType);                                                               \
    }

    // A class needs its line here before a QueryObject below can compare with its ClassType().
    VARO_MODEL_CLASS_TYPE_(IElement)
    VARO_MODEL_CLASS_TYPE_(IGenericElement)
    VARO_MODEL_CLASS_TYPE_(IGraphicsStyle)
    VARO_MODEL_CLASS_TYPE_(IGraphicsMaterial)
    VARO_MODEL_CLASS_TYPE_(IModelView)
    VARO_MODEL_CLASS_TYPE_(IExternalObject)
    VARO_MODEL_CLASS_TYPE_(IExternalData)
    VARO_MODEL_CLASS_TYPE_(IEditModeBehavior)
    VARO_MODEL_CLASS_TYPE_(INoElementIdDbObject)
    VARO_MODEL_CLASS_TYPE_(IElementViewSpecificShapeComponent)
    VARO_MODEL_CLASS_TYPE_(ICategory)
    VARO_MODEL_CLASS_TYPE_(IGraphicsNodePathTester)
    VARO_MODEL_CLASS_TYPE_(IGraphicsNodeProcessor)

    const void* IElement::QueryObject(const char* classType) const
    {
        // The element chain ends here: IElement answers for IObject itself instead of passing the
        // question on. Both types get the same address, the one of the IElement.
        if (classType && (classType == IElement::ClassType() || classType == IObject::ClassType()))
            return this;
        // An unknown type and a null one both end as null, which is how the derived element
        // interfaces answer them too.
        return nullptr;
    }
    // Base names the class that is asked next, so these lines spell out the chains. Asking an
    // IGenericElement for IElement fails the first comparison and is answered by IElement's own
    // QueryObject. IElementViewSpecificShapeComponent goes through INoElementIdDbObject and then
    // IDbObject. A null type skips the comparison and is left to the base.
    VARO_MODEL_QUERY_(IGenericElement, IElement)
    VARO_MODEL_QUERY_(IGraphicsStyle, IElement)
    VARO_MODEL_QUERY_(IGraphicsMaterial, IElement)
    VARO_MODEL_QUERY_(IModelView, IElement)
    VARO_MODEL_QUERY_(IExternalObject, IDbObject)
    VARO_MODEL_QUERY_(IExternalData, IDbObject)
    VARO_MODEL_QUERY_(IEditModeBehavior, IDbObject)
    VARO_MODEL_QUERY_(INoElementIdDbObject, IDbObject)
    VARO_MODEL_QUERY_(IElementViewSpecificShapeComponent, INoElementIdDbObject)
    VARO_MODEL_QUERY_(ICategory, IDbObject)

    const void* IGraphicsNodePathTester::QueryObject(const char* classType) const
    {
        // Answers for its own type alone and asks no base. The && binds tighter than the ?:, so
        // null and foreign types both give null.
        return classType && classType == ClassType() ? this : nullptr;
    }
    const void* IGraphicsNodeProcessor::QueryObject(const char* classType) const
    {
        return classType && classType == ClassType() ? this : nullptr;
    }

    // A derived class's destructor runs its base's, so even an interface without data needs a body
    // to link against. Defaulting them outside their classes puts those bodies in this one source
    // file.
    IElementShapeComponent::~IElementShapeComponent() = default;
    IElementBasicInformation::~IElementBasicInformation() = default;
    IElementStatus::~IElementStatus() = default;
    IElement::~IElement() = default;
    IGenericElement::~IGenericElement() = default;
    IGraphicsStyle::~IGraphicsStyle() = default;
    IGraphicsMaterial::~IGraphicsMaterial() = default;
    IExternalDataComponent::~IExternalDataComponent() = default;
    IModelView::~IModelView() = default;
    IExternalObject::~IExternalObject() = default;
    IExternalData::~IExternalData() = default;
    IEditModeBehavior::~IEditModeBehavior() = default;
    INoElementIdDbObject::~INoElementIdDbObject() = default;
    IElementViewSpecificShapeComponent::~IElementViewSpecificShapeComponent() = default;
    ICategory::~ICategory() = default;
    ICategoryLibrary::~ICategoryLibrary() = default;
    IGraphicsStyleManager::~IGraphicsStyleManager() = default;
    IEditMode::~IEditMode() = default;
    IElementParentReporter::~IElementParentReporter() = default;
    IGraphicsNodePathTester::~IGraphicsNodePathTester() = default;
    IGraphicsNodeProcessor::~IGraphicsNodeProcessor() = default;
    IGraphicsNodePathCollector::~IGraphicsNodePathCollector() = default;
    // Callers implement this one: the counting sink of DocumentBench derives from it, and its
    // destructor runs this body.
    IModelViewDrawSink::~IModelViewDrawSink() = default;
    IDocument::~IDocument() = default;
}
