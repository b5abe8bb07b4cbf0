#pragma once
// Loading the edited family back into the project: on the load-family-to-project request the
// project side opens the saved family document through the document model, takes the family
// element's geometry and puts it in place of the window instance in its own project model, and
// draws the views that show the window before and after.

#include "DemoStages.h"
#include "SampleProject.h"
#include "SvgWriter.h"

#include "IGraphicsElementShape.h"
#include "OwnerPtr.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ztdemo
{
    // A saved family larger than this is not read (the largest sample building saves well under it).
    constexpr uint64_t kMaxFamilyFileBytes = 4ull * 1024 * 1024 * 1024;
    // The family element's geometry is refused beyond these sizes: a window has a few outlines.
    constexpr size_t kMaxWindowNodes = 4096;
    constexpr size_t kMaxWindowPoints = 1u << 20;

    // The family element's geometry in the saved family bytes; empty, with error, when the bytes
    // do not open as a family document, hold no in-place edit mode or family element, or the
    // element's shape is missing, too large or not finite.
    varo::OwnerPtr<varo::IGraphicsElementShape> ReadFamilyGeometry(const std::vector<char>& bytes, std::string& error);

    // The project's own drawing of one of its views, with the window as the project now holds it
    // (drawn as the family element, on top), and the pens of the project's styles.
    struct ProjectPicture
    {
        SvgView view;
        Drawing drawing;
        std::vector<std::pair<int64_t, Pen>> pens;
        std::string Write() const;
    };
    ProjectPicture DrawProjectView(const SampleProject& project, size_t view);

    // The "load back" stage. familyFile is the file the family side's journal names; only a file
    // directly inside outDir is taken. Before- and after-pictures of the views that show the
    // window go to outDir (their paths appended to pictures, their titles to titles when given).
    // Not ok, with the reason and the project left as it was, when the file is missing, outside
    // outDir, too large or not a family document the window can be taken from.
    StageFigure LoadFamilyBack(SampleProject& project, const std::string& outDir, const std::string& familyFile,
                               std::vector<std::string>& pictures, std::vector<std::string>* titles = nullptr);
} // namespace ztdemo
