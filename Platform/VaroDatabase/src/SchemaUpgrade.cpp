/*
 * Walks a parsed memory model and brings its object nodes up to the schema version their class has
 * now, editing the tree in place. Upgrade goes down through Visit, which handles children before
 * their parent, and UpgradeObject then applies the class's newer changes one after another. The
 * value of an added property comes from a freshly created object, written to an archive and parsed
 * back into nodes of the same model, or from a zero node when the class no longer fits the change.
 * Schemas, fresh objects and added nodes are cached per class. The first failure is kept in
 * m_error, ends the walk and is handed out by Upgrade.
 */
#include "SchemaUpgrade.h"

#include "DbObjectArchive.h"
#include "DbObjectArchiveByteOrder.h"
#include "DbObjectArchiveFormat.h"
#include "DevServiceMacros.h"
#include "NdbClassSchema.h"
#include "NdbClassSchemaLibraryOfCode.h"
#include "NdbObject.h"
#include "NdbPropertyChange.h"
#include "NdbUpgradeManager.h"
#include "StreamParser.h"

#include <vector>

namespace varo
{
    namespace
    {
        // Per thread, so loads running side by side do not see each other's upgrader. Null while
        // no upgrade runs on the thread.
        thread_local const SchemaUpgrader* t_pRunning = nullptr;

        // Makes an upgrader the running one of this thread while it upgrades.
        class RunningScope
        {
        public:
            explicit RunningScope(const SchemaUpgrader* pUpgrader) : m_pPrevious(t_pRunning) { t_pRunning = pUpgrader; }
            ~RunningScope() { t_pRunning = m_pPrevious; }
            // A copy would restore the previous pointer a second time, possibly after another
            // scope has set its own.
            RunningScope(const RunningScope&) = delete;
            RunningScope& operator=(const RunningScope&) = delete;

        private:
            // Restored on exit, also by an exception. If an upgrade starts inside another on the
            // same thread, the outer one is the running one again afterwards.
            const SchemaUpgrader* m_pPrevious;
        };
    } // namespace

    // Parses the single block an archive holds into nodes of the model. There is no stream header
    // or dictionary around it, so the dictionary is built from the classes the archive noted while
    // writing. The depth is the level the node will have in the tree, which makes the nesting
    // limit count from the root and not from this block. On failure the result is null and the
    // error is set.
    NdbObjectMemoryModelNode* ParseArchivedBlock(DbObjectArchive& archive, NdbObjectMemoryModel& model, uint32_t depth,
                                                 const NdbLoadLimits& limits, std::wstring& error)
    {
        // The callers do not check their writes; a write that failed is noticed here.
        if (!archive.IsOk())
        {
            error = archive.GetError();
            return nullptr;
        }
        // The nodes refer to their bytes, which must live as long as the model.
        const char* pBytes = model.CopyData(archive.GetData(), archive.GetSize());
        if (!pBytes)
        {
            error = L"out of memory while copying a property into the memory model";
            return nullptr;
        }
        const StreamDictionary dictionary = MakeStreamDictionary(archive.GetClassEntries());
        // The parser counts its nodes on top of those the model already has.
        StreamParser parser(pBytes, static_cast<size_t>(archive.GetSize()), model, limits);
        NdbObjectMemoryModelNode* pNode = nullptr;
        if (!parser.ParseOneBlock(dictionary, depth, pNode, error))
            return nullptr;
        return pNode;
    }

    SchemaUpgrader::SchemaUpgrader(NdbObjectMemoryModel& model, const NdbLoadLimits& limits)
        : m_model(model), m_limits(limits)
    {
    }

    SchemaUpgrader::~SchemaUpgrader() = default;

    const SchemaUpgrader* SchemaUpgrader::GetRunning()
    {
        return t_pRunning;
    }

    // Checks the bytes as well as the count, both over the whole model, parsed nodes included. It
    // must follow each step that can grow the model: a snapshot, a newly made value, a customised
    // upgrader. Reaching a limit exactly is allowed: with a budget of 1000 bytes, 1000 pass and
    // 1001 fail.
    bool SchemaUpgrader::CheckNodeCount()
    {
        if (m_model.GetAllocatedBytes() > m_modelBudget)
            return Fail(L"the upgraded objects would take more than " + std::to_wstring(m_modelBudget) +
                        L" bytes of memory, what is left of the load's budget");
        if (m_model.GetNodeCount() <= m_limits.maxNodeCount)
            return true;
        return Fail(L"the upgraded objects hold more than " + std::to_wstring(m_limits.maxNodeCount) +
                    L" values, the limit of one load");
    }

    // Records a node and what lies below it as shared. One added node is appended to many parents,
    // so a change made to it through one of them would show in all. A node already in the set ends
    // the descent, as does the nesting limit.
    void SchemaUpgrader::MarkShared(const NdbObjectMemoryModelNode* pNode, uint32_t depth)
    {
        if (!pNode || !m_shared.insert(pNode).second || depth > m_limits.maxNestingDepth)
            return;
        if (const auto* pGroup = static_cast<const NdbObjectMemoryModelGroupNode*>(
                pNode->QueryObject(NdbObjectMemoryModelGroupNode::ClassType())))
        {
            const size_t count = pGroup->GetChildCount();
            for (size_t i = 0; i < count; ++i)
                MarkShared(pGroup->GetChild(i), depth + 1);
        }
    }

    // Keeps the first error, which is nearest the cause, and drops later ones. Returns false so
    // that callers can return its result directly.
    bool SchemaUpgrader::Fail(const std::wstring& error)
    {
        if (m_error.empty())
            m_error = error;
        return false;
    }

    // Looks a class up once and caches the answer, also for an unknown class, whose pSchema stays
    // null. UpgradeObject holds the returned reference while MakeZeroNode may add another class,
    // so m_classes must be a container whose insertions leave references valid.
    SchemaUpgrader::ClassInfo& SchemaUpgrader::Info(const ClassId& classId)
    {
        auto found = m_classes.find(classId);
        if (found != m_classes.end())
            return found->second;
        ClassInfo& info = m_classes[classId];
        info.pSchema = NdbClassSchemaLibraryOfCode::GetInstance()->GetClassSchema(classId);
        if (info.pSchema)
        {
            info.currentVersion = info.pSchema->GetCurrentVersion();
            info.changes = NdbUpgradeManager::GetInstance()->GetClassSchemaChanges(classId);
        }
        return info;
    }

    // The object default values are read from, created at most once per class. The schema must not
    // be null.
    const NdbObject* SchemaUpgrader::FreshObject(ClassInfo& info)
    {
        if (!info.freshMade)
        {
            // Set before the creator runs, so a creator that returns nothing is not asked again
            // for each object.
            info.freshMade = true;
            info.pFresh = info.pSchema->CreateObject();
        }
        return info.pFresh.get();
    }

    // The root counts as depth 1, and a null root succeeds. On failure the nodes changed so far
    // stay changed, so the model must not be loaded from afterwards.
    bool SchemaUpgrader::Upgrade(NdbObjectMemoryModelNode* pNode, std::wstring& error)
    {
        m_error.clear();
        RunningScope running(this);
        if (!Visit(pNode, 1))
        {
            error = m_error;
            return false;
        }
        return true;
    }

    bool SchemaUpgrader::Visit(NdbObjectMemoryModelNode* pNode, uint32_t depth)
    {
        if (!pNode)
            return true;
        auto* pGroup = static_cast<NdbObjectMemoryModelGroupNode*>(
            const_cast<void*>(pNode->QueryObject(NdbObjectMemoryModelGroupNode::ClassType())));
        // Leaves hold no objects to upgrade, and the depth limit below does not apply to them.
        if (!pGroup)
            return true;
        // The parser bounds the depth of what it builds; this guard holds for any model.
        if (depth > m_limits.maxNestingDepth)
            return Fail(L"objects nest deeper than " + std::to_wstring(m_limits.maxNestingDepth) + L" levels");
        // Children first: when a customised upgrader of the parent runs, the objects the parent
        // held have already had their own changes applied.
        const size_t count = pGroup->GetChildCount();
        for (size_t i = 0; i < count; ++i)
            if (!Visit(pGroup->GetChild(i), depth + 1))
                return false;
        if (pGroup->GetSchemaType() == NdbPropertySchemaType::SchematicObject)
            return UpgradeObject(pGroup, depth);
        return true;
    }

    // Applies the changes above the node's version, each one completely before the next. They must
    // come in ascending order, because a change at or below the version reached is skipped. With a
    // node at version 2 and changes 1, 3 and 4, change 1 is skipped, 3 runs from 2, and 4 runs
    // from 3.
    bool SchemaUpgrader::UpgradeObject(NdbObjectMemoryModelGroupNode* pObject, uint32_t depth)
    {
        ClassInfo& info = Info(pObject->GetClassId());
        // Nodes of an unknown class, and those at or above the current version, pass through
        // unchanged and without an error.
        if (!info.pSchema || pObject->GetVersion() >= info.currentVersion)
            return true;
        // Only an error names the class.
        const auto className = [&]
        { return pObject->GetClassId().AsWString() + L" (" + info.pSchema->GetClassName() + L")"; };
        for (const NdbClassSchemaChange* pChange : info.changes)
        {
            const uint32_t from = pObject->GetVersion();
            if (pChange->GetVersion() <= from)
                continue;

            // The object as it was before this change, for its customised upgraders. Children are
            // shared: the steps replace or remove children of the changing node, never change
            // the children themselves.
            NdbObjectMemoryModelGroupNode* pOld = nullptr;
            for (const NdbClassSchemaChange::Step& step : pChange->GetSteps())
            {
                // The copy is made before any step runs, so an upgrader can still read a property
                // that an earlier step of the same change deletes. Changes without a customised
                // upgrader save the copy. The test matches the loop below, where a step with a
                // property change does not call its upgrader.
                if (!step.propertyChange && step.upgrader)
                {
                    pOld = Snapshot(*pObject);
                    if (!pOld)
                        return Fail(L"out of memory while upgrading class " + className());
                    if (!CheckNodeCount())
                        return false;
                    break;
                }
            }
            for (const NdbClassSchemaChange::Step& step : pChange->GetSteps())
            {
                if (step.propertyChange)
                {
                    const std::wstring& name = step.propertyChange->GetPropertyName();
                    if (const auto* pAdd = static_cast<const NdbAddPropertyChange*>(
                            step.propertyChange->QueryObject(NdbAddPropertyChange::ClassType())))
                    {
                        // A value already there wins over the default, for instance one set by an
                        // earlier customised upgrader.
                        if (pObject->FindChild(name))
                            continue;
                        // One node per change and depth serves all objects of the class. Depth is
                        // part of the key because it decides how much nesting is left for the
                        // value: what fits near the root may be too deep further down.
                        auto made = info.added.find({pAdd, depth + 1});
                        if (made == info.added.end())
                        {
                            NdbObjectMemoryModelNode* pAdded = MakeAddedNode(info, *pAdd, depth + 1);
                            if (!m_error.empty())
                            {
                                // Fail keeps an error that is already set, so the reason is taken
                                // out and cleared first; otherwise the class, version and property
                                // would be missing from the message.
                                const std::wstring reason = m_error;
                                m_error.clear();
                                return Fail(L"upgrading class " + className() + L" to version " +
                                            std::to_wstring(pChange->GetVersion()) + L": property " + name + L": " +
                                            reason);
                            }
                            if (!CheckNodeCount())
                                return false;
                            if (pAdded)
                            {
                                pAdded->SetName(name);
                                MarkShared(pAdded, depth + 1);
                            }
                            // A null result without an error is cached too: these objects go
                            // without the property, and making it is not tried again.
                            made = info.added.emplace(std::make_pair(pAdd, depth + 1), AddedNode{pAdded}).first;
                        }
                        if (made->second.pNode)
                            pObject->AppendChild(made->second.pNode);
                    }
                    else if (step.propertyChange->QueryObject(NdbDeletePropertyChange::ClassType()))
                    {
                        // Removes all children of that name; a property that is not there is no
                        // error.
                        while (pObject->RemoveChild(name))
                        {
                        }
                    }
                }
                else if (step.upgrader)
                {
                    // The loop above has made pOld whenever a step gets here. The node still
                    // carries its old version during the call.
                    if (!step.upgrader(pOld, pObject))
                        return Fail(L"upgrading class " + className() + L" from version " + std::to_wstring(from) +
                                    L" to " + std::to_wstring(pChange->GetVersion()) +
                                    L": the customised upgrader failed");
                    if (!CheckNodeCount())
                        return false;
                }
            }
            // Set after the last step, and the next change is compared with it.
            pObject->SetVersion(pChange->GetVersion());
        }
        return true;
    }

    // A shallow copy: its own child list over the same children. It is a node of the model and
    // counts against the load's limits.
    NdbObjectMemoryModelGroupNode* SchemaUpgrader::Snapshot(const NdbObjectMemoryModelGroupNode& object)
    {
        NdbObjectMemoryModelGroupNode* pCopy =
            m_model.CreateGroupNode(object.GetSchemaType(), object.GetIntOrFloatType(), object.GetIntBaseType());
        if (!pCopy)
            return nullptr;
        pCopy->SetClassId(object.GetClassId());
        pCopy->SetVersion(object.GetVersion());
        pCopy->SetName(object.GetName());
        const size_t count = object.GetChildCount();
        for (size_t i = 0; i < count; ++i)
            pCopy->AppendChild(object.GetChild(i));
        return pCopy;
    }

    // Writing and parsing the property gives the node the same shape as one read from a stream.
    // Null with m_error empty means no value could be made and the property stays absent.
    NdbObjectMemoryModelNode* SchemaUpgrader::MakeAddedNode(ClassInfo& info, const NdbAddPropertyChange& change,
                                                            uint32_t depth)
    {
        const NdbPropertySchema* pProperty = info.pSchema->FindPropertySchema(change.GetPropertyName());
        // A property may have been deleted later or declared again as another kind, say added as a
        // WString and now a Vector; the fresh object then has no value that suits this change.
        if (!pProperty || pProperty->GetSchemaType() != change.GetSchemaType())
            return MakeZeroNode(change, depth);
        const NdbObject* pFresh = FreshObject(info);
        if (!pFresh)
        {
            Fail(L"the class has no creator to make the value of a new object");
            return nullptr;
        }
        // The archive counts its levels from its own start, so it gets those left from this depth
        // on: with a limit of 64 and depth 3 that is 62. Visit refuses groups below the limit, so
        // depth is at most the limit plus one and the result does not drop below zero.
        DbObjectArchive archive(nullptr, nullptr, m_limits.maxNestingDepth + 1 - depth);
        // The cast to void gives the address of the complete object, wherever its NdbObject base
        // lies within it.
        archive.WriteProperty(static_cast<const char*>(dynamic_cast<const void*>(pFresh)),
                              MakeArchivePropertyEntry(*pProperty));
        std::wstring error;
        NdbObjectMemoryModelNode* pNode = ParseArchivedBlock(archive, m_model, depth, m_limits, error);
        if (!error.empty())
            Fail(error);
        return pNode;
    }

    NdbObjectMemoryModelNode* SchemaUpgrader::MakeZeroNode(const NdbAddPropertyChange& change, uint32_t depth)
    {
        // The class no longer declares the property (a later change deletes it): it gets the
        // zero value of its codes, which a later customised upgrader may read.
        const NdbPropertySchemaType kind = change.GetSchemaType();
        const IntOrFloatType intOrFloat = change.GetIntOrFloatType();
        const IntBaseType intBase = change.GetIntBaseType();
        char nullId[8];
        StoreLE64(nullId, static_cast<uint64_t>(format::kNullElementId));
        switch (kind)
        {
        case NdbPropertySchemaType::Value:
        {
            if (change.GetSize() == 0)
                return nullptr;
            // The vector ends with this case while nodes refer to their bytes, so the zeros are
            // copied into the model.
            const std::vector<char> zeros(change.GetSize(), 0);
            const char* pData = m_model.CopyData(zeros.data(), zeros.size());
            if (!pData)
                return nullptr;
            if (intOrFloat >= 3 && intOrFloat <= 8 &&
                change.GetSize() <= NdbObjectMemoryModelFixedLengthNode::kMaxLength)
                return m_model.CreateFixedLengthNode(kind, intOrFloat, intBase, pData, change.GetSize());
            return m_model.CreateLeafNode(kind, intOrFloat, intBase, pData, change.GetSize());
        }
        case NdbPropertySchemaType::ElementId:
        case NdbPropertySchemaType::RawPointer:
            return m_model.CreateFixedLengthNode(kind, intOrFloat, intBase, nullId, 8);
        case NdbPropertySchemaType::WString:
            // Length zero makes the empty string; no byte of nullId belongs to it.
            return m_model.CreateLeafNode(kind, intOrFloat, intBase, nullId, 0);
        case NdbPropertySchemaType::OwnerPtr:
        case NdbPropertySchemaType::OwnerPtrToIDbObject:
        {
            // An empty owner is not an empty group: it has one child, a pointer marker holding the
            // null id.
            NdbObjectMemoryModelGroupNode* pOwner = m_model.CreateGroupNode(kind, intOrFloat, intBase);
            NdbObjectMemoryModelNode* pMarker =
                m_model.CreateFixedLengthNode(NdbPropertySchemaType::RawPointer, 6, 4, nullId, 8);
            if (!pOwner || !pMarker)
                return nullptr;
            pOwner->AppendChild(pMarker);
            return pOwner;
        }
        case NdbPropertySchemaType::Vector:
        case NdbPropertySchemaType::Map:
            // A group without children is an empty container.
            return m_model.CreateGroupNode(kind, intOrFloat, intBase);
        case NdbPropertySchemaType::SchematicObject:
        {
            // A nested object gets the defaults of its own class's fresh object, not zeros.
            ClassInfo& valueInfo = Info(change.GetValueClassId());
            const NdbObject* pFresh = valueInfo.pSchema ? FreshObject(valueInfo) : nullptr;
            const NdbObjectSchematic* pSchematic = pFresh ? QueryObjectAs<NdbObjectSchematic>(pFresh) : nullptr;
            if (!pSchematic)
                break;
            DbObjectArchive archive(nullptr, nullptr, m_limits.maxNestingDepth + 1 - depth);
            archive.WriteObjectBlock(*pSchematic);
            std::wstring error;
            NdbObjectMemoryModelNode* pNode = ParseArchivedBlock(archive, m_model, depth, m_limits, error);
            if (!error.empty())
                Fail(error);
            return pNode;
        }
        default:
            break;
        }
        // Reached for kinds not handled above and for a value class that cannot make a schematic
        // object. No error is set, so the upgrade goes on without the property.
        VARO_DEBUG_WARN(L"无法为新增属性" + change.GetPropertyName() + L"生成默认值，保持缺省");
        return nullptr;
    }
} // namespace varo
