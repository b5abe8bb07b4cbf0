#pragma once

#include "IElement.h"
#include "ModelEnums.h"
#include "OwnerPtr.h"
#include "VaroModelExport.h"

namespace varo
{
    class IGraphicsStyleData;

    /// A graphics style of a document: an element holding style data (IGraphicsStyleData). Graphics
    /// nodes name the style they are drawn with by its element id.
    class VARO_MODEL_API IGraphicsStyle : public IElement
    {
    public:
        /// The interned class type text of this class, for QueryObject and QueryObjectAs.
        static const char* ClassType();

        /// A new style of pDocument with default style data (IGraphicsStyleData::Create). Null,
        /// with a debug warning, for a null document or when the memory runs out (the document is
        /// then unchanged).
        static IGraphicsStyle* Create(IDocument* pDocument, ElementCreationOptions options);
        ~IGraphicsStyle() override;

        /// This interface for its class type text, then IElement's answers.
        const void* QueryObject(const char* classType) const override;

        /// A copy of the style's data; empty, with a debug warning, when the memory runs out.
        virtual OwnerPtr<IGraphicsStyleData> GetGraphicsStyleData() const = 0;
        /// Copies the data in. False, with a debug warning and nothing changed, for null data.
        virtual bool SetGraphicsStyleData(const IGraphicsStyleData* pStyleData) = 0;

    protected:
        IGraphicsStyle() noexcept = default;
        /// A copy of the other object.
        IGraphicsStyle(const IGraphicsStyle&) noexcept = default;
        /// Copies the content of the other object.
        IGraphicsStyle& operator=(const IGraphicsStyle&) noexcept = default;
    };
}
