#pragma once

#include "DataSchemaPrivate.h"
#include "GuidUtils.h"
#include "IDbObject.h"
#include "NdbObject.h"
#include "ZtInplaceEditExport.h"

#include <cstdint>
#include <string>

namespace varo
{
    class IDbObjectSerializationBehavior;
    class IDbObjectCloneBehavior;

    /// RpcSharedObject: base of every record that travels between the project application and the
    /// family editor. RpcServerInfo: the address of a service in one of the two processes.
    class ZT_INPLACEEDIT_API RpcSharedObject : public NdbObjectSchematic, public IDbObject
    {
        VARO_DECLARE_DB_CLASS_NO_QUERY(varo::RpcSharedObject, varo::NdbObjectSchematic,
                                       "4A4CB856 - 226C - 4765 - B858 - 8BFA12CF0C0B")
        VARO_END_DB_PROPERTIES()

    public:
        RpcSharedObject();
        RpcSharedObject(const RpcSharedObject& other);
        RpcSharedObject(RpcSharedObject&& other) noexcept;
        RpcSharedObject& operator=(const RpcSharedObject& other);
        RpcSharedObject& operator=(RpcSharedObject&& other) noexcept;
        ~RpcSharedObject() override;

        /// Own type text, then NdbObjectSchematic's answers, then IDbObject's.
        const void* QueryObject(const char* classType) const override;

        GUID GetClassGuid() const override;
        const IDbObjectSerializationBehavior* GetSerializationBehavior() const override;
        const IDbObjectCloneBehavior* GetCloneBehavior() const override;

        void InitializeObject() {}
    };

    class ZT_INPLACEEDIT_API RpcServerInfo : public RpcSharedObject
    {
        VARO_DECLARE_DB_CLASS(varo::RpcServerInfo, varo::RpcSharedObject, "5178971A - E613 - 4D2F - A3BA - 0787BB8230C7")
        VARO_DB_PROPERTY(GUID, ServerGuid)
        VARO_DB_PROPERTY(uint16_t, Port)
        VARO_DB_PROPERTY(std::wstring, AppName)
        VARO_END_DB_PROPERTIES()

    public:
        RpcServerInfo();
        /// Stores the three values directly: no change notices, InitializeObject is not run.
        RpcServerInfo(const GUID& serverGuid, uint16_t port, const std::wstring& appName);
        RpcServerInfo(const RpcServerInfo& other);
        RpcServerInfo(RpcServerInfo&& other) noexcept;
        RpcServerInfo& operator=(const RpcServerInfo& other);
        RpcServerInfo& operator=(RpcServerInfo&& other) noexcept;
        ~RpcServerInfo() override;

        GUID GetServerGuid() const { return m_ServerGuid; }
        uint16_t GetPort() const { return m_Port; }
        std::wstring GetAppName() const { return m_AppName; }

        /// Port 0, as an announced write.
        void InitializeObject();
    };
}
