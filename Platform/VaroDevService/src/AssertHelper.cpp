/*
 * Routes a raised assertion to the report sinks in one of two forms. RaiseAssertion reads a
 * process-wide atomic flag, on from the start, and picks the wide-text OnAssert path or the
 * narrow-text OnAssertLogged path, so disabling assertions changes the form of the report rather
 * than silencing it.
 */
#include "AssertHelper.h"

#include "DevServiceMacros.h"
#include "ReportDispatch.h"
#include "Utf8.h"

#include <atomic>

namespace varo
{
    namespace
    {
        std::atomic<bool> g_assertEnabled{true};
    }

    AssertHelper* AssertHelper::GetInstance()
    {
        static AssertHelper s_instance;
        return &s_instance;
    }

    void AssertHelper::Assert(const std::wstring& message, const std::wstring& file, int line)
    {
        DispatchReport([&](IReportSink& sink) { sink.OnAssert(message, file, line); });
    }

    bool IsAssertEnabled() { return g_assertEnabled.load(); }
    void SetAssertEnabled(bool enabled) { g_assertEnabled.store(enabled); }

    void DumpAssertToLog(const std::string& message, const std::string& file, int line, const std::string& function)
    {
        DispatchReport([&](IReportSink& sink) { sink.OnAssertLogged(message, file, line, function); });
    }

    void RaiseAssertion(const std::wstring& message, const char* file, int line, const char* decoratedFunction)
    {
        // file must not be null, since both branches build a std::string from it; a null
        // decoratedFunction just gives an empty name.
        if (IsAssertEnabled())
            AssertHelper::GetInstance()->Assert(message, Utf8::Widen(file), line);
        else
            DumpAssertToLog(Utf8::Narrow(message), file, line, FunctionName::Qualified(decoratedFunction));
    }
}
