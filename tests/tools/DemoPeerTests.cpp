// The demo's sides against a peer that misbehaves at the process level: one that announces far
// more data than it sends while the receiver runs under a memory limit, and one that is killed at
// any stage. The other side must end on its own, within its time-out, with a clear error, its
// documented exit code and no partial file.

#include "DemoChannel.h"
#include "DemoMessages.h"

#include "SanitizerBuild.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>


namespace
{
    using namespace ztdemo;
    namespace fs = std::filesystem;
    using Clock = std::chrono::steady_clock;

    struct WorkDir : zttest::TempDir
    {
        WorkDir() : zttest::TempDir("zt-demo-peer"), path(Path()) {}
        const fs::path path;
    };

    // How a process ended: its exit code, or 128 + the signal; -1 when it did not end in time (it
    // is then killed).
    int WaitFor(pid_t pid, Clock::duration limit)
    {
        const Clock::time_point deadline = Clock::now() + limit;
        int status = 0;
        while (waitpid(pid, &status, WNOHANG) == 0)
        {
            if (Clock::now() > deadline)
            {
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
                return -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    // Starts the demo with args; its output goes to files in work. With channelFd >= 0 that
    // descriptor becomes the child's descriptor 3; with addressLimit > 0 the child may map at most
    // that many bytes; extraEnv ("NAME=value") is added to its environment.
    pid_t StartDemo(const std::vector<std::string>& args, const fs::path& work, int channelFd = -1,
                    rlim_t addressLimit = 0, const std::string& extraEnv = std::string())
    {
        const std::string out = (work / "stdout.txt").string();
        const std::string err = (work / "stderr.txt").string();
        std::vector<std::string> all = {ZT_DEMO_PROGRAM};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& arg : all)
            argv.push_back(&arg[0]);
        argv.push_back(nullptr);
        std::string env = extraEnv;
        const pid_t pid = fork();
        if (pid != 0)
            return pid;
        // The child: only calls that are safe after fork, then the program.
        const int in = open("/dev/null", O_RDONLY);
        const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || o < 0 || e < 0 || dup2(in, 0) < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0)
            _exit(120);
        // Descriptor 3 is the only one of the channel the program keeps (the pair is made
        // close-on-exec, so the test's end does not stay open in the child).
        if (channelFd >= 0 && (channelFd == 3 ? fcntl(3, F_SETFD, 0) : dup2(channelFd, 3)) < 0)
            _exit(121);
        if (addressLimit > 0)
        {
            const rlimit limit{addressLimit, addressLimit};
            if (setrlimit(RLIMIT_AS, &limit) != 0)
                _exit(122);
        }
        if (!env.empty())
            putenv(&env[0]);
        execv(argv[0], argv.data());
        _exit(123);
    }

#ifndef ZT_TEST_SANITIZED
    bool WriteAll(int fd, const char* bytes, size_t size)
    {
        while (size > 0)
        {
            const ssize_t n = write(fd, bytes, size);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            bytes += n;
            size -= static_cast<size_t>(n);
        }
        return true;
    }
#endif

    struct Announced
    {
        const char* name;
        uint64_t sent;     // data bytes the peer really sends
        bool close;        // then closes its end, or stays silent
        const char* error; // a part of the family side's error
    };

    // A frame that announces 512 MiB (the most a frame may carry) while the family side may map
    // only 700 MB: it must not allocate what it has not received, and when the bytes really are
    // there and do not fit, it refuses the frame instead of aborting.
    TEST(DemoPeer, AnAnnouncedSizeIsNotAllocatedBeforeItsBytesArrive)
    {
#ifdef ZT_TEST_SANITIZED
        GTEST_SKIP() << "a sanitizer reserves more address space than any limit worth setting";
#else
        constexpr uint32_t kAnnounced = 512u * 1024u * 1024u;
        const std::vector<Announced> cases = {
            {"a few bytes, then the close", 10, true, "frame cut short"},
            {"a few bytes, then silence", 10, false, "time-out"},
            {"300 MiB, then the close", 300ull << 20, true, "frame cut short"},
            {"every byte", kAnnounced, true, "out of memory"},
        };
        signal(SIGPIPE, SIG_IGN);
        Frame head;
        head.functionType = static_cast<int32_t>(DemoFunction::EditFamily);
        head.version = L"1.0";
        std::vector<char> header = EncodeFrame(head);
        header.resize(header.size() - 4); // no check: the data follows
        for (int i = 0; i < 4; ++i)
            header[18 + static_cast<size_t>(i)] = static_cast<char>((kAnnounced >> (8 * i)) & 0xFFu);
        const std::vector<char> block(1u << 20, '\x5A');

        for (const Announced& c : cases)
        {
            SCOPED_TRACE(c.name);
            WorkDir work;
            int fds[2];
            ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
            // A short time-out for the silent peer; time enough for the others' bytes on a busy machine.
            const pid_t pid = StartDemo({"--role", "family", "--channel-fd", "3", "--timeout", c.close ? "30" : "1",
                                         "--quiet", "--out", work.path.string()},
                                        work.path, fds[1], 700ull * 1000 * 1000);
            close(fds[1]);
            bool sending = WriteAll(fds[0], header.data(), header.size());
            for (uint64_t sent = 0; sending && sent < c.sent; sent += block.size())
                sending = WriteAll(fds[0], block.data(), std::min<uint64_t>(block.size(), c.sent - sent));
            if (c.close)
                close(fds[0]);
            const int exitCode = WaitFor(pid, std::chrono::seconds(60));
            if (!c.close)
                close(fds[0]);
            const std::string err = zttest::ReadWholeFile(work.path / "stderr.txt");
            EXPECT_EQ(exitCode, 3) << err;
            EXPECT_NE(err.find(c.error), std::string::npos) << err;
        }
#endif
    }

    struct KillCase
    {
        const char* killAt; // side:stage
        bool familyStarted; // whether the family editor side was running when the project side died
    };

    // Either side killed as each of its stages starts: the other ends by itself within its
    // time-out with a clear error, and every file left is whole.
    TEST(DemoPeer, EitherSideKilledAtAnyStageLeavesTheOtherToEndCleanly)
    {
#ifndef __linux__
        GTEST_SKIP() << "the orphaned family side is only waited for through a Linux subreaper";
#else
        // The family side outlives a killed project side: it becomes this process's child.
        ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
        const std::vector<KillCase> cases = {
            {"family:carry", true},   {"family:load", true},    {"family:file", true},
            {"family:draw", true},    {"family:save", true},    {"family:open", true},
            {"project:build", false}, {"project:store", false}, {"project:carry", true},
        };
        for (const KillCase& c : cases)
        {
            SCOPED_TRACE(c.killAt);
            WorkDir work;
            const fs::path out = work.path / "out";
            const Clock::time_point start = Clock::now();
            const pid_t project = StartDemo({"--elements", "60", "--out", out.string(), "--quiet", "--timeout", "3"},
                                            work.path, -1, 0, std::string("ZT_DEMO_KILL_AT=") + c.killAt);
            const int projectExit = WaitFor(project, std::chrono::seconds(30));
            const std::string stdoutText = zttest::ReadWholeFile(work.path / "stdout.txt");
            const std::string err = zttest::ReadWholeFile(work.path / "stderr.txt");
            const bool projectKilled = std::string(c.killAt).rfind("project:", 0) == 0;
            if (projectKilled)
            {
                EXPECT_EQ(projectExit, 128 + SIGKILL);
                // The orphaned family side, if it was started, is this process's child now.
                int status = 0;
                const Clock::time_point deadline = Clock::now() + std::chrono::seconds(30);
                pid_t family = 0;
                while ((family = waitpid(-1, &status, WNOHANG)) == 0 && Clock::now() < deadline)
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                if (c.familyStarted)
                {
                    ASSERT_GT(family, 0) << "the family editor side did not end";
                    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << status;
                    EXPECT_NE(zttest::ReadWholeFile(work.path / "stderr.txt")
                                  .find("[family editor] the channel closed before the edit-family request arrived"),
                              std::string::npos)
                        << zttest::ReadWholeFile(work.path / "stderr.txt");
                }
                else
                    EXPECT_LE(family, 0) << "no family editor side should have started";
            }
            else
            {
                EXPECT_EQ(projectExit, 1) << stdoutText << err;
                EXPECT_NE(stdoutText.find("the family editor ended with ended by signal 9"), std::string::npos)
                    << stdoutText;
            }
            // Within the time-out (3 s) and the reaping that follows it, not much more.
            EXPECT_LT(Clock::now() - start, std::chrono::seconds(15));

            // Whatever was written is whole: the pictures end as an SVG ends, the report page as a page
            // ends, the family file only exists once its stage has run.
            std::error_code ec;
            for (const auto& entry : fs::directory_iterator(out, ec))
            {
                const std::string name = entry.path().filename().string();
                SCOPED_TRACE(name);
                if (entry.path().extension() == ".svg")
                {
                    const std::string text = zttest::ReadWholeFile(entry.path());
                    EXPECT_EQ(text.substr(text.size() >= 7 ? text.size() - 7 : 0), "</svg>\n");
                }
                else if (name == "index.html")
                {
                    const std::string text = zttest::ReadWholeFile(entry.path());
                    EXPECT_EQ(text.substr(text.size() >= 8 ? text.size() - 8 : 0), "</html>\n");
                }
                else
                    EXPECT_TRUE(name == "window.zfam" && std::string(c.killAt) == "family:open") << name;
            }
        }
#endif
    }
} // namespace
