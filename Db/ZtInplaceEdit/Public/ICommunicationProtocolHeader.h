#pragma once

#include "OwnerPtr.h"
#include "ZtInplaceEditExport.h"

#include <cstdint>
#include <string>

namespace varo
{
    /// The header of a message between the project application and the family editor: which
    /// function of the receiving side it addresses, which operation it asks for, a version text and
    /// one further 8-bit value. The library only keeps the values; the host carries them between the
    /// processes on its own channel (they are never written into the message data).
    class ZT_INPLACEEDIT_API ICommunicationProtocolHeader
    {
    public:
        /// A new header: empty version, function and operation type 0, flag 0.
        static OwnerPtr<ICommunicationProtocolHeader> Create();

        ICommunicationProtocolHeader() = default;
        /// A copy of the other object.
        ICommunicationProtocolHeader(const ICommunicationProtocolHeader&) = default;
        /// Copies the content of the other object.
        ICommunicationProtocolHeader& operator=(const ICommunicationProtocolHeader&) = default;
        virtual ~ICommunicationProtocolHeader();

        /// The protocol version text the sender set.
        virtual const std::wstring& GetVersion() const = 0;
        /// An empty text is refused with the debug warning "invalid parameter": the stored
        /// version stays and the result is false.
        virtual bool SetVersion(const std::wstring& version) = 0;
        /// The function type.
        virtual int32_t GetFunctionType() const = 0;
        /// Every value is accepted; always true.
        virtual bool SetFunctionType(int32_t functionType) = 0;
        /// The operation type.
        virtual int32_t GetOperationType() const = 0;
        /// Every value is accepted; always true.
        virtual bool SetOperationType(int32_t operationType) = 0;
        /// The header flag.
        virtual uint8_t GetHeaderFlag() const = 0;
        /// Every value is accepted; always true.
        virtual bool SetHeaderFlag(uint8_t headerFlag) = 0;
    };
}
