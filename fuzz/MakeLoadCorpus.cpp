// Writes the load fuzzer's seed corpus: real stored objects, one file each, into the folder
// given (fuzz/corpus/load). Run it again when the stored format changes.

#include "LoadFuzzClasses.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    // --large: seeds of a few hundred kilobytes instead, for fuzzing with large inputs (not
    // kept in the tree).
    const bool large = argc == 3 && std::string(argv[1]) == "--large";
    if (argc != 2 && !large)
    {
        std::fprintf(stderr, "usage: %s [--large] <corpus folder>\n", argv[0]);
        return 2;
    }
    const char* folder = argv[argc - 1];
    for (const auto& seed : large ? varo::fuzz::MakeLargeSeeds() : varo::fuzz::MakeSeeds())
    {
        const std::string path = std::string(folder) + "/" + seed.first;
        std::FILE* file = std::fopen(path.c_str(), "wb");
        if (!file || std::fwrite(seed.second.data(), 1, seed.second.size(), file) != seed.second.size())
        {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
        std::fclose(file);
        std::printf("%s: %zu bytes\n", path.c_str(), seed.second.size());
    }
    return 0;
}
