/*
 * Implements a database class that holds six text values: ids for global, user and device, and a
 * token, an id and a product code for a cloud texture library. Each setter hands its text on
 * unchanged to the matching setter with the trailing underscores. AddNdbSchemaChanges separately
 * describes the three cloud texture properties to the upgrade manager as additions to this class;
 * the module's registration calls it just before AddNdbSchema.
 */
#include "UserDataSharedContent.h"

#include "NdbClassSchema.h"
#include "NdbPropertyChange.h"
#include "NdbUpgradeManager.h"
#include "ZtInplaceEditModule.h"

namespace varo
{
    ZT_DEFINE_DB_CLASS(UserDataSharedContent)

    UserDataSharedContent::UserDataSharedContent() { InitializeObject(); }
    UserDataSharedContent::UserDataSharedContent(const UserDataSharedContent& other) = default;
    UserDataSharedContent::UserDataSharedContent(UserDataSharedContent&& other) noexcept = default;
    UserDataSharedContent& UserDataSharedContent::operator=(const UserDataSharedContent& other) = default;
    UserDataSharedContent& UserDataSharedContent::operator=(UserDataSharedContent&& other) noexcept = default;
    UserDataSharedContent::~UserDataSharedContent() = default;

    void UserDataSharedContent::AddNdbSchemaChanges()
    {
        using Traits = NdbPropertyTypeTraits<std::wstring>;
        const ClassId classId = GetClassId();
        NdbClassSchemaChange change(2);
        // The three properties share one description derived from std::wstring, so a property of
        // another type needs its own traits and size. The size given is that of the string object
        // in memory, not of its text.
        for (const wchar_t* name : {L"CloudTextureLibToken", L"CloudTextureLibId", L"CloudTextureLibProductCode"})
            change.AddPropertyChange(NdbAddPropertyChange(name, ClassId(), classId, Traits::kSchemaType,
                                                          static_cast<uint32_t>(sizeof(std::wstring)),
                                                          Traits::kIntOrFloatType, Traits::kIntBaseType));
        // Inserted once, after the loop, so that the change already carries all three additions.
        NdbUpgradeManager::GetInstance()->InsertClassSchemaChange(classId, change);
    }

    // Nothing is checked here, so empty text is passed on too, and the constant true does not tell
    // whether the value changed.
    bool UserDataSharedContent::SetGlobalId(const std::wstring& value)
    {
        SetGlobalId__(value);
        return true;
    }

    bool UserDataSharedContent::SetUserId(const std::wstring& value)
    {
        SetUserId__(value);
        return true;
    }

    bool UserDataSharedContent::SetDeviceId(const std::wstring& value)
    {
        SetDeviceId__(value);
        return true;
    }

    bool UserDataSharedContent::SetCloudTextureLibToken(const std::wstring& value)
    {
        SetCloudTextureLibToken__(value);
        return true;
    }

    bool UserDataSharedContent::SetCloudTextureLibId(const std::wstring& value)
    {
        SetCloudTextureLibId__(value);
        return true;
    }

    bool UserDataSharedContent::SetCloudTextureLibProductCode(const std::wstring& value)
    {
        SetCloudTextureLibProductCode__(value);
        return true;
    }
}
