#include "OwnerPtr.h"

#include <cstdint>

namespace varo
{
    // Made before any code runs (a constant initializer: the check below does not compile
    // otherwise), so that an owner made while another library starts up finds it whole.
    NullOwnerPtrDeleter g_nullOwnerPtrDeleter;
    namespace
    {
        [[maybe_unused]] constexpr NullOwnerPtrDeleter kNullDeleterIsConstant{};
    }

    namespace detail
    {
        namespace
        {
            struct CastCacheEntry
            {
                CastCacheKey key{nullptr, nullptr, 0};
                std::ptrdiff_t delta = 0;
                bool found = false;
            };
            // A program casts between a few dozen type pairs; a collision only costs a
            // dynamic_cast. Entries name types by the address of their type_info, which stays
            // valid while the module defining the type is loaded: the modules of this code base
            // register their classes when they load and stay loaded.
            constexpr size_t kCastCacheSize = 64;
            thread_local CastCacheEntry t_castCache[kCastCacheSize];

            CastCacheEntry& EntryFor(const CastCacheKey& key)
            {
                const size_t hash = reinterpret_cast<uintptr_t>(key.pDynamicType) / 8 * 31 +
                                    reinterpret_cast<uintptr_t>(key.pTarget) / 8 * 17 +
                                    static_cast<size_t>(key.sourceOffset);
                return t_castCache[hash % kCastCacheSize];
            }
        }

        bool LookUpCast(const CastCacheKey& key, std::ptrdiff_t& delta, bool& found)
        {
            const CastCacheEntry& entry = EntryFor(key);
            if (entry.key.pDynamicType != key.pDynamicType || entry.key.pTarget != key.pTarget ||
                entry.key.sourceOffset != key.sourceOffset)
                return false;
            delta = entry.delta;
            found = entry.found;
            return true;
        }

        void RememberCast(const CastCacheKey& key, std::ptrdiff_t delta, bool found)
        {
            CastCacheEntry& entry = EntryFor(key);
            entry.key = key;
            entry.delta = delta;
            entry.found = found;
        }
    }
}
