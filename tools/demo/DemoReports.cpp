/*
 * Receives the library's assertion and warning callbacks for the whole process and keeps their
 * counts. Install registers one shared sink; the callbacks then print and count, and the static
 * queries read the same object. Callers take WarningCount before a library call and pass it to
 * LastWarningSince afterwards to learn whether a warning came in between.
 */
#include "DemoReports.h"

#include "ReportSink.h"
#include "Utf8.h"

#include <cstdio>

namespace ztdemo
{
    namespace
    {
        constexpr size_t kPrintedReports = 10;

        class CountingSink : public varo::IReportSink
        {
        public:
            void OnAssert(const std::wstring& message, const std::wstring& file, int line) override
            {
                // Print must run before the increment, because it derives this report's position
                // from the counts so far.
                Print("assertion", varo::Utf8::Narrow(message), varo::Utf8::Narrow(file), line);
                ++assertions;
            }
            void OnAssertLogged(const std::string& message, const std::string& file, int line,
                                const std::string&) override
            {
                Print("assertion", message, file, line);
                ++assertions;
            }
            void OnDebugWarn(const std::string& file, int line, const std::string& function,
                             const std::wstring& message, const std::wstring&, const std::wstring&) override
            {
                lastWarning = varo::Utf8::Narrow(message) + " (" + function + ")";
                Print("warning", lastWarning, file, line);
                ++warnings;
            }

            void Print(const char* kind, const std::string& text, const std::string& file, int line)
            {
                // Warnings and assertions share the limit: positions 0 to 9 are printed in full,
                // position 10 prints the closing notice once, and later ones stay silent.
                const size_t printed = warnings + assertions;
                if (printed < kPrintedReports)
                    std::fprintf(stderr, "[%s] library %s: %s at %s:%d\n", side.c_str(), kind, text.c_str(),
                                 file.c_str(), line);
                else if (printed == kPrintedReports)
                    std::fprintf(stderr, "[%s] further library reports are counted, not shown\n", side.c_str());
            }

            std::string side;
            std::string lastWarning;
            size_t warnings = 0;
            size_t assertions = 0;
        };

        CountingSink& Sink()
        {
            // Never destroyed: the library may still report while the process ends.
            static CountingSink* s_sink = new CountingSink();
            return *s_sink;
        }
    }

    void DemoReports::Install(const std::string& side)
    {
        Sink().side = side;
        varo::SetReportSink(&Sink());
    }

    size_t DemoReports::WarningCount() { return Sink().warnings; }
    size_t DemoReports::AssertionCount() { return Sink().assertions; }

    std::string DemoReports::LastWarningSince(size_t since)
    {
        // With since at 3, a count of 4 yields the text and a count of 3 an empty string, so
        // callers can append the result unconditionally.
        return Sink().warnings > since ? ": " + Sink().lastWarning : std::string();
    }
}
