#pragma once
/// \file
/// Reading one plain property of an object node during an upgrade. Header code, compiled into
/// the modules whose customised upgraders use it.

#include "DevServiceMacros.h"
#include "NdbObjectMemoryModel.h"

#include <cstring>
#include <string>
#include <type_traits>

namespace varo
{
    /// Reads and writes a property of type T in a memory model node by its name.
    template <class T> class NdbObjectMemoryModelPropertyAccessor
    {
        static_assert(std::is_trivially_copyable<T>::value && std::is_default_constructible<T>::value,
                      "a property read from a node is a plain value");

    public:
        /// The value of the property name of pGroupNode, with found true; a default T with found
        /// false (after a debug warning) when the node has no such property, the property is not a
        /// leaf, its node is of the wrong shape for its codes, or its data is not the size of a T.
        static T GetProperty(const NdbObjectMemoryModelGroupNode* pGroupNode, const std::wstring& name, bool& found)
        {
            found = false;
            T value{};
            if (!pGroupNode)
            {
                VARO_DEBUG_WARN(L"pObjectMemoryModelGroupNode不应为空");
                return value;
            }
            const NdbObjectMemoryModelNode* pChild = pGroupNode->FindChild(name);
            if (!pChild)
            {
                VARO_DEBUG_WARN(L"没有找到对象的属性:" + name);
                return value;
            }
            if (pChild->QueryObject(NdbObjectMemoryModelGroupNode::ClassType()))
            {
                VARO_DEBUG_WARN(L"属性:" + name +
                                L"的数据类型是复合类型（非叶子节点）,不建议直接取用。请参见NdbPropertySchemaType."
                                L"h中属性数据类型的定义");
                return value;
            }
            // FindChild skips null children, so this cannot fire today; kept against other models.
            if (!pChild)
            {
                VARO_DEBUG_WARN(L"找到的属性节点为空？");
                return value;
            }
            const char* pData = nullptr;
            uint64_t length = 0;
            // Integer-or-float types 3 to 8 (flags and small integers) are held in fixed-length
            // nodes; every other plain value in a leaf node.
            const IntOrFloatType code = pChild->GetIntOrFloatType();
            if (code >= 3 && code <= 8)
            {
                const auto* pFixed = static_cast<const NdbObjectMemoryModelFixedLengthNode*>(
                    pChild->QueryObject(NdbObjectMemoryModelFixedLengthNode::ClassType()));
                if (!pFixed)
                {
                    VARO_DEBUG_WARN(L"节点声明的类型和实际类型不一致");
                    return value;
                }
                pData = pFixed->GetData();
                length = pFixed->GetLength();
            }
            else
            {
                const auto* pLeaf = static_cast<const NdbObjectMemoryModelLeafNode*>(
                    pChild->QueryObject(NdbObjectMemoryModelLeafNode::ClassType()));
                if (!pLeaf)
                {
                    VARO_DEBUG_WARN(L"Only support set property of leaf node");
                    return value;
                }
                pData = pLeaf->GetData();
                length = pLeaf->GetLength();
            }
            if (!pData || length == 0)
                return value;
            // Copying a stored value of another size would read past it or leave part of T unset.
            if (length != sizeof(T))
            {
                VARO_DEBUG_WARN(L"节点声明的类型和实际类型不一致");
                return value;
            }
            std::memcpy(&value, pData, sizeof(T));
            found = true;
            return value;
        }
    };
} // namespace varo
