// Whole-file writes through a temporary file in the target's folder, renamed when complete.

#include "SafeFileWriter.h"

#include "Utf8.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <system_error>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace varo
{
    namespace
    {
        // Takes errno values, which is why the Windows Replace translates its error into one.
        std::wstring SystemReason(int code)
        {
            return Utf8::Widen(std::generic_category().message(code));
        }

        // Distinguishes the temporary files of one process's writes (several may run at once).
        std::atomic<uint32_t> s_counter{0};

        // The temporary name beside path: the same folder, a leading dot, the process id and a
        // counter, so that it never is the name of a file a host asked for.
        std::wstring TemporaryName(const std::wstring& path)
        {
            // For "out/a.txt", process 1234 and counter 0 the name is "out/.a.txt.tmp1234-0"; a
            // path without a separator starts at 0 and gets the dot in front. Staying in the
            // target's folder keeps the later rename within one file system.
            size_t slash = path.find_last_of(L"/\\");
            slash = slash == std::wstring::npos ? 0 : slash + 1;
#ifdef _WIN32
            const unsigned long pid = static_cast<unsigned long>(_getpid());
#else
            const unsigned long pid = static_cast<unsigned long>(getpid());
#endif
            return path.substr(0, slash) + L"." + path.substr(slash) + L".tmp" + std::to_wstring(pid) + L"-" +
                   std::to_wstring(s_counter.fetch_add(1));
        }

#ifdef _WIN32
        using Handle = int;
        Handle OpenNew(const std::wstring& name)
        {
            // _O_EXCL makes an existing name fail with EEXIST, which MakeTemporary's retry relies
            // on. _O_BINARY keeps line feeds from being written as two characters.
            return _wopen(name.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                          _S_IREAD | _S_IWRITE);
        }
        long WriteSome(Handle file, const char* data, size_t size)
        {
            // _write counts in unsigned int and returns an int, so one call takes at most 1 GiB;
            // Append's loop sends the rest.
            const unsigned int chunk = size > (1u << 30) ? (1u << 30) : static_cast<unsigned int>(size);
            return _write(file, data, chunk);
        }
        int Sync(Handle file)
        {
            return _commit(file);
        }
        int CloseFile(Handle file)
        {
            return _close(file);
        }
        void RemoveFile(const std::wstring& name)
        {
            _wunlink(name.c_str());
        }
        // Replaces an earlier file of the name; the error code on failure.
        int Replace(const std::wstring& from, const std::wstring& to)
        {
            // Write-through returns only once the move is on the disk, so SyncFolderOf has nothing
            // to do on Windows.
            if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
                return 0;
            return GetLastError() == ERROR_ACCESS_DENIED ? EACCES : EIO;
        }
        void SyncFolderOf(const std::wstring&) {}
#else
        using Handle = int;
        std::string Native(const std::wstring& name)
        {
            return Utf8::Narrow(name);
        }
        Handle OpenNew(const std::wstring& name)
        {
            // The process's umask narrows 0666, so the finished file gets the permissions of an
            // ordinary new file.
            return open(Native(name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        }
        long WriteSome(Handle file, const char* data, size_t size)
        {
            const size_t chunk = size > (size_t(1) << 30) ? (size_t(1) << 30) : size;
            return static_cast<long>(write(file, data, chunk));
        }
        int Sync(Handle file)
        {
            return fsync(file);
        }
        int CloseFile(Handle file)
        {
            return close(file);
        }
        void RemoveFile(const std::wstring& name)
        {
            unlink(Native(name).c_str());
        }
        int Replace(const std::wstring& from, const std::wstring& to)
        {
            // rename swaps the name in one step: a reader opening it finds either the earlier file
            // or the complete new one.
            return rename(Native(from).c_str(), Native(to).c_str()) == 0 ? 0 : errno;
        }
        // The rename is on the disk only when the folder is synced too; a folder that cannot be
        // synced still holds the complete file.
        void SyncFolderOf(const std::wstring& path)
        {
            const size_t slash = path.find_last_of(L'/');
            // The slash is kept, so "/a.txt" gives "/" and not an empty name; a bare file name
            // means the current folder.
            const std::string folder =
                slash == std::wstring::npos ? std::string(".") : Native(path.substr(0, slash + 1));
            const int dir = open(folder.c_str(), O_RDONLY | O_CLOEXEC);
            if (dir >= 0)
            {
                fsync(dir);
                close(dir);
            }
        }
#endif

        // Makes a new temporary file beside path; -1 with errno's code in code when none can be made.
        Handle MakeTemporary(const std::wstring& path, std::wstring& name, int& code)
        {
            // Another process may have left a file of the same name; a few tries find a free one.
            for (int attempt = 0; attempt < 16; ++attempt)
            {
                // The counter advances with each call, so every attempt tries another name.
                name = TemporaryName(path);
                const Handle file = OpenNew(name);
                if (file >= 0)
                    return file;
                code = errno;
                // Only a taken name is worth another try; a missing folder or a refused permission
                // would fail the same way again.
                if (code != EEXIST)
                    break;
            }
            return -1;
        }

        bool Fail(std::wstring& error, const std::wstring& path, const wchar_t* step, int code)
        {
            error = L"the file " + path + L" cannot be written: " + step + L": " + SystemReason(code);
            return false;
        }
    } // namespace

    SafeFileWriter::~SafeFileWriter()
    {
        // A writer destroyed before Commit leaves no temporary file, and the target stays as it
        // was.
        Abandon();
    }

    void SafeFileWriter::Abandon()
    {
        // An open handle marks a write in progress, so calling this again, or after a Commit,
        // removes nothing.
        if (m_file >= 0)
        {
            // Closed before it is removed, because Windows refuses to delete a file that is still
            // open this way.
            CloseFile(m_file);
            RemoveFile(m_temporary);
        }
        m_file = -1;
        m_temporary.clear();
    }

    bool SafeFileWriter::Begin(const std::wstring& path, std::wstring& error)
    {
        error.clear();
        // Beginning again on a writer in use drops the unfinished write.
        Abandon();
        m_path = path;
        if (path.empty())
        {
            error = L"no file name to write";
            return false;
        }
        int code = 0;
        m_file = MakeTemporary(path, m_temporary, code);
        if (m_file < 0)
            return Fail(error, path, L"making a temporary file in its folder", code);
        return true;
    }

    bool SafeFileWriter::Append(const char* data, size_t size, std::wstring& error)
    {
        // Null data is accepted with size 0, and then nothing is written.
        if (m_file < 0 || (!data && size))
        {
            error = m_file < 0 ? L"no file is being written" : L"no bytes to write";
            return false;
        }
        size_t done = 0;
        while (done < size)
        {
            const long n = WriteSome(m_file, data + done, size - done);
            // A signal came before any byte was stored, so the same bytes are tried again.
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
            {
                // A write that stores nothing without an error is a full disk.
                const int code = n < 0 ? errno : ENOSPC;
                // The code is read first, since closing and removing may change errno. Afterwards
                // no write is in progress, and further Append or Commit calls fail until the next
                // Begin.
                Abandon();
                return Fail(error, m_path, L"writing", code);
            }
            // A write may store less than asked: if 60 of 100 bytes went out, the next round
            // starts at byte 60 with 40 left.
            done += static_cast<size_t>(n);
        }
        return true;
    }

    bool SafeFileWriter::Commit(std::wstring& error)
    {
        if (m_file < 0)
        {
            error = L"no file is being written";
            return false;
        }
        // The contents must reach the disk before the rename; otherwise a crash could leave the
        // target's name on an incomplete file.
        if (Sync(m_file) != 0)
        {
            const int code = errno;
            Abandon();
            return Fail(error, m_path, L"flushing to the disk", code);
        }
        const Handle file = m_file;
        // Given up before closing, so that neither a failed close nor the destructor's Abandon
        // closes the handle a second time.
        m_file = -1;
        if (CloseFile(file) != 0)
        {
            const int code = errno;
            RemoveFile(m_temporary);
            return Fail(error, m_path, L"closing", code);
        }
        // Until this step the file at m_path has not been touched, so each earlier failure leaves
        // its old contents in place.
        const int code = Replace(m_temporary, m_path);
        if (code != 0)
        {
            RemoveFile(m_temporary);
            return Fail(error, m_path, L"renaming the complete file to its name", code);
        }
        // The temporary name no longer exists after the rename.
        m_temporary.clear();
        SyncFolderOf(m_path);
        return true;
    }

    bool SafeFileWriter::Write(const std::wstring& path, const char* data, size_t size, std::wstring& error)
    {
        error.clear();
        // Bad arguments are refused before a temporary file is made for them.
        if (path.empty() || (!data && size))
        {
            error = L"no file name or no bytes to write";
            return false;
        }
        SafeFileWriter writer;
        // Stops at the first step that fails, with that step's message in error; the writer's
        // destructor clears up whatever is still open.
        return writer.Begin(path, error) && writer.Append(data, size, error) && writer.Commit(error);
    }

    bool SafeFileWriter::CanWriteIn(const std::wstring& folder, std::wstring& error)
    {
        error.clear();
        std::wstring probe = folder;
        // An empty folder gets no slash, which would turn it into the root: it stays relative to
        // the current folder. "out" becomes "out/write-check".
        if (!probe.empty() && probe.back() != L'/' && probe.back() != L'\\')
            probe += L'/';
        probe += L"write-check";
        std::wstring temporary;
        int code = 0;
        // Really makes a file, by the same way Begin does, instead of reading permissions. It says
        // nothing about free space, as no byte is written.
        const Handle file = MakeTemporary(probe, temporary, code);
        if (file < 0)
        {
            error = L"no file can be made in the folder " + folder + L": " + SystemReason(code);
            return false;
        }
        CloseFile(file);
        RemoveFile(temporary);
        return true;
    }
} // namespace varo
