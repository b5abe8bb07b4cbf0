// What a load may allocate: at most 16 bytes per input byte plus 1 MiB, whether it succeeds or
// is refused, counted at its peak by a counting operator new. Hostile shapes (small blocks that
// make large nodes, objects or defaults; huge dictionaries; long names) and the valid worst cases
// (many tiny blocks, long texts, deep nesting, many owned objects), each a few megabytes.
// Also: allocation failures at every allocation of a load and of a store fail them cleanly.

#include "HeapCounter.h"
#include "NdbClassSchemaLibraryOfCode.h"
#include "ReportRecorder.h"
#include "ReportSink.h"
#include "StorageTestClasses.h"
#include "StreamBuilder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

namespace varo::test
{
    namespace
    {
        // Read from a default-constructed NdbLoadLimits rather than repeated as a number, so a
        // change to that default moves the bound tested here as well.
        constexpr uint64_t kBytesPerInputByte = NdbLoadLimits().maxObjectBytesPerInputByte;
        constexpr uint64_t kAllowance = uint64_t(1) << 20;
        // Inputs of about this size: large enough that the allowance does not hide a ratio.
        constexpr uint64_t kTarget = uint64_t(4) << 20;

        // The format the engine stores, which hand-made streams follow.
        uint32_t FormatVersion()
        {
            // The static runs once: the engine stores one tiny record, and the version is read
            // back from those bytes. Hand-made streams therefore keep claiming the current format
            // when the engine's format moves on.
            static const uint32_t s_version = StoredFormatVersion(Store(SmallRecord(1, L"x")));
            return s_version;
        }

        uint32_t VersionOf(const ClassId& id)
        {
            // The schema pointer is used without a check, so the id must belong to a class the
            // schema library knows. Here that is AllKinds and Leaf; ids from NumberedId carry a
            // version written by hand instead.
            return NdbClassSchemaLibraryOfCode::GetInstance()->GetClassSchema(id)->GetCurrentVersion();
        }

        // A root AllKinds holding only the listed properties (the others keep their defaults),
        // with the extra dictionary entries given; body writes the property blocks.
        struct Entry
        {
            ClassId id;
            uint32_t version;
            std::string name;
            // Each pair is the kind byte, written first, and then the property name. The byte has
            // to agree with the block the body writes: Points and Samples use 10 in both places,
            // IdMap uses 12.
            std::vector<std::pair<uint8_t, std::string>> properties;
        };

        // The object block comes first and the dictionary after it, so root must be closed before
        // BeginDictionary. Objects name their class by its position in the dictionary: 0 is
        // AllKinds, and the entries in more start at 1, which is why the bodies below call
        // BeginObject(1, ...) for the first extra class.
        std::vector<char> RootWith(const std::vector<std::pair<uint8_t, std::string>>& properties,
                                   const std::function<void(StreamBuilder&)>& body, const std::vector<Entry>& more = {})
        {
            StreamBuilder b(FormatVersion());
            const size_t root = b.BeginObject(0, VersionOf(AllKinds::GetClassId()));
            body(b);
            b.End(root);
            b.BeginDictionary();
            // AllKinds has to stay the first entry, because the root was written with class index
            // 0. Inserting anything before it would make the root, and each index used by a body,
            // point at the wrong class.
            std::vector<Entry> entries{
                {AllKinds::GetClassId(), VersionOf(AllKinds::GetClassId()), "AllKinds", properties}};
            entries.insert(entries.end(), more.begin(), more.end());
            // The count covers AllKinds too, so with one extra class it is 2. Each entry then
            // follows in a fixed order: id, version, name, number of properties, and the
            // properties themselves.
            b.U32(static_cast<uint32_t>(entries.size()));
            for (const Entry& e : entries)
            {
                b.Guid(e.id.GetGuid());
                b.U32(e.version);
                b.Text(e.name);
                b.U32(static_cast<uint32_t>(e.properties.size()));
                for (const auto& p : e.properties)
                {
                    b.U8(p.first);
                    b.Text(p.second);
                }
            }
            return b.Finish();
        }

        // A vector property of count elements, each written by element.
        std::function<void(StreamBuilder&)> VectorOf(uint64_t count, const std::function<void(StreamBuilder&)>& element)
        {
            // The capture is by value because the returned function runs later, inside RootWith,
            // when the count and element parameters of this call no longer exist.
            return [=](StreamBuilder& b)
            {
                // The number of elements is written ahead of them, so the loop has to write
                // exactly count elements, and element must write one complete value each time it
                // is called.
                const size_t at = b.BeginContainer(10, count);
                for (uint64_t i = 0; i < count; ++i)
                    element(b);
                b.End(at);
            };
        }

        ClassId NumberedId(uint32_t n)
        {
            // Only the first field of Leaf's GUID is replaced, so different n give different ids:
            // n = 2 gives Data1 0x7E000002. The remaining fields stay equal to Leaf's.
            GUID guid = Leaf::GetClassId().GetGuid();
            guid.Data1 = 0x7E000000u + n;
            return ClassId(guid);
        }

        // Holding a function instead of the bytes means a stream is built only when its turn
        // comes, so the test loop keeps one multi-megabyte input alive at a time and not the whole
        // list.
        struct Shape
        {
            const char* name;
            std::function<std::vector<char>()> make;
        };

        std::vector<Shape> Shapes()
        {
            const uint32_t leafVersion = VersionOf(Leaf::GetClassId());
            return {
                {"by-value records from 1-byte values",
                 [] {
                     // The divisors in this list are estimates of one element's stored size, which
                     // keeps the inputs near kTarget. Here kTarget / 13 gives 322,638 elements,
                     // each holding a single character where a Point is expected.
                     return RootWith({{10, "Points"}}, VectorOf(kTarget / 13, [](StreamBuilder& b) { b.Value("x"); }));
                 }},
                {"by-value records from empty cloneable blocks",
                 [] {
                     // Begin and End with nothing between them write a block without content. The
                     // stream pays only for the block itself, while a Point made from it would
                     // still take its full size in memory.
                     return RootWith({{10, "Points"}},
                                     VectorOf(kTarget / 12, [](StreamBuilder& b) { b.End(b.Begin(5)); }));
                 }},
                {"doubles from empty vectors",
                 []
                 {
                     // Samples holds doubles, but each of the 190,650 elements is an empty
                     // container, so the kind of value is wrong as well as tiny. Each one costs
                     // the loader bookkeeping for a container that holds nothing.
                     return RootWith({{10, "Samples"}},
                                     VectorOf(kTarget / 22, [](StreamBuilder& b) { b.End(b.BeginContainer(10, 0)); }));
                 }},
                {"owned records without properties",
                 [leafVersion]
                 {
                     // The 131,072 elements are owner blocks, each wrapping an object of class
                     // index 1, the Leaf entry passed as the extra class. That entry lists no
                     // properties, so the stream holds nothing of a Leaf beyond its existence.
                     return RootWith({{10, "Leaves"}},
                                     VectorOf(kTarget / 32,
                                              [](StreamBuilder& b)
                                              {
                                                  const size_t owner = b.Begin(8);
                                                  b.End(b.BeginObject(1, VersionOf(Leaf::GetClassId())));
                                                  b.End(owner);
                                              }),
                                     {{Leaf::GetClassId(), leafVersion, "Leaf", {}}});
                 }},
                {"a count as large as the remaining bytes allow",
                 []
                 {
                     return RootWith({{10, "Samples"}},
                                     [](StreamBuilder& b)
                                     {
                                         // The count claims 349,525 elements and 4,194,304 zero
                                         // bytes follow, which is just enough for 12 bytes per
                                         // element (4,194,300). A check of the count against the
                                         // remaining bytes at that size passes, although no real
                                         // element was written.
                                         const size_t at = b.BeginContainer(10, kTarget / 12);
                                         b.Bytes(std::string(kTarget, '\0'));
                                         b.End(at);
                                     });
                 }},
                {"a map repeating one key",
                 []
                 {
                     return RootWith({{12, "IdMap"}},
                                     [](StreamBuilder& b)
                                     {
                                         // All 104,857 pairs carry the key 1, so a map built from
                                         // them ends with a single entry. Memory spent per stored
                                         // pair would show up here without any matching result.
                                         const uint64_t count = kTarget / 40;
                                         const size_t at = b.BeginContainer(12, count);
                                         for (uint64_t i = 0; i < count; ++i)
                                         {
                                             b.Int64(1);
                                             b.Id(static_cast<int64_t>(i));
                                         }
                                         b.End(at);
                                     });
                 }},
                {"a dictionary of many classes with many short names",
                 []
                 {
                     std::vector<Entry> more;
                     // One class takes about 1024 * 6 + 30 = 6,174 bytes by this estimate, so 679
                     // classes fit in kTarget. Together they bring 695,296 property names, each
                     // only a few characters long.
                     const uint32_t classes = static_cast<uint32_t>(kTarget / (1024 * 6 + 30));
                     for (uint32_t c = 0; c < classes; ++c)
                     {
                         Entry e{NumberedId(c), 1, "C", {}};
                         // Names must differ within a class: the first character cycles through 90
                         // printable ones from '!' to 'z', and the number of completed cycles
                         // follows. So p = 0 gives "!", p = 89 gives "z", p = 90 gives "!1" and p
                         // = 1023 gives "B11".
                         for (uint32_t p = 0; p < 1024; ++p)
                             e.properties.push_back({1, std::string(1, static_cast<char>('!' + p % 90)) +
                                                            (p >= 90 ? std::to_string(p / 90) : std::string())});
                         more.push_back(e);
                     }
                     return RootWith(
                         {}, [](StreamBuilder&) {}, more);
                 }},
                {"classes with names as long as the limit allows",
                 []
                 {
                     std::vector<Entry> more;
                     for (uint32_t c = 0; c < 4; ++c)
                     {
                         Entry e{NumberedId(c), 1, std::string(1024, 'c'), {}};
                         // The leading number keeps the names distinct, and the padding brings
                         // them to 1,001 to 1,004 characters. Four classes of 1024 such names make
                         // about 4.1 million characters.
                         for (uint32_t p = 0; p < 1024; ++p)
                             e.properties.push_back({1, std::to_string(p) + std::string(1000, 'p')});
                         more.push_back(e);
                     }
                     return RootWith(
                         {}, [](StreamBuilder&) {}, more);
                 }},
                {"a 4 MB class name",
                 [] {
                     // A single name of 4,194,304 characters, 4,096 times the longest class name
                     // in the shape before. It also puts the check on error length to work, should
                     // the error quote the name.
                     return RootWith({}, [](StreamBuilder&) {}, {{NumberedId(1), 1, std::string(kTarget, 'n'), {}}});
                 }},
                {"a 4 MB text",
                 []
                 {
                     AllKinds record;
                     Member<std::wstring>(record, L"Text") = std::wstring(kTarget, L'w');
                     return Store(record);
                 }},
                {"a 4 MB text of three-byte characters",
                 []
                 {
                     AllKinds record;
                     Member<std::wstring>(record, L"Text") = std::wstring(kTarget / 3, L'文');
                     // The character takes three bytes in UTF-8, so a third as many characters
                     // (1,398,101) fill about the same 4 MB. The ratio of wide characters in
                     // memory to stored bytes is therefore different from the plain text above.
                     return Store(record);
                 }},
                {"many tiny values",
                 []
                 {
                     AllKinds record;
                     record.Samples().assign(kTarget / 20, 0.5);
                     return Store(record);
                 }},
                {"many empty texts in a map",
                 []
                 {
                     AllKinds record;
                     // The keys are the numbers 0 to 139,809 as text, so they are all distinct and
                     // no entry replaces another. Each key is at most six characters and each
                     // value is empty.
                     for (uint64_t i = 0; i < kTarget / 30; ++i)
                         record.TextMap()[std::to_wstring(i)] = L"";
                     return Store(record);
                 }},
                {"many id pairs",
                 []
                 {
                     AllKinds record;
                     for (uint64_t i = 0; i < kTarget / 40; ++i)
                         record.IdMap()[static_cast<int64_t>(i)] = ElementId(static_cast<int64_t>(i));
                     return Store(record);
                 }},
                {"many empty owners",
                 []
                 {
                     AllKinds record;
                     // Growing the list with resize adds owners that hold no object, so the stream
                     // has 131,072 elements and not one Leaf.
                     record.Leaves().resize(kTarget / 32);
                     return Store(record);
                 }},
                {"many owned records",
                 []
                 {
                     AllKinds record;
                     for (uint64_t i = 0; i < kTarget / 120; ++i)
                         record.Leaves().push_back(OwnerPtr<Leaf>(new Leaf(1, L"")));
                     return Store(record);
                 }},
                {"many records by value",
                 []
                 {
                     AllKinds record;
                     record.Points().assign(kTarget / 90, Point(1, 2, 3));
                     return Store(record);
                 }},
                {"nesting to the limit", [] { return Store(Chain(31)); }},
            };
        }

        // Counts assertions and keeps no text. A sink that stored messages would take memory from
        // the same heap the failure test balances before and after each load. Both assertion
        // callbacks raise the one counter; warnings are dropped.
        class SilentSink final : public IReportSink
        {
        public:
            void OnAssert(const std::wstring&, const std::wstring&, int) override { ++assertions; }
            void OnAssertLogged(const std::string&, const std::string&, int, const std::string&) override
            {
                ++assertions;
            }
            void OnDebugWarn(const std::string&, int, const std::string&, const std::wstring&, const std::wstring&,
                             const std::wstring&) override
            {
            }
            int assertions = 0;
        };

        class LoadMemoryBoundTest : public ::testing::Test
        {
        protected:
            // Runs after each test body, so each test also requires that m_reports holds no
            // assertion at its end. The allocation failure test puts its own sink in place and
            // checks that sink's count itself.
            void TearDown() override { EXPECT_TRUE(m_reports.Assertions().empty()); }
            ReportRecorder m_reports;
        };

        TEST_F(LoadMemoryBoundTest, PeakHeapStaysWithinTheBudget)
        {
            // Without sight of the library's allocations the counter would miss the load's memory,
            // and the bound would hold without proving anything. Skipping says so openly.
            if (!HeapCounter::SeesLibraryAllocations())
                GTEST_SKIP() << "the library's allocations happen in its DLLs, out of this program's sight";
            for (const Shape& shape : Shapes())
            {
                SCOPED_TRACE(shape.name);
                // The stream is built before StartPeak. The builders, and for the Store shapes a
                // whole record, are already released by then and do not add to the measured load.
                const std::vector<char> bytes = shape.make();
                bool ok = false;
                std::wstring error;
                HeapCounter::StartPeak();
                {
                    // The inner scope destroys the object before the figures are read. That does
                    // not lower the result, because Peak reports the highest point reached and not
                    // what is held at the time of the call.
                    OwnerPtr<IDbObject> object =
                        IDbObjectArchiveUtils::LoadDbObject(bytes.data(), bytes.size(), ok, error, NdbLoadOptions());
                    // Both outcomes are accepted for a shape, since the bound applies to refused
                    // loads too. What must hold is that the flag and the returned pointer tell the
                    // same story.
                    EXPECT_EQ(ok, static_cast<bool>(object));
                }
                const uint64_t peak = HeapCounter::Peak();
                std::printf("  %-50s %9zu bytes  %-8s peak %6.2f x input\n", shape.name, bytes.size(),
                            ok ? "loaded" : "refused", double(peak) / double(bytes.size()));
                // With 16 bytes per input byte, an input of 4 MiB may reach 64 MiB plus the 1 MiB
                // allowance. The allowance is then about 1/65 of the total, too little to hide a
                // shape whose ratio is clearly too high.
                EXPECT_LE(peak, kBytesPerInputByte * bytes.size() + kAllowance) << Utf8::Narrow(error);
                // Errors are one short line, whatever the stream holds.
                EXPECT_LT(error.size(), 1000u);
                EXPECT_EQ(error.find(L'\n'), std::wstring::npos);
                m_reports.Clear();
            }
        }

        // While a child list grows, its old and its new storage are both held: the budget counts
        // both. Counts just below, at and above the points where a list of that many children
        // moves to storage twice as large, one input of more than 32 MB, and each load path.
        TEST_F(LoadMemoryBoundTest, GrowingChildListsStayWithinTheBudget)
        {
            if (!HeapCounter::SeesLibraryAllocations())
                GTEST_SKIP() << "the library's allocations happen in its DLLs, out of this program's sight";
            // A list moves from its children inline to room for 12 on the heap, then doubles.
            const auto doubling = [](int k) { return 12 * (uint64_t(1) << k); };
            const auto emptyVectors = [](uint64_t count) {
                return RootWith({{10, "Samples"}},
                                VectorOf(count, [](StreamBuilder& b) { b.End(b.BeginContainer(10, 0)); }));
            };
            const auto emptyOwners = [](uint64_t count)
            {
                AllKinds record;
                record.Leaves().resize(static_cast<size_t>(count));
                return Store(record);
            };
            // Records by value, which the one-pass load reads too.
            const auto points = [](uint64_t count)
            {
                AllKinds record;
                record.Points().assign(static_cast<size_t>(count), Point(1, 2, 3));
                return Store(record);
            };
            struct Case
            {
                const char* shape;
                uint64_t count;
                NdbLoadPath path;
            };
            std::vector<Case> cases;
            // doubling(15) is 12 * 32,768 = 393,216, so the counts are 393,215, 393,216 and
            // 393,217. One child past a full list needs the next size: 393,216 old and 786,432 new
            // places are held together, about three per child, which is the worst moment for the
            // budget.
            for (const uint64_t count : {doubling(15) - 1, doubling(15), doubling(15) + 1})
                cases.push_back({"empty vectors", count, NdbLoadPath::MemoryModel});
            // This count lies between two doubling points, 3,145,728 and 6,291,456. It is here for
            // the size of its input, not for its distance from a growth step.
            cases.push_back({"empty vectors", 4480000, NdbLoadPath::MemoryModel});
            // doubling(13) is 98,304, a smaller step because these elements take more room in the
            // stream. Points run on both load paths, so this loop adds nine cases to the four
            // above.
            for (const uint64_t count : {doubling(13) - 1, doubling(13), doubling(13) + 1})
            {
                cases.push_back({"empty owners", count, NdbLoadPath::MemoryModel});
                for (const NdbLoadPath path : {NdbLoadPath::MemoryModel, NdbLoadPath::OnePassOnly})
                    cases.push_back({"points", count, path});
            }
            for (const Case& c : cases)
            {
                const char* pathName = c.path == NdbLoadPath::MemoryModel ? "memory model" : "one pass";
                SCOPED_TRACE(std::string(c.shape) + ", " + std::to_string(c.count) + ", " + pathName);
                // Copied into a std::string so that == below compares the text. On the const char*
                // member it would compare addresses.
                const std::string shape = c.shape;
                // A shape name other than the first two falls through to points, so a new kind of
                // case needs its own branch here as well as its entry in cases.
                const std::vector<char> bytes = shape == "empty vectors"  ? emptyVectors(c.count)
                                                : shape == "empty owners" ? emptyOwners(c.count)
                                                                          : points(c.count);
                NdbLoadOptions options;
                options.path = c.path;
                bool ok = false;
                std::wstring error;
                HeapCounter::StartPeak();
                {
                    OwnerPtr<IDbObject> object =
                        IDbObjectArchiveUtils::LoadDbObject(bytes.data(), bytes.size(), ok, error, options);
                    EXPECT_EQ(ok, static_cast<bool>(object));
                }
                const uint64_t peak = HeapCounter::Peak();
                std::printf("  %-13s %8llu %-12s %9zu bytes  %-8s peak %6.2f x input\n", c.shape,
                            static_cast<unsigned long long>(c.count), pathName, bytes.size(), ok ? "loaded" : "refused",
                            double(peak) / double(bytes.size()));
                EXPECT_LE(peak, kBytesPerInputByte * bytes.size() + kAllowance) << Utf8::Narrow(error);
                m_reports.Clear();
            }
        }

        TEST_F(LoadMemoryBoundTest, StoredNamesInErrorsAreQuotedOnOneLine)
        {
            // The name holds a line break, a forged log tag and a terminal colour sequence, 29
            // characters in all, then 900 letters. At 929 characters it is long enough that the
            // error has to cut it.
            const std::string name = "Evil\n[WARN] forged line \x1B[31m" + std::string(900, 'n');
            const std::vector<char> bytes = RootWith({{8, "Owned"}},
                                                     [](StreamBuilder& b)
                                                     {
                                                         // The owned object uses class index 1, the entry
                                                         // with the hostile name, so the refusal has to
                                                         // mention a name that came straight from the stream.
                                                         const size_t owner = b.Begin(8);
                                                         b.End(b.BeginObject(1, 1));
                                                         b.End(owner);
                                                     },
                                                     {{NumberedId(2), 1, name, {}}});
            bool ok = true;
            std::wstring error;
            EXPECT_FALSE(IDbObjectArchiveUtils::LoadDbObject(bytes.data(), bytes.size(), ok, error, NdbLoadOptions()));
            // The line break must appear as a backslash and n, and the escape character as its
            // code in braces. The printable rest, including the harmless-looking tag, stays
            // readable inside the quotes.
            EXPECT_NE(error.find(L"(\"Evil\\n[WARN] forged line \\u{001B}[31mnnn"), std::wstring::npos)
                << Utf8::Narrow(error);
            // The number is the length of the whole stored name, 929, and not of the part shown,
            // so a reader can tell how much was left out.
            EXPECT_NE(error.find(L"...(cut, " + std::to_wstring(name.size()) + L" characters)"), std::wstring::npos)
                << Utf8::Narrow(error);
            EXPECT_EQ(error.find(L'\n'), std::wstring::npos);
            EXPECT_EQ(error.find(L'\x1B'), std::wstring::npos);
        }

        // A stored map holds every key once; one that holds keys twice still loads (the later
        // pair wins) and says so once per load, however many keys repeat.
        TEST_F(LoadMemoryBoundTest, RepeatedMapKeysLoadWithOneWarning)
        {
            const std::vector<char> bytes =
                RootWith({{12, "IdMap"}},
                         [](StreamBuilder& b)
                         {
                             const size_t at = b.BeginContainer(12, 5);
                             // Five pairs with two distinct keys: key 1 comes with 10, 11 and then
                             // 12, key 2 with 20 and then 21. The loaded map must therefore be {1:
                             // 12, 2: 21}.
                             const int64_t pairs[][2] = {{1, 10}, {2, 20}, {1, 11}, {2, 21}, {1, 12}};
                             for (const auto& pair : pairs)
                             {
                                 b.Int64(pair[0]);
                                 b.Id(pair[1]);
                             }
                             b.End(at);
                         });
            // The second pass shows that the warning belongs to each load and not to the first one
            // in the program. Clearing the recorder at the end of a pass makes the next load
            // report it afresh.
            for (int load = 0; load < 2; ++load)
            {
                SCOPED_TRACE(load);
                bool ok = false;
                std::wstring error;
                OwnerPtr<IDbObject> object =
                    IDbObjectArchiveUtils::LoadDbObject(bytes.data(), bytes.size(), ok, error, NdbLoadOptions());
                ASSERT_TRUE(ok) << Utf8::Narrow(error);
                auto* pRecord = dynamic_cast<AllKinds*>(object.get());
                ASSERT_NE(pRecord, nullptr);
                EXPECT_EQ(pRecord->IdMap(), (std::map<int64_t, ElementId>{{1, ElementId(12)}, {2, ElementId(21)}}));
                // Three of the five pairs repeat a key, yet the list must hold exactly one
                // warning. Its text says that the stored map has duplicate keys and that the later
                // value is kept.
                EXPECT_EQ(m_reports.Warnings(),
                          std::vector<std::wstring>{L"NdbMap: 存储的map中有重复的键，保留后一个值"});
                m_reports.Clear();
            }
        }

        // Every allocation of a load, then of a store, fails in turn: each time the operation
        // fails cleanly (no exception, no leak: the counter comes back), and the caller's object
        // is unchanged; once no allocation fails it succeeds.
        TEST_F(LoadMemoryBoundTest, EveryAllocationFailureFailsCleanly)
        {
            if (!HeapCounter::SeesLibraryAllocations())
                GTEST_SKIP() << "the library's allocations happen in its DLLs, out of this program's sight";
            // The record fills a text, a single owner, a list of owners, records by value, numbers
            // and both maps, so that the failure loops below reach the allocations of each of
            // these kinds of property.
            AllKinds record;
            Member<std::wstring>(record, L"Text") = L"文本 text that is long enough to need the heap";
            Member<OwnerPtr<Leaf>>(record, L"Owned") = OwnerPtr<Leaf>(new Leaf(1, L"leaf name on the heap, too"));
            record.Leaves().push_back(OwnerPtr<Leaf>(new Leaf(3, L"x")));
            record.Points().push_back(Point(1, 2, 3));
            record.Samples() = {1.0, 2.0};
            record.IdMap() = {{1, ElementId(2)}};
            record.TextMap() = {{L"key text on the heap", L"value text on the heap"}};
            const std::vector<char> bytes = Store(record);
            {
                // First uses make what lives for the program (interned type texts) before counting.
                bool ok = false;
                std::wstring error;
                ASSERT_TRUE(
                    IDbObjectArchiveUtils::LoadDbObject(bytes.data(), bytes.size(), ok, error, NdbLoadOptions()));
            }

            // Reports are counted elsewhere; here they would look like leaks.
            SilentSink silent;
            IReportSink* const pPrevious = SetReportSink(&silent);
            bool loaded = false;
            // Pass n makes the n-th allocation fail. If a load needs 40 allocations, passes 1 to
            // 40 must fail and pass 41 succeeds and ends the loop. The limit of 100,000 stops a
            // load that never succeeds, which the check after the loop then reports.
            for (uint64_t n = 1; !loaded && n < 100000; ++n)
            {
                // Taken outside the inner scope and compared after it, so the object, the error
                // text and the second stream are all gone by then. Any difference is memory the
                // load did not give back.
                const int64_t before = HeapCounter::Current();
                {
                    bool ok = true;
                    std::wstring error;
                    // The failure is armed directly before the load and switched off directly
                    // after it. Otherwise an allocation made by the checks themselves, or by the
                    // second store, could be the one that fails.
                    HeapCounter::FailAt(n);
                    OwnerPtr<IDbObject> object =
                        IDbObjectArchiveUtils::LoadDbObject(bytes.data(), bytes.size(), ok, error, NdbLoadOptions());
                    const bool failed = HeapCounter::Failed();
                    HeapCounter::FailAt(0);
                    ASSERT_EQ(ok, static_cast<bool>(object)) << n;
                    if (failed)
                    {
                        // A load that met a failed allocation and still reported success would
                        // have lost something without saying so.
                        EXPECT_FALSE(ok) << "allocation " << n << " failed but the load succeeded";
                    }
                    loaded = ok;
                    if (ok)
                    {
                        // On the pass that succeeds, storing the loaded object must give the very
                        // same bytes. This shows that the load brought back the whole record, even
                        // after all the failed attempts before it.
                        std::vector<char> again;
                        EXPECT_TRUE(IDbObjectArchiveUtils::StoreDbObject(object.get(), again, error));
                        EXPECT_EQ(again, bytes);
                    }
                }
                EXPECT_EQ(HeapCounter::Current(), before) << "leak at allocation " << n;
            }
            EXPECT_TRUE(loaded);

            bool stored = false;
            for (uint64_t n = 1; !stored && n < 100000; ++n)
            {
                // The output starts with seven bytes of earlier content. A failed store must leave
                // it empty, with neither the old bytes nor a half-written stream, and a successful
                // one must replace the content instead of adding to it.
                std::vector<char> out{'e', 'a', 'r', 'l', 'i', 'e', 'r'};
                std::wstring error;
                HeapCounter::FailAt(n);
                const bool ok = IDbObjectArchiveUtils::StoreDbObject(&record, out, error);
                const bool failed = HeapCounter::Failed();
                HeapCounter::FailAt(0);
                if (failed)
                {
                    EXPECT_FALSE(ok) << n;
                }
                stored = ok;
                if (ok)
                {
                    EXPECT_EQ(out, bytes);
                }
                else
                {
                    EXPECT_TRUE(out.empty()) << n;
                }
            }
            EXPECT_TRUE(stored);
            SetReportSink(pPrevious);
            // Stands in for the check in TearDown, which looks only at m_reports and so not at
            // what reached this sink during the two loops.
            EXPECT_EQ(silent.assertions, 0);
            // The record itself is untouched by the failed stores.
            EXPECT_EQ(Store(record), bytes);
        }
    } // namespace
} // namespace varo::test
