// Writes the load fuzzer's seed corpus: real stored objects, one file each, into the folder
// given (fuzz/corpus/load). Run it again when the stored format changes.

#include "LoadFuzzClasses.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    for (const auto& seed : varo::fuzz::MakeSeeds())
    {
        const std::string path = std::string(argv[1]) + "/" + seed.first;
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
