#include "NdbObjectArchiveHelper.h"

#include "CopySupport.h"
#include "DbObjectArchiveByteOrder.h"
#include "DevServiceMacros.h"
#include "IDbObject.h"
#include "IDbObjectArchiveUtils.h"
#include "NdbClassSchema.h"
#include "NdbClassSchemaLibraryOfCode.h"
#include "NdbDataInterface.h"
#include "NdbObject.h"
#include "NdbObjectContainer.h"
#include "Utf8.h"

#include <cstring>
#include <limits>
#include <utility>
#include <vector>

// Every node handed to these readers may come from bytes another process sent. Each reader
// therefore checks the node's kind, its shape (group, leaf or fixed-length) and the length of its
// data before it touches anything, and refuses with a debug warning otherwise. Nothing here
// raises an assertion: a malformed model is bad input, not a programming error.
//
// Every refusal is counted (t_refusals). A container or cloneable reads its elements through
// these readers and cannot hand their results back, so its property fails when the count grew
// while it read: a damaged element never loads silently as its default. Only the first few
// refusals of one outermost extraction are reported; the rest are counted quietly.

// A refusal: counted, and reported with a debug warning while the extraction's budget lasts.
#define VARO_REFUSE_(message)                                                                                          \
    do                                                                                                                 \
    {                                                                                                                  \
        if (NoteRefusal())                                                                                             \
            VARO_DEBUG_WARN(message);                                                                                  \
    } while (false)

namespace varo
{
    namespace
    {
        thread_local unsigned t_extractionDepth = 0;
        thread_local const INdbElementResolver* t_pResolver = nullptr;
        thread_local uint64_t t_refusals = 0;
        // Refusals are reported while t_refusals stays at or below this; unbounded outside an
        // extraction (a reader or container called on its own reports every refusal).
        thread_local uint64_t t_reportedUpTo = std::numeric_limits<uint64_t>::max();
        // Bytes the extractions of this thread may still charge (NdbLoadBudgetScope).
        thread_local uint64_t t_budgetLeft = std::numeric_limits<uint64_t>::max();
        // Whether the outermost extraction has reported a repeated map key.
        thread_local bool t_repeatedKeyReported = false;

        bool NoteRefusal()
        {
            return ++t_refusals <= t_reportedUpTo;
        }

        // Gives the outermost extraction of this thread its own budget of reported refusals.
        class ReportBudget
        {
        public:
            ReportBudget() : m_previous(t_reportedUpTo), m_outermost(t_extractionDepth == 0)
            {
                if (m_outermost)
                {
                    t_reportedUpTo = t_refusals + NdbObjectArchiveHelper::kMaxReportedRefusals;
                    t_repeatedKeyReported = false;
                }
            }
            ~ReportBudget()
            {
                if (m_outermost)
                    t_reportedUpTo = m_previous;
            }
            ReportBudget(const ReportBudget&) = delete;
            ReportBudget& operator=(const ReportBudget&) = delete;

        private:
            uint64_t m_previous;
            bool m_outermost;
        };

        const NdbObjectMemoryModelGroupNode* AsGroup(const NdbObjectMemoryModelNode* pNode)
        {
            return pNode ? static_cast<const NdbObjectMemoryModelGroupNode*>(
                               pNode->QueryObject(NdbObjectMemoryModelGroupNode::ClassType()))
                         : nullptr;
        }

        // The data of a leaf or fixed-length node; false for a group node.
        bool GetNodeData(const NdbObjectMemoryModelNode* pNode, const char*& pData, uint64_t& length)
        {
            if (const auto* pFixed = static_cast<const NdbObjectMemoryModelFixedLengthNode*>(
                    pNode->QueryObject(NdbObjectMemoryModelFixedLengthNode::ClassType())))
            {
                pData = pFixed->GetData();
                length = pFixed->GetLength();
                return true;
            }
            if (const auto* pLeaf = static_cast<const NdbObjectMemoryModelLeafNode*>(
                    pNode->QueryObject(NdbObjectMemoryModelLeafNode::ClassType())))
            {
                pData = pLeaf->GetData();
                length = pLeaf->GetLength();
                return pData || length == 0;
            }
            return false;
        }

        // The 8-byte payload of an id or raw-pointer node of the expected kind.
        bool ReadEightBytes(const NdbObjectMemoryModelNode* pNode, NdbPropertySchemaType expected, int64_t& value)
        {
            if (!pNode)
            {
                VARO_REFUSE_(L"节点为空");
                return false;
            }
            if (pNode->GetSchemaType() != expected)
            {
                VARO_REFUSE_(L"节点类型应为" + NdbPropertyUtils::SchemaTypeAsWString(expected) + L"，实际为" +
                             NdbPropertyUtils::SchemaTypeAsWString(pNode->GetSchemaType()));
                return false;
            }
            const char* pData = nullptr;
            uint64_t length = 0;
            if (!GetNodeData(pNode, pData, length) || length != 8 || !pData)
            {
                VARO_REFUSE_(L"节点数据应为8个字节");
                return false;
            }
            value = static_cast<int64_t>(LoadLE64(pData));
            return true;
        }

        // The stand-in for the object of an empty owning pointer: a raw-pointer node holding -1.
        bool IsNullMarker(const NdbObjectMemoryModelNode* pNode)
        {
            if (!pNode || pNode->GetSchemaType() != NdbPropertySchemaType::RawPointer)
                return false;
            const char* pData = nullptr;
            uint64_t length = 0;
            return GetNodeData(pNode, pData, length) && length == 8 && pData &&
                   static_cast<int64_t>(LoadLE64(pData)) == -1;
        }

        // An object node: a group node of a schematic object, naming its class.
        const NdbObjectMemoryModelGroupNode* AsObjectNode(const NdbObjectMemoryModelNode* pNode)
        {
            const NdbObjectMemoryModelGroupNode* pGroup = AsGroup(pNode);
            return pGroup && pGroup->GetSchemaType() == NdbPropertySchemaType::SchematicObject ? pGroup : nullptr;
        }

        // The object of an owning-pointer node (or of the null marker standing alone). When the
        // node gives no object, object is left as it was; an object whose own properties could
        // not all be read is still handed over, and the result is false.
        bool ExtractOwnedObject(const NdbObjectMemoryModelNode* pNode, OwnerPtr<NdbObject>& object,
                                unsigned int options)
        {
            ReportBudget budget;
            if (!pNode)
            {
                VARO_REFUSE_(L"OwnerPtr的节点为空");
                return false;
            }
            if (IsNullMarker(pNode))
            {
                object = nullptr;
                return true;
            }
            const NdbObjectMemoryModelGroupNode* pOwner = AsGroup(pNode);
            if (!pOwner || (pOwner->GetSchemaType() != NdbPropertySchemaType::OwnerPtr &&
                            pOwner->GetSchemaType() != NdbPropertySchemaType::OwnerPtrToIDbObject))
            {
                VARO_REFUSE_(L"OwnerPtr的节点类型不对：" +
                             NdbPropertyUtils::SchemaTypeAsWString(pNode->GetSchemaType()));
                return false;
            }
            detail::NdbRecursionGuard guard(t_extractionDepth, NdbObjectArchiveHelper::kMaxExtractionDepth);
            if (guard.Exceeded())
            {
                VARO_REFUSE_(L"对象嵌套过深，停止读取");
                return false;
            }
            if (pOwner->GetChildCount() != 1)
            {
                VARO_REFUSE_(L"OwnerPtr的节点应有且只有一个子节点");
                return false;
            }
            const NdbObjectMemoryModelNode* pChild = pOwner->GetChild(0);
            if (IsNullMarker(pChild))
            {
                object = nullptr;
                return true;
            }
            const NdbObjectMemoryModelGroupNode* pObjectNode = AsObjectNode(pChild);
            if (!pObjectNode)
            {
                VARO_REFUSE_(L"OwnerPtr的子节点既不是对象节点也不是空指针标记");
                return false;
            }
            // Refuse the object before making it when its node lies beyond the nesting limit.
            if (t_extractionDepth + 1 > NdbObjectArchiveHelper::kMaxExtractionDepth)
            {
                VARO_REFUSE_(L"对象嵌套过深，停止读取");
                return false;
            }
            const ClassId& classId = pObjectNode->GetClassId();
            const NdbClassSchema* pSchema = NdbClassSchemaLibraryOfCode::GetInstance()->GetClassSchema(classId);
            if (!pSchema)
            {
                VARO_REFUSE_(L"未注册的类：" + classId.AsWString());
                return false;
            }
            OwnerPtr<NdbObject> created = pSchema->CreateObject();
            NdbObjectSchematic* pSchematic = QueryObjectAs<NdbObjectSchematic>(created.get());
            if (!pSchematic)
            {
                VARO_REFUSE_(L"无法创建可读取的对象：" + classId.AsWString());
                return false;
            }
            const bool complete =
                NdbObjectArchiveHelper::GetSchematicObjectFromMemoryModel(pObjectNode, *pSchematic, false, options);
            object = std::move(created);
            return complete;
        }

        // Checks that pMember holds exactly what the reader will write into it.
        bool HasValueSize(const NdbPropertySchema& property, size_t size)
        {
            if (property.GetValueSize() == size)
                return true;
            VARO_REFUSE_(L"属性" + property.GetName() + L"的类型大小与其种类不符");
            return false;
        }

        bool ReadProperty(NdbObject& object, const NdbPropertySchema& property, const NdbObjectMemoryModelNode* pChild,
                          unsigned int options)
        {
            const NdbPropertySchemaType kind = property.GetSchemaType();
            const bool owner =
                kind == NdbPropertySchemaType::OwnerPtr || kind == NdbPropertySchemaType::OwnerPtrToIDbObject;
            // An owning pointer may also be stored as the bare null marker.
            if (pChild->GetSchemaType() != kind && !(owner && IsNullMarker(pChild)))
            {
                VARO_REFUSE_(L"属性" + property.GetName() + L"的存储类型" +
                             NdbPropertyUtils::SchemaTypeAsWString(pChild->GetSchemaType()) + L"与声明类型" +
                             NdbPropertyUtils::SchemaTypeAsWString(kind) + L"不一致");
                return false;
            }
            void* pMember = NdbDataInterface::GetPropertyMember(&object, property);
            if (!pMember)
            {
                NoteRefusal();
                return false;
            }

            switch (kind)
            {
            case NdbPropertySchemaType::Value:
                return NdbObjectArchiveHelper::GetValueFromMemoryModel(pChild, pMember, property.GetValueSize());
            case NdbPropertySchemaType::ElementId:
            {
                ElementId id;
                if (!HasValueSize(property, sizeof(ElementId)) ||
                    !NdbObjectArchiveHelper::GetElementIdFromMemoryModel(pChild, id))
                    return false;
                *static_cast<ElementId*>(pMember) = id;
                return true;
            }
            case NdbPropertySchemaType::WString:
                return HasValueSize(property, sizeof(std::wstring)) &&
                       NdbObjectArchiveHelper::GetWStringFromMemoryModel(pChild, *static_cast<std::wstring*>(pMember));
            case NdbPropertySchemaType::RawPointer:
            {
                IElement* pElement = nullptr;
                if (!HasValueSize(property, sizeof(IElement*)) ||
                    !NdbObjectArchiveHelper::GetPointerFromMemoryModel(pChild, pElement))
                    return false;
                *static_cast<IElement**>(pMember) = pElement;
                return true;
            }
            case NdbPropertySchemaType::SchematicObject:
            {
                NdbObjectSchematic* pValue = detail::PropertyObjectAs<NdbObjectSchematic>(property, pMember);
                if (!pValue)
                    break;
                return NdbObjectArchiveHelper::GetSchematicObjectFromMemoryModel(pChild, *pValue, false, options);
            }
            case NdbPropertySchemaType::CloneableObject:
            {
                NdbObjectCloneable* pValue = detail::PropertyObjectAs<NdbObjectCloneable>(property, pMember);
                if (!pValue)
                    break;
                return NdbObjectArchiveHelper::GetCloneableObjectFromMemoryModel(pChild, *pValue, options);
            }
            case NdbPropertySchemaType::OwnerPtr:
            case NdbPropertySchemaType::OwnerPtrToIDbObject:
            {
                const NdbPropertyTypeOps* pOps = property.GetTypeOps();
                if (!pOps || !pOps->adoptObject || !pOps->reset)
                    break;
                OwnerPtr<NdbObject> owned;
                const bool complete = ExtractOwnedObject(pChild, owned, options);
                if (!owned)
                {
                    if (complete) // the null marker
                        pOps->reset(pMember);
                    return complete;
                }
                if (!pOps->adoptObject(pMember, owned))
                {
                    VARO_REFUSE_(L"属性" + property.GetName() + L"不能持有读取到的对象类型");
                    return false;
                }
                return complete;
            }
            case NdbPropertySchemaType::Vector:
            case NdbPropertySchemaType::Map:
            {
                NdbObjectContainer* pContainer = detail::PropertyObjectAs<NdbObjectContainer>(property, pMember);
                if (!pContainer || pContainer->GetSchemaType() != kind)
                    break;
                if (!AsGroup(pChild))
                {
                    VARO_REFUSE_(L"容器属性" + property.GetName() + L"的节点不是组节点");
                    return false;
                }
                detail::NdbRecursionGuard guard(t_extractionDepth, NdbObjectArchiveHelper::kMaxExtractionDepth);
                if (guard.Exceeded())
                {
                    VARO_REFUSE_(L"对象嵌套过深，停止读取");
                    return false;
                }
                // The container only reads the node; the interface takes it non-const. It cannot
                // say whether every element was read: any refusal while it read fails the property.
                const uint64_t refusalsBefore = t_refusals;
                pContainer->NdbExtractObjectFromMemory(const_cast<NdbObjectMemoryModelNode*>(pChild), options);
                return t_refusals == refusalsBefore;
            }
            default:
                VARO_REFUSE_(L"不支持读取的属性类型：" + NdbPropertyUtils::SchemaTypeAsWString(kind));
                return false;
            }
            VARO_REFUSE_(L"属性" + property.GetName() + L"缺少成员访问，无法读取");
            return false;
        }
    } // namespace

    bool NdbObjectArchiveHelper::GetValueFromMemoryModel(const NdbObjectMemoryModelNode* pNode, void* pValue,
                                                         uint32_t size)
    {
        if (!pNode || (!pValue && size))
        {
            VARO_REFUSE_(L"节点或输出为空");
            return false;
        }
        if (pNode->GetSchemaType() != NdbPropertySchemaType::Value)
        {
            VARO_REFUSE_(L"节点类型应为Value，实际为" + NdbPropertyUtils::SchemaTypeAsWString(pNode->GetSchemaType()));
            return false;
        }
        const char* pData = nullptr;
        uint64_t length = 0;
        if (!GetNodeData(pNode, pData, length))
        {
            VARO_REFUSE_(L"值节点不能是组节点");
            return false;
        }
        if (length != size)
        {
            VARO_REFUSE_(L"值的长度" + std::to_wstring(length) + L"与期望的" + std::to_wstring(size) + L"不一致");
            return false;
        }
        if (size == 0)
            return true;
        // Stored little-endian; the writer swaps exactly these sizes on big-endian hosts.
        CopyValueLE(static_cast<char*>(pValue), pData, size);
        return true;
    }

    bool NdbObjectArchiveHelper::GetElementIdFromMemoryModel(const NdbObjectMemoryModelNode* pNode, ElementId& id)
    {
        int64_t value = 0;
        if (!ReadEightBytes(pNode, NdbPropertySchemaType::ElementId, value))
            return false;
        id = ElementId(value);
        return true;
    }

    bool NdbObjectArchiveHelper::GetWStringFromMemoryModel(const NdbObjectMemoryModelNode* pNode, std::wstring& text)
    {
        if (!pNode)
        {
            VARO_REFUSE_(L"节点为空");
            return false;
        }
        if (pNode->GetSchemaType() != NdbPropertySchemaType::WString)
        {
            VARO_REFUSE_(L"节点类型应为WString，实际为" +
                         NdbPropertyUtils::SchemaTypeAsWString(pNode->GetSchemaType()));
            return false;
        }
        const char* pData = nullptr;
        uint64_t length = 0;
        if (!GetNodeData(pNode, pData, length))
        {
            VARO_REFUSE_(L"字符串节点不能是组节点");
            return false;
        }
        if (length == 0)
        {
            text.clear();
            return true;
        }
        if (!pData || length > std::numeric_limits<size_t>::max())
        {
            VARO_REFUSE_(L"字符串节点的数据无效");
            return false;
        }
        std::wstring decoded;
        size_t badOffset = 0;
        if (!Utf8::ToWide(pData, static_cast<size_t>(length), decoded, &badOffset))
        {
            VARO_REFUSE_(L"字符串不是有效的UTF-8，位置：" + std::to_wstring(badOffset));
            return false;
        }
        // Decoding makes room for one unit per byte; a text of multi-byte characters gives back
        // what it does not use.
        if (decoded.capacity() > 2 * decoded.size() + 64)
            decoded.shrink_to_fit();
        text = std::move(decoded);
        return true;
    }

    bool NdbObjectArchiveHelper::GetSchematicObjectFromMemoryModel(const NdbObjectMemoryModelNode* pNode,
                                                                   NdbObjectSchematic& object, bool allowOtherClass,
                                                                   unsigned int options)
    {
        ReportBudget budget;
        const NdbObjectMemoryModelGroupNode* pGroup = AsObjectNode(pNode);
        if (!pGroup)
        {
            VARO_REFUSE_(L"节点不是对象节点");
            return false;
        }
        detail::NdbRecursionGuard guard(t_extractionDepth, kMaxExtractionDepth);
        if (guard.Exceeded())
        {
            VARO_REFUSE_(L"对象嵌套过深，停止读取");
            return false;
        }
        const NdbClassSchema* pSchema = object.GetClassSchema();
        if (!pSchema)
        {
            VARO_REFUSE_(L"对象没有类模式，无法读取");
            return false;
        }
        if (!allowOtherClass && !pSchema->IsKindOf(pGroup->GetClassId()))
        {
            VARO_REFUSE_(L"存储的类" + pGroup->GetClassId().AsWString() + L"不是对象的类" + pSchema->GetClassName() +
                         L"或其基类");
            return false;
        }

        const std::vector<const NdbPropertySchema*>& properties = pSchema->GetAllPropertySchemas();
        bool ok = true;
        // Children usually come in the order of the properties; try the next child first.
        size_t cursor = 0;
        const size_t childCount = pGroup->GetChildCount();
        for (const NdbPropertySchema* pProperty : properties)
        {
            const NdbObjectMemoryModelNode* pChild = nullptr;
            if (cursor < childCount)
            {
                const NdbObjectMemoryModelNode* pNext = pGroup->GetChild(cursor);
                if (pNext && pNext->GetName() == pProperty->GetName())
                {
                    pChild = pNext;
                    ++cursor;
                }
            }
            if (!pChild)
                pChild = pGroup->FindChild(pProperty->GetName());
            // A property the stream lacks keeps the value the new object has.
            if (!pChild)
                continue;
            if (!ReadProperty(object, *pProperty, pChild, options))
                ok = false;
        }
        object.OnUnserialized();
        return ok;
    }

    bool NdbObjectArchiveHelper::GetCloneableObjectFromMemoryModel(const NdbObjectMemoryModelNode* pNode,
                                                                   NdbObjectCloneable& object, unsigned int options)
    {
        ReportBudget budget;
        const NdbObjectMemoryModelGroupNode* pGroup = AsGroup(pNode);
        if (!pGroup || pGroup->GetSchemaType() != NdbPropertySchemaType::CloneableObject)
        {
            VARO_REFUSE_(L"节点不是可克隆对象的组节点");
            return false;
        }
        detail::NdbRecursionGuard guard(t_extractionDepth, kMaxExtractionDepth);
        if (guard.Exceeded())
        {
            VARO_REFUSE_(L"对象嵌套过深，停止读取");
            return false;
        }
        // The object only reads the node; the interface takes it non-const. As for containers,
        // a refusal while it read fails the object.
        const uint64_t refusalsBefore = t_refusals;
        object.NdbExtractObjectFromMemory(const_cast<NdbObjectMemoryModelGroupNode*>(pGroup), options);
        return t_refusals == refusalsBefore;
    }

    bool NdbObjectArchiveHelper::GetPointerFromMemoryModel(const NdbObjectMemoryModelNode* pNode, IElement*& pElement)
    {
        int64_t value = 0;
        if (!ReadEightBytes(pNode, NdbPropertySchemaType::RawPointer, value))
            return false;
        const ElementId id(value);
        const INdbElementResolver* pResolver = t_pResolver;
        pElement = id.IsValid() && pResolver ? pResolver->ResolveElement(id) : nullptr;
        return true;
    }

    bool NdbObjectArchiveHelper::GetOwnedObjectFromMemoryModel(const NdbObjectMemoryModelNode* pNode,
                                                               OwnerPtr<NdbObject>& object, unsigned int options)
    {
        return ExtractOwnedObject(pNode, object, options);
    }

    bool NdbObjectArchiveHelper::GetOwnedDbObjectFromMemoryModel(const NdbObjectMemoryModelNode* pNode,
                                                                 OwnerPtr<IDbObject>& object, unsigned int options)
    {
        OwnerPtr<NdbObject> owned;
        const bool complete = ExtractOwnedObject(pNode, owned, options);
        if (!owned)
        {
            if (complete) // the null marker
                object = nullptr;
            return complete;
        }
        OwnerPtr<IDbObject> dbObject = TransferOwnershipCast<IDbObject>(owned);
        if (!dbObject)
        {
            VARO_REFUSE_(L"读取到的对象不是IDbObject");
            return false;
        }
        object = std::move(dbObject);
        return complete;
    }

    bool NdbObjectArchiveHelper::NoteRefusedElement()
    {
        return NoteRefusal();
    }

    bool NdbObjectArchiveHelper::ChargeLoadBytes(uint64_t bytes)
    {
        if (bytes <= t_budgetLeft)
        {
            if (t_budgetLeft != std::numeric_limits<uint64_t>::max())
                t_budgetLeft -= bytes;
            return true;
        }
        VARO_REFUSE_(L"读取的数据所需内存超出了本次加载的上限，剩余" + std::to_wstring(t_budgetLeft) + L"字节，需要" +
                     std::to_wstring(bytes) + L"字节");
        return false;
    }

    bool NdbObjectArchiveHelper::NoteRepeatedMapKey()
    {
        // Outside an extraction every read is a load of its own.
        if (t_extractionDepth == 0)
            return true;
        if (t_repeatedKeyReported)
            return false;
        t_repeatedKeyReported = true;
        return true;
    }

    NdbLoadBudgetScope::NdbLoadBudgetScope(uint64_t bytes) : m_previous(t_budgetLeft)
    {
        t_budgetLeft = bytes < m_previous ? bytes : m_previous;
    }

    NdbLoadBudgetScope::~NdbLoadBudgetScope()
    {
        t_budgetLeft = m_previous;
    }

    void NdbObjectArchiveHelper::WarnWrongOwnedType()
    {
        VARO_REFUSE_(L"读取到的对象类型与OwnerPtr的类型不一致");
    }

    NdbElementResolverScope::NdbElementResolverScope(const INdbElementResolver* pResolver) : m_pPrevious(t_pResolver)
    {
        t_pResolver = pResolver;
    }

    NdbElementResolverScope::~NdbElementResolverScope()
    {
        t_pResolver = m_pPrevious;
    }

    const INdbElementResolver* NdbElementResolverScope::GetCurrent()
    {
        return t_pResolver;
    }
} // namespace varo
