#pragma once

#include "IIODevice.h"
#include "OwnerPtr.h"
#include "VaroDatabaseExport.h"

#include <cstdint>
#include <string>

namespace varo
{
    /// Typed reads and writes over a device: 32-bit integers (4 bytes, little-endian), wide strings
    /// (a 32-bit little-endian byte count, then the text as UTF-8: at most 3n + 4 bytes for n
    /// units where wchar_t is 16 bits, 4n + 4 where it is 32 bits) and raw bytes.
    class VARO_DATABASE_API IIOStream
    {
    public:
        virtual ~IIOStream();

        /// A stream over device, which must outlive it. A null device gives an empty owner; so does
        /// running out of memory (with a debug warning).
        static OwnerPtr<IIOStream> CreateIOStream(IIODevice* pDevice);

        /// Each returns false when the device refused the transfer, or (for strings) when the text
        /// cannot be encoded or the stored bytes are not a valid text; the stream then stays
        /// failed (IsOk false) and later operations fail too.
        virtual bool WriteInt32(int32_t value) = 0;
        /// Reads a 32-bit integer; false at the end of the bytes or on a failed device.
        virtual bool ReadInt32(int32_t& value) = 0;
        /// Writes text as UTF-8 with its length; false on a failed device.
        virtual bool WriteWString(const std::wstring& text) = 0;
        /// Reads a text written by WriteWString; false, with text unchanged, on a cut or malformed text.
        virtual bool ReadWString(std::wstring& text) = 0;
        /// Writes count bytes from data; false on a failed device.
        virtual bool WriteBytes(const void* data, uint64_t count) = 0;
        /// Reads count bytes into data; false, when fewer than count remain.
        virtual bool ReadBytes(void* data, uint64_t count) = 0;
        /// Whether every read and write so far succeeded.
        virtual bool IsOk() const = 0;
        /// Why the stream failed (empty while it is ok).
        virtual const std::wstring& GetError() const = 0;
        /// The device.
        virtual IIODevice* GetDevice() const = 0;
    };
}
