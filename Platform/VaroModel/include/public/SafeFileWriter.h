#pragma once

#include "VaroModelExport.h"

#include <cstddef>
#include <string>

namespace varo
{
    /// Writes a whole file so that a reader never finds it half written: the bytes go to a new file
    /// beside the target, are flushed to the disk, and only then take the target's name. A failure
    /// at any step leaves no partial file behind and keeps an earlier file of the target's name as
    /// it was.
    class VARO_MODEL_API SafeFileWriter
    {
    public:
        /// Writes size bytes from data to the file at path (UTF-16 or UTF-32 as wchar_t is; the
        /// folder must exist). The bytes first go to a temporary file in the same folder, which is
        /// flushed and synced and then renamed over path. True when the file at path holds exactly
        /// the bytes. False, with the file, the step and the system's reason in error, when any step
        /// fails; the temporary file is then removed and an earlier file at path is unchanged.
        static bool Write(const std::wstring& path, const char* data, size_t size, std::wstring& error);

        /// Whether a file can be made in the folder: a small temporary file is made there and
        /// removed again. False, with the system's reason in error, when it cannot.
        static bool CanWriteIn(const std::wstring& folder, std::wstring& error);
    };
} // namespace varo
