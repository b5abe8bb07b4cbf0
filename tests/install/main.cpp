#include "RpcSharedObject.h"

#include <cstdio>

int main()
{
    const varo::RpcServerInfo info(varo::GuidUtils::GetInvalid(), 80, L"consumer");
    const bool ok = info.GetPort() == 80 && varo::RpcServerInfo::GetStaticClassSchema() != nullptr;
    std::printf("installed package: %s\n", ok ? "ok" : "broken");
    return ok ? 0 : 1;
}
