// The exact bytes of a small stored record: the stored format may only change on purpose
// (with docs/format.md and the format version).

#include "StorageTestClasses.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace varo::test
{
    namespace
    {
        std::string Hex(const std::vector<char>& bytes)
        {
            std::string text;
            char digits[4];
            for (char b : bytes)
            {
                std::snprintf(digits, sizeof digits, "%02X", static_cast<unsigned char>(b));
                text += digits;
            }
            return text;
        }

        // clang-format off
        // The small record's bytes after the stream header, the same in format versions 3 and 4
        // (it holds no id and no container).
        const std::string kSmallRecordBody =
            // root object block: kind 4, body 11 bytes (u32); class entry 0 (varint)
            "04" "0B000000" "00"
            // Port: kind 1, codes 4 and 1, 2 bytes (varint), 0x1234 little-endian
            "01" "0401" "02" "3412"
            // Name: kind 3, 2 bytes of UTF-8
            "03" "02" "4869"
            // dictionary: one class, its id (GUID fields little-endian), version 1
            "01000000" "00000257" "0000" "0040" "8000000000000007" "01000000"
            // class name "SmallRecord", two properties: kind 1 "Port", kind 3 "Name"
            "0B000000" "536D616C6C5265636F7264" "02000000"
            "01" "04000000" "506F7274" "03" "04000000" "4E616D65";
        // Stream header: magic "VRDB", the format version, dictionary at 40, checksum (XXH3 of
        // the XXH3 of the one chunk).
        const std::string kVersion4Header = "56524442" "04000000" "2800000000000000" "E63402CB2B9F123A";
        const std::string kVersion3Header = "56524442" "03000000" "2800000000000000" "E63402CB2B9F123A";

        // clang-format on

        std::vector<char> FromHex(const std::string& hex)
        {
            std::vector<char> bytes;
            for (size_t i = 0; i + 1 < hex.size(); i += 2)
                bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
            return bytes;
        }

        TEST(GoldenStreamTest, SmallRecordHasExactlyTheseBytes)
        {
            EXPECT_EQ(Hex(Store(SmallRecord(0x1234, L"Hi"))), kVersion4Header + kSmallRecordBody);
        }

        // Bytes of format version 3 load into the object whose version-4 bytes they were.
        TEST(GoldenStreamTest, Version3BytesLoadIntoTheSameRecord)
        {
            OwnerPtr<SmallRecord> small = Load<SmallRecord>(FromHex(kVersion3Header + kSmallRecordBody));
            ASSERT_TRUE(small);
            EXPECT_EQ(Hex(Store(*small)), kVersion4Header + kSmallRecordBody);
        }
        TEST(GoldenStreamTest, TextsAreUtf8WhateverTheWidthOfWideCharacters)
        {
            // "项" is U+9879: E9 A1 B9 in UTF-8, on 16-bit and 32-bit wchar_t alike.
            const std::string hex = Hex(Store(SmallRecord(0, L"项")));
            EXPECT_NE(hex.find("0303E9A1B9"), std::string::npos) << hex;
        }
    } // namespace
} // namespace varo::test
