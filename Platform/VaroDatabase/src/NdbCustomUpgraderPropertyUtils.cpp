/*
 * Lets a schema upgrader give a property a new value. The caller gets an empty archive, writes the
 * value into it and hands it back; the written block is then parsed into a node of the object's
 * model and put in place of the property's old node. A setter base beside it looks up the code's
 * schema for a named property through the class id of its group node. Failures end in a debug
 * warning and an empty or false result, not an exception from the archive's creation.
 */
#include "NdbCustomUpgraderPropertyUtils.h"

#include "DbObjectArchive.h"
#include "DevServiceMacros.h"
#include "NdbClassSchemaLibraryOfCode.h"
#include "NdbCustomUpgraderPropertyAccessor.h"
#include "SchemaUpgrade.h"

namespace varo
{
    // The try block spans the whole function body, so a throw from the allocation or the
    // constructor becomes an empty pointer; callers must test the result before writing to it.
    OwnerPtr<IDbObjectArchive> NdbCustomUpgraderPropertyUtils::CreateNdbObjectArchive()
    try
    {
        return OwnerPtr<IDbObjectArchive>(new DbObjectArchive());
    }
    catch (...)
    {
        VARO_DEBUG_WARN_OUT_OF_MEMORY();
        return {};
    }

    bool NdbCustomUpgraderPropertyUtils::CreateAndReplacePropertyNode(NdbObjectMemoryModelGroupNode* pObjectNode,
                                                                      const std::wstring& name,
                                                                      IDbObjectArchive& archive)
    {
        if (!pObjectNode)
        {
            VARO_DEBUG_WARN(L"pObjectMemoryModelGroupNode不应为空");
            return false;
        }
        // The parser needs the concrete archive behind the interface; an archive that has none is
        // refused before it is dereferenced.
        DbObjectArchive* pEngine = archive.GetEngineArchive();
        if (!pEngine)
        {
            VARO_DEBUG_WARN(L"属性" + name + L"的归档不是由CreateNdbObjectArchive创建的");
            return false;
        }
        // During a load the block is parsed under the load's limits, its nodes counted with the
        // model's; a node the upgrader shares among objects must not change for one of them.
        const SchemaUpgrader* pRunning = SchemaUpgrader::GetRunning();
        // An upgrade running on another model has no say here: its limits and its shared nodes
        // belong to that model, so the default limits apply instead.
        if (pRunning && &pRunning->GetModel() != &pObjectNode->GetModel())
            pRunning = nullptr;
        // Tested before parsing, so a refused call adds no node to the model.
        if (pRunning && pRunning->IsShared(pObjectNode))
        {
            VARO_DEBUG_WARN(L"属性" + name + L"所在的节点由多个对象共用，不能修改");
            return false;
        }
        const NdbLoadLimits limits = pRunning ? pRunning->GetLimits() : NdbLoadLimits();
        std::wstring error;
        // The property sits one level below its object; nothing here knows how deep the object
        // is, so the block gets the whole nesting budget below a root object.
        NdbObjectMemoryModelNode* pNode = ParseArchivedBlock(*pEngine, pObjectNode->GetModel(), 2, limits, error);
        // A null node with an empty error means the archive held no data; otherwise the error
        // carries the parser's reason.
        if (!pNode)
        {
            VARO_DEBUG_WARN(L"属性" + name + L"的新节点无法生成：" + (error.empty() ? L"没有写入数据" : error));
            return false;
        }
        // ReplaceChild is handed no name of its own, so the node must carry the property's name
        // before the call.
        pNode->SetName(name);
        return pObjectNode->ReplaceChild(pNode);
    }

    NdbObjectMemoryModelGroupNode* NdbCustomUpgraderPropertySetterBase::GetGroupNode() const
    {
        // QueryObject answers with an untyped pointer to exactly the type asked for, which makes
        // the static_cast valid. The result is null both for a missing node and for one that is
        // not a group.
        return m_pNode ? static_cast<NdbObjectMemoryModelGroupNode*>(
                             const_cast<void*>(m_pNode->QueryObject(NdbObjectMemoryModelGroupNode::ClassType())))
                       : nullptr;
    }

    bool NdbCustomUpgraderPropertySetterBase::GetPropertySchema(const std::wstring& name,
                                                                NdbPropertySchema& schema) const
    {
        const NdbObjectMemoryModelGroupNode* pGroup = GetGroupNode();
        if (!pGroup)
        {
            VARO_DEBUG_WARN(L"获取属性的节点必须是组节点");
            return false;
        }
        // The lookup passes the class id alone, without the version stored in the node, so names
        // are resolved against the schema registered in the code.
        const NdbClassSchema* pSchema =
            NdbClassSchemaLibraryOfCode::GetInstance()->GetClassSchema(pGroup->GetClassId());
        if (!pSchema)
        {
            VARO_DEBUG_WARN(pGroup->GetClassId().AsWString() + L"的ClassSchema不存在");
            return false;
        }
        if (!pSchema->GetPropertySchema(name, schema))
        {
            VARO_DEBUG_WARN(name + L"属性不存在");
            return false;
        }
        return true;
    }
} // namespace varo
