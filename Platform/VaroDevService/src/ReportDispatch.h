#pragma once
// Private to the developer services: hands one report to the main sink, then to every added one.

#include "ListenerSlots.h"
#include "ReportSink.h"

namespace varo
{
    const ListenerSlots<IReportSink, kMaxAddedReportSinks>& AddedReportSinks();

    template <class F> void DispatchReport(const F& report)
    {
        report(*GetReportSink());
        AddedReportSinks().ForEach(report);
    }
} // namespace varo
