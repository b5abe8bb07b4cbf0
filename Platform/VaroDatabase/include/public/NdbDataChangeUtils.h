#pragma once

#include "VaroDatabaseExport.h"

#include <cstddef>

namespace varo
{
    class NdbObject;

    /// Receives the change notices of declared properties (see NdbDataChangeUtils). Notices come on
    /// the thread that writes the property; an observer must not write declared properties itself.
    class VARO_DATABASE_API INdbDataChangeObserver
    {
    public:
        virtual ~INdbDataChangeObserver();
        /// Before a write: whether pObject may change (the answer is advisory).
        virtual void OnValidatePropertyChange(const NdbObject* pObject) = 0;
        /// Before a write, after validation.
        virtual void OnPreChange(const NdbObject* pObject) = 0;
        /// After a write (not sent for a for-write access, GetXFW__).
        virtual void OnPostChange(const NdbObject* pObject) = 0;
    };

    /// Change notices: what a declared class tells when one of its properties is written. A setter
    /// sends three: the validation notice and the pre-change notice before the write, the
    /// post-change notice after it. A call that hands out a property for writing (GetXFW__, and
    /// the public calls built on it) sends only the first two, because the write happens after it
    /// returns.
    ///
    /// Notices go to the document router (which the document model installs, so a document keeps
    /// its change log), then to the observer in the single slot (SetObserver), then to every added
    /// observer (AddObserver). A host that wants to watch changes adds its own observer, which
    /// leaves the slot to whoever holds it.
    class VARO_DATABASE_API NdbDataChangeUtils
    {
    public:
        /// Sends the validation notice of pObject. Every call accepts any object (null included),
        /// also one in no document or still under construction. Always true: the validation is
        /// advisory, and callers write anyway.
        static bool ValidatePropertyChange(NdbObject* pObject);
        /// Sends the pre-change notice of pObject (null allowed) to the document router and the observers.
        static void NotifyElementPreChange(NdbObject* pObject);
        /// Sends the post-change notice of pObject (null allowed) to the document router and the observers.
        static void NotifyElementPostChange(NdbObject* pObject);

        /// Installs the router that forwards notices to the object's document (the document model
        /// does, when it loads); returns the one it replaces. Not owned.
        static INdbDataChangeObserver* SetDocumentRouter(INdbDataChangeObserver* pRouter);
        /// Installs pObserver in the single observer slot (null empties it) and returns the one it
        /// replaces, so that a recorder can put it back when it is done. Not owned.
        static INdbDataChangeObserver* SetObserver(INdbDataChangeObserver* pObserver);

        /// The most observers that can be added at the same time.
        static constexpr size_t kMaxAddedObservers = 8;
        /// Adds an observer that gets every notice after the document router and the observer of
        /// SetObserver, so that several observers can listen without forwarding to each other.
        /// False for null, an observer added already, or when kMaxAddedObservers are added. Not
        /// owned: remove it before destroying it.
        static bool AddObserver(INdbDataChangeObserver* pObserver);
        /// Removes an added observer. False when it was not added.
        static bool RemoveObserver(INdbDataChangeObserver* pObserver);
    };
}
