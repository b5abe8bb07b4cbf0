#pragma once
// The demo's report sink: it counts the library's assertions and debug warnings, keeps the last
// warning for error texts, and prints the first few of them (prefixed with the side's name) to
// stderr, so a run that misbehaves says why without flooding the terminal.

#include <cstddef>
#include <new>
#include <string>

namespace ztdemo
{
    class DemoReports
    {
    public:
        // Installs the sink for this process; side names the lines it prints.
        static void Install(const std::string& side);
        static size_t WarningCount();
        static size_t AssertionCount();
        // ": " and the text of the last warning shown after the first `since` warnings, or "".
        static std::string LastWarningSince(size_t since);
    };

    // What a creating call gave, where a stage cannot go on without it: the library's creating
    // calls give null or an empty owner only when the memory runs out, and that ends the run as
    // out of memory, through the guard in main (exit code 1), rather than through a null pointer.
    template <class T>
    T Made(T made)
    {
        if (!made)
            throw std::bad_alloc();
        return made;
    }
}
