#pragma once

#include "VaroDevServiceExport.h"

#include <string>

namespace varo
{
    /// Assertions report programming errors of the library itself; they never stop the program.
    class VARO_DEVSERVICE_API AssertHelper
    {
    public:
        /// The process-wide instance.
        static AssertHelper* GetInstance();
        /// Reports an assertion to the report sinks (see ReportSink.h).
        void Assert(const std::wstring& message, const std::wstring& file, int line);

    private:
        AssertHelper() = default;
    };

    /// Whether assertions go to AssertHelper (true, the default) or only to the log.
    VARO_DEVSERVICE_API bool IsAssertEnabled();
    VARO_DEVSERVICE_API void SetAssertEnabled(bool enabled);

    /// The assertion path taken when assertions are disabled.
    VARO_DEVSERVICE_API void DumpAssertToLog(const std::string& message, const std::string& file, int line,
                                             const std::string& function);
}
