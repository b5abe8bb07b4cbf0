#pragma once

#include "ClassId.h"
#include "NdbClassSchema.h"
#include "NdbObject.h"
#include "OwnerPtr.h"
#include "Vector3d.h"
#include "VaroModelExport.h"

#include <string>

namespace varo
{
    /// A plane in space, given by a point on it (its origin) and its normal. A stored object: a record
    /// owns one through an OwnerPtr<IPlane> property, and the database stores, loads and copies it
    /// through its class schema.
    class VARO_MODEL_API IPlane : public NdbObjectSchematic
    {
    public:
        /// The interned class type text of this class, for QueryObject and QueryObjectAs.
        static const char* ClassType();
        /// The class id.
        static const ClassId& GetClassId();

        /// The normal is kept as given (not normalised). Empty, with a debug warning, when the memory
        /// runs out: check it before use.
        static OwnerPtr<IPlane> Create(const Vector3d& origin, const Vector3d& normal);
        ~IPlane() override;

        /// This object for IPlane's class type text, then NdbObjectSchematic's answers.
        const void* QueryObject(const char* classType) const override;

        /// The origin.
        virtual const Vector3d& GetOrigin() const = 0;
        /// Sets the origin.
        virtual void SetOrigin(const Vector3d& origin) = 0;
        /// The normal.
        virtual const Vector3d& GetNormal() const = 0;
        /// Sets the normal.
        virtual void SetNormal(const Vector3d& normal) = 0;

        /// A copy, owned by the caller.
        virtual OwnerPtr<IPlane> Clone() const = 0;

    protected:
        IPlane() noexcept = default;
        /// A copy of the other object.
        IPlane(const IPlane&) noexcept = default;
        /// Copies the content of the other object.
        IPlane& operator=(const IPlane&) noexcept = default;
    };

    template <>
    struct NdbTypeNameOf<IPlane>
    {
        static std::wstring Get() { return L"IPlane"; }
    };
}
