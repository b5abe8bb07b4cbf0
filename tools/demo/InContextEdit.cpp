/*
 * Measures the wall opening around the family's window, rebuilds the window to that size and
 * checks the outcome. FitWindowToWall takes width and thickness from a floor plan and height from
 * a facade, hands a new body to the document's edit path, then expects an edit of the wall to be
 * refused and the redrawn views to show the new body. The measuring uses axis-aligned boxes and
 * takes the wall to run along x with its thickness along y. The in-place edit mode must already be
 * active. RunEditStage times the fit and, after a success, passes the filled WindowFit through
 * PutFit into the journal.
 */
#include "InContextEdit.h"

#include "FamilyDocument.h"
#include "SampleProject.h"

#include "IDocument.h"
#include "IElement.h"
#include "IGraphicsElementShape.h"
#include "IModelView.h"
#include "InplaceEditModeBehavior.h"
#include "InplaceEditModelViewProjectData.h"
#include "InplaceEditProjectReference.h"
#include "ReportSink.h"
#include "Utf8.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace ztdemo
{
    using namespace varo;

    namespace
    {
        // Axis-aligned bounds grown point by point. The limits start reversed, so the first Add
        // sets both ends of each axis: after adding x = 300 alone, x0 and x1 are both 300.
        struct Box
        {
            double x0 = std::numeric_limits<double>::max(), x1 = -std::numeric_limits<double>::max();
            double y0 = std::numeric_limits<double>::max(), y1 = -std::numeric_limits<double>::max();
            double z0 = std::numeric_limits<double>::max(), z1 = -std::numeric_limits<double>::max();
            // While this is true the limits are still the reversed start values, so sizes computed
            // from them mean nothing; test it before using the box.
            bool empty = true;

            void Add(const Vector3d& p)
            {
                x0 = std::min(x0, p.GetX());
                x1 = std::max(x1, p.GetX());
                y0 = std::min(y0, p.GetY());
                y1 = std::max(y1, p.GetY());
                z0 = std::min(z0, p.GetZ());
                z1 = std::max(z1, p.GetZ());
                empty = false;
            }
        };

        // The bounds of a closed outline (a node of at least four points), or an empty box.
        Box OutlineBox(const IGraphicsNode& node)
        {
            Box box;
            const Vector3dSpan points = node.GetPolylinePoints();
            if (points.size() < 4)
                return box;
            for (const Vector3d& p : points)
            {
                // One bad coordinate discards the whole box, including the points already added.
                // Without the test a NaN would go unnoticed, since std::min and std::max keep the
                // old limit when the comparison fails, and an infinity would stretch the box
                // without end.
                if (!std::isfinite(p.GetX()) || !std::isfinite(p.GetY()) || !std::isfinite(p.GetZ()))
                    return Box();
                box.Add(p);
            }
            return box;
        }

        // The project-data model view of the storey the insertion point stands on, and the
        // elevation that looks at the wall's face (along +y).
        const IModelView* FindPlan(const IDocument& document, const Vector3d& insertion)
        {
            // Takes the highest floor plan whose camera origin is not above the insertion point.
            // With camera origins at 0, 3000 and 6000 and an insertion at z = 3900, the plan at
            // 3000 wins. The result is null when every candidate lies higher.
            const IModelView* best = nullptr;
            for (const IModelView* view : document.GetModelViews())
            {
                if (!InplaceEditModelViewProjectData::Get(view) || view->GetViewType() != BuiltInViewType::FloorPlan)
                    continue;
                const double z = view->GetCameraOrigin().GetZ();
                if (z <= insertion.GetZ() && (!best || z > best->GetCameraOrigin().GetZ()))
                    best = view;
            }
            return best;
        }

        const IModelView* FindFacade(const IDocument& document)
        {
            // The first match in document order is taken. For a direction of unit length, a y part
            // above 0.9 allows about 25 degrees off the +y axis, and an elevation seen from the
            // opposite side, with negative y, is passed over.
            for (const IModelView* view : document.GetModelViews())
                if (InplaceEditModelViewProjectData::Get(view) && view->GetViewType() == BuiltInViewType::Elevation &&
                    view->GetCameraViewDirection().GetY() > 0.9)
                    return view;
            return nullptr;
        }

        // A closed outline of a reference element in a view.
        struct Piece
        {
            // Kept with the box so that the pieces left and right of the window can be checked to
            // belong to one and the same wall.
            ElementId element;
            Box box;
        };

        // Shows nothing while alive; keeps the last warning text.
        class QuietSink final : public IReportSink
        {
        public:
            // SetReportSink installs this object and hands back the sink it displaces, which the
            // destructor puts back. The displaced sink must therefore outlive this object, and
            // nested sinks must end in reverse order.
            QuietSink() : m_previous(SetReportSink(this)) {}
            ~QuietSink() override { SetReportSink(m_previous); }
            // A copy would put the previous sink back a second time when destroyed, possibly while
            // this one is still meant to be listening.
            QuietSink(const QuietSink&) = delete;
            QuietSink& operator=(const QuietSink&) = delete;
            void OnAssert(const std::wstring& message, const std::wstring& file, int line) override
            {
                // Asserts still reach the previous sink; it is the debug warnings that are held
                // back.
                if (m_previous)
                    m_previous->OnAssert(message, file, line);
            }
            void OnAssertLogged(const std::string& message, const std::string& file, int line,
                                const std::string& function) override
            {
                if (m_previous)
                    m_previous->OnAssertLogged(message, file, line, function);
            }
            void OnDebugWarn(const std::string&, int, const std::string&, const std::wstring& message,
                             const std::wstring&, const std::wstring&) override
            {
                lastWarning = Utf8::Narrow(message);
            }
            std::string lastWarning;

        private:
            IReportSink* m_previous;
        };

        // Rounds to one decimal and drops trailing zeros, then a bare decimal point: 1234.56 gives
        // "1234.6", and 1200 goes from "1200.000000" through "1200." to "1200". The point stops
        // the stripping, so zeros of the whole part survive.
        std::wstring Figure(double value)
        {
            const double rounded = std::round(value * 10.0) / 10.0;
            std::wstring text = std::to_wstring(rounded);
            text.erase(text.find_last_not_of(L'0') + 1);
            if (!text.empty() && text.back() == L'.')
                text.pop_back();
            return text;
        }
    } // namespace

    bool FitWindowToWall(FamilyDocument& family, const Vector3d& insertion, WindowFit& fit, std::string& error)
    {
        // Clears what an earlier run left in the caller's struct. After a failure fit may hold the
        // figures gathered up to that step, so read it as a result only when true is returned.
        fit = WindowFit();
        IDocument* doc = family.GetDocument();
        const ElementId own = family.GetFamilyElement();
        if (!InplaceEditModeBehavior::IsInEditMode(doc))
        {
            error = "the in-place edit mode is not active";
            return false;
        }
        const IModelView* plan = FindPlan(*doc, insertion);
        const IModelView* facade = FindFacade(*doc);
        if (!plan || !facade)
        {
            error = "the family document has no floor plan or facade with project data around the window";
            return false;
        }

        // The window as it is: its front frame and the back one (the first two outlines).
        const IElement* ownElement = doc->GetElement(own);
        // Stays null if the element, its shape component or the shape itself is missing, so that
        // one test below covers all these cases.
        const IGraphicsElementShape* ownShape = ownElement && ownElement->GetElementShapeComponent()
                                                    ? ownElement->GetElementShapeComponent()->GetShape()
                                                    : nullptr;
        if (!ownShape || ownShape->GetChildCount() < 2)
        {
            error = "the family's own element has no window frame to fit";
            return false;
        }
        const Box front = OutlineBox(*ownShape->GetChild(0));
        const Box back = OutlineBox(*ownShape->GetChild(1));
        fit.oldWidth = front.x1 - front.x0;
        fit.oldHeight = front.z1 - front.z0;
        // The two frames lie one behind the other along y, so the distance between their near
        // edges is the depth. The absolute value makes it independent of which frame has the
        // larger y.
        fit.oldDepth = std::fabs(back.y0 - front.y0);
        // Remembered from the old body, because the new one is built from sizes alone and would
        // otherwise lose the family's style.
        const ElementId ownStyle = ownShape->GetChild(0)->GetGraphicsStyleId();

        // In plan: the outlines that cross the wall's line at the insertion point, left and right
        // of it; the nearest on each side bound the opening.
        const double x = insertion.GetX();
        const double y = insertion.GetY();
        const Piece* left = nullptr;
        const Piece* right = nullptr;
        std::vector<Piece> pieces;
        for (const ElementId& id : doc->GetAllElementIds())
        {
            // Elements that are not references give null here, and a reference without a shape in
            // this plan gives a null shape; the loop condition then skips both.
            const InplaceEditProjectReference* reference = InplaceEditProjectReference::Get(doc, id);
            const IGraphicsElementShape* shape = reference ? reference->GetModelViewGrep(plan) : nullptr;
            for (size_t n = 0; shape && n < shape->GetChildCount(); ++n)
            {
                const Box box = OutlineBox(*shape->GetChild(n));
                // The box must span the wall's line in y and lie wholly on one side of x. An
                // outline that straddles x, as one around the window itself would, is dropped.
                // With the insertion at (2750, 150), a box from x 0 to 2000 and y 0 to 300 counts
                // as a left piece.
                if (!box.empty && box.y0 <= y && y <= box.y1 && (box.x1 < x || box.x0 > x))
                    pieces.push_back({id, box});
            }
        }
        // A separate pass, because left and right point into the vector: a push_back after they
        // are set could move its storage and leave them dangling.
        for (const Piece& piece : pieces)
        {
            if (piece.box.x1 < x && (!left || piece.box.x1 > left->box.x1))
                left = &piece;
            if (piece.box.x0 > x && (!right || piece.box.x0 < right->box.x0))
                right = &piece;
        }
        // The two nearest pieces must come from one element. If another element stands closer on
        // one side, the ids differ and the fit gives up instead of measuring a gap between
        // strangers.
        if (!left || !right || left->element != right->element)
        {
            error = "no wall with an opening was found around the window in " + Utf8::Narrow(plan->GetName());
            return false;
        }
        const ElementId wall = left->element;
        // The gap between the facing edges: a left piece ending at 2000 and a right one starting
        // at 3500 leave 1500 free.
        fit.freeWidth = right->box.x0 - left->box.x1;
        fit.wallThickness = left->box.y1 - left->box.y0;
        const double wallMiddle = (left->box.y0 + left->box.y1) / 2;

        // In the facade: the wall's smallest outline around the insertion point is the opening.
        const InplaceEditProjectReference* wallReference = InplaceEditProjectReference::Get(doc, wall);
        // The reference needs no null test: the wall's id was taken from a piece, and pieces are
        // collected just from ids that have a reference.
        const IGraphicsElementShape* wallFace = wallReference->GetModelViewGrep(facade);
        Box opening;
        double openingArea = std::numeric_limits<double>::max();
        for (size_t n = 0; wallFace && n < wallFace->GetChildCount(); ++n)
        {
            const Box box = OutlineBox(*wallFace->GetChild(n));
            const double area = (box.x1 - box.x0) * (box.z1 - box.z0);
            // The insertion point sits on the sill, which is the opening's lower edge, so the test
            // uses a point 1 mm higher to be clearly inside. The wall's full outline can contain
            // that point as well; choosing the smallest area prefers the opening within it.
            if (!box.empty && box.x0 < x && x < box.x1 && box.z0 <= insertion.GetZ() + 1.0 &&
                insertion.GetZ() + 1.0 < box.z1 && area < openingArea)
            {
                opening = box;
                openingArea = area;
            }
        }
        if (opening.empty)
        {
            error = "the wall around the window shows no opening in " + Utf8::Narrow(facade->GetName());
            return false;
        }
        fit.freeHeight = opening.z1 - opening.z0;

        const InplaceEditModeBehavior* behavior = InplaceEditModeBehavior::Get(doc);
        // The behavior maps project ids to reference elements; this turns the map round so that
        // the wall's reference can be named by its project id. An element missing from the map
        // would be recorded with 0.
        std::map<int64_t, int64_t> projectIdOf;
        for (int64_t projectId : behavior->GetProjectIds())
            projectIdOf[behavior->GetReferenceElementId(projectId).AsInt64()] = projectId;
        fit.measured.push_back({wall, projectIdOf[wall.AsInt64()]});

        // The rebuilt body: the free size less the frame gap, as deep as the wall.
        fit.newWidth = fit.freeWidth - kFitFrameGap;
        fit.newHeight = fit.freeHeight - kFitFrameGap;
        fit.newDepth = fit.wallThickness;
        // One mullion per started spacing: a width of 1480 gives ceil(1.48) = 2, and exactly 2000
        // gives 2. The tiny amount taken off keeps rounding noise just above a whole number from
        // adding a mullion.
        fit.mullions = static_cast<int>(std::ceil(fit.newWidth / kMullionSpacing - 1e-9));
        // Written as a negated test so that a NaN size, for which every comparison is false, is
        // refused as well.
        if (!(fit.newWidth > 0.0 && fit.newHeight > 0.0 && fit.newDepth > 0.0))
        {
            error = "the opening is too small for a window";
            return false;
        }
        // Centred in the opening and in the wall's thickness, and raised by half the frame gap so
        // that the gap is shared between sill and head. With a gap of 20 and an opening from z
        // 900, the sill lands at 910.
        fit.placement = Vector3d((left->box.x1 + right->box.x0) / 2, wallMiddle, opening.z0 + kFitFrameGap / 2);
        OwnerPtr<IGraphicsElementShape> body =
            WindowFamily::MakeShape(fit.placement, fit.newDepth, fit.newWidth, fit.newHeight, fit.mullions);
        // Gives the new body the id of the element it will belong to, and the loop below gives its
        // direct children the old style. Both must happen before the clone is taken, so that the
        // clone matches what is stored.
        body->SetElementId(own);
        for (size_t n = 0; n < body->GetChildCount(); ++n)
            body->GetChildFw(n)->SetGraphicsStyleId(ownStyle);
        // The edit takes ownership of the body, so the copy needed to recognise it in the views
        // has to be made beforehand.
        OwnerPtr<IGraphicsElementShape> expected = TransferOwnershipCast<IGraphicsElementShape>(body->Clone());

        // A host edit of the family's own element; the same edit of the wall is refused.
        if (!doc->EditElement(own,
                              [&body](IElement& element)
                              {
                                  if (IElementShapeComponent* component = element.GetElementShapeComponentFw())
                                      component->SetShape(std::move(body));
                              }))
        {
            error = "the edit of the family's own element was refused";
            return false;
        }
        {
            QuietSink quiet;
            // The callback does nothing, so the wall stays as it is even if the edit were let
            // through. The warning text must be fetched inside this block, before the sink goes
            // away.
            fit.referenceEditRefused = !doc->EditElement(wall, [](IElement&) {});
            fit.refusal = quiet.lastWarning;
        }
        if (!fit.referenceEditRefused)
        {
            error = "an edit of the wall's reference element was let through";
            return false;
        }

        // Every model view drawn again: each must draw the rebuilt window.
        family.ForEachModelViewDrawing(
            [&fit, &expected](const ModelViewDrawing& drawing)
            {
                ++fit.viewsDrawn;
                for (const DrawnShape& shape : drawing.drawing.shapes)
                    if (shape.familyElement && shape.shape && shape.shape->IsEqual(*expected))
                    {
                        ++fit.viewsWithNewWindow;
                        // Stops at the first match, so a view counts once even if several of its
                        // shapes equal the expected body; otherwise the comparison of the two
                        // counts would be meaningless.
                        break;
                    }
            });
        if (fit.viewsWithNewWindow != fit.viewsDrawn)
        {
            error =
                std::to_string(fit.viewsDrawn - fit.viewsWithNewWindow) + " model views do not draw the rebuilt window";
            return false;
        }
        return true;
    }

    void PutFit(const WindowFit& fit, const std::string& prefix, std::map<std::wstring, std::wstring>& journal)
    {
        const std::wstring p = Utf8::Widen(prefix);
        journal[p + L"oldWidth"] = Figure(fit.oldWidth);
        journal[p + L"oldHeight"] = Figure(fit.oldHeight);
        journal[p + L"oldDepth"] = Figure(fit.oldDepth);
        journal[p + L"newWidth"] = Figure(fit.newWidth);
        journal[p + L"newHeight"] = Figure(fit.newHeight);
        journal[p + L"newDepth"] = Figure(fit.newDepth);
        journal[p + L"mullions"] = std::to_wstring(fit.mullions);
        journal[p + L"placement"] =
            Figure(fit.placement.GetX()) + L"," + Figure(fit.placement.GetY()) + L"," + Figure(fit.placement.GetZ());
        journal[p + L"freeWidth"] = Figure(fit.freeWidth);
        journal[p + L"freeHeight"] = Figure(fit.freeHeight);
        journal[p + L"wallThickness"] = Figure(fit.wallThickness);
        std::wstring measured;
        // Entries are joined as reference id, equals sign and project id, with semicolons between
        // them: pairs (12, 345) and (13, 346) become "12=345;13=346".
        for (const auto& entry : fit.measured)
            measured += (measured.empty() ? L"" : L";") + std::to_wstring(entry.first.AsInt64()) + L"=" +
                        std::to_wstring(entry.second);
        journal[p + L"measured"] = measured;
        journal[p + L"refusal"] = Utf8::Widen(fit.refusal);
    }

    StageFigure RunEditStage(FamilyDocument& family, const Vector3d& insertion, const std::string& prefix,
                             std::map<std::wstring, std::wstring>& journal)
    {
        Stopwatch clock;
        WindowFit fit;
        std::string error;
        const bool ok = FitWindowToWall(family, insertion, fit, error);
        // The clock is read here, so the time covers the fit and not the journal or the note. On
        // failure the stage carries the error as its note and the journal is left untouched.
        StageFigure stage{"edit", "family", clock.ElapsedMs(), 0, error, ok};
        if (!ok)
            return stage;
        PutFit(fit, prefix, journal);
        char text[400];
        // Sizes are rounded to whole millimetres here, while the journal keeps one decimal.
        // snprintf cuts off text that exceeds the buffer and still terminates it. Reading the
        // first measured entry relies on the fit having succeeded, since it is added on the way
        // there.
        std::snprintf(text, sizeof text,
                      "window fitted to wall %lld: %.0f x %.0f x %.0f mm -> %.0f x %.0f x %.0f mm, %d mullions, "
                      "sill middle at (%.0f, %.0f, %.0f); an edit of the wall's reference element was refused; "
                      "%zu model views drawn again",
                      static_cast<long long>(fit.measured.front().second), fit.oldWidth, fit.oldHeight, fit.oldDepth,
                      fit.newWidth, fit.newHeight, fit.newDepth, fit.mullions, fit.placement.GetX(),
                      fit.placement.GetY(), fit.placement.GetZ(), fit.viewsDrawn);
        stage.note = text;
        return stage;
    }
} // namespace ztdemo
