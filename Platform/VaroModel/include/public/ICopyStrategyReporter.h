#pragma once

#include "ElementId.h"
#include "OwnerPtr.h"
#include "VaroModelExport.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace varo
{
    enum class CopyStrategy : int32_t
    {
        Copy = 0, ///< the element is copied along
        Keep = 1, ///< the copy refers to the same element
        Drop = 2, ///< the copy refers to no element
    };

    /// Receives, during a copy, what is to happen to each element an object depends on.
    class VARO_MODEL_API ICopyStrategyReporter
    {
    public:
        /// A reporter that keeps what it is told, in order. Empty, with a debug warning, when the
        /// memory runs out.
        static OwnerPtr<ICopyStrategyReporter> Create();
        virtual ~ICopyStrategyReporter();

        /// An invalid id is ignored; a later report for the same id replaces the earlier one.
        virtual void ReportCopyStrategy(const ElementId& id, CopyStrategy strategy) = 0;
        /// The strategy reported for id, or false when none was.
        virtual bool GetCopyStrategy(const ElementId& id, CopyStrategy& strategy) const = 0;
        /// The reports.
        virtual std::vector<std::pair<ElementId, CopyStrategy>> GetReports() const = 0;

    protected:
        ICopyStrategyReporter() = default;
        /// A copy of the other object.
        ICopyStrategyReporter(const ICopyStrategyReporter&) = default;
        /// Copies the content of the other object.
        ICopyStrategyReporter& operator=(const ICopyStrategyReporter&) = default;
    };
}
