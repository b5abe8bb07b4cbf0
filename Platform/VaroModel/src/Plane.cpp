/*
 * Implements the plane value: IPlane's Create makes a Plane from an origin and a normal and hands
 * it out as the interface, while type queries are answered for IPlane first and then by
 * NdbObjectSchematic.
 */
#include "Plane.h"
#include "DevServiceMacros.h"

#include "UniqueString.h"
#include "VaroModelModule.h"

namespace varo
{
    const char* IPlane::ClassType()
    {
        static const char* const s_classType = UniqueString::Find("varo::IPlane", true);
        return s_classType;
    }

    const ClassId& IPlane::GetClassId()
    {
        static const ClassId s_classId(L"9C2E4B71 - 5D38 - 4A6F - 8E12 - 3B7D0A9C64E5");
        return s_classId;
    }

    OwnerPtr<IPlane> IPlane::Create(const Vector3d& origin, const Vector3d& normal)
    try
    {
        return OwnerPtr<IPlane>(new Plane(origin, normal));
    }
    catch (...)
    {
        // An exception ends here as an empty pointer, so callers test the result.
        VARO_DEBUG_WARN_OUT_OF_MEMORY();
        return {};
    }

    IPlane::~IPlane() = default;

    const void* IPlane::QueryObject(const char* classType) const
    {
        if (!classType)
            return nullptr;
        if (classType == ClassType())
            return this;
        return NdbObjectSchematic::QueryObject(classType);
    }

    VARO_MODEL_DEFINE_DB_CLASS(Plane)

    Plane::Plane() = default;

    Plane::Plane(const Vector3d& origin, const Vector3d& normal)
    {
        // Taken as given: a normal of (0, 0, 2) is not scaled to unit length here.
        m_Origin = origin;
        m_Normal = normal;
    }

    Plane::~Plane() = default;

    // Unlike Create, this lets a failed allocation throw.
    OwnerPtr<IPlane> Plane::Clone() const { return OwnerPtr<IPlane>(new Plane(m_Origin, m_Normal)); }
}
