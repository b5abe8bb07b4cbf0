// The project application side of the demo: it builds the sample project, starts the family
// editor side as a child process, sends it the edit-family request, the in-place edit content and
// one view content per view, then reads back the journal content and the load-family-to-project
// request, checks what the family side says it did, and prints the summary.

#include "ContextRefresh.h"
#include "DemoChannel.h"
#include "DemoFiles.h"
#include "DemoMessages.h"
#include "DemoOptions.h"
#include "DemoReports.h"
#include "DemoStages.h"
#include "LoadBack.h"
#include "ReportPage.h"
#include "SampleProject.h"

#include "EditFamilySharedContent.h"
#include "ICommunicationProtocolData.h"
#include "InplaceEditSharedContent.h"
#include "Utf8.h"

#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <thread>

// Handed to posix_spawn unchanged, so the family side runs with the same environment variables as
// this process.
extern char** environ;

namespace ztdemo
{
    using namespace varo;

    namespace
    {
        // Prefix of the progress and failure lines here, which tells them apart from the lines the
        // child process writes to the same terminal.
        const char* const kSide = "project application";

        // Path of the running executable, used both to start the child and to place the default
        // output folder. It comes from the kernel's link, so it does not depend on the working
        // directory or on how the program was called; argv0 is only the fallback.
        std::string ProgramPath(const char* argv0)
        {
            char path[PATH_MAX];
            // readlink does not terminate its result, so one byte is held back for the '\0'
            // written at path[n].
            const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
            if (n <= 0)
                return argv0;
            path[n] = '\0';
            return path;
        }

        // Text from the other process, fit for one terminal line: control characters replaced,
        // length bounded.
        std::string Printable(const std::string& text)
        {
            std::string out;
            // The cast matters where char is signed: bytes of 0x80 and above, as in UTF-8 text,
            // would compare as negative and be replaced. With it they pass through, while a
            // newline or an escape character becomes '?'.
            for (char c : text.substr(0, 300))
                out += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? '?' : c;
            return out;
        }

        // The family editor process as this side tracks it. pid stays -1 until a spawn is
        // attempted, and status holds a waitpid result that is meaningful only once reaped is set.
        struct Child
        {
            pid_t pid = -1;
            int status = 0;
            bool reaped = false;
        };

        // Starts this same program again with the family role, giving it one end of the socket
        // pair by descriptor number on the command line. The caller keeps its own copy of childFd
        // and has to close it. False, with error filled in, means no process was started.
        bool SpawnFamilySide(const DemoOptions& options, const std::string& program, const std::string& outDir,
                             int childFd, Child& child, std::string& error)
        {
            // The child's end becomes descriptor 3 (dup2 clears close-on-exec on the copy).
            const int target = childFd == 3 ? 4 : 3;
            posix_spawn_file_actions_t actions;
            posix_spawn_file_actions_init(&actions);
            posix_spawn_file_actions_adddup2(&actions, childFd, target);
            const std::string fdText = std::to_string(target);
            // The option is passed in whole seconds: 30000 ms becomes "30".
            const std::string timeoutText = std::to_string(options.timeoutMs / 1000);
            std::vector<std::string> args = {program,  "--role",      "family",    "--channel-fd", fdText,
                                             "--out",  outDir,        "--timeout", timeoutText};
            if (options.quiet)
                args.push_back("--quiet");
            // posix_spawn wants mutable char pointers ending in a null. They point into the
            // strings of args, so args must be complete before this loop; a later push_back could
            // move the strings and leave the pointers dangling.
            std::vector<char*> argv;
            for (std::string& arg : args)
                argv.push_back(&arg[0]);
            argv.push_back(nullptr);
            const int rc = posix_spawn(&child.pid, program.c_str(), &actions, nullptr, argv.data(), environ);
            posix_spawn_file_actions_destroy(&actions);
            // posix_spawn returns the error number itself instead of setting errno, so rc is what
            // goes to strerror.
            if (rc != 0)
            {
                error = "the family editor could not be started: " + std::string(std::strerror(rc));
                return false;
            }
            return true;
        }

        // Waits for the child to end; after timeoutMs it is killed.
        void Reap(Child& child, int timeoutMs)
        {
            // Makes the call harmless when no child was started, and keeps a second call from
            // waiting on a pid that has already been collected.
            if (child.pid <= 0 || child.reaped)
                return;
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
            while (true)
            {
                // WNOHANG returns 0 at once while the child still runs, which is what lets the
                // loop watch the deadline; a blocking wait could hang as long as the child does.
                const pid_t done = waitpid(child.pid, &child.status, WNOHANG);
                // An interrupted wait is tried again. Other errors end the loop, since there is
                // then no child left to wait for.
                if (done == child.pid || (done < 0 && errno != EINTR))
                    break;
                if (std::chrono::steady_clock::now() > deadline)
                {
                    std::fprintf(stderr, "[%s] the family editor did not end in time; stopping it\n", kSide);
                    kill(child.pid, SIGKILL);
                    // The wait may block here because SIGKILL cannot be caught or ignored. It also
                    // collects the status, so the summary reports the kill as "ended by signal 9".
                    waitpid(child.pid, &child.status, 0);
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            child.reaped = true;
        }

        // Words for the summary and for the failure message. reaped is tested first because the
        // status macros say nothing useful about a status that was not filled in by waitpid.
        std::string ChildOutcome(const Child& child)
        {
            if (!child.reaped)
                return "not started";
            if (WIFEXITED(child.status))
                return "exit code " + std::to_string(WEXITSTATUS(child.status));
            if (WIFSIGNALED(child.status))
                return "ended by signal " + std::to_string(WTERMSIG(child.status));
            return "ended";
        }

        // What one run gathers for the report page, the summary and the exit code. An entry in
        // failures also makes the later exchange stages skip themselves; badMessage only selects
        // which failing exit code is returned, so it is set together with a failure.
        struct Run
        {
            std::vector<StageFigure> stages;
            std::vector<std::string> failures;
            std::map<std::wstring, std::wstring> journal;
            bool badMessage = false;

            // Records the problem and prints it at once, but does not stop anything: the caller
            // has to break off or test failures itself.
            void Fail(const std::string& what)
            {
                failures.push_back(what);
                std::fprintf(stderr, "[%s] %s\n", kSide, what.c_str());
            }
        };

        // A file the family side says it wrote, by its name in the output folder: only a plain
        // name (no folder of its own) of a file that is there. Empty otherwise.
        std::string OutputName(const std::string& path, const std::string& outDir)
        {
            const std::filesystem::path file(path);
            const std::string name = file.filename().string();
            std::error_code ec;
            // The folder comparison is on the path's text, with no links or ".." resolved, so it
            // relies on outDir being absolute, normalized and without a trailing slash. With
            // outDir "/tmp/out", "/tmp/out/a.svg" gives "a.svg", while "/tmp/out/sub/a.svg" and
            // "/tmp/out/../a.svg" give an empty string. The error_code overload keeps a failing
            // file check from throwing.
            if (name.empty() || name == "." || name == ".." || file.parent_path() != std::filesystem::path(outDir) ||
                !std::filesystem::is_regular_file(std::filesystem::path(outDir) / name, ec))
                return std::string();
            return name;
        }

        // The pictures the journal names, in its order, that are in the output folder.
        std::vector<ReportPicture> PicturesOf(const std::map<std::wstring, std::wstring>& journal,
                                              const std::string& outDir)
        {
            std::vector<ReportPicture> pictures;
            // A fixed range instead of stopping at the first missing number, since gaps are
            // allowed. It also bounds the work whatever the journal holds; a picture numbered 65
            // or higher is not listed.
            for (int i = 1; i <= 64; ++i)
            {
                const std::string key = "picture." + std::to_string(i);
                const std::string path = JournalText(journal, key);
                if (path.empty())
                    continue; // a picture that was not written
                const std::string name = OutputName(path, outDir);
                if (!name.empty())
                    pictures.push_back({Printable(JournalText(journal, key + ".title")), name});
            }
            return pictures;
        }

        // Name of the saved family within the output folder, or empty when the journal names none
        // or names a file that OutputName turns down. The page and the summary both go through
        // here, so they agree on whether there is a saved family.
        std::string SavedFamilyOf(const std::map<std::wstring, std::wstring>& journal, const std::string& outDir)
        {
            const std::string path = JournalText(journal, "family.file");
            return path.empty() ? std::string() : OutputName(path, outDir);
        }

        std::vector<std::pair<std::string, std::string>> CountsOf(const std::map<std::wstring, std::wstring>& journal,
                                                                  const SampleProject& project)
        {
            // The project's own two figures come first; the journal's counts follow in the order
            // of their keys, as the map iterates.
            std::vector<std::pair<std::string, std::string>> counts = {
                {"project elements", std::to_string(project.GetElementCount())},
                {"project views", std::to_string(project.GetViews().size())}};
            for (const auto& entry : journal)
            {
                const std::string key = Utf8::Narrow(entry.first);
                // rfind with position 0 can match only at the start, so this is a prefix test. The
                // prefix is six characters long, which is the 6 in the substr below.
                if (key.rfind("count.", 0) != 0)
                    continue;
                // "count.elementInfos" is shown as "element infos".
                std::string words;
                for (char c : key.substr(6))
                {
                    if (c >= 'A' && c <= 'Z')
                        words += ' ';
                    words += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
                }
                counts.push_back({Printable(words), Printable(Utf8::Narrow(entry.second))});
            }
            return counts;
        }

        // Writes index.html beside the pictures; its path, or empty with the reason in the run's
        // problems.
        std::string WriteReportPage(Run& run, const SampleProject& project, const std::string& outDir)
        {
            ReportInput input;
            // The run is copied as it stands now, so a failure to write the page itself shows up
            // in the summary and the exit code but not on the page.
            input.stages = run.stages;
            input.counts = CountsOf(run.journal, project);
            input.pictures = PicturesOf(run.journal, outDir);
            input.familyFile = SavedFamilyOf(run.journal, outDir);
            // The size is taken from the journal only when the file was found in the output
            // folder. strtoull gives 0 for text that does not begin with a number.
            if (!input.familyFile.empty())
                input.familyBytes = std::strtoull(JournalText(run.journal, "family.bytes").c_str(), nullptr, 10);
            input.problems = run.failures;
            input.journal = run.journal;
            const std::filesystem::path page = std::filesystem::path(outDir) / "index.html";
            std::string error;
            if (!WriteOutputFile(page, BuildReportPage(input), error))
            {
                run.Fail("the report page cannot be written: " + error);
                return std::string();
            }
            return page.string();
        }

        // Prints the run without changing it, so everything that can still fail must have been
        // recorded before the call. Text that came from the family side goes through Printable
        // first, because it ends up on a terminal.
        void PrintSummary(const Run& run, const SampleProject& project, const Child& child, const std::string& outDir,
                          const std::string& page)
        {
            std::printf("\n%-9s %-8s %10s %11s  %s\n", "stage", "side", "time", "bytes", "what");
            for (const StageFigure& stage : run.stages)
                std::printf("%-9s %-8s %10s %11s  %s%s\n", Printable(stage.name).c_str(), stage.side.c_str(),
                            FormatMs(stage.ms).c_str(), stage.bytes ? FormatBytes(stage.bytes).c_str() : "-",
                            stage.ok ? "" : "FAILED: ", Printable(stage.note).c_str());

            const auto& j = run.journal;
            // Without a journal there are no counts from the family side, so the whole paragraph
            // is left out instead of being printed with blanks.
            if (!j.empty())
            {
                std::printf("\ncounts: %s element infos received in %s view contents (%zu project elements, the edited "
                            "window left out); %s reference elements; %s styles and %s materials mapped; %s model "
                            "views, %s with project data\n",
                            Printable(JournalText(j, "count.elementInfos")).c_str(),
                            Printable(JournalText(j, "count.viewContents")).c_str(), project.GetElementCount(),
                            Printable(JournalText(j, "count.referenceElements")).c_str(),
                            Printable(JournalText(j, "count.stylesMapped")).c_str(),
                            Printable(JournalText(j, "count.materialsMapped")).c_str(),
                            Printable(JournalText(j, "count.modelViews")).c_str(),
                            Printable(JournalText(j, "count.markedViews")).c_str());
            }
            // Uses the same filter as the report page, so a picture is listed only if its file is
            // really in the output folder.
            const std::vector<ReportPicture> pictures = PicturesOf(j, outDir);
            if (!pictures.empty())
                std::printf("pictures:\n");
            for (const ReportPicture& picture : pictures)
                std::printf("  %s\n", Printable((std::filesystem::path(outDir) / picture.file).string()).c_str());
            const std::string saved = SavedFamilyOf(j, outDir);
            if (!saved.empty())
                std::printf("saved family: %s\n", Printable((std::filesystem::path(outDir) / saved).string()).c_str());
            if (!page.empty())
                std::printf("report page: %s\n", Printable(page).c_str());
            std::printf("output folder: %s\n", outDir.c_str());
            std::printf("family editor process: %s\n", ChildOutcome(child).c_str());
            if (run.failures.empty())
                std::printf("every stage succeeded\n");
            else
            {
                std::printf("%zu problem%s:\n", run.failures.size(), run.failures.size() == 1 ? "" : "s");
                for (const std::string& failure : run.failures)
                    std::printf("  %s\n", Printable(failure).c_str());
            }
        }

        // Checks the family side's journal against what was sent.
        void CheckJournal(Run& run, const SampleProject& project, size_t elementInfosSent, size_t usedStyles,
                          size_t usedMaterials)
        {
            const auto& j = run.journal;
            auto expect = [&](const char* key, size_t expected, const char* what) {
                const std::string text = JournalText(j, key);
                // Compared as text, so a missing or malformed count fails just like a wrong one.
                // With 5 expected and no entry, the message reads "reports no view contents, 5
                // expected".
                if (text != std::to_string(expected))
                    run.Fail(std::string("the family editor reports ") + (text.empty() ? "no" : Printable(text)) + " " +
                             what + ", " + std::to_string(expected) + " expected");
            };
            expect("count.viewContents", project.GetViews().size(), "view contents");
            // This is a sum over the views, not a number of distinct elements: an element sent in
            // three view contents counts three times.
            expect("count.elementInfos", elementInfosSent, "element infos");
            // The first filing saw the building before the project changed it.
            const ContextChanges& changes = project.GetContextChanges();
            // A movedWall of 0 or more means the project has been changed, so the count from
            // before the change applies. The one subtracted below is the edited window, which is
            // left out: 500 elements filed give 499 reference elements.
            const size_t elementsFiled = changes.movedWall >= 0 ? changes.elementsBefore : project.GetElementCount();
            expect("count.referenceElements", elementsFiled - 1, "reference elements");
            // Every style and material the sent shapes use is mapped, and no other.
            expect("count.stylesMapped", usedStyles, "mapped styles");
            expect("count.materialsMapped", usedMaterials, "mapped materials");
            expect("count.markedViews", project.GetViews().size(), "model views with project data");
            // A missing result counts as a failure too, so a journal that was cut short cannot
            // pass for a success.
            const std::string result = JournalText(j, "result");
            if (result != "ok")
                run.Fail("the family editor reports: " + (result.empty() ? std::string("no result") : Printable(result)));
        }
    }

    // Runs the stages in order, each one only while no failure has been recorded, then ends the
    // child and writes the page and summary whatever happened before. An unusable output folder is
    // the exception: it returns before any stage starts, with the usage exit code. The answers
    // must be read in the order the family side sends them: first the journal, then the load
    // request.
    int RunProjectSide(const DemoOptions& options, const char* argv0)
    {
        // Installed before any library object is made, so that assertions and warnings from
        // building the project are in the counts checked at the end.
        DemoReports::Install(kSide);
        const std::string program = ProgramPath(argv0);
        std::string outDir = options.outDir;
        if (outDir.empty())
            outDir = (std::filesystem::path(program).parent_path() / "demo-out").string();
        // The output folder must take files before any stage runs; one that cannot is a bad --out.
        std::error_code ec;
        // A folder that already exists is not an error here, which is why writing is tested
        // separately below.
        std::filesystem::create_directories(outDir, ec);
        if (ec)
        {
            std::fprintf(stderr, "zt_demo: the output folder %s cannot be made: %s\n", outDir.c_str(),
                         ec.message().c_str());
            return kExitUsage;
        }
        // The child gets this same string and OutputName compares the parent folders of reported
        // files with it literally, so it is brought into one absolute form first.
        outDir = std::filesystem::absolute(outDir, ec).lexically_normal().string();
        // lexically_normal keeps a trailing slash, and "/tmp/out/" would not equal "/tmp/out", the
        // parent of a file inside it. The size test leaves the root folder "/" as it is.
        while (outDir.size() > 1 && outDir.back() == '/')
            outDir.pop_back();
        std::string writeError;
        if (!CanWriteIn(outDir, writeError))
        {
            std::fprintf(stderr, "zt_demo: the output folder cannot be written: %s\n", writeError.c_str());
            return kExitUsage;
        }

        Run run;
        Child child;

        // build: the sample project and the records that describe it.
        Stopwatch buildClock;
        SampleProject project(options.elements);
        // The order here is the order of sending: the edit-family request, the in-place content,
        // then one view content per view.
        std::vector<std::pair<DemoFunction, OwnerPtr<NdbObject>>> records;
        records.emplace_back(DemoFunction::EditFamily, OwnerPtr<NdbObject>(project.MakeEditFamilyRequest()));
        records.emplace_back(DemoFunction::InplaceEditContent, OwnerPtr<NdbObject>(project.MakeContent()));
        size_t elementInfosSent = 0;
        // Sets, because views share styles and materials: one used in several views must count
        // once to match the number the family side maps.
        std::set<int64_t> usedStyles;
        std::set<int64_t> usedMaterials;
        {
            Progress progress(kSide, "build", options.quiet);
            for (size_t v = 0; v < project.GetViews().size(); ++v)
            {
                OwnerPtr<InplaceEditSharedViewContent> view = project.MakeViewContent(v, &usedStyles, &usedMaterials);
                // Must come before the move in the next statement, which leaves view empty.
                elementInfosSent += view->GetSharedElementInfos().size();
                records.emplace_back(DemoFunction::ViewContent, OwnerPtr<NdbObject>(std::move(view)));
                progress.Update(v + 1, project.GetViews().size(), "view contents");
            }
        }
        {
            StageFigure build{"build", "project", buildClock.ElapsedMs(), 0, "", true};
            build.note = std::to_string(project.GetElementCount()) + " elements (" +
                         std::to_string(project.GetCount(ElementKind::Slab)) + " slabs, " +
                         std::to_string(project.GetCount(ElementKind::Wall)) + " walls, " +
                         std::to_string(project.GetCount(ElementKind::Window)) + " windows, " +
                         std::to_string(project.GetCount(ElementKind::Door)) + " doors, " +
                         std::to_string(project.GetCount(ElementKind::Column)) + " columns) on " +
                         std::to_string(project.GetStoreys()) + " storeys of " + std::to_string(project.GetBaysX()) +
                         " x " + std::to_string(project.GetBaysY()) + " bays; " +
                         std::to_string(project.GetViews().size()) + " views, " +
                         std::to_string(project.GetStyleCount()) + " styles, " +
                         std::to_string(project.GetMaterialCount()) + " materials, " +
                         std::to_string(project.GetCategoryCount()) + " categories";
            run.stages.push_back(build);
        }

        // store: every record into message data, each with its header.
        Stopwatch storeClock;
        std::vector<OwnerPtr<ICommunicationProtocol>> messages;
        uint64_t storedBytes = 0;
        {
            Progress progress(kSide, "store", options.quiet);
            for (auto& record : records)
            {
                std::string error;
                OwnerPtr<ICommunicationProtocol> message =
                    MakeMessage(record.first, DemoOperation::Request, *record.second, error);
                // The first record that cannot be stored ends the loop. messages then stays
                // shorter than records, which marks the store stage as failed, and the recorded
                // failure keeps the child from being started.
                if (!message)
                {
                    run.Fail(error);
                    break;
                }
                storedBytes += message->GetProtocolData()->GetDataSize();
                record.second = OwnerPtr<NdbObject>(); // the bytes are what travels; the record is no longer needed
                messages.push_back(std::move(message));
                progress.Update(messages.size(), records.size(), "records");
            }
        }
        run.stages.push_back({"store", "project", storeClock.ElapsedMs(), storedBytes,
                              std::to_string(messages.size()) + " records into message data",
                              messages.size() == records.size()});

        // -1 marks a descriptor that was not opened, so the close further down is skipped when no
        // pair was made.
        int socketFds[2] = {-1, -1};
        // Both ends are close-on-exec, so the child keeps only the copy made for it. If it also
        // inherited the project's end, it would not see the channel close when this side goes
        // away.
        if (run.failures.empty() && socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, socketFds) != 0)
            run.Fail(std::string("no socket pair: ") + std::strerror(errno));
        std::string error;
        if (run.failures.empty() && !SpawnFamilySide(options, program, outDir, socketFds[1], child, error))
            run.Fail(error);
        // This side's copy of the child's end has to go, whether or not the spawn worked. While it
        // is open the socket still has a live peer, so the end of the child would not show up as a
        // closed channel.
        if (socketFds[1] >= 0)
            close(socketFds[1]);

        if (run.failures.empty())
        {
            std::printf("ZtInplaceEdit demo: the project application (pid %d) has started the family editor "
                        "(pid %d); they talk over a socket pair\n",
                        static_cast<int>(getpid()), static_cast<int>(child.pid));
            // Output to a pipe or file is buffered, so without the flush this line could come out
            // after lines the child writes to the same output.
            std::fflush(stdout);
        }

        {
            // The channel lives only in this block, so it is gone before Reap starts waiting for
            // the child.
            ChannelLimits limits;
            limits.timeoutMs = options.timeoutMs;
            Channel channel(socketFds[0], limits);

            // carry: the messages to the family editor.
            if (run.failures.empty())
            {
                Stopwatch carryClock;
                size_t sent = 0;
                {
                    Progress progress(kSide, "carry", options.quiet);
                    for (const auto& message : messages)
                    {
                        if (!SendMessage(channel, *message, error))
                        {
                            run.Fail("sending the " +
                                     std::string(FunctionName(message->GetProtocolHeader()->GetFunctionType())) +
                                     " failed: " + error);
                            break;
                        }
                        ++sent;
                        progress.Update(sent, messages.size(), "messages");
                    }
                }
                // The stored bytes are no longer needed once sent. The stage's check below
                // therefore compares with records, whose elements were emptied but whose size is
                // unchanged.
                messages.clear();
                // GetBytesSent is read before the refresh sends anything more, so the figure
                // covers the carried messages alone.
                run.stages.push_back({"carry", "project", carryClock.ElapsedMs(), channel.GetBytesSent(),
                                      std::to_string(sent) + " frames to the family editor", sent == records.size()});
            }

            // refresh: the building changes while the family is open; the changed views go again.
            if (run.failures.empty())
            {
                // Comes after the carry because it sends changed versions of views the family side
                // must already have. It also changes project, which the journal checks and the
                // load back then use in its new state.
                run.stages.push_back(SendContextRefresh(channel, project));
                if (!run.stages.back().ok)
                    run.Fail(run.stages.back().note);
            }

            // The answers: the journal content, then the load-family-to-project request.
            if (run.failures.empty())
            {
                Frame frame;
                // Remembered so that the carry note can give the size of the journal answer alone.
                const uint64_t before = channel.GetBytesReceived();
                const Channel::ReadResult got = channel.Receive(frame, error);
                OwnerPtr<ICommunicationProtocol> message;
                if (got == Channel::ReadResult::Frame)
                    message = FromFrame(frame, error);
                // Tested before the missing message, because a closed channel leaves message empty
                // as well. A close is a failed stage, not a bad message, so badMessage stays
                // unset.
                if (got == Channel::ReadResult::Closed)
                    run.Fail("the family editor closed the channel without sending its journal content");
                else if (!message)
                {
                    run.badMessage = true;
                    run.Fail("no journal content from the family editor: " + error);
                }
                else if (frame.functionType != static_cast<int32_t>(DemoFunction::Journal))
                {
                    run.badMessage = true;
                    run.Fail("the family editor sent a " + std::string(FunctionName(frame.functionType)) +
                             " where its journal content was expected");
                }
                else if (OwnerPtr<InplaceEditSharedJournalContent> journal =
                             RecordOf<InplaceEditSharedJournalContent>(*message, error))
                {
                    // Once filled, the journal also opens the next step: the load request is
                    // awaited only when it is not empty.
                    run.journal = journal->GetJournalMessage();
                    std::vector<StageFigure> family = GetStages(run.journal);
                    // The family's stages are added after the project's own, so the summary lists
                    // them following build, store, carry and refresh.
                    run.stages.insert(run.stages.end(), family.begin(), family.end());
                    for (const StageFigure& stage : family)
                        if (!stage.ok)
                            run.Fail("the family editor's " + Printable(stage.name) + " stage failed: " +
                                     Printable(stage.note));
                    CheckJournal(run, project, elementInfosSent, usedStyles.size(), usedMaterials.size());
                    for (const std::string& problem : CheckRefreshJournal(run.journal, project))
                        run.Fail(problem);
                    // The carry stage was recorded before the answer arrived, so its note is
                    // completed here. The side is compared as well, so that a stage of the same
                    // name from the family side is left alone.
                    for (StageFigure& stage : run.stages)
                        if (stage.name == "carry" && stage.side == "project")
                            stage.note += "; the journal content came back in " +
                                          FormatBytes(channel.GetBytesReceived() - before);
                }
                else
                {
                    run.badMessage = true;
                    run.Fail("the journal content cannot be read: " + error);
                }
            }
            if (!run.journal.empty())
            {
                Frame frame;
                const Channel::ReadResult got = channel.Receive(frame, error);
                OwnerPtr<ICommunicationProtocol> message;
                if (got == Channel::ReadResult::Frame)
                    message = FromFrame(frame, error);
                OwnerPtr<LoadFamilyToProjectSharedContent> load;
                // A frame of any other type leaves load empty and is handled below like a request
                // that did not arrive.
                if (message && frame.functionType == static_cast<int32_t>(DemoFunction::LoadFamilyToProject))
                    load = RecordOf<LoadFamilyToProjectSharedContent>(*message, error);
                if (!load)
                {
                    // A channel that was simply closed counts as a failed stage; any other way of
                    // getting no request counts as a bad message and changes the exit code.
                    run.badMessage = got != Channel::ReadResult::Closed;
                    run.Fail("no load-family-to-project request from the family editor" +
                             (error.empty() ? std::string() : ": " + error));
                }
                else
                {
                    // The request must name the document this project was edited from; otherwise
                    // it is recorded as a failure, though the load back below still runs.
                    const auto& documents = load->GetMainDocumentPathToNameMap();
                    if (documents.find(SampleProject::kProjectPath) == documents.end())
                        run.Fail("the load-family-to-project request does not name the project document");
                    if (load->GetFamilyServiceGuid().empty())
                        run.Fail("the load-family-to-project request names no family editor service");
                    else
                        std::printf("the family editor asks to load the family into %zu project document%s "
                                    "(service %s, port %u)\n",
                                    documents.size(), documents.size() == 1 ? "" : "s",
                                    Printable(Utf8::Narrow(load->GetFamilyServiceGuid())).c_str(),
                                    static_cast<unsigned>(load->GetRequestPort()));
                }
                // The load request is the last message expected, so after it the family side has
                // to close the channel.
                if (load && !channel.WaitForClose(error))
                    run.Fail(error);

                // load back: the saved family's window into the project, drawn before and after; the
                // pictures are listed after the family's.
                if (load)
                {
                    std::vector<std::string> pictures;
                    std::vector<std::string> titles;
                    // The stage is recorded even when it fails, so its reason appears in the stage
                    // table as well as among the problems. titles is filled alongside pictures,
                    // which is why one index serves both below.
                    run.stages.push_back(
                        LoadFamilyBack(project, outDir, JournalText(run.journal, "family.file"), pictures, &titles));
                    if (!run.stages.back().ok)
                        run.Fail("the family cannot be loaded back: " + run.stages.back().note);
                    // Finds the first number without a picture: with picture.1 to picture.3 in the
                    // journal n becomes 4, and two new pictures are entered as picture.4 and
                    // picture.5.
                    int n = 1;
                    while (!JournalText(run.journal, "picture." + std::to_string(n)).empty())
                        ++n;
                    for (size_t i = 0; i < pictures.size(); ++i, ++n)
                    {
                        // Entering the pictures in the journal is enough to get them onto the page
                        // and into the summary, since both list what PicturesOf finds there. The
                        // checks on the journal are already done by now.
                        run.journal[L"picture." + std::to_wstring(n)] = Utf8::Widen(pictures[i]);
                        run.journal[L"picture." + std::to_wstring(n) + L".title"] = Utf8::Widen(titles[i]);
                    }
                }
            }
        }
        // Reached on every path past the folder checks, so a child that was started is collected
        // even if the exchange broke off early.
        Reap(child, options.timeoutMs);
        // Even when all messages arrived, a child that ended by a signal or with a nonzero code
        // makes the run fail.
        if (child.pid > 0 && !(WIFEXITED(child.status) && WEXITSTATUS(child.status) == 0))
            run.Fail("the family editor ended with " + ChildOutcome(child));
        // Read only now, so that what the library reported during the load back is included. A
        // single assertion or warning is enough to fail the run.
        if (DemoReports::AssertionCount() > 0)
            run.Fail(std::to_string(DemoReports::AssertionCount()) + " library assertions on the project side");
        if (DemoReports::WarningCount() > 0)
            run.Fail(std::to_string(DemoReports::WarningCount()) + " library warnings on the project side");

        // The page is written before the summary, because a failure to write it is added to run
        // and must still be printed and reflected in the exit code.
        const std::string page = WriteReportPage(run, project, outDir);
        PrintSummary(run, project, child, outDir, page);
        if (run.failures.empty())
            return kExitOk;
        // A bad message takes precedence over other failures when both occurred in the run.
        return run.badMessage ? kExitBadMessage : kExitStageFailed;
    }
}
