#pragma once
// The edit a family editor makes in context: while the in-place edit mode is active, the window
// is fitted to the wall it sits in. The wall and the opening are found and measured through the
// document model only (the reference elements and the shapes they hold per view), and the
// window's body is rebuilt through the document's edit path as a host edit.

#include "ElementId.h"
#include "Vector3d.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "DemoStages.h"

namespace ztdemo
{
    class FamilyDocument;

    struct WindowFit
    {
        // Sizes in millimetres: as the family element was, and as it was rebuilt.
        double oldWidth = 0.0, oldHeight = 0.0, oldDepth = 0.0;
        double newWidth = 0.0, newHeight = 0.0, newDepth = 0.0;
        int mullions = 0;
        // Where the rebuilt window's insertion point is: the middle of its sill, in the wall's middle.
        varo::Vector3d placement;
        // What was measured: the opening's free width and height, the wall's thickness.
        double freeWidth = 0.0, freeHeight = 0.0, wallThickness = 0.0;
        // The reference elements measured (the wall: its pieces either side of the opening in plan
        // and its opening in the facade), with the project element each stands for.
        std::vector<std::pair<varo::ElementId, int64_t>> measured;
        // The refused attempt to edit the wall's reference element, and the platform's reason.
        bool referenceEditRefused = false;
        std::string refusal;
        // The model views drawn again after the edit, and how many drew the rebuilt window.
        size_t viewsDrawn = 0;
        size_t viewsWithNewWindow = 0;
    };

    // Fits the family's window to the wall at insertion (the middle of the window's sill line).
    // False, with error, when the wall or the opening cannot be found, the edit is refused, or
    // the model views do not draw the rebuilt window.
    bool FitWindowToWall(FamilyDocument& family, const varo::Vector3d& insertion, WindowFit& fit, std::string& error);

    // The fit's figures as journal messages under prefix ("edit.1.newWidth", ...).
    void PutFit(const WindowFit& fit, const std::string& prefix, std::map<std::wstring, std::wstring>& journal);

    // The "edit" stage: the fit, timed, with its figures in the journal under prefix.
    StageFigure RunEditStage(FamilyDocument& family, const varo::Vector3d& insertion, const std::string& prefix,
                             std::map<std::wstring, std::wstring>& journal);

    // The frame gap taken off the free width and height (both sides together), and the width
    // per mullion: one mullion per started metre.
    constexpr double kFitFrameGap = 20.0;
    constexpr double kMullionSpacing = 1000.0;
} // namespace ztdemo
