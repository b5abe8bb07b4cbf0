/*
 * Walks a tree of graphics nodes depth first and offers every path from the root to a leaf to a
 * tester; the nodes of each accepted path go to a processor, parents before children. Create
 * refuses a null root, and Run then does the whole walk on local state, so one call leaves nothing
 * behind for the next. Document and root are held as plain pointers, so the caller must keep them
 * alive.
 */
#include "IGraphicsNodePathCollector.h"

#include "DevServiceMacros.h"
#include "IGraphicsNode.h"
#include "IGraphicsNodePathTester.h"
#include "IGraphicsNodeProcessor.h"

#include <vector>

namespace varo
{
    namespace
    {
        class GraphicsNodePathCollector final : public IGraphicsNodePathCollector
        {
        public:
            GraphicsNodePathCollector(IDocument* pDocument, IGraphicsNode* pRoot) : m_pDocument(pDocument), m_pRoot(pRoot) {}

            IDocument* GetDocument() const override { return m_pDocument; }

            // An explicit stack of (node, next child) replaces recursion. The nodes processed so
            // far on the current path always form a prefix of it (an accepted path processes all
            // its nodes), so one count says which are done and each node is processed once.
            size_t Run(IGraphicsNodePathTester& tester, IGraphicsNodeProcessor& processor) override
            {
                struct Frame
                {
                    IGraphicsNode* pNode;
                    size_t nextChild;
                    bool hadChild;
                };
                std::vector<Frame> stack;
                GraphicsNodePath path;
                size_t processed = 0;
                size_t accepted = 0;
                stack.push_back({m_pRoot, 0, false});
                path.push_back(m_pRoot);
                while (!stack.empty())
                {
                    Frame& top = stack.back();
                    IGraphicsNode* pChild = nullptr;
                    // The index moves on before the child is used, so the next visit to this frame
                    // resumes at the following sibling.
                    while (!pChild && top.nextChild < top.pNode->GetChildCount())
                        pChild = top.pNode->GetChildFw(top.nextChild++);
                    if (pChild)
                    {
                        top.hadChild = true;
                        // The push may reallocate the stack and leave top dangling, so hadChild is
                        // set before it and the loop starts over to fetch top again.
                        stack.push_back({pChild, 0, false});
                        path.push_back(pChild);
                        continue;
                    }
                    // A node without (non-null) children ends a path.
                    if (!top.hadChild && tester.TestPath(path))
                    {
                        ++accepted;
                        // With a root A and accepted leaves B and C, the first path processes A
                        // and B (count 2); removing B lowers the count to 1, so the second path
                        // processes only C.
                        for (; processed < stack.size(); ++processed)
                            processor.ProcessNode(*stack[processed].pNode);
                    }
                    stack.pop_back();
                    path.pop_back();
                    if (processed > stack.size())
                        processed = stack.size();
                }
                return accepted;
            }

        private:
            IDocument* m_pDocument;
            IGraphicsNode* m_pRoot;
        };
    }

    OwnerPtr<IGraphicsNodePathCollector> IGraphicsNodePathCollector::Create(IDocument* pDocument, IGraphicsNode* pRootNode)
    {
        if (!pRootNode)
        {
            VARO_DEBUG_WARN(L"the root node is null");
            return {};
        }
        try
        {
            return OwnerPtr<IGraphicsNodePathCollector>(new GraphicsNodePathCollector(pDocument, pRootNode));
        }
        catch (...)
        {
            VARO_DEBUG_WARN_OUT_OF_MEMORY();
            return {};
        }
    }
}
