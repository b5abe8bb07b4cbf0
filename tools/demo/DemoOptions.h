#pragma once
// Command-line options of the demo, for both of its roles.

#include <string>

namespace ztdemo
{
    struct DemoOptions
    {
        int elements = 400;
        std::string outDir;      // empty: demo-out beside the program (under the build directory)
        bool quiet = false;
        bool help = false;
        int timeoutMs = 120000;  // how long one message may take to arrive
        // The family editor side is the same program started with "--role family" and the
        // descriptor of its end of the channel; a person never needs these two.
        bool familyRole = false;
        int channelFd = -1;
    };

    // False with an error text for an unknown option or a bad value.
    bool ParseOptions(int argc, char** argv, DemoOptions& options, std::string& error);
    const char* UsageText();

    // Exit codes of both sides.
    constexpr int kExitOk = 0;
    constexpr int kExitStageFailed = 1;  // a stage did not succeed
    constexpr int kExitUsage = 2;        // bad command line
    constexpr int kExitBadMessage = 3;   // the channel or a message from the other side was bad

    int RunProjectSide(const DemoOptions& options, const char* argv0);

    // The exit code once standard output and standard error are flushed: kExitStageFailed in
    // place of kExitOk when either could not be written (the reason goes to standard error).
    int ExitCodeAfterOutput(int code);
    int RunFamilySide(const DemoOptions& options);
}
