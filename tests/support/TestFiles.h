#pragma once
// Files for the tool tests: a temporary folder per test, and a file read whole. POSIX only
// (mkdtemp), like the tool tests that use them.

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

namespace zttest
{
    // The bytes of the file; empty when it cannot be read.
    inline std::string ReadWholeFile(const std::filesystem::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // A new, empty folder under the system's temporary folder for one test, removed with all it
    // holds when the test ends.
    class TempDir
    {
    public:
        // prefix names the folder, so that a folder left by a crashed test says which one.
        explicit TempDir(const std::string& prefix = "zt-test")
        {
            std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
            if (mkdtemp(&pattern[0]))
                m_path = pattern;
        }
        ~TempDir()
        {
            std::error_code ec;
            if (!m_path.empty())
                std::filesystem::remove_all(m_path, ec);
        }
        TempDir(const TempDir&) = delete;
        TempDir& operator=(const TempDir&) = delete;

        // Empty when the folder could not be made.
        const std::filesystem::path& Path() const { return m_path; }

    private:
        std::filesystem::path m_path;
    };
} // namespace zttest
