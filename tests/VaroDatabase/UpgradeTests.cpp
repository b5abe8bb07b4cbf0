// Loading objects stored at older (and newer) schema versions, and the property accessors of
// customised upgraders.

#include "ReportRecorder.h"
#include "UpgradeTestClasses.h"

#include <gtest/gtest.h>

namespace varo::test
{
    namespace
    {
        // Fixture for the load tests. Each one stores an object with class overrides, loads the
        // bytes and checks three things: the loaded members, the calls logged by the customised
        // upgrader, and the reports. GoogleTest builds a new fixture object for each test, so the
        // recorder is not shared between them, unlike the call log.
        class UpgradeTest : public ::testing::Test
        {
        protected:
            // The call log is a function-local static that lives as long as the program. Without
            // the clear, a test expecting one call would also count those of the tests before it.
            void SetUp() override { UpgraderCalls().clear(); }
            ReportRecorder m_reports;
        };

        OwnerPtr<Styled> LoadStyled(const std::vector<char>& bytes)
        {
            return Load<Styled>(bytes);
        }

        TEST_F(UpgradeTest, Version1RecordGetsEveryChangeInOrder)
        {
            StyledV1 old;
            Member<std::wstring>(old, L"Name") = L"旧样式";
            Member<double>(old, L"Width") = 2.5;
            Member<Bool>(old, L"IsSmart") = true;

            // The override writes the object under Styled's class id at version 1, so the changes
            // to versions 2, 3 and 4 are all due when it is loaded.
            OwnerPtr<Styled> loaded = LoadStyled(Store(old, AsStyled(StyledV1::GetClassId(), 1)));
            ASSERT_TRUE(loaded);
            EXPECT_EQ(Member<std::wstring>(*loaded, L"Name"), L"旧样式");
            EXPECT_EQ(Member<double>(*loaded, L"Width"), 2.5);
            // Added properties get what a new object has, not zero.
            EXPECT_EQ(Member<double>(*loaded, L"Scale"), 1.0);
            // The text comes from Styled's constructor; the registered change for Label names only
            // its type and size.
            EXPECT_EQ(Member<std::wstring>(*loaded, L"Label"), L"默认");
            EXPECT_FALSE(Member<OwnerPtr<Leaf>>(*loaded, L"Owned"));
            // The upgrader turned the flag into the mode.
            EXPECT_EQ(Member<int32_t>(*loaded, L"Mode"), 2);

            ASSERT_EQ(UpgraderCalls().size(), 1u);
            const UpgraderCall& call = UpgraderCalls()[0];
            // The upgrader belongs to the change to version 4, so the old node it gets has already
            // been through 2 and 3 and reports 3, not the stored 1.
            EXPECT_EQ(call.oldVersion, 3u);
            EXPECT_TRUE(call.oldIsSmart);
            // Temp was added at version 3 and deleted at 4: the upgrader still saw it, zero.
            EXPECT_TRUE(call.oldHasTemp);
            EXPECT_EQ(call.oldTemp, 0);
            // The new node already holds Mode when the upgrader runs, so setting 2 replaces the
            // added value 1.
            EXPECT_TRUE(call.newHasMode);
            EXPECT_TRUE(m_reports.Reports().empty());
        }

        TEST_F(UpgradeTest, Version3RecordKeepsItsValuesAndLosesTheDeletedOnes)
        {
            StyledV3 old;
            Member<std::wstring>(old, L"Name") = L"三";
            Member<Bool>(old, L"IsSmart") = false;
            Member<double>(old, L"Scale") = 3.0;
            Member<std::wstring>(old, L"Label") = L"标签";
            // Nonzero on purpose: a Temp added by the upgrade would read 0, so seeing 9 in the
            // upgrader proves that the stored value reached it.
            Member<int32_t>(old, L"Temp") = 9;
            Member<OwnerPtr<Leaf>>(old, L"Owned") = OwnerPtr<Leaf>(new Leaf(4, L"leaf"));

            // At version 3 only the change to 4 is due. Scale and Label are already in the stream
            // and must not be reset to 1.0 and the default text.
            const std::vector<char> bytes = Store(old, AsStyled(StyledV3::GetClassId(), 3));
            OwnerPtr<Styled> loaded = LoadStyled(bytes);
            ASSERT_TRUE(loaded);
            EXPECT_EQ(Member<double>(*loaded, L"Scale"), 3.0);
            EXPECT_EQ(Member<std::wstring>(*loaded, L"Label"), L"标签");
            EXPECT_EQ(Member<OwnerPtr<Leaf>>(*loaded, L"Owned")->GetValue(), 4);
            // A false flag writes nothing: the mode keeps a new object's value.
            EXPECT_EQ(Member<int32_t>(*loaded, L"Mode"), 1);
            ASSERT_EQ(UpgraderCalls().size(), 1u);
            EXPECT_EQ(UpgraderCalls()[0].oldTemp, 9);

            // Stored again, the record is a current one: no deleted property, no upgrade.
            const std::vector<char> again = Store(*loaded);
            // Drops the call made by the first load, so that the emptiness check below speaks for
            // the second load alone.
            UpgraderCalls().clear();
            ASSERT_TRUE(LoadStyled(again));
            EXPECT_TRUE(UpgraderCalls().empty());
            // Built from the iterator range, so zero bytes in the stream do not cut the text short
            // and the searches cover all of it.
            const std::string text(again.begin(), again.end());
            EXPECT_EQ(text.find("IsSmart"), std::string::npos);
            EXPECT_EQ(text.find("Temp"), std::string::npos);
        }

        TEST_F(UpgradeTest, PropertiesTheStreamLacksKeepTheNewObjectsValue)
        {
            Styled current;
            // Differs from the constructor's text, so the check can tell an omitted Label from one
            // that was stored after all. Scale is stored as usual and shows that the rest of the
            // record is still read.
            Member<std::wstring>(current, L"Label") = L"stored";
            Member<double>(current, L"Scale") = 5.0;
            NdbStoreOptions options;
            NdbStoredClassOverride omit;
            omit.classId = Styled::GetClassId();
            omit.omittedProperties = {L"Label"};
            options.classOverrides.push_back(omit);
            OwnerPtr<Styled> loaded = LoadStyled(Store(current, options));
            ASSERT_TRUE(loaded);
            EXPECT_EQ(Member<std::wstring>(*loaded, L"Label"), L"默认");
            EXPECT_EQ(Member<double>(*loaded, L"Scale"), 5.0);
        }

        TEST_F(UpgradeTest, PropertiesTheClassLacksAreIgnored)
        {
            // The old layout stored as the current version: IsSmart means nothing to Styled.
            StyledV1 old;
            Member<std::wstring>(old, L"Name") = L"n";
            Member<Bool>(old, L"IsSmart") = true;
            // Same layout as in the version 1 test, but marked as version 4: no change is due, the
            // upgrader does not run, and the true flag leaves Mode at the constructor's 1 instead
            // of 2.
            OwnerPtr<Styled> loaded = LoadStyled(Store(old, AsStyled(StyledV1::GetClassId(), 4)));
            ASSERT_TRUE(loaded);
            EXPECT_EQ(Member<std::wstring>(*loaded, L"Name"), L"n");
            EXPECT_EQ(Member<int32_t>(*loaded, L"Mode"), 1);
            EXPECT_TRUE(UpgraderCalls().empty());
            EXPECT_TRUE(m_reports.Reports().empty());
        }

        TEST_F(UpgradeTest, NestedObjectsAreUpgradedToo)
        {
            StyledV1Holder holder;
            auto make = [](bool smart)
            {
                OwnerPtr<StyledV1> styled(new StyledV1);
                Member<Bool>(*styled, L"IsSmart") = smart;
                return styled;
            };
            holder.SetOne(make(true));
            holder.Many().push_back(make(false));
            holder.Many().push_back(make(true));
            // A null element has nothing to upgrade. It must keep its place in the vector and add
            // no upgrader call.
            holder.Many().push_back(OwnerPtr<StyledV1>());

            // AsStyled carries two overrides, and both are needed here: one turns the StyledV1
            // records into Styled at version 1, the other turns StyledV1Holder into StyledHolder.
            OwnerPtr<StyledHolder> loaded = Load<StyledHolder>(Store(holder, AsStyled(StyledV1::GetClassId(), 1)));
            ASSERT_TRUE(loaded);
            ASSERT_NE(loaded->GetOne(), nullptr);
            EXPECT_EQ(Member<int32_t>(*const_cast<Styled*>(loaded->GetOne()), L"Mode"), 2);
            ASSERT_EQ(loaded->GetMany().size(), 3u);
            EXPECT_EQ(Member<int32_t>(*loaded->GetMany()[0], L"Mode"), 1);
            EXPECT_EQ(Member<int32_t>(*loaded->GetMany()[1], L"Mode"), 2);
            EXPECT_EQ(Member<double>(*loaded->GetMany()[1], L"Scale"), 1.0);
            EXPECT_FALSE(loaded->GetMany()[2]);
            // One call for the owned record and two for the non-null vector elements.
            EXPECT_EQ(UpgraderCalls().size(), 3u);
        }

        // Old records in a holder, stored as the holder of Styled at version 1 with only IsSmart.
        std::vector<char> StoreOldRecords(size_t count)
        {
            StyledV1Holder holder;
            for (size_t i = 0; i < count; ++i)
            {
                OwnerPtr<StyledV1> old(new StyledV1());
                // Odd positions are smart: of 6 records, those at 1, 3 and 5 end with Mode 2 and
                // the others keep 1. The node limit test relies on half of the records being
                // smart.
                Member<Bool>(*old, L"IsSmart") = i % 2 == 1;
                holder.Many().push_back(std::move(old));
            }
            NdbStoreOptions options = AsStyled(StyledV1::GetClassId(), 1);
            // Index 0 is the override for the records, because AsStyled pushes it before the one
            // for the holder. Changing the order there would apply the omission to the holder
            // instead.
            options.classOverrides[0].omittedProperties = {L"Name", L"Width"};
            return Store(holder, options);
        }

        TEST_F(UpgradeTest, ManyOldRecordsEachGetTheirOwnUpgrade)
        {
            // The added properties' nodes are shared among the records; the upgrader's setter
            // replaces a node of one record only.
            OwnerPtr<StyledHolder> loaded = Load<StyledHolder>(StoreOldRecords(6));
            ASSERT_TRUE(loaded);
            ASSERT_EQ(loaded->GetMany().size(), 6u);
            for (size_t i = 0; i < 6; ++i)
            {
                SCOPED_TRACE(i);
                Styled& record = const_cast<Styled&>(*loaded->GetMany()[i]);
                EXPECT_EQ(Member<int32_t>(record, L"Mode"), i % 2 == 1 ? 2 : 1);
                EXPECT_EQ(Member<double>(record, L"Scale"), 1.0);
                EXPECT_EQ(Member<std::wstring>(record, L"Label"), L"默认");
                EXPECT_FALSE(Member<OwnerPtr<Leaf>>(record, L"Owned"));
            }
            EXPECT_EQ(UpgraderCalls().size(), 6u);
        }

        // Measures the nodes that upgrading adds without access to a counter: it searches for the
        // smallest limit that parsing fits in and the smallest that the whole load fits in, and
        // bounds the difference.
        TEST_F(UpgradeTest, UpgradeNodesCountAgainstTheCallersNodeLimit)
        {
            const size_t records = 200;
            const std::vector<char> bytes = StoreOldRecords(records);
            // Loads the same bytes under the given limit and passes back the outcome and the error
            // text; the loaded object itself is not needed.
            const auto load = [&](uint64_t maxNodeCount, std::wstring& error)
            {
                NdbLoadOptions options;
                options.limits.maxNodeCount = maxNodeCount;
                bool ok = false;
                IDbObjectArchiveUtils::LoadDbObject(bytes.data(), bytes.size(), ok, error, options);
                return ok;
            };
            // The smallest limits that the stream's own nodes and the whole load fit in.
            const auto smallest = [&](bool (*fits)(bool, const std::wstring&))
            {
                // Binary search for the first limit that fits, which needs fits to stay true for
                // all larger limits once it is true. The first middle is (1 + 1048576) / 2 =
                // 524288; if that fits, high drops to it, otherwise low becomes 524289. The
                // starting high is not tried itself, so 1048576 also comes back when nothing below
                // it fits.
                uint64_t low = 1, high = 1u << 20;
                while (low < high)
                {
                    const uint64_t middle = (low + high) / 2;
                    std::wstring error;
                    const bool ok = load(middle, error);
                    if (fits(ok, error))
                        high = middle;
                    else
                        low = middle + 1;
                }
                return low;
            };
            // Errors that start with "byte " are taken as failures while reading the stream. rfind
            // from position 0 can match only at the start, so the test is "does not start with". A
            // load that gets past the stream and fails later therefore counts as fitting here.
            const uint64_t parsed =
                smallest([](bool, const std::wstring& error) { return error.rfind(L"byte ", 0) != 0; });
            const uint64_t whole = smallest([](bool ok, const std::wstring&) { return ok; });
            std::wstring error;
            // At this limit the stream fits but the upgrade does not, so the load must still fail,
            // now with the message about the limit of one load.
            EXPECT_FALSE(load(parsed, error));
            EXPECT_NE(error.find(L"values, the limit of one load"), std::wstring::npos) << Utf8::Narrow(error);
            // Added values are made once, not once per record. Per record there is only the
            // customised upgrader's view of the record before its change, and for every other
            // record (IsSmart) the Mode node its setter writes.
            EXPECT_GT(whole, parsed);
            // For 200 records the bound is 200 views + 100 Mode nodes + 32 spare for what is made
            // once per load = 332. Separate copies of the five added properties for each record
            // would take about 1000 nodes and break it.
            EXPECT_LE(whole - parsed, records + records / 2 + 32);
        }

        TEST_F(UpgradeTest, NewerVersionIsReadBestEffortWithAWarning)
        {
            NdbStoreOptions options;
            NdbStoredClassOverride newer;
            newer.classId = SmallRecord::GetClassId();
            // Only the version is overridden. SmallRecord's current version is 1, as the expected
            // warning says, so 7 stands for a record from a newer build.
            newer.version = 7;
            options.classOverrides.push_back(newer);
            OwnerPtr<SmallRecord> loaded = Load<SmallRecord>(Store(SmallRecord(3, L"新"), options));
            ASSERT_TRUE(loaded);
            EXPECT_EQ(loaded->GetName(), L"新");
            ASSERT_EQ(m_reports.Warnings().size(), 1u);
            EXPECT_NE(m_reports.Warnings()[0].find(L"版本7存储，比当前版本1更新"), std::wstring::npos);
        }

        TEST_F(UpgradeTest, FailingUpgraderFailsTheLoad)
        {
            NdbStoreOptions options;
            NdbStoredClassOverride old;
            old.classId = Fragile::GetClassId();
            old.version = 1;
            options.classOverrides.push_back(old);
            const std::vector<char> bytes = Store(Fragile(), options);
            // Starts as true so that the check below proves that the load itself set it to false.
            bool ok = true;
            std::wstring error;
            EXPECT_FALSE(IDbObjectArchiveUtils::LoadDbObject(bytes, ok, error));
            EXPECT_FALSE(ok);
            EXPECT_NE(error.find(L"(Fragile) from version 1 to 2: the customised upgrader failed"), std::wstring::npos)
                << Utf8::Narrow(error);
            // The failure is reported through the null result, ok and the error text, not as an
            // assertion.
            EXPECT_TRUE(m_reports.Assertions().empty());
        }

        // ---- The accessors, on memory models built through the node interface ----

        class UpgraderAccessorTest : public ::testing::Test
        {
        protected:
            // Builds a Styled object node at version 4 by hand, without a stream. Two children are
            // well formed, two have a node kind that does not suit their type codes, and one is a
            // group, so that the getter's refusals can each be provoked by name.
            UpgraderAccessorTest()
            {
                m_pObject = m_model.CreateGroupNode(NdbPropertySchemaType::SchematicObject);
                m_pObject->SetClassId(Styled::GetClassId());
                m_pObject->SetVersion(4);
                // Leaf nodes refer to their data: it lives in the model.
                const char one = 1;
                // The locals end with the constructor while the nodes are read later in the tests,
                // so each value is copied into the model first.
                const char* flag = m_model.CopyData(&one, 1);
                const int32_t seven = 7;
                const char* mode = m_model.CopyData(reinterpret_cast<const char*>(&seven), 4);
                Add(m_model.CreateFixedLengthNode(NdbPropertySchemaType::Value, 3, 1, flag, 1), L"IsSmart");
                Add(m_model.CreateLeafNode(NdbPropertySchemaType::Value, 9, 1, mode, 4), L"Mode");
                // Shapes that do not fit their codes.
                Add(m_model.CreateLeafNode(NdbPropertySchemaType::Value, 3, 1, flag, 1), L"FlagInLeaf");
                // Carries the same type codes as Mode but sits in a fixed-length node with a
                // single byte of data.
                Add(m_model.CreateFixedLengthNode(NdbPropertySchemaType::Value, 9, 1, flag, 1), L"IntInFixed");
                Add(m_model.CreateGroupNode(NdbPropertySchemaType::Vector), L"Many");
            }
            // Names the node before attaching it; the accessors and FindChild look children up by
            // this name.
            void Add(NdbObjectMemoryModelNode* pNode, const wchar_t* name)
            {
                pNode->SetName(name);
                m_pObject->AppendChild(pNode);
            }
            NdbObjectMemoryModel m_model;
            // Points to a node created by m_model, so it is usable only while the model lives and
            // is not deleted here.
            NdbObjectMemoryModelGroupNode* m_pObject = nullptr;
            ReportRecorder m_reports;
        };

        TEST_F(UpgraderAccessorTest, GetterReadsFixedLengthAndLeafValues)
        {
            Bool flag;
            EXPECT_TRUE(NdbCustomUpgraderPropertyGetter<Bool>(m_pObject).GetPropertyValue(L"IsSmart", flag));
            EXPECT_TRUE(flag);
            int32_t mode = 0;
            EXPECT_TRUE(NdbCustomUpgraderPropertyGetter<int32_t>(m_pObject).GetPropertyValue(L"Mode", mode));
            EXPECT_EQ(mode, 7);
            EXPECT_TRUE(m_reports.Reports().empty());
        }

        // Each case must return false, leave the caller's variable untouched and give exactly one
        // warning. All of them read as int32_t, which is why the one-byte IsSmart serves as the
        // value of another size.
        TEST_F(UpgraderAccessorTest, GetterRefusalsWarnAndLeaveTheOutput)
        {
            struct Case
            {
                const char* name;
                const NdbObjectMemoryModelNode* pNode;
                const wchar_t* property;
                std::wstring warning;
            };
            NdbObjectMemoryModelNode* pLeaf = m_model.CreateLeafNode(NdbPropertySchemaType::WString, 0, 0, "", 0);
            const Case cases[] = {
                {"not a group node", pLeaf, L"Mode", L"获取属性的节点必须是组节点"},
                {"null node", nullptr, L"Mode", L"获取属性的节点必须是组节点"},
                {"no such property", m_pObject, L"Absent", L"没有找到对象的属性:Absent"},
                {"compound property", m_pObject, L"Many",
                 L"属性:Many的数据类型是复合类型（非叶子节点）,不建议直接取用。请参见NdbPropertySchemaType."
                 L"h中属性数据类型的定义"},
                {"flag in a leaf node", m_pObject, L"FlagInLeaf", L"节点声明的类型和实际类型不一致"},
                {"integer in a fixed-length node", m_pObject, L"IntInFixed", L"Only support set property of leaf node"},
                {"value of another size", m_pObject, L"IsSmart", L"节点声明的类型和实际类型不一致"},
            };
            for (const Case& c : cases)
            {
                SCOPED_TRACE(c.name);
                // Needed because the warnings are compared as a whole list, which must hold this
                // case's warning alone.
                m_reports.Clear();
                // A marker value: any write to the output during a refusal would show as something
                // other than 42.
                int32_t value = 42;
                EXPECT_FALSE(NdbCustomUpgraderPropertyGetter<int32_t>(c.pNode).GetPropertyValue(c.property, value));
                EXPECT_EQ(value, 42);
                EXPECT_EQ(m_reports.Warnings(), std::vector<std::wstring>{c.warning});
            }
            bool found = true;
            // Calls the accessor beneath the getter directly, since the getter answers a null node
            // with its own message about group nodes. found starts as true to show that the
            // accessor resets it.
            NdbObjectMemoryModelPropertyAccessor<Bool>::GetProperty(nullptr, L"IsSmart", found);
            EXPECT_FALSE(found);
            EXPECT_EQ(m_reports.Warnings().back(), L"pObjectMemoryModelGroupNode不应为空");
        }

        TEST_F(UpgraderAccessorTest, SetterReplacesThePropertyNode)
        {
            EXPECT_TRUE(NdbCustomUpgraderPropertySetter<int32_t>(m_pObject).SetPropertyValue(L"Mode", 2));
            int32_t mode = 0;
            EXPECT_TRUE(NdbCustomUpgraderPropertyGetter<int32_t>(m_pObject).GetPropertyValue(L"Mode", mode));
            EXPECT_EQ(mode, 2);
            // Looked up after the set, because the setter puts a new node in place of the old one.
            // The new node must carry the codes 9 and 1, the same as the original Mode node and
            // the registered change.
            const NdbObjectMemoryModelNode* pMode = m_pObject->FindChild(L"Mode");
            EXPECT_EQ(pMode->GetIntOrFloatType(), 9);
            EXPECT_EQ(pMode->GetIntBaseType(), 1);
            // A property the node lacks but the class declares is added.
            EXPECT_TRUE(NdbCustomUpgraderPropertySetter<double>(m_pObject).SetPropertyValue(L"Width", 0.5));
            // The fixture gives the object no Width child, so finding one shows that the setter
            // appended it.
            EXPECT_NE(m_pObject->FindChild(L"Width"), nullptr);
            EXPECT_TRUE(m_reports.Reports().empty());
        }

        TEST_F(UpgraderAccessorTest, SetterRefusalsWarnAndLeaveTheNode)
        {
            NdbObjectMemoryModelGroupNode* pUnknown = m_model.CreateGroupNode(NdbPropertySchemaType::SchematicObject);
            // An id under which no class is registered, so the setter finds no schema to take the
            // property's declaration from.
            pUnknown->SetClassId(ClassId(L"DEADBEEF - 0000 - 4000 - 8000 - 0000000000AA"));
            NdbObjectMemoryModelNode* pLeaf = m_model.CreateLeafNode(NdbPropertySchemaType::WString, 0, 0, "", 0);
            struct Case
            {
                const char* name;
                NdbObjectMemoryModelNode* pNode;
                const wchar_t* property;
                std::vector<std::wstring> warnings;
            };
            const Case cases[] = {
                {"not a group node", pLeaf, L"Mode", {L"获取属性的节点必须是组节点", L"该对象没有Mode属性"}},
                {"class not registered",
                 pUnknown,
                 L"Mode",
                 {L"DEADBEEF - 0000 - 4000 - 8000 - 0000000000AA的ClassSchema不存在", L"该对象没有Mode属性"}},
                {"property not declared", m_pObject, L"Absent", {L"Absent属性不存在", L"该对象没有Absent属性"}},
                // A text property: its declared size is larger than the value given.
                {"declared size larger than the value", m_pObject, L"Name", {L"序列化属性Name失败"}},
            };
            for (const Case& c : cases)
            {
                SCOPED_TRACE(c.name);
                m_reports.Clear();
                // Taken on the fixture's object even when the case uses another node. It matters
                // most for Name, which Styled declares but the object lacks: a refused set must
                // not append it, as an accepted one does with Width.
                const size_t children = m_pObject->GetChildCount();
                EXPECT_FALSE(NdbCustomUpgraderPropertySetter<int32_t>(c.pNode).SetPropertyValue(c.property, 5));
                // The order counts too: the specific reason comes first, then the general message
                // that the object has no such property. Name is declared, so it gives only the
                // message that serialising it failed.
                EXPECT_EQ(m_reports.Warnings(), c.warnings);
                EXPECT_EQ(m_pObject->GetChildCount(), children);
            }
        }
    } // namespace
} // namespace varo::test
