#pragma once
// The demo's own channel between the two applications: one message per frame over a stream file
// descriptor (a socket pair end or a pipe). A host carries messages on a channel of its own; this
// is the one the demo uses, and like any host's it treats the other side's bytes as untrusted.
//
// Frame layout, all integers little-endian:
//
//   offset  size  content
//   0       4     magic "ZTDF"
//   4       4     function type (signed 32-bit)
//   8       4     operation type (signed 32-bit)
//   12      1     header flag
//   13      2     version text length in bytes (1 to kMaxVersionBytes)
//   15      n     version text, UTF-8
//   15+n    4     data size in bytes (0 to the receiver's limit)
//   19+n    m     data bytes (the message data part, unchanged)
//   19+n+m  4     CRC-32 of every byte before it
//
// Reading checks every field before it is used: a frame that is cut short, announces more data
// than the limit, or fails its checks is refused with an error text that names the byte offset in
// the stream; the data buffer grows only as bytes arrive (at most 1 MiB ahead of them), and a
// frame whose bytes do not fit in memory is refused the same way. Every read and write waits at
// most the channel's time-out. POSIX only (poll, read, write).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ztdemo
{
    struct Frame
    {
        int32_t functionType = 0;
        int32_t operationType = 0;
        uint8_t headerFlag = 0;
        std::wstring version;
        std::vector<char> data;
    };

    struct ChannelLimits
    {
        // The largest data part accepted. The demo's largest payloads (a view content of tens of
        // thousands of element shapes) stay far below it; anything above is refused before a byte
        // of it is stored.
        uint32_t maxDataBytes = 512u * 1024u * 1024u;
        // How long one frame may take to arrive, and how long a write may wait for the peer.
        int timeoutMs = 120000;
    };

    constexpr uint32_t kMaxVersionBytes = 256;
    constexpr size_t kFrameOverheadBytes = 4 + 4 + 4 + 1 + 2 + 4 + 4; // without version and data

    class Channel
    {
    public:
        enum class ReadResult
        {
            Frame,  // a whole, checked frame
            Closed, // the peer closed the channel between frames
            Error,  // see the error text
        };

        // Uses fd; closes it when the channel is destroyed if ownsFd.
        Channel(int fd, ChannelLimits limits, bool ownsFd = true);
        ~Channel();
        Channel(const Channel&) = delete;
        Channel& operator=(const Channel&) = delete;

        bool Send(const Frame& frame, std::string& error);
        // The same with the data part given apart (frame.data is not used), so a large data part is
        // written straight from where it lies.
        bool Send(const Frame& head, const char* data, size_t size, std::string& error);
        ReadResult Receive(Frame& frame, std::string& error);
        // Waits (at most the time-out) until the peer closes its end; false if data arrives instead
        // or the time runs out.
        bool WaitForClose(std::string& error);

        uint64_t GetBytesSent() const { return m_bytesSent; }
        uint64_t GetBytesReceived() const { return m_bytesReceived; }
        const ChannelLimits& GetLimits() const { return m_limits; }

    private:
        enum class ReadOutcome
        {
            Done,
            EndOfStream,
            TimedOut,
            Failed,
        };
        ReadOutcome ReadExact(char* buffer, size_t count, int64_t deadlineMs, size_t& got, std::string& error);
        bool WriteAll(const char* buffer, size_t count, std::string& error);

        int m_fd;
        bool m_ownsFd;
        ChannelLimits m_limits;
        uint64_t m_bytesSent = 0;
        uint64_t m_bytesReceived = 0;
    };

    // The bytes Send writes for frame (for tests that damage frames on purpose).
    std::vector<char> EncodeFrame(const Frame& frame);
}
