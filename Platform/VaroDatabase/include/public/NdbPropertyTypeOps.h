#pragma once

#include "IDbObject.h"
#include "NdbObject.h"
#include "NdbObjectContainer.h"
#include "NdbStreamReader.h"
#include "OwnerPtr.h"

#include <type_traits>

namespace varo
{
    /// Per-type access to property members whose kind the engine cannot handle by bytes alone
    /// (objects held by value, owning pointers, containers). One static table per member type,
    /// attached to the property schema when the property is declared, so that the storage engine,
    /// copy and id utilities walk objects by offset without per-class code.
    struct NdbPropertyTypeOps
    {
        /// Kinds 4, 5, 10, 12: the member object itself. Kind 8: the owned object or null.
        /// Kind 9: the owned object seen as NdbObject when it is one, else null.
        NdbObject* (*getObject)(void* member);
        /// Kind 9: the owned object or null. Kind 8: the owned object seen as IDbObject or null.
        IDbObject* (*getDbObject)(void* member);
        /// Kinds 8, 9: takes object into the member (replacing what it held) when its dynamic
        /// type fits the member's pointee; false and object untouched otherwise.
        bool (*adoptObject)(void* member, OwnerPtr<NdbObject>& object);
        /// The adopt db object.
        bool (*adoptDbObject)(void* member, OwnerPtr<IDbObject>& object);
        /// Kinds 8, 9: empties the member. Kinds 10, 12: clears the container.
        void (*reset)(void* member);
        /// Kinds 10, 12: the member container itself, with no type query; null for other kinds.
        const NdbObjectContainer* (*getContainer)(const void* member);
        /// Kinds 8, 9: adoptObject for an object the one-pass load's reader has just made, cast
        /// through the reader (NdbStreamReader::CastOwned); null for other kinds.
        bool (*adoptLoadedObject)(void* member, OwnerPtr<NdbObject>& object, NdbStreamReader& reader);
    };

    template <class T, class Enable = void>
    struct NdbPropertyTypeOpsOf
    {
        static const NdbPropertyTypeOps* Get() { return nullptr; }
    };

    namespace detail
    {
        template <class T>
        NdbObject* AsNdbObject(T* p)
        {
            if constexpr (std::is_base_of<NdbObject, T>::value)
                return p;
            else
                return p ? QueryObjectAs<NdbObject>(static_cast<IDbObject*>(p)) : nullptr;
        }
        template <class T>
        IDbObject* AsDbObject(T* p)
        {
            if constexpr (std::is_base_of<IDbObject, T>::value)
                return p;
            else
                return p ? QueryObjectAs<IDbObject>(static_cast<NdbObject*>(p)) : nullptr;
        }
        template <class T, class S>
        bool Adopt(void* member, OwnerPtr<S>& object)
        {
            OwnerPtr<T> typed = TransferOwnershipCast<T>(object);
            if (!typed)
                return false;
            *static_cast<OwnerPtr<T>*>(member) = std::move(typed);
            return true;
        }
        template <class T>
        bool AdoptLoaded(void* member, OwnerPtr<NdbObject>& object, NdbStreamReader& reader)
        {
            OwnerPtr<T> typed = TransferOwnershipAs<T>(object, reader.CastOwned<T>(object.get()));
            if (!typed)
                return false;
            *static_cast<OwnerPtr<T>*>(member) = std::move(typed);
            return true;
        }
    }

    /// Objects held by value: schematic records, cloneables, containers.
    template <class T>
    struct NdbPropertyTypeOpsOf<T, std::enable_if_t<std::is_base_of<NdbObject, T>::value>>
    {
        static const NdbPropertyTypeOps* Get()
        {
            static const NdbPropertyTypeOps s_ops = {
                [](void* m) -> NdbObject* { return static_cast<T*>(m); },
                [](void* m) -> IDbObject* { return detail::AsDbObject(static_cast<T*>(m)); },
                nullptr,
                nullptr,
                [](void* m) {
                    if constexpr (std::is_base_of<NdbObjectContainer, T>::value)
                        static_cast<T*>(m)->GetFW().clear();
                },
                [](const void* m) -> const NdbObjectContainer* {
                    if constexpr (std::is_base_of<NdbObjectContainer, T>::value)
                        return static_cast<const T*>(m);
                    else
                    {
                        (void)m;
                        return nullptr;
                    }
                },
                nullptr,
            };
            return &s_ops;
        }
    };

    template <class T>
    struct NdbPropertyTypeOpsOf<OwnerPtr<T>>
    {
        static const NdbPropertyTypeOps* Get()
        {
            static const NdbPropertyTypeOps s_ops = {
                [](void* m) -> NdbObject* { return detail::AsNdbObject(static_cast<OwnerPtr<T>*>(m)->get()); },
                [](void* m) -> IDbObject* { return detail::AsDbObject(static_cast<OwnerPtr<T>*>(m)->get()); },
                [](void* m, OwnerPtr<NdbObject>& o) { return detail::Adopt<T>(m, o); },
                [](void* m, OwnerPtr<IDbObject>& o) { return detail::Adopt<T>(m, o); },
                [](void* m) { *static_cast<OwnerPtr<T>*>(m) = nullptr; },
                nullptr,
                [](void* m, OwnerPtr<NdbObject>& o, NdbStreamReader& r) { return detail::AdoptLoaded<T>(m, o, r); },
            };
            return &s_ops;
        }
    };
}
