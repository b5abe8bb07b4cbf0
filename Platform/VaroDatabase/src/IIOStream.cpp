/*
 * Stores integers, texts and raw bytes on a device and reads them back, with integers in
 * little-endian order. A text is a 4-byte count of its UTF-8 bytes followed by those bytes, with
 * no terminator. Results pass through Transfer or Fail, which record the first failure; from then
 * on each operation reports false, so a caller may run a whole sequence and check once at the end.
 */
#include "IIOStream.h"

#include "DbObjectArchiveByteOrder.h"
#include "DevServiceMacros.h"
#include "Utf8.h"

#include <limits>

namespace varo
{
    IIOStream::~IIOStream() = default;

    namespace
    {
        class IOStream final : public IIOStream
        {
        public:
            explicit IOStream(IIODevice& device) : m_device(device) {}

            bool WriteInt32(int32_t value) override
            {
                char bytes[4];
                StoreLE32(bytes, static_cast<uint32_t>(value));
                return Transfer(m_device.Write(bytes, 4), L"write of a 32-bit integer");
            }

            bool ReadInt32(int32_t& value) override
            {
                char bytes[4];
                // On failure the caller's value is left untouched.
                if (!Transfer(m_device.Read(bytes, 4), L"read of a 32-bit integer"))
                    return false;
                value = static_cast<int32_t>(LoadLE32(bytes));
                return true;
            }

            bool WriteWString(const std::wstring& text) override
            {
                if (!m_ok)
                    return false;
                // The scratch buffer is shared by reading and writing, so it may still hold the
                // previous text.
                m_scratch.clear();
                size_t badIndex = 0;
                if (!Utf8::FromWide(text.data(), text.size(), m_scratch, &badIndex))
                    return Fail(L"the text cannot be stored: unit " + std::to_wstring(badIndex) +
                                L" is not a Unicode code point");
                // The stored count has 32 bits; a larger size would be cut by the cast below.
                if (m_scratch.size() > std::numeric_limits<uint32_t>::max())
                    return Fail(L"the text is longer than 4 GiB of UTF-8");
                char length[4];
                StoreLE32(length, static_cast<uint32_t>(m_scratch.size()));
                // The length and the text go in together, so a device that is too small takes
                // neither.
                const uint64_t position = m_device.GetPosition();
                // A position at or past the end counts as no room instead of wrapping. With size
                // 100 and position 90 there are 10 bytes: a text of 6 fits with its count, one of
                // 7 does not.
                const uint64_t room = position < m_device.GetSize() ? m_device.GetSize() - position : 0;
                if (room < 4 + uint64_t(m_scratch.size()))
                    return Fail(L"write of a text of " + std::to_wstring(m_scratch.size()) + L" bytes at byte " +
                                std::to_wstring(position) + L": the device is full");
                return Transfer(m_device.Write(length, 4) && m_device.Write(m_scratch.data(), m_scratch.size()),
                                L"write of a text");
            }

            bool ReadWString(std::wstring& text) override
            {
                if (!m_ok)
                    return false;
                // Kept for the error messages and for stepping back over the count.
                const uint64_t start = m_device.GetPosition();
                char lengthBytes[4];
                if (!Transfer(m_device.Read(lengthBytes, 4), L"read of a text length"))
                    return false;
                const uint32_t length = LoadLE32(lengthBytes);
                // Checked against what remains before anything is allocated.
                const uint64_t remaining = m_device.GetSize() - m_device.GetPosition();
                // For a text at byte 8 of a 20-byte device, the count ends at 12 and 8 bytes
                // remain, so a declared length of 9 is refused.
                if (length > remaining)
                {
                    // Returns to the count, so this failure leaves the device where the text
                    // begins. A text that fails to decode leaves it after the text instead.
                    m_device.Seek(start);
                    return Fail(L"text at byte " + std::to_wstring(start) + L" declares " + std::to_wstring(length) +
                                L" bytes but only " + std::to_wstring(remaining) + L" remain");
                }
                m_scratch.resize(length);
                if (!Transfer(m_device.Read(&m_scratch[0], length), L"read of a text"))
                    return false;
                // Decoding goes to a local string, so the caller's text changes only when the
                // whole text is valid.
                std::wstring decoded;
                size_t badOffset = 0;
                // The reported offset is counted from the start of the device: for a text at byte
                // 8 with a bad byte at index 2, 8 + 4 + 2 gives 14.
                if (!Utf8::ToWide(m_scratch.data(), m_scratch.size(), decoded, &badOffset))
                    return Fail(L"text at byte " + std::to_wstring(start) + L" is not UTF-8 (bad byte at " +
                                std::to_wstring(start + 4 + badOffset) + L")");
                text.swap(decoded);
                return true;
            }

            bool WriteBytes(const void* data, uint64_t count) override
            {
                return Transfer(m_device.Write(data, count), L"write of bytes");
            }

            bool ReadBytes(void* data, uint64_t count) override
            {
                return Transfer(m_device.Read(data, count), L"read of bytes");
            }

            bool IsOk() const override { return m_ok; }
            const std::wstring& GetError() const override { return m_error; }
            IIODevice* GetDevice() const override { return &m_device; }

        private:
            // The message is only built when the transfer failed.
            bool Transfer(bool done, const wchar_t* what)
            {
                // An earlier failure outranks the current result: even a transfer that the device
                // completed is reported as false.
                if (!m_ok)
                    return false;
                if (!done)
                    return Fail(std::wstring(what) + L" at byte " + std::to_wstring(m_device.GetPosition()) +
                                L" does not fit the device (" + std::to_wstring(m_device.GetSize()) + L" bytes)");
                return true;
            }

            // Keeps the first message, since later failures are often consequences of it. The
            // constant false lets callers fail and return in one statement.
            bool Fail(const std::wstring& error)
            {
                if (m_ok)
                {
                    m_ok = false;
                    m_error = error;
                }
                return false;
            }

            // Borrowed, not owned: the device must outlive the stream.
            IIODevice& m_device;
            // Goes from true to false once and is never set back; a new attempt needs a new
            // stream.
            bool m_ok = true;
            std::wstring m_error;
            std::string m_scratch;
        };
    } // namespace

    OwnerPtr<IIOStream> IIOStream::CreateIOStream(IIODevice* pDevice)
    try
    {
        // A null device gives an empty pointer without a warning, while a failed construction
        // gives the same result with one.
        if (!pDevice)
            return OwnerPtr<IIOStream>();
        return OwnerPtr<IIOStream>(new IOStream(*pDevice));
    }
    catch (...)
    {
        VARO_DEBUG_WARN_OUT_OF_MEMORY();
        return {};
    }
} // namespace varo
