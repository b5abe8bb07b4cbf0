// Loading the edited family back into the project: the family element's geometry taken from the
// saved family, and saved families that are missing, cut short, damaged or hostile, which must be
// refused with a clear error and leave the project as it was.

#include "FamilyDocument.h"
#include "LoadBack.h"
#include "SampleProject.h"

#include "TestFiles.h"

#include <gtest/gtest.h>

#include "IDocument.h"
#include "IElement.h"
#include "IGraphicsElementShape.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
    using namespace ztdemo;
    namespace fs = std::filesystem;

    // The bytes the family side would save of family.
    bool SaveBytes(const FamilyDocument& family, std::vector<char>& bytes, std::string& error)
    {
        std::wstring why;
        const bool saved = family.GetDocument()->SaveToBytes(bytes, why, FamilyDocument::FileOptions());
        // The reason comes as wide text and is cut to one char per wchar_t, which keeps ASCII as
        // it is but not other characters. error is overwritten on success too.
        error.assign(why.begin(), why.end());
        return saved;
    }

    // A saved family as the family side saves it: the window body and the in-place edit mode.
    std::vector<char> SavedFamily(const SampleProject& project)
    {
        std::string error;
        varo::OwnerPtr<varo::InplaceEditSharedContent> content = project.MakeContent();
        std::unique_ptr<FamilyDocument> family = FamilyDocument::Create(*content, error);
        std::vector<char> bytes;
        // The chain stops at the first step that fails, so error holds that step's reason. EXPECT
        // is used because gtest's ASSERT macros need a function that returns void.
        EXPECT_TRUE(family && family->StartInplaceEdit(*content, error) && SaveBytes(*family, bytes, error)) << error;
        return bytes;
    }

    // A saved family without in-place edit mode, and one whose window has a point that is not finite.
    std::vector<char> SavedFamilyWithout(const SampleProject& project, bool editMode, bool finite)
    {
        std::string error;
        varo::OwnerPtr<varo::InplaceEditSharedContent> content = project.MakeContent();
        std::unique_ptr<FamilyDocument> family = FamilyDocument::Create(*content, error);
        EXPECT_TRUE(family) << error;
        if (!finite)
        {
            EXPECT_TRUE(family->GetDocument()->EditElement(
                family->GetFamilyElement(),
                [](varo::IElement& element)
                {
                    // Only the first child is replaced, by five points whose x is NaN and whose y
                    // and z are 0. One such outline is enough for the "not finite" refusal.
                    varo::IGraphicsElementShape* shape = element.GetElementShapeComponentFw()->GetShapeFw();
                    std::vector<varo::Vector3d> points(5, varo::Vector3d(std::nan(""), 0, 0));
                    shape->GetChildFw(0)->SetPolylinePoints(points);
                }));
        }
        // Without this step the family still saves, but loading it back is expected to end in
        // "names no family element".
        if (editMode)
        {
            EXPECT_TRUE(family->StartInplaceEdit(*content, error)) << error;
        }
        std::vector<char> bytes;
        EXPECT_TRUE(SaveBytes(*family, bytes, error)) << error;
        return bytes;
    }

    struct TempDir : zttest::TempDir
    {
        TempDir() : zttest::TempDir("zt-load-back") {}
    };

    // The stream's destructor flushes and closes the file before the function returns, so a reader
    // called next finds all of it. Empty bytes still leave a file of length 0, which the "empty
    // file" case needs.
    void Write(const fs::path& file, const std::vector<char>& bytes)
    {
        std::ofstream out(file, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

    TEST(LoadBack, TheFamilyWindowReplacesTheProjectsAndIsDrawnBeforeAndAfter)
    {
        TempDir dir;
        SampleProject project(60);
        const std::vector<char> bytes = SavedFamily(project);
        Write(dir.Path() / "window.zfam", bytes);
        std::string error;
        // Read straight from the bytes, this is the expected geometry that the project's window
        // shape is compared with after the load.
        const varo::OwnerPtr<varo::IGraphicsElementShape> geometry = ReadFamilyGeometry(bytes, error);
        ASSERT_TRUE(geometry) << error;

        std::vector<std::string> pictures;
        const StageFigure stage =
            LoadFamilyBack(project, dir.Path().string(), (dir.Path() / "window.zfam").string(), pictures);
        ASSERT_TRUE(stage.ok) << stage.note;
        EXPECT_EQ(stage.name, "load back");
        EXPECT_EQ(stage.bytes, bytes.size());
        ASSERT_TRUE(project.HasLoadedWindow());
        // The ground-floor plan and the south elevation, before and after.
        ASSERT_EQ(pictures.size(), 4u);
        for (const std::string& picture : pictures)
            EXPECT_TRUE(fs::exists(picture)) << picture;
        // The project draws the family's geometry in its window's place, every outline of it.
        const varo::OwnerPtr<varo::IGraphicsElementShape> drawn = project.MakeEditedWindowShape(0);
        // The ASSERTs on the pointer and the counts stop the test before the loops could index
        // past either shape. Outlines are matched by position, so a changed order can fail too.
        ASSERT_TRUE(drawn);
        ASSERT_EQ(drawn->GetChildCount(), geometry->GetChildCount());
        for (size_t n = 0; n < drawn->GetChildCount(); ++n)
        {
            const auto a = drawn->GetChild(n)->GetPolylinePoints();
            const auto b = geometry->GetChild(n)->GetPolylinePoints();
            ASSERT_EQ(a.size(), b.size());
            for (size_t p = 0; p < a.size(); ++p)
                EXPECT_TRUE(a[p] == b[p]);
        }
    }

    TEST(LoadBack, BadFamilyFilesAreRefusedAndTheProjectStaysAsItWas)
    {
        TempDir dir;
        SampleProject reference(60);
        const std::vector<char> good = SavedFamily(reference);
        // The variants below need the 16 leading bytes and a middle byte to exist.
        ASSERT_GT(good.size(), 64u);
        std::vector<char> damaged = good;
        // XOR with a value other than zero changes the byte whatever it was, and the length stays
        // the same, so size alone cannot show the damage.
        damaged[damaged.size() / 2] = static_cast<char>(damaged[damaged.size() / 2] ^ 0x5A);
        // 16 real leading bytes, then 4096 bytes of 0xFF, 4112 in all: it begins like a saved
        // family and goes on as noise.
        std::vector<char> hostile(good.begin(), good.begin() + 16);
        hostile.insert(hostile.end(), 4096, '\xFF');

        struct Case
        {
            const char* what;
            std::vector<char> bytes; // written to window.zfam, unless missing
            bool missing;
            std::string named; // the file the journal names, relative to the folder
            const char* reason;
        };
        // The last two rows write an undamaged file and differ only in the name given, so their
        // refusal rests on the path. "../window.zfam" points into the parent of the temporary
        // folder, where this test writes nothing.
        const std::vector<Case> cases = {
            {"missing file", {}, true, "window.zfam", "cannot be read"},
            {"empty file", {}, false, "window.zfam", "does not open"},
            {"cut short", std::vector<char>(good.begin(), good.begin() + good.size() / 3), false, "window.zfam",
             "does not open"},
            {"damaged byte", damaged, false, "window.zfam", "does not open"},
            {"hostile header and noise", hostile, false, "window.zfam", "does not open"},
            {"no in-place edit mode", SavedFamilyWithout(reference, false, true), false, "window.zfam",
             "names no family element"},
            {"window not finite", SavedFamilyWithout(reference, true, false), false, "window.zfam", "not finite"},
            {"a file outside the output folder", good, false, "../window.zfam", "no family file in the output folder"},
            {"no file named", good, false, "", "no family file in the output folder"},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.what);
            const fs::path file = dir.Path() / "window.zfam";
            std::error_code ec;
            // Clears what the previous case wrote, so the missing file is missing wherever its row
            // stands. With the error_code overload, removing an absent file does not throw.
            fs::remove(file, ec);
            if (!c.missing)
                Write(file, c.bytes);
            SampleProject project(60);
            // Each case starts from a new project, and its drawn view 0 is kept as text. Comparing
            // it after the refusal can show changes that HasLoadedWindow would not report.
            const std::string before = DrawProjectView(project, 0).Write();
            std::vector<std::string> pictures;
            // An empty name must stay empty: joined to the folder it would become the folder's own
            // path, which is a different case.
            const std::string named = c.named.empty() ? std::string() : (dir.Path() / c.named).string();
            const StageFigure stage = LoadFamilyBack(project, dir.Path().string(), named, pictures);
            EXPECT_FALSE(stage.ok);
            EXPECT_NE(stage.note.find(c.reason), std::string::npos) << stage.note;
            EXPECT_FALSE(project.HasLoadedWindow());
            EXPECT_TRUE(pictures.empty());
            EXPECT_EQ(DrawProjectView(project, 0).Write(), before);
        }
    }
} // namespace
