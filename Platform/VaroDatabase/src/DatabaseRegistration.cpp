// Schemas of the database's own classes, registered when the library is loaded.

#include "NdbClassSchemaLibraryOfCode.h"
#include "NdbObject.h"
#include "UniIdentity.h"

namespace varo
{
    const std::wstring& VaroDatabaseModuleName()
    {
        // Built at the first call, so code that runs during the start-up of another source file
        // can already ask for the name.
        static const std::wstring s_name = L"VaroDatabase";
        return s_name;
    }

    const GUID& VaroDatabaseModuleGroup()
    {
        static const GUID s_group = {0x3E1A9C57, 0x7B20, 0x4D6E, {0xA4, 0x1F, 0x58, 0xC2, 0x9B, 0x03, 0xE7, 0x6D}};
        return s_group;
    }

    VARO_DEFINE_DB_CLASS(UniIdentity, VaroDatabaseModuleName(), VaroDatabaseModuleGroup())

    const UniIdentity UniIdentity::InvalidUid;
    UniIdentity::~UniIdentity() = default;

    const ElementId ElementId::InvalidID;

    namespace
    {
        // Its constructor runs while the library's static objects are initialised; s_registration
        // exists for that effect alone.
        struct Registration
        {
            Registration()
            {
                // The base class goes in first, because the schema of UniIdentity names
                // NdbObjectSchematic as its parent.
                NdbClassSchemaLibraryOfCode::GetInstance()->CreateClassSchema(
                    NdbObject::GetClassId(), NdbObjectSchematic::GetClassId(), L"varo::NdbObject",
                    L"NdbObjectSchematic", nullptr, VaroDatabaseModuleGroup(), VaroDatabaseModuleName(),
                    static_cast<uint32_t>(sizeof(NdbObjectSchematic)));
                UniIdentity::AddNdbSchema();
            }
        };
        const Registration s_registration;
    }
}
