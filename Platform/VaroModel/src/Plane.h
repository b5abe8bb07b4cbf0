/*
 * Keeps a plane's origin and normal as database properties and serves the IPlane accessors from
 * the members that the property macros generate.
 */
#pragma once
// The stored implementation of IPlane. Private to the module's sources.

#include "DataSchemaPrivate.h"
#include "IPlane.h"
#include "Vector3d.h"

namespace varo
{
    class Plane final : public IPlane
    {
        VARO_DECLARE_DB_CLASS(varo::Plane, varo::IPlane, "D41F8A26 - 73C9 - 4E5B - A0D8 - 6F2B91C3E750")
        VARO_DB_PROPERTY(Vector3d, Origin)
        VARO_DB_PROPERTY(Vector3d, Normal)
        VARO_END_DB_PROPERTIES()

    public:
        Plane();
        // Stores both values directly, without change notices.
        Plane(const Vector3d& origin, const Vector3d& normal);
        // Copying goes through Clone, which builds a new object from the two values.
        Plane(const Plane&) = delete;
        Plane& operator=(const Plane&) = delete;
        ~Plane() override;

        const Vector3d& GetOrigin() const override { return GetOrigin__(); }
        // Later changes go through the generated setter, while the constructor writes the member
        // itself.
        void SetOrigin(const Vector3d& origin) override { SetOrigin__(origin); }
        const Vector3d& GetNormal() const override { return GetNormal__(); }
        void SetNormal(const Vector3d& normal) override { SetNormal__(normal); }

        OwnerPtr<IPlane> Clone() const override;
    };
}
