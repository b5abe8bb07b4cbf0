/*
 * Keeps a process-wide registry of schema changes, grouped by class and ordered by version. A
 * change collects its steps in call order and is copied into the registry on insertion, so steps
 * added to the caller's object afterwards don't reach it.
 */
#include "NdbUpgradeManager.h"

#include "DevServiceMacros.h"

#include <map>
#include <mutex>

namespace varo
{
    NdbClassSchemaChange::NdbClassSchemaChange(uint32_t version) : m_version(version) {}

    void NdbClassSchemaChange::AddPropertyChange(const NdbPropertyChangeBase& change)
    {
        // A step fills one of its two slots and leaves the other null. Cloning lets the caller
        // pass a temporary.
        m_steps.push_back(Step{std::shared_ptr<const NdbPropertyChangeBase>(change.Clone()), nullptr});
    }

    void NdbClassSchemaChange::AddCustomizedUpgrader(const NdbCustomizedUpgrader& upgrader)
    {
        m_steps.push_back(Step{nullptr, upgrader});
    }

    struct NdbUpgradeManager::Impl
    {
        mutable std::mutex mutex;
        std::map<ClassId, std::map<uint32_t, NdbClassSchemaChange>> changes;
    };

    NdbUpgradeManager::NdbUpgradeManager() : m_pImpl(new Impl) {}
    NdbUpgradeManager::~NdbUpgradeManager() { delete m_pImpl; }

    NdbUpgradeManager* NdbUpgradeManager::GetInstance()
    {
        // Never deleted, so it stays usable during static destruction.
        static NdbUpgradeManager* s_pInstance = new NdbUpgradeManager;
        return s_pInstance;
    }

    bool NdbUpgradeManager::InsertClassSchemaChange(const ClassId& classId, const NdbClassSchemaChange& change)
    {
        // Version 1 is the baseline GetCurrentVersion reports for a class without changes.
        if (change.GetVersion() < 2)
        {
            VARO_DEBUG_WARN(L"Schema变更的版本必须从2开始：" + std::to_wstring(change.GetVersion()));
            return false;
        }
        std::lock_guard<std::mutex> lock(m_pImpl->mutex);
        auto& versions = m_pImpl->changes[classId];
        // emplace keeps an existing entry, so the first registration of a version wins.
        if (!versions.emplace(change.GetVersion(), change).second)
        {
            VARO_DEBUG_WARN(classId.AsWString() + L"的版本" + std::to_wstring(change.GetVersion()) + L"已经有Schema变更");
            return false;
        }
        return true;
    }

    std::vector<const NdbClassSchemaChange*> NdbUpgradeManager::GetClassSchemaChanges(const ClassId& classId) const
    {
        std::lock_guard<std::mutex> lock(m_pImpl->mutex);
        std::vector<const NdbClassSchemaChange*> result;
        auto it = m_pImpl->changes.find(classId);
        // Pointers come out in ascending version order and outlive the lock, because later inserts
        // don't move std::map elements.
        if (it != m_pImpl->changes.end())
            for (const auto& entry : it->second)
                result.push_back(&entry.second);
        return result;
    }

    uint32_t NdbUpgradeManager::GetCurrentVersion(const ClassId& classId) const
    {
        std::lock_guard<std::mutex> lock(m_pImpl->mutex);
        auto it = m_pImpl->changes.find(classId);
        if (it == m_pImpl->changes.end() || it->second.empty())
            return 1;
        // The last key is the highest: versions 2 and 5 give 5, whatever the insertion order.
        return it->second.rbegin()->first;
    }
}
