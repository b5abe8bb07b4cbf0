#pragma once
// Records and shapes for the container tests: a stand-in for the document model's graphics
// element shape (owned through OwnerPtr<IGraphicsElementShape>, kind 9), small records held by
// value and through owners, and one record holding every container instance the library uses.
//
// The header defines the classes' out-of-line members and registers their schemas: include it
// from exactly one source file of a test program.

#include "DataSchemaPrivate.h"
#include "DbObjectUtils.h"
#include "IDbObject.h"
#include "IDbObjectArchive.h"
#include "IIODevice.h"
#include "IIOStream.h"
#include "NdbArchiveBlockHeader.h"
#include "NdbMap.h"
#include "NdbObjectContainer.h"
#include "NdbObjectMemoryModel.h"
#include "NdbVector.h"
#include "UniIdentity.h"
#include "Utf8.h"

#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

namespace varo
{
    namespace test
    {
        // The name is a function-local static, made on first use, so it is ready even when the
        // registration object asks for it during static initialisation.
        inline const std::wstring& ContainerTestModuleName()
        {
            static const std::wstring s_name = L"ContainerTests";
            return s_name;
        }
        inline const GUID& ContainerTestModuleGroup()
        {
            static const GUID s_group = {0x5A17C0DE, 0x0B1E, 0x4C7A, {0x9E, 0x21, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88}};
            return s_group;
        }

        // Counts the live objects of a class, to show what a container deletes, copies and keeps.
        template <class T>
        struct LiveCount
        {
            // T serves only to pick the counter: each class that derives from LiveCount of itself
            // gets its own.
            LiveCount() noexcept { ++Count(); }
            // A copy is one more live object. As this constructor is declared, the struct has no
            // move constructor, so a moved object comes through here and is counted as well; its
            // source is taken off when it is destroyed.
            LiveCount(const LiveCount&) noexcept { ++Count(); }
            // Assignment neither creates nor ends an object, so the count stays as it is.
            LiveCount& operator=(const LiveCount&) noexcept { return *this; }
            ~LiveCount() { --Count(); }
            // One plain int per T, shared by the whole program and without locking, so counted
            // objects have to be created and destroyed on one thread at a time.
            static int& Count()
            {
                static int s_count = 0;
                return s_count;
            }
        };

        // The document model's graphics element shape, as far as containers see it: an IDbObject
        // that is not an NdbObject type, so an owner of it is of kind 9.
        class IGraphicsElementShape : public IDbObject
        {
        public:
            virtual ElementId GetShapeElementId() const = 0;
        };
    }

    // The document model names its shape interface so in container and owner type names.
    template <>
    struct NdbTypeNameOf<test::IGraphicsElementShape>
    {
        // The name leaves out the namespaces, and the schema test expects it so inside
        // OwnerPtr<...>. The specialisation has to stand before the first use that would
        // instantiate the general template, hence before ContainerHolder declares its map of
        // shapes.
        static std::wstring Get() { return L"IGraphicsElementShape"; }
    };

    namespace test
    {

        // The usual shape: a declared schematic class, stored and copied through its schema.
        class TestElementShape : public NdbObjectSchematic, public IGraphicsElementShape, public LiveCount<TestElementShape>
        {
            // The NO_QUERY form goes together with VARO_DB_OBJECT_ON_SCHEMATIC_AND_IDBOBJECT
            // below, in the two classes here that join NdbObjectSchematic and IDbObject
            // themselves. Records derived from ContainerRecordBase use the plain form.
            VARO_DECLARE_DB_CLASS_NO_QUERY(varo::test::TestElementShape, varo::NdbObjectSchematic,
                                           "1F2E3D4C - 5B6A - 4978 - 8695 - A4B3C2D1E0F9")
            VARO_DB_PROPERTY(ElementId, ShapeId)
            VARO_DB_PROPERTY(std::wstring, Label)
            VARO_END_DB_PROPERTIES()

        public:
            TestElementShape() = default;
            // Writes the members directly, whereas SetLabel goes through the generated setter.
            TestElementShape(int64_t id, const std::wstring& label)
            {
                m_ShapeId = ElementId(id);
                m_Label = label;
            }
            TestElementShape(const TestElementShape&) = default;

            VARO_DB_OBJECT_ON_SCHEMATIC_AND_IDBOBJECT()

            ElementId GetShapeElementId() const override { return m_ShapeId; }
            const std::wstring& GetLabel() const { return m_Label; }
            void SetLabel(const std::wstring& label) { SetLabel__(label); }
        };

        // A shape that is no database object at all; copied through its clone behaviour, which
        // copies, answers with an object of another type, or is missing.
        class PlainShape : public IGraphicsElementShape, public LiveCount<PlainShape>
        {
        public:
            enum class CloneMode
            {
                Copies,
                // Clone then returns a TaggedRecord, a valid IDbObject that is not an
                // IGraphicsElementShape, so whoever copies the shape has to check the type of what
                // it gets.
                GivesOtherType,
                // GetCloneBehavior then returns null, so there is nothing to copy the shape with.
                NoBehavior,
            };

            PlainShape(int64_t id, CloneMode mode) : m_id(id), m_mode(mode) {}

            // The unique string is looked up once and kept. Types are told apart by this pointer,
            // not by the text, so a caller has to pass the pointer from ClassType() and not a
            // literal that reads the same.
            static const char* ClassType()
            {
                static const char* const s_type = UniqueString::Find("varo::test::PlainShape", true);
                return s_type;
            }
            const char* ObjectKind() const override { return ClassType(); }
            // The result is an untyped pointer, so it must be cast back to exactly the class that
            // was asked for. A null or foreign type falls through to the base class.
            const void* QueryObject(const char* classType) const override
            {
                if (classType && classType == ClassType())
                    return this;
                return IDbObject::QueryObject(classType);
            }
            GUID GetClassGuid() const override { return GuidUtils::GetInvalid(); }
            const IDbObjectSerializationBehavior* GetSerializationBehavior() const override { return nullptr; }
            // Defined further down, because the behaviour it hands out needs PlainShape and
            // TaggedRecord to be complete.
            const IDbObjectCloneBehavior* GetCloneBehavior() const override;

            ElementId GetShapeElementId() const override { return ElementId(m_id); }
            CloneMode GetMode() const { return m_mode; }

        private:
            int64_t m_id;
            CloneMode m_mode;
        };

        // A shape that is a database object without a class schema (a cloneable): it cannot be
        // stored through a schema, and reports and replaces its id through its own operations.
        class CloneableShape : public NdbObjectCloneable, public IGraphicsElementShape, public LiveCount<CloneableShape>
        {
        public:
            explicit CloneableShape(int64_t id) : m_id(id) {}

            static const char* ClassType()
            {
                static const char* const s_type = UniqueString::Find("varo::test::CloneableShape", true);
                return s_type;
            }
            const char* ObjectKind() const override { return ClassType(); }
            // The class has two bases that can each answer for types of their own, so both are
            // asked in turn. Without the last step the object could not be found through what only
            // IDbObject knows.
            const void* QueryObject(const char* classType) const override
            {
                if (classType && classType == ClassType())
                    return this;
                if (const void* p = NdbObjectCloneable::QueryObject(classType))
                    return p;
                return IDbObject::QueryObject(classType);
            }
            GUID GetClassGuid() const override { return GuidUtils::GetInvalid(); }
            const IDbObjectSerializationBehavior* GetSerializationBehavior() const override { return nullptr; }
            const IDbObjectCloneBehavior* GetCloneBehavior() const override { return nullptr; }

            // Reports without paths: the containers pass none for this kind.
            void ReportElementIds(NdbElementIdSet* ids, NdbElementIdPaths* paths,
                                  std::vector<std::wstring>* path) const override
            {
                // Notes whether the latest call came with either path argument, so a test can
                // check that a container passes none. It is set even when ids is null, and a later
                // call overwrites it.
                m_reportedWithPaths = paths != nullptr || path != nullptr;
                if (ids)
                    ids->insert(m_id);
            }
            // An id that is not among the replacements stays as it is.
            void ReplaceElementIds(const NdbElementIdReplacements& replacements) override
            {
                const auto it = replacements.find(m_id);
                if (it != replacements.end())
                    m_id = it->second;
            }
            // Takes over the id only from another CloneableShape. For any other class it returns
            // false and leaves this object unchanged.
            bool AssignFrom(const NdbObjectCloneable& other) override
            {
                const CloneableShape* p = dynamic_cast<const CloneableShape*>(&other);
                if (p)
                    m_id = p->m_id;
                return p != nullptr;
            }
            // Writes nothing and reports a length of 0, and the extraction below reads nothing, so
            // the id of such a shape does not pass through an archive.
            uint64_t Serialize(IDbObjectArchive&, NdbSerializeCallback) const override { return 0; }
            void NdbExtractObjectFromMemory(NdbObjectMemoryModelNode*, unsigned int) override {}

            ElementId GetShapeElementId() const override { return m_id; }
            bool ReportedWithPaths() const { return m_reportedWithPaths; }

        private:
            ElementId m_id;
            // Mutable because ReportElementIds is const but has to leave this trace for the test.
            mutable bool m_reportedWithPaths = false;
        };

        // Base of the test records, as RpcSharedObject is of the library's.
        class ContainerRecordBase : public NdbObjectSchematic, public IDbObject
        {
            // Declares no property of its own. It joins the schematic base and IDbObject once, so
            // that the records derived from it need not do so again.
            VARO_DECLARE_DB_CLASS_NO_QUERY(varo::test::ContainerRecordBase, varo::NdbObjectSchematic,
                                           "2A3B4C5D - 6E7F - 4081 - 92A3 - B4C5D6E7F809")
            VARO_END_DB_PROPERTIES()

        public:
            VARO_DB_OBJECT_ON_SCHEMATIC_AND_IDBOBJECT()
        };

        // Held by value and holding no element id, like a category info.
        class CategoryRecord : public ContainerRecordBase
        {
            VARO_DECLARE_DB_CLASS(varo::test::CategoryRecord, varo::test::ContainerRecordBase,
                                  "3B4C5D6E - 7F80 - 4192 - A3B4 - C5D6E7F8091A")
            VARO_DB_PROPERTY(UniIdentity, Uid)
            VARO_DB_PROPERTY(std::wstring, Name)
            VARO_DB_PROPERTY(int32_t, Color)
            VARO_END_DB_PROPERTIES()

        public:
            CategoryRecord() = default;
            CategoryRecord(const GUID& uid, const std::wstring& name, int32_t color)
            {
                m_Uid = UniIdentity(uid);
                m_Name = name;
                m_Color = color;
            }
            const UniIdentity& GetUid() const { return m_Uid; }
            const std::wstring& GetName() const { return m_Name; }
            int32_t GetColor() const { return m_Color; }
            // Compares all three properties. The vector comparisons in the round-trip tests need
            // this operator for their elements.
            friend bool operator==(const CategoryRecord& a, const CategoryRecord& b)
            {
                return a.m_Uid == b.m_Uid && a.m_Name == b.m_Name && a.m_Color == b.m_Color;
            }
        };

        // Held by value and holding an element id.
        class TaggedRecord : public ContainerRecordBase, public LiveCount<TaggedRecord>
        {
            // Also counted, as its values lie directly in a vector, where growing and copying
            // create and destroy them.
            VARO_DECLARE_DB_CLASS(varo::test::TaggedRecord, varo::test::ContainerRecordBase,
                                  "4C5D6E7F - 8091 - 42A3 - B4C5 - D6E7F8091A2B")
            VARO_DB_PROPERTY(std::wstring, Tag)
            VARO_DB_PROPERTY(ElementId, Target)
            VARO_END_DB_PROPERTIES()

        public:
            TaggedRecord() = default;
            TaggedRecord(const std::wstring& tag, int64_t target)
            {
                m_Tag = tag;
                m_Target = ElementId(target);
            }
            const std::wstring& GetTag() const { return m_Tag; }
            ElementId GetTarget() const { return m_Target; }
        };

        // Owned through OwnerPtr in a vector; holds an id, an owned record and a nested vector.
        class ViewRecord : public ContainerRecordBase, public LiveCount<ViewRecord>
        {
            VARO_DECLARE_DB_CLASS(varo::test::ViewRecord, varo::test::ContainerRecordBase,
                                  "5D6E7F80 - 91A2 - 43B4 - C5D6 - E7F8091A2B3C")
            VARO_DB_PROPERTY(std::wstring, Name)
            VARO_DB_PROPERTY(ElementId, ViewId)
            VARO_DB_PROPERTY(OwnerPtr<TaggedRecord>, Camera)
            VARO_DB_VECTOR_PROPERTY(CategoryRecord, Categories)
            VARO_END_DB_PROPERTIES()

        public:
            ViewRecord() = default;
            ViewRecord(const std::wstring& name, int64_t viewId)
            {
                m_Name = name;
                m_ViewId = ElementId(viewId);
            }
            const std::wstring& GetName() const { return m_Name; }
            void SetName(const std::wstring& name) { SetName__(name); }
            ElementId GetViewId() const { return m_ViewId; }
            // The view keeps ownership; the pointer is null when there is no camera and must not
            // be used once the camera has been replaced or the view is gone.
            const TaggedRecord* GetCamera() const { return m_Camera.get(); }
            // Takes the owner by value and moves it on, so the caller gives the camera up; an
            // empty owner leaves the view without one.
            void SetCamera(OwnerPtr<TaggedRecord> camera) { SetCamera__(std::move(camera)); }
            const std::vector<CategoryRecord>& GetCategories() const { return GetCategories__(); }
            std::vector<CategoryRecord>& GetCategoriesFW() { return GetCategoriesFW__(); }
        };

        // One record with every container instance the library uses, between two plain values.
        class ContainerHolder : public ContainerRecordBase
        {
            // The order of the properties matters: the schema test compares them by position and
            // expects their offsets to rise in the same order. Before and After frame the
            // containers to show whether one of them disturbs what lies next to it.
            VARO_DECLARE_DB_CLASS(varo::test::ContainerHolder, varo::test::ContainerRecordBase,
                                  "6E7F8091 - A2B3 - 44C5 - D6E7 - F8091A2B3C4D")
            VARO_DB_PROPERTY(int32_t, Before)
            VARO_DB_MAP_PROPERTY(std::wstring, std::wstring, Names)
            VARO_DB_MAP_PROPERTY(int64_t, ElementId, Ids)
            VARO_DB_MAP_PROPERTY(std::wstring, OwnerPtr<IGraphicsElementShape>, Shapes)
            VARO_DB_VECTOR_PROPERTY(OwnerPtr<ViewRecord>, Views)
            VARO_DB_VECTOR_PROPERTY(CategoryRecord, Categories)
            VARO_DB_VECTOR_PROPERTY(TaggedRecord, Tags)
            VARO_DB_PROPERTY(int32_t, After)
            VARO_END_DB_PROPERTIES()

        public:
            // The generated accessors, opened for the tests.
#define CONTAINER_TEST_OPEN_(Name, AsSuffix)                                                         \
    const auto& Name() const { return Get##Name##__(); }                                             \
    auto& Name##FW() { return Get##Name##FW__(); }                                                   \
    const auto& Name##Container() const { return Get##Name##AsSuffix##__(); }                        \
    template <class A>                                                                               \
    void Set##Name(const A& value)                                                                   \
    {                                                                                                \
        Set##Name##__(value);                                                                        \
    }
            CONTAINER_TEST_OPEN_(Names, AsNdbMap)
            CONTAINER_TEST_OPEN_(Ids, AsNdbMap)
            CONTAINER_TEST_OPEN_(Shapes, AsNdbMap)
            CONTAINER_TEST_OPEN_(Views, AsNdbVector)
            CONTAINER_TEST_OPEN_(Categories, AsNdbVector)
            CONTAINER_TEST_OPEN_(Tags, AsNdbVector)
#undef CONTAINER_TEST_OPEN_
            int32_t GetBefore() const { return m_Before; }
            void SetBefore(int32_t value) { SetBefore__(value); }
            int32_t GetAfter() const { return m_After; }
            void SetAfter(int32_t value) { SetAfter__(value); }
        };

        namespace detail
        {
            class PlainShapeCloneBehavior final : public IDbObjectCloneBehavior
            {
            public:
                OwnerPtr<IDbObject> Clone(const IDbObject& object) const override
                {
                    const PlainShape& shape = static_cast<const PlainShape&>(object);
                    if (shape.GetMode() == PlainShape::CloneMode::GivesOtherType)
                        return OwnerPtr<IDbObject>(new TaggedRecord());
                    return OwnerPtr<IDbObject>(new PlainShape(shape.GetShapeElementId().AsInt64(), shape.GetMode()));
                }
            };
        }

        inline const IDbObjectCloneBehavior* PlainShape::GetCloneBehavior() const
        {
            static const detail::PlainShapeCloneBehavior s_behavior;
            return m_mode == CloneMode::NoBehavior ? nullptr : &s_behavior;
        }

        VARO_DEFINE_DB_CLASS(TestElementShape, ContainerTestModuleName(), ContainerTestModuleGroup())
        VARO_DEFINE_DB_CLASS(ContainerRecordBase, ContainerTestModuleName(), ContainerTestModuleGroup())
        VARO_DEFINE_DB_CLASS(CategoryRecord, ContainerTestModuleName(), ContainerTestModuleGroup())
        VARO_DEFINE_DB_CLASS(TaggedRecord, ContainerTestModuleName(), ContainerTestModuleGroup())
        VARO_DEFINE_DB_CLASS(ViewRecord, ContainerTestModuleName(), ContainerTestModuleGroup())
        VARO_DEFINE_DB_CLASS(ContainerHolder, ContainerTestModuleName(), ContainerTestModuleGroup())

        namespace
        {
            const struct ContainerTestRegistration
            {
                ContainerTestRegistration()
                {
                    TestElementShape::AddNdbSchema();
                    ContainerRecordBase::AddNdbSchema();
                    CategoryRecord::AddNdbSchema();
                    TaggedRecord::AddNdbSchema();
                    ViewRecord::AddNdbSchema();
                    ContainerHolder::AddNdbSchema();
                }
            } s_containerTestRegistration;
        }

        // An archive over a fixed buffer, for writing elements that need no class dictionary
        // (values, ids, texts, null markers); objects are written by the engine's own archives.
        class TestArchive final : public IDbObjectArchive
        {
        public:
            TestArchive()
                : m_buffer(1 << 16), m_pDevice(IIODevice::CreateMemoryIODeviceForStore(m_buffer.data(), m_buffer.size())),
                  m_pStream(IIOStream::CreateIOStream(m_pDevice.get()))
            {
            }
            IIOStream& GetIOStream() override { return *m_pStream; }
            bool IsOk() const override { return m_error.empty() && m_pStream->IsOk(); }
            const std::wstring& GetError() const override { return m_error.empty() ? m_pStream->GetError() : m_error; }
            void SetError(const std::wstring& error) override
            {
                if (m_error.empty())
                    m_error = error.empty() ? L"failed" : error;
            }
            uint64_t GetSize() const { return m_pDevice->GetPosition(); }
            const char* GetData() const { return m_buffer.data(); }

        private:
            std::vector<char> m_buffer;
            OwnerPtr<IIODevice> m_pDevice;
            OwnerPtr<IIOStream> m_pStream;
            std::wstring m_error;
        };

        // One block as the serialisers write it: attribute word (kind and codes), body length, body.
        struct WrittenBlock
        {
            NdbPropertySchemaType kind;
            int intOrFloatType;
            int intBaseType;
            std::string body;
        };

        inline uint64_t ReadLE(const char* p, int bytes)
        {
            uint64_t value = 0;
            for (int i = bytes - 1; i >= 0; --i)
                value = (value << 8) | static_cast<unsigned char>(p[i]);
            return value;
        }

        // A LEB128 varint at p (at most 10 bytes before end); false when it is cut short.
        inline bool ReadVarint(const char* p, const char* end, uint64_t& value, size_t& size)
        {
            value = 0;
            for (size_t i = 0; i < 10 && p + i < end; ++i)
            {
                value |= uint64_t(static_cast<unsigned char>(p[i]) & 0x7F) << (7 * i);
                if (!(static_cast<unsigned char>(p[i]) & 0x80))
                {
                    size = i + 1;
                    return true;
                }
            }
            return false;
        }

        // Splits bytes into consecutive blocks (docs/format.md: kind; codes and a varint length for
        // plain values, a varint length for texts, the id as a zigzag varint for ids and raw
        // pointers, a u32 length for group blocks); false when they do not split exactly.
        inline bool SplitBlocks(const std::string& bytes, std::vector<WrittenBlock>& blocks)
        {
            size_t at = 0;
            const char* const end = bytes.data() + bytes.size();
            while (at < bytes.size())
            {
                const auto kind = static_cast<NdbPropertySchemaType>(static_cast<unsigned char>(bytes[at++]));
                int codes[2] = {0, 0};
                uint64_t length = 0;
                switch (kind)
                {
                case NdbPropertySchemaType::ElementId:
                case NdbPropertySchemaType::RawPointer:
                {
                    // The id as a zigzag varint; the block is given with the id's 8 bytes as its body.
                    uint64_t zigzag = 0;
                    size_t size = 0;
                    if (!ReadVarint(bytes.data() + at, end, zigzag, size))
                        return false;
                    at += size;
                    const uint64_t id = (zigzag >> 1) ^ (~(zigzag & 1) + 1);
                    std::string body(8, '\0');
                    for (int i = 0; i < 8; ++i)
                        body[i] = static_cast<char>(id >> (8 * i));
                    blocks.push_back({kind, 0, 0, body});
                    continue;
                }
                case NdbPropertySchemaType::Value:
                case NdbPropertySchemaType::WString:
                {
                    if (kind == NdbPropertySchemaType::Value)
                    {
                        if (bytes.size() - at < 2)
                            return false;
                        codes[0] = static_cast<unsigned char>(bytes[at]);
                        codes[1] = static_cast<unsigned char>(bytes[at + 1]);
                        at += 2;
                    }
                    size_t size = 0;
                    if (!ReadVarint(bytes.data() + at, end, length, size))
                        return false;
                    at += size;
                    break;
                }
                default:
                    if (bytes.size() - at < 4)
                        return false;
                    length = ReadLE(bytes.data() + at, 4);
                    at += 4;
                    break;
                }
                if (length > bytes.size() - at)
                    return false;
                blocks.push_back({kind, codes[0], codes[1], bytes.substr(at, length)});
                at += length;
            }
            return true;
        }

        // A container's bytes: its header (the count), then its element blocks.
        struct WrittenContainer
        {
            uint64_t count = 0;
            std::vector<WrittenBlock> blocks;
            bool ok = false;
        };

        inline WrittenContainer SplitContainer(const char* data, uint64_t size)
        {
            WrittenContainer c;
            size_t countSize = 0;
            if (size < 1 || !ReadVarint(data, data + size, c.count, countSize))
                return c;
            c.ok = SplitBlocks(std::string(data + countSize, static_cast<size_t>(size - countSize)), c.blocks);
            return c;
        }

        // Memory-model nodes built by hand, as a parser would make them from stored bytes.
        class NodeBuilder
        {
        public:
            NdbObjectMemoryModel& Model() { return m_model; }

            NdbObjectMemoryModelNode* Int64(int64_t value)
            {
                return Fixed(NdbPropertySchemaType::Value, LittleEndian(value).data(), 8, 10, 1);
            }
            NdbObjectMemoryModelNode* Id(int64_t value)
            {
                return Fixed(NdbPropertySchemaType::ElementId, LittleEndian(value).data(), 8, 10, 1);
            }
            NdbObjectMemoryModelNode* NullMarker()
            {
                return Fixed(NdbPropertySchemaType::RawPointer, LittleEndian(-1).data(), 8, 6, 4);
            }
            NdbObjectMemoryModelNode* Text(const std::wstring& text)
            {
                std::string utf8;
                Utf8::FromWide(text.data(), text.size(), utf8);
                const char* pData = m_model.CopyData(utf8.data(), utf8.size());
                return m_model.CreateLeafNode(NdbPropertySchemaType::WString, 0, 0, pData, utf8.size());
            }
            // A fixed-length node of any kind and data (for nodes of the wrong kind or length).
            NdbObjectMemoryModelNode* Fixed(NdbPropertySchemaType kind, const char* pData, uint32_t length,
                                            IntOrFloatType intOrFloat = 0, IntBaseType intBase = 0)
            {
                return m_model.CreateFixedLengthNode(kind, intOrFloat, intBase, pData, length);
            }
            NdbObjectMemoryModelGroupNode* Group(NdbPropertySchemaType kind,
                                                 std::initializer_list<NdbObjectMemoryModelNode*> children)
            {
                NdbObjectMemoryModelGroupNode* pGroup = m_model.CreateGroupNode(kind);
                for (NdbObjectMemoryModelNode* pChild : children)
                    pGroup->AppendChild(pChild);
                return pGroup;
            }
            // An object node of class classId at version 1 with the given property nodes.
            NdbObjectMemoryModelGroupNode* Object(const ClassId& classId,
                                                  std::initializer_list<std::pair<const wchar_t*, NdbObjectMemoryModelNode*>> properties)
            {
                NdbObjectMemoryModelGroupNode* pObject = m_model.CreateGroupNode(NdbPropertySchemaType::SchematicObject);
                pObject->SetClassId(classId);
                pObject->SetVersion(1);
                for (const auto& property : properties)
                {
                    property.second->SetName(property.first);
                    pObject->AppendChild(property.second);
                }
                return pObject;
            }
            // An owning-pointer node (kind 8 or 9) around an object node or the null marker.
            NdbObjectMemoryModelGroupNode* Owner(NdbPropertySchemaType kind, NdbObjectMemoryModelNode* pObject)
            {
                return Group(kind, {pObject});
            }

        private:
            static std::string LittleEndian(int64_t value)
            {
                std::string bytes(8, '\0');
                for (int i = 0; i < 8; ++i)
                    bytes[i] = static_cast<char>((static_cast<uint64_t>(value) >> (8 * i)) & 0xFF);
                return bytes;
            }

            NdbObjectMemoryModel m_model;
        };
    }
}
