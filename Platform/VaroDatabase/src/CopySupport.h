#pragma once
// Private to the engine's sources: what extraction, copy and the id utilities share when they
// walk objects through their class schemas.

#include "NdbClassSchema.h"
#include "NdbObject.h"
#include "NdbObjectContainer.h"

namespace varo
{
    namespace detail
    {
        // Counts how deeply one thread has recursed into an operation that walks objects
        // (object inside object, owned object, container element). The walks re-enter through
        // public calls (containers call back into the engine), so the count lives per thread,
        // not per call chain. A guard whose Exceeded() is true must return without recursing.
        class NdbRecursionGuard
        {
        public:
            NdbRecursionGuard(unsigned& depth, unsigned limit) : m_depth(depth) { m_exceeded = ++m_depth > limit; }
            ~NdbRecursionGuard() { --m_depth; }
            NdbRecursionGuard(const NdbRecursionGuard&) = delete;
            NdbRecursionGuard& operator=(const NdbRecursionGuard&) = delete;
            bool Exceeded() const { return m_exceeded; }

        private:
            unsigned& m_depth;
            bool m_exceeded;
        };

        // The object a by-value / owned / container property member holds, seen as the type the
        // walk needs; null when the property has no type ops or the member is not of that kind.
        template <class T> T* PropertyObjectAs(const NdbPropertySchema& property, void* pMember)
        {
            const NdbPropertyTypeOps* pOps = property.GetTypeOps();
            if (!pOps || !pOps->getObject || !pMember)
                return nullptr;
            return QueryObjectAs<T>(pOps->getObject(pMember));
        }

        inline IDbObject* PropertyDbObject(const NdbPropertySchema& property, void* pMember)
        {
            const NdbPropertyTypeOps* pOps = property.GetTypeOps();
            if (!pOps || !pOps->getDbObject || !pMember)
                return nullptr;
            return pOps->getDbObject(pMember);
        }
    } // namespace detail
} // namespace varo
