// The engine archive's own ways of writing blocks (container headers, owners, the groups it fills
// itself) against the forms that the stream writers and reserved headers give.

#include "IIODevice.h"
#include "IIOStream.h"
#include "Made.h"
#include "NdbArchiveBlockHeader.h"
#include "NdbCustomUpgraderPropertyUtils.h"
#include "NdbPropertySerializeUtils.h"
#include "ReportRecorder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace varo::test
{
    namespace
    {
        // Reads the archive's device from offset 0 to its size, so the result covers everything
        // written so far. A missing device or a failed seek or read gives an empty vector. The
        // call moves the device's position, which is why the tests make it after their last write.
        std::vector<unsigned char> WrittenBytes(IDbObjectArchive& archive)
        {
            IIODevice* pDevice = archive.GetIOStream().GetDevice();
            if (!pDevice)
                return {};
            std::vector<char> written(static_cast<size_t>(pDevice->GetSize()));
            if (!pDevice->Seek(0) || !pDevice->Read(written.data(), written.size()))
                return {};
            return std::vector<unsigned char>(written.begin(), written.end());
        }

        TEST(StoreWriterTest, ContainerHeadersHaveTheFormOfTheStreamWriter)
        {
            // Counts on both sides of every varint length the writer treats apart.
            const uint64_t counts[] = {0, 1, 127, 128, 300, 16383, 16384, uint64_t(1) << 35, ~uint64_t(0)};
            // Both container kinds run through the same counts, since the kind is passed in but
            // the header's bytes hold just the count.
            for (const NdbPropertySchemaType kind : {NdbPropertySchemaType::Vector, NdbPropertySchemaType::Map})
            {
                for (const uint64_t count : counts)
                {
                    SCOPED_TRACE(std::to_string(count));
                    // A new pair of archives for each count keeps one header per device, so the
                    // comparison below covers that header and nothing before it.
                    OwnerPtr<IDbObjectArchive> engine = Made(NdbCustomUpgraderPropertyUtils::CreateNdbObjectArchive());
                    OwnerPtr<IDbObjectArchive> reference =
                        Made(NdbCustomUpgraderPropertyUtils::CreateNdbObjectArchive());
                    const uint64_t size = NdbPropertySerializeUtils::SerializeContainerHeader(1, count, kind, *engine);
                    // Both calls return the number of bytes they wrote. A count of 127 fits one
                    // varint byte, 128 and 300 need two, and 2^35 needs six, at seven bits per
                    // byte.
                    const uint32_t expected =
                        NdbContainerArchiveBlockHeader(1, count, kind).Serialize(reference->GetIOStream());
                    EXPECT_EQ(size, expected);
                    EXPECT_EQ(WrittenBytes(*engine), WrittenBytes(*reference));
                }
            }
        }

        TEST(StoreWriterTest, AnOwnerInsideAReservedHeaderLeavesItOpenToBeFilled)
        {
            ReportRecorder reports;
            OwnerPtr<IDbObjectArchive> archive = Made(NdbCustomUpgraderPropertyUtils::CreateNdbObjectArchive());
            const NdbSerializeCallback callback;
            // Reserves five bytes, one for the kind and four for the length, and keeps the block
            // open. The owner written next becomes its body.
            const NdbPropertySerializeUtils::BlockHandle outer =
                NdbPropertySerializeUtils::SerializeBlockHeaderPlaceholder(*archive);
            const uint64_t body = NdbPropertySerializeUtils::SerializeOwnedSchematicObject(
                nullptr, NdbPropertySchemaType::OwnerPtrToIDbObject, *archive, callback);
            // The null owner takes a five-byte header of its own plus the two-byte null marker.
            EXPECT_EQ(body, 7u);
            // The filled header stores the body's 7 bytes without its own five, while the return
            // value counts both: 5 + 7 = 12.
            EXPECT_EQ(
                NdbPropertySerializeUtils::FillBackBlockHeader(outer, NdbPropertySchemaType::OwnerPtr, body, *archive),
                12u);
            EXPECT_TRUE(archive->IsOk());
            const std::vector<unsigned char> expected = {0x08, 7,   0, 0, 0, // reserved owner
                                                         0x09, 2,   0, 0, 0, // the engine's owner
                                                         0x07, 0x01};        // null marker: -1 as a zigzag varint
            EXPECT_EQ(WrittenBytes(*archive), expected);
            EXPECT_TRUE(reports.Reports().empty());
            EXPECT_TRUE(reports.Assertions().empty());
        }

        TEST(StoreWriterTest, ReservedHeadersAndTheEnginesOwnBlocksCountTogetherTowardsTheNestingLimit)
        {
            // The archive accepts 64 levels; reserved headers take the first ones here.
            for (const int reserved : {63, 64})
            {
                SCOPED_TRACE(reserved);
                OwnerPtr<IDbObjectArchive> archive = Made(NdbCustomUpgraderPropertyUtils::CreateNdbObjectArchive());
                const NdbSerializeCallback callback;
                // The handles are dropped and the headers stay unfilled, so each one still counts
                // as an open level when the owner is written.
                for (int i = 0; i < reserved; ++i)
                    NdbPropertySerializeUtils::SerializeBlockHeaderPlaceholder(*archive);
                // A null object still opens a level for its owner block. After 63 reserved headers
                // it is the 64th level and fits; after 64 it would be the 65th.
                NdbPropertySerializeUtils::SerializeOwnedSchematicObject(nullptr, NdbPropertySchemaType::OwnerPtr,
                                                                         *archive, callback);
                EXPECT_EQ(archive->IsOk(), reserved == 63);
                if (reserved == 64)
                {
                    // The error has to name the limit, so that a failure for some other reason
                    // does not pass.
                    EXPECT_NE(archive->GetError().find(L"64"), std::wstring::npos);
                }
            }
        }
    } // namespace
} // namespace varo::test
