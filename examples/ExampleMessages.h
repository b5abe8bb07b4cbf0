#pragma once
// What both example hosts share: how they carry messages between them, and how they see the
// library's reports.
//
// The library never turns a message into bytes: a host carries the header's values and the data
// part's bytes on its own channel. These examples use a file of messages, one after the other:
//
//   "ZTEX"  function type  operation type  version length  version (UTF-8)  data size  data
//   4 B     int32          int32           uint32          ...              uint32     ...
//
// every number little-endian, so the file reads the same on every system. A real host would use a
// pipe or a socket; the reading side treats the bytes as hostile either way.

#include "ICommunicationProtocol.h"
#include "NdbObject.h"
#include "OwnerPtr.h"
#include "ReportSink.h"
#include "Utf8.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

namespace example
{
    // The exit codes of both programs.
    constexpr int kExitOk = 0;
    constexpr int kExitStepFailed = 1; // a step of the edit failed (its warning is printed)
    constexpr int kExitUsage = 2;      // bad command line
    constexpr int kExitBadInput = 3;   // the message file is missing, cut or damaged

    // The function types of this pair of hosts (the library keeps them, it does not read them).
    constexpr int32_t kInplaceEditContent = 1;
    constexpr int32_t kViewContent = 2;
    constexpr int32_t kRequest = 1; // the operation type of every message here
    const wchar_t* const kVersion = L"1.0";

    // The largest message file the family side reads: the bytes come from another process.
    constexpr uintmax_t kMaxFileBytes = 64u << 20;

    // Prints every debug warning and assertion as one line on stderr and counts them, so a step
    // can tell whether the library refused something. The library names source files relative
    // to its source tree, e.g. "Db/ZtInplaceEdit/InplaceEditSharedContent.cpp(466)".
    class PrintingSink final : public varo::IReportSink
    {
    public:
        void OnAssert(const std::wstring& message, const std::wstring& file, int line) override
        {
            Print("assert", varo::Utf8::Narrow(file), line, message);
        }
        void OnAssertLogged(const std::string& message, const std::string& file, int line, const std::string&) override
        {
            Print("assert", file, line, varo::Utf8::Widen(message));
        }
        void OnDebugWarn(const std::string& file, int line, const std::string&, const std::wstring& message,
                         const std::wstring&, const std::wstring&) override
        {
            Print("warn", file, line, message);
        }
        size_t Count() const { return m_count; }

    private:
        void Print(const char* kind, const std::string& file, int line, const std::wstring& message)
        {
            ++m_count;
            std::fprintf(stderr, "[%s] %s(%d) %s\n", kind, file.c_str(), line, varo::Utf8::Narrow(message).c_str());
        }
        size_t m_count = 0;
    };

    // Installs a sink for the life of the object and puts the earlier one back.
    class ScopedSink
    {
    public:
        explicit ScopedSink(varo::IReportSink* sink) : m_previous(varo::SetReportSink(sink)) {}
        ~ScopedSink() { varo::SetReportSink(m_previous); }
        ScopedSink(const ScopedSink&) = delete;
        ScopedSink& operator=(const ScopedSink&) = delete;

    private:
        varo::IReportSink* m_previous;
    };

    inline void PutU32(std::string& out, uint32_t value)
    {
        for (int shift = 0; shift < 32; shift += 8)
            out.push_back(static_cast<char>((value >> shift) & 0xFFu));
    }

    // A message of one record: its header values and the record stored into message data.
    // Empty, with a warning printed by the library, when the record cannot be stored.
    inline varo::OwnerPtr<varo::ICommunicationProtocol> MakeMessage(int32_t functionType, const varo::NdbObject& record)
    {
        varo::OwnerPtr<varo::ICommunicationProtocolHeader> header = varo::ICommunicationProtocolHeader::Create();
        header->SetVersion(kVersion);
        header->SetFunctionType(functionType);
        header->SetOperationType(kRequest);
        varo::OwnerPtr<varo::ICommunicationProtocolData> data =
            varo::ICommunicationProtocolData::Create(varo::CommunicationIOMode::Store);
        if (!data->SetData(&record))
            return varo::OwnerPtr<varo::ICommunicationProtocol>();
        varo::OwnerPtr<varo::ICommunicationProtocol> message = varo::ICommunicationProtocol::Create();
        message->SetProtocolHeader(std::move(header));
        message->SetProtocolData(std::move(data));
        return message;
    }

    // Appends one message to the bytes of a message file.
    inline void AppendMessage(std::string& out, const varo::ICommunicationProtocol& message)
    {
        const varo::ICommunicationProtocolHeader* header = message.GetProtocolHeader();
        const varo::ICommunicationProtocolData* data = message.GetProtocolData();
        const std::string version = varo::Utf8::Narrow(header->GetVersion());
        out += "ZTEX";
        PutU32(out, static_cast<uint32_t>(header->GetFunctionType()));
        PutU32(out, static_cast<uint32_t>(header->GetOperationType()));
        PutU32(out, static_cast<uint32_t>(version.size()));
        out += version;
        PutU32(out, data->GetDataSize());
        if (data->GetDataSize() > 0)
            out.append(data->GetData(), data->GetDataSize());
    }

    // Writes the file whole: to a temporary name beside it, flushed, then renamed over it, so a
    // failure leaves the earlier file or none, never a partial one. False, with the reason.
    inline bool WriteFileWhole(const std::filesystem::path& path, const std::string& bytes, std::string& error)
    {
        std::filesystem::path temporary = path;
        temporary += ".partial";
        {
            std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
            file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            file.flush();
            if (!file)
            {
                error = "cannot write " + temporary.string();
                return false;
            }
        }
        std::error_code code;
        std::filesystem::rename(temporary, path, code);
        if (code)
        {
            error = "cannot rename " + temporary.string() + ": " + code.message();
            std::filesystem::remove(temporary, code);
            return false;
        }
        return true;
    }

    // The whole file, refused when larger than kMaxFileBytes. False, with the reason.
    inline bool ReadFileWhole(const std::filesystem::path& path, std::string& bytes, std::string& error)
    {
        std::error_code code;
        const uintmax_t size = std::filesystem::file_size(path, code);
        if (code)
        {
            error = "cannot read " + path.string() + ": " + code.message();
            return false;
        }
        if (size > kMaxFileBytes)
        {
            error = path.string() + " is larger than " + std::to_string(kMaxFileBytes) + " bytes";
            return false;
        }
        std::ifstream file(path, std::ios::binary);
        bytes.assign(static_cast<size_t>(size), '\0');
        file.read(&bytes[0], static_cast<std::streamsize>(size));
        if (!file || file.gcount() != static_cast<std::streamsize>(size))
        {
            error = "cannot read " + path.string();
            return false;
        }
        return true;
    }

    // Reads the messages of a message file's bytes. Every length is checked against the bytes
    // that remain before it is used; false, with the byte offset of the fault, for bytes that
    // are not a sequence of whole messages.
    inline bool ReadMessages(const std::string& bytes,
                             std::vector<varo::OwnerPtr<varo::ICommunicationProtocol>>& messages, std::string& error)
    {
        size_t at = 0;
        const auto getU32 = [&](uint32_t& value)
        {
            if (bytes.size() - at < 4)
                return false;
            value = 0;
            for (int i = 0; i < 4; ++i)
                value |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
            at += 4;
            return true;
        };
        const auto fail = [&](const char* what)
        {
            error = "byte " + std::to_string(at) + ": " + what;
            return false;
        };
        while (at < bytes.size())
        {
            if (bytes.compare(at, 4, "ZTEX") != 0)
                return fail("not the start of a message");
            at += 4;
            uint32_t function = 0, operation = 0, versionSize = 0, dataSize = 0;
            if (!getU32(function) || !getU32(operation) || !getU32(versionSize))
                return fail("the message header is cut");
            if (versionSize > bytes.size() - at)
                return fail("the version text runs past the end");
            std::wstring version;
            if (!varo::Utf8::ToWide(bytes.data() + at, versionSize, version))
                return fail("the version text is not UTF-8");
            at += versionSize;
            if (!getU32(dataSize))
                return fail("the data size is cut");
            if (dataSize > bytes.size() - at || dataSize > INT32_MAX)
                return fail("the data runs past the end");

            varo::OwnerPtr<varo::ICommunicationProtocolHeader> header = varo::ICommunicationProtocolHeader::Create();
            if (!header->SetVersion(version))
                return fail("the version text is empty");
            header->SetFunctionType(static_cast<int32_t>(function));
            header->SetOperationType(static_cast<int32_t>(operation));
            varo::OwnerPtr<varo::ICommunicationProtocolData> data =
                varo::ICommunicationProtocolData::Create(varo::CommunicationIOMode::Load);
            if (!data->SetRawData(bytes.data() + at, static_cast<int32_t>(dataSize)))
                return fail("the message data refuses the bytes");
            at += dataSize;
            varo::OwnerPtr<varo::ICommunicationProtocol> message = varo::ICommunicationProtocol::Create();
            message->SetProtocolHeader(std::move(header));
            message->SetProtocolData(std::move(data));
            messages.push_back(std::move(message));
        }
        return true;
    }

    // The record a received message holds, if it is a T; empty otherwise (a record that does not
    // load also gets the library's warning).
    template <class T> varo::OwnerPtr<T> RecordOf(const varo::ICommunicationProtocol& message)
    {
        const varo::ICommunicationProtocolData* data = message.GetProtocolData();
        if (!data || data->GetDataType() != varo::ICommunicationProtocolData::kObjectDataType)
            return varo::OwnerPtr<T>();
        varo::OwnerPtr<varo::NdbObject> object = data->GetDataAsNdbObject();
        return varo::TransferOwnershipCast<T>(object);
    }
} // namespace example
