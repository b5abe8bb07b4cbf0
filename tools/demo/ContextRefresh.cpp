/*
 * Carries a change of the project to a family that is still open, then checks the result from both
 * ends. SendContextRefresh applies the change and sends one context change message followed by the
 * content of the changed views. On the receiving side AnnouncedViewCount reads how many contents
 * to expect, Add takes them one at a time, and Finish must follow the last Add because it removes
 * what no view has kept. The first error in Add sticks and surfaces in Finish. On success Finish
 * writes its figures to the journal, which CheckRefreshJournal compares with the project's own
 * record of the change.
 */
#include "ContextRefresh.h"

#include "DemoMessages.h"

#include "IDocument.h"
#include "InplaceEditModeBehavior.h"
#include "InplaceEditProjectReference.h"
#include "Utf8.h"

#include <set>

namespace ztdemo
{
    using namespace varo;

    const wchar_t* const kRefreshViewsKey = L"views";

    // Builds the number digit by digit: "12" gives 1, then 1 * 10 + 2 = 12. Leading zeros pass, so
    // "007" is 7, while "0" gives the same result as a refused text.
    size_t AnnouncedViewCount(const std::map<std::wstring, std::wstring>& change, size_t maxViews)
    {
        const auto it = change.find(kRefreshViewsKey);
        // Six digits at most keep the count at or below 999999, so the multiplication below cannot
        // overflow.
        if (it == change.end() || it->second.empty() || it->second.size() > 6)
            return 0;
        size_t count = 0;
        for (wchar_t c : it->second)
        {
            // One foreign character refuses the whole text: "+3" and "3 " give 0, not 3.
            if (c < L'0' || c > L'9')
                return 0;
            count = count * 10 + static_cast<size_t>(c - L'0');
        }
        // A count above the limit is refused, not clamped: "12" with maxViews 5 gives 0.
        return count <= maxViews ? count : 0;
    }

    StageFigure SendContextRefresh(Channel& channel, SampleProject& project)
    {
        // Started before the change is applied, so the stage's time covers changing the building
        // as well as sending.
        Stopwatch clock;
        // The channel counts bytes over its whole life; the difference from this value is what the
        // refresh alone sent.
        const uint64_t before = channel.GetBytesSent();
        const ContextChanges& changes = project.ApplyContextChanges();
        StageFigure stage{"refresh", "project", 0.0, 0, "", false};

        std::map<std::wstring, std::wstring> said;
        // The count travels ahead of the views, so the receiver can tell how many messages still
        // belong to this refresh.
        said[kRefreshViewsKey] = std::to_wstring(changes.changedViews.size());
        said[L"movedWall"] = std::to_wstring(changes.movedWall);
        said[L"removedDoor"] = std::to_wstring(changes.removedDoor);
        said[L"addedColumn"] = std::to_wstring(changes.addedColumn);
        said[L"changedMaterial"] = std::to_wstring(changes.changedMaterial);
        InplaceEditSharedJournalContent change;
        change.SetJournalMessage(said);
        std::string error;
        OwnerPtr<ICommunicationProtocol> message =
            MakeMessage(DemoFunction::ContextChange, DemoOperation::Request, change, error);
        bool ok = message && SendMessage(channel, *message, error);
        // Stops at the first view that cannot be made into a message or sent. Each view content is
        // released before the next one is made, so the contents do not pile up in memory.
        for (size_t v = 0; ok && v < changes.changedViews.size(); ++v)
        {
            OwnerPtr<InplaceEditSharedViewContent> view = project.MakeViewContent(changes.changedViews[v]);
            message = MakeMessage(DemoFunction::RefreshedViewContent, DemoOperation::Request, *view, error);
            ok = message && SendMessage(channel, *message, error);
        }
        stage.ms = clock.ElapsedMs();
        // After a failed send this still includes the bytes that went out before the failure.
        stage.bytes = channel.GetBytesSent() - before;
        stage.ok = ok;
        // A negative removedDoor means that the building had no door to remove, which is a valid
        // change and not an error.
        stage.note = ok ? "the building changed while the family is open (wall " + std::to_string(changes.movedWall) +
                              " moved, " +
                              (changes.removedDoor >= 0 ? "door " + std::to_string(changes.removedDoor) + " removed"
                                                        : std::string("no door to remove")) +
                              ", column " +
                              std::to_string(changes.addedColumn) + " added, material " +
                              std::to_string(changes.changedMaterial) + " recoloured); " +
                              std::to_string(changes.changedViews.size()) + " new view contents sent"
                        : "the context change cannot be sent: " + error;
        return stage;
    }

    bool FamilyRefresh::Add(InplaceEditSharedViewContent& viewContent)
    {
        // After one error further views are turned away without touching the document, and the
        // first reason is the one kept.
        if (!m_error.empty())
            return false;
        const std::wstring name = viewContent.GetViewName();
        InplaceEditProjectReference::RefreshCounts counts;
        // The name is recorded before the library is called, so a repeated view is caught before
        // its shapes could be applied and counted a second time.
        if (!m_views.insert(name).second)
            m_error = "the view content of " + Utf8::Narrow(name) + " came twice";
        else if (!InplaceEditProjectReference::RefreshSharedViewContents(
                     m_family.GetDocument(), {&viewContent}, &counts,
                     InplaceEditProjectReference::UnshownReferences::Keep))
            m_error = "the library refused the refresh of " + Utf8::Narrow(name);
        else
        {
            // Add sums four figures over all views. The count of removed references is not among
            // them, as it comes from the closing call in Finish.
            m_counts.replacedShapes += counts.replacedShapes;
            m_counts.addedShapes += counts.addedShapes;
            m_counts.droppedShapes += counts.droppedShapes;
            m_counts.newReferences += counts.newReferences;
            return true;
        }
        return false;
    }

    StageFigure FamilyRefresh::Finish(double ms, uint64_t receivedBytes, std::map<std::wstring, std::wstring>& journal)
    {
        Stopwatch clock;
        IDocument* doc = m_family.GetDocument();
        StageFigure stage{"refresh", "family", 0.0, receivedBytes, "", false};
        InplaceEditProjectReference::RefreshCounts removed;
        // With an error pending, the closing call is skipped and no references are removed.
        // Otherwise the empty list, passed without Keep, ends the refresh and fills in the number
        // of removed references.
        if (!m_error.empty() || !InplaceEditProjectReference::RefreshSharedViewContents(doc, {}, &removed))
        {
            stage.ms = ms + clock.ElapsedMs();
            stage.note = m_error.empty() ? "the library refused the refresh" : m_error;
            return stage;
        }
        const InplaceEditProjectReference::RefreshCounts& counts = m_counts;
        const size_t viewCount = m_views.size();

        // The registry and the document must agree: the same reference elements, both ways.
        const InplaceEditModeBehavior* behavior = InplaceEditModeBehavior::Get(doc);
        // Sets make the comparison independent of the order in which the two sides list their
        // elements.
        std::set<int64_t> registered;
        for (int64_t projectId : behavior->GetProjectIds())
            registered.insert(behavior->GetReferenceElementId(projectId).AsInt64());
        std::set<int64_t> inDocument;
        for (const ElementId& id : doc->GetAllElementIds())
            if (InplaceEditProjectReference::Get(doc, id))
                inDocument.insert(id.AsInt64());
        // Taken after both scans, so the agreement check counts towards the stage's time.
        stage.ms = ms + clock.ElapsedMs();
        // Compares the ids, not just their number: {1, 2} against {1, 3} fails too, and the note
        // then shows two equal counts.
        if (registered != inDocument)
        {
            stage.note = "after the refresh the registry names " + std::to_string(registered.size()) +
                         " reference elements and the document holds " + std::to_string(inDocument.size());
            return stage;
        }
        // Reached only when everything agreed, so a failed Finish adds no figures to the journal.
        journal[L"refresh.viewContents"] = std::to_wstring(viewCount);
        journal[L"refresh.replacedShapes"] = std::to_wstring(counts.replacedShapes);
        journal[L"refresh.addedShapes"] = std::to_wstring(counts.addedShapes);
        journal[L"refresh.droppedShapes"] = std::to_wstring(counts.droppedShapes);
        journal[L"refresh.newReferences"] = std::to_wstring(counts.newReferences);
        journal[L"refresh.removedReferences"] = std::to_wstring(removed.removedReferences);
        journal[L"refresh.referenceElements"] = std::to_wstring(inDocument.size());
        stage.ok = true;
        stage.note = std::to_string(viewCount) + " view contents refreshed: " + std::to_string(counts.replacedShapes) +
                     " shapes replaced, " + std::to_string(counts.addedShapes) + " added, " +
                     std::to_string(counts.droppedShapes) + " dropped; " + std::to_string(counts.newReferences) +
                     " reference element made, " + std::to_string(removed.removedReferences) + " removed; " +
                     std::to_string(inDocument.size()) + " reference elements, as the registry names them";
        return stage;
    }

    // Compares four of the journal's figures; the shape counts are reported there but not checked
    // here.
    std::vector<std::string> CheckRefreshJournal(const std::map<std::wstring, std::wstring>& journal,
                                                 const SampleProject& project)
    {
        std::vector<std::string> problems;
        auto expect = [&](const char* key, size_t expected, const char* what)
        {
            // Compared as text, so "03" does not match 3. An empty text is reported as "no", and a
            // long one is cut to 40 characters to keep the problem message short.
            const std::string text = JournalText(journal, key);
            if (text != std::to_string(expected))
                problems.push_back(std::string("after the refresh the family editor reports ") +
                                   (text.empty() ? "no" : text.substr(0, 40)) + " " + what + ", " +
                                   std::to_string(expected) + " expected");
        };
        const ContextChanges& changes = project.GetContextChanges();
        expect("refresh.viewContents", changes.changedViews.size(), "refreshed view contents");
        expect("refresh.referenceElements", project.GetSentElementIds().size(), "reference elements");
        // A change adds at most one column and removes at most one door. A negative id means that
        // it did not happen, so the expected count is then 0.
        expect("refresh.newReferences", changes.addedColumn >= 0 ? 1 : 0, "new reference elements");
        expect("refresh.removedReferences", changes.removedDoor >= 0 ? 1 : 0, "removed reference elements");
        return problems;
    }
} // namespace ztdemo
