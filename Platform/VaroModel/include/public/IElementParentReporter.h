#pragma once

#include "ElementId.h"
#include "VaroModelExport.h"

namespace varo
{
    /// Receives the elements an object depends on (its parents). The document asks its external
    /// objects, external data and edit-mode behaviours for their parents and, when one of those is
    /// deleted, tells them (UpdateForWeakParentDeletion).
    class VARO_MODEL_API IElementParentReporter
    {
    public:
        virtual ~IElementParentReporter();
        /// One parent; an id may be reported more than once.
        virtual void ReportParent(const ElementId& id) = 0;

    protected:
        IElementParentReporter() = default;
        /// A copy of the other object.
        IElementParentReporter(const IElementParentReporter&) = default;
        /// Copies the content of the other object.
        IElementParentReporter& operator=(const IElementParentReporter&) = default;
    };
}
