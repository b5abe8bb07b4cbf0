// The end-to-end demo: a family edited in place, with the project application and the family
// editor as two processes. Started by a person it is the project application side, which starts
// the family editor side as its child and talks to it over a socket pair (see DemoChannel.h).
// POSIX only: posix_spawn, socketpair, poll.

#include "DemoOptions.h"
#include "SampleProject.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <string>

namespace ztdemo
{
    const char* UsageText()
    {
        return "usage: zt_demo [--elements N] [--out DIR] [--quiet] [--timeout SECONDS] [--help]\n"
               "  --elements N   size of the sample building, about N elements (1 to 1000000, default 400)\n"
               "  --out DIR      where the pictures, the report page (index.html) and the saved family go:\n"
               "                 a folder that exists or can be made, and can be written (default: demo-out\n"
               "                 beside the program, in the build directory)\n"
               "  --quiet        only the summary, no progress lines\n"
               "  --timeout S    how long one message may take to arrive, in seconds (1 to 3600, default 120)\n"
               "  --help         this text\n"
               "exit codes: 0 every stage succeeded, 1 a stage failed or the output could not be written,\n"
               "            2 a bad command line, 3 a bad channel or message from the other side\n";
    }

    namespace
    {
        // Accepts a whole decimal number within low and high, and leaves value alone otherwise.
        // Both limits have to fit an int for the cast to hold.
        bool ParseInt(const char* text, long low, long high, int& value)
        {
            char* end = nullptr;
            errno = 0;
            const long parsed = std::strtol(text, &end, 10);
            // strtol sets errno on overflow but does not clear it, hence the reset above. The two
            // tests on end refuse text without digits and text with a tail, such as "12x".
            if (errno != 0 || end == text || *end != '\0' || parsed < low || parsed > high)
                return false;
            value = static_cast<int>(parsed);
            return true;
        }
    }

    int ExitCodeAfterOutput(int code)
    {
        // Output that did not arrive is a failure even when every stage succeeded.
        const bool outLost = std::fflush(stdout) != 0 || std::ferror(stdout);
        const int outErrno = errno;
        const bool errLost = std::fflush(stderr) != 0 || std::ferror(stderr);
        if (outLost)
            std::fprintf(stderr, "zt_demo: the standard output could not be written: %s\n", std::strerror(outErrno));
        if ((outLost || errLost) && code == kExitOk)
            return kExitStageFailed;
        return code;
    }

    // On false, error holds the message and options may already carry the arguments read before
    // the bad one. A repeated option overwrites the earlier value.
    bool ParseOptions(int argc, char** argv, DemoOptions& options, std::string& error)
    {
        for (int i = 1; i < argc; ++i)
        {
            const std::string arg = argv[i];
            // An option that needs a value but stands last matches no branch below and ends in the
            // final else. Otherwise the next argument is taken as the value whatever it looks
            // like: "--out --quiet" names a folder.
            const bool hasValue = i + 1 < argc;
            if (arg == "--help" || arg == "-h")
            {
                // Returns at once, so arguments after it are not checked and the channel rule at
                // the end does not apply.
                options.help = true;
                return true;
            }
            if (arg == "--quiet")
                options.quiet = true;
            else if (arg == "--elements" && hasValue)
            {
                if (!ParseInt(argv[++i], 1, SampleProject::kMaxElements, options.elements))
                {
                    error = std::string("--elements takes a number from 1 to ") +
                            std::to_string(SampleProject::kMaxElements) + ", not " + argv[i];
                    return false;
                }
            }
            else if (arg == "--out" && hasValue)
            {
                options.outDir = argv[++i];
                if (options.outDir.empty())
                {
                    error = "--out takes a folder";
                    return false;
                }
            }
            else if (arg == "--timeout" && hasValue)
            {
                int seconds = 0;
                if (!ParseInt(argv[++i], 1, 3600, seconds))
                {
                    error = std::string("--timeout takes seconds from 1 to 3600, not ") + argv[i];
                    return false;
                }
                // At most 3600 * 1000 = 3600000, well within an int.
                options.timeoutMs = seconds * 1000;
            }
            else if (arg == "--role" && hasValue)
            {
                const std::string role = argv[++i];
                if (role != "family" && role != "project")
                {
                    error = "--role is family or project, not " + role;
                    return false;
                }
                options.familyRole = role == "family";
            }
            else if (arg == "--channel-fd" && hasValue)
            {
                if (!ParseInt(argv[++i], 0, 1 << 20, options.channelFd))
                {
                    error = std::string("--channel-fd takes a file descriptor, not ") + argv[i];
                    return false;
                }
            }
            else
            {
                // "zt_demo --out" reports a missing value, while "zt_demo foo" reports an unknown
                // option.
                error = hasValue || arg.rfind("--", 0) != 0 ? "unknown option " + arg : "option " + arg + " needs a value";
                return false;
            }
        }
        // Tested after the loop because --role and --channel-fd may come in either order. ParseInt
        // lets no negative descriptor through, so a negative one here means that none was given.
        if (options.familyRole && options.channelFd < 0)
        {
            error = "the family editor side needs --channel-fd";
            return false;
        }
        return true;
    }
}

namespace
{
    int RunDemo(int argc, char** argv)
    {
        ztdemo::DemoOptions options;
        std::string error;
        if (!ztdemo::ParseOptions(argc, argv, options, error))
        {
            std::fprintf(stderr, "zt_demo: %s\n%s", error.c_str(), ztdemo::UsageText());
            return ztdemo::kExitUsage;
        }
        if (options.help)
        {
            std::fputs(ztdemo::UsageText(), stdout);
            return ztdemo::kExitOk;
        }
        return options.familyRole ? ztdemo::RunFamilySide(options) : ztdemo::RunProjectSide(options, argv[0]);
    }
}

int main(int argc, char** argv)
{
    // A peer that goes away turns writes into errors, not into a signal that ends the process.
    std::signal(SIGPIPE, SIG_IGN);
    // Likewise a file size limit: a write past it fails with its reason instead of ending the run.
    std::signal(SIGXFSZ, SIG_IGN);

    // Whatever a stage could not cope with ends the run as a failed stage, never as an abort.
    int code = ztdemo::kExitStageFailed;
    try
    {
        code = RunDemo(argc, argv);
    }
    catch (const std::bad_alloc&)
    {
        std::fputs("zt_demo: out of memory; the run stops\n", stderr);
    }
    catch (const std::exception& e)
    {
        std::fprintf(stderr, "zt_demo: the run stops: %s\n", e.what());
    }
    catch (...)
    {
        std::fputs("zt_demo: the run stops on an unexpected failure\n", stderr);
    }
    return ztdemo::ExitCodeAfterOutput(code);
}
