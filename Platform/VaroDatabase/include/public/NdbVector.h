#pragma once
/// \file
/// NdbVector<T>: the sequence container of declared properties. A database object around one
/// std::vector<T> in insertion order; records hand out the std::vector, while the database drives
/// the container itself. It shares the element machinery of NdbMap (kinds, id reporting,
/// serialisers, readers, copies).
///
/// Elements may be of kinds 1, 2, 3, 4, 5, 7, 8 and 9. Stored form: a container header (the element
/// count), then every element in index order as the element block of its kind.

#include "DevServiceMacros.h"
#include "IDbObjectArchive.h"
#include "NdbArchiveBlockHeader.h"
#include "NdbClassSchema.h"
#include "NdbMap.h"
#include "NdbObject.h"
#include "NdbObjectContainer.h"
#include "NdbObjectMemoryModel.h"
#include "NdbPropertySchemaType.h"
#include "NdbPropertySerialize.h"
#include "NdbReportElementIdHelper.h"
#include "OwnerPtr.h"

#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace varo
{
    /// A vector property of a declared class (VARO_DB_VECTOR_PROPERTY): a std::vector that the database stores, copies
    /// and upgrades with the object.
    template <class T>
    class NdbVector final : public NdbObjectContainer, private detail::NdbContainerCopyGuard<NdbIsCopyableElement<T>::value>
    {
    public:
        /// The standard container inside.
        using StdType = std::vector<T>;
        /// The property kind a vector is stored as.
        static constexpr NdbPropertySchemaType kSchemaType = NdbPropertySchemaType::Vector;

        NdbVector() = default;
        /// Element by element with the element's copy operations; not available for owning
        /// pointers.
        NdbVector(const NdbVector&) = default;
        /// Copies the content of the other object.
        NdbVector& operator=(const NdbVector&) = default;
        /// A move takes over every element and leaves the source empty.
        NdbVector(NdbVector&& other) noexcept : NdbObjectContainer(), m_vector(std::move(other.m_vector))
        {
            other.m_vector.clear();
        }
        /// Takes over the content of the other object.
        NdbVector& operator=(NdbVector&& other) noexcept
        {
            if (this != &other)
            {
                m_vector = std::move(other.m_vector);
                other.m_vector.clear();
            }
            return *this;
        }

        /// The vector.
        const StdType& Get() const { return m_vector; }
        /// The fw.
        StdType& GetFW() { return m_vector; }

        /// Replaces the elements by copies of value's. A vector of owning pointers cannot be
        /// copied: it is then reported and left as it was.
        void AssignValue_DONT_USE(const StdType& value)
        {
            if constexpr (NdbIsCopyableElement<T>::value)
            {
                if (&value != &m_vector)
                    m_vector = value;
            }
            else if (&value != &m_vector)
                VARO_DEBUG_WARN(L"包含varo::OwnerPtr的vector不支持直接赋值");
        }

        ~NdbVector() override = default;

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
            for (const T& element : m_vector)
                ReportElementIdHelper<T>::ReportElementId(element, ids, paths, path);
        }

        /// In place, in index order; the vector keeps its elements and order. Empty owners are
        /// passed over.
        void ReplaceElementIds(const NdbElementIdReplacements& replacements) override
        {
            if (!DetectElementId())
                return;
            for (T& element : m_vector)
                ReplaceElementIdHelper<T>::ReplaceElementId(element, replacements);
        }

        /// True when the vector has an element and its elements are of a kind that may hold ids;
        /// for records held by value the first element's class schema answers.
        bool DetectElementId() const override
        {
            return !m_vector.empty() && DetectElementIdHelper<T>::MayHoldElementIds(m_vector.front());
        }

        /// The schema type.
        NdbPropertySchemaType GetSchemaType() const override { return kSchemaType; }

        OwnerPtr<NdbObject> Clone() const override
        {
            OwnerPtr<NdbVector> copy(new NdbVector());
            copy->m_vector.reserve(m_vector.size());
            for (const T& element : m_vector)
                copy->m_vector.push_back(NdbContainerElementCopy<T>::Copy(element));
            return OwnerPtr<NdbObject>(std::move(copy));
        }

        void MoveFrom(OwnerPtr<NdbObject> other) override
        {
            // other is destroyed on return, with whatever it still holds.
            NdbVector* pOther = dynamic_cast<NdbVector*>(other.get());
            if (!pOther || pOther == this)
                return;
            m_vector = std::move(pOther->m_vector);
            pOther->m_vector.clear();
        }

        NdbElementBytes ElementBytes() const override
        {
            // A vector of bool packs its bits and has no element storage to hand out.
            if constexpr (std::is_same<T, bool>::value)
                return NdbElementBytes();
            else
                return NdbElementBytes{m_vector.data(), m_vector.size() * sizeof(T)};
        }
        bool IsEmpty() const override { return m_vector.empty(); }
        uint64_t Serialize(IDbObjectArchive& archive, NdbSerializeCallback callback) const override
        {
            uint64_t written = NdbPropertySerializeUtils::SerializeContainerHeader(
                1, static_cast<uint64_t>(m_vector.size()), kSchemaType, archive);
            constexpr NdbPropertySchemaType kElementKind = NdbElementKindOf<T>;
            if constexpr (kElementKind == NdbPropertySchemaType::OwnerPtr ||
                          kElementKind == NdbPropertySchemaType::OwnerPtrToIDbObject)
            {
                // A schematic object is written straight as its owner block (the callback is
                // not copied per element); anything else through the element's own serialiser.
                for (const T& element : m_vector)
                {
                    if (const NdbObjectSchematic* pObject = AsSchematic(element.get()))
                        written += NdbPropertySerializeUtils::SerializeOwnedSchematicObject(pObject, kElementKind,
                                                                                            archive, callback);
                    else
                        written += NdbPropertySerializeWithoutHeader<T>::Serialize(element, archive, callback);
                }
            }
            else
            {
                for (const T& element : m_vector)
                    written += NdbPropertySerializeWithoutHeader<T>::Serialize(element, archive, callback);
            }
            return written;
        }

        /// Resizes the vector to the group node's child count (surplus elements destroyed, new
        /// ones default; within a load only as far as its memory budget allows), then child i
        /// fills element i. A missing child leaves its element as it is; a child of an unsupported
        /// kind is reported and leaves it too. A node that does not fit the element type gives the
        /// reader's warning and leaves the element as it was. Every such refusal is counted
        /// (NdbObjectArchiveHelper), so the object being loaded fails rather than keep a default
        /// in place of a damaged element.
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
            // Within a load the room for the elements is charged to its memory budget before it
            // is made (NdbLoadBudgetScope): a stream of small or empty element blocks must not
            // make a vector of large defaults beyond what the input pays for.
            if (count > m_vector.size() &&
                !NdbObjectArchiveHelper::ChargeLoadBytes(uint64_t(count - m_vector.size()) * sizeof(T) + 16))
                return;
            m_vector.resize(count);
            for (size_t i = 0; i < count; ++i)
            {
                const NdbObjectMemoryModelNode* pChild = pGroup->GetChild(i);
                if (!pChild)
                    continue;
                const NdbPropertySchemaType kind = pChild->GetSchemaType();
                if (NdbIsStorableElementKind(kind))
                    NdbPropertyUnserializeFromMemory<T>::Read(pChild, m_vector[i], options);
                else if (NdbObjectArchiveHelper::NoteRefusedElement())
                    VARO_DEBUG_WARN(L"NdbVector: 不支持存放的类型" + NdbPropertyUtils::SchemaTypeAsWString(kind));
            }
        }

        /// As NdbExtractObjectFromMemory: the vector takes count elements (charged first), then
        /// element i is read from the i-th block.
        bool NdbReadFromStream(NdbStreamReader& reader, uint64_t count) override
        {
            if (count > m_vector.size() && !reader.Charge(uint64_t(count - m_vector.size()) * sizeof(T) + 16))
                return false;
            m_vector.resize(static_cast<size_t>(count));
            for (T& element : m_vector)
            {
                if (!NdbPropertyUnserializeFromStream<T>::Read(reader, element))
                    return false;
            }
            return true;
        }

        /// Adds the module groups of the classes of the elements to groups.
        void CollectModuleGroups(NdbModuleGroupSet& groups) const override
        {
            for (const T& element : m_vector)
                NdbPropertySerialize<T>::CollectModuleGroups(element, groups);
        }

    private:
        // An owned element as the schematic object it is stored as, or null (then the element's
        // own serialiser writes it: the null marker, or the refusal of what cannot be stored).
        template <class P> static const NdbObjectSchematic* AsSchematic(const P* p)
        {
            if constexpr (std::is_base_of<NdbObjectSchematic, P>::value)
                return p;
            else
                return detail::NdbAsSchematic(p);
        }

        StdType m_vector;
    };

    /// The store form of a vector of plain values (not bool, whose bits are packed): one value
    /// block per element, as Serialize writes them.
    template <class T>
    struct NdbContainerStoreFormOf<NdbVector<T>, std::enable_if_t<NdbElementKindOf<T> == NdbPropertySchemaType::Value &&
                                                                  !std::is_same<T, bool>::value>>
    {
        /// The form (see NdbContainerStoreForm::Layout::PackedValues).
        static const NdbContainerStoreForm* Get()
        {
            static constexpr NdbContainerStoreForm s_form = {NdbContainerStoreForm::Layout::PackedValues,
                                                             NdbPropertySchemaType::Value,
                                                             NdbPropertyTypeTraits<T>::kIntOrFloatType,
                                                             NdbPropertyTypeTraits<T>::kIntBaseType,
                                                             static_cast<uint32_t>(sizeof(T)),
                                                             0,
                                                             1,
                                                             nullptr,
                                                             nullptr};
            return &s_form;
        }
    };

    /// The store form of a vector of owning pointers: each element that owns a schematic object
    /// is its owner block; an empty owner, or one of an object that is not schematic, is written
    /// as Serialize writes it.
    template <class T>
    struct NdbContainerStoreFormOf<NdbVector<OwnerPtr<T>>>
    {
        /// The form (see NdbContainerStoreForm::Layout::OwnedObjects).
        static const NdbContainerStoreForm* Get()
        {
            static constexpr NdbContainerStoreForm s_form = {NdbContainerStoreForm::Layout::OwnedObjects,
                                                             NdbElementKindOf<OwnerPtr<T>>,
                                                             0,
                                                             0,
                                                             static_cast<uint32_t>(sizeof(OwnerPtr<T>)),
                                                             0,
                                                             0,
                                                             &OwnedObject,
                                                             &WriteElement};
            return &s_form;
        }

    private:
        static const NdbObjectSchematic* OwnedObject(const void* element)
        {
            const T* p = static_cast<const OwnerPtr<T>*>(element)->get();
            if constexpr (std::is_base_of<NdbObjectSchematic, T>::value)
                return p;
            else
                return detail::NdbAsSchematic(p);
        }
        static uint64_t WriteElement(const void* element, IDbObjectArchive& archive)
        {
            return NdbPropertySerializeWithoutHeader<OwnerPtr<T>>::Serialize(*static_cast<const OwnerPtr<T>*>(element),
                                                                             archive, NdbSerializeCallback());
        }
    };

    /// "varo::NdbVector<" element ">" with the element type name of the type table.
    template <class T>
    struct NdbPropertyTypeTraits<NdbVector<T>>
    {
        static std::wstring TypeName() { return L"varo::NdbVector<" + NdbPropertyTypeTraits<T>::TypeName() + L">"; }
        static constexpr NdbPropertySchemaType kSchemaType = NdbPropertySchemaType::Vector;
        static constexpr IntOrFloatType kIntOrFloatType = 0;
        static constexpr IntBaseType kIntBaseType = 0;
    };
}
