#pragma once
// The second pass of a load: every object node stored at an older schema version than its
// class's current one is brought up to date on the memory model, one registered schema change
// after another, before any object is made. Private to the storage engine.

#include "ClassId.h"
#include "IDbObjectArchiveUtils.h"
#include "NdbObjectMemoryModel.h"
#include "OwnerPtr.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace varo
{
    class DbObjectArchive;
    class NdbAddPropertyChange;
    class NdbClassSchema;
    class NdbClassSchemaChange;
    class NdbObject;

    // Parses the one block written to archive into a node of model (its bytes are copied into
    // the model), as a block at depth. Null and error when the archive failed or the block is
    // malformed; null without error for an absent value.
    NdbObjectMemoryModelNode* ParseArchivedBlock(DbObjectArchive& archive, NdbObjectMemoryModel& model, uint32_t depth,
                                                 std::wstring& error);

    class SchemaUpgrader
    {
    public:
        SchemaUpgrader(NdbObjectMemoryModel& model, const NdbLoadLimits& limits);
        ~SchemaUpgrader();
        SchemaUpgrader(const SchemaUpgrader&) = delete;
        SchemaUpgrader& operator=(const SchemaUpgrader&) = delete;

        // Upgrades every object node in the tree under pNode, innermost first, so that an
        // object's customised upgraders see its nested objects in their current form. For each
        // change, from the version after the stored one up to the current version, the steps
        // run in the order they were registered:
        //   - an added property gets the value a new object of the class has for it (when the
        //     class no longer declares it, the zero value of the change's codes); a property the
        //     node already has is kept;
        //   - a deleted property is removed;
        //   - a customised upgrader gets a snapshot of the node as it was before the change
        //     (read only) and the node being changed.
        // The node's version then becomes the change's. False and error when an upgrader fails
        // or an added value cannot be made.
        bool Upgrade(NdbObjectMemoryModelNode* pNode, std::wstring& error);

    private:
        struct ClassInfo
        {
            const NdbClassSchema* pSchema = nullptr;
            uint32_t currentVersion = 0;
            std::vector<const NdbClassSchemaChange*> changes;
            OwnerPtr<NdbObject> pFresh;
            bool freshMade = false;
        };

        bool Visit(NdbObjectMemoryModelNode* pNode, uint32_t depth);
        bool UpgradeObject(NdbObjectMemoryModelGroupNode* pObject, uint32_t depth);
        NdbObjectMemoryModelGroupNode* Snapshot(const NdbObjectMemoryModelGroupNode& object);
        NdbObjectMemoryModelNode* MakeAddedNode(ClassInfo& info, const NdbAddPropertyChange& change, uint32_t depth);
        NdbObjectMemoryModelNode* MakeZeroNode(const NdbAddPropertyChange& change, uint32_t depth);
        ClassInfo& Info(const ClassId& classId);
        const NdbObject* FreshObject(ClassInfo& info);
        bool Fail(const std::wstring& error);

        NdbObjectMemoryModel& m_model;
        NdbLoadLimits m_limits;
        std::map<ClassId, ClassInfo> m_classes;
        std::wstring m_error;
    };
} // namespace varo
