#pragma once
/// \file
/// The memory model of stored objects: the tree a loader parses bytes into before any object
/// exists. Schema upgrades run on it, then objects are extracted from it.
///
/// Every value block of the stream becomes one node: group nodes for objects, owning pointers
/// and containers; fixed-length nodes for fixed-size values (ids, small plain values); leaf
/// nodes for variable-length data (texts, larger values). A node's data may refer to the bytes
/// being loaded, so a model never outlives its input. All nodes belong to one
/// NdbObjectMemoryModel (an arena) and are freed with it.
///
/// Node shapes, by the kind (NdbPropertySchemaType) of the block they come from; the node keeps
/// the block's kind and two codes:
///   1  plain value       fixed-length node (at most 16 bytes) or leaf node; little-endian bytes
///   2  element id        fixed-length node, 8 bytes little-endian
///   3  wide string       leaf node, the text's UTF-8 bytes (length 0 for an empty text)
///   7  raw pointer       fixed-length node, 8 bytes: the element's id, -1 for null. Also the
///                        "null marker" that stands for the object of an empty owning pointer
///   4, 5 object          group node ("object node") with class id and stored version; one child
///                        per stored property, named after it, in stored order
///   8, 9 owning pointer  group node with one child: the object node, or the null marker
///   10 vector            group node, one unnamed child per element, in order
///   12 map               group node, unnamed children key, value, key, value, ...
/// The root of a loaded stream is an object node.

#include "ClassId.h"
#include "NdbPropertySchemaType.h"
#include "VaroDatabaseExport.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace varo
{
    class NdbObjectMemoryModel;

    /// A node of the memory model that a load parses bytes into: a group (an object or a container), a leaf (a value)
    /// or a fixed-length value. Owned by its model.
    class VARO_DATABASE_API NdbObjectMemoryModelNode
    {
    public:
        /// The interned class type text of this class, for QueryObject and QueryObjectAs.
        static const char* ClassType();
        /// This node for its own class type text or a base's; null otherwise.
        virtual const void* QueryObject(const char* classType) const;
        virtual ~NdbObjectMemoryModelNode();

        /// The schema type.
        NdbPropertySchemaType GetSchemaType() const { return m_schemaType; }
        /// The int or float type.
        IntOrFloatType GetIntOrFloatType() const { return m_intOrFloatType; }
        /// The int base type.
        IntBaseType GetIntBaseType() const { return m_intBaseType; }
        /// The property name for a property node (from the stream's class dictionary); empty for
        /// container elements and for objects held by an owning pointer.
        /// Names are kept once per model (a stream repeats the same few property names on every
        /// object), so naming a node allocates nothing after the first use of a name.
        const std::wstring& GetName() const { return *m_pName; }
        /// Sets the name.
        void SetName(const std::wstring& name);
        /// The model.
        NdbObjectMemoryModel& GetModel() const { return *m_pModel; }

    protected:
        /// A node of model (the model makes nodes: CreateGroupNode and friends).
        NdbObjectMemoryModelNode(NdbObjectMemoryModel& model, NdbPropertySchemaType schemaType,
                                 IntOrFloatType intOrFloatType, IntBaseType intBaseType);

    private:
        NdbObjectMemoryModel* m_pModel;
        NdbPropertySchemaType m_schemaType;
        IntOrFloatType m_intOrFloatType;
        IntBaseType m_intBaseType;
        const std::wstring* m_pName; ///< owned by the model
    };

    /// An object (kinds 4, 5 and the class-dictionary forms), an owning pointer (kinds 8, 9; one
    /// child, the object or the null marker) or a container (kinds 10, 12; one child per element,
    /// a map's keys and values alternating). Children may be null (a missing node).
    class VARO_DATABASE_API NdbObjectMemoryModelGroupNode : public NdbObjectMemoryModelNode
    {
    public:
        /// The interned class type text of this class, for QueryObject and QueryObjectAs.
        static const char* ClassType();
        const void* QueryObject(const char* classType) const override;
        ~NdbObjectMemoryModelGroupNode() override;

        /// The child count.
        size_t GetChildCount() const;
        /// The child.
        NdbObjectMemoryModelNode* GetChild(size_t index) const;
        /// The first child of that name, or null.
        NdbObjectMemoryModelNode* FindChild(const std::wstring& name) const;
        /// Adds pChild (a node of the same model) as the last child.
        void AppendChild(NdbObjectMemoryModelNode* pChild);
        /// The bytes of the larger storage that the next AppendChild moves the child list to
        /// (while it moves, the old storage is held too); 0 when the list has room.
        uint64_t GetAppendGrowthBytes() const;
        /// Puts pChild in the place of the child named as pChild is (appends when there is none);
        /// returns false for a null child.
        bool ReplaceChild(NdbObjectMemoryModelNode* pChild);
        /// Removes the first child of that name; false when there is none.
        bool RemoveChild(const std::wstring& name);

        /// For object nodes: the stored class and the schema version it was stored at.
        const ClassId& GetClassId() const { return m_classId; }
        /// Sets the class id.
        void SetClassId(const ClassId& classId) { m_classId = classId; }
        /// The version.
        uint32_t GetVersion() const { return m_version; }
        /// Sets the version.
        void SetVersion(uint32_t version) { m_version = version; }

    private:
        friend class NdbObjectMemoryModel;
        NdbObjectMemoryModelGroupNode(NdbObjectMemoryModel& model, NdbPropertySchemaType schemaType,
                                      IntOrFloatType intOrFloatType, IntBaseType intBaseType);
        struct Children;
        Children* m_pChildren;
        ClassId m_classId;
        uint32_t m_version = 0;
    };

    /// Variable-length data: texts (UTF-8 as stored) and values of other sizes.
    class VARO_DATABASE_API NdbObjectMemoryModelLeafNode : public NdbObjectMemoryModelNode
    {
    public:
        /// The interned class type text of this class, for QueryObject and QueryObjectAs.
        static const char* ClassType();
        const void* QueryObject(const char* classType) const override;
        ~NdbObjectMemoryModelLeafNode() override;

        /// The data.
        const char* GetData() const { return m_pData; }
        /// The length.
        uint64_t GetLength() const { return m_length; }

    private:
        friend class NdbObjectMemoryModel;
        NdbObjectMemoryModelLeafNode(NdbObjectMemoryModel& model, NdbPropertySchemaType schemaType,
                                     IntOrFloatType intOrFloatType, IntBaseType intBaseType, const char* pData,
                                     uint64_t length);
        const char* m_pData;
        uint64_t m_length;
    };

    /// A fixed-size value of at most 16 bytes, held in the node itself.
    class VARO_DATABASE_API NdbObjectMemoryModelFixedLengthNode : public NdbObjectMemoryModelNode
    {
    public:
        /// The most bytes a fixed-length value may have.
        static constexpr uint32_t kMaxLength = 16;
        /// The interned class type text of this class, for QueryObject and QueryObjectAs.
        static const char* ClassType();
        const void* QueryObject(const char* classType) const override;
        ~NdbObjectMemoryModelFixedLengthNode() override;

        /// Null when the node holds no data (length 0).
        const char* GetData() const { return m_length ? m_data : nullptr; }
        /// The length.
        uint32_t GetLength() const { return m_length; }

    private:
        friend class NdbObjectMemoryModel;
        NdbObjectMemoryModelFixedLengthNode(NdbObjectMemoryModel& model, NdbPropertySchemaType schemaType,
                                            IntOrFloatType intOrFloatType, IntBaseType intBaseType,
                                            const char* pData, uint32_t length);
        char m_data[kMaxLength];
        uint32_t m_length;
    };

    /// Owns every node made through it.
    class VARO_DATABASE_API NdbObjectMemoryModel
    {
    public:
        NdbObjectMemoryModel();
        ~NdbObjectMemoryModel();
        NdbObjectMemoryModel(const NdbObjectMemoryModel&) = delete;
        NdbObjectMemoryModel& operator=(const NdbObjectMemoryModel&) = delete;

        /// A new group node of the model, owned by the model.
        NdbObjectMemoryModelGroupNode* CreateGroupNode(NdbPropertySchemaType schemaType,
                                                       IntOrFloatType intOrFloatType = 0, IntBaseType intBaseType = 0);
        /// The data is not copied: it must outlive the model (use CopyData for data that does not).
        NdbObjectMemoryModelLeafNode* CreateLeafNode(NdbPropertySchemaType schemaType, IntOrFloatType intOrFloatType,
                                                     IntBaseType intBaseType, const char* pData, uint64_t length);
        /// Null when length exceeds kMaxLength.
        NdbObjectMemoryModelFixedLengthNode* CreateFixedLengthNode(NdbPropertySchemaType schemaType,
                                                                   IntOrFloatType intOrFloatType,
                                                                   IntBaseType intBaseType, const char* pData,
                                                                   uint32_t length);
        /// A copy of the bytes that lives as long as the model.
        const char* CopyData(const char* pData, uint64_t length);
        /// The node count.
        size_t GetNodeCount() const;
        /// The chunk bytes one node takes: a group node with its child list, and the larger of a
        /// leaf and a fixed-length node. The one-pass load charges its budget as a model would.
        static uint64_t GroupNodeBytes();
        /// The bytes one value node costs the load budget.
        static uint64_t ValueNodeBytes();
        /// Heap bytes the model holds: its chunks, child lists and names. Loads check it against
        /// their memory budget.
        uint64_t GetAllocatedBytes() const;

    private:
        friend class NdbObjectMemoryModelNode;
        friend class NdbObjectMemoryModelGroupNode;
        void NoteHeapBytes(uint64_t added, uint64_t removed);
        /// The model's one copy of name.
        const std::wstring* InternName(const std::wstring& name);

        struct Impl;
        std::unique_ptr<Impl> m_pImpl;
    };
}
