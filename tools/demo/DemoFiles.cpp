#include "DemoFiles.h"

#include "SafeFileWriter.h"
#include "Utf8.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace ztdemo
{
    bool WriteOutputFile(const std::filesystem::path& file, const std::string& text, std::string& error)
    {
        std::wstring why;
        if (varo::SafeFileWriter::Write(varo::Utf8::Widen(file.string()), text.data(), text.size(), why))
            return true;
        error = varo::Utf8::Narrow(why);
        return false;
    }

    bool CanWriteIn(const std::filesystem::path& folder, std::string& error)
    {
        std::wstring why;
        if (varo::SafeFileWriter::CanWriteIn(varo::Utf8::Widen(folder.string()), why))
            return true;
        error = varo::Utf8::Narrow(why);
        return false;
    }

    bool ReadInputFile(const std::filesystem::path& file, uint64_t maxBytes, std::vector<char>& bytes,
                       std::string& error)
    {
        bytes.clear();
        std::FILE* in = std::fopen(file.c_str(), "rb");
        if (!in)
        {
            error = file.filename().string() + " cannot be opened: " + std::strerror(errno);
            return false;
        }
        // The size as the open file has it, then one read of exactly that many bytes and a check
        // that nothing follows (a file that grows meanwhile is refused, not cut).
        bool ok = std::fseek(in, 0, SEEK_END) == 0;
        const long size = ok ? std::ftell(in) : -1;
        ok = size >= 0 && std::fseek(in, 0, SEEK_SET) == 0;
        if (!ok)
            error = file.filename().string() + " cannot be read: " + std::strerror(errno);
        else if (static_cast<uint64_t>(size) > maxBytes)
        {
            error = file.filename().string() + " holds " + std::to_string(size) + " bytes, more than " +
                    std::to_string(maxBytes);
            ok = false;
        }
        if (ok)
        {
            bytes.resize(static_cast<size_t>(size));
            ok = std::fread(bytes.data(), 1, bytes.size(), in) == bytes.size() && std::fgetc(in) == EOF &&
                 !std::ferror(in);
            if (!ok)
                error = file.filename().string() + " cannot be read whole" +
                        (std::ferror(in) ? std::string(": ") + std::strerror(errno) : std::string());
        }
        std::fclose(in);
        if (!ok)
            bytes = std::vector<char>();
        return ok;
    }
} // namespace ztdemo
