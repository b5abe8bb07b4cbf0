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

    /// Base of every record that travels between the project application and the family editor.
    ///
    /// A record is a declared class of the object database: its properties are stored into message
    /// data (ICommunicationProtocolData::SetObject) and loaded back on the other side
    /// (ICommunicationProtocolData::GetObject). A host makes records with new and hands them
    /// around in OwnerPtr; a record that holds other records owns them.
    ///
    /// Change notices: every setter of a record tells the change observers
    /// (NdbDataChangeUtils::SetObserver, NdbDataChangeUtils::AddObserver) first that the record is
    /// about to change ("validation" and "pre-change" notices) and then that it has changed (the
    /// "post-change" notice). A call that hands out a list or a shape for writing sends only the
    /// first two, because the change happens after it returns. Hosts that do not observe changes
    /// can ignore them.
    class ZT_INPLACEEDIT_API RpcSharedObject : public NdbObjectSchematic, public IDbObject
    {
        VARO_DECLARE_DB_CLASS_NO_QUERY(varo::RpcSharedObject, varo::NdbObjectSchematic,
                                       "4A4CB856 - 226C - 4765 - B858 - 8BFA12CF0C0B")
        VARO_END_DB_PROPERTIES()

    public:
        RpcSharedObject();
        /// A copy of the other object.
        RpcSharedObject(const RpcSharedObject& other);
        /// Takes over the content of the other object.
        RpcSharedObject(RpcSharedObject&& other) noexcept;
        /// Copies the content of the other object.
        RpcSharedObject& operator=(const RpcSharedObject& other);
        /// Takes over the content of the other object.
        RpcSharedObject& operator=(RpcSharedObject&& other) noexcept;
        ~RpcSharedObject() override;

        /// Own type text, then NdbObjectSchematic's answers, then IDbObject's.
        const void* QueryObject(const char* classType) const override;

        /// The GUID that identifies the object's class in stored bytes.
        GUID GetClassGuid() const override;
        /// How the database stores the object: its built-in behaviour.
        const IDbObjectSerializationBehavior* GetSerializationBehavior() const override;
        /// How the database clones the object: its built-in behaviour.
        const IDbObjectCloneBehavior* GetCloneBehavior() const override;

        /// Sets nothing: a new record starts with its default values (hosts need not call it).
        void InitializeObject() {}
    };

    /// The address of a service in one of the two applications: the service's GUID, the port it listens on and the
    /// application's name.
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
        /// A copy of the other object.
        RpcServerInfo(const RpcServerInfo& other);
        /// Takes over the content of the other object.
        RpcServerInfo(RpcServerInfo&& other) noexcept;
        /// Copies the content of the other object.
        RpcServerInfo& operator=(const RpcServerInfo& other);
        /// Takes over the content of the other object.
        RpcServerInfo& operator=(RpcServerInfo&& other) noexcept;
        ~RpcServerInfo() override;

        /// The GUID of the service.
        GUID GetServerGuid() const { return m_ServerGuid; }
        /// The port.
        uint16_t GetPort() const { return m_Port; }
        /// The app name.
        std::wstring GetAppName() const { return m_AppName; }

        /// Sets the port to 0 through its setter (observers are told).
        void InitializeObject();
    };
}
