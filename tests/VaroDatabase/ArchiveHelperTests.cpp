// Reading values and whole objects back from memory models: every reader checks kind, shape and
// length; whole-object extraction walks the class schema, checks the stored class and stays
// safe on hostile but well-formed models.

#include "IDbObjectArchiveUtils.h"
#include "ModelTestClasses.h"
#include "ReportRecorder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace varo::test
{
    namespace
    {
        using Kind = NdbPropertySchemaType;

        // Fake element addresses: the database never dereferences an IElement*.
        char g_elementStorage[4];
        // Gives each index its own address, so a test can tell by comparing pointers which element
        // a reader returned. The index must be 0 to 3, the bounds of the four-byte array behind
        // it.
        IElement* FakeElement(int i)
        {
            return reinterpret_cast<IElement*>(&g_elementStorage[i]);
        }

        // Stands in for the application's lookup of elements by id. Ids 1, 2 and 3 give the fake
        // address of the same index, and an id of 4 or more gives null, as for an element that is
        // not known.
        class MapResolver final : public INdbElementResolver
        {
        public:
            IElement* ResolveElement(const ElementId& id) const override
            {
                // Counted before the lookup, so an id that resolves to null still counts as one
                // question asked.
                ++calls;
                return id.AsInt64() < 4 ? FakeElement(static_cast<int>(id.AsInt64())) : nullptr;
            }
            // Mutable because ResolveElement is const; the tests read it to see which resolver was
            // asked and how often.
            mutable int calls = 0;
        };

        // All sixteen bytes differ, so a reader that swapped bytes or fields would give a GUID
        // that compares unequal.
        const GUID kGuid = {0x01020304, 0x0506, 0x0708, {0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10}};

        // "中文" and U+1F600 in UTF-8.
        const std::string kUtf8Text = "A\xE4\xB8\xAD\xE6\x96\x87\xF0\x9F\x98\x80";
        // The same text as kUtf8Text in wide units. Where wchar_t has 16 bits, U+1F600 needs a
        // surrogate pair: less 0x10000 it is 0xF600, whose upper ten bits give 0xD83D and whose
        // lower ten give 0xDE00. With a wider wchar_t it is a single unit.
        const std::wstring kWideText =
            std::wstring(L"A\u4E2D\u6587") +
            (sizeof(wchar_t) == 2 ? std::wstring{wchar_t(0xD83D), wchar_t(0xDE00)} : std::wstring{wchar_t(0x1F600)});

        // A model of a Leaf with every property given.
        NdbObjectMemoryModelGroupNode* LeafModel(ModelBuilder& b, const std::wstring& name, int32_t count,
                                                 int64_t target)
        {
            // The count and target come from the caller so that leaves in one model can be told
            // apart after reading; the other properties are the same in each leaf.
            NdbObjectMemoryModelGroupNode* p = b.Object(Leaf::GetClassId(), name);
            p->AppendChild(b.Value(L"Count", count));
            p->AppendChild(b.Value(L"Ratio", 2.5));
            p->AppendChild(b.Text(L"Label", kUtf8Text));
            p->AppendChild(b.Id(L"Target", target));
            p->AppendChild(b.Value(L"Guid", kGuid));
            p->AppendChild(b.Value(L"Flag", Bool(true)));
            // Next starts as an owner of nothing, which ends the chain here. Callers nest a
            // further leaf by handing ReplaceChild another owner that is also named Next.
            p->AppendChild(b.Owner(L"Next", b.NullMarker()));
            return p;
        }
    } // namespace

    // ---- Single-value readers ----

    struct ValueCase
    {
        const char* name;
        // Takes the builder as a parameter so that each case makes its node in a builder of its
        // own, created just before the call.
        std::function<NdbObjectMemoryModelNode*(ModelBuilder&)> make;
        bool ok;
    };

    // Runs each row through the int32_t reader. Success must store 0x11223344 without a warning; a
    // refusal must leave the variable alone and give exactly one warning. No row may raise an
    // assertion, since bad stored data is an expected input and not a programming error.
    TEST(ArchiveHelperReaderTest, ValueReaderChecksKindShapeAndLength)
    {
        // The two controls show that a fixed node and a leaf node are both accepted, the leaf's
        // bytes 44 33 22 11 being 0x11223344 in little-endian order. Each refused row breaks one
        // rule: the "wrong kind" row, for instance, holds the very same four bytes, so only its
        // kind can be the cause.
        const ValueCase cases[] = {
            {"control: fixed 4 bytes", [](ModelBuilder& b) { return b.Value(L"", int32_t(0x11223344)); }, true},
            {"control: leaf 4 bytes",
             [](ModelBuilder& b) { return b.LeafNode(Kind::Value, L"", std::string("\x44\x33\x22\x11", 4)); }, true},
            {"too short", [](ModelBuilder& b) { return b.Value(L"", int16_t(1)); }, false},
            {"too long", [](ModelBuilder& b) { return b.Value(L"", int64_t(1)); }, false},
            {"empty", [](ModelBuilder& b) { return b.Fixed(Kind::Value, L"", nullptr, 0); }, false},
            {"wrong kind", [](ModelBuilder& b) { return b.Fixed(Kind::ElementId, L"", "\x44\x33\x22\x11", 4); }, false},
            {"group node", [](ModelBuilder& b) { return b.Group(Kind::Value); }, false},
            {"null node", [](ModelBuilder&) { return nullptr; }, false},
        };
        for (const ValueCase& c : cases)
        {
            ModelBuilder b;
            NdbObjectMemoryModelNode* pNode = c.make(b);
            ReportRecorder reports;
            // A start value that no row stores, so that a refused read which still wrote to the
            // variable would show.
            int32_t value = 7;
            EXPECT_EQ(NdbObjectArchiveHelper::GetValueFromMemoryModel(pNode, value), c.ok) << c.name;
            EXPECT_EQ(value, c.ok ? 0x11223344 : 7) << c.name;
            EXPECT_EQ(reports.Warnings().size(), c.ok ? 0u : 1u) << c.name;
            EXPECT_TRUE(reports.Assertions().empty()) << c.name;
        }
    }

    // Reads ids from raw bytes, then checks that wrong length, wrong kind and wrong shape are each
    // refused. The lowest byte is stored first: 08 07 06 05 04 03 02 01 reads as
    // 0x0102030405060708.
    TEST(ArchiveHelperReaderTest, ElementIdAndPointerReadersDecodeLittleEndianEightBytes)
    {
        ModelBuilder b;
        ElementId id;
        ASSERT_TRUE(NdbObjectArchiveHelper::GetElementIdFromMemoryModel(
            b.Fixed(Kind::ElementId, L"", "\x08\x07\x06\x05\x04\x03\x02\x01", 8), id));
        EXPECT_EQ(id.AsInt64(), 0x0102030405060708LL);
        // A stored -1 is a valid read that yields the invalid id; it is not a failure of the
        // reader.
        ASSERT_TRUE(NdbObjectArchiveHelper::GetElementIdFromMemoryModel(b.Id(L"", -1), id));
        EXPECT_EQ(id, ElementId::InvalidID);

        ReportRecorder reports;
        // A known value for the three refused id reads that follow; it must still be 42 after
        // them.
        id = ElementId(42);
        EXPECT_FALSE(NdbObjectArchiveHelper::GetElementIdFromMemoryModel(
            b.Fixed(Kind::ElementId, L"", "\x01\x02\x03\x04", 4), id));
        // Ids and pointers are not interchangeable even though both are made from an element
        // number: a pointer node is refused as an id here, and an id node is refused as a pointer
        // below.
        EXPECT_FALSE(NdbObjectArchiveHelper::GetElementIdFromMemoryModel(b.Pointer(L"", 3), id));
        EXPECT_FALSE(NdbObjectArchiveHelper::GetElementIdFromMemoryModel(b.Group(Kind::ElementId), id));
        EXPECT_EQ(id, ElementId(42));
        IElement* pElement = FakeElement(0);
        EXPECT_FALSE(NdbObjectArchiveHelper::GetPointerFromMemoryModel(b.Id(L"", 3), pElement));
        EXPECT_EQ(pElement, FakeElement(0));
        // One warning for each refused read: the short id, the pointer node, the group, and the id
        // node read as a pointer.
        EXPECT_EQ(reports.Warnings().size(), 4u);
        EXPECT_TRUE(reports.Assertions().empty());
    }

    // Valid UTF-8 replaces the old text completely, while a refused node leaves the caller's
    // string as it was.
    TEST(ArchiveHelperReaderTest, WideStringReaderDecodesUtf8AndRefusesInvalidBytes)
    {
        ModelBuilder b;
        std::wstring text = L"old";
        ASSERT_TRUE(NdbObjectArchiveHelper::GetWStringFromMemoryModel(b.Text(L"", kUtf8Text), text));
        EXPECT_EQ(text, kWideText);
        // The length comes from the node and not from a terminator, so a zero byte in the middle
        // survives and the result has three characters.
        ASSERT_TRUE(NdbObjectArchiveHelper::GetWStringFromMemoryModel(b.Text(L"", std::string("a\0b", 3)), text));
        EXPECT_EQ(text, std::wstring(L"a\0b", 3));
        // Empty text is a value like any other: the read succeeds and clears the string instead of
        // keeping what was there.
        ASSERT_TRUE(NdbObjectArchiveHelper::GetWStringFromMemoryModel(b.Text(L"", ""), text));
        EXPECT_EQ(text, L"");

        // Four ways to be invalid: a lead byte with its continuation missing, an overlong form of
        // the zero character, a continuation byte with no lead, and a sequence that decodes to
        // U+110000, one past the last code point.
        const std::string bad[] = {"\xC3", "\xC0\x80", "ab\x80", "\xF4\x90\x80\x80"};
        for (const std::string& bytes : bad)
        {
            // Set again on each pass, so that every bad sequence is shown on its own to leave the
            // string untouched.
            text = L"kept";
            ReportRecorder reports;
            EXPECT_FALSE(NdbObjectArchiveHelper::GetWStringFromMemoryModel(b.Text(L"", bytes), text));
            EXPECT_EQ(text, L"kept");
            EXPECT_EQ(reports.Warnings().size(), 1u);
        }
        ReportRecorder reports;
        // The bytes are readable text, but the node is of the wrong kind. The next call has the
        // right kind in a group, which holds no bytes of its own. The string still reads "kept"
        // from the last pass of the loop.
        EXPECT_FALSE(NdbObjectArchiveHelper::GetWStringFromMemoryModel(b.LeafNode(Kind::Value, L"", "abc"), text));
        EXPECT_FALSE(NdbObjectArchiveHelper::GetWStringFromMemoryModel(b.Group(Kind::WString), text));
        EXPECT_EQ(text, L"kept");
        EXPECT_EQ(reports.Warnings().size(), 2u);
    }

    // A stored pointer is only an element number, and turning it into an address takes the
    // resolver of the innermost live scope. Without one the read still succeeds and gives null, so
    // a caller must open a scope around the read if it wants elements.
    TEST(ArchiveHelperReaderTest, PointersResolveOnlyInsideAResolverScope)
    {
        ModelBuilder b;
        // Starts as a real address, so the null expected below can only have been written by the
        // reader.
        IElement* pElement = FakeElement(3);
        ASSERT_TRUE(NdbObjectArchiveHelper::GetPointerFromMemoryModel(b.Pointer(L"", 1), pElement));
        EXPECT_EQ(pElement, nullptr) << "no resolver: null";

        MapResolver outer;
        MapResolver inner;
        {
            NdbElementResolverScope outerScope(&outer);
            ASSERT_TRUE(NdbObjectArchiveHelper::GetPointerFromMemoryModel(b.Pointer(L"", 1), pElement));
            EXPECT_EQ(pElement, FakeElement(1));
            {
                // The inner scope hides the outer one until it is destroyed, after which the outer
                // resolver is current again. Scopes must therefore end in the reverse order of
                // their making, as nested blocks ensure.
                NdbElementResolverScope innerScope(&inner);
                EXPECT_EQ(NdbElementResolverScope::GetCurrent(), &inner);
                ASSERT_TRUE(NdbObjectArchiveHelper::GetPointerFromMemoryModel(b.Pointer(L"", 2), pElement));
                EXPECT_EQ(pElement, FakeElement(2));
                // The null marker and unknown elements give null without asking twice.
                ASSERT_TRUE(NdbObjectArchiveHelper::GetPointerFromMemoryModel(b.NullMarker(), pElement));
                EXPECT_EQ(pElement, nullptr);
                ASSERT_TRUE(NdbObjectArchiveHelper::GetPointerFromMemoryModel(b.Pointer(L"", 99), pElement));
                EXPECT_EQ(pElement, nullptr);
            }
            EXPECT_EQ(NdbElementResolverScope::GetCurrent(), &outer);
        }
        EXPECT_EQ(NdbElementResolverScope::GetCurrent(), nullptr);
        // The outer resolver was asked only for id 1. The inner one was asked for ids 2 and 99;
        // the null marker gave null without a question.
        EXPECT_EQ(outer.calls, 1);
        EXPECT_EQ(inner.calls, 2);
    }

    // ---- Whole objects ----

    class ExtractHolderTest : public ::testing::Test
    {
    protected:
        // A holder model with every property, its children in an order unlike the declaration.
        NdbObjectMemoryModelGroupNode* FullModel()
        {
            // Builds a model in which each property has a value unlike that of a new Holder, so a
            // member that was skipped would show. Numbers such as 10 and 1010 or 4 and 400 tie
            // each leaf's count to its target.
            NdbObjectMemoryModelGroupNode* p = b.Object(Holder::GetClassId());
            // A map is stored flat, as key, value, key, value. These four children are two
            // entries: 10 with a leaf, and 20 with an owner of nothing, which must still come back
            // as an entry.
            NdbObjectMemoryModelGroupNode* pLeaves = b.Group(Kind::Map, L"Leaves");
            pLeaves->AppendChild(b.Value(L"", int64_t(10)));
            pLeaves->AppendChild(b.Owner(L"", LeafModel(b, L"", 10, 1010)));
            pLeaves->AppendChild(b.Value(L"", int64_t(20)));
            pLeaves->AppendChild(b.Owner(L"", b.NullMarker()));
            p->AppendChild(pLeaves);
            NdbObjectMemoryModelGroupNode* pIds = b.Group(Kind::Vector, L"Ids");
            pIds->AppendChild(b.Id(L"", 7));
            pIds->AppendChild(b.Id(L"", 8));
            p->AppendChild(pIds);
            p->AppendChild(b.Pointer(L"pElement", 2));
            NdbObjectMemoryModelGroupNode* pExtra = b.Group(Kind::CloneableObject, L"Extra");
            pExtra->AppendChild(b.Id(L"id", 55));
            pExtra->AppendChild(b.Text(L"text", "cl"));
            p->AppendChild(pExtra);
            // The holder reaches its shape through a base class, so the class id stored here
            // decides which class is created. The owner node around it needs its own kind, given
            // as the last argument below.
            NdbObjectMemoryModelGroupNode* pShape = b.Object(TestShape::GetClassId());
            pShape->AppendChild(b.Id(L"Id", 77));
            p->AppendChild(b.Owner(L"Shape", pShape, Kind::OwnerPtrToIDbObject));
            NdbObjectMemoryModelGroupNode* pChild = LeafModel(b, L"", 3, 300);
            // Puts a second leaf where the null marker was, so the owned chain is two objects long
            // and the reader must recurse.
            pChild->ReplaceChild(b.Owner(L"Next", LeafModel(b, L"", 4, 400)));
            p->AppendChild(b.Owner(L"Child", pChild));
            // An object held by value stands directly under the property's name, with no owner
            // node around it. Its own Uid is one more such object inside it.
            NdbObjectMemoryModelGroupNode* pInline = b.Object(Plain::GetClassId(), L"Inline");
            pInline->AppendChild(b.Value(L"Count", int32_t(2)));
            pInline->AppendChild(b.Id(L"Target", 200));
            NdbObjectMemoryModelGroupNode* pInlineUid = b.Object(UniIdentity::GetClassId(), L"Uid");
            pInlineUid->AppendChild(b.Value(L"Guid", kGuid));
            pInline->AppendChild(pInlineUid);
            p->AppendChild(pInline);
            NdbObjectMemoryModelGroupNode* pUid = b.Object(UniIdentity::GetClassId(), L"Uid");
            pUid->AppendChild(b.Value(L"Guid", kGuid));
            p->AppendChild(pUid);
            // A property the test expects to be passed over: the read must succeed without any
            // report.
            p->AppendChild(b.Text(L"Unknown", "ignored"));
            p->AppendChild(b.Id(L"Id", 123));
            p->AppendChild(b.Text(L"Name", kUtf8Text));
            p->AppendChild(b.Value(L"Count", int32_t(9)));
            return p;
        }

        // Shared by the helpers and the test body, so all nodes of a test's model come from one
        // builder. The tests never delete a node themselves.
        ModelBuilder b;
        MapResolver resolver;
    };

    // Reads the full model and checks member by member. Since the children stand in another order
    // than the declaration, a reader that went by position would fill the wrong members.
    TEST_F(ExtractHolderTest, EveryKindIsFilledFromTheChildOfTheSameName)
    {
        NdbObjectMemoryModelGroupNode* pModel = FullModel();
        Holder holder;
        ReportRecorder reports;
        {
            // Needed for the pElement property: without a current resolver its stored 2 would read
            // as null and the later comparison with FakeElement(2) would fail.
            NdbElementResolverScope scope(&resolver);
            ASSERT_TRUE(NdbObjectArchiveHelper::GetSchematicObjectFromMemoryModel(pModel, holder, false, 0));
        }
        EXPECT_TRUE(reports.Reports().empty());

        EXPECT_EQ(holder.Count(), 9);
        EXPECT_EQ(holder.Name(), kWideText);
        EXPECT_EQ(holder.Id(), ElementId(123));
        EXPECT_EQ(holder.Uid().GetGuid(), kGuid);
        EXPECT_EQ(holder.Inline().Count(), 2);
        EXPECT_EQ(holder.Inline().Target(), ElementId(200));
        EXPECT_EQ(holder.Inline().Uid().GetGuid(), kGuid);
        // The count must be exactly one for the object held by value, and likewise for the owned
        // child below: neither missed nor repeated as the reader climbs back out of the nesting.
        EXPECT_EQ(holder.Inline().unserializedCalls, 1);
        ASSERT_NE(holder.Child().get(), nullptr);
        EXPECT_EQ(holder.Child()->Count(), 3);
        EXPECT_EQ(holder.Child()->Ratio(), 2.5);
        EXPECT_EQ(holder.Child()->Label(), kWideText);
        EXPECT_EQ(holder.Child()->Target(), ElementId(300));
        EXPECT_EQ(holder.Child()->Guid(), kGuid);
        EXPECT_TRUE(holder.Child()->Flag());
        ASSERT_NE(holder.Child()->Next().get(), nullptr);
        EXPECT_EQ(holder.Child()->Next()->Target(), ElementId(400));
        EXPECT_EQ(holder.Child()->unserializedCalls, 1);
        ASSERT_NE(holder.Shape().get(), nullptr);
        // The class made from the stored id must be TestShape itself, not merely something that
        // fits the base pointer.
        EXPECT_NE(dynamic_cast<TestShape*>(holder.Shape().get()), nullptr);
        EXPECT_EQ(holder.Shape()->GetShapeId(), ElementId(77));
        EXPECT_EQ(holder.Extra().id, ElementId(55));
        EXPECT_EQ(holder.Extra().text, L"cl");
        EXPECT_EQ(holder.Element(), FakeElement(2));
        EXPECT_EQ(holder.Ids(), (std::vector<ElementId>{ElementId(7), ElementId(8)}));
        ASSERT_EQ(holder.Leaves().size(), 2u);
        EXPECT_EQ(holder.Leaves()[10]->Target(), ElementId(1010));
        EXPECT_EQ(holder.Leaves()[20].get(), nullptr);
    }

    // A property absent from the model is no error: the read succeeds without a report and the
    // member keeps its value. The 5 and -1 checked below are what a newly made Holder holds.
    TEST_F(ExtractHolderTest, MissingChildrenKeepTheNewObjectsValues)
    {
        NdbObjectMemoryModelGroupNode* pModel = b.Object(Holder::GetClassId());
        pModel->AppendChild(b.Text(L"Name", "n"));
        pModel->AppendChild(nullptr); // a missing node
        Holder holder;
        // Changed by hand before the read, to show that a missing property leaves the object's
        // present value alone and does not reset it to null.
        holder.Element() = FakeElement(1);
        ReportRecorder reports;
        ASSERT_TRUE(NdbObjectArchiveHelper::GetSchematicObjectFromMemoryModel(pModel, holder, false, 0));
        EXPECT_EQ(holder.Name(), L"n");
        EXPECT_EQ(holder.Count(), 5);
        ASSERT_NE(holder.Child().get(), nullptr);
        EXPECT_EQ(holder.Child()->Count(), -1);
        EXPECT_EQ(holder.Element(), FakeElement(1));
        EXPECT_TRUE(reports.Reports().empty());
    }

    // Covers both ways to store an empty owner: a null marker inside an owner node, and a null
    // marker that takes the owner's place under the property's name. A new Holder already has a
    // child, so the null seen afterwards is the reader's work.
    TEST_F(ExtractHolderTest, TheNullMarkerEmptiesAnOwningPointer)
    {
        for (bool wrapped : {true, false})
        {
            NdbObjectMemoryModelGroupNode* pModel = b.Object(Holder::GetClassId());
            // The two branches give pointers to different node types; the cast to the common base
            // lets the conditional have one type.
            pModel->AppendChild(wrapped ? static_cast<NdbObjectMemoryModelNode*>(b.Owner(L"Child", b.NullMarker()))
                                        : b.NullMarker(L"Child"));
            Holder holder;
            ASSERT_TRUE(NdbObjectArchiveHelper::GetSchematicObjectFromMemoryModel(pModel, holder, false, 0)) << wrapped;
            EXPECT_EQ(holder.Child().get(), nullptr) << wrapped;
        }
    }

    // One bad child at a time: the holder refuses it with warnings (never an assertion), keeps
    // the member as the new object had it, and still reads the other properties.
    struct BadChildCase
    {
        const char* name;
        std::function<NdbObjectMemoryModelNode*(ModelBuilder&)> make;
        std::function<bool(Holder&)> expected; // the member concerned afterwards
    };

    // Each row puts one bad child into an otherwise good model. The call must return false and
    // warn, yet still fill in the rest, so a false result does not mean that the object is
    // unchanged.
    TEST(ExtractHostileTest, BadChildrenAreRefusedAndTheRestIsRead)
    {
        const auto countKept = [](Holder& h) { return h.Count() == 5; };
        // A new Holder's child has the count -1. Finding it again shows that the refused owner
        // neither emptied the member nor replaced the object.
        const auto childKept = [](Holder& h) { return h.Child() && h.Child()->Count() == -1; };
        const BadChildCase cases[] = {
            {"value of the wrong length", [](ModelBuilder& b) { return b.Value(L"Count", int64_t(9)); }, countKept},
            {"text where a value belongs", [](ModelBuilder& b) { return b.Text(L"Count", "9"); }, countKept},
            {"group where a value belongs", [](ModelBuilder& b) { return b.Group(Kind::Value, L"Count"); }, countKept},
            {"id of four bytes", [](ModelBuilder& b) { return b.Fixed(Kind::ElementId, L"Id", "\1\2\3\4", 4); },
             [](Holder& h) { return h.Id() == ElementId::InvalidID; }},
            {"invalid UTF-8", [](ModelBuilder& b) { return b.Text(L"Name", "\xFF"); },
             [](Holder& h) { return h.Name().empty(); }},
            {"owner with two children",
             [](ModelBuilder& b)
             {
                 // Owner already adds the first child, so this append makes two. Both are null
                 // markers, fine on their own, which leaves their number as the only reason to
                 // refuse.
                 NdbObjectMemoryModelGroupNode* p = b.Owner(L"Child", b.NullMarker());
                 p->AppendChild(b.NullMarker());
                 return p;
             },
             childKept},
            {"owner without children", [](ModelBuilder& b) { return b.Group(Kind::OwnerPtr, L"Child"); }, childKept},
            {"owner of an unknown class",
             [](ModelBuilder& b)
             { return b.Owner(L"Child", b.Object(ClassId(L"A2C0FFEE - 9999 - 4000 - 8000 - 000000009999"))); },
             childKept},
            {"owner of a class id that is empty",
             [](ModelBuilder& b) { return b.Owner(L"Child", b.Object(ClassId())); }, childKept},
            {"owner of an object of another type",
             [](ModelBuilder& b) { return b.Owner(L"Child", b.Object(Stranger::GetClassId())); }, childKept},
            {"owner of a value", [](ModelBuilder& b) { return b.Owner(L"Child", b.Value(L"", int32_t(1))); },
             childKept},
            {"owner of a raw pointer that is not the null marker",
             [](ModelBuilder& b) { return b.Owner(L"Child", b.Pointer(L"", 5)); }, childKept},
            {"owned object with a bad property",
             [](ModelBuilder& b)
             {
                 // A failure inside the owned object differs from a bad owner. The new leaf does
                 // replace the old child, with Target read as 31 and Count left at 0, while the
                 // failure still makes the whole call return false.
                 NdbObjectMemoryModelGroupNode* pLeaf = b.Object(Leaf::GetClassId());
                 pLeaf->AppendChild(b.Text(L"Count", "x"));
                 pLeaf->AppendChild(b.Id(L"Target", 31));
                 return b.Owner(L"Child", pLeaf);
             },
             // handed over as far as it was read
             [](Holder& h) { return h.Child() && h.Child()->Count() == 0 && h.Child()->Target() == ElementId(31); }},
            {"object by value of another class",
             [](ModelBuilder& b)
             {
                 // The class is checked before any property is read, so the stored 9 must not
                 // reach Inline even though the names match.
                 NdbObjectMemoryModelGroupNode* p = b.Object(Stranger::GetClassId(), L"Inline");
                 p->AppendChild(b.Value(L"Count", int32_t(9)));
                 return p;
             },
             [](Holder& h) { return h.Inline().Count() == 0; }},
            {"object by value as a plain group", [](ModelBuilder& b) { return b.Group(Kind::Vector, L"Inline"); },
             [](Holder& h) { return h.Inline().Count() == 0; }},
            {"vector stored where the map belongs",
             [](ModelBuilder& b)
             {
                 NdbObjectMemoryModelGroupNode* p = b.Group(Kind::Vector, L"Leaves");
                 p->AppendChild(b.Id(L"", 1));
                 return p;
             },
             [](Holder& h) { return h.Leaves().empty(); }},
            {"container as a leaf", [](ModelBuilder& b) { return b.LeafNode(Kind::Vector, L"Ids", "abcdefgh"); },
             [](Holder& h) { return h.Ids().empty(); }},
            {"shape owner holding a leaf",
             [](ModelBuilder& b) { return b.Owner(L"Shape", LeafModel(b, L"", 1, 1), Kind::OwnerPtrToIDbObject); },
             [](Holder& h) { return !h.Shape(); }},
        };
        for (const BadChildCase& c : cases)
        {
            ModelBuilder b;
            NdbObjectMemoryModelGroupNode* pModel = b.Object(Holder::GetClassId());
            // The bad child comes first and a good Name follows it, to show that one refusal does
            // not stop the reading.
            pModel->AppendChild(c.make(b));
            pModel->AppendChild(b.Text(L"Name", "read"));
            Holder holder;
            ReportRecorder reports;
            EXPECT_FALSE(NdbObjectArchiveHelper::GetSchematicObjectFromMemoryModel(pModel, holder, false, 0)) << c.name;
            EXPECT_TRUE(c.expected(holder)) << c.name;
            // In that row the bad child is itself called Name, and its own check asks for an empty
            // name, so the good one added after it cannot be expected here. The std::string makes
            // this a comparison of text and not of pointers.
            if (std::string(c.name) != "invalid UTF-8")
            {
                EXPECT_EQ(holder.Name(), L"read") << c.name;
            }
            EXPECT_FALSE(reports.Warnings().empty()) << c.name;
            EXPECT_TRUE(reports.Assertions().empty()) << c.name;
        }
    }

    // With the third argument false, a model may be read into an object of the stored class or of
    // a class derived from it, but not into a base or an unrelated class. With true that check is
    // dropped and properties are matched by name alone.
    TEST(ExtractClassTest, TheStoredClassMustBeTheObjectsClassOrABase)
    {
        ModelBuilder b;
        NdbObjectMemoryModelGroupNode* pLeafModel = LeafModel(b, L"", 3, 30);
        NdbObjectMemoryModelGroupNode* pDerivedModel = LeafModel(b, L"", 4, 40);
        // Turns a plain leaf model into one of the derived class; the leaf's properties stay and
        // Extra is added.
        pDerivedModel->SetClassId(DerivedLeaf::GetClassId());
        pDerivedModel->AppendChild(b.Text(L"Extra", "more"));
        NdbObjectMemoryModelGroupNode* pStrangerModel = b.Object(Stranger::GetClassId());
        pStrangerModel->AppendChild(b.Value(L"Count", int32_t(6)));

        {
            // A derived object reads its base's stored properties, parents first.
            DerivedLeaf derived;
            ASSERT_TRUE(NdbObjectArchiveHelper::GetSchematicObjectFromMemoryModel(pLeafModel, derived, false, 0));
            EXPECT_EQ(derived.Count(), 3);
            // Reads into the same object a second time: Target, 30 after the first read, must now
            // be 40.
            ASSERT_TRUE(NdbObjectArchiveHelper::GetSchematicObjectFromMemoryModel(pDerivedModel, derived, false, 0));
            EXPECT_EQ(derived.Extra(), L"more");
            EXPECT_EQ(derived.Target(), ElementId(40));
        }
        // Both models hold a Count that would fit, 4 and 6. Seeing 0 and no unserialized call
        // shows that the refusal comes before anything is read, with a single warning.
        for (NdbObjectMemoryModelGroupNode* pModel : {pDerivedModel, pStrangerModel})
        {
            Leaf leaf;
            ReportRecorder reports;
            EXPECT_FALSE(NdbObjectArchiveHelper::GetSchematicObjectFromMemoryModel(pModel, leaf, false, 0));
            EXPECT_EQ(leaf.Count(), 0);
            EXPECT_EQ(leaf.unserializedCalls, 0);
            EXPECT_EQ(reports.Warnings().size(), 1u);
            EXPECT_TRUE(reports.Assertions().empty());
        }
        {
            // Allowed: properties are matched by name; ones the class lacks are ignored.
            Leaf leaf;
            ReportRecorder reports;
            ASSERT_TRUE(NdbObjectArchiveHelper::GetSchematicObjectFromMemoryModel(pStrangerModel, leaf, true, 0));
            EXPECT_EQ(leaf.Count(), 6);
            // Extra has no place in a Leaf and is dropped without a report, while Count goes from
            // 6 to 4.
            ASSERT_TRUE(NdbObjectArchiveHelper::GetSchematicObjectFromMemoryModel(pDerivedModel, leaf, true, 0));
            EXPECT_EQ(leaf.Count(), 4);
            EXPECT_TRUE(reports.Reports().empty());
        }
    }

    // Passing true relaxes the class check but not the node check: a node of another kind, a value
    // and a null node are each refused with one warning, and the object's unserialized count stays
    // at zero.
    TEST(ExtractClassTest, OnlyObjectNodesHoldObjects)
    {
        ModelBuilder b;
        NdbObjectMemoryModelGroupNode* pWrongKind = b.Group(Kind::Vector);
        // Has the right class id, so only the node's kind is left as a reason to refuse it.
        pWrongKind->SetClassId(Leaf::GetClassId());
        Leaf leaf;
        ReportRecorder reports;
        for (NdbObjectMemoryModelNode* pNode :
             {static_cast<NdbObjectMemoryModelNode*>(pWrongKind), b.Value(L"", int32_t(1)),
              static_cast<NdbObjectMemoryModelNode*>(nullptr)})
            EXPECT_FALSE(NdbObjectArchiveHelper::GetSchematicObjectFromMemoryModel(pNode, leaf, true, 0));
        EXPECT_EQ(reports.Warnings().size(), 3u);
        EXPECT_EQ(leaf.unserializedCalls, 0);
    }

    // The owner reader must compare the stored object with the type of the caller's pointer. The
    // same node serves all three reads, so reading does not use up the model.
    TEST(ExtractOwnedTest, TypedOwnerReadersRefuseObjectsOfAnotherType)
    {
        ModelBuilder b;
        NdbObjectMemoryModelGroupNode* pOwner = b.Owner(L"", LeafModel(b, L"", 8, 80));

        OwnerPtr<Leaf> leaf;
        ASSERT_TRUE(NdbObjectArchiveHelper::GetOwnerPtrFromMemoryModel(pOwner, leaf, 0));
        ASSERT_NE(leaf.get(), nullptr);
        EXPECT_EQ(leaf->Count(), 8);

        // Starts with an object, so that the check after the refused read can show that the very
        // same object is still owned and was not deleted or replaced.
        OwnerPtr<DerivedLeaf> derived(new DerivedLeaf);
        DerivedLeaf* pBefore = derived.get();
        ReportRecorder reports;
        EXPECT_FALSE(NdbObjectArchiveHelper::GetOwnerPtrFromMemoryModel(pOwner, derived, 0));
        EXPECT_EQ(derived.get(), pBefore);
        OwnerPtr<TestShapeBase> shape;
        EXPECT_FALSE(NdbObjectArchiveHelper::GetOwnerPtrToIDbObjectFromMemoryModel(pOwner, shape, 0))
            << "a leaf is no IDbObject";
        EXPECT_EQ(shape.get(), nullptr);
        EXPECT_EQ(reports.Warnings().size(), 2u);

        // Nothing is stored, so there is no type to disagree with: the read succeeds for any
        // pointer type and drops the object held before.
        ASSERT_TRUE(NdbObjectArchiveHelper::GetOwnerPtrFromMemoryModel(b.Owner(L"", b.NullMarker()), derived, 0));
        EXPECT_EQ(derived.get(), nullptr);
    }

    // A chain of owned leaves nested deeper than the limit is refused, however the model was
    // made; one within the limit is read.
    TEST(ExtractDepthTest, NestingIsBounded)
    {
        // The two depths lie on either side of the bound. If kMaxExtractionDepth changes, half of
        // it must stay at least 30 and below 200, or these numbers have to change too.
        for (int depth : {30, 200})
        {
            ModelBuilder b;
            // The chain is built from the inside out. For depth 30 the innermost leaf has count
            // 30, and the loop wraps it in leaves 29 down to 1, which makes 30 in all, with leaf 1
            // outermost.
            NdbObjectMemoryModelGroupNode* pInner = LeafModel(b, L"", depth, 1);
            for (int i = depth - 1; i > 0; --i)
            {
                NdbObjectMemoryModelGroupNode* pOuter = LeafModel(b, L"", i, 1);
                pOuter->ReplaceChild(b.Owner(L"Next", pInner));
                pInner = pOuter;
            }
            Leaf leaf;
            ReportRecorder reports;
            // Refused levels are left out; the levels above them are kept as read.
            const bool ok = NdbObjectArchiveHelper::GetSchematicObjectFromMemoryModel(pInner, leaf, false, 0);
            EXPECT_EQ(ok, depth == 30);
            // Starts at one for the leaf on the stack, which no Next pointer leads to.
            int levels = 1;
            for (Leaf* p = &leaf; p->Next(); p = p->Next().get())
                ++levels;
            // Each link in the chain is two nodes, an owner and the object in it, so the limit
            // allows half as many leaves. A model that is too deep still yields that many; only
            // the deeper ones are missing.
            EXPECT_EQ(levels, depth == 30 ? 30 : int(NdbObjectArchiveHelper::kMaxExtractionDepth) / 2) << depth;
            EXPECT_TRUE(reports.Assertions().empty());
        }
    }

    // The leaf's Next owner holds the leaf itself, so following the model never reaches a null
    // marker. Nothing in the data ends the descent; the reader has to stop by its own bound,
    // return false and warn without asserting.
    TEST(ExtractDepthTest, AnObjectNodeThatContainsItselfTerminates)
    {
        ModelBuilder b;
        NdbObjectMemoryModelGroupNode* pLeaf = LeafModel(b, L"", 1, 1);
        pLeaf->ReplaceChild(b.Owner(L"Next", pLeaf));
        Leaf leaf;
        ReportRecorder reports;
        EXPECT_FALSE(NdbObjectArchiveHelper::GetSchematicObjectFromMemoryModel(pLeaf, leaf, false, 0));
        EXPECT_FALSE(reports.Warnings().empty());
        EXPECT_TRUE(reports.Assertions().empty());
    }
} // namespace varo::test
