#pragma once
// The demo's output files (pictures, the report page): each written whole through a temporary
// file in the same folder and renamed when complete, so that a failed write leaves no partial
// file and keeps an earlier file of the name.

#include <filesystem>
#include <string>

namespace ztdemo
{
    // False, with the file, the step and the system's reason in error, when it cannot be written.
    bool WriteOutputFile(const std::filesystem::path& file, const std::string& text, std::string& error);

    // Whether files can be made in the folder; false with the system's reason in error.
    bool CanWriteIn(const std::filesystem::path& folder, std::string& error);
} // namespace ztdemo
