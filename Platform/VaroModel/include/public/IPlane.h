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
        static const char* ClassType();
        static const ClassId& GetClassId();

        /// The normal is kept as given (not normalised).
        static OwnerPtr<IPlane> Create(const Vector3d& origin, const Vector3d& normal);
        ~IPlane() override;

        /// This object for IPlane's class type text, then NdbObjectSchematic's answers.
        const void* QueryObject(const char* classType) const override;

        virtual const Vector3d& GetOrigin() const = 0;
        virtual void SetOrigin(const Vector3d& origin) = 0;
        virtual const Vector3d& GetNormal() const = 0;
        virtual void SetNormal(const Vector3d& normal) = 0;

        virtual OwnerPtr<IPlane> Clone() const = 0;

    protected:
        IPlane() noexcept = default;
        IPlane(const IPlane&) noexcept = default;
        IPlane& operator=(const IPlane&) noexcept = default;
    };

    template <>
    struct NdbTypeNameOf<IPlane>
    {
        static std::wstring Get() { return L"IPlane"; }
    };
}
