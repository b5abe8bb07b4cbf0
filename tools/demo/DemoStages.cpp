#include "DemoStages.h"

#include "Utf8.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace ztdemo
{
    Progress::Progress(std::string side, std::string stage, bool quiet)
        : m_side(std::move(side)), m_stage(std::move(stage)), m_quiet(quiet)
    {
        // For the tests of a peer that vanishes: ZT_DEMO_KILL_AT=<side>:<stage> ("family:file",
        // "project:carry") ends that side with SIGKILL as its stage starts, as a crash or a user
        // ending the process would.
        if (const char* killAt = std::getenv("ZT_DEMO_KILL_AT"))
        {
            if (killAt == m_side.substr(0, m_side.find(' ')) + ":" + m_stage)
                std::raise(SIGKILL);
        }
    }

    Progress::~Progress()
    {
        // The clock is tested as well as m_printed so that a stage of a second or more gets its
        // closing line even if Update was never called.
        if (!m_quiet && (m_printed || m_clock.ElapsedMs() >= 1000.0))
            std::fprintf(stderr, "[%s] %s: done in %s\n", m_side.c_str(), m_stage.c_str(),
                         FormatMs(m_clock.ElapsedMs()).c_str());
    }

    void Progress::Update(size_t done, size_t total, const char* unit)
    {
        if (m_quiet)
            return;
        const double now = m_clock.ElapsedMs();
        if (now < m_nextLineMs)
            return;
        // The next line is due a second after this one, not at fixed marks: an update at 2500 ms
        // moves it to 3500 ms, and calls in between return early.
        m_nextLineMs = now + 1000.0;
        m_printed = true;
        std::fprintf(stderr, "[%s] %s: %zu of %zu %s, %s\n", m_side.c_str(), m_stage.c_str(), done, total, unit,
                     FormatMs(now).c_str());
    }

    void MapLargeBuffersApart()
    {
#if defined(__GLIBC__)
        mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif
    }

    void GiveBackFreedMemory()
    {
#if defined(__GLIBC__)
        malloc_trim(0);
#endif
    }

    void ReportMemory(const std::string& side, const char* point)
    {
        if (!std::getenv("ZT_DEMO_MEMORY"))
            return;
        std::FILE* status = std::fopen("/proc/self/status", "r");
        if (!status)
            return;
        unsigned long long nowKb = 0;
        unsigned long long peakKb = 0;
        char line[256];
        while (std::fgets(line, sizeof line, status))
        {
            std::sscanf(line, "VmRSS: %llu", &nowKb);
            std::sscanf(line, "VmHWM: %llu", &peakKb);
        }
        std::fclose(status);
        std::fprintf(stderr, "[%s] memory at %s: now %llu MiB, peak %llu MiB\n", side.c_str(), point, nowKb / 1024,
                     peakKb / 1024);
    }

    std::string FormatBytes(uint64_t bytes)
    {
        char text[32];
        // Bytes stay exact up to 10239; 10240 becomes 10.0 KiB and 10485760 becomes 10.0 MiB.
        if (bytes < 10 * 1024)
            std::snprintf(text, sizeof text, "%llu B", static_cast<unsigned long long>(bytes));
        else if (bytes < 10 * 1024 * 1024)
            std::snprintf(text, sizeof text, "%.1f KiB", static_cast<double>(bytes) / 1024.0);
        else
            std::snprintf(text, sizeof text, "%.1f MiB", static_cast<double>(bytes) / (1024.0 * 1024.0));
        return text;
    }

    std::string FormatMs(double ms)
    {
        char text[32];
        if (ms < 1000.0)
            std::snprintf(text, sizeof text, "%.1f ms", ms);
        else
            std::snprintf(text, sizeof text, "%.2f s", ms / 1000.0);
        return text;
    }

    namespace
    {
        std::wstring W(const std::string& text) { return varo::Utf8::Widen(text); }
    }

    void PutStages(const std::vector<StageFigure>& stages, std::map<std::wstring, std::wstring>& journal)
    {
        for (size_t i = 0; i < stages.size(); ++i)
        {
            // The first stage gets stage.0.name, stage.0.ms and so on. The side is not among the
            // fields written, so GetStages sets it to family for whatever it reads.
            const std::string key = "stage." + std::to_string(i) + ".";
            const StageFigure& stage = stages[i];
            char ms[32];
            std::snprintf(ms, sizeof ms, "%.3f", stage.ms);
            journal[W(key + "name")] = W(stage.name);
            journal[W(key + "ms")] = W(ms);
            journal[W(key + "bytes")] = W(std::to_string(stage.bytes));
            journal[W(key + "note")] = W(stage.note);
            journal[W(key + "ok")] = stage.ok ? L"yes" : L"no";
        }
    }

    std::string JournalText(const std::map<std::wstring, std::wstring>& journal, const std::string& key)
    {
        const auto found = journal.find(W(key));
        return found == journal.end() ? std::string() : varo::Utf8::Narrow(found->second);
    }

    std::vector<StageFigure> GetStages(const std::map<std::wstring, std::wstring>& journal)
    {
        std::vector<StageFigure> stages;
        // The sender's stages are numbered from 0 without gaps; a bounded count guards against a
        // journal that says otherwise.
        for (size_t i = 0; i < 64; ++i)
        {
            const std::string key = "stage." + std::to_string(i) + ".";
            const std::string name = JournalText(journal, key + "name");
            // JournalText gives the same empty string for an absent name and a blank one, so
            // either ends the list.
            if (name.empty())
                break;
            StageFigure stage;
            stage.name = name;
            stage.side = "family";
            // Text that does not start with a number, including a missing entry, parses to 0
            // rather than failing.
            stage.ms = std::strtod(JournalText(journal, key + "ms").c_str(), nullptr);
            stage.bytes = std::strtoull(JournalText(journal, key + "bytes").c_str(), nullptr, 10);
            stage.note = JournalText(journal, key + "note");
            stage.ok = JournalText(journal, key + "ok") == "yes";
            stages.push_back(stage);
        }
        return stages;
    }
}
