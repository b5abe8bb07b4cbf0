#pragma once

#include "IElement.h"
#include "ModelEnums.h"
#include "OwnerPtr.h"
#include "VaroModelExport.h"

#include <string>

namespace varo
{
    class IGraphicsMaterialData;

    /// A graphics material of a document: an element with a name holding material data
    /// (IGraphicsMaterialData). Graphics nodes name the material they are drawn with by its element id.
    class VARO_MODEL_API IGraphicsMaterial : public IElement
    {
    public:
        /// The interned class type text of this class, for QueryObject and QueryObjectAs.
        static const char* ClassType();

        /// A new material of pDocument named name, with default material data
        /// (IGraphicsMaterialData::Create). Names need not be unique. Null, with a debug warning,
        /// for a null document or when the memory runs out (the document is then unchanged).
        static IGraphicsMaterial* Create(IDocument* pDocument, ElementCreationOptions options, const std::wstring& name);
        ~IGraphicsMaterial() override;

        /// This interface for its class type text, then IElement's answers.
        const void* QueryObject(const char* classType) const override;

        /// The material's name.
        virtual std::wstring GetName() const = 0;
        /// Renames the material.
        virtual void SetName(const std::wstring& name) = 0;
        /// A copy of the material's data; empty, with a debug warning, when the memory runs out.
        virtual OwnerPtr<IGraphicsMaterialData> GetGraphicsMaterialData() const = 0;
        /// Copies the data in. False, with a debug warning and nothing changed, for null data.
        virtual bool SetGraphicsMaterialData(const IGraphicsMaterialData* pMaterialData) = 0;

    protected:
        IGraphicsMaterial() noexcept = default;
        /// A copy of the other object.
        IGraphicsMaterial(const IGraphicsMaterial&) noexcept = default;
        /// Copies the content of the other object.
        IGraphicsMaterial& operator=(const IGraphicsMaterial&) noexcept = default;
    };
}
