// The byte buffer's kept block: which buffers give it up, which take it, and that it is never
// handed to two buffers at once; and a buffer's block shared with counted references.

#include "IDbObjectArchiveUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

namespace varo::test
{
    namespace
    {
        constexpr size_t kMiB = size_t(1) << 20;

        // A buffer of exactly size bytes of room, its first byte marked.
        NdbByteBuffer BufferOf(size_t size)
        {
            NdbByteBuffer buffer;
            EXPECT_TRUE(buffer.Resize(size, false));
            buffer.Data()[0] = 'x';
            return buffer;
        }

        TEST(ByteBufferTest, TheLastLargeBlockGivenUpServesTheNextEmptyBufferOfAboutItsSize)
        {
            struct Case
            {
                size_t kept;
                size_t asked;
                bool taken;
            };
            const Case cases[] = {
                {4 * kMiB, 4 * kMiB, true},         // the same size again
                {4 * kMiB, 2 * kMiB, true},         // half of it used
                {4 * kMiB, 2 * kMiB - 1, false},    // most of it unused
                {4 * kMiB, 4 * kMiB + 1, false},    // too small
                {kMiB, kMiB, true},                 // the smallest kept
                {64 * kMiB, 64 * kMiB - 100, true}, // a large one
            };
            for (const Case& c : cases)
            {
                SCOPED_TRACE(testing::Message() << c.kept << " kept, " << c.asked << " asked");
                NdbByteBuffer::ReleaseRecycledBlock();
                const char* pKept = nullptr;
                {
                    NdbByteBuffer given = BufferOf(c.kept);
                    pKept = given.Data();
                }
                NdbByteBuffer next;
                ASSERT_TRUE(next.Resize(c.asked, true));
                EXPECT_EQ(next.Data() == pKept, c.taken);
                // Reused or not, the bytes a zeroing resize gains are zero, its first ones too.
                EXPECT_EQ(next.Size(), c.asked);
                EXPECT_GE(next.Capacity(), c.asked);
                const std::vector<char> zeros(c.asked, 0);
                EXPECT_EQ(std::memcmp(next.Data(), zeros.data(), c.asked), 0);
                if (!c.taken)
                {
                    // A block that did not fit stays for a buffer it fits.
                    NdbByteBuffer fitting;
                    ASSERT_TRUE(fitting.Reserve(c.kept));
                    EXPECT_EQ(fitting.Data(), pKept);
                    EXPECT_EQ(fitting.Capacity(), c.kept);
                }
            }
            NdbByteBuffer::ReleaseRecycledBlock();
        }

        TEST(ByteBufferTest, SmallBlocksAreNotKeptAndLeaveTheKeptOneInPlace)
        {
            NdbByteBuffer::ReleaseRecycledBlock();
            const char* pKept = nullptr;
            {
                NdbByteBuffer given = BufferOf(2 * kMiB);
                pKept = given.Data();
            }
            for (size_t size : {size_t(1000), kMiB - 1})
            {
                SCOPED_TRACE(size);
                NdbByteBuffer other = BufferOf(size);
                ASSERT_NE(other.Data(), pKept);
            }
            {
                NdbByteBuffer probe;
                ASSERT_TRUE(probe.Reserve(2 * kMiB));
                EXPECT_EQ(probe.Data(), pKept) << "a block not kept displaced the kept one";
            }
            // A buffer that grows keeps its own block (realloc keeps what it holds), and an empty
            // buffer's shrink gives its block up like its end does.
            NdbByteBuffer growing = BufferOf(1000);
            ASSERT_TRUE(growing.Reserve(2 * kMiB));
            EXPECT_NE(growing.Data(), pKept);
            EXPECT_EQ(growing.Data()[0], 'x');
            const char* pGrown = growing.Data();
            growing.Resize(0, false);
            growing.ShrinkToFit();
            EXPECT_EQ(growing.Data(), nullptr);
            NdbByteBuffer next;
            ASSERT_TRUE(next.Reserve(2 * kMiB));
            EXPECT_EQ(next.Data(), pGrown) << "the block given up last is the one kept";
            NdbByteBuffer::ReleaseRecycledBlock();
        }

        TEST(ByteBufferTest, ThreadsTakingAndGivingUpBlocksNeverShareOne)
        {
            NdbByteBuffer::ReleaseRecycledBlock();
            std::vector<std::thread> threads;
            std::vector<int> damaged(4, 0);
            for (int t = 0; t < 4; ++t)
                threads.emplace_back(
                    [t, &damaged]
                    {
                        for (int i = 0; i < 200; ++i)
                        {
                            // Sizes within and around a factor of two of each other, so that some
                            // buffers take the kept block and others leave it.
                            const size_t size = kMiB + size_t((t * 7 + i) % 5) * (kMiB / 2);
                            NdbByteBuffer buffer;
                            if (!buffer.Resize(size, false))
                                continue;
                            const char mark = static_cast<char>('a' + t);
                            std::memset(buffer.Data(), mark, 4096);
                            buffer.Data()[size - 1] = mark;
                            std::this_thread::yield();
                            for (size_t at : {size_t(0), size_t(4095), size - 1})
                                damaged[t] += buffer.Data()[at] != mark;
                        }
                    });
            for (std::thread& thread : threads)
                thread.join();
            EXPECT_EQ(damaged, std::vector<int>(4, 0));
            NdbByteBuffer::ReleaseRecycledBlock();
        }
        // A shared block outlives the buffer, is never written through the buffer while
        // references are out, and goes back the buffer's way (kept for the next buffer) with the
        // last of them.
        TEST(ByteBufferTest, SharedBlocksOutliveTheirBufferAndAreNeverWrittenThrough)
        {
            NdbByteBuffer::ReleaseRecycledBlock();
            const size_t size = 3 * kMiB;
            const std::vector<char> pattern = [&]
            {
                std::vector<char> bytes(size);
                for (size_t i = 0; i < size; ++i)
                    bytes[i] = static_cast<char>(i * 7 + 1);
                return bytes;
            }();
            // Each way of making room for a write while a reference is out: the buffer moves to a
            // block of its own holding the same bytes, and the shared block keeps its bytes.
            const struct
            {
                const char* name;
                std::function<bool(NdbByteBuffer&)> write;
            } writes[] = {
                {"unshare", [](NdbByteBuffer& b) { return b.Unshare(); }},
                {"resize within its room", [&](NdbByteBuffer& b) { return b.Resize(size - 1, false); }},
                {"resize past its room", [&](NdbByteBuffer& b) { return b.Resize(size + kMiB, true); }},
                {"reserve past its room", [&](NdbByteBuffer& b) { return b.Reserve(size * 2); }},
            };
            for (const auto& w : writes)
            {
                SCOPED_TRACE(w.name);
                NdbByteBuffer buffer;
                ASSERT_TRUE(buffer.Resize(size, false));
                std::memcpy(buffer.Data(), pattern.data(), size);
                const char* pShared = buffer.Data();
                NdbSharedBytes reference = buffer.Share();
                ASSERT_TRUE(reference);
                EXPECT_TRUE(buffer.IsShared());
                EXPECT_TRUE(buffer.Share().SameBlock(reference));
                ASSERT_TRUE(w.write(buffer));
                EXPECT_FALSE(buffer.IsShared());
                EXPECT_NE(buffer.Data(), pShared);
                EXPECT_EQ(std::memcmp(buffer.Data(), pattern.data(), std::min(buffer.Size(), size)), 0);
                std::memset(buffer.Data(), 0, buffer.Size());
                EXPECT_EQ(std::memcmp(pShared, pattern.data(), size), 0);
            }

            // The buffer given up first: the reference alone keeps the block, and gives it back
            // the buffer's way.
            const char* pShared = nullptr;
            NdbSharedBytes reference;
            {
                NdbByteBuffer buffer;
                ASSERT_TRUE(buffer.Resize(size, false));
                std::memcpy(buffer.Data(), pattern.data(), size);
                pShared = buffer.Data();
                reference = buffer.Share();
            }
            EXPECT_EQ(std::memcmp(pShared, pattern.data(), size), 0);
            NdbSharedBytes copy = reference;
            reference.Reset();
            EXPECT_EQ(pShared[size - 1], pattern[size - 1]);
            copy.Reset();
            {
                NdbByteBuffer next;
                ASSERT_TRUE(next.Reserve(size));
                EXPECT_EQ(next.Data(), pShared) << "the block was not given up as the buffer would";
            }

            // No reference left: the buffer takes its block back where it lies.
            NdbByteBuffer buffer = BufferOf(size);
            const char* pOwn = buffer.Data();
            buffer.Share().Reset();
            EXPECT_TRUE(buffer.IsShared());
            ASSERT_TRUE(buffer.Resize(size, false));
            EXPECT_FALSE(buffer.IsShared());
            EXPECT_EQ(buffer.Data(), pOwn);
            EXPECT_EQ(buffer.Data()[0], 'x');
            EXPECT_FALSE(NdbByteBuffer().Share());
            NdbByteBuffer::ReleaseRecycledBlock();
        }
    } // namespace
} // namespace varo::test
