// Loading bytes that another process sent: truncated, overlong, corrupted and random input is
// refused with an error naming the byte offset, never with an assertion, a crash or an
// allocation out of proportion to the input; every limit refuses what goes past it.
//
// Inputs are made from real stored objects, edited where a test needs a particular fault and
// then resealed (checksum recomputed) so that the fault, not the checksum, is what is found.

#include "NdbObjectArchiveHelper.h"
#include "ReportRecorder.h"
#include "StorageTestClasses.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <random>

// The replacements below pair malloc with free on purpose; GCC cannot see that across inlining.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

namespace
{
    // Every allocation through operator new while a load runs, to show that a length field
    // cannot make the loader allocate what the input does not hold.
    std::atomic<bool> g_tracking{false};
    // Largest single request seen while tracking is on. A request counts before malloc is tried,
    // so a huge one that then fails still shows here.
    std::atomic<size_t> g_largest{0};
    // Sum of the sizes requested while tracking is on. The deletes subtract nothing, so this is
    // the volume asked for, not the memory held at one moment.
    std::atomic<size_t> g_total{0};
} // namespace

// Replaces the global operator new for the whole test program; the standard array form goes
// through it too. Outside a tracked load it is a plain malloc that throws on failure.
void* operator new(size_t size)
{
    if (g_tracking.load(std::memory_order_relaxed))
    {
        g_total += size;
        size_t largest = g_largest.load();
        // A failed exchange reloads largest with the current maximum, so the loop ends either when
        // this size is stored or when another thread has recorded one at least as big.
        while (size > largest && !g_largest.compare_exchange_weak(largest, size))
        {
        }
    }
    // A request for zero bytes becomes one byte, because malloc(0) may return null and null is
    // read here as out of memory.
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
// The size is ignored because free needs only the pointer; this form must exist so that sized
// deletes also release memory taken from malloc.
void operator delete(void* p, size_t) noexcept
{
    std::free(p);
}
// The no-throw forms must pair with the replacements above, or the sanitizer sees memory from
// its own operator new released through ours.
void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        // Going through the throwing form keeps the counting and the malloc in one place; its
        // bad_alloc is turned into the null that no-throw callers expect.
        return ::operator new(size);
    }
    catch (...)
    {
        return nullptr;
    }
}
void operator delete(void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}

namespace varo::test
{
    namespace
    {
        // What a test may know about a load once the object itself is gone: the loader's flag,
        // whether a non-null object came back, and the error text.
        struct LoadResult
        {
            bool ok = false;
            bool hasObject = false;
            std::wstring error;
        };

        // Runs one load and drops the object before returning, so its destruction is exercised by
        // each successful load as well. An empty vector is a legal argument, and its data() may be
        // null.
        LoadResult TryLoad(const std::vector<char>& bytes, const NdbLoadOptions& options = NdbLoadOptions())
        {
            LoadResult result;
            OwnerPtr<IDbObject> object =
                IDbObjectArchiveUtils::LoadDbObject(bytes.data(), bytes.size(), result.ok, result.error, options);
            result.hasObject = static_cast<bool>(object);
            return result;
        }

        // The common check for a refusal by the parser: flag false, no object, and an error that
        // begins with "byte ". For instance "byte 30: unknown block kind 6" passes.
        void ExpectRefused(const LoadResult& result)
        {
            EXPECT_FALSE(result.ok);
            EXPECT_FALSE(result.hasObject);
            // rfind with position 0 can match only at the very start, so the result is 0 for a
            // text with this prefix and npos for others, even if "byte " occurs further on.
            EXPECT_EQ(result.error.rfind(L"byte ", 0), 0u) << Utf8::Narrow(result.error);
        }

        // Writes eight bytes, lowest first, whatever the byte order of the machine: 40 becomes 28
        // followed by seven zero bytes. There is no bounds check, so at + 8 must not exceed the
        // size.
        void PutU64(std::vector<char>& bytes, size_t at, uint64_t value)
        {
            for (int i = 0; i < 8; ++i)
                bytes[at + i] = static_cast<char>(value >> (8 * i));
        }
        void PutU32(std::vector<char>& bytes, size_t at, uint32_t value)
        {
            for (int i = 0; i < 4; ++i)
                bytes[at + i] = static_cast<char>(value >> (8 * i));
        }
        // Recomputes the checksum in place. It has to come after the last edit, since a later
        // change would make the checksum stale again. EveryTruncationIsRefused also passes buffers
        // shorter than the 24-byte stream header, down to an empty one, and relies on those being
        // accepted.
        void Reseal(std::vector<char>& bytes)
        {
            IDbObjectArchiveUtils::SealStoredBytes(bytes.data(), bytes.size());
        }

        // Puts value as a varint in the place of the size bytes at at, inside the root object:
        // the bytes after it move, and so does the dictionary offset.
        void SpliceVarint(std::vector<char>& bytes, size_t at, size_t size, uint64_t value)
        {
            // The dictionary offset is the little-endian u64 at bytes 8 to 15, so it is read from
            // the top byte down. It must be read before the splice only in the sense that the new
            // offset is computed from this old one.
            uint64_t dictionary = 0;
            for (int i = 7; i >= 0; --i)
                dictionary = (dictionary << 8) | static_cast<unsigned char>(bytes[8 + i]);
            // Seven bits a byte, lowest group first, with the high bit set on each byte but the
            // last. 1000 gives E8 07; 2^40 gives 80 80 80 80 80 20, six bytes; 2^64 - 1 takes ten.
            std::vector<char> varint;
            while (value >= 0x80)
            {
                varint.push_back(static_cast<char>((value & 0x7F) | 0x80));
                value >>= 7;
            }
            varint.push_back(static_cast<char>(value));
            bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                        bytes.begin() + static_cast<std::ptrdiff_t>(at + size));
            bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), varint.begin(), varint.end());
            // The dictionary moves by the difference in length: one byte replaced by six adds 5 to
            // the offset. Only this offset is corrected; the body lengths of the blocks around the
            // spliced field keep their old values. The checksum is left to Reseal.
            PutU64(bytes, 8, dictionary + varint.size() - size);
        }

        // A record with a bit of everything, for the exhaustive tests.
        std::vector<char> RichBytes()
        {
            // Keep this record small: the tests that walk over its bytes load it once, twice or
            // five times for each byte, so every byte added makes them slower.
            AllKinds record;
            Member<std::wstring>(record, L"Text") = L"文本 text";
            Member<OwnerPtr<Leaf>>(record, L"Owned") = OwnerPtr<Leaf>(new Leaf(1, L"leaf"));
            Member<OwnerPtr<IShape>>(record, L"Shape") = OwnerPtr<IShape>(new Shape(2, L"shape"));
            record.Leaves().push_back(OwnerPtr<Leaf>(new Leaf(3, L"x")));
            // An empty owner next to a filled one, so the damage tests also cover a null element
            // in a container.
            record.Leaves().push_back(OwnerPtr<Leaf>());
            record.Points().push_back(Point(1, 2, 3));
            record.Points().push_back(Point(4, 5, 6));
            record.Samples() = {1.0, 2.0};
            record.IdMap() = {{1, ElementId(2)}};
            record.TextMap() = {{L"k", L"v"}};
            return Store(record);
        }

        // Offsets of the small record's fields (see the golden test).
        constexpr size_t kRootLength = 25;
        // The stream header takes bytes 0 to 23, the root block's kind is at 24 and its u32 length
        // at 25 to 28, which puts the class entry at 29. All these offsets shift if the small
        // record or the stored format changes.
        constexpr size_t kClassReference = 29;
        constexpr size_t kPortKind = 30;
        // Two code bytes, at 31 and 32, stand between the kind and the length. The value follows
        // at 34 and 35, then Name's kind at 36 and its length at 37.
        constexpr size_t kPortLength = 33;
        constexpr size_t kNameData = 38;
        constexpr size_t kDictionary = 40;
        // From 40: class count 4 bytes, class id 16, version 4, name length 4, the 11 letters of
        // SmallRecord, property count 4. That is 43 bytes, so the first property's kind is at 83.
        constexpr size_t kPortKindInDictionary = 83;

        class LoadHostileTest : public ::testing::Test
        {
        protected:
            // Runs after each test of the fixture, so even tests that say nothing about reports
            // fail if a load raised an assertion.
            void TearDown() override
            {
                // A malformed stream is bad input, never a programming error.
                EXPECT_TRUE(m_reports.Assertions().empty());
            }
            // GoogleTest builds a new fixture for each test, so reports do not carry over from one
            // test to the next; within a test, Clear separates one load from another.
            ReportRecorder m_reports;
        };

        TEST_F(LoadHostileTest, ParseErrorsNameTheFaultAndItsOffset)
        {
            const std::vector<char> good = Store(SmallRecord(0x1234, L"Hi"));
            struct Case
            {
                const char* name;
                // A plain function pointer, so the lambdas in the table cannot capture; the
                // offsets they use therefore have to be constants.
                void (*edit)(std::vector<char>&);
                // Matched as a part of the message, so an entry may stop before the details it
                // does not care about.
                const wchar_t* error; // empty: loads
            };
            // A fault in a block's length is reported at the block's kind byte, not at the edited
            // field: the root length at 25 is named as byte 24, Port's length at 33 as byte 30.
            // The 11 bytes remaining for the root are those from 29 up to the dictionary at 40.
            const Case cases[] = {
                {"control: the bytes as stored", [](std::vector<char>&) {}, L""},
                {"another magic", [](std::vector<char>& b) { b[0] = 'X'; }, L"byte 0: not a stored object"},
                {"a newer format version", [](std::vector<char>& b) { b[4] = 5; },
                 L"byte 4: stream format version 5 is not supported"},
                {"the second format version", [](std::vector<char>& b) { b[4] = 2; },
                 L"byte 4: stream format version 2 is not supported (this code reads versions 3 to 4)"},
                {"the first format version", [](std::vector<char>& b) { b[4] = 1; },
                 L"byte 4: stream format version 1 is not supported (this code reads versions 3 to 4)"},
                {"dictionary offset past the end", [](std::vector<char>& b) { PutU64(b, 8, b.size() + 1); },
                 L"byte 8: the class dictionary offset"},
                {"root body of 4 GiB", [](std::vector<char>& b) { PutU32(b, kRootLength, 0xFFFFFFFF); },
                 L"byte 24: the block declares 4294967295 body bytes but only 11 remain"},
                {"value body longer than the object", [](std::vector<char>& b) { b[kPortLength] = 100; },
                 L"byte 30: the block declares 100 body bytes"},
                {"unknown block kind", [](std::vector<char>& b) { b[kPortKind] = 6; },
                 L"byte 30: unknown block kind 6"},
                {"a block kind above the last", [](std::vector<char>& b) { b[kPortKind] = static_cast<char>(0x81); },
                 L"byte 30: unknown block kind 129"},
                {"a length varint that runs to the end of the object",
                 [](std::vector<char>& b) { std::fill(b.begin() + kPortLength, b.begin() + kDictionary, '\x80'); },
                 L"byte 30: the block's length is cut short or not a valid varint"},
                {"block kind other than the dictionary's", [](std::vector<char>& b) { b[kPortKind] = 3; },
                 L"byte 30: property \"Port\" of class 57020000 - 0000 - 4000 - 8000 - 000000000007 (\"SmallRecord\") is "
                 L"stored as kind WString but the dictionary says Value"},
                {"dictionary kind other than the class's", [](std::vector<char>& b) { b[kPortKindInDictionary] = 2; },
                 L"byte 83: property \"Port\" of class 57020000 - 0000 - 4000 - 8000 - 000000000007 (\"SmallRecord\") "
                 L"version 1 is described as kind ElementId but the class declares it as kind Value"},
                {"block and dictionary agreeing on another kind than the class's",
                 [](std::vector<char>& b)
                 {
                     // With block and dictionary changed together they no longer contradict each
                     // other, so only the class's own declaration can expose the fault, and the
                     // error points to the dictionary at 83 instead of the block at 30.
                     b[kPortKind] = 3;
                     b[kPortKindInDictionary] = 3;
                 },
                 L"byte 83: property \"Port\""},
                {"a block of kind 0", [](std::vector<char>& b) { std::fill(b.begin() + kPortKind, b.begin() + 36, 0); },
                 L"byte 30: a block of kind Invalid"},
                {"class reference past the dictionary", [](std::vector<char>& b) { b[kClassReference] = 5; },
                 L"byte 29: the object refers to class entry 5 but the dictionary has 1"},
                {"text that is not UTF-8", [](std::vector<char>& b) { b[kNameData + 1] = static_cast<char>(0xC0); },
                 L"byte 39: a text is not UTF-8"},
                {"class count of 2^32 - 1", [](std::vector<char>& b) { PutU32(b, kDictionary, 0xFFFFFFFF); },
                 L"byte 40: the class dictionary declares 4294967295 classes"},
                {"bytes after the dictionary", [](std::vector<char>& b) { b.push_back(0); },
                 L"1 bytes follow the class dictionary"},
            };
            for (const Case& c : cases)
            {
                SCOPED_TRACE(c.name);
                // Each case edits its own copy, so one fault cannot hide or cause the error of the
                // next.
                std::vector<char> bytes = good;
                c.edit(bytes);
                Reseal(bytes);
                const LoadResult result = TryLoad(bytes);
                // Only the control case has an empty text. It shows that the unedited, resealed
                // bytes load, so the refusals below come from the edits.
                if (!*c.error)
                {
                    EXPECT_TRUE(result.ok) << Utf8::Narrow(result.error);
                    continue;
                }
                ExpectRefused(result);
                EXPECT_NE(result.error.find(c.error), std::wstring::npos) << Utf8::Narrow(result.error);
            }
        }

        // Where a container's element blocks start: just after the header of the first block of
        // kind (a group header of a body under 256 bytes, then the count as one varint byte)
        // holding count elements, the first of firstKind.
        size_t FirstElementAt(const std::vector<char>& bytes, uint64_t count, uint8_t kind, uint8_t firstKind)
        {
            // The search starts behind the stream header, and the limit of 7 covers the farthest
            // byte read, byte(6).
            for (size_t at = 24; at + 7 <= bytes.size(); ++at)
            {
                const auto byte = [&](size_t i) { return static_cast<uint8_t>(bytes[at + i]); };
                // Byte 0 is the kind, bytes 1 to 4 the u32 body length, byte 5 the count, byte 6
                // the first element's kind. Zero in bytes 2 to 4 keeps the body under 256; a body
                // of at least 2 has room for the count and an element's first byte. The last
                // condition rejects a chance match whose body would run past the input. Because
                // the count is compared as one byte, callers must pass one below 128.
                if (byte(0) == kind && byte(2) == 0 && byte(3) == 0 && byte(4) == 0 && byte(5) == count &&
                    byte(6) == firstKind && byte(1) >= 2 && at + 5 + byte(1) <= bytes.size())
                    return at + 6;
            }
            // Zero can stand for not found, since a real result is at least 24 + 6 = 30. Callers
            // assert on it before using the offset.
            return 0;
        }

        TEST_F(LoadHostileTest, DamagedContainerElementsFailTheLoad)
        {
            // A container reads its elements itself; a refused element must fail the load rather
            // than leave the element at its default.
            AllKinds record;
            record.Samples() = {1.5, 2.5};
            record.IdMap() = {{7, ElementId(42)}};
            record.Points().push_back(Point(1, 2, 3));
            const std::vector<char> good = Store(record);
            // Kind 12 is the map and its first element, the key, a block of kind 1; in the next
            // line kind 10 is the vector and kind 4 an object in it. One element each keeps the
            // headers in the form FirstElementAt looks for.
            const size_t key = FirstElementAt(good, 1, 12, 1);
            const size_t point = FirstElementAt(good, 1, 10, 4);
            ASSERT_NE(key, 0u);
            ASSERT_NE(point, 0u);
            // A key block: kind, two codes, length 8, eight bytes; then the value's id block.
            const size_t value = key + 12;
            // Confirms that the 1 + 2 + 1 + 8 = 12 bytes of the key block were skipped correctly
            // and that an id block, kind 2, starts here, before a case overwrites it.
            ASSERT_EQ(good[value], 2);
            // Only an id and a raw pointer share one block form: other kinds swapped in would
            // not even parse.
            struct Case
            {
                const char* name;
                size_t at;
                char kind;
                bool parseError; // refused by the parser, with an offset
            };
            const Case cases[] = {
                {"a map value stored as a raw pointer", value, 7, false},
                {"a record element of kind 0", point, 0, true},
            };
            for (const Case& c : cases)
            {
                SCOPED_TRACE(c.name);
                std::vector<char> bytes = good;
                bytes[c.at] = c.kind;
                // An object block starts with its kind and a u32 length, so clearing five bytes
                // leaves a block of kind 0 that also declares an empty body.
                if (c.kind == 0)
                    std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(c.at),
                              bytes.begin() + static_cast<std::ptrdiff_t>(c.at) + 5, 0);
                Reseal(bytes);
                m_reports.Clear();
                const LoadResult result = TryLoad(bytes);
                // ExpectRefused would be too strict for both cases: the swapped map value parses
                // and is refused only when the map reads it, so its error is not required to begin
                // with a byte offset.
                EXPECT_FALSE(result.ok);
                EXPECT_FALSE(result.hasObject);
                EXPECT_FALSE(result.error.empty());
                if (c.parseError)
                {
                    ExpectRefused(result);
                    EXPECT_NE(result.error.find(L"a block of kind Invalid"), std::wstring::npos)
                        << Utf8::Narrow(result.error);
                }
                else
                {
                    // A refusal by the container, unlike one by the parser, must also leave a
                    // warning in the recorder.
                    EXPECT_FALSE(m_reports.Warnings().empty());
                }
            }
        }

        TEST_F(LoadHostileTest, ManyRefusedElementsGiveAFewWarnings)
        {
            AllKinds record;
            // The same small id throughout gives each entry the same 14 bytes, which the stride
            // below depends on.
            for (int64_t i = 0; i < 1000; ++i)
                record.IdMap().emplace(i, ElementId(5));
            std::vector<char> bytes = Store(record);
            // Each entry is a 12-byte key block and a 2-byte id block; the count 1000 is the
            // two-byte varint E8 07.
            const uint32_t body = 2 + 1000 * 14;
            // The map's complete group header: kind 12, then 14002 = 0x36B2 as B2 36 00 00, then
            // the count. Searching for all seven bytes makes a chance match elsewhere unlikely.
            const char header[] = {
                12, static_cast<char>(body & 0xFF), static_cast<char>(body >> 8), 0, 0, static_cast<char>(0xE8), 7};
            size_t at =
                static_cast<size_t>(std::search(bytes.begin(), bytes.end(), std::begin(header), std::end(header)) -
                                    bytes.begin()) +
                sizeof(header) + 12;
            // If the header is not found, search returns the end and at lands past the input, so
            // this stops the test before anything is overwritten.
            ASSERT_LT(at, bytes.size());
            for (int i = 0; i < 1000; ++i, at += 14)
            {
                // Checked on every step, so a change in the size of an entry stops the test
                // instead of damaging unrelated bytes.
                ASSERT_EQ(bytes[at], 2);
                bytes[at] = 7; // every id a raw pointer
            }
            Reseal(bytes);
            m_reports.Clear();
            const LoadResult result = TryLoad(bytes);
            EXPECT_FALSE(result.ok);
            EXPECT_FALSE(result.hasObject);
            EXPECT_GE(m_reports.Warnings().size(), 1u);
            // A thousand refused elements must not give a thousand reports; the helper's limit
            // caps them, while the line above requires at least one.
            EXPECT_LE(m_reports.Warnings().size(), size_t(NdbObjectArchiveHelper::kMaxReportedRefusals));
            // Each load has its own budget.
            m_reports.Clear();
            EXPECT_FALSE(TryLoad(bytes).ok);
            EXPECT_GE(m_reports.Warnings().size(), 1u);
        }

        TEST_F(LoadHostileTest, AnElementKindTheContainerCannotHoldFailsTheObject)
        {
            // The containers' own refusal (an element node of a kind they cannot hold), on a model
            // built by hand: a map node among the doubles of Samples.
            NdbObjectMemoryModel model;
            NdbObjectMemoryModelGroupNode* pObject = model.CreateGroupNode(NdbPropertySchemaType::SchematicObject);
            pObject->SetClassId(AllKinds::GetClassId());
            pObject->SetVersion(1);
            NdbObjectMemoryModelGroupNode* pSamples = model.CreateGroupNode(NdbPropertySchemaType::Vector);
            pSamples->SetName(L"Samples");
            // The double 0.5, 3FE0000000000000 in hexadecimal, lowest byte first.
            const char half[8] = {0, 0, 0, 0, 0, 0, static_cast<char>(0xE0), 0x3F};
            pSamples->AppendChild(model.CreateFixedLengthNode(NdbPropertySchemaType::Value, 10, 1, half, 8));
            pSamples->AppendChild(model.CreateGroupNode(NdbPropertySchemaType::Map));
            pObject->AppendChild(pSamples);
            AllKinds loaded;
            EXPECT_FALSE(NdbObjectArchiveHelper::GetSchematicObjectFromMemoryModel(pObject, loaded, false, 0));
            // Compared as a whole list, so a second warning or a change in the wording fails the
            // test as well.
            EXPECT_EQ(m_reports.Warnings(), std::vector<std::wstring>{L"NdbVector: 不支持存放的类型Map"});
            // The refused node still takes up an element, so the size says nothing about success;
            // only the return value does. The good element before it keeps its value.
            ASSERT_EQ(loaded.Samples().size(), 2u);
            EXPECT_EQ(loaded.Samples()[0], 0.5);
        }

        TEST_F(LoadHostileTest, EveryTruncationIsRefused)
        {
            const std::vector<char> bytes = RichBytes();
            // The uncut bytes must load, or the refusals below would prove nothing.
            ASSERT_TRUE(TryLoad(bytes).ok);
            for (size_t size = 0; size < bytes.size(); ++size)
            {
                std::vector<char> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
                SCOPED_TRACE(size);
                ExpectRefused(TryLoad(cut));
                // Also with the checksum made to match, so the structure must find it.
                Reseal(cut);
                ExpectRefused(TryLoad(cut));
            }
        }

        TEST_F(LoadHostileTest, OverlongInputIsRefused)
        {
            std::vector<char> bytes = RichBytes();
            // The dictionary offset is left alone, so the added bytes lie behind a complete
            // dictionary and are the only fault once the checksum matches.
            bytes.insert(bytes.end(), 16, '\0');
            ExpectRefused(TryLoad(bytes));
            Reseal(bytes);
            const LoadResult result = TryLoad(bytes);
            ExpectRefused(result);
            EXPECT_NE(result.error.find(L"16 bytes follow the class dictionary"), std::wstring::npos);
        }

        TEST_F(LoadHostileTest, EveryDamagedByteIsFound)
        {
            const std::vector<char> bytes = RichBytes();
            for (size_t at = 0; at < bytes.size(); ++at)
            {
                std::vector<char> damaged = bytes;
                // Flipping a bit changes the byte whatever it held, which writing a fixed value
                // would not. There is no Reseal here: the header's own fields, the checksum
                // included, are damaged in turn too.
                damaged[at] = static_cast<char>(damaged[at] ^ 0x10);
                SCOPED_TRACE(at);
                ExpectRefused(TryLoad(damaged));
            }
        }

        TEST_F(LoadHostileTest, DamageBehindAMatchingChecksumNeverCrashes)
        {
            // What the checksum cannot see (a sender that recomputes it): every byte set to a few
            // telling values. Each load either succeeds or is refused with an offset.
            const std::vector<char> bytes = RichBytes();
            m_reports.Clear();
            const unsigned char values[] = {0x00, 0x01, 0x7F, 0x80, 0xFF};
            for (size_t at = 0; at < bytes.size(); ++at)
            {
                for (unsigned char value : values)
                {
                    std::vector<char> damaged = bytes;
                    damaged[at] = static_cast<char>(value);
                    Reseal(damaged);
                    const LoadResult result = TryLoad(damaged);
                    // Success is allowed: the value written may equal the byte already there, or
                    // may only change stored data into other valid data. What is required is that
                    // a failed load gives no object and does give an error.
                    if (!result.ok)
                    {
                        EXPECT_FALSE(result.hasObject);
                        EXPECT_FALSE(result.error.empty());
                    }
                }
            }
        }

        TEST_F(LoadHostileTest, RandomBytesAreRefused)
        {
            // The fixed seed gives the same inputs on every run, so a failing round can be
            // repeated.
            std::mt19937 random(20261222);
            NdbLoadOptions unchecked;
            // With the check on, nearly all of these inputs would be stopped by the checksum and
            // the parser behind it would hardly be reached.
            unchecked.verifyChecksum = false;
            const std::vector<char> valid = RichBytes();
            for (int round = 0; round < 2000; ++round)
            {
                std::vector<char> bytes;
                if (round % 2 == 0)
                {
                    // Noise behind a valid stream header.
                    bytes.assign(valid.begin(), valid.begin() + 24);
                    bytes.resize(24 + random() % 200);
                    for (size_t i = 24; i < bytes.size(); ++i)
                        bytes[i] = static_cast<char>(random());
                    // Picks an offset from 24 up to and including the size, so the dictionary
                    // starts somewhere behind the header or exactly at the end. With no noise
                    // bytes the size is 24, the modulus 1 and the offset 24.
                    PutU64(bytes, 8, 24 + random() % (bytes.size() - 23));
                }
                else
                {
                    // A valid stream with a few random bytes changed.
                    bytes = valid;
                    // The three positions may coincide and may fall in the header, so a round
                    // changes at most three bytes.
                    for (int n = 0; n < 3; ++n)
                        bytes[random() % bytes.size()] = static_cast<char>(random());
                }
                const LoadResult result = TryLoad(bytes, unchecked);
                if (!result.ok)
                {
                    EXPECT_FALSE(result.hasObject);
                    EXPECT_FALSE(result.error.empty());
                }
            }
        }

        TEST_F(LoadHostileTest, LengthFieldsAreCheckedBeforeAnythingIsAllocated)
        {
            AllKinds record;
            record.Points().push_back(Point(1, 2, 3));
            Member<std::wstring>(record, L"Text") = L"MARKED";
            const std::vector<char> good = Store(record);
            // The points vector's count: 1, then an object.
            const size_t firstPoint = FirstElementAt(good, 1, 10, 4);
            ASSERT_NE(firstPoint, 0u);
            // The count 1 is a single varint byte directly in front of the first element.
            const size_t countAt = firstPoint - 1;
            // The Text property's block: kind 3, length 6, "MARKED".
            const char text[] = {3, 6, 'M', 'A', 'R', 'K', 'E', 'D'};
            const auto textFound = std::search(good.begin(), good.end(), std::begin(text), std::end(text));
            ASSERT_NE(textFound, good.end());
            // One past the match, to skip the kind byte and reach the length 6.
            const size_t textLengthAt = static_cast<size_t>(textFound - good.begin()) + 1;

            struct Case
            {
                const char* name;
                size_t at;
                uint64_t value;
                const wchar_t* error;
            };
            const Case cases[] = {
                {"container count of 2^40", countAt, uint64_t(1) << 40,
                 L"the container declares 1099511627776 elements"},
                {"root body of 4 GiB", kRootLength, 0xFFFFFFFF, L"the block declares 4294967295 body bytes"},
                {"text of 2^64 - 1 bytes", textLengthAt, ~uint64_t(0), L"the block declares 18446744073709551615"},
            };
            for (const Case& c : cases)
            {
                SCOPED_TRACE(c.name);
                std::vector<char> bytes = good;
                // The root's length is a fixed u32 and is overwritten in place. The other two are
                // varints of one byte that grow, so the bytes behind them have to move.
                if (c.at == kRootLength)
                    PutU32(bytes, c.at, static_cast<uint32_t>(c.value));
                else
                    SpliceVarint(bytes, c.at, 1, c.value);
                Reseal(bytes);
                g_largest = 0;
                g_total = 0;
                // Tracking covers the load alone: the counters are cleared for each case, and it
                // is switched off again before the checks below can allocate for their messages.
                g_tracking = true;
                const LoadResult result = TryLoad(bytes);
                g_tracking = false;
                ExpectRefused(result);
                EXPECT_NE(result.error.find(c.error), std::wstring::npos) << Utf8::Narrow(result.error);
                EXPECT_LT(g_largest.load(), 64u * 1024u);
                // The total catches what the largest request would miss, a loader that reaches a
                // huge sum through many small allocations.
                EXPECT_LT(g_total.load(), 256u * 1024u);
            }
        }

        TEST_F(LoadHostileTest, UnknownClassIdIsRefusedNamingTheId)
        {
            NdbStoreOptions options;
            NdbStoredClassOverride unknown;
            unknown.classId = Leaf::GetClassId();
            unknown.storedClassId = ClassId(L"DEADBEEF - 0000 - 4000 - 8000 - 000000000001");
            options.classOverrides.push_back(unknown);
            AllKinds record;
            // Owned needs a real Leaf, so that the stored bytes refer to the class whose id the
            // override replaces.
            Member<OwnerPtr<Leaf>>(record, L"Owned") = OwnerPtr<Leaf>(new Leaf(1, L"x"));
            const LoadResult result = TryLoad(Store(record, options));
            ExpectRefused(result);
            EXPECT_NE(result.error.find(L"unknown class id DEADBEEF - 0000 - 4000 - 8000 - 000000000001 (\"Leaf\")"),
                      std::wstring::npos)
                << Utf8::Narrow(result.error);
        }

        TEST_F(LoadHostileTest, EachLimitRefusesWhatGoesPastIt)
        {
            // Chain(3) nests 7 blocks, Chain(4) 9; Chain(4) makes 6 objects of 15 nodes.
            const std::vector<char> seven = Store(Chain(3));
            const std::vector<char> nine = Store(Chain(4));
            struct Case
            {
                const char* name;
                void (*limit)(NdbLoadLimits&);
                const wchar_t* error;
            };
            // Each limit lies below what Chain(4) needs: 8 levels against 9, 12 nodes against 15.
            // The memory case sets the part that grows with the input to zero, leaving a fixed
            // allowance of four Leaf sizes for six objects.
            const Case cases[] = {
                {"nesting depth", [](NdbLoadLimits& l) { l.maxNestingDepth = 8; }, L"blocks nest deeper than 8 levels"},
                {"node count", [](NdbLoadLimits& l) { l.maxNodeCount = 12; }, L"more than 12 values"},
                {"input size", [](NdbLoadLimits& l) { l.maxInputBytes = 100; }, L"byte 0: the input is"},
                {"memory budget",
                 [](NdbLoadLimits& l)
                 {
                     l.maxObjectBytesPerInputByte = 0;
                     l.objectBytesAllowance = 4 * sizeof(Leaf);
                 },
                 L"the load would take more than"},
            };
            for (const Case& c : cases)
            {
                SCOPED_TRACE(c.name);
                // Fresh options for each case, so a single limit is tightened while the others
                // keep their defaults.
                NdbLoadOptions options;
                c.limit(options.limits);
                ExpectRefused(TryLoad(nine, options));
                EXPECT_NE(TryLoad(nine, options).error.find(c.error), std::wstring::npos)
                    << Utf8::Narrow(TryLoad(nine, options).error);
                // The 7 levels of Chain(3) fit within 8, which shows that the limit refuses only
                // what exceeds it. The text must equal the name in the table, or this half of the
                // check does not run.
                if (std::string(c.name) == "nesting depth")
                {
                    EXPECT_TRUE(TryLoad(seven, options).ok);
                }
            }
        }

        TEST_F(LoadHostileTest, NullAndEmptyInputAreRefused)
        {
            // Starts as true so that the check below proves the loader itself sets it to false.
            bool ok = true;
            std::wstring error;
            EXPECT_FALSE(IDbObjectArchiveUtils::LoadDbObject(nullptr, 0, ok, error));
            EXPECT_FALSE(ok);
            EXPECT_FALSE(error.empty());
            // A null pointer with a non-zero size must be refused before any byte is read.
            EXPECT_FALSE(IDbObjectArchiveUtils::LoadDbObject(nullptr, 10, ok, error));
            EXPECT_FALSE(ok);
            ExpectRefused(TryLoad(std::vector<char>()));
        }
    } // namespace
} // namespace varo::test
