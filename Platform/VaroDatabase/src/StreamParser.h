#pragma once
// The first pass of a load: stored bytes to the memory model. The bytes are hostile: every
// length is checked against the bytes that remain before anything is read or allocated, blocks
// nest at most maxNestingDepth deep, and the node count and the objects that the model will
// make are capped (NdbLoadLimits). Any fault gives false and an error naming what was wrong
// and its byte offset; nothing here raises an assertion. Private to the storage engine.

#include "ClassId.h"
#include "IDbObjectArchiveUtils.h"
#include "NdbObjectMemoryModel.h"
#include "NdbPropertySchemaType.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace varo
{
    class NdbClassSchema;
    struct ArchiveClassEntry;

    struct StreamPropertyEntry
    {
        NdbPropertySchemaType kind;
        std::wstring name;
    };

    // One class entry of a stream's dictionary, with the registered schema of its class id
    // (null when this code does not know the class).
    struct StreamClassEntry
    {
        ClassId classId;
        uint32_t version = 0;
        std::wstring className;
        std::vector<StreamPropertyEntry> properties;
        const NdbClassSchema* pSchema = nullptr;
        uint32_t currentVersion = 0;
    };

    struct StreamDictionary
    {
        std::vector<StreamClassEntry> classes;
        // Whether an entry of a known class is older than the class's current version.
        bool needsUpgrade = false;
    };

    // Heap bytes of one loaded object beyond its class size: an owner's deleter and the
    // allocator's share.
    constexpr uint64_t kObjectOverheadBytes = 48;

    // What the budget checks leave for allocations they do not see or only estimate: the
    // memory model's next chunk, the parser's and the upgrader's own bookkeeping, the
    // allocator's share of each object (a sixteenth of the budget, and 64 KiB).
    constexpr uint64_t kLoadBudgetHeadroom = 64 * 1024;

    // What a load of size input bytes may allocate as the checks count it: the limits' budget
    // (maxObjectBytesPerInputByte per input byte plus objectBytesAllowance) less the headroom,
    // so that what it really allocates stays within the limits' budget.
    inline uint64_t LoadBudgetFor(const NdbLoadLimits& limits, uint64_t size)
    {
        const uint64_t budget = uint64_t(limits.maxObjectBytesPerInputByte) * size + limits.objectBytesAllowance;
        const uint64_t counted = budget - budget / 16;
        return counted > kLoadBudgetHeadroom ? counted - kLoadBudgetHeadroom : 0;
    }

    // What a decoded text of length UTF-8 bytes may take on the heap: at most one unit per
    // byte, plus the allocator's own share.
    inline uint64_t TextBytes(uint64_t length)
    {
        return (length + 1) * sizeof(wchar_t) + 32;
    }

    // The dictionary a writer built, for parsing bytes that the engine itself just wrote.
    StreamDictionary MakeStreamDictionary(const std::vector<ArchiveClassEntry>& classes);

    class StreamParser
    {
    public:
        // Parses data[0, size) into nodes of model; leaf nodes refer to data, which must
        // outlive the model.
        StreamParser(const char* data, size_t size, NdbObjectMemoryModel& model, const NdbLoadLimits& limits);

        // A whole stream: header, dictionary, root object. The root object node, or null and
        // error.
        NdbObjectMemoryModelGroupNode* ParseStream(bool verifyChecksum, std::wstring& error);
        // The stream's header and class dictionary alone (the first steps of ParseStream, with
        // the same errors); the one-pass load reads the blocks itself.
        bool ParseHeaderAndDictionaryOnly(bool verifyChecksum, std::wstring& error);
        // Exactly one block filling all of data, read against dictionary as if it stood at
        // depth. False and error on any fault.
        bool ParseOneBlock(const StreamDictionary& dictionary, uint32_t depth, NdbObjectMemoryModelNode*& pNode,
                           std::wstring& error);

        const StreamDictionary& GetDictionary() const { return m_dictionary; }
        // The stream's format version (from its header; before that, and for ParseOneBlock, the
        // version this code writes).
        uint32_t GetFormatVersion() const { return m_version; }
        // What the parse charged against the load's budget besides the memory model: the
        // dictionary, the objects the model will make and their texts.
        uint64_t GetChargedBytes() const { return m_charged; }
        // Tools that show stored bytes (and make no objects from them) read objects of classes
        // this code does not register as they are stored; a load refuses them.
        void SetAcceptUnknownClasses(bool accept) { m_acceptUnknownClasses = accept; }

    private:
        bool ParseHeaderAndDictionary(bool verifyChecksum);
        bool ParseDictionary(uint64_t offset);
        bool ReadText(uint64_t& pos, const wchar_t* what, std::wstring& text);
        bool ParseBlock(uint64_t& pos, uint64_t end, uint32_t depth, NdbObjectMemoryModelNode*& pNode);
        bool ParseObject(uint64_t blockAt, uint64_t body, uint64_t end, uint32_t depth, IntOrFloatType intOrFloatType,
                         IntBaseType intBaseType, NdbObjectMemoryModelNode*& pNode);
        bool ParseContainer(uint64_t blockAt, uint64_t body, uint64_t end, uint32_t depth, NdbPropertySchemaType kind,
                            IntOrFloatType intOrFloatType, IntBaseType intBaseType, NdbObjectMemoryModelNode*& pNode);
        bool ParseOwner(uint64_t blockAt, uint64_t body, uint64_t end, uint32_t depth, NdbPropertySchemaType kind,
                        IntOrFloatType intOrFloatType, IntBaseType intBaseType, NdbObjectMemoryModelNode*& pNode);
        bool CheckText(uint64_t at, uint64_t length);
        bool CountNode(uint64_t at, const void* pNode);
        // Adds bytes that the load will allocate to what it has charged; fails when that and the
        // memory model together pass the load's budget.
        bool Charge(uint64_t at, uint64_t bytes);
        // Appends pChild to pGroup; fails when the list must move to larger storage and its old
        // and new storage together would pass the budget.
        bool Append(uint64_t at, NdbObjectMemoryModelGroupNode* pGroup, NdbObjectMemoryModelNode* pChild);
        bool FailBudget(uint64_t at);
        bool Fail(uint64_t at, const std::wstring& what);

        const char* m_data;
        uint64_t m_size;
        NdbObjectMemoryModel& m_model;
        NdbLoadLimits m_limits;
        // Nodes of the model, counted here rather than asked of the model for every node.
        uint64_t m_nodeCount;
        StreamDictionary m_dictionary;
        const StreamDictionary* m_pDictionary = &m_dictionary;
        uint64_t m_charged = 0;
        uint64_t m_budget = ~uint64_t(0) >> 1;
        bool m_warnedNewer = false;
        uint32_t m_version;
        bool m_acceptUnknownClasses = false;
        std::wstring m_scratch;
        std::wstring m_error;
    };
} // namespace varo
