#include "DbObjectUtils.h"

#include "IDbObject.h"
#include "NdbClassSchema.h"
#include "NdbObject.h"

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

        class BuiltInCloneBehavior final : public IDbObjectCloneBehavior
        {
        public:
            OwnerPtr<IDbObject> Clone(const IDbObject&) const override { return OwnerPtr<IDbObject>(); }
        };

        class BuiltInSerializationBehavior final : public IDbObjectSerializationBehavior
        {
        public:
            bool IsSchematic() const override { return true; }
        };
    }

    const IDbObjectCloneBehavior* DbObjectUtils::GetBuiltInCloneBehavior(const IObject* pObject)
    {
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
        return pSchema ? pSchema->GetClassId().GetGuid() : GuidUtils::GetInvalid();
    }
}
