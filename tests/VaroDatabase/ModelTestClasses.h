/*
 * Supplies the objects and the input for tests that load, copy and walk database objects. The
 * property blocks describe the classes to the schema, and a variable initialised at program start
 * registers them before the test bodies run. A test builds a node tree with ModelBuilder and hands
 * it to the loading code, which reaches the containers and the cloneable through
 * NdbExtractObjectFromMemory. For element ids, module groups and copies, the map of leaves passes
 * the work on to the general helpers for the leaves it owns, while the id list and the cloneable
 * handle their own values. Counters in Leaf and Plain show how often the load and clone hooks ran.
 */
#pragma once
// Declared test classes covering every property kind, two small test containers (kinds 10 and
// 12), a cloneable (kind 5), owned IDbObjects that are and are not database objects (kind 9),
// and a builder for memory models made by hand. Include from exactly one source of a test
// program: the classes are defined and registered here.

#include "DataSchemaPrivate.h"
#include "DbObjectUtils.h"
#include "IDbObject.h"
#include "NdbClassSchemaLibraryOfCode.h"
#include "NdbDataInterface.h"
#include "NdbObjectArchiveHelper.h"
#include "NdbObjectContainer.h"
#include "NdbObjectCopyUtils.h"
#include "NdbObjectMemoryModel.h"
#include "UniIdentity.h"

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace varo
{
    namespace test
    {
        class Leaf;
        class TestShapeBase;
    } // namespace test
    // A specialisation has to be declared in an enclosing namespace and before the first use that
    // would instantiate the general template. That is why the test namespace is closed here, and
    // why the class is only forward declared above; its name is all that is needed.
    template <> struct NdbTypeNameOf<test::TestShapeBase>
    {
        static std::wstring Get() { return L"TestShapeBase"; }
    };

    namespace test
    {
        // The name sits in a function-local static, which is built on the first call. It can
        // therefore be used during static initialisation, whatever order the globals are set up
        // in.
        inline const std::wstring& ModelTestModule()
        {
            static const std::wstring s_name = L"ModelTests";
            return s_name;
        }
        inline const GUID& ModelTestGroup()
        {
            static const GUID s_group = {0xA2000001, 0x1111, 0x4222, {0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x01}};
            return s_group;
        }
        // A second group, used by TestShape alone. An object that owns a shape therefore touches
        // two groups, which lets a test tell whether the owned object was visited when groups are
        // collected.
        inline const GUID& ShapeTestGroup()
        {
            static const GUID s_group = {0xA2000002, 0x1111, 0x4222, {0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x02}};
            return s_group;
        }

        // The basic test object. It can own another Leaf through Next, so chains of any depth can
        // be built to exercise recursive loading, copying and id walking.
        class Leaf : public NdbObjectSchematic
        {
            VARO_DECLARE_DB_CLASS(varo::test::Leaf, varo::NdbObjectSchematic,
                                  "A2C0FFEE - 0001 - 4000 - 8000 - 000000000001")
            VARO_DB_PROPERTY(int32_t, Count)
            VARO_DB_PROPERTY(double, Ratio)
            VARO_DB_PROPERTY(std::wstring, Label)
            VARO_DB_PROPERTY(ElementId, Target)
            VARO_DB_PROPERTY(GUID, Guid)
            VARO_DB_PROPERTY(Bool, Flag)
            VARO_DB_PROPERTY(OwnerPtr<Leaf>, Next)
            VARO_END_DB_PROPERTIES()

        public:
            int32_t& Count() { return m_Count; }
            double& Ratio() { return m_Ratio; }
            std::wstring& Label() { return m_Label; }
            ElementId& Target() { return m_Target; }
            GUID& Guid() { return m_Guid; }
            Bool& Flag() { return m_Flag; }
            OwnerPtr<Leaf>& Next() { return m_Next; }
            // The hooks do nothing but count, so a test can check that loading or cloning called
            // them, and how many times.
            void OnUnserialized() override { ++unserializedCalls; }
            void OnCloned() override { ++clonedCalls; }
            // Not declared: never stored, loaded or copied.
            int unserializedCalls = 0;
            int clonedCalls = 0;
        };

        // Declares one property of its own and names Leaf as its parent, so code that works on it
        // must also go through the seven properties of the base. It can be stored wherever an
        // owning pointer to Leaf is expected.
        class DerivedLeaf : public Leaf
        {
            VARO_DECLARE_DB_CLASS(varo::test::DerivedLeaf, varo::test::Leaf,
                                  "A2C0FFEE - 0002 - 4000 - 8000 - 000000000002")
            VARO_DB_PROPERTY(std::wstring, Extra)
            VARO_END_DB_PROPERTIES()

        public:
            std::wstring& Extra() { return m_Extra; }
        };

        // Unrelated to Leaf, but with a property of the same name and kind.
        class Stranger : public NdbObjectSchematic
        {
            VARO_DECLARE_DB_CLASS(varo::test::Stranger, varo::NdbObjectSchematic,
                                  "A2C0FFEE - 0003 - 4000 - 8000 - 000000000003")
            VARO_DB_PROPERTY(int32_t, Count)
            VARO_END_DB_PROPERTIES()
        };

        // Copyable, so it can be held by value.
        class Plain : public NdbObjectSchematic
        {
            // Carries an element id and a unique identity inside a value. Holder keeps one as
            // Inline, so a walk over Holder has to enter a nested object that is not behind a
            // pointer.
            VARO_DECLARE_DB_CLASS(varo::test::Plain, varo::NdbObjectSchematic,
                                  "A2C0FFEE - 0007 - 4000 - 8000 - 000000000007")
            VARO_DB_PROPERTY(int32_t, Count)
            VARO_DB_PROPERTY(ElementId, Target)
            VARO_DB_PROPERTY(UniIdentity, Uid)
            VARO_END_DB_PROPERTIES()

        public:
            int32_t& Count() { return m_Count; }
            ElementId& Target() { return m_Target; }
            UniIdentity& Uid() { return m_Uid; }
            void OnUnserialized() override { ++unserializedCalls; }
            void OnCloned() override { ++clonedCalls; }
            // As in Leaf, the counters stand outside the property block, so the schema does not
            // know them.
            int unserializedCalls = 0;
            int clonedCalls = 0;
        };

        // A class that cannot be copied by its copy constructor.
        class NoCopy : public NdbObjectSchematic
        {
            VARO_DECLARE_DB_CLASS(varo::test::NoCopy, varo::NdbObjectSchematic,
                                  "A2C0FFEE - 0004 - 4000 - 8000 - 000000000004")
            VARO_DB_PROPERTY(std::wstring, Text)
            VARO_DB_PROPERTY(OwnerPtr<Leaf>, Owned)
            VARO_END_DB_PROPERTIES()

        public:
            // Declaring the deleted copy constructor suppresses the implicit default constructor,
            // so it has to be asked for explicitly.
            NoCopy() = default;
            NoCopy(const NoCopy&) = delete;
            NoCopy& operator=(const NoCopy&) = delete;
            std::wstring& Text() { return m_Text; }
            OwnerPtr<Leaf>& Owned() { return m_Owned; }
        };

        // Kind 5: a cloneable holding an id and a text.
        class TestCloneable final : public NdbObjectCloneable
        {
        public:
            // This class has no VARO_DECLARE_DB_CLASS block, so the flag and the short name are
            // written out by hand.
            static constexpr bool kIsNdbDeclaredClass_ = true;
            static std::wstring ClassShortName() { return L"TestCloneable"; }

            ElementId id;
            std::wstring text;

            // An invalid id is not reported, and nothing is when no set is given. The path is
            // recorded only if both the path map and the current path are present, and it is
            // copied, so the caller may go on changing its own vector.
            void ReportElementIds(NdbElementIdSet* ids, NdbElementIdPaths* paths,
                                  std::vector<std::wstring>* path) const override
            {
                if (ids && id.IsValid())
                {
                    ids->insert(id);
                    if (paths && path)
                        paths->emplace(id, *path);
                }
            }
            // The id is looked up once and the result is not looked up again: with 1 -> 2 and 2 ->
            // 3 in the map, an id of 1 becomes 2, not 3. An id missing from the map stays as it
            // is.
            void ReplaceElementIds(const NdbElementIdReplacements& replacements) override
            {
                const auto found = replacements.find(id);
                if (found != replacements.end())
                    id = found->second;
            }
            bool AssignFrom(const NdbObjectCloneable& other) override
            {
                // The type is checked before anything is written, so a false result leaves this
                // object unchanged.
                const auto* p = dynamic_cast<const TestCloneable*>(&other);
                if (!p)
                    return false;
                id = p->id;
                text = p->text;
                return true;
            }
            uint64_t Serialize(IDbObjectArchive&, NdbSerializeCallback) const override { return 0; }
            // A null node, or one that is not a group, leaves the current values alone. Otherwise
            // the two fields are found by child name, so their order in the group does not matter.
            // FindChild gives null for a missing child, and that null is passed on to the helper.
            void NdbExtractObjectFromMemory(NdbObjectMemoryModelNode* node, unsigned int) override
            {
                const auto* pGroup = static_cast<const NdbObjectMemoryModelGroupNode*>(
                    node ? node->QueryObject(NdbObjectMemoryModelGroupNode::ClassType()) : nullptr);
                if (!pGroup)
                    return;
                NdbObjectArchiveHelper::GetElementIdFromMemoryModel(pGroup->FindChild(L"id"), id);
                NdbObjectArchiveHelper::GetWStringFromMemoryModel(pGroup->FindChild(L"text"), text);
            }
        };

        // Kind 10: a list of ids.
        class TestIdList final : public NdbObjectContainer
        {
        public:
            using StdType = std::vector<ElementId>;
            static constexpr NdbPropertySchemaType kSchemaType = NdbPropertySchemaType::Vector;
            const StdType& Get() const { return m_items; }
            StdType& GetFW() { return m_items; }
            void AssignValue_DONT_USE(const StdType& items) { m_items = items; }

            // Reports every item, including invalid ids, under the one path it was given; the
            // position in the list is not added to the path.
            void ReportElementIds(NdbElementIdSet* ids, NdbElementIdPaths* paths,
                                  std::vector<std::wstring>* path) const override
            {
                for (const ElementId& id : m_items)
                {
                    ids->insert(id);
                    if (paths && path)
                        paths->emplace(id, *path);
                }
            }
            // Works in place, with one lookup per item. The list keeps its length and order, and
            // two items may end up with the same id.
            void ReplaceElementIds(const NdbElementIdReplacements& replacements) override
            {
                for (ElementId& id : m_items)
                {
                    const auto found = replacements.find(id);
                    if (found != replacements.end())
                        id = found->second;
                }
            }
            bool DetectElementId() const override { return !m_items.empty(); }
            NdbPropertySchemaType GetSchemaType() const override { return kSchemaType; }
            // The items are plain ids, so copying the vector gives an independent list.
            OwnerPtr<NdbObject> Clone() const override
            {
                auto* pCopy = new TestIdList;
                pCopy->m_items = m_items;
                return OwnerPtr<NdbObject>(pCopy);
            }
            // The source is handed over for good. If it is a list of another type, the cast gives
            // null and this list keeps its items.
            void MoveFrom(OwnerPtr<NdbObject> other) override
            {
                if (auto* p = dynamic_cast<TestIdList*>(other.get()))
                    m_items = std::move(p->m_items);
            }
            uint64_t Serialize(IDbObjectArchive&, NdbSerializeCallback) const override { return 0; }
            void NdbExtractObjectFromMemory(NdbObjectMemoryModelNode* node, unsigned int) override
            {
                const auto* pGroup = static_cast<const NdbObjectMemoryModelGroupNode*>(
                    node ? node->QueryObject(NdbObjectMemoryModelGroupNode::ClassType()) : nullptr);
                if (!pGroup)
                    return;
                // Cleared only once the node is known to be a group, so a successful load replaces
                // the old items while a wrong node keeps them. Children that cannot be read as an
                // id are skipped: three children with an unreadable second one give a list of two.
                m_items.clear();
                for (size_t i = 0; i < pGroup->GetChildCount(); ++i)
                {
                    ElementId id;
                    if (NdbObjectArchiveHelper::GetElementIdFromMemoryModel(pGroup->GetChild(i), id))
                        m_items.push_back(id);
                }
            }
            // Ids own no objects, so there is no module group to add.
            void CollectModuleGroups(NdbModuleGroupSet&) const override {}

        private:
            StdType m_items;
        };

        // Kind 12: owned leaves by number.
        class TestLeafMap final : public NdbObjectContainer
        {
        public:
            using StdType = std::map<int64_t, OwnerPtr<Leaf>>;
            static constexpr NdbPropertySchemaType kSchemaType = NdbPropertySchemaType::Map;
            const StdType& Get() const { return m_items; }
            StdType& GetFW() { return m_items; }
            // Does nothing, because the values are owning pointers. A copy of the map is made by
            // Clone, which copies the leaves one by one.
            void AssignValue_DONT_USE(const StdType&) {}

            void ReportElementIds(NdbElementIdSet* ids, NdbElementIdPaths* paths,
                                  std::vector<std::wstring>* path) const override;
            void ReplaceElementIds(const NdbElementIdReplacements& replacements) override;
            // Answers from the size of the map alone, without looking at the leaves, so a map
            // whose leaves have no valid id also gives true.
            bool DetectElementId() const override { return !m_items.empty(); }
            NdbPropertySchemaType GetSchemaType() const override { return kSchemaType; }
            OwnerPtr<NdbObject> Clone() const override;
            // Moving the map hands over the leaves themselves; none is copied, and pointers to
            // them held elsewhere still refer to the same objects.
            void MoveFrom(OwnerPtr<NdbObject> other) override
            {
                if (auto* p = dynamic_cast<TestLeafMap*>(other.get()))
                    m_items = std::move(p->m_items);
            }
            uint64_t Serialize(IDbObjectArchive&, NdbSerializeCallback) const override { return 0; }
            void NdbExtractObjectFromMemory(NdbObjectMemoryModelNode* node, unsigned int options) override;
            void CollectModuleGroups(NdbModuleGroupSet& groups) const override;

        private:
            StdType m_items;
        };

        // Kind 9: the owned type is an interface that is not a database object.
        class TestShapeBase : public IDbObject
        {
        public:
            // Lets a test read the id of Holder's Shape without knowing which of the two concrete
            // shapes is behind the pointer.
            virtual ElementId GetShapeId() const = 0;
        };

        // A shape that is a database object.
        class TestShape final : public NdbObjectSchematic, public TestShapeBase
        {
            // The variant without a type query is used because the class has two base branches,
            // and the QueryObject below has to search both.
            VARO_DECLARE_DB_CLASS_NO_QUERY(varo::test::TestShape, varo::NdbObjectSchematic,
                                           "A2C0FFEE - 0005 - 4000 - 8000 - 000000000005")
            VARO_DB_PROPERTY(ElementId, Id)
            VARO_END_DB_PROPERTIES()

        public:
            ElementId& Id() { return m_Id; }
            ElementId GetShapeId() const override { return m_Id; }
            // The answer is an untyped pointer that the caller casts to the type asked for, so it
            // must be the address of exactly that part of the object. With two bases those
            // addresses differ: returning this for a type of the IDbObject branch would give the
            // wrong one. Each base is therefore left to answer for its own types, the schematic
            // branch first. Class names are compared by address, not by text.
            const void* QueryObject(const char* classType) const override
            {
                if (!classType)
                    return nullptr;
                if (classType == ClassType())
                    return this;
                if (const void* p = NdbObjectSchematic::QueryObject(classType))
                    return p;
                return IDbObject::QueryObject(classType);
            }
            // This and the two methods below let code that holds only a TestShapeBase pointer
            // reach the built-in handling of the database class. The object is passed on through
            // its IObject base.
            GUID GetClassGuid() const override
            {
                return DbObjectUtils::GetClassGuidThroughBuiltInMethod(static_cast<const IObject*>(this));
            }
            const IDbObjectSerializationBehavior* GetSerializationBehavior() const override
            {
                return DbObjectUtils::GetBuiltInSerializationBehavior(static_cast<const IObject*>(this));
            }
            const IDbObjectCloneBehavior* GetCloneBehavior() const override
            {
                return DbObjectUtils::GetBuiltInCloneBehavior(static_cast<const IObject*>(this));
            }
        };

        // A shape that is not a database object; it copies itself through its own clone
        // behaviour, or cannot be copied at all when built without one.
        class PlainShape final : public TestShapeBase
        {
        public:
            explicit PlainShape(ElementId id, bool cloneable = true) : m_id(id), m_cloneable(cloneable) {}
            ElementId GetShapeId() const override { return m_id; }
            const char* ObjectKind() const override { return "PlainShape"; }
            // With an invalid class id and no serialization behaviour, this shape has nothing to
            // be looked up or stored by, in contrast to TestShape.
            GUID GetClassGuid() const override { return GuidUtils::GetInvalid(); }
            const IDbObjectSerializationBehavior* GetSerializationBehavior() const override { return nullptr; }
            const IDbObjectCloneBehavior* GetCloneBehavior() const override
            {
                // One object serves all shapes, since Behavior holds no state and is given the
                // shape to copy. It is declared further down, which works because member function
                // bodies are compiled as if after the whole class.
                static const Behavior s_behavior;
                return m_cloneable ? &s_behavior : nullptr;
            }

        private:
            class Behavior final : public IDbObjectCloneBehavior
            {
            public:
                OwnerPtr<IDbObject> Clone(const IDbObject& object) const override
                {
                    // The cast is to a reference, so an object of another kind throws
                    // std::bad_cast rather than giving null.
                    const auto& shape = dynamic_cast<const PlainShape&>(object);
                    // The copy takes the default of being cloneable. That matches its source,
                    // because a shape built as not cloneable never hands out this behaviour.
                    return OwnerPtr<IDbObject>(new PlainShape(shape.m_id));
                }
            };
            ElementId m_id;
            bool m_cloneable;
        };

        // Every kind at once.
        class Holder : public NdbObjectSchematic
        {
            // Brings the property kinds together in one object: plain values, ids, a nested value,
            // owning pointers to a class and to an interface, a cloneable, an element pointer and
            // the two containers.
            VARO_DECLARE_DB_CLASS(varo::test::Holder, varo::NdbObjectSchematic,
                                  "A2C0FFEE - 0006 - 4000 - 8000 - 000000000006")
            VARO_DB_PROPERTY(int32_t, Count)
            VARO_DB_PROPERTY(std::wstring, Name)
            VARO_DB_PROPERTY(ElementId, Id)
            VARO_DB_PROPERTY(UniIdentity, Uid)
            VARO_DB_PROPERTY(Plain, Inline)
            VARO_DB_PROPERTY(OwnerPtr<Leaf>, Child)
            VARO_DB_PROPERTY(OwnerPtr<TestShapeBase>, Shape)
            VARO_DB_PROPERTY(TestCloneable, Extra)
            VARO_DB_ELEMENT_POINTER_PROPERTY(pElement)
            VARO_DB_CONTAINER_PROPERTY_AT_(TestIdList, Ids, AsNdbVector, __COUNTER__)
            VARO_DB_CONTAINER_PROPERTY_AT_(TestLeafMap, Leaves, AsNdbMap, __COUNTER__)
            VARO_END_DB_PROPERTIES()

        public:
            // A new holder has a count of 5 and a default child, so tests can tell "kept the
            // new object's value" from "read".
            Holder()
            {
                m_Count = 5;
                m_Child = OwnerPtr<Leaf>(new Leaf);
                // Minus one marks the child made here. A test that gives its own children other
                // counts can then see whether the default child was kept or replaced.
                m_Child->Count() = -1;
            }
            int32_t& Count() { return m_Count; }
            std::wstring& Name() { return m_Name; }
            ElementId& Id() { return m_Id; }
            UniIdentity& Uid() { return m_Uid; }
            Plain& Inline() { return m_Inline; }
            OwnerPtr<Leaf>& Child() { return m_Child; }
            OwnerPtr<TestShapeBase>& Shape() { return m_Shape; }
            TestCloneable& Extra() { return m_Extra; }
            // Returned as a reference to the raw pointer, so a test can set it as well as read it.
            IElement*& Element() { return m_pElement; }
            // This and Leaves open the wrapper and return the standard container inside, so
            // changes made by a test go straight into the property.
            std::vector<ElementId>& Ids() { return m_Ids.GetFW(); }
            std::map<int64_t, OwnerPtr<Leaf>>& Leaves() { return m_Leaves.GetFW(); }
        };

        // The ids are inside the leaves, so each leaf is walked by the general helper with the
        // same set and paths. The map key is not added to the path here.
        inline void TestLeafMap::ReportElementIds(NdbElementIdSet* ids, NdbElementIdPaths* paths,
                                                  std::vector<std::wstring>* path) const
        {
            for (const auto& entry : m_items)
                NdbDataInterface::GetReferencedElementIds(entry.second.get(), ids, paths, path);
        }
        // Changes the owned leaves in place. The keys are plain numbers, not element ids, and stay
        // as they are.
        inline void TestLeafMap::ReplaceElementIds(const NdbElementIdReplacements& replacements)
        {
            for (auto& entry : m_items)
                NdbDataInterface::ReplaceElementIds(entry.second.get(), replacements);
        }
        inline OwnerPtr<NdbObject> TestLeafMap::Clone() const
        {
            auto* pCopy = new TestLeafMap;
            for (const auto& entry : m_items)
            {
                // Each leaf is copied as a whole object, so the two maps share no leaf and
                // changing one does not affect the other. The copy comes back as a general object
                // pointer, and the cast moves its ownership into the typed pointer stored under
                // the same key.
                OwnerPtr<NdbObject> copy = NdbObjectCopyUtils::CopyObject(entry.second.get());
                pCopy->m_items[entry.first] = TransferOwnershipCast<Leaf>(copy);
            }
            return OwnerPtr<NdbObject>(pCopy);
        }
        inline void TestLeafMap::NdbExtractObjectFromMemory(NdbObjectMemoryModelNode* node, unsigned int options)
        {
            const auto* pGroup = static_cast<const NdbObjectMemoryModelGroupNode*>(
                node ? node->QueryObject(NdbObjectMemoryModelGroupNode::ClassType()) : nullptr);
            if (!pGroup)
                return;
            // Children are read in pairs, the key at an even index and its leaf right after it.
            // With five children the pairs are 0-1 and 2-3, and the fifth is ignored. Adding 1 to
            // i, instead of subtracting 1 from the count, keeps the test correct for an empty
            // group, where the unsigned subtraction would wrap around.
            for (size_t i = 0; i + 1 < pGroup->GetChildCount(); i += 2)
            {
                int64_t key = 0;
                OwnerPtr<Leaf> value;
                // A pair is stored only if both halves can be read. A key that occurs twice keeps
                // the later leaf, and entries already in the map under other keys remain, as the
                // map is not cleared first.
                if (NdbObjectArchiveHelper::GetValueFromMemoryModel(pGroup->GetChild(i), key) &&
                    NdbObjectArchiveHelper::GetOwnerPtrFromMemoryModel(pGroup->GetChild(i + 1), value, options))
                    m_items[key] = std::move(value);
            }
        }
        inline void TestLeafMap::CollectModuleGroups(NdbModuleGroupSet& groups) const
        {
            // The map has no group of its own to add; the groups come from the leaves and whatever
            // they own.
            for (const auto& entry : m_items)
                NdbDataInterface::CollectModuleGroupsOfNdbObject(entry.second.get(), groups);
        }

        // Builds memory models by hand, the way the parser would from stored bytes.
        class ModelBuilder
        {
        public:
            // Owns every node the builder returns, so the builder must outlive all use of the
            // tree, including loading from it.
            NdbObjectMemoryModel model;

            // Makes the node of a stored object. The class id identifies which class it stands
            // for, and the version is set to 1 because a new group would have 0. The name may be
            // left empty for objects that are not found by name, such as the child of an owning
            // pointer.
            NdbObjectMemoryModelGroupNode* Object(const ClassId& classId, const std::wstring& name = L"")
            {
                NdbObjectMemoryModelGroupNode* p = model.CreateGroupNode(NdbPropertySchemaType::SchematicObject);
                p->SetClassId(classId);
                p->SetVersion(1);
                p->SetName(name);
                return p;
            }
            NdbObjectMemoryModelGroupNode* Group(NdbPropertySchemaType kind, const std::wstring& name = L"")
            {
                NdbObjectMemoryModelGroupNode* p = model.CreateGroupNode(kind);
                p->SetName(name);
                return p;
            }
            // An owning pointer around child (an object node or the null marker).
            NdbObjectMemoryModelGroupNode* Owner(const std::wstring& name, NdbObjectMemoryModelNode* pChild,
                                                 NdbPropertySchemaType kind = NdbPropertySchemaType::OwnerPtr)
            {
                NdbObjectMemoryModelGroupNode* p = Group(kind, name);
                // The child must come from this same builder. A group refuses nodes of another
                // model, which would leave the owning pointer without a child.
                p->AppendChild(pChild);
                return p;
            }
            // The bytes are copied into the node, so pData need only be valid during the call. The
            // length must not exceed 16: a longer block yields no node, and the name is set on the
            // result without a check.
            NdbObjectMemoryModelNode* Fixed(NdbPropertySchemaType kind, const std::wstring& name, const void* pData,
                                            uint32_t length)
            {
                NdbObjectMemoryModelNode* p =
                    model.CreateFixedLengthNode(kind, 0, 0, static_cast<const char*>(pData), length);
                p->SetName(name);
                return p;
            }
            NdbObjectMemoryModelNode* LeafNode(NdbPropertySchemaType kind, const std::wstring& name,
                                               const std::string& bytes)
            {
                // A leaf keeps the pointer it is given, and the string passed in is often a
                // temporary. Copying it into the model first gives the bytes the same lifetime as
                // the node.
                const char* pData = model.CopyData(bytes.data(), bytes.size());
                NdbObjectMemoryModelNode* p = model.CreateLeafNode(kind, 0, 0, pData, bytes.size());
                p->SetName(name);
                return p;
            }
            // Stores the value exactly as it lies in memory, so T must be trivially copyable and
            // no larger than 16 bytes. The argument type decides the length: 7 gives four bytes
            // where int is 32 bits wide, while an int64_t, as for the keys of TestLeafMap, gives
            // eight.
            template <class T> NdbObjectMemoryModelNode* Value(const std::wstring& name, const T& value)
            {
                return Fixed(NdbPropertySchemaType::Value, name, &value, sizeof(T));
            }
            NdbObjectMemoryModelNode* Id(const std::wstring& name, int64_t id)
            {
                // The temporary string lives until the end of this statement, by which time the
                // node has copied its eight bytes.
                return Fixed(NdbPropertySchemaType::ElementId, name, LittleEndian(id).data(), 8);
            }
            // Has the same eight-byte layout as Id; only the node kind differs.
            NdbObjectMemoryModelNode* Pointer(const std::wstring& name, int64_t id)
            {
                return Fixed(NdbPropertySchemaType::RawPointer, name, LittleEndian(id).data(), 8);
            }
            // Null is a pointer node with the id -1, that is eight bytes of 0xFF. It can be given
            // to Owner in place of an object node.
            NdbObjectMemoryModelNode* NullMarker(const std::wstring& name = L"") { return Pointer(name, -1); }
            // The bytes go in as narrow UTF-8 although the property is a wide string, so the
            // conversion is left to the code that reads the node.
            NdbObjectMemoryModelNode* Text(const std::wstring& name, const std::string& utf8)
            {
                return LeafNode(NdbPropertySchemaType::WString, name, utf8);
            }

            static std::string LittleEndian(int64_t value)
            {
                std::string bytes(8, '\0');
                // Writes the lowest byte first, whatever the byte order of the machine: 0x0102
                // becomes 02 01 followed by six zero bytes. The cast to unsigned comes before the
                // shift so that negative numbers are shifted as plain bit patterns.
                for (int i = 0; i < 8; ++i)
                    bytes[i] = static_cast<char>((static_cast<uint64_t>(value) >> (8 * i)) & 0xFF);
                return bytes;
            }
        };

        // Adds the schemas with Leaf ahead of DerivedLeaf and with Holder after the classes it
        // contains. The containers, the cloneable and PlainShape have no schema of their own and
        // so no call here. A new declared class needs a line here as well as a definition at the
        // end. The result exists only to initialise the variable below.
        inline bool RegisterModelTestClasses()
        {
            Leaf::AddNdbSchema();
            DerivedLeaf::AddNdbSchema();
            Stranger::AddNdbSchema();
            Plain::AddNdbSchema();
            NoCopy::AddNdbSchema();
            TestShape::AddNdbSchema();
            Holder::AddNdbSchema();
            return true;
        }
        // Its initialiser runs the registration at program start. The order relative to globals in
        // other sources is not fixed, so their initialisers must not count on these classes being
        // registered.
        inline const bool kModelTestClassesRegistered = RegisterModelTestClasses();
    } // namespace test

    // These two specialisations give the containers their type names. They belong to the outer
    // namespace and have to be seen before anything instantiates the general template for these
    // types, so they come ahead of the class definitions below.
    template <> struct NdbPropertyTypeTraits<test::TestIdList>
    {
        static std::wstring TypeName() { return L"TestIdList"; }
    };
    template <> struct NdbPropertyTypeTraits<test::TestLeafMap>
    {
        static std::wstring TypeName() { return L"TestLeafMap"; }
    };

    namespace test
    {
        // Supplies the definitions that go with the declaration macros in the classes above, under
        // one module name. TestShape is the one class placed in the second group.
        VARO_DEFINE_DB_CLASS(Leaf, ModelTestModule(), ModelTestGroup())
        VARO_DEFINE_DB_CLASS(DerivedLeaf, ModelTestModule(), ModelTestGroup())
        VARO_DEFINE_DB_CLASS(Stranger, ModelTestModule(), ModelTestGroup())
        VARO_DEFINE_DB_CLASS(Plain, ModelTestModule(), ModelTestGroup())
        VARO_DEFINE_DB_CLASS(NoCopy, ModelTestModule(), ModelTestGroup())
        VARO_DEFINE_DB_CLASS(TestShape, ModelTestModule(), ShapeTestGroup())
        VARO_DEFINE_DB_CLASS(Holder, ModelTestModule(), ModelTestGroup())
    } // namespace test
} // namespace varo
