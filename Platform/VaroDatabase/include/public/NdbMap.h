#pragma once
/// \file
/// NdbMap<K, V>: the map container of declared properties. A database object around one
/// std::map<K, V> in ascending key order; records hand out the std::map, while the database
/// drives the container itself (element ids, copy, move, store, load, module groups).
///
/// Keys may be of kinds 1, 2, 3, 4, 5 and 7, values of kinds 1, 2, 3, 4, 5, 7, 8 and 9 (see
/// NdbPropertySerialize.h). Stored form: a container header (the entry count), then key and
/// value of each entry in key order, each as the element block of its kind.

#include "DbObjectUtils.h"
#include "DevServiceMacros.h"
#include "IDbObject.h"
#include "IDbObjectArchive.h"
#include "NdbArchiveBlockHeader.h"
#include "NdbClassSchema.h"
#include "NdbObject.h"
#include "NdbObjectContainer.h"
#include "NdbObjectCopyUtils.h"
#include "NdbObjectMemoryModel.h"
#include "NdbPropertySchemaType.h"
#include "NdbPropertySerialize.h"
#include "NdbReportElementIdHelper.h"
#include "OwnerPtr.h"
#include "Utf8.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace varo
{
    /// Whether container elements of type T can be copied: owning pointers cannot.
    template <class T>
    struct NdbIsCopyableElement
        : std::integral_constant<bool, std::is_copy_constructible<T>::value && std::is_copy_assignable<T>::value>
    {
    };
    template <class T>
    struct NdbIsCopyableElement<OwnerPtr<T>> : std::false_type
    {
    };

    namespace detail
    {
        /// Empty base that takes the copy operations away from containers of elements that
        /// cannot be copied, so that the container (and a record holding it) says so.
        template <bool Copyable>
        struct NdbContainerCopyGuard
        {
        };
        template <>
        struct NdbContainerCopyGuard<false>
        {
            NdbContainerCopyGuard() = default;
            NdbContainerCopyGuard(const NdbContainerCopyGuard&) = delete;
            NdbContainerCopyGuard& operator=(const NdbContainerCopyGuard&) = delete;
            NdbContainerCopyGuard(NdbContainerCopyGuard&&) = default;
            NdbContainerCopyGuard& operator=(NdbContainerCopyGuard&&) = default;
        };
    }

    template <class T>
    struct NdbContainerElementCopy
    {
        /// An independent copy of one element, for Clone. Owned objects that are database objects
        /// are copied through their class schemas (NdbObjectCopyUtils) and cast back to the
        /// element's type, other owned IDbObjects through their clone behaviours; a copy of
        /// another type, or an object that cannot be copied, gives an empty owner. A schematic
        /// object held by value is copied through its schema, then into the element with its copy
        /// constructor; when the schema copy fails (class not registered) the element is copied
        /// with the copy constructor alone rather than lost.
        static T Copy(const T& value)
        {
            constexpr NdbPropertySchemaType kind = NdbElementKindOf<T>;
            if constexpr (kind == NdbPropertySchemaType::OwnerPtr)
            {
                using Owned = typename detail::NdbOwnedType<T>::type;
                if (!value)
                    return T();
                OwnerPtr<NdbObject> copy = NdbObjectCopyUtils::CopyObject(value.get());
                return TransferOwnershipCast<Owned>(copy);
            }
            else if constexpr (kind == NdbPropertySchemaType::OwnerPtrToIDbObject)
            {
                using Owned = typename detail::NdbOwnedType<T>::type;
                if (!value)
                    return T();
                if (const NdbObject* pObject = QueryObjectAs<NdbObject>(value.get()))
                {
                    OwnerPtr<NdbObject> copy = NdbObjectCopyUtils::CopyObject(pObject);
                    return TransferOwnershipCast<Owned>(copy);
                }
                const IDbObjectCloneBehavior* pBehavior = value->GetCloneBehavior();
                if (!pBehavior)
                    return T();
                OwnerPtr<IDbObject> copy = pBehavior->Clone(*value);
                return TransferOwnershipCast<Owned>(copy);
            }
            else if constexpr (kind == NdbPropertySchemaType::SchematicObject)
            {
                OwnerPtr<NdbObject> copy = NdbObjectCopyUtils::CopyObject(&value);
                if (const T* pCopy = dynamic_cast<const T*>(copy.get()))
                    return T(*pCopy);
                return T(value);
            }
            else
            {
                return value;
            }
        }
    };

    /// A map property of a declared class (VARO_DB_MAP_PROPERTY): a std::map that the database stores, copies and
    /// upgrades with the object.
    template <class K, class V>
    class NdbMap final : public NdbObjectContainer,
                         private detail::NdbContainerCopyGuard<NdbIsCopyableElement<K>::value && NdbIsCopyableElement<V>::value>
    {
    public:
        /// The standard container inside.
        using StdType = std::map<K, V>;
        /// The property kind a map is stored as.
        static constexpr NdbPropertySchemaType kSchemaType = NdbPropertySchemaType::Map;

        NdbMap() = default;
        /// Copies have their own NdbObject base (NdbObject's copy starts fresh); not available
        /// when values are owning pointers.
        NdbMap(const NdbMap&) = default;
        /// Copies the content of the other object.
        NdbMap& operator=(const NdbMap&) = default;
        /// A move takes over every entry and leaves the source empty.
        NdbMap(NdbMap&& other) noexcept : NdbObjectContainer(), m_map(std::move(other.m_map)) { other.m_map.clear(); }
        /// Takes over the content of the other object.
        NdbMap& operator=(NdbMap&& other) noexcept
        {
            if (this != &other)
            {
                m_map = std::move(other.m_map);
                other.m_map.clear();
            }
            return *this;
        }

        /// The map.
        const StdType& Get() const { return m_map; }
        /// The fw.
        StdType& GetFW() { return m_map; }

        /// Replaces the entries by copies of value's. A map of owning pointers cannot be copied:
        /// it is then reported and left as it was.
        void AssignValue_DONT_USE(const StdType& value)
        {
            if constexpr (NdbIsCopyableElement<V>::value && NdbIsCopyableElement<K>::value)
            {
                if (&value != &m_map)
                    m_map = value;
            }
            else if (&value != &m_map)
                VARO_DEBUG_WARN(L"包含值为varo::OwnerPtr的map不支持直接赋值");
        }

        ~NdbMap() override = default;

        /// Values in key order; keys report nothing.
        void ReportElementIds(NdbElementIdSet* ids, NdbElementIdPaths* paths,
                              std::vector<std::wstring>* path) const override
        {
            if (!ids)
            {
                VARO_DEBUG_WARN(L"pModelIds不应该为空");
                return;
            }
            if (!DetectElementId())
                return;
            for (const auto& entry : m_map)
                ReportElementIdHelper<V>::ReportElementId(entry.second, ids, paths, path);
        }

        /// Values only, in place: keys never change, so the order stays.
        void ReplaceElementIds(const NdbElementIdReplacements& replacements) override
        {
            if (!DetectElementId())
                return;
            for (auto& entry : m_map)
                ReplaceElementIdHelper<V>::ReplaceElementId(entry.second, replacements);
        }

        /// True when the map has an entry and its values are of a kind that may hold ids.
        bool DetectElementId() const override
        {
            return !m_map.empty() && DetectElementIdHelper<V>::MayHoldElementIds(m_map.begin()->second);
        }

        /// The schema type.
        NdbPropertySchemaType GetSchemaType() const override { return kSchemaType; }

        OwnerPtr<NdbObject> Clone() const override
        {
            OwnerPtr<NdbMap> copy(new NdbMap());
            for (const auto& entry : m_map)
                copy->m_map.emplace_hint(copy->m_map.end(), NdbContainerElementCopy<K>::Copy(entry.first),
                                         NdbContainerElementCopy<V>::Copy(entry.second));
            return OwnerPtr<NdbObject>(std::move(copy));
        }

        void MoveFrom(OwnerPtr<NdbObject> other) override
        {
            // other is destroyed on return, with whatever it still holds.
            NdbMap* pOther = dynamic_cast<NdbMap*>(other.get());
            if (!pOther || pOther == this)
                return;
            m_map = std::move(pOther->m_map);
            pOther->m_map.clear();
        }

        bool IsEmpty() const override { return m_map.empty(); }
        uint64_t Serialize(IDbObjectArchive& archive, NdbSerializeCallback callback) const override
        {
            uint64_t written = NdbPropertySerializeUtils::SerializeContainerHeader(
                1, static_cast<uint64_t>(m_map.size()), kSchemaType, archive);
            const auto write = [&](const typename StdType::value_type& entry) {
                written += NdbPropertySerializeWithoutHeader<K>::Serialize(entry.first, archive, callback);
                written += NdbPropertySerializeWithoutHeader<V>::Serialize(entry.second, archive, callback);
            };
            if constexpr (std::is_same_v<K, std::wstring> && sizeof(wchar_t) == 2)
            {
                // Text keys are stored in code-point order, the map's own order where wchar_t is
                // 32 bits: a 16-bit map sorts a surrogate pair before U+E000 to U+FFFF, which
                // would make the stored bytes depend on the platform.
                std::vector<const typename StdType::value_type*> entries;
                entries.reserve(m_map.size());
                for (const auto& entry : m_map)
                    entries.push_back(&entry);
                std::stable_sort(entries.begin(), entries.end(),
                                 [](const auto* a, const auto* b) { return Utf8::CodePointLess(a->first, b->first); });
                for (const auto* entry : entries)
                    write(*entry);
            }
            else
            {
                for (const auto& entry : m_map)
                    write(entry);
            }
            return written;
        }

        /// Adds the stored pairs (children key, value, key, value, ...) to the map; entries already
        /// there stay, and a stored key replaces the value it had. A missing key or value node
        /// skips its pair, and so does a last key without a value node. An unsupported key kind is
        /// reported and the pair is kept under the default key (the empty text, or 0 for a 64-bit
        /// key: value-initialised, never indeterminate); an unsupported value kind is reported and
        /// the value stays at its default. A node that does not fit its element's type gives the
        /// reader's warning and leaves the element at its default. Every such refusal is counted
        /// (NdbObjectArchiveHelper), so the object being loaded fails rather than keep a default
        /// in place of a damaged entry. A key that the stored map holds twice keeps the later
        /// pair and gives one debug warning per load, so that the loss is not silent. Within a
        /// load every new entry is charged to its memory budget (NdbLoadBudgetScope) first.
        void NdbExtractObjectFromMemory(NdbObjectMemoryModelNode* node, unsigned int options) override
        {
            const NdbObjectMemoryModelGroupNode* pGroup = QueryObjectAs<NdbObjectMemoryModelGroupNode>(node);
            if (!pGroup)
            {
                if (NdbObjectArchiveHelper::NoteRefusedElement())
                    VARO_DEBUG_WARN(L"pMemGroupNode为空？");
                return;
            }
            const size_t count = pGroup->GetChildCount();
            // Entries that were there before this read are no repeats; only a map that was not
            // empty needs to remember which entries this read wrote.
            const bool startedEmpty = m_map.empty();
            std::set<const void*> written;
            for (size_t i = 0; i + 1 < count; i += 2)
            {
                const NdbObjectMemoryModelNode* pKeyNode = pGroup->GetChild(i);
                if (!pKeyNode)
                    continue;
                K key{};
                const NdbPropertySchemaType keyKind = pKeyNode->GetSchemaType();
                if (NdbIsStorableKeyKind(keyKind))
                    NdbPropertyUnserializeFromMemory<K>::Read(pKeyNode, key, options);
                else if (NdbObjectArchiveHelper::NoteRefusedElement())
                    VARO_DEBUG_WARN(L"NdbMap Key: 不支持存放的类型" + NdbPropertyUtils::SchemaTypeAsWString(keyKind));

                const NdbObjectMemoryModelNode* pValueNode = pGroup->GetChild(i + 1);
                if (!pValueNode)
                    continue;
                V value{};
                const NdbPropertySchemaType valueKind = pValueNode->GetSchemaType();
                if (NdbIsStorableElementKind(valueKind))
                    NdbPropertyUnserializeFromMemory<V>::Read(pValueNode, value, options);
                else if (NdbObjectArchiveHelper::NoteRefusedElement())
                    VARO_DEBUG_WARN(L"NdbMap Value: 不支持存放的类型" +
                                    NdbPropertyUtils::SchemaTypeAsWString(valueKind));

                auto found = m_map.find(key);
                if (found != m_map.end())
                {
                    const bool repeated = startedEmpty || !written.insert(&*found).second;
                    if (repeated && NdbObjectArchiveHelper::NoteRepeatedMapKey())
                        VARO_DEBUG_WARN(L"NdbMap: 存储的map中有重复的键，保留后一个值");
                    found->second = std::move(value);
                    continue;
                }
                // A map node: three links, colour, the entry, and the allocator's share.
                constexpr uint64_t kEntryBytes = 4 * sizeof(void*) + sizeof(K) + sizeof(V) + 16;
                if (!NdbObjectArchiveHelper::ChargeLoadBytes(startedEmpty ? kEntryBytes : 2 * kEntryBytes))
                    return;
                found = m_map.emplace_hint(m_map.upper_bound(key), std::move(key), std::move(value));
                if (!startedEmpty)
                    written.insert(&*found);
            }
        }

        /// As NdbExtractObjectFromMemory, for a map that starts empty. A key the stream holds
        /// twice makes the reader give up, so that the memory model's load gives its warning.
        bool NdbReadFromStream(NdbStreamReader& reader, uint64_t count) override
        {
            if (!m_map.empty())
                return reader.GiveUp();
            constexpr uint64_t kEntryBytes = 4 * sizeof(void*) + sizeof(K) + sizeof(V) + 16;
            for (uint64_t i = 0; i < count; ++i)
            {
                if (!NdbIsStorableKeyKind(reader.PeekKind()))
                    return reader.GiveUp();
                K key{};
                if (!NdbPropertyUnserializeFromStream<K>::Read(reader, key))
                    return false;
                V value{};
                if (!NdbPropertyUnserializeFromStream<V>::Read(reader, value))
                    return false;
                if (!reader.Charge(kEntryBytes))
                    return false;
                // Keys come in ascending order: each new one goes at the end.
                const size_t before = m_map.size();
                m_map.emplace_hint(m_map.end(), std::move(key), std::move(value));
                if (m_map.size() == before)
                    return reader.GiveUp();
            }
            return true;
        }

        /// Per entry in key order, the key's groups, then the value's; only objects held or owned
        /// add any.
        void CollectModuleGroups(NdbModuleGroupSet& groups) const override
        {
            for (const auto& entry : m_map)
            {
                NdbPropertySerialize<K>::CollectModuleGroups(entry.first, groups);
                NdbPropertySerialize<V>::CollectModuleGroups(entry.second, groups);
            }
        }

    private:
        StdType m_map;
    };

    /// "varo::NdbMap<" key "," value ">" with the element type names of the type table.
    template <class K, class V>
    struct NdbPropertyTypeTraits<NdbMap<K, V>>
    {
        static std::wstring TypeName()
        {
            return L"varo::NdbMap<" + NdbPropertyTypeTraits<K>::TypeName() + L"," + NdbPropertyTypeTraits<V>::TypeName() +
                   L">";
        }
        static constexpr NdbPropertySchemaType kSchemaType = NdbPropertySchemaType::Map;
        static constexpr IntOrFloatType kIntOrFloatType = 0;
        static constexpr IntBaseType kIntBaseType = 0;
    };
}
