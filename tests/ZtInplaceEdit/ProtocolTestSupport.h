#pragma once
// The road of a record or a text between the two applications, as the hosts take it: fill a
// data object, take its bytes out, put them into a second data object made in Load mode on the
// other side, and read back.

#include "ICommunicationProtocolData.h"
#include "NdbObject.h"
#include "ReportRecorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cwchar>
#include <string>
#include <vector>

namespace varo::test
{
    // A code unit above U+10FFFF, which no stream can encode; only a 32-bit wchar_t holds one
    // (on a 16-bit wchar_t this is U+FFFF, an ordinary character).
    inline wchar_t BeyondUnicode() { return static_cast<wchar_t>(std::min<uint32_t>(0x110000u, WCHAR_MAX)); }

    // The payload of a data object (its first GetDataSize bytes).
    inline std::vector<char> PayloadOf(const ICommunicationProtocolData& data)
    {
        if (!data.GetData())
            return std::vector<char>();
        return std::vector<char>(data.GetData(), data.GetData() + data.GetDataSize());
    }

    // A Load-mode data object holding bytes received from the other process.
    inline OwnerPtr<ICommunicationProtocolData> Received(const std::vector<char>& bytes)
    {
        OwnerPtr<ICommunicationProtocolData> data = ICommunicationProtocolData::Create(CommunicationIOMode::Load);
        if (!data)
        {
            ADD_FAILURE() << "no data object";
            return data;
        }
        EXPECT_TRUE(data->SetRawData(bytes.data(), static_cast<int32_t>(bytes.size())));
        return data;
    }

    // Sends record through message data and returns what the other side reads, as T (empty
    // when any step fails). Every step must pass without a report.
    template <class T>
    OwnerPtr<T> Travel(const NdbObject& record)
    {
        ReportRecorder reports;
        OwnerPtr<ICommunicationProtocolData> sent = ICommunicationProtocolData::Create(CommunicationIOMode::Store);
        if (!sent)
        {
            ADD_FAILURE() << "no data object";
            return OwnerPtr<T>();
        }
        EXPECT_TRUE(sent->SetData(&record));
        EXPECT_EQ(sent->GetDataType(), ICommunicationProtocolData::kObjectDataType);
        OwnerPtr<ICommunicationProtocolData> arrived = Received(PayloadOf(*sent));
        EXPECT_EQ(arrived->GetDataSize(), sent->GetDataSize());
        OwnerPtr<NdbObject> object = arrived->GetDataAsNdbObject();
        EXPECT_TRUE(object);
        EXPECT_EQ(reports.Warnings(), std::vector<std::wstring>());
        EXPECT_EQ(reports.Assertions(), std::vector<std::wstring>());
        OwnerPtr<T> typed = TransferOwnershipCast<T>(object);
        EXPECT_TRUE(typed) << "the object read back is not of the record's class";
        return typed;
    }
}
