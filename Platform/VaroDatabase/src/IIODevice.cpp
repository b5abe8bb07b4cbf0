/*
 * Gives callers a cursor over one fixed block of memory that they own, for storing into or loading
 * from. The two factories build the same device and differ in the mode it reports. Reads and
 * writes share one position, which moves only after a transfer succeeds, so a refused call leaves
 * both the bytes and the position as they were.
 */
#include "IIODevice.h"

#include "DevServiceMacros.h"

#include <cstring>

namespace varo
{
    IIODevice::~IIODevice() = default;

    namespace
    {
        // A device over [buffer, buffer + size) that the caller owns. Every transfer is checked
        // against the bytes that remain, overflow-safely, before a byte moves.
        class MemoryIODevice final : public IIODevice
        {
        public:
            // A null buffer gets size 0 whatever the caller passed, so the range checks refuse any
            // non-empty transfer before the pointer is used.
            MemoryIODevice(Mode mode, char* buffer, uint64_t size)
                : m_mode(mode), m_pBuffer(buffer), m_size(buffer ? size : 0)
            {
            }

            Mode GetMode() const override { return m_mode; }
            uint64_t GetSize() const override { return m_size; }
            uint64_t GetPosition() const override { return m_position; }

            bool Seek(uint64_t position) override
            {
                // The end itself is a valid position. Keeping m_position <= m_size is what stops
                // m_size - m_position in Write and Read from wrapping.
                if (position > m_size)
                    return false;
                m_position = position;
                return true;
            }

            bool Write(const void* data, uint64_t count) override
            {
                // With size 10 and position 8, a count of 3 is refused because 3 > 2.
                if (count > m_size - m_position || (!data && count))
                    return false;
                if (count)
                    std::memcpy(m_pBuffer + m_position, data, static_cast<size_t>(count));
                m_position += count;
                return true;
            }

            bool Read(void* data, uint64_t count) override
            {
                if (count > m_size - m_position || (!data && count))
                    return false;
                // A zero count may come with a null pointer, which memcpy must not be given even
                // for no bytes.
                if (count)
                    std::memcpy(data, m_pBuffer + m_position, static_cast<size_t>(count));
                m_position += count;
                return true;
            }

        private:
            Mode m_mode;
            char* m_pBuffer;
            uint64_t m_size;
            uint64_t m_position = 0;
        };
    } // namespace

    OwnerPtr<IIODevice> IIODevice::CreateMemoryIODeviceForStore(char* buffer, uint64_t size)
    try
    {
        return OwnerPtr<IIODevice>(new MemoryIODevice(Mode::Store, buffer, size));
    }
    catch (...)
    {
        VARO_DEBUG_WARN_OUT_OF_MEMORY();
        return {};
    }

    OwnerPtr<IIODevice> IIODevice::CreateMemoryIODeviceForLoad(char* buffer, uint64_t size)
    try
    {
        return OwnerPtr<IIODevice>(new MemoryIODevice(Mode::Load, buffer, size));
    }
    catch (...)
    {
        VARO_DEBUG_WARN_OUT_OF_MEMORY();
        return {};
    }
} // namespace varo
