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

    const void* RpcSharedObject::QueryObject(const char* classType) const
    {
        if (!classType)
            return nullptr;
        if (classType == ClassType())
            return this;
        if (const void* p = NdbObjectSchematic::QueryObject(classType))
            return p;
        return IDbObject::QueryObject(classType);
    }

    GUID RpcSharedObject::GetClassGuid() const { return DbObjectUtils::GetClassGuidThroughBuiltInMethod(this); }

    const IDbObjectSerializationBehavior* RpcSharedObject::GetSerializationBehavior() const
    {
        return DbObjectUtils::GetBuiltInSerializationBehavior(this);
    }

    const IDbObjectCloneBehavior* RpcSharedObject::GetCloneBehavior() const
    {
        return DbObjectUtils::GetBuiltInCloneBehavior(this);
    }

    ZT_DEFINE_DB_CLASS(RpcServerInfo)

    RpcServerInfo::RpcServerInfo() { InitializeObject(); }

    RpcServerInfo::RpcServerInfo(const GUID& serverGuid, uint16_t port, const std::wstring& appName)
    {
        m_ServerGuid = serverGuid;
        m_Port = port;
        m_AppName = appName;
    }

    RpcServerInfo::RpcServerInfo(const RpcServerInfo& other) = default;
    RpcServerInfo::RpcServerInfo(RpcServerInfo&& other) noexcept = default;
    RpcServerInfo& RpcServerInfo::operator=(const RpcServerInfo& other) = default;
    RpcServerInfo& RpcServerInfo::operator=(RpcServerInfo&& other) noexcept = default;
    RpcServerInfo::~RpcServerInfo() = default;

    void RpcServerInfo::InitializeObject() { SetPort__(0); }
}
