// Everything the module registers with the object database when it is loaded, in one fixed
// order: children may come before their parents and schema changes before their classes.

#include "EditFamilySharedContent.h"
#include "InplaceEditModeBehavior.h"
#include "InplaceEditModelViewProjectData.h"
#include "InplaceEditProjectReference.h"
#include "InplaceEditProjectStyleMaterialMap.h"
#include "InplaceEditReferenceShapeComponent.h"
#include "InplaceEditSharedContent.h"
#include "NdbClassSchemaLibraryOfCode.h"
#include "RpcSharedObject.h"
#include "UserDataSharedContent.h"
#include "ZtInplaceEditModule.h"

namespace varo
{
    const std::wstring& ZtInplaceEditModuleName()
    {
        static const std::wstring s_name = L"ZtInplaceEdit";
        return s_name;
    }

    const GUID& ZtInplaceEditModuleGroup()
    {
        // BE79D79E-DA4C-44E4-973D-EC3BDD127AE2
        static const GUID s_group = {0xBE79D79E, 0xDA4C, 0x44E4, {0x97, 0x3D, 0xEC, 0x3B, 0xDD, 0x12, 0x7A, 0xE2}};
        return s_group;
    }

    // Defined here, before the registration below, so that it is made before the edit mode
    // behaviour's schema is registered (initialisation in one source follows definition order).
    const std::wstring InplaceEditModeBehavior::InplaceEditModeType = L"InplaceEditModeType";

    namespace
    {
        struct ZtInplaceEditRegistration
        {
            ZtInplaceEditRegistration()
            {
                EditFamilySharedContent::AddNdbSchema();
                LoadFamilyToProjectSharedContent::AddNdbSchema();
                InplaceEditModeBehavior::AddNdbSchema();
                InplaceEditModelViewProjectData::AddNdbSchema();
                InplaceEditSpecificShapeComponent::AddNdbSchema();
                InplaceEditProjectReference::AddNdbSchema();
                InplaceEditProjectStyleMaterialMap::AddNdbSchema();
                InplaceEditSharedGraphicsStyleInfo::AddNdbSchemaChanges();
                InplaceEditSharedModelViewInfo::AddNdbSchema();
                InplaceEditSharedGraphicsStyleInfo::AddNdbSchema();
                InplaceEditSharedGraphicsMaterialInfo::AddNdbSchema();
                InplaceEditSharedCategoryInfo::AddNdbSchema();
                InplaceEditSharedContent::AddNdbSchema();
                InplaceEditSharedElementInfo::AddNdbSchema();
                InplaceEditSharedCameraInfo::AddNdbSchema();
                InplaceEditSharedViewContent::AddNdbSchema();
                InplaceEditSharedJournalContent::AddNdbSchema();
                RpcSharedObject::AddNdbSchema();
                RpcServerInfo::AddNdbSchema();
                UserDataSharedContent::AddNdbSchemaChanges();
                UserDataSharedContent::AddNdbSchema();
                // The access token travels in message data but is never shown by a tool.
                NdbClassSchemaLibraryOfCode::GetInstance()->MarkPropertySecret(UserDataSharedContent::GetClassId(),
                                                                               L"CloudTextureLibToken");
            }
        };
        const ZtInplaceEditRegistration s_registration;
    }
}
