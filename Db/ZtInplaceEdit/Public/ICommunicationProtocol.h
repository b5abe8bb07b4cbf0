#pragma once

#include "ICommunicationProtocolData.h"
#include "ICommunicationProtocolHeader.h"
#include "OwnerPtr.h"
#include "ZtInplaceEditExport.h"

#include <string>

namespace varo
{
    /// A message between the project application and the family editor: one header and one data
    /// part, both owned by the message. The library never turns a message into bytes; the host reads
    /// the header's values and the data's bytes and carries them on its own channel.
    class ZT_INPLACEEDIT_API ICommunicationProtocol
    {
    public:
        /// A new message with neither header nor data part.
        static OwnerPtr<ICommunicationProtocol> Create();

        ICommunicationProtocol() = default;
        /// A copy of the other object.
        ICommunicationProtocol(const ICommunicationProtocol&) = default;
        /// Copies the content of the other object.
        ICommunicationProtocol& operator=(const ICommunicationProtocol&) = default;
        /// Destroys the data part, then the header.
        virtual ~ICommunicationProtocol();

        /// The header, or null when there is none; owned by the message.
        virtual ICommunicationProtocolHeader* GetProtocolHeader() const = 0;
        /// Takes the header in place of the one held, which is destroyed. An empty owner is
        /// refused with the debug warning "invalid parameter": the old header stays, false.
        virtual bool SetProtocolHeader(OwnerPtr<ICommunicationProtocolHeader> pHeader) = 0;
        /// The data part, or null when there is none; owned by the message.
        virtual ICommunicationProtocolData* GetProtocolData() const = 0;
        /// As SetProtocolHeader, for the data part.
        virtual bool SetProtocolData(OwnerPtr<ICommunicationProtocolData> pData) = 0;

        /// The message described for logs, e.g. "FunctionType 3, OperationType 1, DataSize 212,
        /// DataType 2": the header's part only when there is a header, the data's part only when
        /// there is a data part; empty for a message with neither. Never shows payload content.
        std::wstring GetDebugString() const;
    };
}
