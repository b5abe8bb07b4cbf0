#pragma once

#include "ZtInplaceEditExport.h"

namespace varo
{
    class ICommunicationProtocol;

    /// Implemented by a host: what its process server does with a message that arrived from the
    /// other application. The library declares the interface for both hosts and never calls it.
    class ZT_INPLACEEDIT_API IProcessServerEventHandle
    {
    public:
        IProcessServerEventHandle() = default;
        /// A copy of the other object.
        IProcessServerEventHandle(const IProcessServerEventHandle&) = default;
        /// Copies the content of the other object.
        IProcessServerEventHandle& operator=(const IProcessServerEventHandle&) = default;
        virtual ~IProcessServerEventHandle();

        /// Handles one received message (not owned; valid for the call only). True when the
        /// host handled it.
        virtual bool HandleProcessServerEvent(const ICommunicationProtocol* pProtocol) = 0;
    };
}
