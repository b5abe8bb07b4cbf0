#pragma once

#include "Bool.h"
#include "ClassId.h"
#include "DevServiceMacros.h"
#include "ElementId.h"
#include "GuidUtils.h"
#include "NdbPropertySchemaType.h"
#include "NdbObjectContainer.h"
#include "NdbPropertyTypeOps.h"
#include "OwnerPtr.h"
#include "VaroDatabaseExport.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <vector>

namespace varo
{
    class NdbObject;
    class NdbObjectSchematic;
    class IElement;

    using NdbObjectCreator = OwnerPtr<NdbObject> (*)();

    /// One property of a class schema: its name, its kind and codes, its type name and where the member lies in the
    /// object.
    class VARO_DATABASE_API NdbPropertySchema
    {
    public:
        NdbPropertySchema() = default;
        /// A property schema; the class schema makes these (NdbClassSchema::AddPropertySchema).
        NdbPropertySchema(NdbPropertySchemaType schemaType, IntOrFloatType intOrFloatType, IntBaseType intBaseType,
                          uint32_t valueSize, std::wstring name, std::wstring typeName, uint32_t offset,
                          uint32_t attributes);

        /// The name.
        const std::wstring& GetName() const { return m_name; }
        /// The type name.
        const std::wstring& GetTypeName() const { return m_typeName; }
        /// The schema type.
        NdbPropertySchemaType GetSchemaType() const { return m_schemaType; }
        /// The int or float type.
        IntOrFloatType GetIntOrFloatType() const { return m_intOrFloatType; }
        /// The int base type.
        IntBaseType GetIntBaseType() const { return m_intBaseType; }
        /// The value size.
        uint32_t GetValueSize() const { return m_valueSize; }
        /// The offset.
        uint32_t GetOffset() const { return m_offset; }
        /// The attributes.
        uint32_t GetAttributes() const { return m_attributes; }
        /// Whether the value is a secret (an access token, a password): tools that show stored
        /// objects never show it. Marked through NdbClassSchemaLibraryOfCode::MarkPropertySecret.
        bool IsSecret() const { return m_secret; }
        /// Member access for the kinds that need it (see NdbPropertyTypeOps); null for values,
        /// ids, strings and raw pointers.
        const NdbPropertyTypeOps* GetTypeOps() const { return m_pTypeOps; }
        /// Sets the type ops.
        void SetTypeOps(const NdbPropertyTypeOps* pOps) { m_pTypeOps = pOps; }

    private:
        NdbPropertySchemaType m_schemaType = NdbPropertySchemaType::Invalid;
        IntOrFloatType m_intOrFloatType = 0;
        IntBaseType m_intBaseType = 0;
        uint32_t m_valueSize = 0;
        std::wstring m_name;
        std::wstring m_typeName;
        uint32_t m_offset = 0;
        uint32_t m_attributes = 0;
        const NdbPropertyTypeOps* m_pTypeOps = nullptr;
        bool m_secret = false;

        friend class NdbClassSchemaLibraryOfCode;
    };

    /// Class schemas: what the database knows of a persistent class (ids, names, creator, module,
    /// size) and of each declared property (name, type name, kind, codes, size, offset, attributes).
    /// Also the type table that maps a member type to its type name and codes, and the template
    /// through which every declared property is added to its class schema.
    class VARO_DATABASE_API NdbClassSchema
    {
    public:
        /// A class schema; the schema library makes these (NdbClassSchemaLibraryOfCode::CreateClassSchema).
        NdbClassSchema(const ClassId& parentId, const ClassId& classId, std::wstring parentName,
                       std::wstring className, NdbObjectCreator creator, const GUID& moduleGroup,
                       std::wstring moduleName, uint32_t objectSize);
        NdbClassSchema(const NdbClassSchema&) = delete;
        NdbClassSchema& operator=(const NdbClassSchema&) = delete;

        /// Records a property of pSchema and returns its kind. A null schema, an empty or
        /// repeated name is refused with a debug warning and gives Invalid.
        static NdbPropertySchemaType AddPropertySchema(NdbPropertySchemaType schemaType, IntOrFloatType intOrFloatType,
                                                       IntBaseType intBaseType, uint32_t valueSize,
                                                       NdbClassSchema* pSchema, const std::wstring& name,
                                                       const std::wstring& typeName, uint32_t offset,
                                                       uint32_t attributes);

        /// The class id.
        const ClassId& GetClassId() const { return m_classId; }
        /// The parent class id.
        const ClassId& GetParentClassId() const { return m_parentId; }
        /// The parent name.
        const std::wstring& GetParentName() const { return m_parentName; }
        /// The class name.
        const std::wstring& GetClassName() const { return m_className; }
        /// The creator.
        NdbObjectCreator GetCreator() const { return m_creator; }
        /// The module group guid.
        const GUID& GetModuleGroupGuid() const { return m_moduleGroup; }
        /// The module name.
        const std::wstring& GetModuleName() const { return m_moduleName; }
        /// The object size.
        uint32_t GetObjectSize() const { return m_objectSize; }

        /// The class's own properties, in declaration order.
        const std::vector<NdbPropertySchema>& GetOwnPropertySchemas() const { return m_properties; }
        /// Every property including those inherited through the parent chain, parents first.
        /// Computed once the whole chain is registered; a missing parent ends the chain. The list
        /// a caller holds is not changed by later calls (nested walks of the same class) unless
        /// the chain's registrations changed in between.
        const std::vector<const NdbPropertySchema*>& GetAllPropertySchemas() const;
        /// The property of that name, own or inherited; null when there is none.
        const NdbPropertySchema* FindPropertySchema(const std::wstring& name) const;
        /// Copies the property of that name into schema; false when the class has no such property.
        bool GetPropertySchema(const std::wstring& name, NdbPropertySchema& schema) const;
        /// The parent's schema, or null when the parent is not registered (or is the root).
        const NdbClassSchema* GetParentSchema() const;
        /// Whether this class is classId or derives from it.
        bool IsKindOf(const ClassId& classId) const;
        /// Whether any property of the class, own or inherited, is secret (IsSecret): a tool that
        /// shows objects of such a class shows only the properties the class declares as not
        /// secret, under their declared name and kind.
        bool HoldsSecrets() const;

        /// The version objects of this class are stored at: the highest version among its
        /// registered schema changes, or 1 when none is registered.
        uint32_t GetCurrentVersion() const;

        /// A new object through the registered creator; empty when there is no creator.
        OwnerPtr<NdbObject> CreateObject() const;

    private:
        ClassId m_parentId;
        ClassId m_classId;
        std::wstring m_parentName;
        std::wstring m_className;
        NdbObjectCreator m_creator;
        GUID m_moduleGroup;
        std::wstring m_moduleName;
        uint32_t m_objectSize;
        std::vector<NdbPropertySchema> m_properties;

        mutable std::mutex m_cacheMutex;
        mutable bool m_allCached = false;
        mutable std::vector<const NdbPropertySchema*> m_all;

        friend class NdbClassSchemaLibraryOfCode;
    };

    // ---- Type table: type name and the three codes of every declarable member type. ----

    template <class T, class Enable = void>
    struct NdbPropertyTypeTraits; ///< no entry: the type cannot be declared as a property

#define VARO_NDB_TYPE_TRAITS(Type, Name, Schema, IntOrFloat, IntBase)                                  \
    template <>                                                                                        \
    struct NdbPropertyTypeTraits<Type>                                                                 \
    {                                                                                                  \
        static std::wstring TypeName() { return Name; }                                                \
        static constexpr NdbPropertySchemaType kSchemaType = NdbPropertySchemaType::Schema;            \
        static constexpr IntOrFloatType kIntOrFloatType = IntOrFloat;                                  \
        static constexpr IntBaseType kIntBaseType = IntBase;                                           \
    };

    VARO_NDB_TYPE_TRAITS(uint16_t, L"uint16_t", Value, 4, 1)
    VARO_NDB_TYPE_TRAITS(int32_t, L"int32_t", Value, 9, 1)
    VARO_NDB_TYPE_TRAITS(int64_t, L"Int64", Value, 10, 1)
    VARO_NDB_TYPE_TRAITS(double, L"double", Value, 2, 0)
    VARO_NDB_TYPE_TRAITS(Bool, L"Bool", Value, 3, 1)
    VARO_NDB_TYPE_TRAITS(GUID, L"Guid", Value, 0, 4)
    VARO_NDB_TYPE_TRAITS(ElementId, L"ElementId", ElementId, 10, 1)
    VARO_NDB_TYPE_TRAITS(std::wstring, L"std::wstring", WString, 0, 0)
    VARO_NDB_TYPE_TRAITS(IElement*, L"IElement*", RawPointer, 6, 4)

    /// The type name of a class in container and owner type names: its short class name.
    template <class T>
    struct NdbTypeNameOf
    {
        static std::wstring Get() { return T::ClassShortName(); }
    };

    template <class T, class = void>
    struct NdbIsDeclaredClass : std::false_type
    {
    };
    template <class T>
    struct NdbIsDeclaredClass<T, std::enable_if_t<T::kIsNdbDeclaredClass_>> : std::true_type
    {
    };

    /// Declared classes held by value: schematic objects (kind 4), cloneables (kind 5).
    template <class T>
    struct NdbPropertyTypeTraits<T, std::enable_if_t<NdbIsDeclaredClass<T>::value>>
    {
        static std::wstring TypeName() { return NdbTypeNameOf<T>::Get(); }
        static constexpr NdbPropertySchemaType kSchemaType = std::is_base_of<NdbObjectCloneable, T>::value
                                                                 ? NdbPropertySchemaType::CloneableObject
                                                                 : NdbPropertySchemaType::SchematicObject;
        static constexpr IntOrFloatType kIntOrFloatType = 0;
        static constexpr IntBaseType kIntBaseType = 0;
    };

    /// Other raw pointers: the platform keeps them as raw pointers (kind 7), which the declaration
    /// of a value property reports as a programming error.
    template <class T>
    struct NdbPropertyTypeTraits<T*>
    {
        static std::wstring TypeName() { return NdbTypeNameOf<T>::Get() + L"*"; }
        static constexpr NdbPropertySchemaType kSchemaType = NdbPropertySchemaType::RawPointer;
        static constexpr IntOrFloatType kIntOrFloatType = 6;
        static constexpr IntBaseType kIntBaseType = 4;
    };

    /// Owning pointers: kind 8 for database objects, kind 9 for other IDbObjects.
    template <class T>
    struct NdbPropertyTypeTraits<OwnerPtr<T>>
    {
        static std::wstring TypeName() { return L"OwnerPtr<" + NdbTypeNameOf<T>::Get() + L">"; }
        static constexpr NdbPropertySchemaType kSchemaType =
            std::is_base_of<NdbObject, T>::value ? NdbPropertySchemaType::OwnerPtr : NdbPropertySchemaType::OwnerPtrToIDbObject;
        static constexpr IntOrFloatType kIntOrFloatType = 0;
        static constexpr IntBaseType kIntBaseType = 0;
    };

    /// Attribute word of every property this code base declares.
    constexpr uint32_t kNdbPropertyAttributes = 273;

    /// Adds a value or owning-pointer property of member type T to pSchema and yields its kind.
    /// A null schema is reported ("pClassSchema是空？") and yields Invalid.
    template <class T>
    NdbPropertySchemaType InferTypeAndAddPropertySchema(NdbClassSchema* pSchema, const std::wstring& name,
                                                        const std::wstring& typeName, uint32_t offset,
                                                        uint32_t attributes)
    {
        if (!pSchema)
        {
            VARO_DEBUG_WARN(L"pClassSchema是空？");
            return NdbPropertySchemaType::Invalid;
        }
        using Traits = NdbPropertyTypeTraits<T>;
        // Plain values are copied into and out of the member byte by byte.
        static_assert(Traits::kSchemaType != NdbPropertySchemaType::Value || std::is_trivially_copyable<T>::value,
                      "a plain-value property must be trivially copyable");
        const NdbPropertySchemaType type =
            NdbClassSchema::AddPropertySchema(Traits::kSchemaType, Traits::kIntOrFloatType, Traits::kIntBaseType,
                                              static_cast<uint32_t>(sizeof(T)), pSchema, name, typeName, offset, attributes);
        if (type != NdbPropertySchemaType::Invalid && !pSchema->GetOwnPropertySchemas().empty())
            const_cast<NdbPropertySchema&>(pSchema->GetOwnPropertySchemas().back()).SetTypeOps(NdbPropertyTypeOpsOf<T>::Get());
        return type;
    }
}
