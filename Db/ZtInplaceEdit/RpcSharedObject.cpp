/*
 * Defines the base of the shared records and the record holding a service's address. Copying is
 * memberwise, so a copied address keeps the same GUID, port and name; of the address constructors,
 * only the default one runs InitializeObject.
 */
#include "RpcSharedObject.h"

#include "DbObjectUtils.h"
#include "ZtInplaceEditModule.h"

namespace varo
{
    ZT_DEFINE_DB_CLASS(RpcSharedObject)

    RpcSharedObject::RpcSharedObject() = default;
    RpcSharedObject::RpcSharedObject(const RpcSharedObject& other) = default;
    RpcSharedObject::RpcSharedObject(RpcSharedObject&& other) noexcept = default;
    RpcSharedObject& RpcSharedObject::operator=(const RpcSharedObject& other) = default;
    RpcSharedObject& RpcSharedObject::operator=(RpcSharedObject&& other) noexcept = default;
    RpcSharedObject::~RpcSharedObject() = default;

    VARO_DEFINE_DB_OBJECT_SECOND_BASE_MEMBERS(RpcSharedObject, IDbObject)

    ZT_DEFINE_DB_CLASS(RpcServerInfo)

    RpcServerInfo::RpcServerInfo() { InitializeObject(); }

    RpcServerInfo::RpcServerInfo(const GUID& serverGuid, uint16_t port, const std::wstring& appName)
    {
        // All three fields are assigned here, so the port needs no default first.
        m_ServerGuid = serverGuid;
        m_Port = port;
        m_AppName = appName;
    }

    RpcServerInfo::RpcServerInfo(const RpcServerInfo& other) = default;
    RpcServerInfo::RpcServerInfo(RpcServerInfo&& other) noexcept = default;
    RpcServerInfo& RpcServerInfo::operator=(const RpcServerInfo& other) = default;
    RpcServerInfo& RpcServerInfo::operator=(RpcServerInfo&& other) noexcept = default;
    RpcServerInfo::~RpcServerInfo() = default;

    // Resets the port alone: called on a filled record, it leaves ServerGuid and AppName as they
    // were.
    void RpcServerInfo::InitializeObject() { SetPort__(0); }
}
