#pragma once
// What the two sides of the demo say to each other, and the step between a library message
// (header and data part) and a channel frame. Both sides use the library's message classes exactly
// as a host does: the sender stores a record into message data and carries the header values and
// the data bytes; the receiver puts the bytes into a data object and reads the record back.

#include "DemoChannel.h"

#include "ICommunicationProtocol.h"
#include "NdbObject.h"
#include "OwnerPtr.h"

#include <cstdint>
#include <string>

namespace ztdemo
{
    // Function types of the demo's messages, in the order they travel.
    enum class DemoFunction : int32_t
    {
        EditFamily = 1,          // project → family: EditFamilySharedContent
        InplaceEditContent = 2,  // project → family: InplaceEditSharedContent
        ViewContent = 3,         // project → family: one InplaceEditSharedViewContent per view
        Journal = 4,             // family → project: InplaceEditSharedJournalContent
        LoadFamilyToProject = 5, // family → project: LoadFamilyToProjectSharedContent
        // Sent after the view contents, while the family stays open:
        ContextChange = 6,        // project → family: InplaceEditSharedJournalContent saying what changed
        RefreshedViewContent = 7, // project → family: the new InplaceEditSharedViewContent of a changed view
    };

    enum class DemoOperation : int32_t
    {
        Request = 1,
        Reply = 2,
    };

    extern const wchar_t* const kDemoVersion;

    const char* FunctionName(int32_t functionType);

    // A message with a header and the record stored into its data part; empty (with error) when the
    // record cannot be stored.
    varo::OwnerPtr<varo::ICommunicationProtocol> MakeMessage(DemoFunction function, DemoOperation operation,
                                                             const varo::NdbObject& record, std::string& error);

    // The header values and data bytes of a message, as the channel carries them.
    bool ToFrame(const varo::ICommunicationProtocol& message, Frame& frame, std::string& error);

    // Sends the message's header values and data bytes as one frame.
    bool SendMessage(Channel& channel, const varo::ICommunicationProtocol& message, std::string& error);

    // A received frame as a message: a header with its values and a data part (Load mode) holding
    // its bytes. Empty (with error) when the library refuses a value.
    varo::OwnerPtr<varo::ICommunicationProtocol> FromFrame(const Frame& frame, std::string& error);

    // The record in a received message, checked to be a T; empty (with error) otherwise.
    template <class T>
    varo::OwnerPtr<T> RecordOf(const varo::ICommunicationProtocol& message, std::string& error);

    varo::OwnerPtr<varo::NdbObject> LoadRecord(const varo::ICommunicationProtocol& message, std::string& error);

    template <class T>
    varo::OwnerPtr<T> RecordOf(const varo::ICommunicationProtocol& message, std::string& error)
    {
        varo::OwnerPtr<varo::NdbObject> object = LoadRecord(message, error);
        if (!object)
            return varo::OwnerPtr<T>();
        varo::OwnerPtr<T> typed = varo::TransferOwnershipCast<T>(object);
        if (!typed)
            error = std::string("the message holds a record of another class than ") + T::ClassType();
        return typed;
    }
}
