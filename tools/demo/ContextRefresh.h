#pragma once
// The project context changing while the family stays open. The project side changes its
// building and sends a context change (what changed, and how many view contents follow) and the
// new view contents of the changed views; the family side refreshes its filed context through the
// library, so that its reference elements are again exactly the project's current elements.

#include "DemoChannel.h"
#include "DemoStages.h"
#include "FamilyDocument.h"
#include "SampleProject.h"

#include "InplaceEditProjectReference.h"
#include "InplaceEditSharedContent.h"
#include "OwnerPtr.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace ztdemo
{
    // Journal key of the context change that says how many refreshed view contents follow.
    extern const wchar_t* const kRefreshViewsKey;

    // The number of view contents a context change announces: a decimal count from 1 to
    // maxViews, 0 for anything else.
    size_t AnnouncedViewCount(const std::map<std::wstring, std::wstring>& change, size_t maxViews);

    // Project side: changes the building and sends the context change and the new view contents.
    // The stage's note says what changed; not ok (with the reason) when a message cannot be sent.
    StageFigure SendContextRefresh(Channel& channel, SampleProject& project);

    // Family side: the filed context refreshed one received view content at a time, so that only
    // one of them is held at once; Finish removes the reference elements that no view shows any
    // more, and puts what changed into the journal ("refresh.*").
    class FamilyRefresh
    {
    public:
        explicit FamilyRefresh(FamilyDocument& family) : m_family(family) {}

        // Refreshes the view the content is for (its element infos are moved out). False when the
        // library refuses it or a view comes twice; Finish then gives the reason.
        bool Add(varo::InplaceEditSharedViewContent& viewContent);
        // The stage, timed with what the caller measured; not ok, with the reason, when a view was
        // refused, the library refuses the end of the refresh, or the registry and the document no
        // longer agree.
        StageFigure Finish(double ms, uint64_t receivedBytes, std::map<std::wstring, std::wstring>& journal);

    private:
        FamilyDocument& m_family;
        varo::InplaceEditProjectReference::RefreshCounts m_counts;
        std::set<std::wstring> m_views;
        std::string m_error;
    };

    // Project side: the family side's refresh figures against the changed project; one text per
    // problem.
    std::vector<std::string> CheckRefreshJournal(const std::map<std::wstring, std::wstring>& journal,
                                                 const SampleProject& project);
} // namespace ztdemo
