#pragma once
// Declared classes for the storage tests: a record of every property kind of the type table, a
// record with an inherited property chain, owned records that nest, an owned IDbObject reached
// through an interface (kind 9), records held by value, and the containers.
//
// The header defines the classes' out-of-line members and registers their schemas at load: it
// is included from exactly one source file of each test program.

#include "DataSchemaPrivate.h"
#include "DbObjectUtils.h"
#include "IDbObject.h"
#include "IDbObjectArchiveUtils.h"
#include "NdbMap.h"
#include "NdbVector.h"
#include "UniIdentity.h"
#include "Utf8.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace varo
{
    class IElement;

    namespace test
    {
        // A plain value of 24 bytes: larger than a fixed-length node holds.
        struct Triple
        {
            double x;
            double y;
            double z;
        };
    } // namespace test

    VARO_NDB_TYPE_TRAITS(test::Triple, L"Vector3d", Value, 9, 1)

    namespace test
    {
        inline const std::wstring& StorageTestModuleName()
        {
            static const std::wstring s_name = L"StorageTests";
            return s_name;
        }
        inline const GUID& StorageTestModuleGroup()
        {
            static const GUID s_group = {0x5702A6E0, 0x7E57, 0x4A11, {0x8B, 0x17, 0x0C, 0x1A, 0x55, 0x00, 0x00, 0x01}};
            return s_group;
        }

        // The member behind a declared property, for tests that set and read every property
        // without a hand-written accessor per property.
        template <class T, class O> T& Member(O& object, const wchar_t* name)
        {
            const NdbPropertySchema* pProperty = object.GetClassSchema()->FindPropertySchema(name);
            char* base = static_cast<char*>(dynamic_cast<void*>(&object));
            return *reinterpret_cast<T*>(base + pProperty->GetOffset());
        }

        // Base of the stored test records: a schematic object that is also an IDbObject, as every
        // record handed to StoreDbObject is.
        class StorageRecord : public NdbObjectSchematic, public IDbObject
        {
            VARO_DECLARE_DB_CLASS_NO_QUERY(varo::test::StorageRecord, varo::NdbObjectSchematic,
                                           "57020000 - 0000 - 4000 - 8000 - 000000000000")
            VARO_END_DB_PROPERTIES()

        public:
            VARO_DB_OBJECT_ON_SCHEMATIC_AND_IDBOBJECT()
        };

        // An owned record that can own the next one, for nesting.
        class Leaf : public NdbObjectSchematic
        {
            VARO_DECLARE_DB_CLASS(varo::test::Leaf, varo::NdbObjectSchematic,
                                  "57020000 - 0000 - 4000 - 8000 - 000000000001")
            VARO_DB_PROPERTY(int32_t, Value)
            VARO_DB_PROPERTY(std::wstring, Name)
            VARO_DB_PROPERTY(OwnerPtr<Leaf>, Next)
            VARO_END_DB_PROPERTIES()

        public:
            Leaf() = default;
            Leaf(int32_t value, const std::wstring& name)
            {
                m_Value = value;
                m_Name = name;
            }
            int32_t GetValue() const { return m_Value; }
            const std::wstring& GetName() const { return m_Name; }
            const Leaf* GetNext() const { return m_Next.get(); }
            void SetNext(OwnerPtr<Leaf> next) { m_Next = std::move(next); }
        };

        // A record held by value (in a property and in a vector).
        class Point : public NdbObjectSchematic
        {
            VARO_DECLARE_DB_CLASS(varo::test::Point, varo::NdbObjectSchematic,
                                  "57020000 - 0000 - 4000 - 8000 - 000000000002")
            VARO_DB_PROPERTY(double, X)
            VARO_DB_PROPERTY(double, Y)
            VARO_DB_PROPERTY(ElementId, Ref)
            VARO_END_DB_PROPERTIES()

        public:
            Point() = default;
            Point(double x, double y, int64_t ref)
            {
                m_X = x;
                m_Y = y;
                m_Ref = ElementId(ref);
            }
            Point(const Point&) = default;
            Point& operator=(const Point&) = default;
            double GetX() const { return m_X; }
            double GetY() const { return m_Y; }
            ElementId GetRef() const { return m_Ref; }
        };

        // An owned object seen through an interface that is not an NdbObject (kind 9).
        class IShape : public IDbObject
        {
        public:
            virtual const std::wstring& GetTag() const = 0;
        };
    } // namespace test

    template <> struct NdbTypeNameOf<test::IShape>
    {
        static std::wstring Get() { return L"IShape"; }
    };

    namespace test
    {
        class Shape : public NdbObjectSchematic, public IShape
        {
            VARO_DECLARE_DB_CLASS_NO_QUERY(varo::test::Shape, varo::NdbObjectSchematic,
                                           "57020000 - 0000 - 4000 - 8000 - 000000000003")
            VARO_DB_PROPERTY(ElementId, Id)
            VARO_DB_PROPERTY(std::wstring, Tag)
            VARO_END_DB_PROPERTIES()

        public:
            Shape() = default;
            Shape(int64_t id, const std::wstring& tag)
            {
                m_Id = ElementId(id);
                m_Tag = tag;
            }
            const std::wstring& GetTag() const override { return m_Tag; }
            ElementId GetId() const { return m_Id; }
            VARO_DB_OBJECT_ON_SCHEMATIC_AND_IDBOBJECT()
        };

        // Every property kind of the type table, and the containers.
        class AllKinds : public StorageRecord
        {
            VARO_DECLARE_DB_CLASS(varo::test::AllKinds, varo::test::StorageRecord,
                                  "57020000 - 0000 - 4000 - 8000 - 000000000004")
            VARO_DB_PROPERTY(Bool, Flag)
            VARO_DB_PROPERTY(uint16_t, Port)
            VARO_DB_PROPERTY(int32_t, Count)
            VARO_DB_PROPERTY(int64_t, Big)
            VARO_DB_PROPERTY(double, Ratio)
            VARO_DB_PROPERTY(GUID, Guid)
            VARO_DB_PROPERTY(Triple, Position)
            VARO_DB_PROPERTY(ElementId, Target)
            VARO_DB_PROPERTY(std::wstring, Text)
            VARO_DB_PROPERTY(UniIdentity, Uid)
            VARO_DB_PROPERTY(Point, Origin)
            VARO_DB_ELEMENT_POINTER_PROPERTY(pOwnerElement)
            VARO_DB_PROPERTY(OwnerPtr<Leaf>, Owned)
            VARO_DB_PROPERTY(OwnerPtr<Leaf>, Missing)
            VARO_DB_PROPERTY(OwnerPtr<IShape>, Shape)
            VARO_DB_VECTOR_PROPERTY(OwnerPtr<Leaf>, Leaves)
            VARO_DB_VECTOR_PROPERTY(Point, Points)
            VARO_DB_VECTOR_PROPERTY(double, Samples)
            VARO_DB_MAP_PROPERTY(int64_t, ElementId, IdMap)
            VARO_DB_MAP_PROPERTY(std::wstring, std::wstring, TextMap)
            VARO_END_DB_PROPERTIES()

        public:
            AllKinds() { SetCount__(-1); } // a default the zero fill does not give
            std::vector<OwnerPtr<Leaf>>& Leaves() { return m_Leaves.GetFW(); }
            std::vector<Point>& Points() { return m_Points.GetFW(); }
            std::vector<double>& Samples() { return m_Samples.GetFW(); }
            std::map<int64_t, ElementId>& IdMap() { return m_IdMap.GetFW(); }
            std::map<std::wstring, std::wstring>& TextMap() { return m_TextMap.GetFW(); }
        };

        // An inherited property chain: the derived class's properties follow its parent's.
        class BaseRecord : public StorageRecord
        {
            VARO_DECLARE_DB_CLASS(varo::test::BaseRecord, varo::test::StorageRecord,
                                  "57020000 - 0000 - 4000 - 8000 - 000000000005")
            VARO_DB_PROPERTY(int32_t, BaseValue)
            VARO_DB_PROPERTY(std::wstring, BaseName)
            VARO_END_DB_PROPERTIES()
        };

        class DerivedRecord : public BaseRecord
        {
            VARO_DECLARE_DB_CLASS(varo::test::DerivedRecord, varo::test::BaseRecord,
                                  "57020000 - 0000 - 4000 - 8000 - 000000000006")
            VARO_DB_PROPERTY(double, Extra)
            VARO_DB_PROPERTY(OwnerPtr<Leaf>, Child)
            VARO_END_DB_PROPERTIES()
        };

        // The smallest record: one 16-bit value and a text. The golden test pins its bytes.
        class SmallRecord : public StorageRecord
        {
            VARO_DECLARE_DB_CLASS(varo::test::SmallRecord, varo::test::StorageRecord,
                                  "57020000 - 0000 - 4000 - 8000 - 000000000007")
            VARO_DB_PROPERTY(uint16_t, Port)
            VARO_DB_PROPERTY(std::wstring, Name)
            VARO_END_DB_PROPERTIES()

        public:
            SmallRecord() = default;
            SmallRecord(uint16_t port, const std::wstring& name)
            {
                m_Port = port;
                m_Name = name;
            }
            uint16_t GetPort() const { return m_Port; }
            const std::wstring& GetName() const { return m_Name; }
        };

        // A record that owns a chain of records, for nesting limits.
        class Chain : public StorageRecord
        {
            VARO_DECLARE_DB_CLASS(varo::test::Chain, varo::test::StorageRecord,
                                  "57020000 - 0000 - 4000 - 8000 - 000000000008")
            VARO_DB_PROPERTY(OwnerPtr<Leaf>, Head)
            VARO_END_DB_PROPERTIES()

        public:
            // A chain of length leaves below the record: 1 + 2 * length nested blocks.
            explicit Chain(int length = 0)
            {
                OwnerPtr<Leaf> head;
                for (int i = length; i > 0; --i)
                {
                    OwnerPtr<Leaf> leaf(new Leaf(i, L"L" + std::to_wstring(i)));
                    leaf->SetNext(std::move(head));
                    head = std::move(leaf);
                }
                m_Head = std::move(head);
            }
            const Leaf* GetHead() const { return m_Head.get(); }
        };

        VARO_DEFINE_DB_CLASS(StorageRecord, StorageTestModuleName(), StorageTestModuleGroup())
        VARO_DEFINE_DB_CLASS(Leaf, StorageTestModuleName(), StorageTestModuleGroup())
        VARO_DEFINE_DB_CLASS(Point, StorageTestModuleName(), StorageTestModuleGroup())
        VARO_DEFINE_DB_CLASS(Shape, StorageTestModuleName(), StorageTestModuleGroup())
        VARO_DEFINE_DB_CLASS(AllKinds, StorageTestModuleName(), StorageTestModuleGroup())
        VARO_DEFINE_DB_CLASS(BaseRecord, StorageTestModuleName(), StorageTestModuleGroup())
        VARO_DEFINE_DB_CLASS(DerivedRecord, StorageTestModuleName(), StorageTestModuleGroup())
        VARO_DEFINE_DB_CLASS(SmallRecord, StorageTestModuleName(), StorageTestModuleGroup())
        VARO_DEFINE_DB_CLASS(Chain, StorageTestModuleName(), StorageTestModuleGroup())

        inline const struct StorageRegistration
        {
            StorageRegistration()
            {
                // Children before parents, as the module's registration does.
                AllKinds::AddNdbSchema();
                DerivedRecord::AddNdbSchema();
                BaseRecord::AddNdbSchema();
                SmallRecord::AddNdbSchema();
                Chain::AddNdbSchema();
                StorageRecord::AddNdbSchema();
                Leaf::AddNdbSchema();
                Point::AddNdbSchema();
                Shape::AddNdbSchema();
            }
        } s_storageRegistration;

        // Element pointers for the tests: the engine never looks behind an IElement*, so these
        // stand for elements by address only.
        inline IElement* FakeElement(int index)
        {
            static char s_elements[8];
            return reinterpret_cast<IElement*>(&s_elements[index]);
        }

        // Maps the fake elements to the ids 100 + index and back.
        class FakeElementIds final : public INdbElementIdProvider, public INdbElementResolver
        {
        public:
            ElementId GetElementId(const IElement* pElement) const override
            {
                for (int i = 0; i < 8; ++i)
                    if (pElement == FakeElement(i))
                        return ElementId(100 + i);
                return ElementId();
            }
            IElement* ResolveElement(const ElementId& id) const override
            {
                const int64_t index = id.AsInt64() - 100;
                return index >= 0 && index < 8 ? FakeElement(static_cast<int>(index)) : nullptr;
            }
        };

        // Installs an element id provider for one test.
        class ProviderScope
        {
        public:
            explicit ProviderScope(const INdbElementIdProvider* pProvider)
                : m_pPrevious(IDbObjectArchiveUtils::SetElementIdProvider(pProvider))
            {
            }
            ~ProviderScope() { IDbObjectArchiveUtils::SetElementIdProvider(m_pPrevious); }
            ProviderScope(const ProviderScope&) = delete;
            ProviderScope& operator=(const ProviderScope&) = delete;

        private:
            const INdbElementIdProvider* m_pPrevious;
        };

        inline std::vector<char> Store(const IDbObject& object, const NdbStoreOptions& options = NdbStoreOptions())
        {
            std::vector<char> bytes;
            std::wstring error;
            if (!IDbObjectArchiveUtils::StoreDbObject(&object, bytes, error, options))
                ADD_FAILURE() << "store failed: " << Utf8::Narrow(error);
            return bytes;
        }

        // Loads bytes that must load; the object as T (null on failure, reported).
        template <class T>
        OwnerPtr<T> Load(const std::vector<char>& bytes, const INdbElementResolver* pResolver = nullptr)
        {
            bool ok = false;
            std::wstring error;
            OwnerPtr<IDbObject> object =
                IDbObjectArchiveUtils::LoadDbObject(bytes.data(), bytes.size(), ok, error, pResolver);
            if (!ok || !object)
            {
                ADD_FAILURE() << "load failed: " << Utf8::Narrow(error);
                return OwnerPtr<T>();
            }
            OwnerPtr<T> typed = TransferOwnershipCast<T>(object);
            if (!typed)
                ADD_FAILURE() << "loaded an object of another class";
            return typed;
        }
    } // namespace test
} // namespace varo
