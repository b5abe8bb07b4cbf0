#pragma once
/// \file
/// Property access for customised upgraders: a getter on the old object's node (read only) and
/// a setter on the new object's node. Header code, compiled into the modules whose upgraders use
/// it; every failure is a debug warning and a false result.

#include "ClassId.h"
#include "DevServiceMacros.h"
#include "NdbArchiveBlockHeader.h"
#include "NdbClassSchema.h"
#include "NdbCustomUpgraderPropertyUtils.h"
#include "NdbObjectMemoryModel.h"
#include "NdbObjectMemoryModelPropertyAccessor.h"
#include "VaroDatabaseExport.h"

#include <string>
#include <type_traits>

namespace varo
{
    /// Reads a property of type T of an object being upgraded, in a customised upgrader.
    template <class T> class NdbCustomUpgraderPropertyGetter
    {
    public:
        /// A getter over the object node pNode (not owned).
        explicit NdbCustomUpgraderPropertyGetter(const NdbObjectMemoryModelNode* pNode) : m_pNode(pNode) {}

        /// True and the stored value in value; false, value unchanged, when the object has no
        /// readable property of that name.
        bool GetPropertyValue(const std::wstring& name, T& value) const
        {
            const auto* pGroup = m_pNode ? static_cast<const NdbObjectMemoryModelGroupNode*>(
                                               m_pNode->QueryObject(NdbObjectMemoryModelGroupNode::ClassType()))
                                         : nullptr;
            if (!pGroup)
            {
                VARO_DEBUG_WARN(L"获取属性的节点必须是组节点");
                return false;
            }
            bool found = false;
            const T stored = NdbObjectMemoryModelPropertyAccessor<T>::GetProperty(pGroup, name, found);
            if (!found)
                return false;
            value = stored;
            return true;
        }

    private:
        const NdbObjectMemoryModelNode* m_pNode;
    };

    /// What the typed setters share: the object node they write into.
    class VARO_DATABASE_API NdbCustomUpgraderPropertySetterBase
    {
    public:
        /// A setter over the object node pNode (not owned).
        explicit NdbCustomUpgraderPropertySetterBase(NdbObjectMemoryModelNode* pNode) : m_pNode(pNode) {}

        /// The schema of property name of the node's class (the registered class of its class
        /// id); false after a debug warning when the node is not a group node, its class is not
        /// registered or has no such property.
        bool GetPropertySchema(const std::wstring& name, NdbPropertySchema& schema) const;

    protected:
        /// The group node.
        NdbObjectMemoryModelGroupNode* GetGroupNode() const;

        /// The p node.
        NdbObjectMemoryModelNode* m_pNode;
    };

    /// Writes a property of type T of an object being upgraded, in a customised upgrader.
    template <class T> class NdbCustomUpgraderPropertySetter : public NdbCustomUpgraderPropertySetterBase
    {
        static_assert(std::is_trivially_copyable<T>::value, "a property written into a node is a plain value");

    public:
        /// A setter over the object node pNode (not owned).
        using NdbCustomUpgraderPropertySetterBase::NdbCustomUpgraderPropertySetterBase;

        /// Writes value as the new node of property name: a block of the property's kind with the
        /// codes 9 and 1 and the property's declared size. False after a debug warning when the
        /// property does not exist, its declared size is 0 or larger than a T (which would read
        /// past the value), or the block cannot replace the old node.
        bool SetPropertyValue(const std::wstring& name, const T& value)
        {
            NdbPropertySchema schema;
            if (!GetPropertySchema(name, schema))
            {
                VARO_DEBUG_WARN(L"该对象没有" + name + L"属性");
                return false;
            }
            const uint32_t size = schema.GetValueSize();
            if (size == 0 || size > sizeof(T))
            {
                VARO_DEBUG_WARN(L"序列化属性" + name + L"失败");
                return false;
            }
            OwnerPtr<IDbObjectArchive> archive = NdbCustomUpgraderPropertyUtils::CreateNdbObjectArchive();
            if (!archive)
                return false;
            const NdbArchiveBlockHeader header(NdbArchiveBlockHeader::CombineAttributes(schema.GetSchemaType(), 9, 1),
                                               size);
            IIOStream& stream = archive->GetIOStream();
            if (header.Serialize(stream) == 0 || !stream.WriteBytes(&value, size))
            {
                VARO_DEBUG_WARN(L"序列化属性" + name + L"失败");
                return false;
            }
            return NdbCustomUpgraderPropertyUtils::CreateAndReplacePropertyNode(GetGroupNode(), name, *archive);
        }
    };
} // namespace varo
