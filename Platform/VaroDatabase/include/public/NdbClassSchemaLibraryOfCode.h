#pragma once

#include "ClassId.h"
#include "GuidUtils.h"
#include "NdbClassSchema.h"
#include "OwnerPtr.h"
#include "VaroDatabaseExport.h"

#include <cstdint>
#include <string>
#include <vector>

namespace varo
{
    class NdbObject;

    /// The registry of class schemas that code registers at load.
    class VARO_DATABASE_API NdbClassSchemaLibraryOfCode
    {
    public:
        /// The process-wide library of registered class schemas.
        static NdbClassSchemaLibraryOfCode* GetInstance();

        /// Registers a class. The parent may be registered later. An empty class id or one that is
        /// already registered is refused with a debug warning and gives null.
        NdbClassSchema* CreateClassSchema(const ClassId& parentId, const ClassId& classId,
                                          const std::wstring& parentName, const std::wstring& className,
                                          NdbObjectCreator creator, const GUID& moduleGroup,
                                          const std::wstring& moduleName, uint32_t objectSize);

        /// Null when the class is not registered. Thread-safe.
        const NdbClassSchema* GetClassSchema(const ClassId& classId) const;
        /// By short class name ("RpcServerInfo"); null when none is registered under it.
        const NdbClassSchema* GetClassSchemaByName(const std::wstring& className) const;
        /// The all class schemas.
        std::vector<const NdbClassSchema*> GetAllClassSchemas() const;

        /// Marks the property of that name, declared by the class itself, as secret
        /// (NdbPropertySchema::IsSecret). Run at registration, after the class's schema. False,
        /// with a debug warning, when the class is not registered or declares no such property.
        bool MarkPropertySecret(const ClassId& classId, const std::wstring& propertyName);
        /// The names of every secret property of the registered classes, once each.
        std::vector<std::wstring> GetSecretPropertyNames() const;

        /// A new object of the class through its creator; empty when the class is unknown.
        OwnerPtr<NdbObject> CreateObject(const ClassId& classId) const;

    private:
        NdbClassSchemaLibraryOfCode();
        ~NdbClassSchemaLibraryOfCode();
        struct Impl;
        Impl* m_pImpl;
    };
}
