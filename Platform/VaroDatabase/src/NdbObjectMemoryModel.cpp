#include "NdbObjectMemoryModel.h"

#include "DevServiceMacros.h"
#include "UniqueString.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <unordered_set>
#include <utility>
#include <vector>

namespace varo
{
    namespace
    {
        // Gives the class type strings below one address each. The QueryObject methods compare
        // addresses, not text, so callers must pass the pointer obtained from ClassType.
        const char* Intern(const char* text)
        {
            return UniqueString::Find(text, true);
        }

        // Unnamed nodes of all models point here, so a node's name pointer is never null and an
        // empty name takes no room in a model.
        const std::wstring& EmptyName()
        {
            static const std::wstring s_empty;
            return s_empty;
        }

        // Nodes are small and made by the thousand while a stream is parsed; they are carved
        // out of chunks of this size so that parsing costs a few allocations, not one per node.
        constexpr size_t kChunkSize = 16 * 1024;
        constexpr size_t kAlignment = alignof(std::max_align_t);

        // Rounds up to a multiple of the alignment, which must be a power of two for the mask to
        // work. With an alignment of 16, 20 becomes 35 & ~15 = 32, while 32 stays 32.
        constexpr size_t AlignUp(size_t size)
        {
            return (size + kAlignment - 1) & ~(kAlignment - 1);
        }
    } // namespace

    // ---- Arena ----
    struct NdbObjectMemoryModel::Impl
    {
        // One block of arena memory: the first used bytes are handed out and the rest up to size
        // is free. Single pieces are never given back.
        struct Chunk
        {
            char* pBase;
            size_t used;
            size_t size;
        };

        // The last chunk is the one that serves small requests; Allocate looks for free room in no
        // other.
        std::vector<Chunk> chunks;
        // Counts nodes ever made, so removing a child from a group does not lower it.
        size_t nodeCount = 0;
        // Chunks, child lists and names, for the loads' memory budget.
        uint64_t allocatedBytes = 0;
        // The last group node made; each group's child list links to the group made before
        // it. Group destructors free their child lists. Leaf and fixed-length nodes own nothing
        // outside the arena (their names belong to the model), so their storage is simply
        // released with the chunks. A list through the arena, not a vector, so a large model
        // costs no growing array of node pointers.
        NdbObjectMemoryModelGroupNode* pLastGroup = nullptr;
        // Node names; elements of an unordered_set never move, so nodes keep pointers to them.
        std::unordered_set<std::wstring> names;
        // Loaders name nodes from a few strings of their own (a stream's class dictionary):
        // remembering the interned copy per source string saves hashing on every node.
        struct NameCacheEntry
        {
            // Address of the caller's string, used only as a key and never read through, so the
            // caller may destroy the string.
            const std::wstring* pSource = nullptr;
            const std::wstring* pInterned = nullptr;
        };
        static constexpr size_t kNameCacheSize = 64;
        NameCacheEntry nameCache[kNameCacheSize];

        ~Impl();

        // Returns the model's own copy of a name, the same pointer for equal text. The cache is
        // tried first and the set is searched only on a miss.
        const std::wstring* Intern(const std::wstring& name)
        {
            // The slot comes from the string's address. With 8-byte pointers, address 4128 gives
            // 4128 / 8 = 516, and 516 % 64 = slot 4. Two strings that share a slot evict each
            // other, which costs a set lookup but never gives a wrong name.
            NameCacheEntry& entry = nameCache[(reinterpret_cast<uintptr_t>(&name) / sizeof(void*)) % kNameCacheSize];
            // The source may have changed since, or another string may live at its address now:
            // the content decides.
            if (entry.pSource == &name && *entry.pInterned == name)
                return entry.pInterned;
            // The insert does nothing if the text is already there, and the iterator then refers
            // to the existing copy. The byte count below rises only for new text, so a repeated
            // name is charged once.
            const auto inserted = names.insert(name);
            const std::wstring* pInterned = &*inserted.first;
            if (inserted.second)
                allocatedBytes += (name.size() + 1) * sizeof(wchar_t) + 80;
            entry.pSource = &name;
            entry.pInterned = pInterned;
            return pInterned;
        }

        // Aligned storage that lives as long as the model; null when the memory runs out or
        // the size cannot be represented.
        void* Allocate(uint64_t requested)
        {
            // AlignUp adds up to kAlignment - 1, so a request this close to the largest size_t
            // would wrap round to a small size. On 32-bit builds the test also keeps the narrowing
            // cast below from dropping bits.
            if (requested > std::numeric_limits<size_t>::max() - kAlignment)
                return nullptr;
            // A request for zero bytes is treated as one, so it still gets a valid address of its
            // own and null can only mean failure.
            const size_t size = AlignUp(static_cast<size_t>(requested ? requested : 1));
            if (!chunks.empty())
            {
                // Even a large request is served from here if it fits. Whatever does not fit leads
                // to a new chunk below.
                Chunk& current = chunks.back();
                if (current.size - current.used >= size)
                {
                    void* p = current.pBase + current.used;
                    current.used += size;
                    return p;
                }
            }
            // Large blocks get a chunk of their own, placed before the current chunk so that
            // the current one keeps serving small requests.
            const bool ownChunk = size > kChunkSize / 4;
            const size_t chunkSize = ownChunk ? size : kChunkSize;
            // Room in the list is made before the block is allocated. If the list cannot grow, the
            // exception comes while there is no block to leak, and the insertion below then cannot
            // throw. Capacity goes 16, 32, 64 and so on, and each growth is added to the byte
            // count.
            if (chunks.size() == chunks.capacity())
            {
                const size_t before = chunks.capacity();
                chunks.reserve(before ? before * 2 : 16);
                allocatedBytes += (chunks.capacity() - before) * sizeof(Chunk);
            }
            // Through operator new, so that counting replacements (tests) see the model too.
            char* pBase = static_cast<char*>(::operator new(chunkSize, std::nothrow));
            if (!pBase)
                return nullptr;
            allocatedBytes += chunkSize;
            // The first size bytes are already taken by this request, which gets the start of the
            // chunk.
            Chunk chunk{pBase, size, chunkSize};
            // With no chunk yet, a large block becomes the last one; as it is full, the next small
            // request simply opens a normal chunk after it.
            if (ownChunk && !chunks.empty())
                chunks.insert(chunks.end() - 1, chunk);
            else
                chunks.push_back(chunk);
            return pBase;
        }

        // Builds a node in arena storage, or returns null when there is none. Nobody deletes such
        // a node: group destructors are run by ~Impl, and the other nodes' destructors are not run
        // at all.
        template <typename TNode, typename... TArgs> TNode* Make(TArgs&&... args)
        {
            void* p = Allocate(sizeof(TNode));
            if (!p)
                return nullptr;
            TNode* pNode = new (p) TNode(std::forward<TArgs>(args)...);
            ++nodeCount;
            return pNode;
        }
    };

    // Children of a group node: most groups have a handful of children, which stay inline;
    // longer lists move to the heap.
    struct NdbObjectMemoryModelGroupNode::Children
    {
        // Also used as a marker: inlineCount 0 to 6 means the inline array is in use, and 7 means
        // that the items are in heapItems.
        static constexpr size_t kInline = 6;
        NdbObjectMemoryModelNode* inlineItems[kInline] = {};
        size_t inlineCount = 0;
        std::vector<NdbObjectMemoryModelNode*> heapItems;
        // The group made before this list's group in the same model (the model's list of groups).
        NdbObjectMemoryModelGroupNode* pPreviousGroup = nullptr;

        bool OnHeap() const { return inlineCount == kInline + 1; }
        size_t Size() const { return OnHeap() ? heapItems.size() : inlineCount; }
        // The address is good only until the list next changes, since PushBack can move the items
        // to the heap or to a larger heap block.
        NdbObjectMemoryModelNode** Data() { return OnHeap() ? heapItems.data() : inlineItems; }
        NdbObjectMemoryModelNode* const* Data() const { return OnHeap() ? heapItems.data() : inlineItems; }

        // The room a heap list moves to when it is full: twice what it has, so that what a
        // growth holds is known before it happens (GrowthBytes).
        static constexpr size_t kFirstHeapRoom = kInline * 2;

        size_t GrowthBytes() const
        {
            if (OnHeap())
                return heapItems.size() == heapItems.capacity() ? heapItems.capacity() * 2 * sizeof(void*) : 0;
            if (inlineCount < kInline || heapItems.capacity() >= kFirstHeapRoom)
                return 0;
            return kFirstHeapRoom * sizeof(void*);
        }

        void PushBack(NdbObjectMemoryModelNode* pNode)
        {
            if (OnHeap())
            {
                if (heapItems.size() == heapItems.capacity())
                    heapItems.reserve(heapItems.capacity() * 2);
                heapItems.push_back(pNode);
                return;
            }
            if (inlineCount < kInline)
            {
                inlineItems[inlineCount++] = pNode;
                return;
            }
            heapItems.reserve(kFirstHeapRoom);
            heapItems.assign(inlineItems, inlineItems + kInline);
            heapItems.push_back(pNode);
            inlineCount = kInline + 1;
        }

        // The index must be below Size(). A list that has moved to the heap stays there, even when
        // it shrinks to six items or fewer.
        void Erase(size_t index)
        {
            if (OnHeap())
            {
                heapItems.erase(heapItems.begin() + static_cast<std::ptrdiff_t>(index));
                return;
            }
            // Closes the gap and keeps the order. Erasing index 1 of 4 moves items 2 and 3 to
            // positions 1 and 2, then clears position 3 and leaves a count of 3.
            std::copy(inlineItems + index + 1, inlineItems + inlineCount, inlineItems + index);
            inlineItems[--inlineCount] = nullptr;
        }

        // The index of the first non-null child of that name, or Size().
        size_t Find(const std::wstring& name) const
        {
            // A plain scan that compares text. As no index by name exists, a child may be renamed
            // after it was added and is still found.
            const size_t count = Size();
            NdbObjectMemoryModelNode* const* pItems = Data();
            for (size_t i = 0; i < count; ++i)
            {
                if (pItems[i] && pItems[i]->GetName() == name)
                    return i;
            }
            return count;
        }
    };

    // ---- NdbObjectMemoryModelNode ----
    NdbObjectMemoryModelNode::NdbObjectMemoryModelNode(NdbObjectMemoryModel& model, NdbPropertySchemaType schemaType,
                                                       IntOrFloatType intOrFloatType, IntBaseType intBaseType)
        : m_pModel(&model), m_schemaType(schemaType), m_intOrFloatType(intOrFloatType), m_intBaseType(intBaseType),
          m_pName(&EmptyName())
    {
    }

    NdbObjectMemoryModelNode::~NdbObjectMemoryModelNode() = default;

    // The text is copied into the model, so the argument need not outlive the call.
    void NdbObjectMemoryModelNode::SetName(const std::wstring& name)
    {
        m_pName = m_pModel->InternName(name);
    }

    const char* NdbObjectMemoryModelNode::ClassType()
    {
        static const char* const s_classType = Intern("varo::NdbObjectMemoryModelNode");
        return s_classType;
    }

    const void* NdbObjectMemoryModelNode::QueryObject(const char* classType) const
    {
        return classType && classType == NdbObjectMemoryModelNode::ClassType() ? this : nullptr;
    }

    // Defined only here because it needs the complete Children type. It walks the groups from
    // newest to oldest through the links in their child lists.
    NdbObjectMemoryModel::Impl::~Impl()
    {
        for (NdbObjectMemoryModelGroupNode* pGroup = pLastGroup; pGroup;)
        {
            // Must be read before the destructor call, which destroys the child list that holds
            // the link.
            NdbObjectMemoryModelGroupNode* pPrevious = pGroup->m_pChildren->pPreviousGroup;
            pGroup->~NdbObjectMemoryModelGroupNode();
            pGroup = pPrevious;
        }
        // Chunks go last, since the groups and child lists destroyed above live inside them.
        for (const Chunk& chunk : chunks)
            ::operator delete(chunk.pBase);
    }

    // ---- NdbObjectMemoryModelGroupNode ----
    NdbObjectMemoryModelGroupNode::NdbObjectMemoryModelGroupNode(NdbObjectMemoryModel& model,
                                                                 NdbPropertySchemaType schemaType,
                                                                 IntOrFloatType intOrFloatType, IntBaseType intBaseType)
        : NdbObjectMemoryModelNode(model, schemaType, intOrFloatType, intBaseType), m_pChildren(nullptr)
    {
    }

    // The destructor frees the heap part of the list, if there is one. The children themselves are
    // left alone, as they belong to the model and not to the group.
    NdbObjectMemoryModelGroupNode::~NdbObjectMemoryModelGroupNode()
    {
        // The child list lives in the model's arena; only its destructor runs here.
        if (m_pChildren)
            m_pChildren->~Children();
    }

    const char* NdbObjectMemoryModelGroupNode::ClassType()
    {
        static const char* const s_classType = Intern("varo::NdbObjectMemoryModelGroupNode");
        return s_classType;
    }

    // Falls back to the base class, so a group answers to its own class type and to that of
    // NdbObjectMemoryModelNode. The leaf and fixed-length nodes do the same.
    const void* NdbObjectMemoryModelGroupNode::QueryObject(const char* classType) const
    {
        if (classType && classType == NdbObjectMemoryModelGroupNode::ClassType())
            return this;
        return NdbObjectMemoryModelNode::QueryObject(classType);
    }

    size_t NdbObjectMemoryModelGroupNode::GetChildCount() const
    {
        // The list is used without a null test here and in the methods below, which holds because
        // CreateGroupNode attaches it before it returns the group.
        return m_pChildren->Size();
    }

    // Null means either an index past the end or a null child stored at that position;
    // GetChildCount tells the two apart.
    NdbObjectMemoryModelNode* NdbObjectMemoryModelGroupNode::GetChild(size_t index) const
    {
        if (index >= m_pChildren->Size())
            return nullptr;
        return m_pChildren->Data()[index];
    }

    // With several children of one name, the first is returned. An empty name finds the first
    // unnamed child.
    NdbObjectMemoryModelNode* NdbObjectMemoryModelGroupNode::FindChild(const std::wstring& name) const
    {
        const size_t index = m_pChildren->Find(name);
        return index < m_pChildren->Size() ? m_pChildren->Data()[index] : nullptr;
    }

    // Adds at the end without looking for an equal name, so duplicates are possible; ReplaceChild
    // is the one that keeps a name single.
    void NdbObjectMemoryModelGroupNode::AppendChild(NdbObjectMemoryModelNode* pChild)
    {
        // A node of another model would dangle once that model is freed.
        if (pChild && &pChild->GetModel() != &GetModel())
        {
            VARO_DEBUG_WARN(L"子节点不属于同一个内存模型");
            return;
        }
        // Capacity shows whether the heap storage changed. It stays 0 for the first six children,
        // so nothing is reported; the seventh raises it to at least 12, or 96 bytes with 8-byte
        // pointers.
        const size_t before = m_pChildren->heapItems.capacity();
        m_pChildren->PushBack(pChild);
        const size_t after = m_pChildren->heapItems.capacity();
        if (after != before)
            GetModel().NoteHeapBytes(after * sizeof(NdbObjectMemoryModelNode*),
                                     before * sizeof(NdbObjectMemoryModelNode*));
    }

    uint64_t NdbObjectMemoryModelGroupNode::GetAppendGrowthBytes() const
    {
        return m_pChildren->GrowthBytes();
    }

    // Puts the child in the place of the first one with the same name, or appends it when there is
    // none. Replacing keeps the position and the count, so only the append has to report heap
    // growth.
    bool NdbObjectMemoryModelGroupNode::ReplaceChild(NdbObjectMemoryModelNode* pChild)
    {
        if (!pChild)
            return false;
        if (&pChild->GetModel() != &GetModel())
        {
            VARO_DEBUG_WARN(L"子节点不属于同一个内存模型");
            return false;
        }
        const size_t index = m_pChildren->Find(pChild->GetName());
        if (index < m_pChildren->Size())
            m_pChildren->Data()[index] = pChild;
        else
        {
            const size_t before = m_pChildren->heapItems.capacity();
            m_pChildren->PushBack(pChild);
            const size_t after = m_pChildren->heapItems.capacity();
            if (after != before)
                GetModel().NoteHeapBytes(after * sizeof(NdbObjectMemoryModelNode*),
                                         before * sizeof(NdbObjectMemoryModelNode*));
        }
        return true;
    }

    // Removes only the first match, so later children of the same name remain. False means there
    // was none.
    bool NdbObjectMemoryModelGroupNode::RemoveChild(const std::wstring& name)
    {
        const size_t index = m_pChildren->Find(name);
        if (index >= m_pChildren->Size())
            return false;
        m_pChildren->Erase(index);
        return true;
    }

    // ---- NdbObjectMemoryModelLeafNode ----
    NdbObjectMemoryModelLeafNode::NdbObjectMemoryModelLeafNode(NdbObjectMemoryModel& model,
                                                               NdbPropertySchemaType schemaType,
                                                               IntOrFloatType intOrFloatType, IntBaseType intBaseType,
                                                               const char* pData, uint64_t length)
        : NdbObjectMemoryModelNode(model, schemaType, intOrFloatType, intBaseType), m_pData(pData), m_length(length)
    {
    }

    NdbObjectMemoryModelLeafNode::~NdbObjectMemoryModelLeafNode() = default;

    const char* NdbObjectMemoryModelLeafNode::ClassType()
    {
        static const char* const s_classType = Intern("varo::NdbObjectMemoryModelLeafNode");
        return s_classType;
    }

    const void* NdbObjectMemoryModelLeafNode::QueryObject(const char* classType) const
    {
        if (classType && classType == NdbObjectMemoryModelLeafNode::ClassType())
            return this;
        return NdbObjectMemoryModelNode::QueryObject(classType);
    }

    // ---- NdbObjectMemoryModelFixedLengthNode ----
    NdbObjectMemoryModelFixedLengthNode::NdbObjectMemoryModelFixedLengthNode(NdbObjectMemoryModel& model,
                                                                             NdbPropertySchemaType schemaType,
                                                                             IntOrFloatType intOrFloatType,
                                                                             IntBaseType intBaseType, const char* pData,
                                                                             uint32_t length)
        : NdbObjectMemoryModelNode(model, schemaType, intOrFloatType, intBaseType), m_data{}, m_length(length)
    {
        // Without data the length is forced to 0, so it never promises bytes that were not copied.
        if (pData && length)
            std::memcpy(m_data, pData, length);
        else
            m_length = 0;
    }

    NdbObjectMemoryModelFixedLengthNode::~NdbObjectMemoryModelFixedLengthNode() = default;

    const char* NdbObjectMemoryModelFixedLengthNode::ClassType()
    {
        static const char* const s_classType = Intern("varo::NdbObjectMemoryModelFixedLengthNode");
        return s_classType;
    }

    const void* NdbObjectMemoryModelFixedLengthNode::QueryObject(const char* classType) const
    {
        if (classType && classType == NdbObjectMemoryModelFixedLengthNode::ClassType())
            return this;
        return NdbObjectMemoryModelNode::QueryObject(classType);
    }

    // ---- NdbObjectMemoryModel ----
    NdbObjectMemoryModel::NdbObjectMemoryModel() : m_pImpl(new Impl) {}
    // Defaulted here, where Impl is complete and its destructor can be called.
    NdbObjectMemoryModel::~NdbObjectMemoryModel() = default;

    NdbObjectMemoryModelGroupNode* NdbObjectMemoryModel::CreateGroupNode(NdbPropertySchemaType schemaType,
                                                                         IntOrFloatType intOrFloatType,
                                                                         IntBaseType intBaseType)
    {
        // Storage for the child list is taken first. If the node then fails, only some unused
        // arena bytes remain, and no group without a list can exist.
        void* pChildrenStorage = m_pImpl->Allocate(sizeof(NdbObjectMemoryModelGroupNode::Children));
        if (!pChildrenStorage)
            return nullptr;
        NdbObjectMemoryModelGroupNode* pNode =
            m_pImpl->Make<NdbObjectMemoryModelGroupNode>(*this, schemaType, intOrFloatType, intBaseType);
        if (!pNode)
            return nullptr;
        pNode->m_pChildren = new (pChildrenStorage) NdbObjectMemoryModelGroupNode::Children();
        // The group joins the model's list only when it is complete, because ~Impl reads the child
        // list of every group it meets there.
        pNode->m_pChildren->pPreviousGroup = m_pImpl->pLastGroup;
        m_pImpl->pLastGroup = pNode;
        return pNode;
    }

    NdbObjectMemoryModelLeafNode* NdbObjectMemoryModel::CreateLeafNode(NdbPropertySchemaType schemaType,
                                                                       IntOrFloatType intOrFloatType,
                                                                       IntBaseType intBaseType, const char* pData,
                                                                       uint64_t length)
    {
        // Null data is fine for an empty leaf, but not together with a length.
        if (!pData && length)
        {
            VARO_DEBUG_WARN(L"叶子节点的数据为空");
            return nullptr;
        }
        return m_pImpl->Make<NdbObjectMemoryModelLeafNode>(*this, schemaType, intOrFloatType, intBaseType, pData,
                                                           length);
    }

    NdbObjectMemoryModelFixedLengthNode* NdbObjectMemoryModel::CreateFixedLengthNode(NdbPropertySchemaType schemaType,
                                                                                     IntOrFloatType intOrFloatType,
                                                                                     IntBaseType intBaseType,
                                                                                     const char* pData, uint32_t length)
    {
        if (length > NdbObjectMemoryModelFixedLengthNode::kMaxLength || (!pData && length))
            return nullptr;
        return m_pImpl->Make<NdbObjectMemoryModelFixedLengthNode>(*this, schemaType, intOrFloatType, intBaseType, pData,
                                                                  length);
    }

    // The two parts are rounded separately because CreateGroupNode makes two arena requests. Heap
    // storage of long child lists is not included.
    uint64_t NdbObjectMemoryModel::GroupNodeBytes()
    {
        return AlignUp(sizeof(NdbObjectMemoryModelGroupNode::Children)) + AlignUp(sizeof(NdbObjectMemoryModelGroupNode));
    }

    // The larger of the two kinds, so it covers either one. Data that a leaf points to comes on
    // top.
    uint64_t NdbObjectMemoryModel::ValueNodeBytes()
    {
        return std::max(AlignUp(sizeof(NdbObjectMemoryModelLeafNode)), AlignUp(sizeof(NdbObjectMemoryModelFixedLengthNode)));
    }

    // For zero length the result is a valid, non-null address with nothing to read behind it, so
    // null stands for failure alone.
    const char* NdbObjectMemoryModel::CopyData(const char* pData, uint64_t length)
    {
        if (!pData && length)
            return nullptr;
        char* pCopy = static_cast<char*>(m_pImpl->Allocate(length));
        if (!pCopy)
        {
            VARO_DEBUG_WARN(L"内存不足，无法复制节点数据");
            return nullptr;
        }
        if (length)
            std::memcpy(pCopy, pData, static_cast<size_t>(length));
        return pCopy;
    }

    const std::wstring* NdbObjectMemoryModel::InternName(const std::wstring& name)
    {
        // Gives the same address that new nodes start with, and leaves the set and the byte count
        // untouched.
        if (name.empty())
            return &EmptyName();
        return m_pImpl->Intern(name);
    }

    size_t NdbObjectMemoryModel::GetNodeCount() const
    {
        return m_pImpl->nodeCount;
    }

    uint64_t NdbObjectMemoryModel::GetAllocatedBytes() const
    {
        return m_pImpl->allocatedBytes;
    }

    void NdbObjectMemoryModel::NoteHeapBytes(uint64_t added, uint64_t removed)
    {
        // A vector that grew freed its old storage; only the growth stays. While it moved, both
        // were held: a load checks that before it appends (GetAppendGrowthBytes).
        m_pImpl->allocatedBytes += added;
        // The callers pass whole sizes, not the difference: growing from 96 to 192 bytes adds 192,
        // then takes off 96. The subtraction stops at zero because an unsigned count would wrap to
        // a huge value.
        m_pImpl->allocatedBytes -= removed < m_pImpl->allocatedBytes ? removed : m_pImpl->allocatedBytes;
    }
} // namespace varo
