#pragma once
// A record with a schema history, and the layouts it had before, for the upgrade tests.
//
// Styled is at version 4:
//   version 1: Name, Width, IsSmart (Bool)
//   version 2: adds Scale (double), Label (text)
//   version 3: adds Temp (int32), Owned (owned Leaf)
//   version 4: adds Mode (int32), a customised upgrader turns IsSmart into Mode, deletes
//              IsSmart and Temp.
// StyledV1 and StyledV3 are the old layouts, registered under ids of their own; the tests store
// them as Styled at their version (NdbStoredClassOverride), as the older builds wrote them.
//
// Include from exactly one source file of a test program, after StorageTestClasses.h.

#include "NdbCustomUpgraderPropertyAccessor.h"
#include "NdbPropertyChange.h"
#include "NdbUpgradeManager.h"
#include "StorageTestClasses.h"

#include <string>
#include <vector>

namespace varo::test
{
    class Styled : public StorageRecord
    {
        VARO_DECLARE_DB_CLASS(varo::test::Styled, varo::test::StorageRecord,
                              "57020000 - 0000 - 4000 - 8000 - 000000000100")
        VARO_DB_PROPERTY(std::wstring, Name)
        VARO_DB_PROPERTY(double, Width)
        VARO_DB_PROPERTY(double, Scale)
        VARO_DB_PROPERTY(std::wstring, Label)
        VARO_DB_PROPERTY(OwnerPtr<Leaf>, Owned)
        VARO_DB_PROPERTY(int32_t, Mode)
        VARO_END_DB_PROPERTIES()

    public:
        // The values a new object has, which added properties of upgraded objects get.
        Styled()
        {
            m_Scale = 1.0;
            m_Label = L"默认";
            m_Mode = 1;
        }
    };

    class StyledV1 : public StorageRecord
    {
        VARO_DECLARE_DB_CLASS(varo::test::StyledV1, varo::test::StorageRecord,
                              "57020000 - 0000 - 4000 - 8000 - 000000000101")
        VARO_DB_PROPERTY(std::wstring, Name)
        VARO_DB_PROPERTY(double, Width)
        VARO_DB_PROPERTY(Bool, IsSmart)
        VARO_END_DB_PROPERTIES()
    };

    class StyledV3 : public StorageRecord
    {
        VARO_DECLARE_DB_CLASS(varo::test::StyledV3, varo::test::StorageRecord,
                              "57020000 - 0000 - 4000 - 8000 - 000000000103")
        VARO_DB_PROPERTY(std::wstring, Name)
        VARO_DB_PROPERTY(double, Width)
        VARO_DB_PROPERTY(Bool, IsSmart)
        VARO_DB_PROPERTY(double, Scale)
        VARO_DB_PROPERTY(std::wstring, Label)
        VARO_DB_PROPERTY(int32_t, Temp)
        VARO_DB_PROPERTY(OwnerPtr<Leaf>, Owned)
        VARO_END_DB_PROPERTIES()
    };

    // Holds Styled records through an owner and in a vector; the V1 form holds the old layout.
    class StyledHolder : public StorageRecord
    {
        VARO_DECLARE_DB_CLASS(varo::test::StyledHolder, varo::test::StorageRecord,
                              "57020000 - 0000 - 4000 - 8000 - 000000000110")
        VARO_DB_PROPERTY(OwnerPtr<Styled>, One)
        VARO_DB_VECTOR_PROPERTY(OwnerPtr<Styled>, Many)
        VARO_END_DB_PROPERTIES()

    public:
        const Styled* GetOne() const { return m_One.get(); }
        const std::vector<OwnerPtr<Styled>>& GetMany() const { return m_Many.Get(); }
    };

    class StyledV1Holder : public StorageRecord
    {
        VARO_DECLARE_DB_CLASS(varo::test::StyledV1Holder, varo::test::StorageRecord,
                              "57020000 - 0000 - 4000 - 8000 - 000000000111")
        VARO_DB_PROPERTY(OwnerPtr<StyledV1>, One)
        VARO_DB_VECTOR_PROPERTY(OwnerPtr<StyledV1>, Many)
        VARO_END_DB_PROPERTIES()

    public:
        void SetOne(OwnerPtr<StyledV1> one) { m_One = std::move(one); }
        std::vector<OwnerPtr<StyledV1>>& Many() { return m_Many.GetFW(); }
    };

    // Its change to version 2 has an upgrader that always fails.
    class Fragile : public StorageRecord
    {
        VARO_DECLARE_DB_CLASS(varo::test::Fragile, varo::test::StorageRecord,
                              "57020000 - 0000 - 4000 - 8000 - 000000000120")
        VARO_DB_PROPERTY(int32_t, Value)
        VARO_END_DB_PROPERTIES()
    };

    VARO_DEFINE_DB_CLASS(Styled, StorageTestModuleName(), StorageTestModuleGroup())
    VARO_DEFINE_DB_CLASS(StyledV1, StorageTestModuleName(), StorageTestModuleGroup())
    VARO_DEFINE_DB_CLASS(StyledV3, StorageTestModuleName(), StorageTestModuleGroup())
    VARO_DEFINE_DB_CLASS(StyledHolder, StorageTestModuleName(), StorageTestModuleGroup())
    VARO_DEFINE_DB_CLASS(StyledV1Holder, StorageTestModuleName(), StorageTestModuleGroup())
    VARO_DEFINE_DB_CLASS(Fragile, StorageTestModuleName(), StorageTestModuleGroup())

    // What the customised upgrader saw, call by call.
    struct UpgraderCall
    {
        uint32_t oldVersion;
        bool oldIsSmart;
        bool oldHasTemp;
        int32_t oldTemp;
        bool newHasMode;
    };
    inline std::vector<UpgraderCall>& UpgraderCalls()
    {
        static std::vector<UpgraderCall> s_calls;
        return s_calls;
    }

    // Styled's version 4: a true IsSmart becomes Mode 2.
    inline bool UpgradeStyledToVersion4(const NdbObjectMemoryModelGroupNode* pOld, NdbObjectMemoryModelGroupNode* pNew)
    {
        UpgraderCall call{pOld->GetVersion(), false, false, 0, pNew->FindChild(L"Mode") != nullptr};
        Bool isSmart;
        if (!NdbCustomUpgraderPropertyGetter<Bool>(pOld).GetPropertyValue(L"IsSmart", isSmart))
            return false;
        call.oldIsSmart = isSmart;
        call.oldHasTemp = NdbCustomUpgraderPropertyGetter<int32_t>(pOld).GetPropertyValue(L"Temp", call.oldTemp);
        UpgraderCalls().push_back(call);
        if (isSmart && !NdbCustomUpgraderPropertySetter<int32_t>(pNew).SetPropertyValue(L"Mode", 2))
            return false;
        return true;
    }

    inline const struct UpgradeRegistration
    {
        UpgradeRegistration()
        {
            const ClassId id = Styled::GetClassId();
            NdbUpgradeManager* pManager = NdbUpgradeManager::GetInstance();
            NdbClassSchemaChange v2(2);
            v2.AddPropertyChange(NdbAddPropertyChange(L"Scale", ClassId(), id, NdbPropertySchemaType::Value, 8, 2, 0));
            v2.AddPropertyChange(NdbAddPropertyChange(L"Label", ClassId(), id, NdbPropertySchemaType::WString,
                                                      sizeof(std::wstring), 0, 0));
            pManager->InsertClassSchemaChange(id, v2);
            NdbClassSchemaChange v3(3);
            v3.AddPropertyChange(NdbAddPropertyChange(L"Temp", ClassId(), id, NdbPropertySchemaType::Value, 4, 9, 1));
            v3.AddPropertyChange(NdbAddPropertyChange(L"Owned", ClassId(), id, NdbPropertySchemaType::OwnerPtr,
                                                      sizeof(OwnerPtr<Leaf>), 0, 0));
            pManager->InsertClassSchemaChange(id, v3);
            NdbClassSchemaChange v4(4);
            v4.AddPropertyChange(NdbAddPropertyChange(L"Mode", ClassId(), id, NdbPropertySchemaType::Value, 4, 9, 1));
            v4.AddCustomizedUpgrader(&UpgradeStyledToVersion4);
            v4.AddPropertyChange(NdbDeletePropertyChange(L"IsSmart"));
            v4.AddPropertyChange(NdbDeletePropertyChange(L"Temp"));
            pManager->InsertClassSchemaChange(id, v4);

            NdbClassSchemaChange fragile(2);
            fragile.AddCustomizedUpgrader([](const NdbObjectMemoryModelGroupNode*, NdbObjectMemoryModelGroupNode*)
                                          { return false; });
            pManager->InsertClassSchemaChange(Fragile::GetClassId(), fragile);

            Styled::AddNdbSchema();
            StyledV1::AddNdbSchema();
            StyledV3::AddNdbSchema();
            StyledHolder::AddNdbSchema();
            StyledV1Holder::AddNdbSchema();
            Fragile::AddNdbSchema();
        }
    } s_upgradeRegistration;

    // Store options that write objects of the old layout as Styled at version (and the V1
    // holder as the holder).
    inline NdbStoreOptions AsStyled(const ClassId& layout, uint32_t version)
    {
        NdbStoreOptions options;
        NdbStoredClassOverride styled;
        styled.classId = layout;
        styled.storedClassId = Styled::GetClassId();
        styled.version = version;
        options.classOverrides.push_back(styled);
        NdbStoredClassOverride holder;
        holder.classId = StyledV1Holder::GetClassId();
        holder.storedClassId = StyledHolder::GetClassId();
        options.classOverrides.push_back(holder);
        return options;
    }
} // namespace varo::test
