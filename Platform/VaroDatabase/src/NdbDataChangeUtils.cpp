/*
 * Passes each data change notice on to the registered observers: first the document router, then
 * the single observer, then the added ones. The router and the observer each occupy one slot that
 * is swapped whole, while added observers share a bounded set of slots.
 */
#include "NdbDataChangeUtils.h"

#include "ListenerSlots.h"

#include <atomic>

namespace varo
{
    INdbDataChangeObserver::~INdbDataChangeObserver() = default;

    namespace
    {
        std::atomic<INdbDataChangeObserver*> g_pRouter{nullptr};
        std::atomic<INdbDataChangeObserver*> g_pObserver{nullptr};
        ListenerSlots<INdbDataChangeObserver, NdbDataChangeUtils::kMaxAddedObservers> g_addedObservers;

        template <class F>
        void Forward(F f)
        {
            // The slot is read once into a local, so the test and the call use the same pointer
            // even when another thread swaps the slot in between.
            if (INdbDataChangeObserver* p = g_pRouter.load())
                f(*p);
            if (INdbDataChangeObserver* p = g_pObserver.load())
                f(*p);
            g_addedObservers.ForEach(f);
        }
    }

    bool NdbDataChangeUtils::ValidatePropertyChange(NdbObject* pObject)
    {
        // Observers are only told of the change; nothing they answer is collected, and the result
        // is true regardless.
        Forward([&](INdbDataChangeObserver& o) { o.OnValidatePropertyChange(pObject); });
        return true;
    }

    void NdbDataChangeUtils::NotifyElementPreChange(NdbObject* pObject)
    {
        Forward([&](INdbDataChangeObserver& o) { o.OnPreChange(pObject); });
    }

    void NdbDataChangeUtils::NotifyElementPostChange(NdbObject* pObject)
    {
        Forward([&](INdbDataChangeObserver& o) { o.OnPostChange(pObject); });
    }

    INdbDataChangeObserver* NdbDataChangeUtils::SetDocumentRouter(INdbDataChangeObserver* pRouter)
    {
        // The previous router is returned so that the caller can put it back later; passing null
        // empties the slot.
        return g_pRouter.exchange(pRouter);
    }

    INdbDataChangeObserver* NdbDataChangeUtils::SetObserver(INdbDataChangeObserver* pObserver)
    {
        return g_pObserver.exchange(pObserver);
    }

    bool NdbDataChangeUtils::AddObserver(INdbDataChangeObserver* pObserver)
    {
        return g_addedObservers.Add(pObserver);
    }

    bool NdbDataChangeUtils::RemoveObserver(INdbDataChangeObserver* pObserver)
    {
        return g_addedObservers.Remove(pObserver);
    }
}
