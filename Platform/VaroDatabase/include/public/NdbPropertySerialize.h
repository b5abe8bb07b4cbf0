#pragma once
/// \file
/// Container elements by kind: writing one element to an archive (NdbPropertySerializeWithoutHeader),
/// reading one back from its memory-model node (NdbPropertyUnserializeFromMemory) and collecting the
/// module groups of the objects it holds (NdbPropertySerialize::CollectModuleGroups). The kind of an
/// element type is the one of the type table (NdbPropertyTypeTraits).
///
/// Element types by kind: 1 fixed-size values with a type-table entry (int64_t, ...), 2 ElementId,
/// 3 std::wstring, 4 declared schematic classes by value, 5 declared cloneable classes by value,
/// 7 IElement*, 8 OwnerPtr of a declared schematic class, 9 OwnerPtr of an IDbObject that is not an
/// NdbObject type (its object may still be one).

#include "DevServiceMacros.h"
#include "ElementId.h"
#include "IDbObject.h"
#include "IDbObjectArchive.h"
#include "NdbClassSchema.h"
#include "NdbDataInterface.h"
#include "NdbObject.h"
#include "NdbObjectArchiveHelper.h"
#include "NdbObjectContainer.h"
#include "NdbObjectMemoryModel.h"
#include "NdbPropertySchemaType.h"
#include "NdbPropertySerializeUtils.h"
#include "NdbReportElementIdHelper.h"
#include "NdbStreamReader.h"
#include "OwnerPtr.h"

#include <cstdint>
#include <string>
#include <type_traits>

namespace varo
{
    class IElement;

    /// The kinds a container can read a key (keys) or a value or vector element (elements) from.
    inline bool NdbIsStorableKeyKind(NdbPropertySchemaType kind)
    {
        switch (kind)
        {
        case NdbPropertySchemaType::Value:
        case NdbPropertySchemaType::ElementId:
        case NdbPropertySchemaType::WString:
        case NdbPropertySchemaType::SchematicObject:
        case NdbPropertySchemaType::CloneableObject:
        case NdbPropertySchemaType::RawPointer:
            return true;
        default:
            return false;
        }
    }
    inline bool NdbIsStorableElementKind(NdbPropertySchemaType kind)
    {
        return NdbIsStorableKeyKind(kind) || kind == NdbPropertySchemaType::OwnerPtr ||
               kind == NdbPropertySchemaType::OwnerPtrToIDbObject;
    }

    namespace detail
    {
        /// Text of the warning (and archive error) for an owned IDbObject that is a database
        /// object but has no class schema to be stored or described by.
        inline const wchar_t* NdbNonSchematicOwnedObjectText()
        {
            return L"OwnerPtr<IDbObject>指向的对象是NdbObject，但不是NdbObjectSchematic?";
        }

        template <class T>
        void NdbCheckElementType()
        {
            constexpr NdbPropertySchemaType kind = NdbElementKindOf<T>;
            static_assert(kind != NdbPropertySchemaType::RawPointer || std::is_same<T, IElement*>::value,
                          "the only raw pointer a container may hold is IElement*");
            if constexpr (kind == NdbPropertySchemaType::OwnerPtr)
                static_assert(std::is_base_of<NdbObjectSchematic, typename NdbOwnedType<T>::type>::value,
                              "an owned database object in a container must be a schematic object");
            if constexpr (kind == NdbPropertySchemaType::OwnerPtrToIDbObject)
                static_assert(std::is_base_of<IDbObject, typename NdbOwnedType<T>::type>::value,
                              "an owner of a non-database object in a container must own an IDbObject");
        }
    }

    template <class T>
    struct NdbPropertySerializeWithoutHeader
    {
        /// Writes value as one element block (two for a non-empty owner: its block header and the
        /// object) and returns the bytes written, as the last NdbPropertySerializeUtils call
        /// reports them. callback is this element's own copy.
        static uint64_t Serialize(const T& value, IDbObjectArchive& archive, NdbSerializeCallback callback)
        {
            detail::NdbCheckElementType<T>();
            using Traits = NdbPropertyTypeTraits<T>;
            constexpr NdbPropertySchemaType kind = Traits::kSchemaType;
            if constexpr (kind == NdbPropertySchemaType::Value)
            {
                return NdbPropertySerializeUtils::SerializeValue(static_cast<uint32_t>(sizeof(T)), Traits::kIntBaseType,
                                                                 Traits::kIntOrFloatType, kind, &value, archive,
                                                                 callback);
            }
            else if constexpr (kind == NdbPropertySchemaType::ElementId)
            {
                return NdbPropertySerializeUtils::SerializeElementId(static_cast<uint32_t>(sizeof(ElementId)),
                                                                     Traits::kIntBaseType, Traits::kIntOrFloatType,
                                                                     kind, value, archive, callback);
            }
            else if constexpr (kind == NdbPropertySchemaType::WString)
            {
                return NdbPropertySerializeUtils::SerializeWString(value, archive, callback);
            }
            else if constexpr (kind == NdbPropertySchemaType::SchematicObject)
            {
                return NdbPropertySerializeUtils::SerializeSchematicObject(value, archive, callback);
            }
            else if constexpr (kind == NdbPropertySchemaType::CloneableObject)
            {
                return NdbPropertySerializeUtils::SerializeCloneableObject(value, archive, callback);
            }
            else if constexpr (kind == NdbPropertySchemaType::RawPointer)
            {
                return NdbPropertySerializeUtils::SerializeRawPointer(value, archive, callback);
            }
            else if constexpr (kind == NdbPropertySchemaType::OwnerPtr)
            {
                // Block header, then the object, or the null marker for an empty owner.
                const NdbObjectSchematic* pObject = value.get();
                return NdbPropertySerializeUtils::SerializeOwnedSchematicObject(pObject, kind, archive, callback);
            }
            else
            {
                static_assert(kind == NdbPropertySchemaType::OwnerPtrToIDbObject, "a container cannot hold this type");
                // An empty owner is the null marker alone, without a block header.
                if (!value)
                    return NdbPropertySerializeUtils::SerializeRawPointer(nullptr, archive, callback);
                if (const NdbObjectSchematic* pSchematic = detail::NdbAsSchematic(value.get()))
                    return NdbPropertySerializeUtils::SerializeOwnedSchematicObject(pSchematic, kind, archive, callback);
                const NdbPropertySerializeUtils::BlockHandle handle =
                    NdbPropertySerializeUtils::SerializeBlockHeaderPlaceholder(archive);
                if (QueryObjectAs<NdbObject>(value.get()))
                {
                    // Nothing can describe the object. The reserved header stays unfilled, so
                    // the archive is failed too: bytes with an unfilled block must never be
                    // handed out as a stored object.
                    VARO_DEBUG_WARN(detail::NdbNonSchematicOwnedObjectText());
                    archive.SetError(detail::NdbNonSchematicOwnedObjectText());
                    return 0;
                }
                const uint64_t body = NdbPropertySerializeUtils::SerializeIDbObject(*value, archive, callback);
                return NdbPropertySerializeUtils::FillBackBlockHeader(handle, kind, body, archive);
            }
        }
    };

    template <class T>
    struct NdbPropertyUnserializeFromMemory
    {
        /// Reads value from pNode with the NdbObjectArchiveHelper reader of T's kind, which checks
        /// the node's kind and data length: a node that does not fit T gives that reader's warning
        /// and leaves value as it was. An owner also reads the bare null marker (the form of an
        /// empty owner of kind 9) as empty. Returns the reader's result.
        static bool Read(const NdbObjectMemoryModelNode* pNode, T& value, unsigned int options)
        {
            detail::NdbCheckElementType<T>();
            constexpr NdbPropertySchemaType kind = NdbElementKindOf<T>;
            if constexpr (kind == NdbPropertySchemaType::Value)
            {
                (void)options;
                return NdbObjectArchiveHelper::GetValueFromMemoryModel(pNode, value);
            }
            else if constexpr (kind == NdbPropertySchemaType::ElementId)
            {
                (void)options;
                return NdbObjectArchiveHelper::GetElementIdFromMemoryModel(pNode, value);
            }
            else if constexpr (kind == NdbPropertySchemaType::WString)
            {
                (void)options;
                return NdbObjectArchiveHelper::GetWStringFromMemoryModel(pNode, value);
            }
            else if constexpr (kind == NdbPropertySchemaType::SchematicObject)
            {
                return NdbObjectArchiveHelper::GetSchematicObjectFromMemoryModel(pNode, value, false, options);
            }
            else if constexpr (kind == NdbPropertySchemaType::CloneableObject)
            {
                return NdbObjectArchiveHelper::GetCloneableObjectFromMemoryModel(pNode, value, options);
            }
            else if constexpr (kind == NdbPropertySchemaType::RawPointer)
            {
                (void)options;
                return NdbObjectArchiveHelper::GetPointerFromMemoryModel(pNode, value);
            }
            else if constexpr (kind == NdbPropertySchemaType::OwnerPtr)
            {
                return NdbObjectArchiveHelper::GetOwnerPtrFromMemoryModel(pNode, value, options);
            }
            else
            {
                return NdbObjectArchiveHelper::GetOwnerPtrToIDbObjectFromMemoryModel(pNode, value, options);
            }
        }
    };

    template <class T>
    struct NdbPropertyUnserializeFromStream
    {
        /// Reads value from the next element block of the one-pass load (NdbStreamReader), with
        /// the same checks as NdbPropertyUnserializeFromMemory: a block that does not fit T makes
        /// the reader give up. An owner also reads the bare null marker as empty.
        static bool Read(NdbStreamReader& reader, T& value)
        {
            detail::NdbCheckElementType<T>();
            constexpr NdbPropertySchemaType kind = NdbElementKindOf<T>;
            if constexpr (kind == NdbPropertySchemaType::Value)
                return reader.ReadValue(&value, static_cast<uint32_t>(sizeof(T)));
            else if constexpr (kind == NdbPropertySchemaType::ElementId)
                return reader.ReadElementId(value);
            else if constexpr (kind == NdbPropertySchemaType::WString)
                return reader.ReadWString(value);
            else if constexpr (kind == NdbPropertySchemaType::SchematicObject)
                return reader.ReadSchematicObject(value);
            else if constexpr (kind == NdbPropertySchemaType::RawPointer)
                return reader.ReadPointer(value);
            else if constexpr (kind == NdbPropertySchemaType::OwnerPtr ||
                               kind == NdbPropertySchemaType::OwnerPtrToIDbObject)
            {
                OwnerPtr<NdbObject> object;
                if (!reader.ReadOwnedObject(object))
                    return false;
                if (!object)
                {
                    value = nullptr;
                    return true;
                }
                using Owned = typename detail::NdbOwnedType<T>::type;
                OwnerPtr<Owned> typed = TransferOwnershipAs<Owned>(object, reader.CastOwned<Owned>(object.get()));
                if (!typed)
                    return reader.GiveUp();
                value = std::move(typed);
                return true;
            }
            else
            {
                // Cloneables read themselves from the memory model only.
                (void)value;
                return reader.GiveUp();
            }
        }
    };

    template <class T>
    struct NdbPropertySerialize
    {
        /// Adds the module groups of the objects value holds or owns; values, ids, texts and raw
        /// pointers add nothing.
        static void CollectModuleGroups(const T& value, NdbModuleGroupSet& groups)
        {
            constexpr NdbPropertySchemaType kind = NdbElementKindOf<T>;
            if constexpr (kind == NdbPropertySchemaType::SchematicObject || kind == NdbPropertySchemaType::CloneableObject)
            {
                NdbDataInterface::CollectModuleGroupsOfNdbObject(&value, groups);
            }
            else if constexpr (kind == NdbPropertySchemaType::OwnerPtr)
            {
                if (value)
                    NdbDataInterface::CollectModuleGroupsOfNdbObject(value.get(), groups);
            }
            else if constexpr (kind == NdbPropertySchemaType::OwnerPtrToIDbObject)
            {
                if (!value)
                    return;
                const NdbObjectSchematic* pSchematic = detail::NdbAsSchematic(value.get());
                if (pSchematic)
                    NdbDataInterface::CollectModuleGroupsOfNdbObject(pSchematic, groups);
                else if (QueryObjectAs<NdbObject>(value.get()))
                    VARO_DEBUG_WARN(detail::NdbNonSchematicOwnedObjectText());
                // An object that is no database object has no class schema and so no module
                // group the database could name.
            }
            else
            {
                (void)value;
                (void)groups;
            }
        }
    };
}
