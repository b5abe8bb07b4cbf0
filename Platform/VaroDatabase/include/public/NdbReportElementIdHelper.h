#pragma once
/// \file
/// Element ids held by the elements of container properties, by element kind: reporting them,
/// replacing them, and whether an element type can hold any. The kind of an element type is the
/// one of the type table (NdbPropertyTypeTraits): element ids (2) are reported themselves;
/// schematic objects (4) and owned database objects (8) through their class schemas; owned
/// IDbObjects (9) through their schema when they are schematic, through their own operations when
/// they are cloneable; plain values (1), texts (3) and raw pointers (7) hold none.

#include "DevServiceMacros.h"
#include "ElementId.h"
#include "IDbObject.h"
#include "NdbClassSchema.h"
#include "NdbDataInterface.h"
#include "NdbObject.h"
#include "NdbObjectContainer.h"
#include "OwnerPtr.h"

#include <string>
#include <type_traits>
#include <vector>

namespace varo
{
    /// The kind an element of type T has in a container.
    template <class T>
    constexpr NdbPropertySchemaType NdbElementKindOf = NdbPropertyTypeTraits<T>::kSchemaType;

    namespace detail
    {
        template <class T>
        struct NdbOwnedType
        {
        };
        template <class T>
        struct NdbOwnedType<OwnerPtr<T>>
        {
            using type = T;
        };

        /// An owned IDbObject of a kind-9 element seen as the database object it may also be.
        template <class T>
        const NdbObjectSchematic* NdbAsSchematic(const T* p)
        {
            return QueryObjectAs<NdbObjectSchematic>(p);
        }
        template <class T>
        NdbObjectSchematic* NdbAsSchematic(T* p)
        {
            return QueryObjectAs<NdbObjectSchematic>(p);
        }
        template <class T>
        const NdbObjectCloneable* NdbAsCloneable(const T* p)
        {
            return QueryObjectAs<NdbObjectCloneable>(p);
        }
        template <class T>
        NdbObjectCloneable* NdbAsCloneable(T* p)
        {
            return QueryObjectAs<NdbObjectCloneable>(p);
        }

        inline void NdbReportOneElementId(const ElementId& id, NdbElementIdSet& ids, NdbElementIdPaths* paths,
                                          const std::vector<std::wstring>* path)
        {
            ids.insert(id);
            // emplace keeps the path of the first report of an id.
            if (paths && path)
                paths->emplace(id, *path);
        }
    }

    template <class T>
    struct ReportElementIdHelper
    {
        /// Adds the element ids value holds to ids (and, with paths and path, the path of each id
        /// seen for the first time). A null ids is reported ("pElementIds不应该为空") and nothing
        /// else happens.
        static void ReportElementId(const T& value, NdbElementIdSet* ids, NdbElementIdPaths* paths,
                                    std::vector<std::wstring>* path)
        {
            if (!ids)
            {
                VARO_DEBUG_WARN(L"pElementIds不应该为空");
                return;
            }
            constexpr NdbPropertySchemaType kind = NdbElementKindOf<T>;
            if constexpr (kind == NdbPropertySchemaType::ElementId)
            {
                detail::NdbReportOneElementId(value, *ids, paths, path);
            }
            else if constexpr (kind == NdbPropertySchemaType::SchematicObject)
            {
                NdbDataInterface::GetReferencedElementIds(&value, ids, paths, path);
            }
            else if constexpr (kind == NdbPropertySchemaType::CloneableObject)
            {
                value.ReportElementIds(ids, paths, path);
            }
            else if constexpr (kind == NdbPropertySchemaType::OwnerPtr)
            {
                if (value)
                    NdbDataInterface::GetReferencedElementIds(value.get(), ids, paths, path);
            }
            else if constexpr (kind == NdbPropertySchemaType::OwnerPtrToIDbObject)
            {
                if (!value)
                    return;
                if (const NdbObjectSchematic* pSchematic = detail::NdbAsSchematic(value.get()))
                    NdbDataInterface::GetReferencedElementIds(pSchematic, ids, paths, path);
                else if (const NdbObjectCloneable* pCloneable = detail::NdbAsCloneable(value.get()))
                    pCloneable->ReportElementIds(ids, nullptr, nullptr);
            }
            else
            {
                // Plain values, texts and raw pointers hold no element ids.
                (void)value;
                (void)paths;
                (void)path;
            }
        }
    };

    template <class T>
    struct ReplaceElementIdHelper
    {
        /// Rewrites every element id of value that is a key of replacements, in place.
        static void ReplaceElementId(T& value, const NdbElementIdReplacements& replacements)
        {
            constexpr NdbPropertySchemaType kind = NdbElementKindOf<T>;
            if constexpr (kind == NdbPropertySchemaType::ElementId)
            {
                const auto it = replacements.find(value);
                if (it != replacements.end())
                    value = it->second;
            }
            else if constexpr (kind == NdbPropertySchemaType::SchematicObject)
            {
                NdbDataInterface::ReplaceElementIds(&value, replacements);
            }
            else if constexpr (kind == NdbPropertySchemaType::CloneableObject)
            {
                value.ReplaceElementIds(replacements);
            }
            else if constexpr (kind == NdbPropertySchemaType::OwnerPtr)
            {
                // An empty owner holds nothing to replace.
                if (value)
                    NdbDataInterface::ReplaceElementIds(value.get(), replacements);
            }
            else if constexpr (kind == NdbPropertySchemaType::OwnerPtrToIDbObject)
            {
                if (!value)
                    return;
                if (NdbObjectSchematic* pSchematic = detail::NdbAsSchematic(value.get()))
                    NdbDataInterface::ReplaceElementIds(pSchematic, replacements);
                else if (NdbObjectCloneable* pCloneable = detail::NdbAsCloneable(value.get()))
                    pCloneable->ReplaceElementIds(replacements);
            }
            else
            {
                (void)value;
                (void)replacements;
            }
        }
    };

    template <class T>
    struct DetectElementIdHelper
    {
        /// Whether a container whose first element is first may hold element ids. Ids, cloneables
        /// and owned objects are taken to hold ids (whatever the owner holds, even nothing); a
        /// schematic object held by value answers through its class schema, which is the same
        /// for every element of the container; the other kinds never hold ids.
        static bool MayHoldElementIds(const T& first)
        {
            constexpr NdbPropertySchemaType kind = NdbElementKindOf<T>;
            if constexpr (kind == NdbPropertySchemaType::SchematicObject)
                return NdbDataInterface::DetectElementId(&first);
            else
            {
                (void)first;
                return kind == NdbPropertySchemaType::ElementId || kind == NdbPropertySchemaType::CloneableObject ||
                       kind == NdbPropertySchemaType::OwnerPtr || kind == NdbPropertySchemaType::OwnerPtrToIDbObject;
            }
        }
    };
}
