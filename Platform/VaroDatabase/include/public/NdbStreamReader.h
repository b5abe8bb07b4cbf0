#pragma once

#include "ElementId.h"
#include "NdbObject.h"
#include "NdbPropertySchemaType.h"
#include "NdbSharedBytes.h"
#include "OwnerPtr.h"
#include "VaroDatabaseExport.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <typeinfo>

namespace varo
{
    class IDbObject;
    class IElement;
    class NdbObjectSchematic;

    /// The one-pass load: stored bytes read straight into objects, without a memory model. A load
    /// takes it when the stream's class dictionary describes every class exactly as this code declares
    /// it at its current version (so no upgrade runs and every stored property is a declared one, in
    /// declaration order). The reader checks each block as the two-pass parser does and charges what
    /// the two-pass load would charge, its memory model included; at the first thing it does not
    /// take as it is (a damaged block, a value of the wrong kind or size, a limit, a repeated map
    /// key, a container or object kind it does not read) it gives up without a report, and the load
    /// runs again through the memory model, which refuses or reads the stream with its own errors and
    /// warnings. A stream therefore loads to the same object, or fails with the same error, on both
    /// paths.
    ///
    /// Containers read their elements through the reader (NdbObjectContainer::NdbReadFromStream,
    /// NdbPropertyUnserializeFromStream); after a false result they return at once. Containers of
    /// packed values may keep them in the load's shared blocks, or where they lie in a shared input
    /// (ShareValueBytes), instead of allocating room of their own.
    class VARO_DATABASE_API NdbStreamReader
    {
    public:
        NdbStreamReader(const NdbStreamReader&) = delete;
        NdbStreamReader& operator=(const NdbStreamReader&) = delete;

        /// The next element block as a value of its kind. False (the reader has given up) when
        /// the block is not of that kind or length.
        bool ReadValue(void* pValue, uint32_t size);
        /// Reads an element id; false on cut bytes.
        bool ReadElementId(ElementId& id);
        /// Reads a text (UTF-8 with its length); false on cut or malformed bytes.
        bool ReadWString(std::wstring& text);
        /// An element pointer: the stored id resolved through the load's resolver.
        bool ReadPointer(IElement*& pElement);
        /// An object block of object's own class, into object.
        bool ReadSchematicObject(NdbObjectSchematic& object);
        /// An owning-pointer block (kind 8 or 9) or the bare null marker: the object made by its
        /// stored class, or empty.
        bool ReadOwnedObject(OwnerPtr<NdbObject>& object);
        /// pObject (an object ReadOwnedObject gave) as another type of its: cast (a dynamic cast
        /// to that type, as a void pointer to it) applied to pObject, or null when it is no such
        /// type. The answer for the object the reader made last is remembered for its class and
        /// target, so that the other objects of that class are cast without a type query.
        void* CastOwnedObject(NdbObject* pObject, const std::type_info& target, void* (*cast)(NdbObject*));
        /// pObject (an object ReadOwnedObject gave) as a T, or null when it is none: CastOwnedObject
        /// with a dynamic cast to T.
        template <class T>
        T* CastOwned(NdbObject* pObject)
        {
            return static_cast<T*>(
                CastOwnedObject(pObject, typeid(T), [](NdbObject* p) -> void* { return dynamic_cast<T*>(p); }));
        }
        /// The bytes of the next plain value block (never empty), for containers that keep
        /// values packed.
        bool ReadValueBytes(const char*& pData, uint64_t& length);
        /// The kind of the next block, without reading it (Invalid when no block header fits).
        NdbPropertySchemaType PeekKind() const;
        /// Where the length bytes of a value block just read (pData, in the stream) can be kept
        /// for the objects of the load, aligned to alignment (a power of two, at most 16); holder
        /// then refers to the block they lie in. When the caller shares the buffer the stream
        /// lies in (NdbLoadOptions::sharedSource), bytes aligned there stay where they are, and
        /// the load's objects keep that buffer. Otherwise they are copied into the load's current
        /// shared block, 16-byte aligned; such a block is sized from what is left of the stream,
        /// at most kSharedBlockBytes unless one copy needs more. Null, with nothing kept, when
        /// neither applies (a stream of less than kSharedStreamBytes: a few values are kept better
        /// by their objects themselves).
        const char* ShareValueBytes(const char* pData, size_t length, size_t alignment, NdbSharedBytes& holder);
        /// The most bytes a shared block of a load takes, unless one value needs more (ShareValueBytes).
        static constexpr size_t kSharedBlockBytes = size_t(1) << 20;
        /// The shortest stream whose values ShareValueBytes keeps in shared blocks.
        static constexpr size_t kSharedStreamBytes = size_t(256) << 10;

        /// What a container will allocate, as the two-pass load charges it; false (given up) past
        /// the load's budget.
        bool Charge(uint64_t bytes);
        /// Gives up: the load falls back to the two-pass path. Always false.
        bool GiveUp();

    private:
        friend class NdbOnePassLoad;
        struct State;
        explicit NdbStreamReader(State& state) : m_state(state) {}
        ~NdbStreamReader() = default;
        State& m_state;
    };
}
