#pragma once

#include "IGraphicsNode.h"
#include "NdbClassSchema.h"
#include "OwnerPtr.h"
#include "VaroModelExport.h"

#include <string>

namespace varo
{
    /// The root of an element's graphics tree (see IGraphicsNode). Records own one through an
    /// OwnerPtr<IGraphicsElementShape> property, which the database keeps as an owned IDbObject.
    class VARO_MODEL_API IGraphicsElementShape : public IGraphicsNode
    {
    public:
        /// The interned class type text of this class, for QueryObject and QueryObjectAs.
        static const char* ClassType();

        /// A shape with invalid ids, no polyline and no children. Empty, with a debug warning, when
        /// the memory runs out: check it before use.
        static OwnerPtr<IGraphicsElementShape> Create();
        ~IGraphicsElementShape() override;

    protected:
        IGraphicsElementShape() noexcept = default;
        /// A copy of the other object.
        IGraphicsElementShape(const IGraphicsElementShape&) noexcept = default;
        /// Copies the content of the other object.
        IGraphicsElementShape& operator=(const IGraphicsElementShape&) noexcept = default;
    };

    template <>
    struct NdbTypeNameOf<IGraphicsElementShape>
    {
        static std::wstring Get() { return L"IGraphicsElementShape"; }
    };
}
