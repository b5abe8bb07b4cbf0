#pragma once
/// \file
/// Where assertions and debug warnings end up. The default sink writes one line to stderr;
/// hosts and tests replace it to log or record reports.

#include "VaroDevServiceExport.h"

#include <cstddef>
#include <string>

namespace varo
{
    /// Receives assertions and debug warnings: the main sink (SetReportSink) and every added sink
    /// (AddReportSink) get each report, on the thread that raised it, so a sink used by a program
    /// with several threads must be thread-safe. A sink must not raise reports itself.
    class VARO_DEVSERVICE_API IReportSink
    {
    public:
        virtual ~IReportSink();
        /// AssertHelper::Assert: an assertion while assertions are enabled.
        virtual void OnAssert(const std::wstring& message, const std::wstring& file, int line) = 0;
        /// DumpAssertToLog: an assertion while assertions are disabled.
        virtual void OnAssertLogged(const std::string& message, const std::string& file, int line,
                                    const std::string& function) = 0;
        /// DebugMessageMgr::ShowDebugWarn.
        virtual void OnDebugWarn(const std::string& file, int line, const std::string& function,
                                 const std::wstring& message, const std::wstring& author,
                                 const std::wstring& date) = 0;
    };

    /// Installs sink as the main sink (null restores the default stderr sink) and returns the one
    /// it replaces, never null: the default sink when that was the one installed, so that
    /// SetReportSink(previous) always puts back what was there. The sink is not owned.
    VARO_DEVSERVICE_API IReportSink* SetReportSink(IReportSink* pSink);
    /// The main sink: the installed one, or the default stderr sink.
    VARO_DEVSERVICE_API IReportSink* GetReportSink();
    /// The default sink, which writes one line per report to stderr; a host's sink may forward to it.
    VARO_DEVSERVICE_API IReportSink* GetDefaultReportSink();

    /// The most additional sinks that can be added at the same time.
    constexpr size_t kMaxAddedReportSinks = 8;
    /// Adds a sink that gets every report after the main sink, so that several observers see the
    /// reports without forwarding to each other. False for null, a sink added already, or when
    /// kMaxAddedReportSinks are added. The sink is not owned: remove it before destroying it.
    VARO_DEVSERVICE_API bool AddReportSink(IReportSink* pSink);
    /// Removes an added sink. False when it was not added.
    VARO_DEVSERVICE_API bool RemoveReportSink(IReportSink* pSink);
}
