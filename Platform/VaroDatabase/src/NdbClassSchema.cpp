/*
 * Describes classes at run time: their properties, their place in the inheritance chain and how to
 * create their objects. A schema stores only its own properties and its parent's id; the parent is
 * looked up in the library each time it is needed, so classes can be registered in any order.
 * Searches climb from the class to its ancestors, while the complete property list is built
 * parents first and cached under a mutex.
 */
#include "NdbClassSchema.h"

#include "NdbClassSchemaLibraryOfCode.h"
#include "NdbObject.h"
#include "NdbUpgradeManager.h"

namespace varo
{
    NdbPropertySchema::NdbPropertySchema(NdbPropertySchemaType schemaType, IntOrFloatType intOrFloatType,
                                         IntBaseType intBaseType, uint32_t valueSize, std::wstring name,
                                         std::wstring typeName, uint32_t offset, uint32_t attributes)
        : m_schemaType(schemaType), m_intOrFloatType(intOrFloatType), m_intBaseType(intBaseType),
          m_valueSize(valueSize), m_name(std::move(name)), m_typeName(std::move(typeName)), m_offset(offset),
          m_attributes(attributes)
    {
    }

    NdbClassSchema::NdbClassSchema(const ClassId& parentId, const ClassId& classId, std::wstring parentName,
                                   std::wstring className, NdbObjectCreator creator, const GUID& moduleGroup,
                                   std::wstring moduleName, uint32_t objectSize)
        : m_parentId(parentId), m_classId(classId), m_parentName(std::move(parentName)),
          m_className(std::move(className)), m_creator(creator), m_moduleGroup(moduleGroup),
          m_moduleName(std::move(moduleName)), m_objectSize(objectSize)
    {
    }

    NdbPropertySchemaType NdbClassSchema::AddPropertySchema(NdbPropertySchemaType schemaType,
                                                            IntOrFloatType intOrFloatType, IntBaseType intBaseType,
                                                            uint32_t valueSize, NdbClassSchema* pSchema,
                                                            const std::wstring& name, const std::wstring& typeName,
                                                            uint32_t offset, uint32_t attributes)
    {
        if (!pSchema)
        {
            VARO_DEBUG_WARN(L"pClassSchema是空？");
            return NdbPropertySchemaType::Invalid;
        }
        // The search includes registered ancestors, so a class cannot reuse the name of a property
        // it inherits from them.
        if (name.empty() || pSchema->FindPropertySchema(name))
        {
            VARO_DEBUG_WARN(L"属性名为空或重复：" + name);
            return NdbPropertySchemaType::Invalid;
        }
        std::lock_guard<std::mutex> lock(pSchema->m_cacheMutex);
        pSchema->m_properties.emplace_back(schemaType, intOrFloatType, intBaseType, valueSize, name, typeName, offset,
                                           attributes);
        // Resets this class's list only. A derived class that has already cached its list keeps
        // it, so add properties before asking for the lists of derived classes.
        pSchema->m_allCached = false;
        return schemaType;
    }

    const NdbClassSchema* NdbClassSchema::GetParentSchema() const
    {
        // A class that names itself as parent is treated as a root; otherwise every climb would
        // stay on it.
        if (m_parentId.IsEmpty() || m_parentId == m_classId)
            return nullptr;
        // Null also when the parent is not registered yet, so callers cannot tell that from a
        // root. The lookup takes the library's mutex, which the caller must therefore not hold.
        return NdbClassSchemaLibraryOfCode::GetInstance()->GetClassSchema(m_parentId);
    }

    const std::vector<const NdbPropertySchema*>& NdbClassSchema::GetAllPropertySchemas() const
    {
        // Held while GetParentSchema takes the library's mutex; taking the two in the opposite
        // order elsewhere could deadlock.
        std::lock_guard<std::mutex> lock(m_cacheMutex);
        if (!m_allCached)
        {
            // Parents first; a chain longer than any real one means a cycle in the registrations.
            std::vector<const NdbClassSchema*> chain;
            for (const NdbClassSchema* p = this; p && chain.size() < 64; p = p->GetParentSchema())
                chain.push_back(p);
            std::vector<const NdbPropertySchema*> all;
            // The chain was collected upwards: for C derived from B derived from A it holds C, B,
            // A, and walking it backwards lists A's properties first.
            for (auto it = chain.rbegin(); it != chain.rend(); ++it)
                for (const NdbPropertySchema& property : (*it)->m_properties)
                    all.push_back(&property);
            // Callers may be walking the list they got earlier: replace it only when it changed.
            if (all != m_all)
                m_all.swap(all);
            // Cache only once the chain reaches its root, so a parent registered later still counts.
            const NdbClassSchema* root = chain.back();
            // Any other parent id at the top means the climb stopped short, for instance at an
            // unregistered parent, so the next call builds the list again.
            m_allCached = root->m_parentId.IsEmpty() || root->m_parentId == NdbObject::GetClassId();
        }
        return m_all;
    }

    const NdbPropertySchema* NdbClassSchema::FindPropertySchema(const std::wstring& name) const
    {
        for (const NdbClassSchema* p = this; p; p = p->GetParentSchema())
            for (const NdbPropertySchema& property : p->m_properties)
                if (property.GetName() == name)
                    return &property;
        return nullptr;
    }

    bool NdbClassSchema::GetPropertySchema(const std::wstring& name, NdbPropertySchema& schema) const
    {
        const NdbPropertySchema* p = FindPropertySchema(name);
        if (!p)
            return false;
        // Hands out a copy, which does not follow later changes such as a property being marked
        // secret. Without a match the caller's object is left alone.
        schema = *p;
        return true;
    }

    bool NdbClassSchema::HoldsSecrets() const
    {
        // Inherited properties count too. The cached list holds pointers, so a property marked
        // secret after the list was built is still noticed.
        for (const NdbPropertySchema* pProperty : GetAllPropertySchemas())
            if (pProperty->IsSecret())
                return true;
        return false;
    }

    bool NdbClassSchema::IsKindOf(const ClassId& classId) const
    {
        // The class counts as its own kind. The depth limit ends the climb if registrations form a
        // cycle. An ancestor matches only through its own schema, so the id of an unregistered
        // parent gives false.
        int depth = 0;
        for (const NdbClassSchema* p = this; p && depth < 64; p = p->GetParentSchema(), ++depth)
            if (p->m_classId == classId)
                return true;
        return false;
    }

    uint32_t NdbClassSchema::GetCurrentVersion() const
    {
        // Asked of the upgrade manager on each call, so no copy here can go stale.
        return NdbUpgradeManager::GetInstance()->GetCurrentVersion(m_classId);
    }

    OwnerPtr<NdbObject> NdbClassSchema::CreateObject() const
    {
        // A schema registered without a creator gives an empty pointer.
        return m_creator ? m_creator() : OwnerPtr<NdbObject>();
    }
}
