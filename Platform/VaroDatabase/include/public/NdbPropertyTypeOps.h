#pragma once

#include "IDbObject.h"
#include "NdbObject.h"
#include "NdbObjectContainer.h"
#include "NdbStreamReader.h"
#include "OwnerPtr.h"

#include <type_traits>

namespace varo
{
    class IDbObjectArchive;
    class NdbObjectSchematic;

    /// How the storage engine may write a container property itself, with exactly the bytes the
    /// container's Serialize would write, instead of calling Serialize: a store of many small
    /// containers then spends no call per container and element on the way. A container type
    /// declares its form through its own NdbContainerStoreFormOf<C>; a container without one is
    /// always written through its Serialize. The engine reads the elements from ElementBytes(),
    /// which must be empty exactly when IsEmpty() is true.
    struct NdbContainerStoreForm
    {
        /// The layouts the engine writes.
        enum class Layout : uint8_t
        {
            /// The elements are plain values of elementSize bytes each, in the host's byte order
            /// (the engine writes this form only on little-endian hosts). They are stored as
            /// value blocks (codes intOrFloatType, intBaseType) of at most elementsPerBlock
            /// elements each, in order, with each block's body at an offset that is a multiple
            /// of alignment (0 or 1: unaligned); the container header counts the blocks.
            PackedValues = 1,
            /// The elements are owning pointers of elementSize bytes each; the container header
            /// counts them. An element whose ownedObject is not null is stored as an owner block
            /// of kind elementKind around that object; any other element is written by
            /// writeElement, as Serialize writes it.
            OwnedObjects = 2,
        };
        /// Which of the layouts.
        Layout layout;
        /// OwnedObjects: the owner kind of the elements (OwnerPtr or OwnerPtrToIDbObject).
        NdbPropertySchemaType elementKind;
        /// PackedValues: the codes of the value blocks.
        IntOrFloatType intOrFloatType;
        /// PackedValues: the codes of the value blocks.
        IntBaseType intBaseType;
        /// The bytes of one element in ElementBytes(); a form with 0 is not used.
        uint32_t elementSize;
        /// PackedValues: the alignment of each block's body (a power of two, at most 8; 0 or 1:
        /// none).
        uint32_t alignment;
        /// PackedValues: the most elements one value block holds (at least 1).
        uint64_t elementsPerBlock;
        /// OwnedObjects: the schematic object the element at element owns, or null when it owns
        /// nothing or an object that is not schematic.
        const NdbObjectSchematic* (*ownedObject)(const void* element);
        /// OwnedObjects: writes the element at element to archive as Serialize would (used for
        /// the elements ownedObject gives null for); the bytes written.
        uint64_t (*writeElement)(const void* element, IDbObjectArchive& archive);
    };

    /// The store form of container type C (see NdbContainerStoreForm): null, unless a
    /// definition of NdbContainerStoreFormOf for C itself gives one. The form must live as long as
    /// the program.
    template <class C, class Enable = void>
    struct NdbContainerStoreFormOf
    {
        /// Null: C is written through its Serialize.
        static constexpr const NdbContainerStoreForm* Get() { return nullptr; }
    };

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
        /// Kinds 10, 12: how the engine may write the container itself (NdbContainerStoreFormOf);
        /// null for other kinds and for containers written through their Serialize.
        const NdbContainerStoreForm* storeForm;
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
                NdbContainerStoreFormOf<T>::Get(),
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
                nullptr,
            };
            return &s_ops;
        }
    };
}
