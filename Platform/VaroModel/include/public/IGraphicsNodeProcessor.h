#pragma once

#include "VaroModelExport.h"

namespace varo
{
    class IGraphicsNode;

    /// Works on the nodes of the accepted paths of a node path collector (IGraphicsNodePathCollector).
    class VARO_MODEL_API IGraphicsNodeProcessor
    {
    public:
        /// The interned class type text of this class, for QueryObject and QueryObjectAs.
        static const char* ClassType();
        virtual ~IGraphicsNodeProcessor();

        /// This object for its class type text; null otherwise.
        virtual const void* QueryObject(const char* classType) const;

        /// May change the node's values (ids, polyline) but not add or remove children.
        virtual void ProcessNode(IGraphicsNode& node) = 0;

    protected:
        IGraphicsNodeProcessor() = default;
        /// A copy of the other object.
        IGraphicsNodeProcessor(const IGraphicsNodeProcessor&) = default;
        /// Copies the content of the other object.
        IGraphicsNodeProcessor& operator=(const IGraphicsNodeProcessor&) = default;
    };
}
