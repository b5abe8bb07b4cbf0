// Objects to bytes and back: every property kind, texts, nesting, inheritance, containers, and
// what a store refuses.

#include "ReportRecorder.h"
#include "StorageTestClasses.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace varo::test
{
    namespace
    {
        // The sixteen bytes all differ, so a swapped byte order or a shifted field changes the
        // value and fails the comparison after loading.
        const GUID kGuid = {0x01234567, 0x89AB, 0xCDEF, {0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE}};

        // Gives the properties values a new record does not have, except Missing, which stays an
        // empty owner. The type passed to Member must be the declared one: Member casts the
        // address at the property's offset without checking it. Because pOwnerElement is set here,
        // a caller must have an element id provider installed before it stores the record.
        void Fill(AllKinds& record)
        {
            Member<Bool>(record, L"Flag") = true;
            // 0xBEEF has its top bit set, so a value widened through a signed 16-bit type would
            // come back negative rather than as 48879.
            Member<uint16_t>(record, L"Port") = 0xBEEF;
            Member<int32_t>(record, L"Count") = -123456;
            Member<int64_t>(record, L"Big") = -0x123456789ABCDEFLL;
            Member<double>(record, L"Ratio") = -0.125;
            Member<GUID>(record, L"Guid") = kGuid;
            Member<Triple>(record, L"Position") = Triple{1.5, -2.5, 1e300};
            Member<ElementId>(record, L"Target") = ElementId(0x7FFFFFFFFFFFFFFFLL);
            Member<std::wstring>(record, L"Text") = L"项目材质 42";
            Member<UniIdentity>(record, L"Uid") = UniIdentity(kGuid);
            Member<Point>(record, L"Origin") = Point(3.0, 4.0, 77);
            Member<IElement*>(record, L"pOwnerElement") = FakeElement(3);
            // Next is set while the leaf is still held by the local owner; the move into the
            // record then hands over the two-level chain as a whole.
            OwnerPtr<Leaf> owned(new Leaf(11, L"owned"));
            owned->SetNext(OwnerPtr<Leaf>(new Leaf(12, L"next")));
            Member<OwnerPtr<Leaf>>(record, L"Owned") = std::move(owned);
            Member<OwnerPtr<IShape>>(record, L"Shape") = OwnerPtr<IShape>(new Shape(555, L"轮廓"));
            record.Leaves().push_back(OwnerPtr<Leaf>(new Leaf(1, L"a")));
            // An empty owner between two set ones: it has to keep its place, so that the third
            // leaf is still found at index 2 after loading.
            record.Leaves().push_back(OwnerPtr<Leaf>());
            record.Leaves().push_back(OwnerPtr<Leaf>(new Leaf(3, L"c")));
            record.Points().push_back(Point(1, 2, 3));
            record.Points().push_back(Point(-1, -2, -3));
            // Values that are easily lost: a negative zero, a fraction with no exact binary form,
            // and 1e-308, which lies below the smallest normal double and is therefore subnormal.
            record.Samples() = {0.0, -0.0, 1.0 / 3.0, 1e-308};
            record.IdMap() = {{-5, ElementId(50)}, {7, ElementId(70)}};
            // The empty text stands once as a key and once as a value, so neither position may
            // treat it as an absent entry.
            record.TextMap() = {{L"", L"空"}, {L"键", L""}};
        }

        // Fills a record, stores it, loads it and compares property by property, then stores the
        // loaded object again and compares the bytes.
        TEST(StoreLoadTest, EveryPropertyKindRoundTrips)
        {
            FakeElementIds ids;
            // The provider has to be in place before the store, which turns FakeElement(3) into
            // the id 103. The same object is handed to Load as the resolver, where 103 - 100 gives
            // index 3 and so the same address again.
            ProviderScope provider(&ids);
            ReportRecorder reports;
            AllKinds original;
            Fill(original);

            const std::vector<char> bytes = Store(original);
            OwnerPtr<AllKinds> loaded = Load<AllKinds>(bytes, &ids);
            ASSERT_TRUE(loaded);

            EXPECT_TRUE(Member<Bool>(*loaded, L"Flag"));
            EXPECT_EQ(Member<uint16_t>(*loaded, L"Port"), 0xBEEF);
            EXPECT_EQ(Member<int32_t>(*loaded, L"Count"), -123456);
            EXPECT_EQ(Member<int64_t>(*loaded, L"Big"), -0x123456789ABCDEFLL);
            EXPECT_EQ(Member<double>(*loaded, L"Ratio"), -0.125);
            EXPECT_EQ(Member<GUID>(*loaded, L"Guid"), kGuid);
            // Comparing z alone reaches the last 8 of the 24 bytes; x and y are covered by the
            // byte comparison at the end of the test.
            EXPECT_EQ(Member<Triple>(*loaded, L"Position").z, 1e300);
            EXPECT_EQ(Member<ElementId>(*loaded, L"Target"), ElementId(0x7FFFFFFFFFFFFFFFLL));
            EXPECT_EQ(Member<std::wstring>(*loaded, L"Text"), L"项目材质 42");
            EXPECT_EQ(Member<UniIdentity>(*loaded, L"Uid"), UniIdentity(kGuid));
            EXPECT_EQ(Member<Point>(*loaded, L"Origin").GetRef(), ElementId(77));
            EXPECT_EQ(Member<IElement*>(*loaded, L"pOwnerElement"), FakeElement(3));
            // A borrowed pointer: the loaded record keeps the ownership. The assertions on null
            // stop the test before the checks that follow the pointer.
            const Leaf* pOwned = Member<OwnerPtr<Leaf>>(*loaded, L"Owned").get();
            ASSERT_NE(pOwned, nullptr);
            EXPECT_EQ(pOwned->GetName(), L"owned");
            ASSERT_NE(pOwned->GetNext(), nullptr);
            EXPECT_EQ(pOwned->GetNext()->GetValue(), 12);
            EXPECT_FALSE(Member<OwnerPtr<Leaf>>(*loaded, L"Missing"));
            const IShape* pShape = Member<OwnerPtr<IShape>>(*loaded, L"Shape").get();
            ASSERT_NE(pShape, nullptr);
            EXPECT_EQ(pShape->GetTag(), L"轮廓");
            // GetId is not part of IShape, so the check goes through the concrete class that the
            // load must have created behind the interface.
            EXPECT_EQ(dynamic_cast<const Shape*>(pShape)->GetId(), ElementId(555));
            ASSERT_EQ(loaded->Leaves().size(), 3u);
            EXPECT_EQ(loaded->Leaves()[0]->GetName(), L"a");
            EXPECT_FALSE(loaded->Leaves()[1]);
            EXPECT_EQ(loaded->Leaves()[2]->GetValue(), 3);
            ASSERT_EQ(loaded->Points().size(), 2u);
            EXPECT_EQ(loaded->Points()[1].GetY(), -2.0);
            EXPECT_EQ(loaded->Samples(), original.Samples());
            // The vector comparison above cannot see this, since -0.0 == 0.0 holds for doubles;
            // the sign bit has to be looked at by itself.
            EXPECT_TRUE(std::signbit(loaded->Samples()[1]));
            EXPECT_EQ(loaded->IdMap(), original.IdMap());
            EXPECT_EQ(loaded->TextMap(), original.TextMap());

            // Whatever the tests above do not name: the loaded object stores to the same bytes.
            EXPECT_EQ(Store(*loaded), bytes);
            EXPECT_TRUE(reports.Reports().empty());
        }

        // The counterpart of the filled record: no property is set, no id provider is installed
        // and no resolver is passed, so a null element pointer, empty owners and empty containers
        // have to pass through without any of them.
        TEST(StoreLoadTest, NewObjectRoundTripsWithEmptyOwnersAndContainers)
        {
            ReportRecorder reports;
            AllKinds original;
            const std::vector<char> bytes = Store(original);
            OwnerPtr<AllKinds> loaded = Load<AllKinds>(bytes);
            ASSERT_TRUE(loaded);
            // The -1 comes from the constructor of AllKinds. A property that was merely zero
            // filled would read 0 here.
            EXPECT_EQ(Member<int32_t>(*loaded, L"Count"), -1);
            EXPECT_EQ(Member<ElementId>(*loaded, L"Target"), ElementId::InvalidID);
            EXPECT_TRUE(Member<std::wstring>(*loaded, L"Text").empty());
            EXPECT_FALSE(Member<OwnerPtr<Leaf>>(*loaded, L"Owned"));
            EXPECT_FALSE(Member<OwnerPtr<IShape>>(*loaded, L"Shape"));
            EXPECT_EQ(Member<IElement*>(*loaded, L"pOwnerElement"), nullptr);
            EXPECT_TRUE(loaded->Leaves().empty());
            EXPECT_TRUE(loaded->IdMap().empty());
            EXPECT_EQ(Store(*loaded), bytes);
            EXPECT_TRUE(reports.Reports().empty());
        }

        // The store succeeds, writing the id 101 for FakeElement(1), and Load is called with its
        // default null resolver. The load must still succeed, with the pointer left null instead
        // of an error.
        TEST(StoreLoadTest, ElementPointerLoadsAsNullWithoutResolver)
        {
            FakeElementIds ids;
            ProviderScope provider(&ids);
            AllKinds original;
            Member<IElement*>(original, L"pOwnerElement") = FakeElement(1);
            OwnerPtr<AllKinds> loaded = Load<AllKinds>(Store(original));
            ASSERT_TRUE(loaded);
            EXPECT_EQ(Member<IElement*>(*loaded, L"pOwnerElement"), nullptr);
        }

        TEST(StoreLoadTest, ElementPointerWithoutIdProviderFailsTheStore)
        {
            // A null provider takes away whatever was installed before; the scope puts the
            // previous one back when the test ends, also when an assertion leaves it early.
            ProviderScope provider(nullptr);
            AllKinds original;
            Member<IElement*>(original, L"pOwnerElement") = FakeElement(1);
            // The vector starts with three bytes so that the check for emptiness proves the failed
            // store cleared it, not merely that nothing was added.
            std::vector<char> bytes(3, 'x');
            std::wstring error;
            EXPECT_FALSE(IDbObjectArchiveUtils::StoreDbObject(&original, bytes, error));
            EXPECT_TRUE(bytes.empty());
            EXPECT_NE(error.find(L"pOwnerElement"), std::wstring::npos) << Utf8::Narrow(error);
        }

        struct TextCase
        {
            const char* name;
            std::wstring text;
        };

        // The pair follows from the UTF-16 rule: 0x1F600 - 0x10000 = 0xF600, whose upper ten bits
        // 0x3D give 0xD800 + 0x3D = 0xD83D and whose lower ten bits 0x200 give 0xDC00 + 0x200 =
        // 0xDE00.
        std::wstring NonBmp()
        {
            // U+1F600 as one unit or as a surrogate pair, whatever the width of wchar_t.
            if (sizeof(wchar_t) == 2)
                return std::wstring{static_cast<wchar_t>(0xD83D), static_cast<wchar_t>(0xDE00)};
            // Reached where wchar_t is wider than two bytes. With 16-bit units this cast would cut
            // the value to 0xF600, a different character, which is why the width is tested first.
            return std::wstring(1, static_cast<wchar_t>(0x1F600));
        }

        TEST(StoreLoadTest, TextsRoundTripExactly)
        {
            // The text with NULs is built with its length of 4, because the constructor without a
            // count would stop at the first NUL and keep just the a. The lone surrogate is half of
            // a pair and no valid character, yet must survive. The long text has 70000 characters,
            // more than the 65535 a 16-bit count can express.
            const TextCase cases[] = {
                {"empty", L""},
                {"ascii", L"RpcServerInfo"},
                {"embedded NUL", std::wstring(L"a\0b\0", 4)},
                {"Chinese", L"写对象到缓存中出错"},
                {"outside the BMP", L"x" + NonBmp() + L"y"},
                {"lone surrogate", std::wstring(1, static_cast<wchar_t>(0xD800)) + L"z"},
                {"long", std::wstring(70000, L'字')},
            };
            for (const TextCase& c : cases)
            {
                SCOPED_TRACE(c.name);
                const SmallRecord original(9, c.text);
                OwnerPtr<SmallRecord> loaded = Load<SmallRecord>(Store(original));
                ASSERT_TRUE(loaded);
                // Comparing std::wstring objects includes their lengths, so a text cut at an
                // embedded NUL fails here.
                EXPECT_EQ(loaded->GetName(), c.text);
            }
        }

        TEST(StoreLoadTest, TextThatIsNoUnicodeIsRefusedNamingTheProperty)
        {
            // The test needs the unit 0x110000, one past the last code point 0x10FFFF. In a 16-bit
            // wchar_t the cast below would leave 0, an ordinary NUL, and there would be nothing to
            // refuse.
            if (sizeof(wchar_t) == 2)
                GTEST_SKIP() << "every 16-bit unit can be stored";
            AllKinds original;
            std::wstring bad = L"ok";
            bad.push_back(static_cast<wchar_t>(0x110000));
            // The bad text sits in an owned leaf rather than in the record itself, so the error
            // has to give the whole path, Owned.Name, and not just the innermost property.
            Member<OwnerPtr<Leaf>>(original, L"Owned") = OwnerPtr<Leaf>(new Leaf(1, bad));
            std::vector<char> bytes;
            std::wstring error;
            EXPECT_FALSE(IDbObjectArchiveUtils::StoreDbObject(&original, bytes, error));
            EXPECT_TRUE(bytes.empty());
            EXPECT_NE(error.find(L"Owned.Name"), std::wstring::npos) << Utf8::Narrow(error);
            EXPECT_NE(error.find(L"U+110000"), std::wstring::npos) << Utf8::Narrow(error);
        }

        // The Chain constructor builds from the tail, so the values run 1 to 6 starting at the
        // head, and the running count doubles as the expected value and as the number in the name.
        TEST(StoreLoadTest, OwnedRecordsNestSeveralLevels)
        {
            const Chain original(6);
            OwnerPtr<Chain> loaded = Load<Chain>(Store(original));
            ASSERT_TRUE(loaded);
            int count = 0;
            for (const Leaf* p = loaded->GetHead(); p; p = p->GetNext())
            {
                ++count;
                EXPECT_EQ(p->GetValue(), count);
                EXPECT_EQ(p->GetName(), L"L" + std::to_wstring(count));
            }
            // The loop ends quietly at the first empty Next, so a chain that came back too short
            // shows up here and not inside the loop.
            EXPECT_EQ(count, 6);
        }

        // By that formula 31 leaves give 63 blocks and 32 leaves give 65. Block counts of a chain
        // are odd, so these two are the closest to the limit on either side.
        TEST(StoreLoadTest, NestingUpToTheLoadLimitStoresAndDeeperIsRefused)
        {
            // Chain(n) nests 2n + 1 blocks; the limit is 64.
            const Chain deepest(31);
            OwnerPtr<Chain> loaded = Load<Chain>(Store(deepest));
            ASSERT_TRUE(loaded);

            // The refusal has to come from the store itself, so that no bytes are produced which a
            // later load would turn down.
            const Chain tooDeep(32);
            std::vector<char> bytes;
            std::wstring error;
            EXPECT_FALSE(IDbObjectArchiveUtils::StoreDbObject(&tooDeep, bytes, error));
            EXPECT_NE(error.find(L"64"), std::wstring::npos) << Utf8::Narrow(error);
        }

        // Member looks up BaseValue and BaseName in the schema of DerivedRecord, so the test
        // depends on the parent's properties being found through the derived class, both when they
        // are set and when they are read back.
        TEST(StoreLoadTest, InheritedPropertiesAreStoredAndLoaded)
        {
            DerivedRecord original;
            Member<int32_t>(original, L"BaseValue") = 41;
            Member<std::wstring>(original, L"BaseName") = L"基类";
            Member<double>(original, L"Extra") = 2.5;
            Member<OwnerPtr<Leaf>>(original, L"Child") = OwnerPtr<Leaf>(new Leaf(5, L"child"));
            OwnerPtr<DerivedRecord> loaded = Load<DerivedRecord>(Store(original));
            ASSERT_TRUE(loaded);
            EXPECT_EQ(Member<int32_t>(*loaded, L"BaseValue"), 41);
            EXPECT_EQ(Member<std::wstring>(*loaded, L"BaseName"), L"基类");
            EXPECT_EQ(Member<double>(*loaded, L"Extra"), 2.5);
            EXPECT_EQ(Member<OwnerPtr<Leaf>>(*loaded, L"Child")->GetValue(), 5);
        }

        // An IDbObject that is not a database object.
        class Foreign final : public IDbObject
        {
        public:
            // The test below looks for this text in the error of the failed store.
            const char* ObjectKind() const override { return "Foreign"; }
            GUID GetClassGuid() const override { return GuidUtils::GetInvalid(); }
            const IDbObjectSerializationBehavior* GetSerializationBehavior() const override { return nullptr; }
            const IDbObjectCloneBehavior* GetCloneBehavior() const override { return nullptr; }
        };

        TEST(StoreLoadTest, OnlySchematicDatabaseObjectsCanBeStored)
        {
            std::vector<char> bytes;
            std::wstring error;
            // A null object is an ordinary failure with an error text, not a precondition of the
            // call.
            EXPECT_FALSE(IDbObjectArchiveUtils::StoreDbObject(nullptr, bytes, error));
            EXPECT_FALSE(error.empty());
            const Foreign foreign;
            EXPECT_FALSE(IDbObjectArchiveUtils::StoreDbObject(&foreign, bytes, error));
            // The error string still held the text of the null case before this store, so finding
            // the kind here shows that it was written anew.
            EXPECT_NE(error.find(L"Foreign"), std::wstring::npos);
            EXPECT_TRUE(bytes.empty());
        }

        // One shared record with static lifetime, so the tests can keep its address in a list of
        // pointers and store it repeatedly.
        const SmallRecord& SmallRecordFor()
        {
            static const SmallRecord s_record(7, L"small");
            return s_record;
        }

        TEST(StoreLoadTest, StoredBytesDoNotDependOnTheOrderOfStores)
        {
            // The dictionary only holds the classes of the object stored, so one object's bytes
            // are the same whatever was stored before.
            AllKinds all;
            Fill(all);
            FakeElementIds ids;
            ProviderScope provider(&ids);
            const std::vector<char> first = Store(SmallRecord(1, L"a"));
            // The result is dropped; what matters is that a record with many classes was stored in
            // between. Were class indices carried over from one store to the next, the small
            // record's second stream would differ from its first.
            Store(all);
            EXPECT_EQ(Store(SmallRecord(1, L"a")), first);
        }

        // The host's path stores into a buffer of its own after a prefix (message data's type
        // code): the bytes after the prefix are exactly what StoreDbObject gives, and a buffer
        // started at the size of a large earlier stream is given back for a small one.
        TEST(StoreLoadTest, StoreIntoAByteBufferAfterAPrefix)
        {
            AllKinds all;
            Fill(all);
            FakeElementIds ids;
            ProviderScope provider(&ids);
            // The casts give both entries one common pointer type, which the braced list needs to
            // deduce its element type.
            for (const IDbObject* pObject :
                 {static_cast<const IDbObject*>(&all), static_cast<const IDbObject*>(&SmallRecordFor())})
            {
                const std::vector<char> expected = Store(*pObject);
                // No prefix, the size of a small code, and a prefix of 100000 bytes. The checks
                // cover the total size and the bytes after the prefix; what the prefix itself
                // holds is left open.
                for (size_t prefix : {size_t(0), size_t(4), size_t(100000)})
                {
                    SCOPED_TRACE(prefix);
                    NdbByteBuffer buffer;
                    std::wstring error;
                    ASSERT_TRUE(IDbObjectArchiveUtils::StoreDbObject(pObject, buffer, prefix, error))
                        << Utf8::Narrow(error);
                    ASSERT_EQ(buffer.Size(), prefix + expected.size());
                    EXPECT_EQ(std::vector<char>(buffer.Data() + prefix, buffer.Data() + buffer.Size()), expected);
                }
            }

            // A large stream, then a small one on the same thread.
            Member<std::wstring>(all, L"Text") = std::wstring(1 << 20, L'x');
            NdbByteBuffer large;
            std::wstring error;
            ASSERT_TRUE(IDbObjectArchiveUtils::StoreDbObject(&all, large, 0, error));
            NdbByteBuffer small;
            ASSERT_TRUE(IDbObjectArchiveUtils::StoreDbObject(&SmallRecordFor(), small, 0, error));
            EXPECT_EQ(std::vector<char>(small.Data(), small.Data() + small.Size()), Store(SmallRecordFor()));
            // The bound allows some slack but not the room of the large text of 1048576
            // characters: a stream of 200 bytes, for example, may hold at most 400 + 65536 =
            // 65936.
            EXPECT_LE(small.Capacity(), 2 * small.Size() + 64 * 1024);

            // A failed store leaves the buffer empty.
            const Foreign foreign;
            // The buffer still holds the small stream at this point, and the prefix of 4 is not
            // kept either: the size has to drop to 0.
            EXPECT_FALSE(IDbObjectArchiveUtils::StoreDbObject(&foreign, small, 4, error));
            EXPECT_EQ(small.Size(), 0u);
        }

        // A vector stored into again is written over where it lies: whatever it held before
        // (nothing, other bytes longer or shorter than the stream, the same stream), it ends as
        // exactly the stream, and a failed store leaves it empty.
        TEST(StoreLoadTest, StoreIntoAVectorThatHoldsBytesWritesOverThem)
        {
            AllKinds all;
            Fill(all);
            FakeElementIds ids;
            ProviderScope provider(&ids);
            const std::vector<char> allBytes = Store(all);
            const std::vector<char> smallBytes = Store(SmallRecordFor());
            const struct
            {
                const char* name;
                std::vector<char> held;
            } before[] = {{"empty", {}},
                          {"a few bytes", std::vector<char>(7, '\x5A')},
                          {"much longer", std::vector<char>(3 * allBytes.size() + 100000, '\x5A')},
                          {"the large stream", allBytes},
                          {"the small stream", smallBytes}};
            for (const IDbObject* pObject :
                 {static_cast<const IDbObject*>(&all), static_cast<const IDbObject*>(&SmallRecordFor())})
            {
                // In the comparison &all is converted to its IDbObject base first, so it matches
                // the pointer in the list even though that base need not lie at the start of the
                // record.
                const std::vector<char>& expected = pObject == &all ? allBytes : smallBytes;
                for (const auto& held : before)
                {
                    SCOPED_TRACE(held.name);
                    // A copy for each round, so the second object meets the same starting contents
                    // as the first.
                    std::vector<char> bytes = held.held;
                    std::wstring error;
                    ASSERT_TRUE(IDbObjectArchiveUtils::StoreDbObject(pObject, bytes, error)) << Utf8::Narrow(error);
                    EXPECT_EQ(bytes, expected);
                    // The same vector again, as a host storing one payload after another does.
                    ASSERT_TRUE(IDbObjectArchiveUtils::StoreDbObject(pObject, bytes, error));
                    EXPECT_EQ(bytes, expected);
                }
            }

            // A small stream after a large one on the same thread, into a new vector: the
            // large stream's size, with which a store starts its room, is not left held (nor
            // written) by the small one.
            Member<std::wstring>(all, L"Text") = std::wstring(1 << 20, L'x');
            std::vector<char> large;
            std::wstring error;
            ASSERT_TRUE(IDbObjectArchiveUtils::StoreDbObject(&all, large, error));
            std::vector<char> small;
            ASSERT_TRUE(IDbObjectArchiveUtils::StoreDbObject(&SmallRecordFor(), small, error));
            EXPECT_EQ(small, smallBytes);
            // Checked apart from the contents, because equal bytes say nothing about room still
            // held from the large stream.
            EXPECT_LE(small.capacity(), 2 * small.size() + 64 * 1024);

            std::vector<char> bytes = allBytes;
            const Foreign foreign;
            EXPECT_FALSE(IDbObjectArchiveUtils::StoreDbObject(&foreign, bytes, error));
            EXPECT_TRUE(bytes.empty());
            // Filled again because the failure before has emptied it; otherwise the null case
            // would prove nothing.
            bytes = allBytes;
            EXPECT_FALSE(IDbObjectArchiveUtils::StoreDbObject(nullptr, bytes, error));
            EXPECT_TRUE(bytes.empty());
        }

        // Several streams and bytes of the caller's own in one vector (a saved document): a
        // stream stored at an offset is exactly StoreDbObject's bytes, what lies before it is
        // kept, the vector is never made shorter (what lies past the stream stays, as room; a
        // vector that grew may hold more room), and a failed store cuts it to the offset.
        TEST(StoreLoadTest, StoreIntoAVectorAtAnOffsetKeepsWhatLiesAround)
        {
            AllKinds all;
            Fill(all);
            FakeElementIds ids;
            ProviderScope provider(&ids);
            const std::vector<char> expected = Store(all);
            const struct
            {
                const char* name;
                size_t held; // the vector's length before the store, all bytes 0x5A
                // Where the stream starts; it may lie past the held bytes, in which case the
                // vector has to grow over the gap.
                size_t at;
            } cases[] = {{"empty, at the start", 0, 0},
                         {"at its end", 24, 24},
                         {"room shorter than the stream", 100, 24},
                         {"room longer than the stream", 3 * expected.size() + 100000, 24},
                         {"past its end", 10, 1000},
                         {"far in", 2 * expected.size(), expected.size() + 3}};
            for (const auto& c : cases)
            {
                SCOPED_TRACE(c.name);
                std::vector<char> bytes(c.held, '\x5A');
                // Starts at a value the stream cannot have, so the check below shows that the call
                // set it.
                size_t size = 1;
                std::wstring error;
                ASSERT_TRUE(IDbObjectArchiveUtils::StoreDbObject(&all, bytes, c.at, size, error))
                    << Utf8::Narrow(error);
                ASSERT_EQ(size, expected.size());
                // Grown, it may be longer than the stream: the rest is room.
                ASSERT_GE(bytes.size(), std::max(c.held, c.at + size));
                EXPECT_EQ(std::vector<char>(bytes.begin() + long(c.at), bytes.begin() + long(c.at + size)), expected);
                // With 10 bytes held and the stream at 1000 this is 10: the bytes that were there
                // must stay, while the gap from 10 to 1000 is not checked.
                const size_t keptBefore = std::min(c.held, c.at);
                EXPECT_EQ(std::count(bytes.begin(), bytes.begin() + long(keptBefore), '\x5A'), long(keptBefore));
                // The comparison comes first because the subtraction is unsigned and would wrap.
                // For a stream of S bytes at 24 in a vector of 3 * S + 100000, it leaves 2 * S +
                // 99976 bytes to be kept. In the last case the stream ends 3 bytes past the held
                // ones, so nothing remains.
                const size_t keptAfter = c.held > c.at + size ? c.held - c.at - size : 0;
                // Counting stops at the bytes held before; if the vector grew, what the further
                // room contains is not tested.
                EXPECT_EQ(std::count(bytes.begin() + long(c.at + size), bytes.begin() + long(c.at + size + keptAfter),
                                     '\x5A'),
                          long(keptAfter));
                // The same again over it, as a save into the vector of an earlier one.
                ASSERT_TRUE(IDbObjectArchiveUtils::StoreDbObject(&all, bytes, c.at, size, error));
                EXPECT_EQ(std::vector<char>(bytes.begin() + long(c.at), bytes.begin() + long(c.at + size)), expected);
            }

            // Longer than either offset used below, so each failure has something to cut away:
            // first down to 10 bytes, then from those 10 down to 4. The bytes before the offset
            // must keep their 0x5A.
            std::vector<char> bytes(expected.size() * 2, '\x5A');
            size_t size = 1;
            std::wstring error;
            const Foreign foreign;
            EXPECT_FALSE(IDbObjectArchiveUtils::StoreDbObject(&foreign, bytes, 10, size, error));
            EXPECT_FALSE(error.empty());
            // A failed store also resets the reported size, so a caller cannot take the earlier
            // value for the length of a stream.
            EXPECT_EQ(size, 0u);
            EXPECT_EQ(bytes, std::vector<char>(10, '\x5A'));
            EXPECT_FALSE(IDbObjectArchiveUtils::StoreDbObject(nullptr, bytes, 4, size, error));
            EXPECT_EQ(bytes, std::vector<char>(4, '\x5A'));
        }
    } // namespace
} // namespace varo::test
