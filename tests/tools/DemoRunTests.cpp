// The demo as a person runs it: both processes, every stage, the files they write; and the family
// editor side fed bad messages on its channel, which must end it with a clear error and exit code 3.

#include "DemoChannel.h"
#include "DemoMessages.h"
#include "SampleProject.h"
#include "SvgWriter.h"

#include "InContextEdit.h"
#include "LoadBack.h"

#include "EditFamilySharedContent.h"
#include "IDocument.h"
#include "IEditMode.h"
#include "IElement.h"
#include "IGraphicsElementShape.h"
#include "InplaceEditModeBehavior.h"
#include "InplaceEditProjectReference.h"
#include "InplaceEditSharedContent.h"
#include "Utf8.h"

#include "TestFiles.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <set>
#include <system_error>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// Runs the demo program as a child process and judges it by its exit code, its captured output and
// the files it leaves. The tests go through RunDemo, which fills an Outcome, and mostly compare it
// with a SampleProject built here for the same element count, so the sample must come out the same
// in both processes. Some tests first change state that a child inherits, such as a signal
// setting, a file size limit or a mount, and put it back afterwards. The environment declared here
// is handed on to the children, which posix_spawn needs as an explicit argument.
extern char** environ;

namespace
{
    using namespace ztdemo;
    namespace fs = std::filesystem;

    // The result of one run. exitCode stays -1 when the program could not be started, and is 128
    // plus the signal number when a signal ended it, so a run stopped with SIGKILL gives 137.
    struct Outcome
    {
        int exitCode = -1;
        // Empty when the caller sent standard output to a file of its own choice.
        std::string out;
        std::string err;
    };

    struct TempDir : zttest::TempDir
    {
        TempDir() : zttest::TempDir("zt-demo-test") {}
    };

    // Runs the demo program with args, standard input from stdinFile; a run that takes longer
    // than two minutes is stopped and counts as failed.
    Outcome RunDemo(const std::vector<std::string>& args, const fs::path& work,
                    const std::string& stdinFile = "/dev/null", const std::string& stdoutFile = std::string())
    {
        // The capture files sit in the work folder, beside the output folder and not in it, so
        // they do not count among the demo's files. A second run in the same folder overwrites
        // them, which is fine because the texts are read into the Outcome before returning.
        const std::string outFile = stdoutFile.empty() ? (work / "stdout.txt").string() : stdoutFile;
        const std::string errFile = (work / "stderr.txt").string();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The actions are carried out in the child before the program starts. Opening a file as
        // descriptor 0 is also how a test feeds prepared bytes to a family side started with
        // --channel-fd 0.
        posix_spawn_file_actions_addopen(&actions, 0, stdinFile.c_str(), O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        std::vector<std::string> all = {ZT_DEMO_PROGRAM};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        // argv holds pointers into the strings of all, so all must not grow or change between this
        // loop and the spawn. The list has to end with a null pointer.
        for (std::string& arg : all)
            argv.push_back(&arg[0]);
        argv.push_back(nullptr);
        pid_t pid = -1;
        Outcome outcome;
        // posix_spawn returns the error number itself instead of setting errno, so anything but 0
        // means there is no child to wait for. The actions are released before that check, which
        // covers both outcomes.
        const int rc = posix_spawn(&pid, ZT_DEMO_PROGRAM, &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0)
        {
            ADD_FAILURE() << "the demo could not be started";
            return outcome;
        }
        int status = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        // With WNOHANG, waitpid gives 0 while the child still runs. Any other result ends the
        // loop, and once the child has ended, status holds how.
        while (waitpid(pid, &status, WNOHANG) == 0)
        {
            if (std::chrono::steady_clock::now() > deadline)
            {
                kill(pid, SIGKILL);
                // The blocking wait collects the killed child, so no zombie stays behind and
                // status is filled for the exit code below.
                waitpid(pid, &status, 0);
                ADD_FAILURE() << "the demo did not end within two minutes";
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        // A target such as /dev/full has nothing to read back, so out is left empty then.
        outcome.out = stdoutFile.empty() ? zttest::ReadWholeFile(outFile) : std::string();
        outcome.err = zttest::ReadWholeFile(errFile);
        return outcome;
    }

    // The picture whose file name ends in suffix; empty when there is none or several.
    fs::path PictureEndingIn(const fs::path& dir, const std::string& suffix)
    {
        fs::path found;
        int count = 0;
        for (const auto& entry : fs::directory_iterator(dir))
        {
            const std::string name = entry.path().filename().string();
            // A match at position 0 means the name starts with "view-". The size check must come
            // before the compare, since the subtraction would wrap around for a name shorter than
            // the suffix.
            if (name.rfind("view-", 0) == 0 && name.size() >= suffix.size() &&
                name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            {
                found = entry.path();
                ++count;
            }
        }
        // A suffix that fits two pictures is treated like a missing one, so a caller cannot check
        // the wrong file by chance. Callers test for the empty path before reading.
        return count == 1 ? found : fs::path();
    }

    TEST(DemoRun, ASmallBuildingGoesThroughEveryStageAndEveryViewIsDrawn)
    {
        TempDir work;
        const fs::path out = work.Path() / "out";
        const Outcome run =
            RunDemo({"--elements", "60", "--out", out.string(), "--quiet", "--timeout", "60"}, work.Path());
        ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
        EXPECT_NE(run.out.find("every stage succeeded"), std::string::npos) << run.out;
        // The line break before the name and the space after it tie the match to the start of a
        // line, so the word inside another sentence does not count.
        for (const char* stage :
             {"build", "store", "carry", "load", "file", "edit", "refresh", "draw", "save", "open", "load back"})
            EXPECT_NE(run.out.find(std::string("\n") + stage + " "), std::string::npos) << stage << "\n" << run.out;

        // One picture per model view: each of the project's views with its elements (as the project
        // changed them while the family was open) and the family's own element, and the family's
        // own view with the family element only.
        SampleProject project(60);
        // Must run before the element counts are taken, because the pictures show the project
        // after its changes.
        project.ApplyContextChanges();
        size_t pictures = 0;
        for (size_t v = 0; v < project.GetViews().size(); ++v)
        {
            const ProjectView& view = project.GetViews()[v];
            // Storeys count from 0 and file names from 1: storey 0 is looked for as
            // "-project-floor-plan-1.svg". A negative storey marks the elevation. The word
            // "project" in the suffix keeps the load-back pictures, whose names lack it, from
            // matching.
            const std::string suffix = view.storey >= 0
                                           ? "-project-floor-plan-" + std::to_string(view.storey + 1) + ".svg"
                                           : "-project-elevation.svg";
            SCOPED_TRACE(suffix);
            const fs::path picture = PictureEndingIn(out, suffix);
            ASSERT_FALSE(picture.empty());
            const SvgCounts counts = CountSvgShapes(zttest::ReadWholeFile(picture));
            EXPECT_EQ(counts.shapes, project.GetElementsInView(v) + 1);
            EXPECT_EQ(counts.familyShapes, 1u);
            ++pictures;
        }
        const fs::path familyView = PictureEndingIn(out, "-family-elevation.svg");
        ASSERT_FALSE(familyView.empty());
        const SvgCounts familyCounts = CountSvgShapes(zttest::ReadWholeFile(familyView));
        EXPECT_EQ(familyCounts.shapes, 1u);
        EXPECT_EQ(familyCounts.familyShapes, 1u);
        ++pictures;

        // The saved family, which the family side opened again and drew the same.
        EXPECT_GT(fs::file_size(out / "window.zfam"), 0u);
        EXPECT_NE(run.out.find("model views draw the same shapes"), std::string::npos) << run.out;

        // The project side's own pictures of the views that show the window, before and after the
        // family was loaded back.
        for (const char* name : {"view-before-load-back-floor-plan-1.svg", "view-before-load-back-elevation.svg",
                                 "view-after-load-back-floor-plan-1.svg", "view-after-load-back-elevation.svg"})
        {
            EXPECT_TRUE(fs::exists(out / name)) << name;
            EXPECT_NE(run.out.find(name), std::string::npos) << name;
            ++pictures;
        }

        // pictures has counted each file that was expected and found, so comparing it with the
        // number of .svg files in the folder also catches a picture too many.
        size_t svgFiles = 0;
        for (const auto& entry : fs::directory_iterator(out))
            svgFiles += entry.path().extension() == ".svg";
        EXPECT_EQ(svgFiles, pictures);
    }

    // Bounds of a closed outline.
    struct Bounds
    {
        // Each pair starts the wrong way round, so the first point replaces both ends. An outline
        // without points keeps these values and gives a width of -2e300, which no size check here
        // accepts.
        double x0 = 1e300, x1 = -1e300, y0 = 1e300, y1 = -1e300, z0 = 1e300, z1 = -1e300;
    };
    // Looks only at the node's own polyline points and not at child nodes, so it has to be given
    // the outline itself.
    Bounds BoundsOf(const varo::IGraphicsNode& node)
    {
        Bounds b;
        for (const varo::Vector3d& p : node.GetPolylinePoints())
        {
            b.x0 = std::min(b.x0, p.GetX());
            b.x1 = std::max(b.x1, p.GetX());
            b.y0 = std::min(b.y0, p.GetY());
            b.y1 = std::max(b.y1, p.GetY());
            b.z0 = std::min(b.z0, p.GetZ());
            b.z1 = std::max(b.z1, p.GetZ());
        }
        return b;
    }

    // The whole in-place edit at a small size, checked in the saved family: the window fitted to the
    // refreshed wall, and exactly the project's current elements as reference elements.
    TEST(DemoRun, TheSavedFamilyHoldsTheFittedWindowInTheRefreshedContext)
    {
        TempDir work;
        const fs::path out = work.Path() / "out";
        const Outcome run =
            RunDemo({"--elements", "60", "--out", out.string(), "--quiet", "--timeout", "60"}, work.Path());
        ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
        // The checks below read the saved file and not the demo's output, so they cover what was
        // really written to disk.
        const std::string bytes = zttest::ReadWholeFile(out / "window.zfam");
        std::wstring error;
        varo::OwnerPtr<varo::IDocument> family = varo::IDocument::OpenFromBytes(bytes.data(), bytes.size(), error);
        ASSERT_TRUE(family) << varo::Utf8::Narrow(error);
        const varo::InplaceEditModeBehavior* behavior = varo::InplaceEditModeBehavior::Get(family.get());
        ASSERT_NE(behavior, nullptr);

        SampleProject project(60);
        // Copied before the changes are applied, since the expected position of the window is
        // worked out from this starting point and the wall offset.
        const varo::Vector3d insertion = project.GetInsertionPoint();
        // Brings this copy of the project to the state the demo ended in. The result names the
        // wall offset, the removed door and the added column that are checked further down.
        const ContextChanges changes = project.ApplyContextChanges();

        // The window: the edited opening less the frame gap, as deep as the wall, in the moved wall.
        const varo::IEditMode* mode = varo::IEditMode::Get(static_cast<const varo::IDocument*>(family.get()),
                                                           varo::InplaceEditModeBehavior::InplaceEditModeType);
        ASSERT_NE(mode, nullptr);
        const varo::IElement* window = family->GetElement(mode->GetEditingElementId());
        ASSERT_TRUE(window && window->GetElementShapeComponent() && window->GetElementShapeComponent()->GetShape());
        const varo::IGraphicsElementShape& body = *window->GetElementShapeComponent()->GetShape();
        // Child 0 is the front outline of the frame and child 1 the back one. Both must exist
        // before they are taken by index.
        ASSERT_GE(body.GetChildCount(), 2u);
        const Bounds front = BoundsOf(*body.GetChild(0));
        const Bounds back = BoundsOf(*body.GetChild(1));
        EXPECT_DOUBLE_EQ(front.x1 - front.x0, EditedOpening::kWidth - kFitFrameGap);
        EXPECT_DOUBLE_EQ(front.z1 - front.z0, EditedOpening::kHeight - kFitFrameGap);
        // The two outlines lie one wall thickness apart along Y, the front one at the lower value.
        EXPECT_DOUBLE_EQ(back.y0 - front.y0, project.GetEditingWallThickness());
        // Halfway between front and back is the middle of the window's depth. It has to follow the
        // wall, so wallOffset is subtracted from the original Y, while X stays where it was.
        EXPECT_DOUBLE_EQ((front.y0 + back.y0) / 2, insertion.GetY() - changes.wallOffset);
        EXPECT_DOUBLE_EQ((front.x0 + front.x1) / 2, insertion.GetX());
        // Two mullions for 1780 mm: three panes, the frames front and back, sill and head.
        EXPECT_EQ(body.GetChildCount(), 2u + 3u + 2u);

        // Reference elements: exactly the project's current elements, and the registry agrees.
        std::set<int64_t> registered;
        // Two views of the same thing are compared: the project ids in the registry against the
        // project's current ids, and the element ids they lead to against the elements in the
        // document that carry a project reference.
        std::set<int64_t> referenceElements;
        for (int64_t projectId : behavior->GetProjectIds())
        {
            registered.insert(projectId);
            referenceElements.insert(behavior->GetReferenceElementId(projectId).AsInt64());
        }
        const std::vector<int64_t> current = project.GetSentElementIds();
        EXPECT_EQ(registered, std::set<int64_t>(current.begin(), current.end()));
        EXPECT_EQ(registered.count(changes.removedDoor), 0u);
        EXPECT_EQ(registered.count(changes.addedColumn), 1u);
        // Filled by going through the whole document and not the registry, so a reference element
        // that was left behind without a registry entry makes the sets differ.
        std::set<int64_t> inDocument;
        for (const varo::ElementId& id : family->GetAllElementIds())
            if (varo::InplaceEditProjectReference::Get(family.get(), id))
                inDocument.insert(id.AsInt64());
        EXPECT_EQ(inDocument, referenceElements);

        // The project's after-picture: its own drawing with the family's window in its place.
        std::string loadError;
        // The geometry is read from the same bytes as the document above and then moved into the
        // project, so geometry must not be used after ReplaceEditedWindow.
        varo::OwnerPtr<varo::IGraphicsElementShape> geometry =
            ReadFamilyGeometry(std::vector<char>(bytes.begin(), bytes.end()), loadError);
        ASSERT_TRUE(geometry) << loadError;
        project.ReplaceEditedWindow(std::move(geometry));
        // The elevation is the last of the project's views.
        const size_t elevation = project.GetViews().size() - 1;
        const std::string after = zttest::ReadWholeFile(out / "view-after-load-back-elevation.svg");
        // Compares the full text of the two drawings. This process draws the changed project with
        // the replaced window, so the drawing code must give the same output for the same input in
        // any process.
        EXPECT_EQ(after, DrawProjectView(project, elevation).Write());
        EXPECT_EQ(CountSvgShapes(after).familyShapes, 1u);
        const varo::OwnerPtr<varo::IGraphicsElementShape> placed = project.MakeEditedWindowShape(elevation);
        ASSERT_TRUE(placed);
        const Bounds frame = BoundsOf(*placed->GetChild(0));
        EXPECT_DOUBLE_EQ((frame.x0 + frame.x1) / 2, insertion.GetX());
        // The frame is kFitFrameGap lower than the opening and sits centred in it, so half of the
        // gap lies below the frame and its lower edge is that much above the insertion point.
        EXPECT_DOUBLE_EQ(frame.z0, insertion.GetZ() + kFitFrameGap / 2);
        // Shows that loading the family back did change the drawing. Without this, a picture that
        // never changes could still pass as the after-picture.
        EXPECT_NE(zttest::ReadWholeFile(out / "view-before-load-back-elevation.svg"), after);
    }

    TEST(DemoRun, BadOptionsAreRefusedWithTheUsage)
    {
        TempDir work;
        // The numbers lie just outside the allowed ranges: 0 and 1000001 around 1 to 1000000, and
        // 3601 above 3600. The others are a number with a letter after it, an option without its
        // value, an unknown option, the family role without a channel, and an empty folder name.
        for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{{"--elements", "0"},
                                                                                          {"--elements", "1000001"},
                                                                                          {"--elements", "12x"},
                                                                                          {"--timeout"},
                                                                                          {"--timeout", "3601"},
                                                                                          {"--colour", "red"},
                                                                                          {"--role", "family"},
                                                                                          {"--out", ""}})
        {
            SCOPED_TRACE(args.front());
            const Outcome run = RunDemo(args, work.Path());
            // Exit code 2 stands for a refused command line, apart from 1 for a run that failed
            // and 3 for a bad channel.
            EXPECT_EQ(run.exitCode, 2);
            EXPECT_NE(run.err.find("usage: zt_demo"), std::string::npos) << run.err;
        }
        // The help names every option with its range.
        const Outcome help = RunDemo({"--help"}, work.Path());
        // Help that was asked for is a success and goes to standard output, whereas the usage
        // after a bad option goes to standard error.
        EXPECT_EQ(help.exitCode, 0);
        for (const char* range : {"--elements N", "1 to 1000000", "--timeout S", "1 to 3600", "--out DIR", "--quiet"})
            EXPECT_NE(help.out.find(range), std::string::npos) << range << "\n" << help.out;
    }

    // Turns a record into the bytes of one request frame: record to message, message to frame,
    // frame to bytes. The function type and the record are chosen separately, which lets a test
    // build a message whose record does not fit its type.
    std::vector<char> MessageBytes(DemoFunction function, const varo::NdbObject& record)
    {
        std::string error;
        varo::OwnerPtr<varo::ICommunicationProtocol> message =
            MakeMessage(function, DemoOperation::Request, record, error);
        Frame frame;
        // The null check comes first, so a message that could not be made is not dereferenced. A
        // failure is recorded but does not stop the function, which then encodes whatever the
        // frame holds.
        EXPECT_TRUE(message && ToFrame(*message, frame, error)) << error;
        return EncodeFrame(frame);
    }

    // Takes the first part by value and extends that copy, so the caller's bytes, such as
    // requestBytes, can be used again in other cases.
    std::vector<char> Join(std::vector<char> a, const std::vector<char>& b)
    {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    }

    // One case: the complete input of the family side, and a piece of text that its standard error
    // must contain.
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
        // Left as constructed, it names no views. It serves twice: as a record of the wrong class
        // in the first message, and as an edit content with nothing to show in the second.
        varo::InplaceEditSharedContent noViews;
        std::vector<char> cut = requestBytes;
        // Half of a valid frame still begins correctly but ends before the frame is complete.
        cut.resize(cut.size() / 2);
        std::vector<char> huge = requestBytes;
        // The data size follows the 15 fixed header bytes and the version "1.0".
        huge[18] = huge[19] = huge[20] = static_cast<char>(0xFF);
        // 15 header bytes and 3 version bytes put the size at offset 18. Read with the low byte
        // first, FF FF FF 7F is 0x7FFFFFFF, or 2147483647, still positive as a signed 32-bit
        // number. The size limit must therefore refuse it, not a check for negative sizes.
        huge[21] = 0x7F;
        // The frame itself is well formed, with the expected function type and version, so the
        // error has to come from reading its data as a record.
        Frame notARecord;
        notARecord.functionType = static_cast<int32_t>(DemoFunction::EditFamily);
        notARecord.version = L"1.0";
        notARecord.data = {2, 0, 0, 0, 'n', 'o', 't', ' ', 'a', ' ', 'r', 'e', 'c', 'o', 'r', 'd'};

        // The cases go deeper step by step: no input, bytes that are no frame, damaged frames, a
        // valid frame of the wrong type, wrong or unreadable records, and last a valid request
        // followed by a second message that is empty of views or is the final one.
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
            {"an edit content without views",
             Join(requestBytes, MessageBytes(DemoFunction::InplaceEditContent, noViews)), "names 0 views"},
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
                // The inner block closes the stream, so all bytes are in the file before the child
                // opens it.
                std::ofstream file(input, std::ios::binary);
                file.write(c.bytes.data(), static_cast<std::streamsize>(c.bytes.size()));
            }
            // The prepared file becomes the child's standard input, and descriptor 0 is named as
            // the channel. The end of the file looks to the program like the other side closing
            // the channel.
            const Outcome run = RunDemo(
                {"--role", "family", "--channel-fd", "0", "--timeout", "10", "--out", work.Path().string(), "--quiet"},
                work.Path(), input.string());
            EXPECT_EQ(run.exitCode, 3) << run.err;
            EXPECT_NE(run.err.find(c.expected), std::string::npos) << run.err;
        }
    }
} // namespace

namespace
{
    using namespace ztdemo;
    namespace fs = std::filesystem;

    // The files a run lists in its summary ("pictures:", "saved family:", "report page:").
    std::vector<fs::path> ListedFiles(const std::string& out)
    {
        std::vector<fs::path> files;
        std::istringstream lines(out);
        std::string line;
        bool inPictures = false;
        while (std::getline(lines, line))
        {
            if (line == "pictures:")
            {
                inPictures = true;
                continue;
            }
            if (inPictures && line.rfind("  ", 0) == 0)
            {
                files.push_back(line.substr(2));
                continue;
            }
            // The first line that is not indented ends the list of pictures. It is still compared
            // with the prefixes below, so a "saved family: " line directly after the pictures is
            // not lost.
            inPictures = false;
            for (const char* prefix : {"saved family: ", "report page: "})
                if (line.rfind(prefix, 0) == 0)
                    files.push_back(line.substr(std::string(prefix).size()));
        }
        return files;
    }

    // Names in the folder that a run must never leave: temporary files of unfinished writes.
    std::vector<std::string> TemporaryFiles(const fs::path& dir)
    {
        std::vector<std::string> names;
        // A leading dot marks a temporary file. The iterator leaves out the entries for the folder
        // itself and its parent, so these are not reported by mistake.
        for (const auto& entry : fs::directory_iterator(dir))
            if (entry.path().filename().string().front() == '.')
                names.push_back(entry.path().filename().string());
        return names;
    }

    // The project side draws the two views that show the window (the ground-floor plan and the
    // south elevation) before and after it loads the family back.
    constexpr size_t kLoadBackPictures = 4;

    // The parameter is the number of elements passed to --elements.
    class DemoRange : public ::testing::TestWithParam<int>
    {
    };

    TEST_P(DemoRange, EverySizeRunsAndPassesItsOwnChecks)
    {
        TempDir work;
        const fs::path out = work.Path() / "out";
        const int elements = GetParam();
        const Outcome run =
            RunDemo({"--elements", std::to_string(elements), "--out", out.string(), "--quiet"}, work.Path());
        ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
        EXPECT_NE(run.out.find("every stage succeeded"), std::string::npos) << run.out;

        const SampleProject project(elements);
        const std::vector<fs::path> listed = ListedFiles(run.out);
        // A picture per model view (the project's views and the family's own), the project's
        // pictures before and after the load back, the family, the page.
        EXPECT_EQ(listed.size(), project.GetViews().size() + 1 + kLoadBackPictures + 2) << run.out;
        for (const fs::path& file : listed)
        {
            // Each listed file must lie directly in the output folder, and its path must begin
            // with the folder as it was given on the command line.
            EXPECT_EQ(file.parent_path(), out);
            EXPECT_GT(fs::file_size(file), 0u) << file;
        }
        EXPECT_TRUE(fs::is_regular_file(out / "window.zfam"));
        EXPECT_TRUE(fs::is_regular_file(out / "index.html"));
        EXPECT_TRUE(TemporaryFiles(out).empty());
    }

    // Each size is a test of its own with its own folder, and must finish within the two minutes
    // RunDemo allows, since no --timeout is passed.
    INSTANTIATE_TEST_SUITE_P(Sizes, DemoRange, ::testing::Values(1, 2, 10, 30, 40, 404, 5000));

    TEST(DemoOutput, AFolderThatCannotBeWrittenIsRefusedBeforeAnyStage)
    {
        TempDir work;
        const fs::path file = work.Path() / "a-file";
        std::ofstream(file) << "not a folder";
        // The parent of the output folder is a regular file, so creating the folder fails with
        // ENOTDIR. The expected text is taken from the C++ library instead of being spelled out
        // here.
        const Outcome underFile = RunDemo({"--out", (file / "out").string(), "--quiet"}, work.Path());
        EXPECT_EQ(underFile.exitCode, 2);
        EXPECT_NE(underFile.err.find(std::generic_category().message(ENOTDIR)), std::string::npos) << underFile.err;
        // No mention of a stage means the folder was tried before any work began.
        EXPECT_EQ(underFile.out.find("stage"), std::string::npos) << underFile.out;

        // A folder that is there but read-only (a read-only mount stops root too).
        const fs::path readOnly = work.Path() / "read-only";
        fs::create_directories(readOnly);
        // Mounting needs rights that an ordinary user lacks, so the rest is skipped without them.
        // The checks above have already run and still count.
        if (mount("tmpfs", readOnly.c_str(), "tmpfs", MS_RDONLY, "size=64k") != 0)
            GTEST_SKIP() << "no read-only mount here: " << std::strerror(errno);
        const Outcome run = RunDemo({"--out", readOnly.string(), "--quiet"}, work.Path());
        // Unmounted before the checks, so a failed one cannot leave the mount behind. Nothing
        // below needs it, as the output was captured outside this folder.
        umount(readOnly.c_str());
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_NE(run.err.find(std::generic_category().message(EROFS)), std::string::npos) << run.err;
        EXPECT_EQ(run.out.find("stage"), std::string::npos) << run.out;
    }

    TEST(DemoOutput, AFullDiskLeavesNoPartialFileKeepsTheEarlierOnesAndFails)
    {
        TempDir work;
        const fs::path out = work.Path() / "out";
        fs::create_directories(out);
        // A small disk where one can be mounted; elsewhere a file size limit makes writes fail
        // past it in the same way.
        const bool mounted = mount("tmpfs", out.c_str(), "tmpfs", 0, "size=200k") == 0;
        rlimit before{};
        getrlimit(RLIMIT_FSIZE, &before);
        // By default SIGXFSZ ends a process that writes past the limit. When it is ignored, the
        // write fails with EFBIG instead, and the demo gets to report it. The child inherits both
        // this setting and the limit.
        void (*previous)(int) = std::signal(SIGXFSZ, SIG_IGN);

        // An earlier small run fits.
        const Outcome first = RunDemo({"--elements", "1", "--out", out.string(), "--quiet"}, work.Path());
        ASSERT_EQ(first.exitCode, 0) << first.out << first.err;
        // Kept to show later that the failed run did not touch the saved family.
        const std::string earlierFamily = zttest::ReadWholeFile(out / "window.zfam");

        if (!mounted)
        {
            rlimit limited = before;
            // Only the soft limit goes down, to 102400 bytes per file. The hard limit stays, so
            // the old value can be set again without special rights.
            limited.rlim_cur = 100 * 1024;
            setrlimit(RLIMIT_FSIZE, &limited);
        }
        const Outcome run = RunDemo({"--elements", "404", "--out", out.string(), "--quiet"}, work.Path());
        // Restored straight after the child has ended and before any check, because the limit and
        // the signal setting belong to the whole test process and would affect later tests.
        setrlimit(RLIMIT_FSIZE, &before);
        std::signal(SIGXFSZ, previous);

        EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
        // The reason depends on which way the writes were made to fail: no space left on the
        // mounted disk, or a file over the size limit.
        EXPECT_NE(run.err.find(std::generic_category().message(mounted ? ENOSPC : EFBIG)), std::string::npos)
            << run.err;
        EXPECT_EQ(zttest::ReadWholeFile(out / "window.zfam"), earlierFamily);
        EXPECT_TRUE(TemporaryFiles(out).empty());
        // The summary of a failed run may still list files, but only ones that are there.
        for (const fs::path& file : ListedFiles(run.out))
            EXPECT_TRUE(fs::is_regular_file(file)) << file;
        EXPECT_EQ(run.out.find("saved family: "), std::string::npos) << run.out;
        // Done last, because the checks above read files on this disk.
        if (mounted)
            umount(out.c_str());
    }

    TEST(DemoOutput, PicturesOfAnEarlierRunThatThisRunDoesNotDrawAreRemoved)
    {
        TempDir work;
        const fs::path out = work.Path() / "out";
        fs::create_directories(out);
        // An earlier run of a taller building drew more floor plans; other files are not the demo's.
        std::ofstream(out / "view-09-project-floor-plan-8.svg") << "<svg/>";
        std::ofstream(out / "notes.txt") << "mine";
        const Outcome run = RunDemo({"--elements", "10", "--out", out.string(), "--quiet"}, work.Path());
        ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
        EXPECT_FALSE(fs::exists(out / "view-09-project-floor-plan-8.svg"));
        EXPECT_EQ(zttest::ReadWholeFile(out / "notes.txt"), "mine");
        size_t pictures = 0;
        for (const auto& entry : fs::directory_iterator(out))
            pictures += entry.path().extension() == ".svg";
        // The leftover would make this count one too high, and so would any picture that does not
        // belong to this run.
        EXPECT_EQ(pictures, SampleProject(10).GetViews().size() + 1 + kLoadBackPictures);
    }

    TEST(DemoOutput, LostStandardOutputFailsTheRun)
    {
        TempDir work;
        // Each write to /dev/full fails with ENOSPC. As nothing can be read back from it, the
        // error has to show in the exit code and on standard error.
        const Outcome run = RunDemo({"--elements", "10", "--out", (work.Path() / "out").string(), "--quiet"},
                                    work.Path(), "/dev/null", "/dev/full");
        EXPECT_NE(run.exitCode, 0);
        EXPECT_NE(run.err.find("the standard output could not be written: " + std::generic_category().message(ENOSPC)),
                  std::string::npos)
            << run.err;
        // The help takes a shorter way through the program, so the same loss of output is checked
        // there too.
        const Outcome help = RunDemo({"--help"}, work.Path(), "/dev/null", "/dev/full");
        EXPECT_NE(help.exitCode, 0);
    }

    // Whether a PNG file shows more than one colour: its image data, inflated, holds many
    // different bytes (a blank page's rows are one value repeated).
    bool PngHasContent(const std::string& png, std::string& why)
    {
        static const char kSignature[] = "\x89PNG\r\n\x1a\n";
        // The comma expression stores the reason and then returns false. The length of 8 leaves
        // out the null character that ends the literal.
        if (png.size() < 8 || png.compare(0, 8, kSignature, 8) != 0)
            return why = "not a PNG", false;
        std::string data;
        // A chunk is 4 bytes of length, 4 of type, the data and 4 of checksum, so 12 bytes besides
        // the data. The condition makes sure those 12 are there before any is read.
        for (size_t at = 8; at + 12 <= png.size();)
        {
            const auto byte = [&](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(png[i])); };
            // The length is stored with the high byte first: 00 00 00 0D is 13, and the next chunk
            // then starts 25 bytes further on. The cast to unsigned char in byte keeps values from
            // 0x80 up from turning negative.
            const uint32_t length = byte(at) << 24 | byte(at + 1) << 16 | byte(at + 2) << 8 | byte(at + 3);
            // Subtracting is sound here because the loop condition guarantees 12 bytes after at. A
            // length beyond the end of the file is caught before the data is copied.
            if (length > png.size() - at - 12)
                return why = "a cut chunk", false;
            // The IDAT chunks are pieces of a single zlib stream, so they are joined in file order
            // and inflated together.
            if (png.compare(at + 4, 4, "IDAT") == 0)
                data.append(png, at + 8, length);
            at += 12 + length;
        }
        std::vector<unsigned char> pixels(64 * 1024 * 1024);
        uLongf size = pixels.size();
        const int rc = uncompress(pixels.data(), &size, reinterpret_cast<const Bytef*>(data.data()), data.size());
        // Z_BUF_ERROR is accepted because an image larger than the 64 MiB buffer still leaves
        // enough bytes to judge. A 1280 by 2000 page at four bytes per pixel needs only about 10
        // MB.
        if (rc != Z_OK && rc != Z_BUF_ERROR)
            return why = "the image data does not inflate", false;
        std::set<unsigned char> values(pixels.begin(), pixels.begin() + static_cast<std::ptrdiff_t>(size));
        why = std::to_string(values.size()) + " different bytes in " + std::to_string(size);
        // A few different values can come from a nearly blank page, so more than 32 are asked for.
        return values.size() > 32;
    }

    TEST(DemoReportPage, ChromiumRendersThePageWithItsPictures)
    {
        const char* const chromium = "/usr/bin/chromium";
        if (access(chromium, X_OK) != 0)
            GTEST_SKIP() << "chromium is not installed";
        TempDir work;
        const fs::path out = work.Path() / "out";
        const Outcome run = RunDemo({"--elements", "60", "--out", out.string(), "--quiet"}, work.Path());
        ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
        const std::string page = zttest::ReadWholeFile(out / "index.html");
        // Self-contained: no script, nothing from elsewhere; every picture and every stage on it.
        EXPECT_EQ(page.find("<script"), std::string::npos);
        EXPECT_EQ(page.find("http://"), page.find("http://www.w3.org/2000/svg"));
        EXPECT_EQ(page.find("https://"), std::string::npos);
        for (const auto& entry : fs::directory_iterator(out))
        {
            if (entry.path().extension() == ".svg")
            {
                // Pictures are looked up by bare file name, so the page refers to them relative to
                // its own folder.
                EXPECT_NE(page.find("src=\"" + entry.path().filename().string() + "\""), std::string::npos)
                    << entry.path();
            }
        }
        for (const char* stage : {"build", "store", "carry", "load", "file", "draw", "save", "open"})
            EXPECT_NE(page.find("<tr><td>" + std::string(stage) + "</td>"), std::string::npos) << stage;
        EXPECT_NE(page.find("<svg class=\"chart\""), std::string::npos);
        // Checks that text outside ASCII reaches the page unchanged.
        EXPECT_NE(page.find("标高 1"), std::string::npos);

        // A fresh profile inside the temporary folder keeps the run apart from any browser profile
        // of the user.
        const fs::path profile = work.Path() / "profile";
        const fs::path png = work.Path() / "page.png";
        std::vector<std::string> args = {"--headless",
                                         "--disable-gpu",
                                         "--disable-quic",
                                         "--no-first-run",
                                         "--disable-background-networking",
                                         "--disable-component-update",
                                         "--disable-sync",
                                         "--user-data-dir=" + profile.string(),
                                         "--window-size=1280,2000",
                                         "--screenshot=" + png.string()};
        // Chromium does not start as root with its sandbox on, which matters where tests run as
        // root, for example in a container.
        if (geteuid() == 0)
            args.push_back("--no-sandbox");
        args.push_back("file://" + (out / "index.html").string());
        std::vector<char*> argv = {const_cast<char*>(chromium)};
        // All arguments have been added by now. Another push_back on args after this loop could
        // move the strings and leave argv with dangling pointers.
        for (std::string& arg : args)
            argv.push_back(&arg[0]);
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        const std::string log = (work.Path() / "chromium.txt").string();
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // Sends standard error to the same log. The actions run in the order they were added, so
        // descriptor 1 has to be opened before it is duplicated.
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        pid_t pid = -1;
        ASSERT_EQ(posix_spawn(&pid, chromium, &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (waitpid(pid, &status, WNOHANG) == 0)
        {
            if (std::chrono::steady_clock::now() > deadline)
            {
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
                // FAIL leaves the test at once, so the child is killed and collected before it.
                FAIL() << "chromium did not end within a minute\n" << zttest::ReadWholeFile(log);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << zttest::ReadWholeFile(log);
        // A clean exit does not by itself prove that a screenshot was written, so the file is
        // checked before it is read.
        ASSERT_TRUE(fs::is_regular_file(png)) << zttest::ReadWholeFile(log);
        std::string why;
        EXPECT_TRUE(PngHasContent(zttest::ReadWholeFile(png), why)) << why;
        // When this variable is set, its value is the path the screenshot is copied to, replacing
        // an earlier one, so that a person can look at it after the test.
        if (const char* keep = std::getenv("ZT_KEEP_SCREENSHOT"))
            fs::copy_file(png, keep, fs::copy_options::overwrite_existing);
    }
} // namespace
