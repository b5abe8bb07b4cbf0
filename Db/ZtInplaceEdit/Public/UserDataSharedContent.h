#pragma once
// UserDataSharedContent: identifiers of the user and of the device, and the access data of the
// cloud texture library, carried from one application to the other as a stored object in
// message data. The cloud texture library properties came with schema version 2; a record
// stored at version 1 loads with them empty.
//
// CloudTextureLibToken is an access token: it travels in message data, which is its purpose,
// but the library never writes it into a report, a debug text or a log, and its class schema
// marks it secret (NdbPropertySchema::IsSecret) so that tools never show it.

#include "RpcSharedObject.h"
#include "ZtInplaceEditExport.h"

#include <string>

namespace varo
{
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
        UserDataSharedContent(const UserDataSharedContent& other);
        UserDataSharedContent(UserDataSharedContent&& other) noexcept;
        UserDataSharedContent& operator=(const UserDataSharedContent& other);
        UserDataSharedContent& operator=(UserDataSharedContent&& other) noexcept;
        ~UserDataSharedContent() override;

        // Registers the schema change to version 2 (the three cloud texture library texts) with
        // the upgrade manager. Run once when the module is loaded, before AddNdbSchema.
        static void AddNdbSchemaChanges();

        const std::wstring& GetGlobalId() const { return GetGlobalId__(); }
        const std::wstring& GetUserId() const { return GetUserId__(); }
        const std::wstring& GetDeviceId() const { return GetDeviceId__(); }
        const std::wstring& GetCloudTextureLibToken() const { return GetCloudTextureLibToken__(); }
        const std::wstring& GetCloudTextureLibId() const { return GetCloudTextureLibId__(); }
        const std::wstring& GetCloudTextureLibProductCode() const { return GetCloudTextureLibProductCode__(); }

        // Announced writes; always true.
        bool SetGlobalId(const std::wstring& value);
        bool SetUserId(const std::wstring& value);
        bool SetDeviceId(const std::wstring& value);
        bool SetCloudTextureLibToken(const std::wstring& value);
        bool SetCloudTextureLibId(const std::wstring& value);
        bool SetCloudTextureLibProductCode(const std::wstring& value);

        void InitializeObject() {}
    };
}
