/*
 * Swaps itself in as the report sink for its lifetime and puts the earlier sink back at the end,
 * so nested recorders must end in reverse order. Each callback turns its arguments into one Report
 * on a shared list, and the two queries copy messages out of that list in arrival order.
 */
#include "ReportRecorder.h"

#include "Utf8.h"

namespace varo::test
{
    ReportRecorder::ReportRecorder() : m_pPrevious(SetReportSink(this)) {}
    ReportRecorder::~ReportRecorder() { SetReportSink(m_pPrevious); }

    std::vector<std::wstring> ReportRecorder::Warnings() const
    {
        std::vector<std::wstring> out;
        for (const Report& r : m_reports)
            if (r.kind == Report::Kind::Warning)
                out.push_back(r.message);
        return out;
    }

    std::vector<std::wstring> ReportRecorder::Assertions() const
    {
        std::vector<std::wstring> out;
        // Testing for "not a warning" takes in both assertion kinds, and would also take in a kind
        // added later.
        for (const Report& r : m_reports)
            if (r.kind != Report::Kind::Warning)
                out.push_back(r.message);
        return out;
    }

    void ReportRecorder::OnAssert(const std::wstring& message, const std::wstring& file, int line)
    {
        m_reports.push_back({Report::Kind::Assert, message, Utf8::Narrow(file), line, std::string()});
    }

    void ReportRecorder::OnAssertLogged(const std::string& message, const std::string& file, int line,
                                        const std::string& function)
    {
        m_reports.push_back({Report::Kind::AssertLogged, Utf8::Widen(message), file, line, function});
    }

    void ReportRecorder::OnDebugWarn(const std::string& file, int line, const std::string& function,
                                     const std::wstring& message, const std::wstring&, const std::wstring&)
    {
        // The last two arguments are dropped, as Report has no place for them.
        m_reports.push_back({Report::Kind::Warning, message, file, line, function});
    }
}
