#pragma once

#include "OwnerPtr.h"
#include "VaroDatabaseExport.h"

#include <cstdint>

namespace varo
{
    /// A byte device over a buffer that the caller owns. It never reads or writes outside the buffer:
    /// a read or write that does not fit transfers nothing and fails.
    class VARO_DATABASE_API IIODevice
    {
    public:
        /// What a device is opened for.
        enum class Mode
        {
            Load,
            Store,
        };

        virtual ~IIODevice();

        /// Both devices read and write within [buffer, buffer + size); they differ only in the
        /// mode they report. A null buffer gives a device of size 0. Empty, with a debug warning,
        /// when the memory runs out.
        static OwnerPtr<IIODevice> CreateMemoryIODeviceForStore(char* buffer, uint64_t size);
        /// A device that reads the size bytes at buffer, which the caller keeps alive while the device
        /// is used. A null buffer gives a device of size 0. Empty, with a debug warning, when the
        /// memory runs out.
        static OwnerPtr<IIODevice> CreateMemoryIODeviceForLoad(char* buffer, uint64_t size);

        /// The mode.
        virtual Mode GetMode() const = 0;
        /// The size.
        virtual uint64_t GetSize() const = 0;
        /// The position.
        virtual uint64_t GetPosition() const = 0;
        /// False (position unchanged) beyond the end.
        virtual bool Seek(uint64_t position) = 0;
        /// All or nothing: false, and nothing written, when count bytes do not fit.
        virtual bool Write(const void* data, uint64_t count) = 0;
        /// All or nothing: false, and nothing read, when fewer than count bytes remain.
        virtual bool Read(void* data, uint64_t count) = 0;
    };
}
