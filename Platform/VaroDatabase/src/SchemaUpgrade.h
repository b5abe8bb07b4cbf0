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
#include <unordered_set>
#include <utility>
#include <vector>

namespace varo
{
    class DbObjectArchive;
    class NdbAddPropertyChange;
    class NdbClassSchema;
    class NdbClassSchemaChange;
    class NdbObject;

    // Parses the one block written to archive into a node of model (its bytes are copied into
    // the model), as a block at depth, counted against limits like the nodes of the stream.
    // Null and error when the archive failed, the block is malformed or a limit is reached.
    NdbObjectMemoryModelNode* ParseArchivedBlock(DbObjectArchive& archive, NdbObjectMemoryModel& model, uint32_t depth,
                                                 const NdbLoadLimits& limits, std::wstring& error);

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
        // The node's version then becomes the change's. False and error when an upgrader fails,
        // an added value cannot be made or the model would grow past the limits' node count.
        //
        // The node of an added property is made once per class, change and depth and shared by
        // every object that gets it: nodes are never changed once made (an upgrade replaces or
        // removes the children of the object it upgrades, never the children's own content), so
        // sharing is safe, and old streams of many objects do not multiply memory and time.
        bool Upgrade(NdbObjectMemoryModelNode* pNode, std::wstring& error);
        // The most heap the model may hold while the upgrade adds to it (the rest of the load's
        // memory budget); unlimited unless set.
        void SetModelBudget(uint64_t bytes) { m_modelBudget = bytes; }

        // The upgrader running on this thread, or null: customised upgraders' setters parse
        // their blocks under its limits and may not change the nodes it shares.
        static const SchemaUpgrader* GetRunning();
        const NdbObjectMemoryModel& GetModel() const { return m_model; }
        const NdbLoadLimits& GetLimits() const { return m_limits; }
        // Whether pNode is (inside) an added node that several objects share.
        bool IsShared(const NdbObjectMemoryModelNode* pNode) const { return m_shared.count(pNode) != 0; }

    private:
        uint64_t m_modelBudget = ~uint64_t(0);
        // The node an added property gets, made on first use (null: the property keeps the value
        // a new object has).
        struct AddedNode
        {
            NdbObjectMemoryModelNode* pNode = nullptr;
        };
        struct ClassInfo
        {
            const NdbClassSchema* pSchema = nullptr;
            uint32_t currentVersion = 0;
            std::vector<const NdbClassSchemaChange*> changes;
            OwnerPtr<NdbObject> pFresh;
            bool freshMade = false;
            std::map<std::pair<const NdbAddPropertyChange*, uint32_t>, AddedNode> added;
        };

        bool Visit(NdbObjectMemoryModelNode* pNode, uint32_t depth);
        bool UpgradeObject(NdbObjectMemoryModelGroupNode* pObject, uint32_t depth);
        NdbObjectMemoryModelGroupNode* Snapshot(const NdbObjectMemoryModelGroupNode& object);
        NdbObjectMemoryModelNode* MakeAddedNode(ClassInfo& info, const NdbAddPropertyChange& change, uint32_t depth);
        NdbObjectMemoryModelNode* MakeZeroNode(const NdbAddPropertyChange& change, uint32_t depth);
        ClassInfo& Info(const ClassId& classId);
        const NdbObject* FreshObject(ClassInfo& info);
        bool CheckNodeCount();
        void MarkShared(const NdbObjectMemoryModelNode* pNode, uint32_t depth);
        bool Fail(const std::wstring& error);

        NdbObjectMemoryModel& m_model;
        NdbLoadLimits m_limits;
        std::map<ClassId, ClassInfo> m_classes;
        std::unordered_set<const NdbObjectMemoryModelNode*> m_shared;
        std::wstring m_error;
    };
} // namespace varo
