/*
 * Turns messages into checksummed frames on a file descriptor and back. Send writes head, data and
 * CRC in that order through WriteAll; Receive takes the same parts in the same order through
 * ReadExact and checks each announced length before making a buffer for it. Both helpers poll
 * against a deadline and add to the channel's byte counters, and the received count supplies the
 * stream offsets in the error texts. Nothing searches for the next frame after a refused one, so
 * the stream may be left in the middle of a frame and the channel should not be read further.
 */
#include "DemoChannel.h"

#include "Utf8.h"

#include <zlib.h>

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <limits>
#include <new>

namespace ztdemo
{
    namespace
    {
        // Four characters without a terminating zero, so it has to be compared by length and not
        // as a string.
        constexpr char kMagic[4] = {'Z', 'T', 'D', 'F'};
        // The data buffer grows by at most this much before the bytes for it have arrived.
        constexpr size_t kGrowStep = 1u << 20;

        // The steady clock does not jump when the system time is set, so deadlines built on it
        // hold.
        int64_t NowMs()
        {
            return std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::steady_clock::now().time_since_epoch())
                .count();
        }

        // Lowest byte first, whatever the machine's own byte order: 0x01020304 becomes 04 03 02
        // 01.
        void PutU32(std::vector<char>& out, uint32_t value)
        {
            for (int i = 0; i < 4; ++i)
                out.push_back(static_cast<char>((value >> (8 * i)) & 0xFFu));
        }

        // The step through unsigned char matters where char is signed: a byte 0xFF would otherwise
        // widen to -1 and set all the higher bits.
        uint32_t GetU32(const char* bytes)
        {
            uint32_t value = 0;
            for (int i = 0; i < 4; ++i)
                value |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << (8 * i);
            return value;
        }

        // Continues a running CRC: start with 0 and pass the last result back in, and the value
        // equals that of one pass over the joined bytes.
        uint32_t Crc(uint32_t crc, const char* bytes, size_t count)
        {
            // zlib takes a 32-bit length; feed large buffers in pieces.
            while (count > 0)
            {
                const uInt piece = static_cast<uInt>(std::min<size_t>(count, 1u << 30));
                crc = static_cast<uint32_t>(crc32(crc, reinterpret_cast<const Bytef*>(bytes), piece));
                bytes += piece;
                count -= piece;
            }
            return crc;
        }

        // Everything before the data bytes; false when the version cannot be framed.
        bool EncodeHead(const Frame& frame, std::vector<char>& head, std::string& error)
        {
            std::string version;
            if (!varo::Utf8::FromWide(frame.version.data(), frame.version.size(), version))
            {
                error = "the version text cannot be written as UTF-8";
                return false;
            }
            // Measured after conversion, because the length field counts UTF-8 bytes; 200
            // characters of two bytes each make 400 and are refused.
            if (version.empty() || version.size() > kMaxVersionBytes)
            {
                error = "the version text must have 1 to " + std::to_string(kMaxVersionBytes) + " bytes";
                return false;
            }
            // The size field has 32 bits; a larger size would be cut off silently by the cast
            // below.
            if (frame.data.size() > std::numeric_limits<uint32_t>::max())
            {
                error = "the data part is too large for a frame";
                return false;
            }
            head.clear();
            // The overhead includes the four CRC bytes, so a caller can append the CRC of a frame
            // without data and need no new allocation.
            head.reserve(kFrameOverheadBytes + version.size());
            for (char c : kMagic)
                head.push_back(c);
            // The cast keeps the bit pattern of a negative value: -1 goes out as FF FF FF FF, and
            // Receive casts it back to -1.
            PutU32(head, static_cast<uint32_t>(frame.functionType));
            PutU32(head, static_cast<uint32_t>(frame.operationType));
            head.push_back(static_cast<char>(frame.headerFlag));
            // Low byte, then high byte: a length of 256 is written as 00 01.
            head.push_back(static_cast<char>(version.size() & 0xFFu));
            head.push_back(static_cast<char>(version.size() >> 8));
            head.insert(head.end(), version.begin(), version.end());
            PutU32(head, static_cast<uint32_t>(frame.data.size()));
            return true;
        }
    }

    // An empty result means that the frame cannot be encoded; the reason is dropped. The channel's
    // data limit is not applied, since no channel is involved.
    std::vector<char> EncodeFrame(const Frame& frame)
    {
        std::vector<char> bytes;
        std::string error;
        if (!EncodeHead(frame, bytes, error))
            return {};
        bytes.insert(bytes.end(), frame.data.begin(), frame.data.end());
        // The CRC is computed before its own bytes are appended, so it covers exactly what
        // precedes it.
        PutU32(bytes, Crc(0, bytes.data(), bytes.size()));
        return bytes;
    }

    Channel::Channel(int fd, ChannelLimits limits, bool ownsFd) : m_fd(fd), m_ownsFd(ownsFd), m_limits(limits) {}

    Channel::~Channel()
    {
        if (m_ownsFd && m_fd >= 0)
            close(m_fd);
    }

    // The deadline covers the whole buffer, not each write, so a peer that takes a few bytes at a
    // time cannot extend it. Send calls this three times, and each call gets a fresh time-out. A
    // count of 0 succeeds at once without touching the descriptor.
    bool Channel::WriteAll(const char* buffer, size_t count, std::string& error)
    {
        const int64_t deadline = NowMs() + m_limits.timeoutMs;
        while (count > 0)
        {
            pollfd p{m_fd, POLLOUT, 0};
            const int64_t left = deadline - NowMs();
            // Once the time is used up poll is not called: a negative time-out would make it wait
            // without limit.
            const int ready = left > 0 ? poll(&p, 1, static_cast<int>(left)) : 0;
            // A signal only interrupts the wait; the next round works out the time that is left
            // again.
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready < 0)
            {
                error = std::string("waiting to write failed: ") + std::strerror(errno);
                return false;
            }
            if (ready == 0)
            {
                error = "the peer took no bytes for " + std::to_string(m_limits.timeoutMs) + " ms (time-out)";
                return false;
            }
            // A write may take fewer bytes than offered; the rest goes out in later rounds under
            // the same deadline.
            const ssize_t written = write(m_fd, buffer, std::min<size_t>(count, 1u << 20));
            if (written < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            if (written <= 0)
            {
                error = std::string("writing failed: ") + std::strerror(errno);
                return false;
            }
            buffer += written;
            count -= static_cast<size_t>(written);
            m_bytesSent += static_cast<uint64_t>(written);
        }
        return true;
    }

    bool Channel::Send(const Frame& frame, std::string& error)
    {
        return Send(frame, frame.data.data(), frame.data.size(), error);
    }

    bool Channel::Send(const Frame& head, const char* data, size_t size, std::string& error)
    {
        // The limit is itself a 32-bit number, so passing this check also means that the size fits
        // the frame's size field.
        if (size > m_limits.maxDataBytes)
        {
            error = "a data part of " + std::to_string(size) + " bytes is larger than the channel carries (" +
                    std::to_string(m_limits.maxDataBytes) + ")";
            return false;
        }
        // Copies the head fields but leaves out head.data, so a large data part there is not
        // duplicated.
        Frame sized;
        sized.functionType = head.functionType;
        sized.operationType = head.operationType;
        sized.headerFlag = head.headerFlag;
        sized.version = head.version;
        std::vector<char> bytes;
        if (!EncodeHead(sized, bytes, error))
            return false;
        // EncodeHead wrote the size of sized.data (0): put the real size in its place.
        bytes.resize(bytes.size() - 4);
        PutU32(bytes, static_cast<uint32_t>(size));
        // Run over the head with its real size in place, then over the data, which gives the same
        // value as one pass over both.
        uint32_t crc = Crc(0, bytes.data(), bytes.size());
        crc = Crc(crc, data, size);
        std::vector<char> tail;
        PutU32(tail, crc);
        // The order is the order on the wire, and the first failure stops the rest. The peer may
        // then hold part of a frame, so a later Send would not start at a frame boundary.
        return WriteAll(bytes.data(), bytes.size(), error) && WriteAll(data, size, error) &&
               WriteAll(tail.data(), tail.size(), error);
    }

    // The deadline is a point in time, not a duration, so several calls can share it. got is set
    // on failure too, which lets the caller tell a stream that ended before the first byte from
    // one cut in the middle.
    Channel::ReadOutcome Channel::ReadExact(char* buffer, size_t count, int64_t deadlineMs, size_t& got,
                                            std::string& error)
    {
        got = 0;
        while (got < count)
        {
            pollfd p{m_fd, POLLIN, 0};
            const int64_t left = deadlineMs - NowMs();
            const int ready = left > 0 ? poll(&p, 1, static_cast<int>(left)) : 0;
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready < 0)
            {
                error = std::string("waiting to read failed: ") + std::strerror(errno);
                return ReadOutcome::Failed;
            }
            if (ready == 0)
                return ReadOutcome::TimedOut;
            const ssize_t n = read(m_fd, buffer + got, count - got);
            if (n < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            // A peer that ended with bytes of ours still unread resets the connection: it is gone
            // as surely as one that closed it.
            if (n < 0 && errno == ECONNRESET)
                return ReadOutcome::EndOfStream;
            if (n < 0)
            {
                error = std::string("reading failed: ") + std::strerror(errno);
                return ReadOutcome::Failed;
            }
            // At least one byte was asked for, so a read of 0 can only mean the end of the stream.
            if (n == 0)
                return ReadOutcome::EndOfStream;
            got += static_cast<size_t>(n);
            m_bytesReceived += static_cast<uint64_t>(n);
        }
        return ReadOutcome::Done;
    }

    Channel::ReadResult Channel::Receive(Frame& frame, std::string& error)
    {
        const uint64_t frameStart = m_bytesReceived;
        // One deadline for all parts of the frame: with 120000 ms, a header that takes 100000
        // leaves 20000 for everything after it.
        const int64_t deadline = NowMs() + m_limits.timeoutMs;
        std::string why;
        size_t got = 0;

        // Reads one part of the frame; on any failure sets error, naming the part and the offset.
        auto readPart = [&](char* buffer, size_t count, const char* part, bool atFrameStart) -> int {
            // Saved before reading, because ReadExact moves the counter itself. With a part
            // starting at 100 and 5 of its 11 bytes arrived, the error names offset 105.
            const uint64_t partStart = m_bytesReceived;
            switch (ReadExact(buffer, count, deadline, got, why))
            {
            case ReadOutcome::Done:
                return 1;
            case ReadOutcome::EndOfStream:
                // An end of stream is a clean close only before the first byte of a frame; after
                // even one byte of the magic the frame counts as cut short.
                if (atFrameStart && got == 0)
                    return 0;
                error = "frame cut short at byte offset " + std::to_string(partStart + got) + ": the " + part +
                        " needs " + std::to_string(count) + " bytes, " + std::to_string(got) + " arrived";
                return -1;
            case ReadOutcome::TimedOut:
                error = "time-out after " + std::to_string(m_limits.timeoutMs) + " ms at byte offset " +
                        std::to_string(partStart + got) + " while reading the " + part;
                return -1;
            case ReadOutcome::Failed:
                error = why + " at byte offset " + std::to_string(partStart + got);
                return -1;
            }
            return -1;
        };

        // The fixed part of the head: magic 4, two types of 4 each, flag 1 and version length 2,
        // together 15 bytes.
        char fixed[15];
        // The magic is read by itself, so foreign data is refused after four bytes instead of
        // waiting for a header that may not come.
        const int first = readPart(fixed, 4, "frame magic", true);
        if (first == 0)
            return ReadResult::Closed;
        if (first < 0)
            return ReadResult::Error;
        if (std::memcmp(fixed, kMagic, 4) != 0)
        {
            error = "garbled frame at byte offset " + std::to_string(frameStart) + ": no frame magic";
            return ReadResult::Error;
        }
        if (readPart(fixed + 4, 11, "frame header", false) < 0)
            return ReadResult::Error;
        // Bytes 13 and 14, low byte first: 00 01 gives 256, the largest length accepted.
        const uint32_t versionBytes =
            static_cast<uint32_t>(static_cast<unsigned char>(fixed[13])) |
            static_cast<uint32_t>(static_cast<unsigned char>(fixed[14])) << 8;
        if (versionBytes == 0 || versionBytes > kMaxVersionBytes)
        {
            error = "garbled frame at byte offset " + std::to_string(frameStart + 13) + ": a version text of " +
                    std::to_string(versionBytes) + " bytes (1 to " + std::to_string(kMaxVersionBytes) + " allowed)";
            return ReadResult::Error;
        }
        // The four bytes of the data size follow the version text directly and are read along with
        // it; the check above keeps this buffer at 260 bytes or less.
        std::vector<char> version(versionBytes + 4);
        if (readPart(version.data(), version.size(), "version text and data size", false) < 0)
            return ReadResult::Error;
        const uint32_t dataSize = GetU32(version.data() + versionBytes);
        if (dataSize > m_limits.maxDataBytes)
        {
            error = "frame too large at byte offset " + std::to_string(frameStart + 15 + versionBytes) + ": " +
                    std::to_string(dataSize) + " data bytes announced, at most " +
                    std::to_string(m_limits.maxDataBytes) + " accepted";
            return ReadResult::Error;
        }

        // The CRC follows the bytes in the order they arrived: fixed part, version text with data
        // size, then each data piece.
        uint32_t crc = Crc(0, fixed, sizeof fixed);
        crc = Crc(crc, version.data(), version.size());

        // The data arrives into pieces of at most kGrowStep, each made only when the one before is
        // full, so an announced size is never allocated ahead of its bytes; the pieces are joined
        // once every byte is there. Out of memory is a refused frame, not an abort.
        std::vector<char> data;
        try
        {
            std::vector<std::vector<char>> pieces;
            for (size_t have = 0; have < dataSize;)
            {
                // A size of 2.5 MiB arrives as pieces of 1, 1 and 0.5 MiB. With a size of 0 the
                // loop does not run and the data stays empty.
                pieces.emplace_back(std::min<size_t>(dataSize - have, kGrowStep));
                std::vector<char>& piece = pieces.back();
                if (readPart(piece.data(), piece.size(), "data", false) < 0)
                    return ReadResult::Error;
                crc = Crc(crc, piece.data(), piece.size());
                have += piece.size();
            }
            // A single piece is handed over without copying, so data of up to 1 MiB is held in
            // memory once.
            if (pieces.size() == 1)
                data = std::move(pieces.front());
            else if (!pieces.empty())
            {
                data.reserve(dataSize);
                for (std::vector<char>& piece : pieces)
                {
                    data.insert(data.end(), piece.begin(), piece.end());
                    // Swapping with an empty vector gives the piece's memory back at once, where
                    // clear() would keep its capacity. The joined buffer is already reserved in
                    // full, so the peak is about twice the data size, reached before the first
                    // copy.
                    std::vector<char>().swap(piece);
                }
            }
        }
        catch (const std::bad_alloc&)
        {
            error = "out of memory at byte offset " + std::to_string(m_bytesReceived) + " while receiving " +
                    std::to_string(dataSize) + " data bytes";
            return ReadResult::Error;
        }

        char check[4];
        if (readPart(check, 4, "frame check", false) < 0)
            return ReadResult::Error;
        // The stored CRC is not part of the sum, although the byte count in the error text
        // includes its four bytes.
        if (GetU32(check) != crc)
        {
            error = "garbled frame at byte offset " + std::to_string(frameStart) + ": the check of its " +
                    std::to_string(m_bytesReceived - frameStart) + " bytes does not match";
            return ReadResult::Error;
        }

        std::wstring versionText;
        size_t badOffset = 0;
        // Converts only the version text and not the size bytes behind it. badOffset counts from
        // the start of the text, which lies 15 bytes into the frame.
        if (!varo::Utf8::ToWide(version.data(), versionBytes, versionText, &badOffset))
        {
            error = "garbled frame at byte offset " + std::to_string(frameStart + 15 + badOffset) +
                    ": the version text is not UTF-8";
            return ReadResult::Error;
        }

        // The caller's frame is filled only after every check has passed, so a refused frame
        // leaves it as it was.
        frame.functionType = static_cast<int32_t>(GetU32(fixed + 4));
        frame.operationType = static_cast<int32_t>(GetU32(fixed + 8));
        frame.headerFlag = static_cast<uint8_t>(fixed[12]);
        frame.version = std::move(versionText);
        frame.data = std::move(data);
        return ReadResult::Frame;
    }

    bool Channel::WaitForClose(std::string& error)
    {
        char byte = 0;
        size_t got = 0;
        std::string why;
        // Asks for one byte that should not come: its arrival proves that the peer sent more than
        // expected, and it is consumed. A connection reset counts as closed, as ReadExact reports
        // it as the end of the stream.
        switch (ReadExact(&byte, 1, NowMs() + m_limits.timeoutMs, got, why))
        {
        case ReadOutcome::EndOfStream:
            return true;
        case ReadOutcome::Done:
            // The counter already includes the extra byte: if 100 bytes came before it, the
            // counter is 101 and the byte's offset is 100.
            error = "the peer sent more bytes after its last message (byte offset " +
                    std::to_string(m_bytesReceived - 1) + ")";
            return false;
        case ReadOutcome::TimedOut:
            error = "the peer did not close the channel within " + std::to_string(m_limits.timeoutMs) + " ms";
            return false;
        case ReadOutcome::Failed:
            error = why;
            return false;
        }
        return false;
    }
}
