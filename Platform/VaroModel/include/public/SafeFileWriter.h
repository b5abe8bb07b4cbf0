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
    ///
    /// A writer object writes a file in pieces the same way, so that a large file never has to be
    /// in memory whole: Begin, then Append as often as needed, then Commit. A writer destroyed (or
    /// Begun again) before Commit succeeded removes its temporary file; the target is untouched.
    class VARO_MODEL_API SafeFileWriter
    {
    public:
        /// A writer with no file begun.
        SafeFileWriter() = default;
        /// A writer owns its temporary file: it is not copied.
        SafeFileWriter(const SafeFileWriter&) = delete;
        /// Not copied either.
        SafeFileWriter& operator=(const SafeFileWriter&) = delete;
        /// Removes the temporary file of a write not committed.
        ~SafeFileWriter();

        /// Starts writing the file at path (its folder must exist): makes the temporary file beside
        /// it. False, with the file, the step and the system's reason in error, when none can be made.
        bool Begin(const std::wstring& path, std::wstring& error);
        /// Writes size bytes from data after those written so far. False, with the reason in error,
        /// when nothing was begun, data is null with a size (the file stays begun), or the write
        /// fails (the temporary file is then removed).
        bool Append(const char* data, size_t size, std::wstring& error);
        /// Whether a file is begun and neither committed nor given up after a failed step.
        bool IsWriting() const { return m_file >= 0; }
        /// Flushes and syncs the bytes written and renames the temporary file over path. False,
        /// with the reason in error, when a step fails (or nothing was begun): the temporary file is
        /// removed and an earlier file at path is unchanged.
        bool Commit(std::wstring& error);

        /// Writes size bytes from data to the file at path (UTF-16 or UTF-32 as wchar_t is; the
        /// folder must exist). The bytes first go to a temporary file in the same folder, which is
        /// flushed and synced and then renamed over path. True when the file at path holds exactly
        /// the bytes. False, with the file, the step and the system's reason in error, when any step
        /// fails; the temporary file is then removed and an earlier file at path is unchanged.
        static bool Write(const std::wstring& path, const char* data, size_t size, std::wstring& error);

        /// Whether a file can be made in the folder: a small temporary file is made there and
        /// removed again. False, with the system's reason in error, when it cannot.
        static bool CanWriteIn(const std::wstring& folder, std::wstring& error);

    private:
        void Abandon();

        std::wstring m_path;
        std::wstring m_temporary;
        int m_file = -1;
    };
} // namespace varo
