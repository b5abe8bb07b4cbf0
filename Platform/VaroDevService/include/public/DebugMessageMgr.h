#pragma once

#include "VaroDevServiceExport.h"

#include <string>

namespace varo
{
    /// Debug warnings report bad arguments, bad input and failed platform calls.
    class VARO_DEVSERVICE_API DebugMessageMgr
    {
    public:
        static DebugMessageMgr* GetDebugMessageMgr();
        void ShowDebugWarn(const std::string& file, int line, const std::string& function,
                           const std::wstring& message, const std::wstring& author, const std::wstring& date);

    private:
        DebugMessageMgr() = default;
    };
}
