#pragma once
// The project context changing while the family stays open. The project side changes its
// building and sends a context change (what changed, and how many view contents follow) and the
// new view contents of the changed views; the family side refreshes its filed context through the
// library, so that its reference elements are again exactly the project's current elements.

#include "DemoChannel.h"
#include "DemoStages.h"
#include "FamilyDocument.h"
#include "SampleProject.h"

#include "InplaceEditSharedContent.h"
#include "OwnerPtr.h"

#include <map>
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

    // Family side: refreshes the filed context with the received view contents (moved out), and
    // puts what changed into the journal ("refresh.*"). Not ok, with the reason, when the library
    // refuses the refresh or the registry and the document no longer agree.
    StageFigure RefreshFamily(FamilyDocument& family,
                              std::vector<varo::OwnerPtr<varo::InplaceEditSharedViewContent>>& viewContents,
                              double receiveMs, uint64_t receivedBytes, std::map<std::wstring, std::wstring>& journal);

    // Project side: the family side's refresh figures against the changed project; one text per
    // problem.
    std::vector<std::string> CheckRefreshJournal(const std::map<std::wstring, std::wstring>& journal,
                                                 const SampleProject& project);
} // namespace ztdemo
