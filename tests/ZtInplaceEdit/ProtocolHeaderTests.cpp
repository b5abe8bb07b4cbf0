/*
 * Exercises the message header object through its interface alone: its defaults, the refusal of an
 * empty version, and the storing of text and numbers. Each test makes a header with Create, calls
 * the setters and reads the values back through the getters. A ReportRecorder in scope collects
 * reports, so a test can also demand that accepted values raise none and that a refused one raises
 * exactly one warning.
 */
#include "ICommunicationProtocolHeader.h"
#include "ReportRecorder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace varo::test
{
    TEST(ProtocolHeaderTest, NewHeaderHoldsTheDefaults)
    {
        ReportRecorder reports;
        OwnerPtr<ICommunicationProtocolHeader> header = ICommunicationProtocolHeader::Create();
        ASSERT_TRUE(header);
        EXPECT_EQ(header->GetVersion(), L"");
        EXPECT_EQ(header->GetFunctionType(), 0);
        EXPECT_EQ(header->GetOperationType(), 0);
        EXPECT_EQ(header->GetHeaderFlag(), 0);
        EXPECT_TRUE(reports.Reports().empty());
    }

    TEST(ProtocolHeaderTest, EmptyVersionIsRefusedAndTheStoredOneKept)
    {
        OwnerPtr<ICommunicationProtocolHeader> header = ICommunicationProtocolHeader::Create();
        // The same header serves both passes. The first meets the untouched default, since setting
        // the empty text beforehand would itself be refused; the second meets the stored 2.1.0.
        for (const wchar_t* stored : {L"", L"2.1.0"})
        {
            if (*stored)
            {
                ASSERT_TRUE(header->SetVersion(stored));
            }
            // Made anew in each pass and after the accepted SetVersion, so the single report
            // expected below belongs to the refused call.
            ReportRecorder reports;
            EXPECT_FALSE(header->SetVersion(std::wstring()));
            EXPECT_EQ(header->GetVersion(), stored);
            ASSERT_EQ(reports.Reports().size(), 1u);
            const Report& report = reports.Reports()[0];
            EXPECT_EQ(report.kind, Report::Kind::Warning);
            EXPECT_EQ(report.message, L"invalid parameter");
            EXPECT_EQ(report.function, "varo::CommunicationProtocolHeader::SetVersion");
            EXPECT_NE(report.file.find("ZtCommunicationProtocolHeader.cpp"), std::string::npos);
        }
    }

    TEST(ProtocolHeaderTest, VersionIsACopyOfTheArgument)
    {
        ReportRecorder reports;
        OwnerPtr<ICommunicationProtocolHeader> header = ICommunicationProtocolHeader::Create();
        std::wstring version = L"版本 1.0";
        EXPECT_TRUE(header->SetVersion(version));
        version += L"x";
        EXPECT_EQ(header->GetVersion(), L"版本 1.0");
        // The stored text itself as the argument leaves it as it is.
        EXPECT_TRUE(header->SetVersion(header->GetVersion()));
        EXPECT_EQ(header->GetVersion(), L"版本 1.0");
        EXPECT_TRUE(reports.Reports().empty());
    }

    TEST(ProtocolHeaderTest, NumericValuesAreStoredUnchanged)
    {
        ReportRecorder reports;
        OwnerPtr<ICommunicationProtocolHeader> header = ICommunicationProtocolHeader::Create();
        for (int32_t value : {0, -1, 7, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()})
        {
            EXPECT_TRUE(header->SetFunctionType(value));
            // Halving before negating keeps the smallest value in range: -2147483648 / 2 is
            // -1073741824, whose negation fits, while negating -2147483648 itself would overflow.
            // With 7 the operation type becomes -3, so a mix-up of the two fields would show.
            EXPECT_TRUE(header->SetOperationType(-(value / 2)));
            EXPECT_EQ(header->GetFunctionType(), value);
            EXPECT_EQ(header->GetOperationType(), -(value / 2));
        }
        for (uint8_t flag : {uint8_t{0}, uint8_t{1}, uint8_t{0x80}, uint8_t{0xFF}})
        {
            EXPECT_TRUE(header->SetHeaderFlag(flag));
            EXPECT_EQ(header->GetHeaderFlag(), flag);
        }
        EXPECT_TRUE(reports.Reports().empty());
    }
}
