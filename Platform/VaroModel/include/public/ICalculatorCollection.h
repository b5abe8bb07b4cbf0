#pragma once

#include "OwnerPtr.h"
#include "VaroModelExport.h"

#include <string>
#include <vector>

namespace varo
{
    /// The calculators an object contributes to its element's parameter calculation, collected by name.
    class VARO_MODEL_API ICalculatorCollection
    {
    public:
        /// A new, empty collection. Empty (no collection), with a debug warning, when the memory runs
        /// out.
        static OwnerPtr<ICalculatorCollection> Create();
        virtual ~ICalculatorCollection();

        /// False, and nothing added, for an empty name or a name already in the collection.
        virtual bool AddCalculator(const std::wstring& calculatorName) = 0;
        /// In the order they were added.
        virtual const std::vector<std::wstring>& GetCalculatorNames() const = 0;

    protected:
        ICalculatorCollection() = default;
        /// A copy of the other object.
        ICalculatorCollection(const ICalculatorCollection&) = default;
        /// Copies the content of the other object.
        ICalculatorCollection& operator=(const ICalculatorCollection&) = default;
    };
}
