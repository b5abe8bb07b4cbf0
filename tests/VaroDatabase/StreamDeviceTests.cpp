// Memory devices, streams over them, block headers and the value serialisers' bytes.

#include "IIODevice.h"
#include "IIOStream.h"
#include "Made.h"
#include "NdbArchiveBlockHeader.h"
#include "NdbCustomUpgraderPropertyUtils.h"
#include "NdbPropertySerializeUtils.h"
#include "ReportRecorder.h"
#include "Utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace varo::test
{
    namespace
    {
        // Turns char data into unsigned bytes, so that values from 0x80 up compare equal to the
        // literals in the expected lists whether or not char is signed. The caller vouches that
        // size bytes can be read at data.
        std::vector<unsigned char> Bytes(const char* data, size_t size)
        {
            return std::vector<unsigned char>(reinterpret_cast<const unsigned char*>(data),
                                              reinterpret_cast<const unsigned char*>(data) + size);
        }

        TEST(StreamDeviceTest, DeviceTransfersAllOrNothingWithinItsBuffer)
        {
            char buffer[8] = {};
            // The device works directly on the caller's eight bytes and takes its limit from the
            // size passed here.
            OwnerPtr<IIODevice> device = IIODevice::CreateMemoryIODeviceForStore(buffer, sizeof buffer);
            EXPECT_EQ(device->GetMode(), IIODevice::Mode::Store);
            EXPECT_TRUE(device->Write("abcdef", 6));
            EXPECT_FALSE(device->Write("xyz", 3)); // 2 bytes left: nothing is written
            EXPECT_EQ(device->GetPosition(), 6u);
            EXPECT_TRUE(device->Write("gh", 2));
            // Position 8, just after the last byte, is valid, as the writes above ended there.
            // Position 9 is refused and the old position stays.
            EXPECT_FALSE(device->Seek(9));
            EXPECT_EQ(device->GetPosition(), 8u);
            EXPECT_TRUE(device->Seek(2));
            char out[8] = {};
            // From position 2 six bytes remain, so a read of seven fails as a whole and leaves the
            // position alone; the read of six below then gets the full rest.
            EXPECT_FALSE(device->Read(out, 7));
            EXPECT_EQ(device->GetPosition(), 2u);
            EXPECT_TRUE(device->Read(out, 6));
            EXPECT_EQ(std::string(out, 6), "cdefgh");
            // The position is 8 here, and 8 plus the largest 64-bit number wraps round to 7, which
            // looks as if it were inside the buffer. The size has to be held against the bytes
            // that remain, not added to the position.
            EXPECT_FALSE(device->Read(out, ~uint64_t(0))); // no overflow past the end

            // A null buffer counts as empty whatever size is given with it, so the 100 is dropped
            // and GetSize gives 0.
            OwnerPtr<IIODevice> none = IIODevice::CreateMemoryIODeviceForLoad(nullptr, 100);
            EXPECT_EQ(none->GetMode(), IIODevice::Mode::Load);
            EXPECT_EQ(none->GetSize(), 0u);
            EXPECT_FALSE(none->Write("a", 1));
            // A transfer of zero bytes succeeds even with a null pointer and on a device opened
            // for loading.
            EXPECT_TRUE(none->Write(nullptr, 0));
        }

        TEST(StreamDeviceTest, StreamWritesLittleEndianIntegersAndUtf8Texts)
        {
            char buffer[64] = {};
            OwnerPtr<IIODevice> device = IIODevice::CreateMemoryIODeviceForStore(buffer, sizeof buffer);
            // The stream refers to the device by plain pointer and does not own it. The device is
            // declared first and so outlives the stream.
            OwnerPtr<IIOStream> stream = IIOStream::CreateIOStream(device.get());
            EXPECT_EQ(stream->GetDevice(), device.get());
            EXPECT_TRUE(stream->WriteInt32(0x01020304));
            EXPECT_TRUE(stream->WriteInt32(-2));
            EXPECT_TRUE(stream->WriteWString(L"é项"));
            // The 17 bytes are two integers of four bytes, a four-byte length and five bytes of
            // text. The length counts UTF-8 bytes, not characters: two for the first character and
            // three for the second.
            EXPECT_EQ(Bytes(buffer, 17), (std::vector<unsigned char>{0x04, 0x03, 0x02, 0x01, 0xFE, 0xFF, 0xFF, 0xFF, 5,
                                                                     0, 0, 0, 0xC3, 0xA9, 0xE9, 0xA1, 0xB9}));
            // Without a device there is no stream: the factory returns a null owner, not a stream
            // in a failed state.
            EXPECT_FALSE(IIOStream::CreateIOStream(nullptr));
        }

        TEST(StreamDeviceTest, TextsRoundTripThroughAStream)
        {
            // One code point beyond 16 bits, U+1F600, spelled as the surrogate pair D83D DE00
            // where wchar_t has 16 bits and as a single unit where it has 32.
            const std::wstring nonBmp = sizeof(wchar_t) == 2
                                            ? std::wstring{static_cast<wchar_t>(0xD83D), static_cast<wchar_t>(0xDE00)}
                                            : std::wstring(1, static_cast<wchar_t>(0x1F600));
            // The text with a zero inside needs its explicit length 3, or the constructor would
            // stop after the first letter. The last text is a lone surrogate, which has to come
            // back unchanged although strict UTF-8 has no form for it.
            const std::wstring texts[] = {L"", std::wstring(L"a\0b", 3), L"写对象到缓存中出错", nonBmp,
                                          std::wstring(1, static_cast<wchar_t>(0xDC00))};
            for (const std::wstring& text : texts)
            {
                // The bound a caller sizes its buffer by: 4 bytes of length and at most 3 (16-bit
                // wchar_t) or 4 (32-bit) bytes per unit.
                std::vector<char> buffer(4 + Utf8::MaxBytesPerUnit() * text.size());
                OwnerPtr<IIODevice> device = IIODevice::CreateMemoryIODeviceForStore(buffer.data(), buffer.size());
                OwnerPtr<IIOStream> stream = IIOStream::CreateIOStream(device.get());
                ASSERT_TRUE(stream->WriteWString(text));
                // Reading and writing share the device's one position, so it has to go back to the
                // start before the text can be read.
                device->Seek(0);
                // The old content shows that reading the empty text really clears the target.
                std::wstring back = L"old";
                ASSERT_TRUE(stream->ReadWString(back));
                EXPECT_EQ(back, text);
            }
        }

        TEST(StreamDeviceTest, FailedTransfersLeaveTheStreamFailed)
        {
            struct Case
            {
                const char* name;
                std::vector<unsigned char> bytes;
                // A part of the message, looked for with find, so the wording around it is free to
                // differ.
                const wchar_t* error;
            };
            // In the first case FF FF FF 7F is the little-endian length 2147483647 with one byte
            // behind it. In the second the length is right, but C0 80 is an overlong form of zero,
            // which UTF-8 forbids. In the third two bytes are too few for the four-byte length
            // itself.
            const Case cases[] = {
                {"length past the end",
                 {0xFF, 0xFF, 0xFF, 0x7F, 'a'},
                 L"text at byte 0 declares 2147483647 bytes but only 1 remain"},
                {"not UTF-8", {2, 0, 0, 0, 0xC0, 0x80}, L"is not UTF-8"},
                {"truncated length", {1, 0}, L"read of a text length at byte 0 does not fit"},
            };
            for (const Case& c : cases)
            {
                SCOPED_TRACE(c.name);
                std::vector<char> buffer(c.bytes.begin(), c.bytes.end());
                OwnerPtr<IIODevice> device = IIODevice::CreateMemoryIODeviceForLoad(buffer.data(), buffer.size());
                OwnerPtr<IIOStream> stream = IIOStream::CreateIOStream(device.get());
                // A failed read must leave the target as it was, so the text starts with a value
                // that can be recognised afterwards.
                std::wstring text = L"kept";
                EXPECT_FALSE(stream->ReadWString(text));
                EXPECT_EQ(text, L"kept");
                EXPECT_FALSE(stream->IsOk());
                EXPECT_NE(stream->GetError().find(c.error), std::wstring::npos) << Utf8::Narrow(stream->GetError());
                // Failed for good: later transfers that would fit fail too.
                device->Seek(0);
                int32_t value = 0;
                // The first two buffers hold at least four bytes, so after the seek the integer
                // would fit there, and it is the stream's remembered failure that refuses it.
                // Moving the device does not clear that state.
                EXPECT_FALSE(stream->ReadInt32(value));
            }

            char small[6] = {};
            OwnerPtr<IIODevice> device = IIODevice::CreateMemoryIODeviceForStore(small, sizeof small);
            OwnerPtr<IIOStream> stream = IIOStream::CreateIOStream(device.get());
            // The four-byte length alone would fit into the six bytes. The whole size, 4 + 3, is
            // checked before anything is written, so no length without its text is left behind.
            EXPECT_FALSE(stream->WriteWString(L"abc")); // 7 bytes: neither length nor text goes in
            EXPECT_EQ(device->GetPosition(), 0u);
            // A 16-bit wchar_t cannot hold the value used below, so the check applies just to
            // 32-bit units.
            if (sizeof(wchar_t) == 4)
            {
                // The first stream has already failed and would refuse this write for that reason.
                // A new stream over the same device starts without an error.
                OwnerPtr<IIOStream> other = IIOStream::CreateIOStream(device.get());
                // 0x110000 is the first value after the last Unicode code point, 0x10FFFF.
                EXPECT_FALSE(other->WriteWString(std::wstring(1, static_cast<wchar_t>(0x110000))));
                EXPECT_NE(other->GetError().find(L"not a Unicode code point"), std::wstring::npos);
            }
        }

        TEST(StreamDeviceTest, BlockHeadersHaveTheirDocumentedBytes)
        {
            const uint32_t attributes =
                NdbArchiveBlockHeader::CombineAttributes(NdbPropertySchemaType::ElementId, 10, 1);
            // The kind sits in the lowest byte and the two codes in the bytes above it: 2 + 10 *
            // 0x100 + 1 * 0x10000.
            EXPECT_EQ(attributes, 0x00010A02u);
            EXPECT_EQ(NdbArchiveBlockHeader::SchemaTypeOf(attributes), NdbPropertySchemaType::ElementId);
            EXPECT_EQ(NdbArchiveBlockHeader::IntOrFloatTypeOf(attributes), 10);
            EXPECT_EQ(NdbArchiveBlockHeader::IntBaseTypeOf(attributes), 1);

            // A plain value: kind, codes, the length as a varint. An id: its kind alone (its varint
            // body follows). A group block: kind, u32 length. A container header: the count as a
            // varint.
            char buffer[16] = {};
            OwnerPtr<IIODevice> device = IIODevice::CreateMemoryIODeviceForStore(buffer, sizeof buffer);
            OwnerPtr<IIOStream> stream = IIOStream::CreateIOStream(device.get());
            // The length 0x0102030405 has 33 bits and so takes five varint bytes, lowest seven
            // bits first: 85 88 8C 90 10. With the kind and the two codes that makes eight.
            const NdbArchiveBlockHeader leaf(
                NdbArchiveBlockHeader::CombineAttributes(NdbPropertySchemaType::Value, 10, 1), 0x0102030405);
            EXPECT_EQ(leaf.GetSize(), 8u);
            EXPECT_EQ(leaf.Serialize(*stream), 8u);
            // The length 8 and the codes in the attributes are given but not written, as this
            // kind's header is a single byte.
            const NdbArchiveBlockHeader id(attributes, 8);
            EXPECT_EQ(id.GetSize(), 1u);
            EXPECT_EQ(id.Serialize(*stream), 1u);
            // The length of a group block has a fixed width, 300 being 2C 01 00 00, so its header
            // takes five bytes for small and large bodies alike. That is what lets a header be
            // reserved before its body's length is known.
            const NdbArchiveBlockHeader group(
                NdbArchiveBlockHeader::CombineAttributes(NdbPropertySchemaType::Vector, 0, 0), 300);
            EXPECT_EQ(group.GetSize(), 5u);
            EXPECT_EQ(group.Serialize(*stream), 5u);
            // The kind is not among the written bytes; the header is the count alone, one byte for
            // 3.
            const NdbContainerArchiveBlockHeader container(1, 3, NdbPropertySchemaType::Map);
            EXPECT_EQ(container.GetSize(), 1u);
            EXPECT_EQ(container.Serialize(*stream), 1u);
            // 8 + 1 + 5 + 1 = 15 bytes, in the order of the four Serialize calls.
            EXPECT_EQ(Bytes(buffer, 15), (std::vector<unsigned char>{0x01, 0x0A, 0x01, 0x85, 0x88, 0x8C, 0x90, 0x10,
                                                                     0x02, 0x0A, 0x2C, 0x01, 0x00, 0x00, 0x03}));
            // One byte left: a two-byte count does not fit and nothing is written.
            EXPECT_EQ(NdbContainerArchiveBlockHeader(1, 300, NdbPropertySchemaType::Map).Serialize(*stream), 0u);
            // 300 needs two varint bytes. The refused header must not leave its first byte in the
            // one that is free, so the position stays at 15.
            EXPECT_EQ(device->GetPosition(), 15u);
            // A group block longer than 32 bits cannot be written.
            EXPECT_EQ(NdbArchiveBlockHeader(NdbArchiveBlockHeader::CombineAttributes(NdbPropertySchemaType::Map, 0, 0),
                                            uint64_t(1) << 32)
                          .Serialize(*stream),
                      0u);
        }

        TEST(StreamDeviceTest, SerialisersReturnWhatTheyWroteAndFillBackTheirHeaders)
        {
            ReportRecorder reports;
            OwnerPtr<IDbObjectArchive> archive = Made(NdbCustomUpgraderPropertyUtils::CreateNdbObjectArchive());
            const NdbSerializeCallback callback;
            const int64_t key = -2;
            // Four header bytes (kind, two codes, the length 8 in one varint byte) and eight of
            // value make 12. The codes are passed here as 1, 10 but stand in the header as 0A 01.
            EXPECT_EQ(NdbPropertySerializeUtils::SerializeValue(8, 1, 10, NdbPropertySchemaType::Value, &key, *archive,
                                                                callback),
                      12u);
            // The handle remembers where the five reserved bytes are, so that they can be filled
            // once the blocks after them have been written.
            const NdbPropertySerializeUtils::BlockHandle handle =
                NdbPropertySerializeUtils::SerializeBlockHeaderPlaceholder(*archive);
            // The serialisers return sizes that include their own headers, so their sum is the
            // length of the enclosing block: two bytes for the null marker and four for the text.
            const uint64_t body = NdbPropertySerializeUtils::SerializeRawPointer(nullptr, *archive, callback) +
                                  NdbPropertySerializeUtils::SerializeWString(L"ab", *archive, callback);
            EXPECT_EQ(body, 6u);
            // The body length 6 goes into the reserved header, and the result adds that header's
            // five bytes.
            EXPECT_EQ(
                NdbPropertySerializeUtils::FillBackBlockHeader(handle, NdbPropertySchemaType::OwnerPtr, body, *archive),
                11u);
            EXPECT_TRUE(archive->IsOk());

            // The archive's device reads back what was written.
            IIODevice* pDevice = archive->GetIOStream().GetDevice();
            ASSERT_NE(pDevice, nullptr);
            // The size is what has been written, here 12 + 11 = 23 bytes.
            std::vector<char> written(static_cast<size_t>(pDevice->GetSize()));
            ASSERT_TRUE(pDevice->Seek(0));
            ASSERT_TRUE(pDevice->Read(written.data(), written.size()));
            const std::vector<unsigned char> bytes = Bytes(written.data(), written.size());
            // A text block has its length as a varint, one byte for "ab", unlike WriteWString of
            // the stream with its fixed four bytes.
            const std::vector<unsigned char> expected = {0x01, 0x0A, 0x01, 8,    0xFE, 0xFF,
                                                         0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, // value
                                                         0x08, 6,    0,    0,    0,          // owner
                                                         0x07, 0x01,                         // null: -1, zigzag
                                                         0x03, 2,    'a',  'b'};             // text
            EXPECT_EQ(bytes, expected);
            EXPECT_TRUE(reports.Reports().empty());

            // A length that is not what was written is a programming error: the true one is kept.
            const NdbPropertySerializeUtils::BlockHandle second =
                NdbPropertySerializeUtils::SerializeBlockHeaderPlaceholder(*archive);
            NdbPropertySerializeUtils::SerializeWString(L"x", *archive, callback);
            // The text block really takes three bytes: kind, length and one letter. The result is
            // therefore 5 + 3 = 8 and not 5 + 99.
            EXPECT_EQ(
                NdbPropertySerializeUtils::FillBackBlockHeader(second, NdbPropertySchemaType::OwnerPtr, 99, *archive),
                8u);
            EXPECT_EQ(reports.Assertions().size(), 1u);
        }
    } // namespace
} // namespace varo::test

namespace varo::test
{
    namespace
    {
        // A value block has the leaf form of header and a reserved block the group form: a write
        // that would mix them (and so give bytes no reader can split) fails the archive instead.
        TEST(StreamDeviceTest, ValueAndReservedBlocksKeepTheirHeaderForms)
        {
            const NdbSerializeCallback callback;
            const int64_t value = 1;
            struct Case
            {
                const char* name;
                // Lambdas without captures convert to this plain function pointer, so each case
                // can make a different call behind one signature. Cases that need no value leave
                // that parameter unnamed.
                uint64_t (*write)(IDbObjectArchive&, const int64_t&, const NdbSerializeCallback&);
            };
            const Case cases[] = {
                {"a value of a group kind",
                 [](IDbObjectArchive& a, const int64_t& v, const NdbSerializeCallback& c) {
                     // Vector is a group kind, whose header has a four-byte length and no place
                     // for the value's codes.
                     return NdbPropertySerializeUtils::SerializeValue(8, 1, 10, NdbPropertySchemaType::Vector, &v, a,
                                                                      c);
                 }},
                {"a value of kind 0",
                 [](IDbObjectArchive& a, const int64_t& v, const NdbSerializeCallback& c) {
                     return NdbPropertySerializeUtils::SerializeValue(8, 1, 10, NdbPropertySchemaType::Invalid, &v, a,
                                                                      c);
                 }},
                {"an element id of 4 bytes",
                 [](IDbObjectArchive& a, const int64_t& v, const NdbSerializeCallback& c) {
                     // An id's header is its kind alone, so a width of four bytes would leave no
                     // trace in the stream for a reader to go by.
                     return NdbPropertySerializeUtils::SerializeValue(4, 1, 10, NdbPropertySchemaType::ElementId, &v, a,
                                                                      c);
                 }},
                {"a raw pointer of 16 bytes",
                 [](IDbObjectArchive& a, const int64_t&, const NdbSerializeCallback& c)
                 {
                     // The source really has the 16 bytes that the call declares, so the refusal
                     // rests on the size and kind and not on what the memory holds.
                     const char wide[16] = {};
                     return NdbPropertySerializeUtils::SerializeValue(16, 4, 6, NdbPropertySchemaType::RawPointer, wide,
                                                                      a, c);
                 }},
                {"a reserved header filled as a text",
                 [](IDbObjectArchive& a, const int64_t&, const NdbSerializeCallback&)
                 {
                     // The reserved five bytes have the group form, which a text does not use.
                     // Filling them as a text returns 0, where an accepted fill with an empty body
                     // would return 5.
                     const auto handle = NdbPropertySerializeUtils::SerializeBlockHeaderPlaceholder(a);
                     return NdbPropertySerializeUtils::FillBackBlockHeader(handle, NdbPropertySchemaType::WString, 0, a);
                 }},
            };
            for (const Case& c : cases)
            {
                SCOPED_TRACE(c.name);
                ReportRecorder reports;
                // Each case gets its own archive, since the checks below look at its error state
                // and a failure from an earlier case would satisfy them.
                OwnerPtr<IDbObjectArchive> archive = Made(NdbCustomUpgraderPropertyUtils::CreateNdbObjectArchive());
                EXPECT_EQ(c.write(*archive, value, callback), 0u);
                EXPECT_FALSE(archive->IsOk());
                EXPECT_FALSE(archive->GetError().empty());
                // A mixed form is reported through the archive's error and not as an assertion,
                // unlike a wrong body length in FillBackBlockHeader, which asserts and goes on
                // with the true length.
                EXPECT_TRUE(reports.Assertions().empty());
            }
        }
    } // namespace
} // namespace varo::test
