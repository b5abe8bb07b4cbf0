#pragma once

#include "OwnerPtr.h"
#include "VaroModelExport.h"

#include <cstddef>

namespace varo
{
    class IDocument;
    class IGraphicsNode;
    class IGraphicsNodePathTester;
    class IGraphicsNodeProcessor;

    /// Walks the paths of a graphics node tree: every path from the root to a node without children
    /// is shown to a tester, and every node of an accepted path reaches a processor once. The walk is
    /// depth-first, children in order, without recursion, so a tree of any depth (one that came from
    /// another process) is walked on a fixed amount of stack.
    class VARO_MODEL_API IGraphicsNodePathCollector
    {
    public:
        /// A collector over the tree under pRootNode, which must outlive it; pDocument (may be
        /// null) is the document the tree's ids belong to. Empty, with a debug warning, for a null
        /// root or when the memory runs out.
        static OwnerPtr<IGraphicsNodePathCollector> Create(IDocument* pDocument, IGraphicsNode* pRootNode);
        virtual ~IGraphicsNodePathCollector();

        /// The document.
        virtual IDocument* GetDocument() const = 0;
        /// Tests every path; each node of an accepted path is processed once, the first time an
        /// accepted path reaches it, ancestors before descendants. Returns the number of accepted
        /// paths.
        virtual size_t Run(IGraphicsNodePathTester& tester, IGraphicsNodeProcessor& processor) = 0;

    protected:
        IGraphicsNodePathCollector() = default;
        /// A copy of the other object.
        IGraphicsNodePathCollector(const IGraphicsNodePathCollector&) = default;
        /// Copies the content of the other object.
        IGraphicsNodePathCollector& operator=(const IGraphicsNodePathCollector&) = default;
    };
}
