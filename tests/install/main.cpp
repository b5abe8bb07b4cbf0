// An outside project's use of the installed package: build records through the exported
// classes, including a category list, and check what the library registered.

#include "InplaceEditSharedContent.h"
#include "RpcSharedObject.h"

#include <cstdio>
#include <vector>

int main()
{
    const varo::RpcServerInfo info(varo::GuidUtils::GetInvalid(), 80, L"consumer");
    std::vector<varo::InplaceEditSharedCategoryInfo> categories(1);
    categories[0].SetStyleId(varo::ElementId(3));
    varo::InplaceEditSharedContent content;
    content.SetCategoryInfos(categories);
    const bool ok = info.GetPort() == 80 && varo::RpcServerInfo::GetStaticClassSchema() != nullptr &&
                    content.GetCategoryInfos().size() == 1 &&
                    content.GetCategoryInfos()[0].GetStyleId() == varo::ElementId(3);
    std::printf("installed package: %s\n", ok ? "ok" : "broken");
    return ok ? 0 : 1;
}
