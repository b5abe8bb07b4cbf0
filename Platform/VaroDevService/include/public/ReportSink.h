#pragma once
// Where assertions and debug warnings end up. The default sink writes one line to stderr;
// hosts and tests replace it to log or record reports.

#include "VaroDevServiceExport.h"

#include <string>

namespace varo
{
    class VARO_DEVSERVICE_API IReportSink
    {
    public:
        virtual ~IReportSink();
        // AssertHelper::Assert: an assertion while assertions are enabled.
        virtual void OnAssert(const std::wstring& message, const std::wstring& file, int line) = 0;
        // DumpAssertToLog: an assertion while assertions are disabled.
        virtual void OnAssertLogged(const std::string& message, const std::string& file, int line,
                                    const std::string& function) = 0;
        // DebugMessageMgr::ShowDebugWarn.
        virtual void OnDebugWarn(const std::string& file, int line, const std::string& function,
                                 const std::wstring& message, const std::wstring& author,
                                 const std::wstring& date) = 0;
    };

    // Installs sink (null restores the default stderr sink) and returns the one it replaces
    // (null when that was the default). The sink is not owned.
    VARO_DEVSERVICE_API IReportSink* SetReportSink(IReportSink* pSink);
    VARO_DEVSERVICE_API IReportSink* GetReportSink();
}
