#pragma once
// The demo's output files (pictures, the report page): each written whole through a temporary
// file in the same folder and renamed when complete, so that a failed write leaves no partial
// file and keeps an earlier file of the name; and the demo's input files, read whole within a
// limit.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace ztdemo
{
    // False, with the file, the step and the system's reason in error, when it cannot be written.
    bool WriteOutputFile(const std::filesystem::path& file, const std::string& text, std::string& error);

    // Whether files can be made in the folder; false with the system's reason in error.
    bool CanWriteIn(const std::filesystem::path& folder, std::string& error);

    // Reads the whole file into bytes in one piece. False, with the file and the system's reason
    // (or the limit) in error and bytes empty, when it cannot be read or holds more than maxBytes.
    bool ReadInputFile(const std::filesystem::path& file, uint64_t maxBytes, std::vector<char>& bytes,
                       std::string& error);
} // namespace ztdemo
