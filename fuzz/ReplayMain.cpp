// Replays fuzz inputs through a target's entry function in an ordinary build: every file named
// on the command line, and every file in every folder named (missing folders are skipped). The
// targets abort on anything wrong, so a passing run means every seed and every crash ever found
// is handled.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size);

namespace
{
    void Replay(const std::filesystem::path& file)
    {
        std::ifstream in(file, std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
} // namespace

int main(int argc, char** argv)
{
    size_t count = 0;
    for (int i = 1; i < argc; ++i)
    {
        const std::filesystem::path path(argv[i]);
        std::error_code ec;
        if (std::filesystem::is_regular_file(path, ec))
        {
            Replay(path);
            ++count;
        }
        else if (std::filesystem::is_directory(path, ec))
        {
            std::vector<std::filesystem::path> files;
            for (const auto& entry : std::filesystem::recursive_directory_iterator(path, ec))
                if (entry.is_regular_file())
                    files.push_back(entry.path());
            for (const auto& file : files)
                Replay(file);
            count += files.size();
        }
    }
    std::printf("replayed %zu inputs\n", count);
    return 0;
}
