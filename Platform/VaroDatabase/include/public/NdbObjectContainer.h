#pragma once

#include "ElementId.h"
#include "GuidUtils.h"
#include "NdbObject.h"
#include "NdbPropertySchemaType.h"
#include "OwnerPtr.h"
#include "VaroDatabaseExport.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace varo
{
    class IDbObjectArchive;
    class NdbObjectMemoryModelNode;
    class NdbStreamReader;

    using NdbElementIdSet = std::set<ElementId>;
    using NdbElementIdPaths = std::unordered_map<ElementId, std::vector<std::wstring>, ElementIdHash>;
    using NdbElementIdReplacements = std::unordered_map<ElementId, ElementId, ElementIdHash>;
    using NdbSerializeCallback = std::function<int(int)>;
    using NdbModuleGroupSet = std::set<GUID, GuidComparer>;

    /// A piece of memory that holds a container's elements: where it starts, how many bytes.
    struct NdbElementBytes
    {
        /// The p first.
        const void* pFirst = nullptr;
        /// The size.
        size_t size = 0;
    };

    /// Bases of the objects that live inside a declared property and store themselves: containers
    /// (vector, map) and cloneable objects.
    class VARO_DATABASE_API NdbObjectContainer : public NdbObject
    {
    public:
        NdbObjectContainer() noexcept = default;
        /// A copy of the other object.
        NdbObjectContainer(const NdbObjectContainer&) noexcept = default;
        /// Copies the content of the other object.
        NdbObjectContainer& operator=(const NdbObjectContainer&) noexcept = default;

        /// The interned class type text of this class, for QueryObject and QueryObjectAs.
        static const char* ClassType();
        /// The class type text of the object's own class.
        const char* ObjectKind() const override;
        const void* QueryObject(const char* classType) const override;

        ~NdbObjectContainer() override = default;
        /// Adds every element id the container holds to ids; with paths and path, records the
        /// property path of each id the first time it is seen.
        virtual void ReportElementIds(NdbElementIdSet* ids, NdbElementIdPaths* paths,
                                      std::vector<std::wstring>* path) const = 0;
        /// Replaces element ids of the elements as replacements says.
        virtual void ReplaceElementIds(const NdbElementIdReplacements& replacements) = 0;
        /// Whether the container may hold element ids at all.
        virtual bool DetectElementId() const = 0;
        /// The schema type.
        virtual NdbPropertySchemaType GetSchemaType() const = 0;
        /// A deep, independent copy.
        virtual OwnerPtr<NdbObject> Clone() const = 0;
        /// Takes over the elements of other when it is a container of the same type; other is
        /// destroyed in any case.
        virtual void MoveFrom(OwnerPtr<NdbObject> other) = 0;
        /// Writes the container's block body; returns the number of bytes written.
        virtual uint64_t Serialize(IDbObjectArchive& archive, NdbSerializeCallback callback) const = 0;
        /// Fills the container from the memory-model group node of a stored container.
        virtual void NdbExtractObjectFromMemory(NdbObjectMemoryModelNode* node, unsigned int options) = 0;
        /// Fills the container straight from the stored bytes in the one-pass load: count
        /// elements (a map: count key and value pairs) through reader, as NdbExtractObjectFromMemory
        /// would take them from their nodes. False once the reader has given up. The default gives
        /// up, so the load of a container that does not read itself from bytes takes the memory
        /// model.
        virtual bool NdbReadFromStream(NdbStreamReader& reader, uint64_t count);
        /// Adds the module groups of the classes of the elements to groups.
        virtual void CollectModuleGroups(NdbModuleGroupSet& groups) const = 0;
        /// Where the elements lie when they lie in one piece, as a vector's do: a store fetches
        /// them into the cache while it writes the properties before the container. Empty when
        /// there are none or they are not in one piece.
        virtual NdbElementBytes ElementBytes() const { return NdbElementBytes(); }
        /// True when the container holds nothing and so stores as its Serialize would write an
        /// empty container: a header of version 1, no elements, and the kind of the property that
        /// holds it. A store then writes that block itself. The default, false, always serialises.
        virtual bool IsEmpty() const { return false; }
    };

    /// An object held by value in a property that copies, stores and loads itself.
    class VARO_DATABASE_API NdbObjectCloneable : public NdbObject
    {
    public:
        NdbObjectCloneable() noexcept = default;
        /// A copy of the other object.
        NdbObjectCloneable(const NdbObjectCloneable&) noexcept = default;
        /// Copies the content of the other object.
        NdbObjectCloneable& operator=(const NdbObjectCloneable&) noexcept = default;

        /// The interned class type text of this class, for QueryObject and QueryObjectAs.
        static const char* ClassType();
        /// The class type text of the object's own class.
        const char* ObjectKind() const override;
        const void* QueryObject(const char* classType) const override;

        ~NdbObjectCloneable() override = default;
        /// Adds the element ids the elements hold to ids (and their property paths to paths when not null).
        virtual void ReportElementIds(NdbElementIdSet* ids, NdbElementIdPaths* paths,
                                      std::vector<std::wstring>* path) const = 0;
        /// Replaces element ids of the elements as replacements says.
        virtual void ReplaceElementIds(const NdbElementIdReplacements& replacements) = 0;
        /// Makes this object a copy of other (same dynamic type); false when the types differ.
        virtual bool AssignFrom(const NdbObjectCloneable& other) = 0;
        /// Writes the container's block to archive; the number of bytes written.
        virtual uint64_t Serialize(IDbObjectArchive& archive, NdbSerializeCallback callback) const = 0;
        /// Reads the elements from the memory model node node.
        virtual void NdbExtractObjectFromMemory(NdbObjectMemoryModelNode* node, unsigned int options) = 0;
    };
}
