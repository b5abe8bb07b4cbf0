// The demo's channel: a frame goes through whole, and every damaged, cut or oversized frame is
// refused with an error that says what was wrong and where, without waiting past the time-out.

#include "DemoChannel.h"
#include "DemoMessages.h"

#include "EditFamilySharedContent.h"
#include "InplaceEditSharedContent.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace
{
    using namespace ztdemo;

    // A connected pair of stream sockets: the tests send through fds[1] and read from fds[0]. Both
    // ends live in one process, so a peer that closes, falls silent or sends damaged bytes can be
    // played without a second program.
    struct SocketPair
    {
        // -1 marks an end that is not open, so a failed socketpair leaves nothing for the
        // destructor to close.
        int fds[2] = {-1, -1};
        SocketPair() { EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0); }
        ~SocketPair()
        {
            CloseWriter();
            if (fds[0] >= 0)
                close(fds[0]);
        }
        // One blocking write with nobody reading yet, so the bytes must fit in the socket's
        // buffer; the roughly 1 KB of an encoded SampleFrame does. The assertion leaves only this
        // helper when it fails, not the test that called it.
        void Write(const std::vector<char>& bytes)
        {
            ASSERT_EQ(write(fds[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        }
        void CloseWriter()
        {
            if (fds[1] >= 0)
                close(fds[1]);
            // Forgetting the descriptor lets a test close the writer early: the destructor calls
            // this again, and by then the number could belong to another open file.
            fds[1] = -1;
        }
    };

    // The reference frame most tests start from. Its values are ones a careless encoding would
    // spoil: a negative operation type, a flag with the top bit set, a version with a character
    // outside ASCII, and 1000 data bytes that run through every byte value. The offsets below and
    // the offsets in the expected errors depend on its version text.
    Frame SampleFrame()
    {
        Frame frame;
        frame.functionType = 3;
        frame.operationType = -7;
        frame.headerFlag = 0xA5;
        frame.version = L"1.0 版";
        for (int i = 0; i < 1000; ++i)
            frame.data.push_back(static_cast<char>(i * 37));
        return frame;
    }

    // The 300 ms keep the silent-peer test short, and that number is also part of the error text
    // it expects. The default data limit, 1 MiB, appears as 1048576 in the oversized-frame case.
    ChannelLimits ShortLimits(uint32_t maxData = 1u << 20)
    {
        ChannelLimits limits;
        limits.maxDataBytes = maxData;
        limits.timeoutMs = 300;
        return limits;
    }

    // Where the parts of SampleFrame's encoding start.
    constexpr size_t kVersionStart = 15;
    // Four ASCII characters take one byte each and the last takes three. The data size therefore
    // starts at 15 + 7 = 22 and the data at 22 + 4 = 26.
    constexpr size_t kVersionBytes = 7; // "1.0 版" in UTF-8
    constexpr size_t kDataSizeStart = kVersionStart + kVersionBytes;
    constexpr size_t kDataStart = kDataSizeStart + 4;

    // Overwrites four bytes in place, lowest byte first, as the frame stores its numbers. The
    // caller must make sure that at + 3 lies inside the vector.
    void PutU32(std::vector<char>& bytes, size_t at, uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            bytes[at + static_cast<size_t>(i)] = static_cast<char>(value >> (8 * i));
    }

    // Both frames are sent before the first is read, so the receiver has to stop exactly at the
    // end of one frame and leave the next untouched. A close between two frames is reported as
    // Closed, unlike a close inside a frame, which is an Error.
    TEST(DemoChannel, FramesArriveWholeInOrderThenTheCloseIsSeen)
    {
        SocketPair pair;
        Channel sender(pair.fds[1], ShortLimits(), false);
        Channel receiver(pair.fds[0], ShortLimits(), false);
        const Frame first = SampleFrame();
        Frame second;
        second.version = L"2";
        std::string error;
        ASSERT_TRUE(sender.Send(first, error)) << error;
        ASSERT_TRUE(sender.Send(second, error)) << error;
        pair.CloseWriter();

        Frame got;
        ASSERT_EQ(receiver.Receive(got, error), Channel::ReadResult::Frame) << error;
        EXPECT_EQ(got.functionType, first.functionType);
        EXPECT_EQ(got.operationType, first.operationType);
        EXPECT_EQ(got.headerFlag, first.headerFlag);
        EXPECT_EQ(got.version, first.version);
        EXPECT_EQ(got.data, first.data);
        ASSERT_EQ(receiver.Receive(got, error), Channel::ReadResult::Frame) << error;
        EXPECT_EQ(got.version, L"2");
        // The same Frame object is received into again, so this also shows that the first frame's
        // 1000 bytes do not linger.
        EXPECT_TRUE(got.data.empty());
        EXPECT_EQ(receiver.Receive(got, error), Channel::ReadResult::Closed);
        EXPECT_EQ(receiver.GetBytesReceived(), sender.GetBytesSent());
    }

    // One way to spoil an encoded SampleFrame: damage edits or shortens the bytes in place before
    // they are sent.
    struct BadFrame
    {
        const char* name;
        std::function<void(std::vector<char>&)> damage;
        const char* expected; // a part of the error text
    };

    // The writer is closed after each damaged frame, so a cut frame ends in the close and not in
    // the time-out. The offset reported for a cut is where the bytes ran out: 26 + 500 = 526 for
    // the one inside the data.
    TEST(DemoChannel, DamagedFramesAreRefusedWithTheirOffset)
    {
        const std::vector<BadFrame> cases = {
            {"cut inside the magic", [](std::vector<char>& b) { b.resize(2); }, "frame cut short at byte offset 2"},
            {"cut inside the header", [](std::vector<char>& b) { b.resize(9); }, "frame cut short at byte offset 9"},
            {"cut inside the version", [](std::vector<char>& b) { b.resize(kVersionStart + 3); }, "cut short"},
            {"cut inside the data",
             [](std::vector<char>& b) { b.resize(kDataStart + 500); },
             "frame cut short at byte offset 526: the data"},
            {"cut before the check", [](std::vector<char>& b) { b.resize(b.size() - 2); }, "frame check"},
            {"no magic", [](std::vector<char>& b) { b[0] = 'X'; }, "garbled frame at byte offset 0: no frame magic"},
            {"a flipped data byte", [](std::vector<char>& b) { b[kDataStart + 10] ^= 0x40; }, "does not match"},
            {"a flipped header byte", [](std::vector<char>& b) { b[5] ^= 0x01; }, "does not match"},
            {"an empty version", [](std::vector<char>& b) { b[13] = 0; }, "a version text of 0 bytes"},
            {"a version longer than allowed",
             [](std::vector<char>& b) {
                 // The version's length is two bytes, lowest first: 0x2C + 1 * 256 = 300.
                 b[13] = static_cast<char>(0x2C);
                 b[14] = 1;
             },
             "a version text of 300 bytes"},
            {"more data than the limit",
             [](std::vector<char>& b) { PutU32(b, kDataSizeStart, 0x7FFFFFFF); },
             "frame too large at byte offset 22: 2147483647 data bytes announced, at most 1048576"},
        };
        for (const BadFrame& c : cases)
        {
            SCOPED_TRACE(c.name);
            std::vector<char> bytes = EncodeFrame(SampleFrame());
            c.damage(bytes);
            SocketPair pair;
            pair.Write(bytes);
            pair.CloseWriter();
            Channel receiver(pair.fds[0], ShortLimits(), false);
            Frame got;
            std::string error;
            EXPECT_EQ(receiver.Receive(got, error), Channel::ReadResult::Error);
            EXPECT_NE(error.find(c.expected), std::string::npos) << error;
        }
    }

    // With the check made to match again, only the decoding of the version can refuse the frame.
    // The bad byte is the second of the version, hence offset 15 + 1 = 16.
    TEST(DemoChannel, AVersionThatIsNotUtf8IsRefusedEvenWithAMatchingCheck)
    {
        Frame frame = SampleFrame();
        frame.version = L"abc";
        std::vector<char> bytes = EncodeFrame(frame);
        bytes[kVersionStart + 1] = static_cast<char>(0xC0); // an overlong lead byte
        // A check over the damaged bytes, as a sender that meant them would write it.
        const size_t body = bytes.size() - 4;
        PutU32(bytes, body, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(bytes.data()),
                                                        static_cast<uInt>(body))));
        SocketPair pair;
        pair.Write(bytes);
        pair.CloseWriter();
        Channel receiver(pair.fds[0], ShortLimits(), false);
        Frame got;
        std::string error;
        EXPECT_EQ(receiver.Receive(got, error), Channel::ReadResult::Error);
        EXPECT_NE(error.find("garbled frame at byte offset 16: the version text is not UTF-8"), std::string::npos)
            << error;
    }

    // 36 bytes arrive, the 26 before the data and ten of the data, which is the offset the error
    // names. The writer must stay open here, since closing it would give a cut frame instead.
    TEST(DemoChannel, ASilentPeerEndsInATimeOut)
    {
        std::vector<char> bytes = EncodeFrame(SampleFrame());
        bytes.resize(kDataStart + 10);
        SocketPair pair; // the writer stays open and sends nothing more
        pair.Write(bytes);
        Channel receiver(pair.fds[0], ShortLimits(), false);
        Frame got;
        std::string error;
        EXPECT_EQ(receiver.Receive(got, error), Channel::ReadResult::Error);
        EXPECT_NE(error.find("time-out after 300 ms at byte offset 36 while reading the data"), std::string::npos)
            << error;

        // With no byte sent at all, waiting still ends in an Error and not in Closed, and waiting
        // for a close fails as the other end remains open.
        SocketPair quiet;
        Channel idle(quiet.fds[0], ShortLimits(), false);
        EXPECT_EQ(idle.Receive(got, error), Channel::ReadResult::Error);
        EXPECT_NE(error.find("time-out"), std::string::npos) << error;
        EXPECT_FALSE(idle.WaitForClose(error));
    }

    // The 1000 data bytes exceed the limit of 16, and a default Frame has an empty version. Both
    // are refused before anything is written, as the byte count of 0 shows, so the stream is not
    // left with half a frame.
    TEST(DemoChannel, ASenderRefusesWhatNoReceiverWouldTake)
    {
        SocketPair pair;
        Channel sender(pair.fds[1], ShortLimits(16), false);
        std::string error;
        EXPECT_FALSE(sender.Send(SampleFrame(), error));
        EXPECT_NE(error.find("larger than the channel carries"), std::string::npos) << error;
        Frame noVersion;
        EXPECT_FALSE(sender.Send(noVersion, error));
        EXPECT_NE(error.find("version text"), std::string::npos) << error;
        EXPECT_EQ(sender.GetBytesSent(), 0u);
    }

    // Data parts around and above the receiver's growth step arrive whole, byte for byte, while
    // the sender writes them in pieces of its own.
    TEST(DemoChannel, LargeDataPartsArriveWhole)
    {
        // Exactly 1 MiB, one byte more, and 2.5 MiB plus 3 bytes.
        for (size_t size : {size_t{1} << 20, (size_t{1} << 20) + 1, (size_t{5} << 19) + 3})
        {
            SCOPED_TRACE(size);
            Frame frame = SampleFrame();
            frame.data.resize(size);
            // This pattern repeats only after 2 MiB, while SampleFrame's repeats every 256 bytes,
            // so a piece that is lost or put in the wrong place shows up.
            for (size_t i = 0; i < size; ++i)
                frame.data[i] = static_cast<char>((i * 2654435761u) >> 13);
            SocketPair pair;
            std::string sendError;
            bool sent = false;
            // The sender needs its own thread: a frame this large can outgrow the socket's buffer,
            // and sending would then wait for a reader that had not started.
            std::thread sender([&] {
                Channel channel(pair.fds[1], ShortLimits(8u << 20), false);
                sent = channel.Send(frame, sendError);
            });
            Channel receiver(pair.fds[0], ShortLimits(8u << 20), false);
            Frame got;
            std::string error;
            // Not an ASSERT, because leaving the test before the join would destroy a running
            // thread and end the program.
            EXPECT_EQ(receiver.Receive(got, error), Channel::ReadResult::Frame) << error;
            // sent and sendError are written by the other thread and may be read only after this.
            sender.join();
            EXPECT_TRUE(sent) << sendError;
            EXPECT_TRUE(got.data == frame.data);
        }
    }

    // Through the library's message classes: a record sent as a message arrives as the same record;
    // data that is no record, or a record of another class, is refused with a clear text.
    TEST(DemoMessages, RecordsTravelAndStrangeDataIsRefused)
    {
        varo::EditFamilySharedContent request;
        request.SetFamilyName(L"窗");
        std::string error;
        varo::OwnerPtr<varo::ICommunicationProtocol> message =
            MakeMessage(DemoFunction::EditFamily, DemoOperation::Request, request, error);
        ASSERT_TRUE(message) << error;
        Frame frame;
        ASSERT_TRUE(ToFrame(*message, frame, error)) << error;
        EXPECT_EQ(frame.functionType, 1);
        EXPECT_EQ(frame.version, L"1.0");

        varo::OwnerPtr<varo::ICommunicationProtocol> received = FromFrame(frame, error);
        ASSERT_TRUE(received) << error;
        varo::OwnerPtr<varo::EditFamilySharedContent> back = RecordOf<varo::EditFamilySharedContent>(*received, error);
        ASSERT_TRUE(back) << error;
        EXPECT_EQ(back->GetFamilyName(), L"窗");

        // The same valid frame, asked for as a different class: the record's own type decides, not
        // the caller's wish.
        EXPECT_FALSE(RecordOf<varo::InplaceEditSharedContent>(*FromFrame(frame, error), error));
        EXPECT_NE(error.find("another class than varo::InplaceEditSharedContent"), std::string::npos) << error;

        // The first four bytes, the record's type code, stay as they are, so the reading gets past
        // the type and fails on the contents.
        Frame garbage = frame;
        for (size_t i = 4; i < garbage.data.size(); ++i)
            garbage.data[i] = static_cast<char>(i * 131 + 7);
        EXPECT_FALSE(LoadRecord(*FromFrame(garbage, error), error));
        EXPECT_NE(error.find("could not be read"), std::string::npos) << error;

        Frame text = frame;
        // A type code of 1, lowest byte first, with nothing behind it; the error names the code it
        // found.
        text.data = {1, 0, 0, 0};
        EXPECT_FALSE(LoadRecord(*FromFrame(text, error), error));
        EXPECT_NE(error.find("type code 1"), std::string::npos) << error;
    }
}
