// Writes the document fuzzer's seed corpus: saved documents, one file each, into the folder given
// (fuzz/corpus/document). Run it again when the document format changes.

#include "DocumentFuzzSeeds.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    for (const auto& seed : varo::fuzz::MakeDocumentSeeds())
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
