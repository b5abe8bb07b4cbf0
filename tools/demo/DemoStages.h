#pragma once
// Stage timing, progress lines and the figures the demo prints in its summary.

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace ztdemo
{
    struct StageFigure
    {
        std::string name;
        std::string side;
        double ms = 0.0;
        uint64_t bytes = 0; // 0: the stage moves no bytes worth counting
        std::string note;
        bool ok = false;
    };

    class Stopwatch
    {
    public:
        Stopwatch() : m_start(std::chrono::steady_clock::now()) {}
        double ElapsedMs() const
        {
            return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - m_start).count();
        }

    private:
        std::chrono::steady_clock::time_point m_start;
    };

    // Progress of a long stage: once the stage has run for a second, one line per second on stderr
    // ("[side] stage: done of total unit"), and a closing line when a stage that took a second or
    // more ends. Silent when quiet.
    class Progress
    {
    public:
        Progress(std::string side, std::string stage, bool quiet);
        ~Progress();
        void Update(size_t done, size_t total, const char* unit);

    private:
        std::string m_side;
        std::string m_stage;
        bool m_quiet;
        Stopwatch m_clock;
        double m_nextLineMs = 1000.0;
        bool m_printed = false;
    };

    // The process's memory, for measuring: when the environment variable ZT_DEMO_MEMORY is set,
    // prints "[side] memory at <point>: now N MiB, peak M MiB" on stderr (the resident set and
    // its high-water mark, from /proc/self/status); silent otherwise or where that file is
    // missing.
    void ReportMemory(const std::string& side, const char* point);
    // Hands the memory freed so far back to the system where the C library can (glibc keeps freed
    // heap pages otherwise, and a later large buffer is then mapped beside them); called between
    // stages that drop most of what they held.
    void GiveBackFreedMemory();
    // Makes every large buffer a mapping of its own, given back to the system whole when it is
    // freed, rather than heap the C library keeps among small objects (glibc raises its own
    // threshold otherwise after the first large buffer is freed).
    void MapLargeBuffersApart();

    std::string FormatBytes(uint64_t bytes);
    std::string FormatMs(double ms);

    // Stage figures as journal messages (key "stage.<n>.<field>") and back.
    void PutStages(const std::vector<StageFigure>& stages, std::map<std::wstring, std::wstring>& journal);
    std::vector<StageFigure> GetStages(const std::map<std::wstring, std::wstring>& journal);

    // A journal text by key, empty when absent.
    std::string JournalText(const std::map<std::wstring, std::wstring>& journal, const std::string& key);
}
