/*
 * Deep-copies a database object by walking the properties its class schema declares. CopyObject
 * turns away null and hands over to CopyAny, which clones a container directly and otherwise
 * creates an empty object of the same class and lets CopyProperties fill it. CopyProperties goes
 * back into CopyAny for objects held by owning pointers, so the two recurse down the ownership
 * tree and share one depth counter. A property that cannot be copied is logged and skipped, so the
 * result may be incomplete without the whole copy failing.
 */
#include "NdbObjectCopyUtils.h"

#include "CopySupport.h"
#include "DbObjectUtils.h"
#include "DevServiceMacros.h"
#include "IDbObject.h"
#include "NdbClassSchema.h"
#include "NdbDataInterface.h"
#include "NdbObject.h"
#include "NdbObjectContainer.h"

#include <cstring>
#include <string>
#include <vector>

namespace varo
{
    namespace
    {
        // Owning pointers form trees, so a copy cannot recurse forever on a sound object; the
        // limit keeps a broken object graph from exhausting the stack.
        constexpr unsigned kMaxCopyDepth = 256;
        // One counter per thread, so copies running on different threads do not add to each
        // other's depth. The guards in CopyAny and CopyProperties all use it, so nesting through
        // embedded objects, containers and owning pointers adds up against the same limit.
        thread_local unsigned t_copyDepth = 0;

        // Declared ahead because CopyProperties and CopyAny call each other.
        OwnerPtr<NdbObject> CopyAny(const NdbObject& source);

        // Copies every declared property of source into target, which is of the same class.
        void CopyProperties(const NdbObject& source, NdbObject& target)
        {
            // The source's schema is used to address members in both objects. That is why callers
            // compare the class schemas before they call this.
            const NdbClassSchema* pSchema = source.GetClassSchema();
            if (!pSchema)
                return;
            const std::vector<const NdbPropertySchema*>& properties = pSchema->GetAllPropertySchemas();
            for (const NdbPropertySchema* pProperty : properties)
            {
                const void* pFrom = NdbDataInterface::GetPropertyMember(&source, *pProperty);
                void* pTo = NdbDataInterface::GetPropertyMember(&target, *pProperty);
                if (!pFrom || !pTo)
                    continue;
                // The type ops take mutable members; the source is only read.
                void* pFromMutable = const_cast<void*>(pFrom);
                const NdbPropertyTypeOps* pOps = pProperty->GetTypeOps();
                switch (pProperty->GetSchemaType())
                {
                // A raw byte copy is enough for plain values. For a raw pointer it means that
                // source and copy refer to the same element afterwards.
                case NdbPropertySchemaType::Value:
                case NdbPropertySchemaType::RawPointer: // element pointers are not owned: copied as they are
                    std::memcpy(pTo, pFrom, pProperty->GetValueSize());
                    break;
                case NdbPropertySchemaType::ElementId:
                    *static_cast<ElementId*>(pTo) = *static_cast<const ElementId*>(pFrom);
                    break;
                // Strings need real assignment: copying their bytes would leave two strings owning
                // one buffer, to be freed twice.
                case NdbPropertySchemaType::WString:
                    *static_cast<std::wstring*>(pTo) = *static_cast<const std::wstring*>(pFrom);
                    break;
                // The nested object is a member that already exists on both sides, so it is filled
                // in place instead of being created. The schemas must match, since CopyProperties
                // would otherwise reach into the target with another class's layout.
                case NdbPropertySchemaType::SchematicObject:
                {
                    NdbObjectSchematic* pFromObject =
                        detail::PropertyObjectAs<NdbObjectSchematic>(*pProperty, pFromMutable);
                    NdbObjectSchematic* pToObject = detail::PropertyObjectAs<NdbObjectSchematic>(*pProperty, pTo);
                    if (!pFromObject || !pToObject || pFromObject->GetClassSchema() != pToObject->GetClassSchema())
                    {
                        VARO_DEBUG_WARN(L"无法复制属性" + pProperty->GetName());
                        // Leaves the switch, not the loop: the remaining properties are still
                        // copied.
                        break;
                    }
                    detail::NdbRecursionGuard guard(t_copyDepth, kMaxCopyDepth);
                    if (guard.Exceeded())
                    {
                        VARO_DEBUG_WARN(L"对象嵌套过深，停止复制");
                        break;
                    }
                    CopyProperties(*pFromObject, *pToObject);
                    // Called once the nested object is filled. The outer object gets its own
                    // OnCloned later, after all its properties, so inner objects are notified
                    // before the one that contains them.
                    pToObject->OnCloned();
                    break;
                }
                case NdbPropertySchemaType::CloneableObject:
                {
                    NdbObjectCloneable* pFromObject =
                        detail::PropertyObjectAs<NdbObjectCloneable>(*pProperty, pFromMutable);
                    NdbObjectCloneable* pToObject = detail::PropertyObjectAs<NdbObjectCloneable>(*pProperty, pTo);
                    // The null tests come first, so AssignFrom runs only with both objects
                    // present; its false result is reported like a missing object.
                    if (!pFromObject || !pToObject || !pToObject->AssignFrom(*pFromObject))
                        VARO_DEBUG_WARN(L"无法复制属性" + pProperty->GetName());
                    break;
                }
                case NdbPropertySchemaType::OwnerPtr:
                case NdbPropertySchemaType::OwnerPtrToIDbObject:
                {
                    // Every operation used below is checked before the reset, so a property
                    // without full support keeps the value the target was created with.
                    if (!pOps || !pOps->getObject || !pOps->getDbObject || !pOps->adoptObject || !pOps->adoptDbObject ||
                        !pOps->reset)
                    {
                        VARO_DEBUG_WARN(L"无法复制属性" + pProperty->GetName());
                        break;
                    }
                    // The new object may hold a default object of its own; the copy replaces it.
                    pOps->reset(pTo);
                    // The owned object is looked at in two ways, and the NdbObject view wins when
                    // there is one. If both are null the source owns nothing, and the target stays
                    // reset without a warning.
                    const NdbObject* pOwned = pOps->getObject(pFromMutable);
                    const IDbObject* pOwnedDbObject = pOps->getDbObject(pFromMutable);
                    if (pOwned)
                    {
                        // CopyAny returns an empty pointer on failure. The target has been reset
                        // by then, so it does not fall back to its default object.
                        OwnerPtr<NdbObject> copy = CopyAny(*pOwned);
                        if (!copy || !pOps->adoptObject(pTo, copy))
                            VARO_DEBUG_WARN(L"无法复制属性" + pProperty->GetName() + L"持有的对象");
                    }
                    else if (pOwnedDbObject)
                    {
                        // Not a database object: it copies itself through its clone behaviour.
                        const IDbObjectCloneBehavior* pBehavior = pOwnedDbObject->GetCloneBehavior();
                        OwnerPtr<IDbObject> copy =
                            pBehavior ? pBehavior->Clone(*pOwnedDbObject) : OwnerPtr<IDbObject>();
                        if (!copy || !pOps->adoptDbObject(pTo, copy))
                            VARO_DEBUG_WARN(L"无法复制属性" + pProperty->GetName() + L"持有的对象");
                    }
                    break;
                }
                case NdbPropertySchemaType::Vector:
                case NdbPropertySchemaType::Map:
                {
                    NdbObjectContainer* pFromContainer =
                        detail::PropertyObjectAs<NdbObjectContainer>(*pProperty, pFromMutable);
                    NdbObjectContainer* pToContainer = detail::PropertyObjectAs<NdbObjectContainer>(*pProperty, pTo);
                    if (!pFromContainer || !pToContainer)
                    {
                        VARO_DEBUG_WARN(L"无法复制属性" + pProperty->GetName());
                        break;
                    }
                    detail::NdbRecursionGuard guard(t_copyDepth, kMaxCopyDepth);
                    if (guard.Exceeded())
                    {
                        VARO_DEBUG_WARN(L"对象嵌套过深，停止复制");
                        break;
                    }
                    // The container is a member of the target and cannot be exchanged for the new
                    // one that Clone returns, so the clone's contents are moved into it.
                    pToContainer->MoveFrom(pFromContainer->Clone());
                    break;
                }
                default:
                    VARO_DEBUG_WARN(L"不支持复制的属性类型：" +
                                    NdbPropertyUtils::SchemaTypeAsWString(pProperty->GetSchemaType()));
                    break;
                }
            }
        }

        // A schematic object through its schema; a container through its own Clone.
        OwnerPtr<NdbObject> CopyAny(const NdbObject& source)
        {
            // Counts this level before anything is created, so a chain that is too deep ends in an
            // empty result, which the owning property reports in turn.
            detail::NdbRecursionGuard guard(t_copyDepth, kMaxCopyDepth);
            if (guard.Exceeded())
            {
                VARO_DEBUG_WARN(L"对象嵌套过深，停止复制");
                return OwnerPtr<NdbObject>();
            }
            // Tested before the schema, so a container never takes the create-and-fill path below.
            if (const NdbObjectContainer* pContainer = QueryObjectAs<NdbObjectContainer>(&source))
                return pContainer->Clone();
            const NdbClassSchema* pSchema = source.GetClassSchema();
            if (!pSchema)
            {
                VARO_DEBUG_WARN(L"对象没有类模式，无法复制");
                return OwnerPtr<NdbObject>();
            }
            OwnerPtr<NdbObject> copy = pSchema->CreateObject();
            if (!copy)
            {
                VARO_DEBUG_WARN(L"类" + pSchema->GetClassName() + L"没有创建函数，无法复制");
                return OwnerPtr<NdbObject>();
            }
            // CopyProperties addresses the new object through pSchema, so an object of another
            // class would have the wrong memory written.
            if (copy->GetClassSchema() != pSchema)
            {
                VARO_DEBUG_WARN(L"类" + pSchema->GetClassName() + L"的创建函数创建了别的类");
                return OwnerPtr<NdbObject>();
            }
            CopyProperties(source, *copy);
            if (NdbObjectSchematic* pSchematic = QueryObjectAs<NdbObjectSchematic>(copy.get()))
                pSchematic->OnCloned();
            return copy;
        }
    } // namespace

    // An empty result means either null input or a failed copy of the top object. Failures further
    // down only show up as warnings in the log.
    OwnerPtr<NdbObject> NdbObjectCopyUtils::CopyObject(const NdbObject* pObject)
    {
        if (!pObject)
            return OwnerPtr<NdbObject>();
        return CopyAny(*pObject);
    }
} // namespace varo
