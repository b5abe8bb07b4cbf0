#include "DemoMessages.h"

#include "DemoReports.h"

#include "ICommunicationProtocolData.h"
#include "ICommunicationProtocolHeader.h"

#include <limits>

namespace ztdemo
{
    using namespace varo;

    const wchar_t* const kDemoVersion = L"1.0";

    const char* FunctionName(int32_t functionType)
    {
        switch (static_cast<DemoFunction>(functionType))
        {
        case DemoFunction::EditFamily:
            return "edit-family request";
        case DemoFunction::InplaceEditContent:
            return "in-place edit content";
        case DemoFunction::ViewContent:
            return "view content";
        case DemoFunction::Journal:
            return "journal content";
        case DemoFunction::LoadFamilyToProject:
            return "load-family-to-project request";
        case DemoFunction::ContextChange:
            return "context change";
        case DemoFunction::RefreshedViewContent:
            return "refreshed view content";
        }
        return "unknown message";
    }

    OwnerPtr<ICommunicationProtocol> MakeMessage(DemoFunction function, DemoOperation operation,
                                                 const NdbObject& record, std::string& error)
    {
        OwnerPtr<ICommunicationProtocolHeader> header = Made(ICommunicationProtocolHeader::Create());
        header->SetVersion(kDemoVersion);
        header->SetFunctionType(static_cast<int32_t>(function));
        header->SetOperationType(static_cast<int32_t>(operation));
        OwnerPtr<ICommunicationProtocolData> data = ICommunicationProtocolData::Create(CommunicationIOMode::Store);
        const size_t warningsBefore = DemoReports::WarningCount();
        if (!data || !data->SetData(&record))
        {
            error = std::string("the ") + FunctionName(static_cast<int32_t>(function)) + " could not be stored" +
                    DemoReports::LastWarningSince(warningsBefore);
            return OwnerPtr<ICommunicationProtocol>();
        }
        OwnerPtr<ICommunicationProtocol> message = Made(ICommunicationProtocol::Create());
        message->SetProtocolHeader(std::move(header));
        message->SetProtocolData(std::move(data));
        return message;
    }

    bool ToFrame(const ICommunicationProtocol& message, Frame& frame, std::string& error)
    {
        const ICommunicationProtocolHeader* header = message.GetProtocolHeader();
        const ICommunicationProtocolData* data = message.GetProtocolData();
        if (!header || !data)
        {
            error = "a message without header or data part cannot be sent";
            return false;
        }
        frame.functionType = header->GetFunctionType();
        frame.operationType = header->GetOperationType();
        frame.headerFlag = header->GetHeaderFlag();
        frame.version = header->GetVersion();
        const char* bytes = data->GetData();
        // A null pointer becomes the empty range null to null, which leaves frame.data empty
        // without asking for a size.
        frame.data.assign(bytes, bytes ? bytes + data->GetDataSize() : bytes);
        return true;
    }

    bool SendMessage(Channel& channel, const ICommunicationProtocol& message, std::string& error)
    {
        const ICommunicationProtocolHeader* header = message.GetProtocolHeader();
        const ICommunicationProtocolData* data = message.GetProtocolData();
        if (!header || !data)
        {
            error = "a message without header or data part cannot be sent";
            return false;
        }
        Frame head;
        head.functionType = header->GetFunctionType();
        head.operationType = header->GetOperationType();
        head.headerFlag = header->GetHeaderFlag();
        head.version = header->GetVersion();
        // head.data stays empty: the channel writes the data part straight from the message's
        // memory, sparing the copy that ToFrame makes. A null pointer is sent with size 0.
        return channel.Send(head, data->GetData(), data->GetData() ? data->GetDataSize() : 0, error);
    }

    OwnerPtr<ICommunicationProtocol> FromFrame(const Frame& frame, std::string& error)
    {
        OwnerPtr<ICommunicationProtocolHeader> header = Made(ICommunicationProtocolHeader::Create());
        if (!header->SetVersion(frame.version))
        {
            error = "the message header refuses the version text";
            return OwnerPtr<ICommunicationProtocol>();
        }
        header->SetFunctionType(frame.functionType);
        header->SetOperationType(frame.operationType);
        header->SetHeaderFlag(frame.headerFlag);
        if (frame.data.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
        {
            error = "the data part is too large for message data";
            return OwnerPtr<ICommunicationProtocol>();
        }
        OwnerPtr<ICommunicationProtocolData> data = ICommunicationProtocolData::Create(CommunicationIOMode::Load);
        if (!data)
        {
            error = "out of memory for the message data";
            return OwnerPtr<ICommunicationProtocol>();
        }
        if (!frame.data.empty() && !data->SetRawData(frame.data.data(), static_cast<int32_t>(frame.data.size())))
        {
            error = "the message data refuses the received bytes";
            return OwnerPtr<ICommunicationProtocol>();
        }
        OwnerPtr<ICommunicationProtocol> message = Made(ICommunicationProtocol::Create());
        message->SetProtocolHeader(std::move(header));
        message->SetProtocolData(std::move(data));
        return message;
    }

    OwnerPtr<NdbObject> LoadRecord(const ICommunicationProtocol& message, std::string& error)
    {
        const ICommunicationProtocolData* data = message.GetProtocolData();
        // Anything under four bytes counts as empty, so the type code is not asked of a part that
        // short.
        if (!data || data->GetDataSize() < 4)
        {
            error = "the message data is empty";
            return OwnerPtr<NdbObject>();
        }
        const int32_t type = data->GetDataType();
        if (type != ICommunicationProtocolData::kObjectDataType)
        {
            error = "the message data has type code " + std::to_string(type) + ", not a stored record";
            return OwnerPtr<NdbObject>();
        }
        const size_t warningsBefore = DemoReports::WarningCount();
        OwnerPtr<NdbObject> object = data->GetDataAsNdbObject();
        if (!object)
            error = "the record in the message data could not be read" + DemoReports::LastWarningSince(warningsBefore);
        return object;
    }
}
