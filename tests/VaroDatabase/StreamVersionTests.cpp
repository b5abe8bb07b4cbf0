// Stored streams of format version 3 and of today's version 4 load into the same objects, on
// both load paths; version 4's id blocks take the size of their zigzag varint; a hostile
// version-4 stream (an overlong or oversized id varint, a container count its body cannot hold)
// is refused with an error naming its byte offset, on both paths, without reading past the input.

#include "StorageTestClasses.h"
#include "StreamBuilder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace varo::test
{
    namespace
    {
        // clang-format off
        // Chain(1) as format version 3 stored it: an owner around a leaf whose Next owner holds
        // the null marker (kind 7, codes 6 and 4, eight bytes of -1).
        const char* const kVersion3Chain =
            "5652444203000000460000000000000045F04C5769D8ECCD0429000000000823000000041E0000000101090104010000"
            "0003024C31080C00000007060408FFFFFFFFFFFFFFFF0200000000000257000000408000000000000008010000000500"
            "0000436861696E010000000804000000486561640000025700000040800000000000000101000000040000004C656166"
            "03000000010500000056616C756503040000004E616D6508040000004E657874";
        // AllKinds of Version3Record() as format version 3 stored it.
        const char* const kVersion3AllKinds =
            "5652444203000000E801000000000000839E4F059302D58104CB01000000010301010001040102000001090104FFFFFF"
            "FF010A010800000000000000000102000800000000000000000100041000000000000000000000000000000000010901"
            "18000000000000000000000000000000000000000000000000020A0108D4FEFFFFFFFFFFFF0300041500000001010004"
            "100000000000000000000000000000000004250000000201020008000000000000000001020008000000000000000002"
            "0A0108FFFFFFFFFFFFFFFF07060408FFFFFFFFFFFFFFFF080C00000007060408FFFFFFFFFFFFFFFF080C000000070604"
            "08FFFFFFFFFFFFFFFF090C00000007060408FFFFFFFFFFFFFFFF0A3B00000001020A080C00000007060408FFFFFFFFFF"
            "FFFFFF0822000000041D000000030109010403000000030178080C00000007060408FFFFFFFFFFFFFFFF0A2D00000001"
            "010A04250000000201020008000000000000F03F010200080000000000000040020A010803000000000000000A0F0000"
            "0001010A01020008000000000000E03F0C4B00000001030C010A0108FBFFFFFFFFFFFFFF020A01080000000000000080"
            "010A01080100000000000000020A01080200000000000000010A01080700000000000000020A0108FFFFFFFFFFFFFF7F"
            "0C0300000001000C04000000000002570000004080000000000000040100000008000000416C6C4B696E647314000000"
            "0104000000466C61670104000000506F72740105000000436F756E7401030000004269670105000000526174696F0104"
            "000000477569640108000000506F736974696F6E02060000005461726765740304000000546578740403000000556964"
            "04060000004F726967696E070D000000704F776E6572456C656D656E7408050000004F776E656408070000004D697373"
            "696E67090500000053686170650A060000004C65617665730A06000000506F696E74730A0700000053616D706C65730C"
            "0500000049644D61700C07000000546578744D6170520D1F6C7E3B0A4E9D612F84A7C5B913010000000B000000556E69"
            "4964656E7469747901000000010400000047756964000002570000004080000000000000020100000005000000506F69"
            "6E7403000000010100000058010100000059020300000052656600000257000000408000000000000001010000000400"
            "00004C65616603000000010500000056616C756503040000004E616D6508040000004E657874";
        // clang-format on

        std::vector<char> FromHex(const std::string& hex)
        {
            std::vector<char> bytes;
            for (size_t i = 0; i + 1 < hex.size(); i += 2)
                bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
            return bytes;
        }

        // The record kVersion3AllKinds holds: ids of both signs and both extremes, in a property
        // and as map values, empty and full owners in a vector, records and doubles in vectors.
        OwnerPtr<AllKinds> Version3Record()
        {
            OwnerPtr<AllKinds> record(new AllKinds());
            Member<ElementId>(*record, L"Target") = ElementId(-300);
            record->IdMap() = {{1, ElementId(2)},
                               {-5, ElementId(std::numeric_limits<int64_t>::min())},
                               {7, ElementId(std::numeric_limits<int64_t>::max())}};
            record->Samples() = {0.5};
            record->Leaves().push_back(OwnerPtr<Leaf>());
            record->Leaves().push_back(OwnerPtr<Leaf>(new Leaf(3, L"x")));
            record->Points().push_back(Point(1, 2, 3));
            return record;
        }

        struct Loaded
        {
            bool ok = false;
            OwnerPtr<IDbObject> object;
            std::wstring error;
        };

        Loaded LoadOn(const std::vector<char>& bytes, NdbLoadPath path, const INdbElementResolver* pResolver = nullptr)
        {
            NdbLoadOptions options;
            options.path = path;
            options.pResolver = pResolver;
            Loaded loaded;
            loaded.object =
                IDbObjectArchiveUtils::LoadDbObject(bytes.data(), bytes.size(), loaded.ok, loaded.error, options);
            return loaded;
        }

        constexpr NdbLoadPath kBothPaths[] = {NdbLoadPath::MemoryModel, NdbLoadPath::OnePassOnly};

        const char* PathName(NdbLoadPath path)
        {
            return path == NdbLoadPath::MemoryModel ? "memory model" : "one pass";
        }

        TEST(StreamVersionTest, Version3AndVersion4StreamsLoadToTheSameObjects)
        {
            struct Case
            {
                const char* name;
                std::vector<char> bytes;
                uint32_t version;
                std::vector<char> expected; // what the loaded object stores today
            };
            const std::vector<char> chain = Store(Chain(1));
            const std::vector<char> allKinds = Store(*Version3Record());
            const Case cases[] = {
                {"a chain of version 3", FromHex(kVersion3Chain), 3, chain},
                {"the same chain as stored today", chain, 4, chain},
                {"a record of every kind of version 3", FromHex(kVersion3AllKinds), 3, allKinds},
                {"the same record as stored today", allKinds, 4, allKinds},
            };
            for (const Case& c : cases)
            {
                ASSERT_EQ(StoredFormatVersion(c.bytes), c.version) << c.name;
                for (const NdbLoadPath path : kBothPaths)
                {
                    SCOPED_TRACE(std::string(c.name) + ", " + PathName(path));
                    const Loaded loaded = LoadOn(c.bytes, path);
                    ASSERT_TRUE(loaded.ok && loaded.object) << Utf8::Narrow(loaded.error);
                    EXPECT_EQ(Store(*loaded.object), c.expected);
                }
            }
            // Today's bytes are the smaller.
            EXPECT_LT(allKinds.size(), FromHex(kVersion3AllKinds).size());
            // The values themselves, not only their bytes.
            OwnerPtr<AllKinds> old = Load<AllKinds>(FromHex(kVersion3AllKinds));
            ASSERT_TRUE(old);
            EXPECT_EQ(Member<ElementId>(*old, L"Target"), ElementId(-300));
            EXPECT_EQ(old->IdMap(), Version3Record()->IdMap());
            ASSERT_EQ(old->Leaves().size(), 2u);
            EXPECT_FALSE(old->Leaves()[0]);
            ASSERT_TRUE(old->Leaves()[1]);
        }

        // An id block is its kind and the zigzag varint of the id: small ids of either sign take
        // two bytes, the extremes eleven; each comes back as it was, on both paths, in a
        // property and in a raw pointer.
        TEST(StreamVersionTest, IdBlocksTakeTheSizeOfTheirVarintAndComeBack)
        {
            struct Case
            {
                int64_t id;
                size_t blockBytes;
            };
            const Case cases[] = {
                {0, 2},
                {-1, 2},
                {1, 2},
                {63, 2},
                {-64, 2},
                {64, 3},
                {-65, 3},
                {int64_t(1) << 40, 7},
                {std::numeric_limits<int64_t>::max(), 11},
                {std::numeric_limits<int64_t>::min(), 11},
            };
            // The record as made: its Target has its default id.
            AllKinds plain;
            const size_t baseline = Store(plain).size();
            const size_t defaultBlock = IdBlockBytes(Member<ElementId>(plain, L"Target").AsInt64()).size();
            FakeElementIds ids;
            ProviderScope provider(&ids);
            for (const Case& c : cases)
            {
                SCOPED_TRACE(std::to_string(c.id));
                EXPECT_EQ(IdBlockBytes(c.id).size(), c.blockBytes);
                AllKinds record;
                Member<ElementId>(record, L"Target") = ElementId(c.id);
                const std::vector<char> bytes = Store(record);
                EXPECT_EQ(bytes.size(), baseline - defaultBlock + c.blockBytes);
                EXPECT_LT(FindBytes(bytes, 24, bytes.size(), IdBlockBytes(c.id)), bytes.size());
                for (const NdbLoadPath path : kBothPaths)
                {
                    const Loaded loaded = LoadOn(bytes, path, &ids);
                    ASSERT_TRUE(loaded.ok) << PathName(path) << ": " << Utf8::Narrow(loaded.error);
                    AllKinds* pBack = dynamic_cast<AllKinds*>(loaded.object.get());
                    ASSERT_NE(pBack, nullptr);
                    EXPECT_EQ(Member<ElementId>(*pBack, L"Target"), ElementId(c.id)) << PathName(path);
                }
            }
            // A raw pointer is the id the provider gives (103), null the id -1.
            AllKinds pointing;
            Member<IElement*>(pointing, L"pOwnerElement") = FakeElement(3);
            const std::vector<char> bytes = Store(pointing);
            EXPECT_LT(FindBytes(bytes, 24, bytes.size(), IdBlockBytes(103, 7)), bytes.size());
            EXPECT_EQ(bytes.size(), baseline - IdBlockBytes(-1, 7).size() + IdBlockBytes(103, 7).size());
            for (const NdbLoadPath path : kBothPaths)
            {
                const Loaded loaded = LoadOn(bytes, path, &ids);
                ASSERT_TRUE(loaded.ok) << PathName(path) << ": " << Utf8::Narrow(loaded.error);
                AllKinds* pBack = dynamic_cast<AllKinds*>(loaded.object.get());
                ASSERT_NE(pBack, nullptr);
                EXPECT_EQ(Member<IElement*>(*pBack, L"pOwnerElement"), FakeElement(3)) << PathName(path);
            }
        }

        // Hostile version-4 streams: each is refused with an error starting at its byte offset,
        // on the usual path and by the one-pass reader alone.
        TEST(StreamVersionTest, HostileVersion4StreamsAreRefused)
        {
            AllKinds record;
            Member<ElementId>(record, L"Target") = ElementId(0x1234567);
            record.Samples() = {1.5, 2.5};
            const std::vector<char> good = Store(record);
            ASSERT_EQ(StoredFormatVersion(good), 4u);
            const std::string target = IdBlockBytes(0x1234567);
            const size_t targetAt = FindBytes(good, 24, good.size(), target);
            ASSERT_LT(targetAt, good.size());
            // The Samples vector: kind 10, a body of 25 bytes, the count 2, then two plain values.
            const std::string samplesHeader("\x0A\x19\x00\x00\x00\x02\x01", 7);
            const size_t samplesAt = FindBytes(good, 24, good.size(), samplesHeader);
            ASSERT_LT(samplesAt, good.size());
            const size_t countAt = samplesAt + 5;
            // The first empty owner (kind 8 or 9 around the null marker -1).
            const size_t nullAt = FindBytes(good, 24, good.size(), std::string("\x02\x00\x00\x00\x07\x01", 6));
            ASSERT_LT(nullAt, good.size());
            const size_t markerAt = nullAt + 4;

            const std::string tenContinuations(10, '\x80');
            struct Case
            {
                const char* name;
                size_t at;
                size_t size;
                std::string replacement;
                const wchar_t* error;
            };
            const Case cases[] = {
                {"an id varint of eleven bytes", targetAt, target.size(),
                 "\x02" + tenContinuations + std::string(1, '\0'),
                 L"the ElementId block's id is cut short or not a valid varint"},
                {"an id varint over 64 bits", targetAt, target.size(),
                 "\x02" + std::string(9, '\xFF') + std::string(1, '\x02'),
                 L"the ElementId block's id is cut short or not a valid varint"},
                {"a count the body cannot hold", countAt, 1, "\x64",
                 L"the container declares 100 elements but only 24 bytes remain"},
                {"a count of 2^62", countAt, 1, std::string("\x80\x80\x80\x80\x80\x80\x80\x80\x40", 9),
                 L"the container declares 4611686018427387904 elements"},
                {"a count one more than the elements", countAt, 1, "\x03",
                 L"truncated block header: at least 2 bytes needed, 0 remain"},
                {"a count varint that runs through the body", countAt, 25, tenContinuations + tenContinuations,
                 L"truncated container header: its element count is cut short or not a valid varint"},
                {"a container without a count", countAt, 25, std::string(),
                 L"truncated container header: its element count is cut short or not a valid varint"},
                {"an empty owner holding the id 1", markerAt, 2, IdBlockBytes(1, 7),
                 L"an owning pointer holds neither an object nor the null marker"},
                {"an empty owner holding an element id", markerAt, 2, IdBlockBytes(-1, 2),
                 L"an owning pointer holds neither an object nor the null marker"},
            };
            for (const Case& c : cases)
            {
                SCOPED_TRACE(c.name);
                std::vector<char> bytes = good;
                ASSERT_TRUE(SpliceStoredBytes(bytes, c.at, c.size, c.replacement));
                // A vector of exactly the stream's bytes: the sanitizer builds see any read past them.
                const std::vector<char> exact(bytes);
                const Loaded usual = LoadOn(exact, NdbLoadPath::Fastest);
                EXPECT_FALSE(usual.ok);
                EXPECT_FALSE(usual.object);
                EXPECT_EQ(usual.error.rfind(L"byte ", 0), 0u) << Utf8::Narrow(usual.error);
                EXPECT_NE(usual.error.find(c.error), std::wstring::npos) << Utf8::Narrow(usual.error);
                const Loaded onePass = LoadOn(exact, NdbLoadPath::OnePassOnly);
                EXPECT_FALSE(onePass.ok);
                EXPECT_FALSE(onePass.object);
            }
        }
    } // namespace
} // namespace varo::test
