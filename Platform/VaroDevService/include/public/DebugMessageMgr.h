#pragma once

#include "VaroDevServiceExport.h"

#include <string>

namespace varo
{
    /// Debug warnings report bad arguments, bad input and failed platform calls.
    class VARO_DEVSERVICE_API DebugMessageMgr
    {
    public:
        /// The debug message mgr.
        static DebugMessageMgr* GetDebugMessageMgr();
        /// Reports a debug warning to the report sinks (see ReportSink.h); VARO_DEBUG_WARN calls it.
        void ShowDebugWarn(const std::string& file, int line, const std::string& function,
                           const std::wstring& message, const std::wstring& author, const std::wstring& date);

    private:
        DebugMessageMgr() = default;
    };
}
