// The in-place edit payload through both ways a load reads blocks: every record kind, as the
// expected cross-platform bytes hold it, is read in one pass to the object the memory model
// gives; a view content cut or damaged anywhere loads or fails the same way on both paths; an
// old style info (upgraded on load) takes the memory model.

#include "InplaceEditPayloadFixtures.h"
#include "LoadPathComparison.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace varo::test
{
    namespace
    {
        std::vector<char> ReadFile(const std::filesystem::path& path)
        {
            std::ifstream in(path, std::ios::binary);
            return std::vector<char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        }

        // A stored record in an expected-bytes file: message data files start with the 4-byte
        // type code of a stored object.
        std::vector<char> StreamIn(const std::vector<char>& file)
        {
            static const char kMagic[4] = {'V', 'R', 'D', 'B'};
            for (size_t skip : {size_t(0), size_t(4)})
            {
                if (file.size() >= skip + 4 && std::equal(kMagic, kMagic + 4, file.begin() + static_cast<std::ptrdiff_t>(skip)))
                    return std::vector<char>(file.begin() + static_cast<std::ptrdiff_t>(skip), file.end());
            }
            return std::vector<char>();
        }
    } // namespace

    TEST(OnePassPayloadTest, EveryRecordKindIsReadInOnePassToTheSameObject)
    {
        std::filesystem::path folder = __FILE__;
        folder = folder.parent_path() / "fixtures" / "bytes";
        size_t streams = 0;
        // The current expected files and, in v3/, those of format version 3.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        {
            if (!entry.is_regular_file())
                continue;
            const std::vector<char> stream = StreamIn(ReadFile(entry.path()));
            if (stream.empty())
                continue; // a text payload
            ++streams;
            EXPECT_TRUE(ExpectSameOnBothPaths(stream)) << entry.path().filename().string();
        }
        EXPECT_GE(streams, 30u);
    }

    TEST(OnePassPayloadTest, ACutOrDamagedViewContentGivesTheSameResultOnBothPaths)
    {
        const std::vector<char> stored = Stored(*MakeViewContent(2, 2, 3, 1, 1));
        EXPECT_TRUE(ExpectSameOnBothPaths(stored));
        for (size_t length = 0; length < stored.size(); length += 3)
        {
            std::vector<char> cut(stored.begin(), stored.begin() + static_cast<std::ptrdiff_t>(length));
            Reseal(cut);
            ExpectSameOnBothPaths(cut);
        }
        for (size_t at = 24; at < stored.size(); ++at)
        {
            for (unsigned char value : {0x00, 0xFF})
            {
                std::vector<char> damaged = stored;
                damaged[at] = static_cast<char>(value);
                Reseal(damaged);
                ExpectSameOnBothPaths(damaged);
            }
        }
    }

    TEST(OnePassPayloadTest, AnOlderStyleInfoIsUpgradedThroughTheMemoryModel)
    {
        std::filesystem::path folder = __FILE__;
        folder = folder.parent_path() / "fixtures";
        for (const char* name : {"StyleInfoVersion1.bin", "StyleInfoVersion2.bin", "StyleInfoVersion3.bin"})
        {
            const std::vector<char> old = ReadFile(folder / name);
            ASSERT_FALSE(old.empty()) << name;
            EXPECT_FALSE(ExpectSameOnBothPaths(old)) << name;
        }
    }
}
