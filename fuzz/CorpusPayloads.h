// Message data as a project application sends it, for the seed programs: the data object's own
// bytes (type code, then the stored record or the text).
#pragma once

#include "ICommunicationProtocolData.h"
#include "NdbObject.h"

#include <string>
#include <vector>

namespace corpus
{
    using Bytes = std::vector<char>;

    // The cloud texture library token of the seeds' user data: distinctive, so that a target
    // can tell that it never shows.
    constexpr wchar_t kSeedToken[] = L"zt-seed-token-5c1e9a7d";
    constexpr char kSeedTokenUtf8[] = "zt-seed-token-5c1e9a7d";

    inline Bytes PayloadOf(const varo::ICommunicationProtocolData& data)
    {
        return data.GetData() ? Bytes(data.GetData(), data.GetData() + data.GetDataSize()) : Bytes();
    }

    inline Bytes ObjectPayload(const varo::NdbObject& record)
    {
        varo::OwnerPtr<varo::ICommunicationProtocolData> data =
            varo::ICommunicationProtocolData::Create(varo::CommunicationIOMode::Store);
        return data && data->SetData(&record) ? PayloadOf(*data) : Bytes();
    }

    inline Bytes TextPayload(const std::wstring& text)
    {
        varo::OwnerPtr<varo::ICommunicationProtocolData> data =
            varo::ICommunicationProtocolData::Create(varo::CommunicationIOMode::Store);
        return data && data->SetData(text) ? PayloadOf(*data) : Bytes();
    }
}
