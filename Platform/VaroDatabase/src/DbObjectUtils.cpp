/*
 * Supplies the built-in clone and serialization behaviors for objects that are NdbObjects, and
 * reads an object's class GUID from its class schema. The three lookups go through AsNdbObject, so
 * a null pointer and an object of another kind get the same answer: no behavior, or the invalid
 * GUID.
 */
#include "DbObjectUtils.h"

#include "DevServiceMacros.h"
#include "IDbObject.h"
#include "NdbClassSchema.h"
#include "NdbObject.h"
#include "NdbObjectCopyUtils.h"

namespace varo
{
    IDbObjectCloneBehavior::~IDbObjectCloneBehavior() = default;
    IDbObjectSerializationBehavior::~IDbObjectSerializationBehavior() = default;

    namespace
    {
        const NdbObject* AsNdbObject(const IObject* pObject)
        {
            return pObject ? QueryObjectAs<NdbObject>(pObject) : nullptr;
        }

        // Copies a database object through its class schema and hands the copy back as IDbObject.
        class BuiltInCloneBehavior final : public IDbObjectCloneBehavior
        {
        public:
            OwnerPtr<IDbObject> Clone(const IDbObject& object) const override
            {
                // An object that is not an NdbObject gives a warning and an empty pointer, so
                // callers have to check the result.
                const NdbObject* pNdb = QueryObjectAs<NdbObject>(&object);
                if (!pNdb)
                {
                    VARO_DEBUG_WARN(L"只有NdbObject才能用内置的克隆方式复制");
                    return OwnerPtr<IDbObject>();
                }
                OwnerPtr<NdbObject> copy = NdbObjectCopyUtils::CopyObject(pNdb);
                OwnerPtr<IDbObject> result = TransferOwnershipCast<IDbObject>(copy);
                // A successful cast moves ownership out of copy. If copy still holds the object,
                // the cast failed: result is empty and the object is destroyed on return.
                if (copy)
                    VARO_DEBUG_WARN(L"复制出的对象不是IDbObject");
                return result;
            }
        };

        class BuiltInSerializationBehavior final : public IDbObjectSerializationBehavior
        {
        public:
            bool IsSchematic() const override { return true; }
        };
    } // namespace

    const IDbObjectCloneBehavior* DbObjectUtils::GetBuiltInCloneBehavior(const IObject* pObject)
    {
        // One instance without state serves every caller; the pointer handed out is not the
        // caller's to delete.
        static const BuiltInCloneBehavior s_behavior;
        return AsNdbObject(pObject) ? &s_behavior : nullptr;
    }

    const IDbObjectSerializationBehavior* DbObjectUtils::GetBuiltInSerializationBehavior(const IObject* pObject)
    {
        static const BuiltInSerializationBehavior s_behavior;
        return AsNdbObject(pObject) ? &s_behavior : nullptr;
    }

    GUID DbObjectUtils::GetClassGuidThroughBuiltInMethod(const IObject* pObject)
    {
        const NdbObject* pNdb = AsNdbObject(pObject);
        const NdbClassSchema* pSchema = pNdb ? pNdb->GetClassSchema() : nullptr;
        // An NdbObject without a class schema also gets the invalid GUID.
        return pSchema ? pSchema->GetClassId().GetGuid() : GuidUtils::GetInvalid();
    }
} // namespace varo
