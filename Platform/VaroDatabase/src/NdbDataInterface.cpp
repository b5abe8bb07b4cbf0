/*
 * Walks the members of an object through its class schema, to collect, replace or detect element
 * ids and to gather module groups. The public functions check their arguments and hand over to
 * recursive walkers, which get a member's address from GetPropertyMember and then branch on the
 * property's schema kind. Nested schematic objects are walked here, while containers and
 * cloneables do the work for their own contents through calls on them. The walkers share one depth
 * count per thread, so mixed nesting counts against a single limit.
 */
#include "NdbDataInterface.h"

#include "CopySupport.h"
#include "DevServiceMacros.h"
#include "IDbObject.h"
#include "NdbClassSchema.h"
#include "NdbObject.h"
#include "NdbObjectContainer.h"

#include <vector>

namespace varo
{
    namespace
    {
        // In-memory objects form trees through owning pointers, which cannot be cyclic; the limit
        // only keeps a broken object graph from exhausting the stack.
        constexpr unsigned kMaxWalkDepth = 256;
        // Kept per thread, so walks running on different threads do not use up each other's depth.
        thread_local unsigned t_walkDepth = 0;

        // Tests the guard but does not own it: the caller keeps the guard as a local variable, so
        // that its level lasts for the whole visit of the object.
        bool EnterLevel(detail::NdbRecursionGuard& guard)
        {
            if (!guard.Exceeded())
                return true;
            VARO_DEBUG_WARN(L"对象嵌套过深，停止遍历");
            return false;
        }

        // The properties of an object's class (none without a schema).
        const std::vector<const NdbPropertySchema*>& PropertiesOf(const NdbObject& object)
        {
            // Static because the function returns a reference, which has to outlive the call.
            static const std::vector<const NdbPropertySchema*> s_none;
            const NdbClassSchema* pSchema = object.GetClassSchema();
            return pSchema ? pSchema->GetAllPropertySchemas() : s_none;
        }

        // The object held by an owning-pointer member, as a database object (null when empty or
        // when a kind-9 object is not a database object).
        NdbObject* OwnedNdbObject(const NdbPropertySchema& property, void* pMember)
        {
            const NdbPropertyTypeOps* pOps = property.GetTypeOps();
            return pOps && pOps->getObject ? pOps->getObject(pMember) : nullptr;
        }

        // Depth-first walk that adds valid ids to the set. While it is inside a member, path holds
        // the names leading to it: an id member "b" of a nested object in member "a" is recorded
        // as the caller's path followed by "a", "b".
        void ReportIds(const NdbObject& object, NdbElementIdSet& ids, NdbElementIdPaths* paths,
                       std::vector<std::wstring>* path)
        {
            detail::NdbRecursionGuard guard(t_walkDepth, kMaxWalkDepth);
            if (!EnterLevel(guard))
                return;
            for (const NdbPropertySchema* pProperty : PropertiesOf(object))
            {
                const NdbPropertySchemaType kind = pProperty->GetSchemaType();
                // Kinds left out here hold no element id of their own. The switch below relies on
                // this filter: whatever passes it without a case of its own is handled as a
                // container, so a new kind needs a case as well as an entry here.
                if (kind != NdbPropertySchemaType::ElementId && kind != NdbPropertySchemaType::SchematicObject &&
                    kind != NdbPropertySchemaType::CloneableObject && kind != NdbPropertySchemaType::OwnerPtr &&
                    kind != NdbPropertySchemaType::OwnerPtrToIDbObject && kind != NdbPropertySchemaType::Vector &&
                    kind != NdbPropertySchemaType::Map)
                    continue;
                // The walk only reads; the member accessors take mutable members.
                void* pMember = const_cast<void*>(NdbDataInterface::GetPropertyMember(&object, *pProperty));
                // Both skips come before the name is pushed, so a skipped member leaves the path
                // untouched.
                if (!pMember)
                    continue;
                if (path)
                    path->push_back(pProperty->GetName());
                switch (kind)
                {
                case NdbPropertySchemaType::ElementId:
                {
                    const ElementId id = *static_cast<const ElementId*>(pMember);
                    // Invalid ids refer to no element and are left out of the set and the paths.
                    if (id.IsValid())
                    {
                        ids.insert(id);
                        if (paths && path)
                            paths->emplace(id, *path); // the first path recorded for an id stays
                    }
                    break;
                }
                case NdbPropertySchemaType::SchematicObject:
                case NdbPropertySchemaType::OwnerPtr:
                    if (NdbObjectSchematic* pNested =
                            QueryObjectAs<NdbObjectSchematic>(OwnedNdbObject(*pProperty, pMember)))
                        ReportIds(*pNested, ids, paths, path);
                    break;
                case NdbPropertySchemaType::OwnerPtrToIDbObject:
                {
                    NdbObject* pOwned = OwnedNdbObject(*pProperty, pMember);
                    if (NdbObjectSchematic* pNested = QueryObjectAs<NdbObjectSchematic>(pOwned))
                        ReportIds(*pNested, ids, paths, path);
                    else if (NdbObjectCloneable* pCloneable = QueryObjectAs<NdbObjectCloneable>(pOwned))
                        pCloneable->ReportElementIds(&ids, nullptr, nullptr);
                    break;
                }
                case NdbPropertySchemaType::CloneableObject:
                    if (NdbObjectCloneable* pCloneable =
                            detail::PropertyObjectAs<NdbObjectCloneable>(*pProperty, pMember))
                        pCloneable->ReportElementIds(&ids, paths, path);
                    break;
                // Vector and Map are the kinds that arrive here, given the filter above.
                default: // containers
                    if (NdbObjectContainer* pContainer =
                            detail::PropertyObjectAs<NdbObjectContainer>(*pProperty, pMember))
                        pContainer->ReportElementIds(&ids, paths, path);
                    break;
                }
                // Undoes the push above. The cases leave the switch with break and not with
                // return, so that this line is reached and the next property starts from the
                // parent's path.
                if (path)
                    path->pop_back();
            }
        }

        // Changes ids in place. An id member is looked up once by its old value, so replacements
        // do not chain: with 1 to 2 and 2 to 3 in the map, a member holding 1 becomes 2 and not 3.
        void ReplaceIds(NdbObject& object, const NdbElementIdReplacements& replacements)
        {
            detail::NdbRecursionGuard guard(t_walkDepth, kMaxWalkDepth);
            if (!EnterLevel(guard))
                return;
            for (const NdbPropertySchema* pProperty : PropertiesOf(object))
            {
                const NdbPropertySchemaType kind = pProperty->GetSchemaType();
                // This filter names the kinds to leave alone, where ReportIds names those to
                // visit. Raw pointers keep their value even if the element they point to has its
                // id replaced.
                if (kind == NdbPropertySchemaType::Value || kind == NdbPropertySchemaType::WString ||
                    kind == NdbPropertySchemaType::RawPointer)
                    continue;
                void* pMember = NdbDataInterface::GetPropertyMember(&object, *pProperty);
                if (!pMember)
                    continue;
                switch (kind)
                {
                case NdbPropertySchemaType::ElementId:
                {
                    ElementId& id = *static_cast<ElementId*>(pMember);
                    // There is no validity test as in ReportIds: an id changes if, and only if,
                    // the map has it as a key.
                    const auto found = replacements.find(id);
                    if (found != replacements.end())
                        id = found->second;
                    break;
                }
                case NdbPropertySchemaType::SchematicObject:
                case NdbPropertySchemaType::OwnerPtr:
                case NdbPropertySchemaType::OwnerPtrToIDbObject:
                {
                    // The three kinds share this branch because their type operations hand out the
                    // held object in the same way. A schematic object is walked here by its
                    // schema; a cloneable replaces its own ids.
                    NdbObject* pOwned = OwnedNdbObject(*pProperty, pMember);
                    if (NdbObjectSchematic* pNested = QueryObjectAs<NdbObjectSchematic>(pOwned))
                        ReplaceIds(*pNested, replacements);
                    else if (NdbObjectCloneable* pCloneable = QueryObjectAs<NdbObjectCloneable>(pOwned))
                        pCloneable->ReplaceElementIds(replacements);
                    break;
                }
                case NdbPropertySchemaType::CloneableObject:
                    if (NdbObjectCloneable* pCloneable =
                            detail::PropertyObjectAs<NdbObjectCloneable>(*pProperty, pMember))
                        pCloneable->ReplaceElementIds(replacements);
                    break;
                case NdbPropertySchemaType::Vector:
                case NdbPropertySchemaType::Map:
                    if (NdbObjectContainer* pContainer =
                            detail::PropertyObjectAs<NdbObjectContainer>(*pProperty, pMember))
                        pContainer->ReplaceElementIds(replacements);
                    break;
                // Reached by a kind that neither the filter nor a case names; its member stays as
                // it is.
                default:
                    break;
                }
            }
        }

        // Tells whether the object may hold ids, stopping at the first property that says so. The
        // answer leans towards true, so true does not promise that ReportIds would find an id.
        bool Detect(const NdbObject& object)
        {
            detail::NdbRecursionGuard guard(t_walkDepth, kMaxWalkDepth);
            if (!EnterLevel(guard))
                return false;
            for (const NdbPropertySchema* pProperty : PropertiesOf(object))
            {
                switch (pProperty->GetSchemaType())
                {
                // The declaration is enough: the stored id is not read, so a member with an
                // invalid id counts too.
                case NdbPropertySchemaType::ElementId:
                    return true;
                case NdbPropertySchemaType::SchematicObject:
                {
                    void* pMember = const_cast<void*>(NdbDataInterface::GetPropertyMember(&object, *pProperty));
                    NdbObjectSchematic* pNested = detail::PropertyObjectAs<NdbObjectSchematic>(*pProperty, pMember);
                    // A nested object without id properties does not end the search; the remaining
                    // properties are still tried.
                    if (pNested && Detect(*pNested))
                        return true;
                    break;
                }
                case NdbPropertySchemaType::CloneableObject:
                    // A cloneable cannot be asked; it may hold ids.
                    return true;
                case NdbPropertySchemaType::OwnerPtr:
                case NdbPropertySchemaType::OwnerPtrToIDbObject:
                {
                    // An owned object is taken to hold ids, as the containers take theirs.
                    void* pMember = const_cast<void*>(NdbDataInterface::GetPropertyMember(&object, *pProperty));
                    // Two lookups are needed, because OwnedNdbObject gives null for an owned
                    // object that is not a database object. An empty pointer passes both and the
                    // search goes on.
                    if (detail::PropertyDbObject(*pProperty, pMember) || OwnedNdbObject(*pProperty, pMember))
                        return true;
                    break;
                }
                case NdbPropertySchemaType::Vector:
                case NdbPropertySchemaType::Map:
                {
                    void* pMember = const_cast<void*>(NdbDataInterface::GetPropertyMember(&object, *pProperty));
                    NdbObjectContainer* pContainer = detail::PropertyObjectAs<NdbObjectContainer>(*pProperty, pMember);
                    if (pContainer && pContainer->DetectElementId())
                        return true;
                    break;
                }
                default:
                    break;
                }
            }
            return false;
        }

        // Adds the module group of the object's class and those of the objects it holds. An object
        // without a schema adds nothing and its members are not visited.
        void CollectGroups(const NdbObject& object, NdbModuleGroupSet& groups)
        {
            detail::NdbRecursionGuard guard(t_walkDepth, kMaxWalkDepth);
            if (!EnterLevel(guard))
                return;
            const NdbClassSchema* pSchema = object.GetClassSchema();
            if (!pSchema)
                return;
            groups.insert(pSchema->GetModuleGroupGuid());
            for (const NdbPropertySchema* pProperty : PropertiesOf(object))
            {
                const NdbPropertySchemaType kind = pProperty->GetSchemaType();
                // Only kinds that can hold another object matter here; ids, strings and plain
                // values bring in no further class.
                if (kind != NdbPropertySchemaType::SchematicObject && kind != NdbPropertySchemaType::CloneableObject &&
                    kind != NdbPropertySchemaType::OwnerPtr && kind != NdbPropertySchemaType::OwnerPtrToIDbObject &&
                    kind != NdbPropertySchemaType::Vector && kind != NdbPropertySchemaType::Map)
                    continue;
                void* pMember = const_cast<void*>(NdbDataInterface::GetPropertyMember(&object, *pProperty));
                if (!pMember)
                    continue;
                // A container can hold many objects, so it gathers their groups itself. The other
                // kinds hold at most one, which is walked here whether it is schematic or
                // cloneable.
                if (kind == NdbPropertySchemaType::Vector || kind == NdbPropertySchemaType::Map)
                {
                    if (NdbObjectContainer* pContainer =
                            detail::PropertyObjectAs<NdbObjectContainer>(*pProperty, pMember))
                        pContainer->CollectModuleGroups(groups);
                }
                else if (NdbObject* pHeld = OwnedNdbObject(*pProperty, pMember))
                {
                    CollectGroups(*pHeld, groups);
                }
            }
        }
    } // namespace

    void* NdbDataInterface::GetPropertyMember(NdbObject* pObject, const NdbPropertySchema& property)
    {
        // The cast to const selects the other overload; without it this function would call itself
        // without end. Casting the result back is sound because the caller passed a non-const
        // object.
        return const_cast<void*>(GetPropertyMember(static_cast<const NdbObject*>(pObject), property));
    }

    // Gives the address of a member, or null when the object is null, has no schema, or the
    // property would reach past the object's end. The dynamic_cast to void finds the start of the
    // most-derived object, from which the offset counts, even where the NdbObject part lies
    // further in.
    const void* NdbDataInterface::GetPropertyMember(const NdbObject* pObject, const NdbPropertySchema& property)
    {
        const NdbClassSchema* pSchema = pObject ? pObject->GetClassSchema() : nullptr;
        if (!pSchema)
        {
            VARO_DEBUG_WARN(L"对象为空或没有类模式");
            return nullptr;
        }
        // Added in 64 bits, so two large 32-bit values cannot wrap round to a small end. With an
        // object of 48 bytes, offset 40 and size 8 end at 48 and pass; size 12 ends at 52 and is
        // refused.
        const uint64_t end = uint64_t(property.GetOffset()) + property.GetValueSize();
        if (end > pSchema->GetObjectSize())
        {
            VARO_DEBUG_WARN(L"属性" + property.GetName() + L"超出了类" + pSchema->GetClassName() + L"的大小");
            return nullptr;
        }
        // Offsets are taken with offsetof on the declaring class, which starts where the
        // most-derived object starts.
        return static_cast<const char*>(dynamic_cast<const void*>(pObject)) + property.GetOffset();
    }

    // Adds to the given set without clearing it, so one set can gather the ids of several objects.
    // Both paths and path are optional, but paths is filled only when path is given too.
    void NdbDataInterface::GetReferencedElementIds(const NdbObject* pObject, NdbElementIdSet* ids,
                                                   NdbElementIdPaths* paths, std::vector<std::wstring>* path)
    {
        // A missing set is a caller's mistake and is reported; a null object simply has no ids and
        // passes quietly.
        if (!ids)
        {
            VARO_DEBUG_WARN(L"pElementIds不应该为空");
            return;
        }
        if (!pObject)
            return;
        // The caller's path is extended while the walk goes down and is back as it was at the end.
        ReportIds(*pObject, *ids, paths, path);
    }

    void NdbDataInterface::ReplaceElementIds(NdbObject* pObject, const NdbElementIdReplacements& replacements)
    {
        // With an empty map no lookup could succeed, so the walk is saved.
        if (!pObject || replacements.empty())
            return;
        ReplaceIds(*pObject, replacements);
    }

    bool NdbDataInterface::DetectElementId(const NdbObject* pObject)
    {
        return pObject && Detect(*pObject);
    }

    // Like the id walk, this adds to what groups already holds; a null object adds nothing.
    void NdbDataInterface::CollectModuleGroupsOfNdbObject(const NdbObject* pObject, NdbModuleGroupSet& groups)
    {
        if (pObject)
            CollectGroups(*pObject, groups);
    }
} // namespace varo
