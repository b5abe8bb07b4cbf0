#pragma once

#include "ClassId.h"
#include "NdbPropertyChange.h"
#include "VaroDatabaseExport.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace varo
{
    class NdbObjectMemoryModelGroupNode;

    /// Converts the memory model of an object: the old node (read only) and the new one.
    using NdbCustomizedUpgrader =
        std::function<bool(const NdbObjectMemoryModelGroupNode* pOldObject, NdbObjectMemoryModelGroupNode* pNewObject)>;

    /// The change to one target version: property additions, deletions and customised
    /// upgraders, kept in the order they were added.
    class VARO_DATABASE_API NdbClassSchemaChange
    {
    public:
        /// One step of the change: a property change or a customised upgrader, in the order they were added.
        struct Step
        {
            std::shared_ptr<const NdbPropertyChangeBase> propertyChange; ///< null for an upgrader step
            /// The upgrader.
            NdbCustomizedUpgrader upgrader;
        };

        /// The change that brings objects to schema version version.
        explicit NdbClassSchemaChange(uint32_t version);

        /// The version.
        uint32_t GetVersion() const { return m_version; }
        /// Keeps a copy of the entry.
        void AddPropertyChange(const NdbPropertyChangeBase& change);
        /// Adds a customised upgrader, run on the memory model after the steps added before it.
        void AddCustomizedUpgrader(const NdbCustomizedUpgrader& upgrader);
        /// The steps.
        const std::vector<Step>& GetSteps() const { return m_steps; }

    private:
        uint32_t m_version;
        std::vector<Step> m_steps;
    };

    /// Schema changes: what turns an object stored at one schema version into the next version.
    class VARO_DATABASE_API NdbUpgradeManager
    {
    public:
        /// The process-wide manager of registered schema changes.
        static NdbUpgradeManager* GetInstance();

        /// Keeps a copy of change for classId; the class's schema need not exist yet. A second
        /// change for the same class and version, or a version below 2, is refused with a debug
        /// warning and gives false.
        bool InsertClassSchemaChange(const ClassId& classId, const NdbClassSchemaChange& change);

        /// The changes of a class in ascending version order (empty when it has none).
        std::vector<const NdbClassSchemaChange*> GetClassSchemaChanges(const ClassId& classId) const;
        /// 1 when the class has no changes, otherwise the highest version they bring.
        uint32_t GetCurrentVersion(const ClassId& classId) const;

    private:
        NdbUpgradeManager();
        ~NdbUpgradeManager();
        struct Impl;
        Impl* m_pImpl;
    };
}
