/*
 * Keeps the process-wide receivers of reports: one replaceable main sink in an atomic pointer, and
 * a fixed set of added ones. DispatchReport fetches the main sink through GetReportSink, then
 * walks AddedReportSinks. No lock is held while a sink runs.
 */
#include "ReportSink.h"

#include "ReportDispatch.h"
#include "Utf8.h"

#include <atomic>
#include <cstdio>

namespace varo
{
    IReportSink::~IReportSink() = default;

    namespace
    {
        // One line per report on stderr.
        class StderrSink final : public IReportSink
        {
        public:
            void OnAssert(const std::wstring& message, const std::wstring& file, int line) override
            {
                // The temporaries from Narrow live until fprintf returns, so their c_str pointers
                // stay valid.
                std::fprintf(stderr, "[assert] %s(%d): %s\n", Utf8::Narrow(file).c_str(), line,
                             Utf8::Narrow(message).c_str());
            }
            void OnAssertLogged(const std::string& message, const std::string& file, int line,
                                const std::string& function) override
            {
                std::fprintf(stderr, "[assert] %s(%d) %s: %s\n", file.c_str(), line, function.c_str(), message.c_str());
            }
            void OnDebugWarn(const std::string& file, int line, const std::string& function,
                             const std::wstring& message, const std::wstring&, const std::wstring&) override
            {
                std::fprintf(stderr, "[warn] %s(%d) %s: %s\n", file.c_str(), line, function.c_str(),
                             Utf8::Narrow(message).c_str());
            }
        };

        StderrSink& DefaultSink()
        {
            static StderrSink s_sink;
            return s_sink;
        }

        // Null stands for the default sink; being a constant initial value, it also serves reports
        // raised during static initialization.
        std::atomic<IReportSink*> g_pSink{nullptr};
        ListenerSlots<IReportSink, kMaxAddedReportSinks> g_addedSinks;
    }

    IReportSink* SetReportSink(IReportSink* pSink)
    {
        // Swapping in one step gives each of two racing callers the sink it really replaced.
        IReportSink* pPrevious = g_pSink.exchange(pSink);
        return pPrevious ? pPrevious : &DefaultSink();
    }

    IReportSink* GetReportSink()
    {
        IReportSink* pSink = g_pSink.load();
        // One load feeds both test and result, so a concurrent reset cannot hand DispatchReport a
        // null to dereference.
        return pSink ? pSink : &DefaultSink();
    }

    IReportSink* GetDefaultReportSink()
    {
        return &DefaultSink();
    }

    bool AddReportSink(IReportSink* pSink)
    {
        return g_addedSinks.Add(pSink);
    }

    bool RemoveReportSink(IReportSink* pSink)
    {
        // Does not wait for a dispatch in progress, which may still call the sink.
        return g_addedSinks.Remove(pSink);
    }

    const ListenerSlots<IReportSink, kMaxAddedReportSinks>& AddedReportSinks()
    {
        return g_addedSinks;
    }
}
