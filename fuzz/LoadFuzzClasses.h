/*
 * Declares a small family of storable classes, registers their schemas during static
 * initialisation, and turns filled objects into named byte streams. FuzzBase joins the schematic
 * base to IDbObject, so the classes derived from it can be the root of a stream, while FuzzPoint
 * can only be stored inside another object. The two seed functions fill records and node chains
 * and pass them to StoreDbObject. Two streams are written under the id and version of an older
 * schema, so loading them leads through the upgrade function defined here. The registration must
 * have run before a seed is made or a stream is loaded.
 */
#pragma once
// The classes the load fuzzer knows, and the objects its seed corpus is made of: a record with
// every property kind, owned records that nest, containers, and a class with a schema history
// (an added, a deleted property and a customised upgrader) so that fuzzed streams reach the
// upgrade pass too.
//
// Defines the classes' out-of-line members and registers them at load: include it from exactly
// one source file of a program.

#include "DataSchemaPrivate.h"
#include "DbObjectUtils.h"
#include "IDbObject.h"
#include "IDbObjectArchiveUtils.h"
#include "NdbCustomUpgraderPropertyAccessor.h"
#include "NdbMap.h"
#include "NdbPropertyChange.h"
#include "NdbUpgradeManager.h"
#include "NdbVector.h"
#include "UniIdentity.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace varo
{
    // An owner of any IDbObject names its pointee so.
    template <> struct NdbTypeNameOf<IDbObject>
    {
        // The specialisation has to come before the first use that instantiates
        // NdbTypeNameOf<IDbObject>, so it stands ahead of FuzzRecord and its Any property.
        static std::wstring Get() { return L"IDbObject"; }
    };
} // namespace varo

namespace varo::fuzz
{
    // A function-local static, so the name exists as soon as the registration object or a class
    // definition asks for it during static initialisation.
    inline const std::wstring& FuzzModuleName()
    {
        static const std::wstring s_name = L"LoadFuzz";
        return s_name;
    }
    inline const GUID& FuzzModuleGroup()
    {
        static const GUID s_group = {0xF0220000, 0x0000, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0x01}};
        return s_group;
    }

    // Stored records are schematic objects that are also IDbObjects.
    class FuzzBase : public NdbObjectSchematic, public IDbObject
    {
        // Adds no properties of its own; it is there so that the derived classes get the IDbObject
        // side from one place.
        VARO_DECLARE_DB_CLASS_NO_QUERY(varo::fuzz::FuzzBase, varo::NdbObjectSchematic,
                                       "F0220000 - 0000 - 4000 - 8000 - 000000000000")
        VARO_END_DB_PROPERTIES()

    public:
        VARO_DB_OBJECT_ON_SCHEMATIC_AND_IDBOBJECT()
    };

    // A node can own another node, so one property is enough to give streams of any nesting depth.
    // An empty Next ends the chain.
    class FuzzNode : public FuzzBase
    {
        VARO_DECLARE_DB_CLASS(varo::fuzz::FuzzNode, varo::fuzz::FuzzBase,
                              "F0220000 - 0000 - 4000 - 8000 - 000000000001")
        VARO_DB_PROPERTY(int32_t, Value)
        VARO_DB_PROPERTY(std::wstring, Name)
        VARO_DB_PROPERTY(OwnerPtr<FuzzNode>, Next)
        VARO_END_DB_PROPERTIES()

    public:
        FuzzNode() = default;
        FuzzNode(int32_t value, const std::wstring& name)
        {
            m_Value = value;
            m_Name = name;
        }
        // Takes ownership, and the caller's pointer must not be used afterwards. An empty owner is
        // allowed and makes this node the last one.
        void SetNext(OwnerPtr<FuzzNode> next) { m_Next = std::move(next); }
    };

    // Not an IDbObject: it is held by value, as a plain property and as a vector element of
    // FuzzRecord.
    class FuzzPoint : public NdbObjectSchematic
    {
        VARO_DECLARE_DB_CLASS(varo::fuzz::FuzzPoint, varo::NdbObjectSchematic,
                              "F0220000 - 0000 - 4000 - 8000 - 000000000002")
        VARO_DB_PROPERTY(double, X)
        VARO_DB_PROPERTY(ElementId, Ref)
        VARO_END_DB_PROPERTIES()

    public:
        FuzzPoint() = default;
        FuzzPoint(double x, int64_t ref)
        {
            m_X = x;
            m_Ref = ElementId(ref);
        }
        // Fill assigns a point to a property and copies others out of an initialiser list, so the
        // class needs both copy operations.
        FuzzPoint(const FuzzPoint&) = default;
        FuzzPoint& operator=(const FuzzPoint&) = default;
    };

    // Covers scalars, ids, texts, an embedded object, owners of a fixed type and of the interface,
    // and vectors and maps, so that one stream reaches the reading code for each of them.
    class FuzzRecord : public FuzzBase
    {
        VARO_DECLARE_DB_CLASS(varo::fuzz::FuzzRecord, varo::fuzz::FuzzBase,
                              "F0220000 - 0000 - 4000 - 8000 - 000000000003")
        VARO_DB_PROPERTY(Bool, Flag)
        VARO_DB_PROPERTY(uint16_t, Port)
        VARO_DB_PROPERTY(int64_t, Big)
        VARO_DB_PROPERTY(double, Ratio)
        VARO_DB_PROPERTY(GUID, Guid)
        VARO_DB_PROPERTY(ElementId, Target)
        VARO_DB_PROPERTY(std::wstring, Text)
        VARO_DB_PROPERTY(UniIdentity, Uid)
        VARO_DB_PROPERTY(FuzzPoint, Origin)
        VARO_DB_PROPERTY(OwnerPtr<FuzzNode>, Owned)
        VARO_DB_PROPERTY(OwnerPtr<IDbObject>, Any)
        VARO_DB_VECTOR_PROPERTY(OwnerPtr<FuzzNode>, Nodes)
        VARO_DB_VECTOR_PROPERTY(FuzzPoint, Points)
        VARO_DB_VECTOR_PROPERTY(double, Samples)
        VARO_DB_MAP_PROPERTY(int64_t, ElementId, IdMap)
        VARO_DB_MAP_PROPERTY(std::wstring, std::wstring, TextMap)
        VARO_END_DB_PROPERTIES()

    public:
        // Every property set, containers and nested owners included.
        void Fill()
        {
            m_Flag = true;
            m_Port = 8080;
            m_Big = -1234567890123LL;
            m_Ratio = 0.75;
            m_Guid = GUID{0x12345678, 0x9ABC, 0xDEF0, {1, 2, 3, 4, 5, 6, 7, 8}};
            m_Target = ElementId(42);
            m_Text = L"项目材质 7";
            m_Uid = UniIdentity(m_Guid);
            m_Origin = FuzzPoint(1.5, 9);
            // The second node is attached while the first is still held locally, as the move below
            // gives the first one away.
            OwnerPtr<FuzzNode> owned(new FuzzNode(1, L"一"));
            owned->SetNext(OwnerPtr<FuzzNode>(new FuzzNode(2, L"二")));
            m_Owned = std::move(owned);
            // The property's type names only the interface, so this value exercises an owner whose
            // concrete class is not fixed by the declaration.
            m_Any = OwnerPtr<IDbObject>(new FuzzNode(3, L"any"));
            m_Nodes.GetFW().push_back(OwnerPtr<FuzzNode>(new FuzzNode(4, L"n")));
            // An empty owner on purpose, so the stream also holds a vector element without an
            // object. Nodes are appended, so calling Fill twice on one record would leave four of
            // them.
            m_Nodes.GetFW().push_back(OwnerPtr<FuzzNode>());
            m_Points.GetFW() = {FuzzPoint(1, 2), FuzzPoint(3, 4)};
            m_Samples.GetFW() = {0.5, -1.0, 2.0};
            // A negative key, so that the sign of map keys is covered too.
            m_IdMap.GetFW() = {{1, ElementId(10)}, {-2, ElementId(20)}};
            m_TextMap.GetFW() = {{L"k", L"值"}};
        }

        // As Fill, with long containers and a long text: a few hundred kilobytes stored.
        void FillLarge()
        {
            // Fill sets the properties that the rest does not touch. Nodes then grow from 2 to
            // 3002, while the samples and the text are replaced rather than extended.
            Fill();
            for (int i = 0; i < 3000; ++i)
                m_Nodes.GetFW().push_back(OwnerPtr<FuzzNode>(new FuzzNode(i, L"节点" + std::to_wstring(i))));
            m_Samples.GetFW().assign(8000, 0.25);
            for (int64_t i = 0; i < 3000; ++i)
            {
                // Key 1 from Fill is overwritten, its value going from 10 to 1, and key -2 stays,
                // so the map ends with 3001 entries. The text map also has 3001, the key "k" and
                // the numbers 0 to 2999.
                m_IdMap.GetFW()[i] = ElementId(i);
                m_TextMap.GetFW()[std::to_wstring(i)] = L"值";
            }
            m_Text = std::wstring(60000, L'长');
        }
    };

    // Version 2 added Mode and turned the old Legacy flag into it.
    class FuzzVersioned : public FuzzBase
    {
        VARO_DECLARE_DB_CLASS(varo::fuzz::FuzzVersioned, varo::fuzz::FuzzBase,
                              "F0220000 - 0000 - 4000 - 8000 - 000000000004")
        VARO_DB_PROPERTY(std::wstring, Name)
        VARO_DB_PROPERTY(int32_t, Mode)
        VARO_END_DB_PROPERTIES()
    };

    // Version 1 of FuzzVersioned, under an id of its own.
    class FuzzVersionedV1 : public FuzzBase
    {
        // Having its own id lets it be registered beside FuzzVersioned. MakeSeeds stores it under
        // the id of FuzzVersioned, which is what makes its streams look like old data of that
        // class.
        VARO_DECLARE_DB_CLASS(varo::fuzz::FuzzVersionedV1, varo::fuzz::FuzzBase,
                              "F0220000 - 0000 - 4000 - 8000 - 000000000005")
        VARO_DB_PROPERTY(std::wstring, Name)
        VARO_DB_PROPERTY(Bool, Legacy)
        VARO_END_DB_PROPERTIES()

    public:
        explicit FuzzVersionedV1(bool legacy = false)
        {
            m_Name = L"v1";
            m_Legacy = legacy;
        }
    };

    VARO_DEFINE_DB_CLASS(FuzzBase, FuzzModuleName(), FuzzModuleGroup())
    VARO_DEFINE_DB_CLASS(FuzzNode, FuzzModuleName(), FuzzModuleGroup())
    VARO_DEFINE_DB_CLASS(FuzzPoint, FuzzModuleName(), FuzzModuleGroup())
    VARO_DEFINE_DB_CLASS(FuzzRecord, FuzzModuleName(), FuzzModuleGroup())
    VARO_DEFINE_DB_CLASS(FuzzVersioned, FuzzModuleName(), FuzzModuleGroup())
    VARO_DEFINE_DB_CLASS(FuzzVersionedV1, FuzzModuleName(), FuzzModuleGroup())

    inline bool UpgradeFuzzVersionedToVersion2(const NdbObjectMemoryModelGroupNode* pOld,
                                               NdbObjectMemoryModelGroupNode* pNew)
    {
        Bool legacy;
        // The old value is read from the old node, since the new version has no Legacy property.
        // If it cannot be read, the upgrade reports failure.
        if (!NdbCustomUpgraderPropertyGetter<Bool>(pOld).GetPropertyValue(L"Legacy", legacy))
            return false;
        // A false flag succeeds without writing, so Mode keeps whatever it already has. A true
        // flag sets Mode to 2, and the result is then that of the setter.
        return !legacy || NdbCustomUpgraderPropertySetter<int32_t>(pNew).SetPropertyValue(L"Mode", 2);
    }

    // An inline variable whose constructor does the work as a side effect of static
    // initialisation; nothing needs to refer to it by name.
    inline const struct FuzzRegistration
    {
        FuzzRegistration()
        {
            // Describes the step to version 2: Mode is added, the function above carries the flag
            // over, and Legacy is deleted. The names must match the properties of the two classes
            // exactly, as they are looked up as text.
            NdbClassSchemaChange v2(2);
            v2.AddPropertyChange(NdbAddPropertyChange(L"Mode", ClassId(), FuzzVersioned::GetClassId(),
                                                      NdbPropertySchemaType::Value, 4, 9, 1));
            v2.AddCustomizedUpgrader(&UpgradeFuzzVersionedToVersion2);
            v2.AddPropertyChange(NdbDeletePropertyChange(L"Legacy"));
            // Filed under the id of FuzzVersioned, the one the version 1 seeds carry in the
            // stream, not under that of FuzzVersionedV1.
            NdbUpgradeManager::GetInstance()->InsertClassSchemaChange(FuzzVersioned::GetClassId(), v2);
            FuzzBase::AddNdbSchema();
            FuzzNode::AddNdbSchema();
            FuzzPoint::AddNdbSchema();
            FuzzRecord::AddNdbSchema();
            FuzzVersioned::AddNdbSchema();
            FuzzVersionedV1::AddNdbSchema();
        }
    } s_fuzzRegistration;

    // The seeds: named stored streams of the objects above.
    inline std::vector<std::pair<std::string, std::vector<char>>> MakeSeeds()
    {
        std::vector<std::pair<std::string, std::vector<char>>> seeds;
        // A store that fails adds nothing, so a missing seed shows only as a shorter list. The
        // object is just borrowed for the call, which is why temporaries can be passed below.
        auto add = [&seeds](const std::string& name, const IDbObject& object, const NdbStoreOptions& options)
        {
            std::vector<char> bytes;
            std::wstring error;
            if (IDbObjectArchiveUtils::StoreDbObject(&object, bytes, error, options))
                seeds.emplace_back(name, std::move(bytes));
        };
        add("empty-record", FuzzRecord(), NdbStoreOptions());
        FuzzRecord full;
        full.Fill();
        add("full-record", full, NdbStoreOptions());
        OwnerPtr<FuzzNode> chain;
        // Builds the chain from its tail: each new node takes over the chain so far and becomes
        // its head. After six rounds the head has value 5 and the last node, made first with an
        // empty Next, has value 0.
        for (int i = 0; i < 6; ++i)
        {
            OwnerPtr<FuzzNode> node(new FuzzNode(i, L"链"));
            node->SetNext(std::move(chain));
            chain = std::move(node);
        }
        add("chain", *chain, NdbStoreOptions());
        NdbStoreOptions asVersion1;
        NdbStoredClassOverride old;
        // Objects of classId are written as if they were storedClassId at the given version, so a
        // FuzzVersionedV1 goes out as version 1 of FuzzVersioned.
        old.classId = FuzzVersionedV1::GetClassId();
        old.storedClassId = FuzzVersioned::GetClassId();
        old.version = 1;
        asVersion1.classOverrides.push_back(old);
        // The two streams take the two ways through the upgrade function: with the flag true it
        // sets Mode to 2, with false it leaves Mode alone.
        add("version1-legacy", FuzzVersionedV1(true), asVersion1);
        add("version1-plain", FuzzVersionedV1(false), asVersion1);
        return seeds;
    }

    // Seeds of a few hundred kilobytes, for fuzzing with large inputs: long containers, long
    // texts, many owned objects, so that mutations can make counts and lengths that amplify.
    inline std::vector<std::pair<std::string, std::vector<char>>> MakeLargeSeeds()
    {
        // Kept apart from MakeSeeds so that a run with small inputs need not carry this one. The
        // list is empty if the store fails.
        std::vector<std::pair<std::string, std::vector<char>>> seeds;
        FuzzRecord record;
        record.FillLarge();
        std::vector<char> bytes;
        std::wstring error;
        if (IDbObjectArchiveUtils::StoreDbObject(&record, bytes, error))
            seeds.emplace_back("large-record", std::move(bytes));
        return seeds;
    }
} // namespace varo::fuzz
