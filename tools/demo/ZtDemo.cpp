// The end-to-end demo: what the two applications do with the library, one step at a time.
// For now: a server-info record made through the library, its properties, and a copy.

#include "RpcSharedObject.h"
#include "Utf8.h"

#include <cstdio>

int main()
{
    using namespace varo;
    const GUID serviceGuid = {0x12345678, 0x9ABC, 0xDEF0, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88}};
    RpcServerInfo info(serviceGuid, 52100, L"族编辑器");

    std::printf("class      %s\n", RpcServerInfo::ClassType());
    std::printf("class id   %s\n", Utf8::Narrow(RpcServerInfo::GetClassId().AsWString()).c_str());
    std::printf("ServerGuid %s\n", Utf8::Narrow(GuidUtils::ToString(info.GetServerGuid())).c_str());
    std::printf("Port       %u\n", static_cast<unsigned>(info.GetPort()));
    std::printf("AppName    %s\n", Utf8::Narrow(info.GetAppName()).c_str());

    const RpcServerInfo copy(info);
    const bool equal = copy.GetServerGuid() == info.GetServerGuid() && copy.GetPort() == info.GetPort() &&
                       copy.GetAppName() == info.GetAppName();
    std::printf("copy equal %s\n", equal ? "yes" : "no");
    return equal ? 0 : 1;
}
