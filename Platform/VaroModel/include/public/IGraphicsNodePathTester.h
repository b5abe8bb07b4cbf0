#pragma once

#include "VaroModelExport.h"

#include <vector>

namespace varo
{
    class IGraphicsNode;

    /// The nodes from the root of a walk down to a node without children, root first.
    using GraphicsNodePath = std::vector<const IGraphicsNode*>;

    /// Decides which paths of a graphics node tree a node path collector (IGraphicsNodePathCollector)
    /// hands to its processor.
    class VARO_MODEL_API IGraphicsNodePathTester
    {
    public:
        /// The interned class type text of this class, for QueryObject and QueryObjectAs.
        static const char* ClassType();
        virtual ~IGraphicsNodePathTester();

        /// This object for its class type text; null otherwise.
        virtual const void* QueryObject(const char* classType) const;

        /// Whether the nodes of path are to be processed.
        virtual bool TestPath(const GraphicsNodePath& path) = 0;

    protected:
        IGraphicsNodePathTester() = default;
        /// A copy of the other object.
        IGraphicsNodePathTester(const IGraphicsNodePathTester&) = default;
        /// Copies the content of the other object.
        IGraphicsNodePathTester& operator=(const IGraphicsNodePathTester&) = default;
    };
}
