// The demo as a person runs it: both processes, every stage, the files they write; and the family
// editor side fed bad messages on its channel, which must end it with a clear error and exit code 3.

#include "DemoChannel.h"
#include "DemoMessages.h"
#include "SampleProject.h"
#include "SvgWriter.h"

#include "EditFamilySharedContent.h"
#include "InplaceEditSharedContent.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// POSIX leaves it to the program to declare this variable. RunDemo hands it to posix_spawn so the
// child runs with the environment of the test.
extern char** environ;

namespace
{
    using namespace ztdemo;
    namespace fs = std::filesystem;

    struct Outcome
    {
        // Stays -1 when the program could not be started, a value no finished run gives: those
        // give 0 to 255, or 128 plus the signal number.
        int exitCode = -1;
        std::string out;
        std::string err;
    };

    // Reads in binary so the bytes arrive unchanged. A file that cannot be opened gives an empty
    // string, not an error.
    std::string ReadFile(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    class TempDir
    {
    public:
        TempDir()
        {
            // mkdtemp overwrites the six X characters in this string, so it needs a writable
            // buffer. If it fails, m_path stays empty.
            std::string pattern = (fs::temp_directory_path() / "zt-demo-test-XXXXXX").string();
            if (mkdtemp(&pattern[0]))
                m_path = pattern;
        }
        ~TempDir()
        {
            // The error_code overload keeps a failed removal from throwing out of the destructor.
            // The test for an empty path skips the removal when no directory was made.
            std::error_code ec;
            if (!m_path.empty())
                fs::remove_all(m_path, ec);
        }
        const fs::path& Path() const { return m_path; }

    private:
        fs::path m_path;
    };

    // Runs the demo program with args, standard input from stdinFile; a run that takes longer
    // than two minutes is stopped and counts as failed.
    Outcome RunDemo(const std::vector<std::string>& args, const fs::path& work, const std::string& stdinFile = "/dev/null")
    {
        // The output goes to files rather than pipes, so the child cannot block on a full pipe
        // while this function only waits for it to end.
        const std::string outFile = (work / "stdout.txt").string();
        const std::string errFile = (work / "stderr.txt").string();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, stdinFile.c_str(), O_RDONLY, 0);
        // O_TRUNC lets several runs share one work directory: each run starts with empty output
        // files and sees none of the text of the run before.
        posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        std::vector<std::string> all = {ZT_DEMO_PROGRAM};
        all.insert(all.end(), args.begin(), args.end());
        // The pointers lead into the strings of all, so that vector must not change or go away
        // before posix_spawn has returned.
        std::vector<char*> argv;
        for (std::string& arg : all)
            argv.push_back(&arg[0]);
        argv.push_back(nullptr);
        pid_t pid = -1;
        Outcome outcome;
        const int rc = posix_spawn(&pid, ZT_DEMO_PROGRAM, &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0)
        {
            ADD_FAILURE() << "the demo could not be started";
            return outcome;
        }
        int status = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        // With WNOHANG, waitpid returns 0 while the child still runs, which lets the loop look at
        // the deadline every 10 ms instead of blocking without limit.
        while (waitpid(pid, &status, WNOHANG) == 0)
        {
            if (std::chrono::steady_clock::now() > deadline)
            {
                kill(pid, SIGKILL);
                // This second wait blocks until the killed child is reaped, so no zombie is left
                // and status holds the signal.
                waitpid(pid, &status, 0);
                ADD_FAILURE() << "the demo did not end within two minutes";
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // Folds both kinds of ending into one number, as shells do: exit code 3 stays 3, and a
        // child ended by SIGKILL (9) gives 137.
        outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        outcome.out = ReadFile(outFile);
        outcome.err = ReadFile(errFile);
        return outcome;
    }

    // The picture whose file name ends in suffix; empty when there is none or several.
    fs::path PictureEndingIn(const fs::path& dir, const std::string& suffix)
    {
        fs::path found;
        int count = 0;
        for (const auto& entry : fs::directory_iterator(dir))
        {
            // The name must start with "view-" and end in suffix. The length is compared first
            // because name.size() - suffix.size() would wrap around for a shorter name.
            const std::string name = entry.path().filename().string();
            if (name.rfind("view-", 0) == 0 && name.size() >= suffix.size() &&
                name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            {
                found = entry.path();
                ++count;
            }
        }
        // Several matches count as none, so a test cannot pass on a picture picked by directory
        // order.
        return count == 1 ? found : fs::path();
    }

    TEST(DemoRun, ASmallBuildingGoesThroughEveryStageAndEveryViewIsDrawn)
    {
        TempDir work;
        const fs::path out = work.Path() / "out";
        const Outcome run = RunDemo({"--elements", "60", "--out", out.string(), "--quiet", "--timeout", "60"}, work.Path());
        ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
        EXPECT_NE(run.out.find("every stage succeeded"), std::string::npos) << run.out;
        // The line break before the name and the space after it match a stage only at the start of
        // an output line, not inside other text.
        for (const char* stage : {"build", "store", "carry", "load", "file", "draw", "save", "open"})
            EXPECT_NE(run.out.find(std::string("\n") + stage + " "), std::string::npos) << stage << "\n" << run.out;

        // One picture per model view: each of the project's views with its elements and the family's
        // own element, and the family's own view with the family element only.
        const SampleProject project(60);
        size_t pictures = 0;
        for (size_t v = 0; v < project.GetViews().size(); ++v)
        {
            const ProjectView& view = project.GetViews()[v];
            // Storeys count from 0 and file names from 1: storey 0 looks for
            // "-project-floor-plan-1.svg". A negative storey marks the elevation. The dash before
            // the number keeps storey 1 from matching a file for storey 11.
            const std::string suffix =
                view.storey >= 0 ? "-project-floor-plan-" + std::to_string(view.storey + 1) + ".svg" : "-project-elevation.svg";
            SCOPED_TRACE(suffix);
            const fs::path picture = PictureEndingIn(out, suffix);
            ASSERT_FALSE(picture.empty());
            const SvgCounts counts = CountSvgShapes(ReadFile(picture));
            EXPECT_EQ(counts.shapes, project.GetElementsInView(v) + 1);
            EXPECT_EQ(counts.familyShapes, 1u);
            ++pictures;
        }
        const fs::path familyView = PictureEndingIn(out, "-family-elevation.svg");
        ASSERT_FALSE(familyView.empty());
        const SvgCounts familyCounts = CountSvgShapes(ReadFile(familyView));
        EXPECT_EQ(familyCounts.shapes, 1u);
        EXPECT_EQ(familyCounts.familyShapes, 1u);
        ++pictures;

        // The saved family, which the family side opened again and drew the same.
        EXPECT_GT(fs::file_size(out / "window.zfam"), 0u);
        EXPECT_NE(run.out.find("model views draw the same shapes"), std::string::npos) << run.out;

        // Counts every SVG file in the directory, so a picture that belongs to none of the views
        // checked above also fails the test.
        size_t svgFiles = 0;
        for (const auto& entry : fs::directory_iterator(out))
            svgFiles += entry.path().extension() == ".svg";
        EXPECT_EQ(svgFiles, pictures);
    }

    TEST(DemoRun, BadOptionsAreRefusedWithTheUsage)
    {
        TempDir work;
        for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
                 {"--elements", "0"}, {"--elements", "12x"}, {"--timeout"}, {"--colour", "red"}, {"--role", "family"}})
        {
            SCOPED_TRACE(args.front());
            const Outcome run = RunDemo(args, work.Path());
            // Code 2 stands for refused options, apart from code 3, which the bad channel test
            // expects for a channel error.
            EXPECT_EQ(run.exitCode, 2);
            EXPECT_NE(run.err.find("usage: zt_demo"), std::string::npos) << run.err;
        }
    }

    // Packs the record as a request and returns the frame's bytes as they would cross the channel.
    // The function type and the record are chosen separately, so a test can pair a type with a
    // record that does not belong to it.
    std::vector<char> MessageBytes(DemoFunction function, const varo::NdbObject& record)
    {
        std::string error;
        varo::OwnerPtr<varo::ICommunicationProtocol> message =
            MakeMessage(function, DemoOperation::Request, record, error);
        Frame frame;
        EXPECT_TRUE(message && ToFrame(*message, frame, error)) << error;
        return EncodeFrame(frame);
    }

    // Takes the first part by value, so the caller's bytes stay as they are and can be used again
    // in other cases.
    std::vector<char> Join(std::vector<char> a, const std::vector<char>& b)
    {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    }

    // One bad input: the name labels a failure, the bytes become the family side's whole input,
    // and expected is a piece of the error text it must print.
    struct BadChannel
    {
        const char* name;
        std::vector<char> bytes;
        const char* expected;
    };

    TEST(DemoRun, TheFamilySideEndsWithAClearErrorOnABadChannel)
    {
        varo::EditFamilySharedContent request;
        request.SetFamilyName(L"窗");
        const std::vector<char> requestBytes = MessageBytes(DemoFunction::EditFamily, request);
        // Serves two cases: sent as the first message it is a record of the wrong class, and sent
        // after a good request it is an edit content with 0 views.
        varo::InplaceEditSharedContent noViews;
        std::vector<char> cut = requestBytes;
        // Half a frame still holds the magic, since even a frame without data has more than 20
        // bytes. The input therefore ends inside the frame and is not taken for a closed channel.
        cut.resize(cut.size() / 2);
        std::vector<char> huge = requestBytes;
        // The data size follows the 15 fixed header bytes and the version "1.0".
        huge[18] = huge[19] = huge[20] = static_cast<char>(0xFF);
        // Read with the lowest byte first, the four bytes now announce 0x7FFFFFFF, or 2147483647,
        // data bytes. The frame check at the end no longer matches either, but the size is refused
        // before that check is read.
        huge[21] = 0x7F;
        // Built by hand and framed with EncodeFrame, so its frame check is right and the error has
        // to come from reading the record.
        Frame notARecord;
        notARecord.functionType = static_cast<int32_t>(DemoFunction::EditFamily);
        notARecord.version = L"1.0";
        notARecord.data = {2, 0, 0, 0, 'n', 'o', 't', ' ', 'a', ' ', 'r', 'e', 'c', 'o', 'r', 'd'};

        // The cases run roughly in the order in which the family side meets them: first the frame
        // itself, then the message type, the record, its content, and the messages that should
        // follow.
        const std::vector<BadChannel> cases = {
            {"nothing", {}, "the channel closed before the edit-family request arrived"},
            {"random bytes", {'G', 'E', 'T', ' ', '/', ' ', 'H', 'T', 'T', 'P'}, "no frame magic"},
            {"a cut frame", cut, "frame cut short"},
            {"a frame too large", huge, "frame too large"},
            {"the wrong message first", MessageBytes(DemoFunction::ViewContent, request),
             "a message of function type 3 arrived where the edit-family request (function type 1) was expected"},
            {"a record of another class", MessageBytes(DemoFunction::EditFamily, noViews),
             "another class than varo::EditFamilySharedContent"},
            {"data that is no record", EncodeFrame(notARecord), "the edit-family request cannot be read"},
            {"an edit content without views", Join(requestBytes, MessageBytes(DemoFunction::InplaceEditContent, noViews)),
             "names 0 views"},
            {"the channel ends before the view contents",
             Join(requestBytes, MessageBytes(DemoFunction::InplaceEditContent, *SampleProject(60).MakeContent())),
             "the channel closed before the view content arrived"},
        };
        for (const BadChannel& c : cases)
        {
            SCOPED_TRACE(c.name);
            TempDir work;
            const fs::path input = work.Path() / "channel.bin";
            {
                // The inner block closes the stream, and so writes out its buffer, before the
                // child opens the file.
                std::ofstream file(input, std::ios::binary);
                file.write(c.bytes.data(), static_cast<std::streamsize>(c.bytes.size()));
            }
            // Descriptor 0 works as the channel because RunDemo opens the input file as standard
            // input. The end of the file then looks like a peer that closed the channel.
            const Outcome run = RunDemo({"--role", "family", "--channel-fd", "0", "--timeout", "10", "--out",
                                         work.Path().string(), "--quiet"},
                                        work.Path(), input.string());
            EXPECT_EQ(run.exitCode, 3) << run.err;
            EXPECT_NE(run.err.find(c.expected), std::string::npos) << run.err;
        }
    }
}
