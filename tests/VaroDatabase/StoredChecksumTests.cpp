// The checksum of streams of many chunks: the one the writer takes as it writes (each chunk once
// no block header in it is open) is the one taken over the finished bytes, and a load finds
// damage in any chunk.

#include "StorageTestClasses.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace varo::test
{
    namespace
    {
        // A record of a text of textLength units (ASCII, or Chinese, which the writer first tries
        // as ASCII and then writes again), then leaves leaves of about 60 bytes each.
        OwnerPtr<AllKinds> Record(int leaves, size_t textLength, bool chinese)
        {
            OwnerPtr<AllKinds> record(new AllKinds());
            for (int i = 0; i < leaves; ++i)
            {
                OwnerPtr<Leaf> leaf(new Leaf(i, i % 3 ? L"leaf of a record, named at some length" : L"叶子"));
                if (i % 7 == 0)
                    leaf->SetNext(OwnerPtr<Leaf>(new Leaf(-i, L"next")));
                record->Leaves().push_back(std::move(leaf));
            }
            Member<std::wstring>(*record, L"Text") = std::wstring(textLength, chinese ? L'项' : L'x');
            Member<OwnerPtr<IShape>>(*record, L"Shape") = OwnerPtr<IShape>(new Shape(7, L"轮廓"));
            for (int i = 0; i < leaves / 10; ++i)
                record->TextMap()[L"键" + std::to_wstring(i)] = L"值";
            return record;
        }

        std::vector<char> Resealed(std::vector<char> bytes)
        {
            EXPECT_TRUE(IDbObjectArchiveUtils::SealStoredBytes(bytes.data(), bytes.size()));
            return bytes;
        }

        TEST(StoredChecksumTest, TheChecksumTakenWhileWritingIsTheFinishedBytesOne)
        {
            FakeElementIds ids;
            ProviderScope provider(&ids);
            struct Case
            {
                const char* what;
                int leaves;
                size_t textLength;
                bool chinese;
            };
            const Case cases[] = {
                {"one chunk", 10, 10, false},
                {"many chunks of leaves", 8000, 10, false},
                {"a text of several chunks", 3000, 200000, false},
                {"a text written twice across chunks", 3000, 100000, true},
                {"a text written twice, and few leaves", 20, 70000, true},
            };
            for (const Case& c : cases)
            {
                SCOPED_TRACE(c.what);
                OwnerPtr<AllKinds> record = Record(c.leaves, c.textLength, c.chinese);
                const std::vector<char> bytes = Store(*record);
                ASSERT_FALSE(bytes.empty());
                EXPECT_EQ(Resealed(bytes), bytes);
                OwnerPtr<AllKinds> loaded = Load<AllKinds>(bytes);
                ASSERT_TRUE(loaded);
                EXPECT_EQ(loaded->Leaves().size(), static_cast<size_t>(c.leaves));
            }

            // The leaves' container stays open until the end. A text before it that ends near
            // the first chunk's end puts its header at every offset around the boundary, also
            // across it; the chunk the rest of the header lies in is final only at the end.
            const size_t base = Store(*Record(1500, 0, false)).size();
            for (size_t length = 65536 - 400; length < 65536 - 100; ++length)
            {
                SCOPED_TRACE(length);
                const std::vector<char> bytes = Store(*Record(1500, length, false));
                ASSERT_EQ(bytes.size(), base + length + 2); // the text's length takes 3 bytes, not 1
                ASSERT_EQ(Resealed(bytes), bytes);
            }
        }

        TEST(StoredChecksumTest, DamageInAnyChunkFailsTheLoadOnEveryPath)
        {
            FakeElementIds ids;
            ProviderScope provider(&ids);
            const std::vector<char> bytes = Store(*Record(8000, 10, false));
            ASSERT_TRUE(Load<AllKinds>(bytes));
            ASSERT_GT(bytes.size(), 5 * 64 * 1024u);
            // A byte inside a leaf's name in the first, a middle and the last chunk.
            for (size_t at : {size_t(200), bytes.size() / 2, bytes.size() - 300})
            {
                std::vector<char> damaged = bytes;
                size_t name = at;
                while (name < damaged.size() && damaged[name] != 'l')
                    ++name;
                ASSERT_LT(name, damaged.size());
                damaged[name] = 'L';
                for (NdbLoadPath path : {NdbLoadPath::Fastest, NdbLoadPath::MemoryModel})
                {
                    SCOPED_TRACE(testing::Message() << "byte " << name << ", path " << static_cast<int>(path));
                    NdbLoadOptions options;
                    options.path = path;
                    bool ok = true;
                    std::wstring error;
                    EXPECT_FALSE(
                        IDbObjectArchiveUtils::LoadDbObject(damaged.data(), damaged.size(), ok, error, options));
                    EXPECT_FALSE(ok);
                    EXPECT_NE(error.find(L"checksum"), std::wstring::npos) << Utf8::Narrow(error);
                }
                std::vector<char> copy(damaged.size());
                EXPECT_FALSE(IDbObjectArchiveUtils::CopyStoredBytes(copy.data(), damaged.data(), damaged.size()));
                EXPECT_EQ(copy, damaged);
            }
            std::vector<char> copy(bytes.size());
            EXPECT_TRUE(IDbObjectArchiveUtils::CopyStoredBytes(copy.data(), bytes.data(), bytes.size()));
        }

        // A large payload's copy writes whole lines past the cache where it can: the bytes
        // before and after the target's stretch stay as they were at every alignment of the
        // target, for streams shorter than a line, longer than a chunk and large enough to be
        // copied so.
        TEST(StoredChecksumTest, CopiesAreExactAtEveryTargetAlignment)
        {
            FakeElementIds ids;
            ProviderScope provider(&ids);
            for (int leaves : {0, 1, 1500, 25000})
            {
                const std::vector<char> bytes = Store(*Record(leaves, 0, false));
                ASSERT_FALSE(bytes.empty());
                if (leaves == 25000)
                {
                    ASSERT_GT(bytes.size(), 1024 * 1024u);
                }
                for (size_t offset = 0; offset < 16; ++offset)
                {
                    SCOPED_TRACE(testing::Message() << leaves << " leaves, target offset " << offset);
                    std::vector<char> target(bytes.size() + 96, '#');
                    EXPECT_TRUE(IDbObjectArchiveUtils::CopyStoredBytes(target.data() + 32 + offset, bytes.data(),
                                                                       bytes.size()));
                    EXPECT_EQ(
                        std::vector<char>(target.begin() + 32 + offset, target.begin() + 32 + offset + bytes.size()),
                        bytes);
                    EXPECT_EQ(std::count(target.begin(), target.end(), '#') -
                                  std::count(bytes.begin(), bytes.end(), '#'),
                              96);
                }
            }
        }
    } // namespace
} // namespace varo::test
