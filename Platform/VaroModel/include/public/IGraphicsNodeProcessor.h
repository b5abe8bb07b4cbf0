#pragma once

#include "VaroModelExport.h"

namespace varo
{
    class IGraphicsNode;

    /// Works on the nodes of the accepted paths of a node path collector (IGraphicsNodePathCollector).
    class VARO_MODEL_API IGraphicsNodeProcessor
    {
    public:
        static const char* ClassType();
        virtual ~IGraphicsNodeProcessor();

        /// This object for its class type text; null otherwise.
        virtual const void* QueryObject(const char* classType) const;

        /// May change the node's values (ids, polyline) but not add or remove children.
        virtual void ProcessNode(IGraphicsNode& node) = 0;

    protected:
        IGraphicsNodeProcessor() = default;
        IGraphicsNodeProcessor(const IGraphicsNodeProcessor&) = default;
        IGraphicsNodeProcessor& operator=(const IGraphicsNodeProcessor&) = default;
    };
}
