/*
 * Keeps reports of three kinds in one list, so their order across kinds is preserved, with text
 * brought to one form: wide messages and narrow file names. Construction installs the recorder as
 * the sink and destruction restores the one before it, which is why it cannot be copied.
 */
#pragma once
// Captures every assertion and debug warning raised while it is alive.

#include "ReportSink.h"

#include <string>
#include <vector>

namespace varo::test
{
    struct Report
    {
        enum class Kind
        {
            Assert,       // AssertHelper::Assert
            AssertLogged, // DumpAssertToLog
            Warning,      // DebugMessageMgr::ShowDebugWarn
        };
        Kind kind;
        std::wstring message;
        std::string file;
        int line = 0;
        std::string function; // empty for Assert, which carries none
    };

    class ReportRecorder final : public IReportSink
    {
    public:
        ReportRecorder();
        ~ReportRecorder() override;
        ReportRecorder(const ReportRecorder&) = delete;
        ReportRecorder& operator=(const ReportRecorder&) = delete;

        // Refers to the live list: later reports extend it and Clear empties it, so copy it to
        // keep a snapshot.
        const std::vector<Report>& Reports() const { return m_reports; }
        std::vector<std::wstring> Warnings() const;
        std::vector<std::wstring> Assertions() const; // both assertion kinds
        void Clear() { m_reports.clear(); }

        void OnAssert(const std::wstring& message, const std::wstring& file, int line) override;
        void OnAssertLogged(const std::string& message, const std::string& file, int line,
                            const std::string& function) override;
        void OnDebugWarn(const std::string& file, int line, const std::string& function, const std::wstring& message,
                         const std::wstring& author, const std::wstring& date) override;

    private:
        // Not owned; it must still exist when the recorder is destroyed.
        IReportSink* m_pPrevious;
        std::vector<Report> m_reports;
    };
}
