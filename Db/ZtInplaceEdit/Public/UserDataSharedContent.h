#pragma once

#include "RpcSharedObject.h"
#include "ZtInplaceEditExport.h"

#include <string>

namespace varo
{
    /// UserDataSharedContent: identifiers of the user and of the device, and the access data of the
    /// cloud texture library, carried from one application to the other as a stored object in
    /// message data. The cloud texture library properties came with schema version 2; a record
    /// stored at version 1 loads with them empty.
    ///
    /// CloudTextureLibToken is an access token: it travels in message data, which is its purpose,
    /// but the library never writes it into a report, a debug text or a log, and its class schema
    /// marks it secret (NdbPropertySchema::IsSecret) so that tools never show it.
    class ZT_INPLACEEDIT_API UserDataSharedContent : public RpcSharedObject
    {
        VARO_DECLARE_DB_CLASS(varo::UserDataSharedContent, varo::RpcSharedObject,
                              "1EA29080 - FC5D - 4F89 - 9113 - AF7B13C8505E")
        VARO_DB_PROPERTY(std::wstring, GlobalId)
        VARO_DB_PROPERTY(std::wstring, UserId)
        VARO_DB_PROPERTY(std::wstring, DeviceId)
        VARO_DB_PROPERTY(std::wstring, CloudTextureLibToken)
        VARO_DB_PROPERTY(std::wstring, CloudTextureLibId)
        VARO_DB_PROPERTY(std::wstring, CloudTextureLibProductCode)
        VARO_END_DB_PROPERTIES()

    public:
        UserDataSharedContent();
        /// A copy of the other object.
        UserDataSharedContent(const UserDataSharedContent& other);
        /// Takes over the content of the other object.
        UserDataSharedContent(UserDataSharedContent&& other) noexcept;
        /// Copies the content of the other object.
        UserDataSharedContent& operator=(const UserDataSharedContent& other);
        /// Takes over the content of the other object.
        UserDataSharedContent& operator=(UserDataSharedContent&& other) noexcept;
        ~UserDataSharedContent() override;

        /// Registers the schema change to version 2 (the three cloud texture library texts) with
        /// the upgrade manager. Run once when the module is loaded, before AddNdbSchema.
        static void AddNdbSchemaChanges();

        /// The global id.
        const std::wstring& GetGlobalId() const { return GetGlobalId__(); }
        /// The user id.
        const std::wstring& GetUserId() const { return GetUserId__(); }
        /// The device id.
        const std::wstring& GetDeviceId() const { return GetDeviceId__(); }
        /// The cloud texture lib token.
        const std::wstring& GetCloudTextureLibToken() const { return GetCloudTextureLibToken__(); }
        /// The cloud texture lib id.
        const std::wstring& GetCloudTextureLibId() const { return GetCloudTextureLibId__(); }
        /// The cloud texture lib product code.
        const std::wstring& GetCloudTextureLibProductCode() const { return GetCloudTextureLibProductCode__(); }

        /// Sets the global id (observers are told, see RpcSharedObject); always true.
        bool SetGlobalId(const std::wstring& value);
        /// Sets the user id.
        bool SetUserId(const std::wstring& value);
        /// Sets the device id.
        bool SetDeviceId(const std::wstring& value);
        /// Sets the cloud texture lib token.
        bool SetCloudTextureLibToken(const std::wstring& value);
        /// Sets the cloud texture lib id.
        bool SetCloudTextureLibId(const std::wstring& value);
        /// Sets the cloud texture lib product code.
        bool SetCloudTextureLibProductCode(const std::wstring& value);

        /// Sets nothing: a new record starts with its default values (hosts need not call it).
        void InitializeObject() {}
    };
}
