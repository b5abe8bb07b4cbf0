#pragma once

#include "OwnerPtr.h"
#include "ZtInplaceEditExport.h"

#include <cstdint>
#include <string>

namespace varo
{
    class NdbObject;

    /// Which kind of memory device wraps the buffer; fixed when the data object is made. A value
    /// other than these two is accepted by Create and refused by the first write that needs room.
    enum class CommunicationIOMode : int32_t
    {
        Load = 0,
        Store = 1,
    };

    /// The data part of a message: a growable byte buffer that holds one payload, a 4-byte type code
    /// (2: a stored database object, 1: a wide text) followed by the object's stored bytes or the
    /// streamed text. The sending side fills it from an object or a text and hands GetData /
    /// GetDataSize to its channel; the receiving side puts the bytes in with SetRawData and reads
    /// the object or the text back. Nothing else (no header, no length) is added to the bytes.
    class ZT_INPLACEEDIT_API ICommunicationProtocolData
    {
    public:
        /// Payload type codes, the first four bytes of the payload.
        static constexpr int32_t kTextDataType = 1;
        /// The type code of a stored database object (SetObject, GetObject).
        static constexpr int32_t kObjectDataType = 2;

        /// A new data object: no buffer, DataSize 0. Null, with a debug warning, when the memory
        /// runs out: check it before use.
        static OwnerPtr<ICommunicationProtocolData> Create(CommunicationIOMode mode);

        ICommunicationProtocolData() = default;
        /// A copy of the other object.
        ICommunicationProtocolData(const ICommunicationProtocolData&) = default;
        /// Copies the content of the other object.
        ICommunicationProtocolData& operator=(const ICommunicationProtocolData&) = default;
        virtual ~ICommunicationProtocolData();

        /// The first byte of the buffer (null while there is none). Only the first GetDataSize
        /// bytes are the payload; the buffer never shrinks, so bytes beyond may be left over
        /// from an earlier, longer payload.
        virtual const char* GetData() const = 0;
        /// The data size.
        virtual uint32_t GetDataSize() const = 0;
        /// The payload's type code; 0 when the payload is shorter than 4 bytes.
        virtual int32_t GetDataType() const = 0;
        /// The payload's text; empty when the payload is not a well-formed text payload.
        virtual std::wstring GetDataAsString() const = 0;
        /// A newly loaded object; empty when the payload is not an object payload, and empty with
        /// a debug warning when the stored object cannot be loaded or is not an NdbObject.
        virtual OwnerPtr<NdbObject> GetDataAsNdbObject() const = 0;

        /// Stores the object (which must be an IDbObject) as the payload. On failure a debug
        /// warning is shown, the result is false and the earlier payload stays.
        virtual bool SetData(const NdbObject* pObject) = 0;
        /// Stores the text as the payload; false with a debug warning when it cannot be stored.
        virtual bool SetData(const std::wstring& text) = 0;
        /// Takes count bytes, received from the other process, unchanged as the payload (they may
        /// lie in this data object's own buffer). A negative count, a null pointer with a positive
        /// count, or bytes of the own buffer that run past its end are refused with a debug
        /// warning: false, and the earlier payload stays.
        virtual bool SetRawData(const char* pBytes, int32_t count) = 0;
    };
}
