/*
 * Holds the process-wide registry of class schemas, finds them by id or by name, and creates
 * objects from an id. One mutex guards both maps. Registered schemas are not removed while the
 * registry lives, so the pointers it returns stay valid after the lock is released.
 */
#include "NdbClassSchemaLibraryOfCode.h"

#include "DevServiceMacros.h"
#include "NdbObject.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace varo
{
    struct NdbClassSchemaLibraryOfCode::Impl
    {
        // Not recursive: code that holds it must not call schema methods that climb to a parent,
        // because they come back through GetClassSchema and would lock it again.
        mutable std::mutex mutex;
        // Owns the schemas. Each is allocated separately, so its address stays the same as the map
        // grows.
        std::map<ClassId, std::unique_ptr<NdbClassSchema>> byId;
        // Points into byId and owns nothing.
        std::unordered_map<std::wstring, NdbClassSchema*> byName;
    };

    NdbClassSchemaLibraryOfCode::NdbClassSchemaLibraryOfCode() : m_pImpl(new Impl) {}
    NdbClassSchemaLibraryOfCode::~NdbClassSchemaLibraryOfCode() { delete m_pImpl; }

    // Built by the first call, with concurrent first calls waiting for it, so modules may register
    // during static initialization in any order.
    NdbClassSchemaLibraryOfCode* NdbClassSchemaLibraryOfCode::GetInstance()
    {
        // Never destroyed: schemas are looked up by static destructors of modules unloaded late.
        static NdbClassSchemaLibraryOfCode* s_pInstance = new NdbClassSchemaLibraryOfCode;
        return s_pInstance;
    }

    NdbClassSchema* NdbClassSchemaLibraryOfCode::CreateClassSchema(const ClassId& parentId, const ClassId& classId,
                                                                   const std::wstring& parentName,
                                                                   const std::wstring& className,
                                                                   NdbObjectCreator creator, const GUID& moduleGroup,
                                                                   const std::wstring& moduleName, uint32_t objectSize)
    {
        if (classId.IsEmpty())
        {
            VARO_DEBUG_WARN(L"类的ClassId为空，无法注册：" + className);
            return nullptr;
        }
        std::lock_guard<std::mutex> lock(m_pImpl->mutex);
        // The first registration of an id stands. A repeated one gets null, not the existing
        // schema, and AddPropertySchema answers that null with a warning and Invalid.
        if (m_pImpl->byId.count(classId))
        {
            VARO_DEBUG_WARN(classId.AsWString() + L"的ClassSchema已经注册过：" + className);
            return nullptr;
        }
        auto schema = std::make_unique<NdbClassSchema>(parentId, classId, parentName, className, creator, moduleGroup,
                                                       moduleName, objectSize);
        // Taken before the move below empties the unique_ptr.
        NdbClassSchema* p = schema.get();
        m_pImpl->byId.emplace(classId, std::move(schema));
        // emplace does not replace an entry: if two ids share a class name, both are found by id,
        // but the name keeps leading to the first.
        m_pImpl->byName.emplace(className, p);
        return p;
    }

    const NdbClassSchema* NdbClassSchemaLibraryOfCode::GetClassSchema(const ClassId& classId) const
    {
        std::lock_guard<std::mutex> lock(m_pImpl->mutex);
        auto it = m_pImpl->byId.find(classId);
        return it == m_pImpl->byId.end() ? nullptr : it->second.get();
    }

    bool NdbClassSchemaLibraryOfCode::MarkPropertySecret(const ClassId& classId, const std::wstring& propertyName)
    {
        std::lock_guard<std::mutex> lock(m_pImpl->mutex);
        auto it = m_pImpl->byId.find(classId);
        if (it != m_pImpl->byId.end())
        {
            // Looks only at properties the class declares itself; an inherited one must be marked
            // through the class that declares it. Reading the members directly also avoids a climb
            // that would need the mutex already held here.
            for (NdbPropertySchema& property : it->second->m_properties)
            {
                if (property.GetName() == propertyName)
                {
                    property.m_secret = true;
                    return true;
                }
            }
        }
        VARO_DEBUG_WARN(L"没有可以标为机密的属性：" + classId.AsWString() + L" " + propertyName);
        return false;
    }

    std::vector<std::wstring> NdbClassSchemaLibraryOfCode::GetSecretPropertyNames() const
    {
        std::lock_guard<std::mutex> lock(m_pImpl->mutex);
        // A name that is secret in several classes is listed once, at its first occurrence in id
        // order.
        std::vector<std::wstring> names;
        for (const auto& entry : m_pImpl->byId)
            for (const NdbPropertySchema& property : entry.second->m_properties)
                if (property.IsSecret() && std::find(names.begin(), names.end(), property.GetName()) == names.end())
                    names.push_back(property.GetName());
        return names;
    }

    const NdbClassSchema* NdbClassSchemaLibraryOfCode::GetClassSchemaByName(const std::wstring& className) const
    {
        std::lock_guard<std::mutex> lock(m_pImpl->mutex);
        auto it = m_pImpl->byName.find(className);
        return it == m_pImpl->byName.end() ? nullptr : it->second;
    }

    std::vector<const NdbClassSchema*> NdbClassSchemaLibraryOfCode::GetAllClassSchemas() const
    {
        std::lock_guard<std::mutex> lock(m_pImpl->mutex);
        // A snapshot in id order, not registration order; classes registered later are missing
        // from it.
        std::vector<const NdbClassSchema*> all;
        for (const auto& entry : m_pImpl->byId)
            all.push_back(entry.second.get());
        return all;
    }

    OwnerPtr<NdbObject> NdbClassSchemaLibraryOfCode::CreateObject(const ClassId& classId) const
    {
        // The lookup releases the mutex before the creator runs, so an object's construction may
        // itself use the library. An unknown id gives an empty pointer, just like a schema without
        // a creator.
        const NdbClassSchema* pSchema = GetClassSchema(classId);
        return pSchema ? pSchema->CreateObject() : OwnerPtr<NdbObject>();
    }
}
