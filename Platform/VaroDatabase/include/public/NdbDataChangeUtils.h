#pragma once

#include "VaroDatabaseExport.h"

#include <cstddef>

namespace varo
{
    class NdbObject;

    /// Receives the change notices of declared properties (see NdbDataChangeUtils).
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

    /// Change notices for writes of declared properties: validation, then the pre-change notice,
    /// the write, then the post-change notice (a for-write access sends only the first two).
    class VARO_DATABASE_API NdbDataChangeUtils
    {
    public:
        /// Accept any object, also one in no document or still under construction. The
        /// validation result is advisory: callers write anyway.
        static bool ValidatePropertyChange(NdbObject* pObject);
        /// Sends the pre-change notice of pObject (null allowed) to the document router and the observers.
        static void NotifyElementPreChange(NdbObject* pObject);
        /// Sends the post-change notice of pObject (null allowed) to the document router and the observers.
        static void NotifyElementPostChange(NdbObject* pObject);

        /// The document model installs a router that forwards notices to the object's document;
        /// tests install an observer. Each setter returns the one it replaces; neither is owned.
        static INdbDataChangeObserver* SetDocumentRouter(INdbDataChangeObserver* pRouter);
        /// Sets the observer.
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
