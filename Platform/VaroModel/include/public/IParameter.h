#pragma once

#include "OwnerPtr.h"
#include "VaroModelExport.h"

#include <string>

namespace varo
{
    /// A parameter value of an element, named by the id of its parameter definition. An object that
    /// defines no parameter answers with the invalid parameter.
    class VARO_MODEL_API IParameter
    {
    public:
        /// Definition id -1, empty value, IsValid false. Empty, with a debug warning, when the memory
        /// runs out: check it before use.
        static OwnerPtr<IParameter> CreateInvalidParameter();
        /// A valid parameter of a definition id that is not negative; a negative id gives the
        /// invalid parameter. Empty, with a debug warning, when the memory runs out.
        static OwnerPtr<IParameter> Create(int definitionId, const std::wstring& value);
        virtual ~IParameter();

        /// Whether the parameter holds a value.
        virtual bool IsValid() const = 0;
        /// The parameter definition id.
        virtual int GetParameterDefinitionId() const = 0;
        /// The value.
        virtual const std::wstring& GetValue() const = 0;
        /// A copy, owned by the caller.
        virtual OwnerPtr<IParameter> Clone() const = 0;

    protected:
        IParameter() = default;
        /// A copy of the other object.
        IParameter(const IParameter&) = default;
        /// Copies the content of the other object.
        IParameter& operator=(const IParameter&) = default;
    };
}
