#pragma once

#include <atomic>
#include <cstddef>

namespace varo
{
    /// A fixed set of up to N listeners that a process-wide service calls besides its main one.
    ///
    /// Adding, removing and calling may happen on different threads without a lock: each slot is
    /// one atomic pointer, and nothing is allocated. The listeners are not owned; a listener must
    /// stay alive until it is removed and no call to it can still be running.
    template <class T, size_t N> class ListenerSlots
    {
    public:
        constexpr ListenerSlots() noexcept = default;
        ListenerSlots(const ListenerSlots&) = delete;
        ListenerSlots& operator=(const ListenerSlots&) = delete;

        /// Takes a free slot for pListener. False for null, a listener that is in the set
        /// already, or when all N slots are taken.
        bool Add(T* pListener) noexcept
        {
            if (!pListener || Contains(pListener))
                return false;
            for (std::atomic<T*>& slot : m_slots)
            {
                T* pExpected = nullptr;
                if (slot.compare_exchange_strong(pExpected, pListener))
                    return true;
            }
            return false;
        }

        /// Frees the slot of pListener. False when it is not in the set (null included).
        bool Remove(T* pListener) noexcept
        {
            if (!pListener)
                return false;
            for (std::atomic<T*>& slot : m_slots)
            {
                T* pExpected = pListener;
                if (slot.compare_exchange_strong(pExpected, nullptr))
                    return true;
            }
            return false;
        }

        /// Whether pListener is in the set.
        bool Contains(const T* pListener) const noexcept
        {
            for (const std::atomic<T*>& slot : m_slots)
            {
                if (pListener && slot.load() == pListener)
                    return true;
            }
            return false;
        }

        /// Calls f(listener) for every listener in the set, in slot order.
        template <class F> void ForEach(F&& f) const
        {
            for (const std::atomic<T*>& slot : m_slots)
            {
                if (T* p = slot.load())
                    f(*p);
            }
        }

    private:
        std::atomic<T*> m_slots[N] = {};
    };
} // namespace varo
