#include "DemoFiles.h"

#include "SafeFileWriter.h"
#include "Utf8.h"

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
} // namespace ztdemo
