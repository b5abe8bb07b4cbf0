// The memory model: node kinds and their type queries, group children, leaf and fixed-length
// data, and the arena that owns every node.

#include "NdbObjectMemoryModel.h"
#include "ReportRecorder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace varo::test
{
    namespace
    {
        // Makes a named node holding a 32-bit number. Passing the address of the by-value
        // parameter works because a fixed-length node copies its bytes into itself, so nothing
        // points at the parameter once the call returns.
        NdbObjectMemoryModelFixedLengthNode* Named(NdbObjectMemoryModel& model, const std::wstring& name, int32_t value)
        {
            NdbObjectMemoryModelFixedLengthNode* pNode = model.CreateFixedLengthNode(
                NdbPropertySchemaType::Value, 1, 4, reinterpret_cast<const char*>(&value), sizeof(value));
            pNode->SetName(name);
            return pNode;
        }

        // Reads back what Named stored. Null must not be passed, since the node is queried
        // straight away. A node of another class or with a length other than four bytes gives 0,
        // which is also the value of the first child in the tests below, so 0 alone does not prove
        // a successful read.
        int32_t ValueOf(const NdbObjectMemoryModelNode* pNode)
        {
            // The query result is cast from an untyped pointer, so the type asked for and the type
            // cast to must be the same class.
            const auto* pFixed = static_cast<const NdbObjectMemoryModelFixedLengthNode*>(
                pNode->QueryObject(NdbObjectMemoryModelFixedLengthNode::ClassType()));
            int32_t value = 0;
            // memcpy avoids reading the node's character data through an int32_t pointer, which
            // could break alignment and aliasing rules.
            if (pFixed && pFixed->GetLength() == sizeof(value))
                std::memcpy(&value, pFixed->GetData(), sizeof(value));
            return value;
        }
    } // namespace

    TEST(MemoryModelTest, EachNodeAnswersForItsOwnClassAndTheBaseOnly)
    {
        NdbObjectMemoryModel model;
        const char text[] = "abc";
        const NdbObjectMemoryModelNode* nodes[] = {
            model.CreateGroupNode(NdbPropertySchemaType::SchematicObject),
            model.CreateLeafNode(NdbPropertySchemaType::WString, 0, 0, text, 3),
            model.CreateFixedLengthNode(NdbPropertySchemaType::ElementId, 0, 0, text, 3),
        };
        // Listed in the same order as the nodes above, so the check n == t below means "its own
        // class": node 1, the leaf, must answer for types[1] and refuse types[0] and types[2].
        const char* types[] = {NdbObjectMemoryModelGroupNode::ClassType(), NdbObjectMemoryModelLeafNode::ClassType(),
                               NdbObjectMemoryModelFixedLengthNode::ClassType()};
        for (size_t n = 0; n < 3; ++n)
        {
            ASSERT_NE(nodes[n], nullptr);
            EXPECT_EQ(nodes[n]->QueryObject(NdbObjectMemoryModelNode::ClassType()), nodes[n]);
            EXPECT_EQ(nodes[n]->QueryObject(nullptr), nullptr);
            for (size_t t = 0; t < 3; ++t)
                EXPECT_EQ(nodes[n]->QueryObject(types[t]) != nullptr, n == t) << n << " " << t;
            // Same text, other address: type names compare by address.
            const std::string copy = NdbObjectMemoryModelGroupNode::ClassType();
            EXPECT_EQ(nodes[n]->QueryObject(copy.c_str()), nullptr);
        }
        EXPECT_EQ(model.GetNodeCount(), 3u);
    }

    TEST(MemoryModelTest, NodesKeepKindCodesAndData)
    {
        NdbObjectMemoryModel model;
        const char bytes[] = "0123456789abcdefXYZ";
        // Sixteen bytes is the largest block a fixed-length node takes. The three extra characters
        // in the source show that the length given, not a terminator, decides how much is stored.
        NdbObjectMemoryModelFixedLengthNode* pFixed =
            model.CreateFixedLengthNode(NdbPropertySchemaType::Value, 2, 8, bytes, 16);
        ASSERT_NE(pFixed, nullptr);
        EXPECT_EQ(pFixed->GetSchemaType(), NdbPropertySchemaType::Value);
        EXPECT_EQ(pFixed->GetIntOrFloatType(), 2);
        EXPECT_EQ(pFixed->GetIntBaseType(), 8);
        EXPECT_EQ(pFixed->GetLength(), 16u);
        EXPECT_EQ(std::string(pFixed->GetData(), 16), "0123456789abcdef");
        EXPECT_NE(pFixed->GetData(), bytes) << "fixed-length data lives in the node";
        EXPECT_EQ(&pFixed->GetModel(), &model);

        // One byte over the limit gives no node at all, rather than one with shortened data.
        EXPECT_EQ(model.CreateFixedLengthNode(NdbPropertySchemaType::Value, 0, 0, bytes, 17), nullptr);
        // Null data is accepted when the length is zero, and the node then reports null data
        // instead of a pointer to an empty buffer.
        NdbObjectMemoryModelFixedLengthNode* pEmpty =
            model.CreateFixedLengthNode(NdbPropertySchemaType::Value, 0, 0, nullptr, 0);
        ASSERT_NE(pEmpty, nullptr);
        EXPECT_EQ(pEmpty->GetData(), nullptr);
        EXPECT_EQ(pEmpty->GetLength(), 0u);

        // A leaf has no such small limit: it takes all 19 characters. It keeps the caller's
        // pointer, so the bytes must live as long as the node is read.
        NdbObjectMemoryModelLeafNode* pLeaf = model.CreateLeafNode(NdbPropertySchemaType::WString, 0, 0, bytes, 19);
        ASSERT_NE(pLeaf, nullptr);
        EXPECT_EQ(pLeaf->GetData(), bytes) << "leaf data refers to the input";
        EXPECT_EQ(pLeaf->GetLength(), 19u);
        EXPECT_EQ(model.CreateLeafNode(NdbPropertySchemaType::WString, 0, 0, nullptr, 0)->GetLength(), 0u);
        {
            // The recorder is opened in its own block so that the single expected warning can be
            // tied to the null data with a non-zero length.
            ReportRecorder reports;
            EXPECT_EQ(model.CreateLeafNode(NdbPropertySchemaType::WString, 0, 0, nullptr, 4), nullptr);
            EXPECT_EQ(reports.Warnings().size(), 1u);
        }
        // Two fixed-length nodes and two leaves were made. The two refused requests, 17 bytes and
        // null data of length 4, must not be counted.
        EXPECT_EQ(model.GetNodeCount(), 4u);
    }

    TEST(MemoryModelTest, CopyDataOutlivesTheSource)
    {
        NdbObjectMemoryModel model;
        const char* pCopy = nullptr;
        const char* pLarge = nullptr;
        {
            // Both strings are destroyed at the end of this block, before the copies are read. A
            // result that still pointed into them would be caught by the comparisons or by the
            // sanitizer build.
            std::string source = "transient text";
            std::string large(100000, 'q');
            pCopy = model.CopyData(source.data(), source.size());
            pLarge = model.CopyData(large.data(), large.size());
        }
        ASSERT_NE(pCopy, nullptr);
        EXPECT_EQ(std::string(pCopy, 14), "transient text");
        ASSERT_NE(pLarge, nullptr);
        EXPECT_EQ(std::string(pLarge, 100000), std::string(100000, 'q'));
        // A copy of zero bytes still gives a usable non-null pointer, so null can be read as
        // failure. Null input with a non-zero size is such a failure.
        EXPECT_NE(model.CopyData("", 0), nullptr);
        EXPECT_EQ(model.CopyData(nullptr, 3), nullptr);
        // Small allocations after a large one still work and do not overlap it.
        const char* pAfter = model.CopyData("after", 5);
        EXPECT_EQ(std::string(pAfter, 5), "after");
        EXPECT_EQ(std::string(pCopy, 14), "transient text");
    }

    TEST(MemoryModelTest, CopyDataOfAnUnrepresentableSizeFailsWithAWarning)
    {
        NdbObjectMemoryModel model;
        ReportRecorder reports;
        const char byte = 0;
        // The size is the largest 64-bit number while only one byte exists at the address, so the
        // request has to be refused before anything is read or any rounding of the size wraps
        // around.
        EXPECT_EQ(model.CopyData(&byte, ~uint64_t(0)), nullptr);
        EXPECT_EQ(reports.Warnings().size(), 1u);
    }

    class GroupChildrenTest : public ::testing::TestWithParam<int>
    {
    };

    // Child counts on both sides of the inline capacity of the child list.
    TEST_P(GroupChildrenTest, AppendFindReplaceRemoveKeepOrder)
    {
        // The parameter is the number of children. They are named p0, p1 and so on, with values
        // equal to their index, so both the order and the name lookup can be checked from the
        // index alone.
        const int count = GetParam();
        NdbObjectMemoryModel model;
        NdbObjectMemoryModelGroupNode* pGroup = model.CreateGroupNode(NdbPropertySchemaType::SchematicObject);
        for (int i = 0; i < count; ++i)
            pGroup->AppendChild(Named(model, L"p" + std::to_wstring(i), i));
        ASSERT_EQ(pGroup->GetChildCount(), static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
        {
            EXPECT_EQ(ValueOf(pGroup->GetChild(i)), i);
            EXPECT_EQ(pGroup->FindChild(L"p" + std::to_wstring(i)), pGroup->GetChild(i));
        }
        // Indexes run from 0 to count - 1; one past the end gives null instead of reading outside
        // the list.
        EXPECT_EQ(pGroup->GetChild(count), nullptr);
        EXPECT_EQ(pGroup->FindChild(L"absent"), nullptr);

        // Replacing keeps the place; an unknown name appends.
        const int middle = count / 2;
        // The new node has the same name as the child in the middle, so it takes over that
        // position and the count stays the same. With a count of 6 this is index 3.
        EXPECT_TRUE(pGroup->ReplaceChild(Named(model, L"p" + std::to_wstring(middle), 100)));
        EXPECT_EQ(ValueOf(pGroup->GetChild(middle)), 100);
        EXPECT_EQ(pGroup->GetChildCount(), static_cast<size_t>(count));
        EXPECT_TRUE(pGroup->ReplaceChild(Named(model, L"new", 200)));
        EXPECT_EQ(pGroup->GetChildCount(), static_cast<size_t>(count + 1));
        EXPECT_EQ(ValueOf(pGroup->GetChild(count)), 200);
        EXPECT_FALSE(pGroup->ReplaceChild(nullptr));

        // With a count of 1 the middle child is p0 itself, so this removes the replacement made
        // above. The second call must report that nothing was found.
        EXPECT_TRUE(pGroup->RemoveChild(L"p0"));
        EXPECT_FALSE(pGroup->RemoveChild(L"p0"));
        // One child was added and one removed, which brings the size back to count.
        EXPECT_EQ(pGroup->GetChildCount(), static_cast<size_t>(count));
        std::vector<int> values;
        for (size_t i = 0; i < pGroup->GetChildCount(); ++i)
            values.push_back(ValueOf(pGroup->GetChild(i)));
        // The values are followed through all the steps: a count of 6 leaves 1, 2, 100, 4, 5, 200,
        // a count of 2 leaves 100, 200, and a count of 1 leaves only 200.
        std::vector<int> expected;
        for (int i = 1; i < count; ++i)
            expected.push_back(i == middle ? 100 : i);
        expected.push_back(200);
        EXPECT_EQ(values, expected);
    }

    INSTANTIATE_TEST_SUITE_P(ChildCounts, GroupChildrenTest, ::testing::Values(1, 2, 6, 7, 40));

    TEST(MemoryModelTest, NullChildrenAreKeptButNeverFoundByName)
    {
        NdbObjectMemoryModel model;
        NdbObjectMemoryModelGroupNode* pGroup = model.CreateGroupNode(NdbPropertySchemaType::Vector);
        pGroup->AppendChild(nullptr);
        // An empty name is a real name. The lookup must step over the null at index 0 and find
        // this child at index 1, without treating the null as a nameless node.
        pGroup->AppendChild(Named(model, L"", 5));
        EXPECT_EQ(pGroup->GetChildCount(), 2u);
        EXPECT_EQ(pGroup->GetChild(0), nullptr);
        EXPECT_EQ(pGroup->FindChild(L""), pGroup->GetChild(1));
        EXPECT_TRUE(pGroup->RemoveChild(L""));
        EXPECT_EQ(pGroup->GetChildCount(), 1u);
        EXPECT_EQ(pGroup->GetChild(0), nullptr);
    }

    TEST(MemoryModelTest, NodesOfAnotherModelAreRefused)
    {
        NdbObjectMemoryModel model;
        NdbObjectMemoryModelGroupNode* pGroup = model.CreateGroupNode(NdbPropertySchemaType::SchematicObject);
        ReportRecorder reports;
        {
            // The other model ends with this block while the group lives on, so a node accepted
            // from it would leave a dangling pointer in the group.
            NdbObjectMemoryModel other;
            pGroup->AppendChild(Named(other, L"a", 1));
            // In a group without a child of this name, replacing would append, so this path needs
            // the same ownership check as AppendChild. Each of the two refusals adds one warning.
            EXPECT_FALSE(pGroup->ReplaceChild(Named(other, L"a", 1)));
        }
        EXPECT_EQ(pGroup->GetChildCount(), 0u);
        EXPECT_EQ(reports.Warnings().size(), 2u);
    }

    TEST(MemoryModelTest, GroupNodesKeepClassIdAndVersion)
    {
        NdbObjectMemoryModel model;
        NdbObjectMemoryModelGroupNode* pGroup = model.CreateGroupNode(NdbPropertySchemaType::SchematicObject, 0, 0);
        // A new group starts with an empty class id and version 0 until the setters are called.
        EXPECT_TRUE(pGroup->GetClassId().IsEmpty());
        EXPECT_EQ(pGroup->GetVersion(), 0u);
        const ClassId classId(L"20DBA2FF - 0668 - 4CB6 - A533 - C73D42026278");
        pGroup->SetClassId(classId);
        pGroup->SetVersion(3);
        EXPECT_EQ(pGroup->GetClassId(), classId);
        EXPECT_EQ(pGroup->GetVersion(), 3u);
    }

    // Many nodes across many arena chunks, with names and child lists that own heap memory:
    // the sanitizer build checks that the model frees all of it.
    TEST(MemoryModelTest, ALargeTreeIsFreedWithTheModel)
    {
        NdbObjectMemoryModel model;
        NdbObjectMemoryModelGroupNode* pRoot = model.CreateGroupNode(NdbPropertySchemaType::SchematicObject);
        for (int g = 0; g < 200; ++g)
        {
            NdbObjectMemoryModelGroupNode* pGroup = model.CreateGroupNode(NdbPropertySchemaType::Vector);
            // Forty characters are more than the usual string implementations keep inside the
            // string object, so the name takes heap memory that is released only if the node's
            // destructor runs.
            pGroup->SetName(std::wstring(40, L'g') + std::to_wstring(g));
            for (int i = 0; i < 20; ++i)
                pGroup->AppendChild(Named(model, std::wstring(30, L'n') + std::to_wstring(i), i));
            pRoot->AppendChild(pGroup);
        }
        // The root is one node, and each of the 200 groups brings itself and 20 children: 1 + 200
        // * 21 = 4201.
        EXPECT_EQ(model.GetNodeCount(), 1u + 200u * 21u);
        // Reading the last child of the last group shows that nodes made early and late in the
        // arena are still linked correctly.
        const auto* pLast = static_cast<const NdbObjectMemoryModelGroupNode*>(
            pRoot->GetChild(199)->QueryObject(NdbObjectMemoryModelGroupNode::ClassType()));
        ASSERT_NE(pLast, nullptr);
        EXPECT_EQ(ValueOf(pLast->GetChild(19)), 19);
    }
} // namespace varo::test
