/*
 * Hands a debug warning, fields unchanged, to the main sink and then the added ones, synchronously
 * on the calling thread, so the arguments need only live until the call returns.
 */
#include "DebugMessageMgr.h"

#include "ReportDispatch.h"

namespace varo
{
    DebugMessageMgr* DebugMessageMgr::GetDebugMessageMgr()
    {
        static DebugMessageMgr s_instance;
        return &s_instance;
    }

    void DebugMessageMgr::ShowDebugWarn(const std::string& file, int line, const std::string& function,
                                        const std::wstring& message, const std::wstring& author,
                                        const std::wstring& date)
    {
        DispatchReport([&](IReportSink& sink) { sink.OnDebugWarn(file, line, function, message, author, date); });
    }
}
