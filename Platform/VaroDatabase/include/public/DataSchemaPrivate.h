#pragma once
/// \file
/// The macros that declare a persistent class and its properties (docs/declaring-classes.md). A
/// class names its full name, its parent and its class id once, then lists its properties one
/// line each:
///
/// \code
///   class RpcServerInfo : public RpcSharedObject
///   {
///       VARO_DECLARE_DB_CLASS(varo::RpcServerInfo, varo::RpcSharedObject,
///                             "5178971A - E613 - 4D2F - A3BA - 0787BB8230C7")
///       VARO_DB_PROPERTY(GUID, ServerGuid)
///       VARO_DB_PROPERTY(uint16_t, Port)
///       VARO_END_DB_PROPERTIES()
///   public:
///       ...
///   };
/// \endcode
///
/// and one source file of its module holds VARO_DEFINE_DB_CLASS(RpcServerInfo, moduleName,
/// moduleGroupGuid) (or its header VARO_DEFINE_DB_CLASS_INLINE); the module calls
/// RpcServerInfo::AddNdbSchema() once before objects of the class are stored or loaded. Each
/// property line gives the member m_X (value-initialised) and the protected accessors GetX__
/// (read), GetXFW__ (a reference for writing) and SetX__ (write). The writing accessors send the
/// change notices of NdbDataChangeUtils: a validation and a pre-change notice before the write,
/// and, for SetX__ only, a post-change notice after it.
///
/// A container line, VARO_DB_VECTOR_PROPERTY(ElementType, Name) or
/// VARO_DB_MAP_PROPERTY(KeyType, ValueType, Name), holds an NdbVector / NdbMap: GetX__, GetXFW__
/// and SetX__ work on the std::vector / std::map inside it, and GetXAsNdbVector__ /
/// GetXAsNdbMap__ hand out the container itself. SetX__ of a container of owning pointers
/// assigns nothing (the container warns) but still sends the notices.
///
/// A class on NdbObjectSchematic and a database interface (IDbObject, IExternalObject, ...)
/// declares itself with VARO_DECLARE_DB_CLASS_NO_QUERY and adds the interface's members with
/// VARO_DB_OBJECT_ON_SCHEMATIC_AND_IDBOBJECT() or VARO_DB_OBJECT_ON_SCHEMATIC_AND(SecondBase).

#include "ClassId.h"
#include "DbObjectUtils.h"
#include "IDbObject.h"
#include "DevServiceMacros.h"
#include "NdbClassSchema.h"
#include "NdbClassSchemaLibraryOfCode.h"
#include "NdbDataChangeUtils.h"
#include "NdbMap.h"
#include "NdbObject.h"
#include "NdbTypeInfoUtils.h"
#include "NdbVector.h"
#include "OwnerPtr.h"
#include "UniqueString.h"
#include "Utf8.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>

namespace varo
{
    /// Position of a property line in its class; selects the next declaration in the chain.
    template <int N>
    struct NdbPropertyIndex
    {
    };

    /// The notices sent before a property is written: validation, then the pre-change notice.
    inline void NdbAnnounceWrite(NdbObject* pObject)
    {
        NdbDataChangeUtils::ValidatePropertyChange(pObject);
        NdbDataChangeUtils::NotifyElementPreChange(pObject);
    }

    namespace detail
    {
        // Zeroes Size bytes at p as separate 16-byte stores: a small object is zeroed in a few
        // cycles, where one string instruction over it would take several times as long to start.
        template <size_t Size, size_t... I> inline void NdbZeroFill(char* p, std::index_sequence<I...>) noexcept
        {
            (std::memset(p + 16 * I, 0, 16), ...);
            std::memset(p + 16 * sizeof...(I), 0, Size % 16);
        }
        template <size_t Size> inline void NdbZeroFill(void* p) noexcept
        {
            if constexpr (Size <= 512)
                NdbZeroFill<Size>(static_cast<char*>(p), std::make_index_sequence<Size / 16>());
            else
                std::memset(p, 0, Size);
        }
    } // namespace detail

    /// Objects made by the database start zero-filled, so members that no constructor sets are 0.
    template <class T>
    T* NdbCreateZeroFilled()
    {
        static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__, "over-aligned persistent class");
        void* p = ::operator new(sizeof(T));
        detail::NdbZeroFill<sizeof(T)>(p);
        try
        {
            return ::new (p) T();
        }
        catch (...)
        {
            ::operator delete(p);
            throw;
        }
    }

    /// A zero-filled object as NdbCreateZeroFilled makes it, owned through a deleter in the same
    /// allocation (OwnerPtrBlockDeleter): the factory's objects cost one allocation each.
    template <class T>
    OwnerPtr<NdbObject> NdbCreateOwnedZeroFilled()
    {
        static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__, "over-aligned persistent class");
        using Deleter = OwnerPtrBlockDeleter<T>;
        constexpr size_t kOffset = (sizeof(T) + alignof(Deleter) - 1) / alignof(Deleter) * alignof(Deleter);
        void* p = ::operator new(kOffset + sizeof(Deleter));
        detail::NdbZeroFill<sizeof(T)>(p);
        T* pObject = nullptr;
        try
        {
            pObject = ::new (p) T();
        }
        catch (...)
        {
            ::operator delete(p);
            throw;
        }
        DeleterBase* pDeleter = ::new (static_cast<char*>(p) + kOffset) Deleter(pObject);
        return OwnerPtr<NdbObject>(pObject, pDeleter, OwnerPtrAdoptDeleter{});
    }

    /// How SetX__ takes its argument: owning pointers are moved in, everything else copied.
    template <class T>
    struct NdbPropertySetArg
    {
        /// The type.
        using type = const T&;
    };
    template <class T>
    struct NdbPropertySetArg<OwnerPtr<T>>
    {
        using type = OwnerPtr<T>&&;
    };

    template <class T>
    void NdbAssignProperty(T& member, const T& value)
    {
        if (&member != &value)
            member = value;
    }
    template <class T>
    void NdbAssignProperty(OwnerPtr<T>& member, OwnerPtr<T>&& value)
    {
        member = std::move(value);
    }

    inline std::wstring NdbShortClassName(const char* fullName)
    {
        const char* p = std::strrchr(fullName, ':');
        return Utf8::Widen(p ? p + 1 : fullName);
    }

    /// Declares a value or owning-pointer property; a kind the platform keeps as a raw pointer
    /// is a programming error here (only IElement* may be one, through the element-pointer line).
    template <class T>
    void NdbDeclareValueProperty(NdbClassSchema* pSchema, const std::wstring& name, uint32_t offset)
    {
        const NdbPropertySchemaType type = InferTypeAndAddPropertySchema<T>(
            pSchema, name, NdbPropertyTypeTraits<T>::TypeName(), offset, kNdbPropertyAttributes);
        if (type == NdbPropertySchemaType::RawPointer)
            VARO_ASSERT_MESSAGE(L"!\"Raw pointer as property who supports archive must be only varo::IDocument* or IElement*\"");
    }

    template <class T>
    void NdbDeclareElementPointerProperty(NdbClassSchema* pSchema, const std::wstring& name, uint32_t offset)
    {
        InferTypeAndAddPropertySchema<T>(pSchema, name, NdbPropertyTypeTraits<T>::TypeName(), offset,
                                         kNdbPropertyAttributes);
    }

    /// Containers go straight to the schema with their kind and codes 0, 0.
    template <class C>
    void NdbDeclareContainerProperty(NdbClassSchema* pSchema, const std::wstring& name, uint32_t offset)
    {
        if (NdbClassSchema::AddPropertySchema(C::kSchemaType, 0, 0, static_cast<uint32_t>(sizeof(C)), pSchema, name,
                                              NdbPropertyTypeTraits<C>::TypeName(), offset,
                                              kNdbPropertyAttributes) != NdbPropertySchemaType::Invalid)
            const_cast<NdbPropertySchema&>(pSchema->GetOwnPropertySchemas().back()).SetTypeOps(NdbPropertyTypeOpsOf<C>::Get());
    }
}

/// offsetof on a persistent class (not standard-layout: it has virtual functions). Supported by
/// every compiler we build with for classes without virtual bases. GCC and Clang warn about it
/// (-Winvalid-offsetof); the warning is silenced around the one statement that uses it, so a host
/// that defines a class in its own code needs no flag.
#define VARO_NDB_OFFSETOF_(Class, Member) static_cast<uint32_t>(offsetof(Class, Member))
#if defined(__GNUC__)
#define VARO_NDB_OFFSETOF_BEGIN_ _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Winvalid-offsetof\"")
#define VARO_NDB_OFFSETOF_END_ _Pragma("GCC diagnostic pop")
#else
#define VARO_NDB_OFFSETOF_BEGIN_
#define VARO_NDB_OFFSETOF_END_
#endif

/// Everything of a declared class except QueryObject.
#define VARO_DECLARE_DB_CLASS_NO_QUERY(FullName, ParentFullName, GuidText)                                   \
public:                                                                                                    \
    static constexpr bool kIsNdbDeclaredClass_ = true;                                                     \
    static const char* ClassType();                                                                        \
    static const ::varo::ClassId& GetClassId();                                                            \
    static std::wstring ClassShortName() { return ::varo::NdbShortClassName(#FullName); }                 \
    static ::varo::NdbClassSchema* ms_pNdbClassSchema;                                                     \
    static ::varo::NdbClassSchema* GetStaticClassSchema() { return ms_pNdbClassSchema; }                   \
    static ::varo::OwnerPtr<::varo::NdbObject> CreateNdbObject();                                          \
    static void AddNdbSchema();                                                                            \
    const char* ObjectKind() const override { return ClassType(); }                                        \
    const ::varo::NdbClassSchema* GetClassSchema() const override { return ms_pNdbClassSchema; }           \
    bool CheckClassInheritanceRelationship() const override { return true; }                               \
                                                                                                           \
private:                                                                                                   \
    using VaroThisClass_ = FullName;                                                                       \
    using VaroParentClass_ = ParentFullName;                                                               \
    static constexpr const char* VaroFullName_() { return #FullName; }                                    \
    static constexpr const char* VaroParentFullName_() { return #ParentFullName; }                        \
    static constexpr const wchar_t* VaroClassIdText_() { return L"" GuidText; }                            \
    template <int N>                                                                                       \
    static void AddNdbPropertyAt_(::varo::NdbClassSchema*, ::varo::NdbPropertyIndex<N>)                    \
    {                                                                                                      \
    }                                                                                                      \
    static constexpr int kVaroPropertyBase_ = __COUNTER__;

/// A declared class whose QueryObject answers for its own type text and asks its parent otherwise.
#define VARO_DECLARE_DB_CLASS(FullName, ParentFullName, GuidText)                                          \
    VARO_DECLARE_DB_CLASS_NO_QUERY(FullName, ParentFullName, GuidText)                                     \
public:                                                                                                    \
    const void* QueryObject(const char* classType) const override                                         \
    {                                                                                                      \
        if (!classType)                                                                                    \
            return nullptr;                                                                                \
        if (classType == ClassType())                                                                      \
            return this;                                                                                   \
        return VaroParentClass_::QueryObject(classType);                                                   \
    }                                                                                                      \
                                                                                                           \
private:

/// The second-base members of a class on NdbObjectSchematic and SecondBase, in the class (Scope
/// empty, Override "override") or out of line (Scope "Class::", Override empty): QueryObject
/// answering for the class itself, then through NdbObjectSchematic, then through SecondBase; and
/// the database's built-in class GUID, serialisation and clone behaviours.
#define VARO_DB_SECOND_BASE_MEMBERS_(Scope, Override, SecondBase)                                                      \
    const void* Scope QueryObject(const char* classType) const Override                                                \
    {                                                                                                                  \
        if (!classType)                                                                                                \
            return nullptr;                                                                                            \
        if (classType == ClassType())                                                                                  \
            return this;                                                                                               \
        if (const void* p = ::varo::NdbObjectSchematic::QueryObject(classType))                                        \
            return p;                                                                                                  \
        return SecondBase::QueryObject(classType);                                                                     \
    }                                                                                                                  \
    ::varo::GUID Scope GetClassGuid() const Override                                                                   \
    {                                                                                                                  \
        return ::varo::DbObjectUtils::GetClassGuidThroughBuiltInMethod(this);                                          \
    }                                                                                                                  \
    const ::varo::IDbObjectSerializationBehavior* Scope GetSerializationBehavior() const Override                      \
    {                                                                                                                  \
        return ::varo::DbObjectUtils::GetBuiltInSerializationBehavior(this);                                           \
    }                                                                                                                  \
    const ::varo::IDbObjectCloneBehavior* Scope GetCloneBehavior() const Override                                      \
    {                                                                                                                  \
        return ::varo::DbObjectUtils::GetBuiltInCloneBehavior(this);                                                   \
    }

/// In the body of a class on NdbObjectSchematic and SecondBase (IDbObject or a database interface
/// on it, such as IExternalObject), declared with VARO_DECLARE_DB_CLASS_NO_QUERY: the members its
/// second base needs (see VARO_DB_SECOND_BASE_MEMBERS_), so QueryObject answers for the class,
/// NdbObjectSchematic and every interface of SecondBase.
#define VARO_DB_OBJECT_ON_SCHEMATIC_AND(SecondBase)                                                                    \
public:                                                                                                                \
    VARO_DB_SECOND_BASE_MEMBERS_(, override, SecondBase)

/// The same for the class's most derived database interface, found through its DbInterface
/// (IDbObject::DbInterface and the ones of the interfaces on it): a class on NdbObjectSchematic
/// and IExternalObject answers for IExternalObject as well as IDbObject. A class on two such
/// interfaces does not compile with it (DbInterface is ambiguous): name its second base with
/// VARO_DB_OBJECT_ON_SCHEMATIC_AND.
#define VARO_DB_OBJECT_ON_SCHEMATIC_AND_IDBOBJECT() VARO_DB_OBJECT_ON_SCHEMATIC_AND(DbInterface)

/// The same members defined out of line, in a source file, for a class whose second base is
/// SecondBase (IDbObject or a platform interface on it) and which declares them in its header.
#define VARO_DEFINE_DB_OBJECT_SECOND_BASE_MEMBERS(Class, SecondBase) VARO_DB_SECOND_BASE_MEMBERS_(Class::, , SecondBase)

/// One link of the declaration chain: the declaration function of property Name and the overload
/// that the previous link calls to reach it. Both are templates so that their bodies (offsetof on
/// a class that is not standard-layout) are only instantiated by AddNdbSchema, in the module's
/// own sources, never in a host that includes the header.
#define VARO_DB_PROPERTY_LINK_(Name, Counter, DeclareCall)                                                             \
private:                                                                                                               \
    static constexpr int kVaroIndexOf##Name##_ = (Counter)-kVaroPropertyBase_;                                         \
    template <class VaroC_ = VaroThisClass_> static void AddNdb##Name##Property(::varo::NdbClassSchema* pSchema)       \
    {                                                                                                                  \
        VARO_NDB_OFFSETOF_BEGIN_                                                                                       \
        DeclareCall(pSchema, L"" #Name, VARO_NDB_OFFSETOF_(VaroC_, m_##Name));                                         \
        VARO_NDB_OFFSETOF_END_                                                                                         \
        AddNdbPropertyAt_(pSchema, ::varo::NdbPropertyIndex<kVaroIndexOf##Name##_ + 1>{});                             \
    }                                                                                                                  \
    template <class VaroC_ = VaroThisClass_>                                                                           \
    static void AddNdbPropertyAt_(::varo::NdbClassSchema* pSchema, ::varo::NdbPropertyIndex<kVaroIndexOf##Name##_>)    \
    {                                                                                                                  \
        AddNdb##Name##Property<VaroC_>(pSchema);                                                                       \
    }

#define VARO_DB_VALUE_ACCESSORS_(Type, Name)                                                               \
private:                                                                                                   \
    using VaroTypeOf##Name##_ = Type;                                                                      \
    using VaroSetArgOf##Name##_ = typename ::varo::NdbPropertySetArg<VaroTypeOf##Name##_>::type;           \
                                                                                                           \
protected:                                                                                                 \
    const VaroTypeOf##Name##_& Get##Name##__() const { return m_##Name; }                                  \
    VaroTypeOf##Name##_& Get##Name##FW__()                                                                 \
    {                                                                                                      \
        ::varo::NdbAnnounceWrite(this);                                                                    \
        return m_##Name;                                                                                   \
    }                                                                                                      \
    void Set##Name##__(VaroSetArgOf##Name##_ value)                                                        \
    {                                                                                                      \
        ::varo::NdbAnnounceWrite(this);                                                                    \
        ::varo::NdbAssignProperty(m_##Name, std::forward<VaroSetArgOf##Name##_>(value));                   \
        ::varo::NdbDataChangeUtils::NotifyElementPostChange(this);                                         \
    }

#define VARO_DB_PROPERTY_AT_(Type, Name, Counter)                                                          \
private:                                                                                                   \
    Type m_##Name{};                                                                                       \
    VARO_DB_PROPERTY_LINK_(Name, Counter, ::varo::NdbDeclareValueProperty<Type>)                           \
    VARO_DB_VALUE_ACCESSORS_(Type, Name)

/// A value, string, id or owning-pointer property.
#define VARO_DB_PROPERTY(Type, Name) VARO_DB_PROPERTY_AT_(Type, Name, __COUNTER__)

#define VARO_DB_ELEMENT_POINTER_PROPERTY_AT_(Name, Counter)                                                \
private:                                                                                                   \
    ::varo::IElement* m_##Name{};                                                                          \
    VARO_DB_PROPERTY_LINK_(Name, Counter, ::varo::NdbDeclareElementPointerProperty<::varo::IElement*>)     \
    VARO_DB_VALUE_ACCESSORS_(::varo::IElement*, Name)

/// A pointer to an element ("IElement*"), stored as the element's id; not owned.
#define VARO_DB_ELEMENT_POINTER_PROPERTY(Name) VARO_DB_ELEMENT_POINTER_PROPERTY_AT_(Name, __COUNTER__)

#define VARO_DB_CONTAINER_PROPERTY_AT_(ContainerType, Name, AsSuffix, Counter)                             \
private:                                                                                                   \
    using VaroContainerOf##Name##_ = ContainerType;                                                        \
    VaroContainerOf##Name##_ m_##Name{};                                                                   \
    VARO_DB_PROPERTY_LINK_(Name, Counter, ::varo::NdbDeclareContainerProperty<VaroContainerOf##Name##_>)   \
protected:                                                                                                 \
    decltype(auto) Get##Name##__() const { return m_##Name.Get(); }                                        \
    typename VaroContainerOf##Name##_::StdType& Get##Name##FW__()                                          \
    {                                                                                                      \
        ::varo::NdbAnnounceWrite(this);                                                                    \
        return m_##Name.GetFW();                                                                           \
    }                                                                                                      \
    const VaroContainerOf##Name##_& Get##Name##AsSuffix##__() const { return m_##Name; }                   \
    void Set##Name##__(const typename VaroContainerOf##Name##_::StdType& value)                            \
    {                                                                                                      \
        ::varo::NdbAnnounceWrite(this);                                                                    \
        m_##Name.AssignValue_DONT_USE(value); /* a container ignores its own value */                      \
        ::varo::NdbDataChangeUtils::NotifyElementPostChange(this);                                         \
    }

/// A vector container property of elements ElementType (records by value or OwnerPtr of records).
#define VARO_DB_VECTOR_PROPERTY(ElementType, Name)                                                         \
    VARO_DB_CONTAINER_PROPERTY_AT_(::varo::NdbVector<ElementType>, Name, AsNdbVector, __COUNTER__)

/// A map container property from KeyType to ValueType.
#define VARO_DB_MAP_PROPERTY(KeyType, ValueType, Name)                                                     \
    VARO_DB_CONTAINER_PROPERTY_AT_(VARO_NDB_MAP_TYPE_(KeyType, ValueType), Name, AsNdbMap, __COUNTER__)
#define VARO_NDB_MAP_TYPE_(KeyType, ValueType) ::varo::NdbMap<KeyType, ValueType>

/// Closes a class's property lines.
#define VARO_END_DB_PROPERTIES() private:

/// Out-of-line members of a declared class, each declared with Inline (empty or "inline").
#define VARO_DEFINE_DB_CLASS_MEMBERS_(Inline, Class, ModuleName, ModuleGroupGuid)                                      \
    Inline ::varo::NdbClassSchema* Class::ms_pNdbClassSchema = nullptr;                                                \
    Inline const char* Class::ClassType()                                                                              \
    {                                                                                                                  \
        static const char* const s_classType = ::varo::UniqueString::Find(VaroFullName_(), true);                      \
        return s_classType;                                                                                            \
    }                                                                                                                  \
    Inline const ::varo::ClassId& Class::GetClassId()                                                                  \
    {                                                                                                                  \
        static const ::varo::ClassId s_classId(VaroClassIdText_());                                                    \
        return s_classId;                                                                                              \
    }                                                                                                                  \
    Inline ::varo::OwnerPtr<::varo::NdbObject> Class::CreateNdbObject()                                                \
    {                                                                                                                  \
        return ::varo::NdbCreateOwnedZeroFilled<Class>();                                                              \
    }                                                                                                                  \
    Inline void Class::AddNdbSchema()                                                                                  \
    {                                                                                                                  \
        ::varo::NdbTypeInfoUtils::CheckDeclaredFullName(VaroFullName_(), typeid(VaroThisClass_));                      \
        ::varo::NdbTypeInfoUtils::CheckDeclaredFullName(VaroParentFullName_(), typeid(VaroParentClass_));              \
        const std::wstring& moduleName = (ModuleName);                                                                 \
        ms_pNdbClassSchema = ::varo::NdbClassSchemaLibraryOfCode::GetInstance()->CreateClassSchema(                    \
            VaroParentClass_::GetClassId(), GetClassId(), ::varo::Utf8::Widen(VaroParentFullName_()),                  \
            ClassShortName(), &Class::CreateNdbObject, (ModuleGroupGuid), moduleName,                                  \
            static_cast<uint32_t>(sizeof(Class)));                                                                     \
        AddNdbPropertyAt_(ms_pNdbClassSchema, ::varo::NdbPropertyIndex<1>{});                                          \
    }

/// Out-of-line members of a declared class; in exactly one source file of its module.
#define VARO_DEFINE_DB_CLASS(Class, ModuleName, ModuleGroupGuid)                                                       \
    VARO_DEFINE_DB_CLASS_MEMBERS_(, Class, ModuleName, ModuleGroupGuid)

/// The same members as inline definitions, for a class defined wholly in a header that several
/// source files include (each may include it; the program still has one schema and one class
/// type text). Place it after the class, in the header. Registering stays the module's job: call
/// Class::AddNdbSchema() once, from one source file, before the first object is stored or loaded.
/// The header belongs to one module: a Windows DLL does not share inline definitions with another,
/// so two modules that both include it would each have their own, unregistered, copy.
#define VARO_DEFINE_DB_CLASS_INLINE(Class, ModuleName, ModuleGroupGuid)                                                \
    VARO_DEFINE_DB_CLASS_MEMBERS_(inline, Class, ModuleName, ModuleGroupGuid)
