/*
 * Decodes stored bytes into a memory model that can be inspected without creating the objects
 * themselves. Parse clears the former result, copies the input, runs the stream parser over the
 * copy, lists the stream's classes and, if asked and needed, upgrades the nodes in place. The root
 * is published as the last step, so the accessors show either a complete result or an empty one
 * with an error and its offset. Nodes, classes and the references handed out belong to this object
 * and last until the next Parse or its destruction.
 */
#include "NdbDecodedStream.h"

#include "DbObjectArchiveFormat.h"
#include "SchemaUpgrade.h"
#include "StreamParser.h"

#include <cstring>
#include <unordered_map>
#include <vector>

namespace varo
{
    struct NdbDecodedStream::Impl
    {
        // The model's leaf nodes refer to these bytes.
        std::vector<char> bytes;
        // Declared after the bytes so that it is destroyed before them, since members are
        // destroyed in reverse order.
        std::unique_ptr<NdbObjectMemoryModel> pModel;
        // Points into pModel and stays null unless the whole parse, including a requested upgrade,
        // succeeded.
        const NdbObjectMemoryModelGroupNode* pRoot = nullptr;
        std::vector<NdbDecodedClass> classes;
        // Object nodes and their stored versions, kept only when an upgrade may change them.
        std::unordered_map<const NdbObjectMemoryModelGroupNode*, uint32_t> storedVersions;
        // Tells GetStoredVersion to use the recorded versions instead of those in the nodes.
        bool upgraded = false;
        uint32_t formatVersion = 0;
        uint64_t errorOffset = 0;
        std::wstring error;

        // Withdraws the results and returns false, so that callers can return the call itself. The
        // model and the bytes stay allocated until the next Parse or destruction.
        bool Fail(uint64_t offset, const std::wstring& what)
        {
            errorOffset = offset;
            error = what;
            pRoot = nullptr;
            formatVersion = 0;
            classes.clear();
            storedVersions.clear();
            return false;
        }

        // Takes the offset and the reason out of the engine's "byte N: what".
        bool FailWithEngineError(const std::wstring& text, uint64_t fallbackOffset)
        {
            static const wchar_t prefix[] = L"byte ";
            // The array size counts the terminating zero, hence the minus one: 6 elements give a
            // prefix of 5 characters.
            const size_t prefixLength = sizeof(prefix) / sizeof(prefix[0]) - 1;
            if (text.compare(0, prefixLength, prefix) == 0)
            {
                uint64_t offset = 0;
                size_t i = prefixLength;
                bool digits = false;
                // The bound is tested before each multiplication, so the largest step stays below
                // 2^60 * 10 + 10, which fits in 64 bits. A longer number leaves a digit unread,
                // the separator test then fails and the text is kept whole.
                for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9' && offset < (uint64_t(1) << 60); ++i)
                {
                    offset = offset * 10 + static_cast<uint64_t>(text[i] - L'0');
                    digits = true;
                }
                // For "byte 42: bad tag" the digits end at index 7, the offset is 42 and the
                // reason starts at index 9. Without the digits flag, "byte : x" would pass as
                // offset 0.
                if (digits && text.compare(i, 2, L": ") == 0)
                    return Fail(offset, text.substr(i + 2));
            }
            return Fail(fallbackOffset, text);
        }

        void RecordVersions(const NdbObjectMemoryModelNode* pNode)
        {
            const auto* pGroup = QueryObjectAs<NdbObjectMemoryModelGroupNode>(pNode);
            if (!pGroup)
                return;
            // Only object nodes are recorded, but the walk goes through every group, as objects
            // also sit inside containers and owning pointers. A node met twice keeps its first
            // entry.
            if (pGroup->GetSchemaType() == NdbPropertySchemaType::SchematicObject)
                storedVersions.emplace(pGroup, pGroup->GetVersion());
            // The parser bounds the depth of what it builds, so this recursion is bounded too.
            const size_t count = pGroup->GetChildCount();
            for (size_t i = 0; i < count; ++i)
                RecordVersions(pGroup->GetChild(i));
        }
    };

    NdbDecodedStream::NdbDecodedStream() : m_pImpl(new Impl()) {}

    NdbDecodedStream::~NdbDecodedStream() = default;

    bool NdbDecodedStream::StartsLikeStoredStream(const char* data, size_t size)
    {
        // The size is tested before the comparison so that short input is not read past its end. A
        // match covers the leading bytes alone; Parse may still refuse the rest.
        return data && size >= sizeof(format::kMagic) && std::memcmp(data, format::kMagic, sizeof(format::kMagic)) == 0;
    }

    bool NdbDecodedStream::Parse(const char* data, size_t size, const NdbDecodeOptions& options)
    {
        Impl& impl = *m_pImpl;
        impl.pRoot = nullptr;
        impl.classes.clear();
        impl.storedVersions.clear();
        impl.upgraded = false;
        impl.formatVersion = 0;
        impl.error.clear();
        impl.errorOffset = 0;
        // The old model goes while the bytes its leaves refer to still exist; ParseStream
        // overwrites them afterwards.
        impl.pModel.reset();
        // As in a load, an allocation failure anywhere is a refusal; what was made is freed.
        try
        {
            return ParseStream(data, size, options);
        }
        catch (...)
        {
            impl.pModel.reset();
            // Swapping with an empty vector gives the memory back, which clear() would not do, and
            // leaves room for the message built next.
            std::vector<char>().swap(impl.bytes);
            // Building the message allocates too. If that fails as well, the error text stays
            // empty, so callers must judge by the return value and not by the text.
            try
            {
                return impl.Fail(0, L"out of memory while reading the stored bytes");
            }
            catch (...)
            {
                impl.error.clear();
                return false;
            }
        }
    }

    bool NdbDecodedStream::ParseStream(const char* data, size_t size, const NdbDecodeOptions& options)
    {
        Impl& impl = *m_pImpl;
        // A null pointer with size 0 is let through as empty input, which the parser then judges.
        if (!data && size)
            return impl.Fail(0, L"no bytes to read");
        // Longer input is refused before it is copied.
        if (size > options.limits.maxInputBytes)
            return impl.Fail(0, L"the input is " + std::to_wstring(size) + L" bytes, more than the limit of " +
                                    std::to_wstring(options.limits.maxInputBytes));
        // The model refers to this copy, so the caller may release its own buffer once Parse
        // returns.
        impl.bytes.assign(data, data + size);
        impl.pModel.reset(new NdbObjectMemoryModel());

        StreamParser parser(impl.bytes.data(), impl.bytes.size(), *impl.pModel, options.limits);
        parser.SetAcceptUnknownClasses(true);
        std::wstring error;
        NdbObjectMemoryModelGroupNode* pRoot = parser.ParseStream(options.verifyChecksum, error);
        if (!pRoot)
            return impl.FailWithEngineError(error, 0);

        // Copied because the dictionary goes away with the local parser, and done before the
        // upgrade so that the list describes the classes as stored.
        for (const StreamClassEntry& entry : parser.GetDictionary().classes)
        {
            NdbDecodedClass inspected;
            inspected.classId = entry.classId;
            inspected.version = entry.version;
            inspected.className = entry.className;
            inspected.pSchema = entry.pSchema;
            inspected.properties.reserve(entry.properties.size());
            for (const StreamPropertyEntry& property : entry.properties)
                inspected.properties.emplace_back(property.kind, property.name);
            impl.classes.push_back(std::move(inspected));
        }

        if (options.upgrade && parser.GetDictionary().needsUpgrade)
        {
            // Must come before Upgrade, after which the nodes may no longer hold the versions they
            // were stored with.
            impl.RecordVersions(pRoot);
            impl.upgraded = true;
            SchemaUpgrader upgrader(*impl.pModel, options.limits);
            // An upgrade failure has no byte position of its own, so the offset reported is the
            // first one after the stream header.
            if (!upgrader.Upgrade(pRoot, error))
                return impl.Fail(format::kStreamHeaderSize,
                                 L"the schema upgrade of the stored objects failed: " + error);
            // The model the upgrade grew stays within the budget a load has.
            const uint64_t budget = LoadBudgetFor(options.limits, size);
            if (parser.GetChargedBytes() + impl.pModel->GetAllocatedBytes() > budget)
                return impl.Fail(format::kStreamHeaderSize, L"the upgraded objects would take more than " +
                                                                std::to_wstring(budget) +
                                                                L" bytes of memory, the limit for an input of " +
                                                                std::to_wstring(size) + L" bytes");
        }
        // Set only after the last check that can fail.
        impl.pRoot = pRoot;
        impl.formatVersion = parser.GetFormatVersion();
        return true;
    }

    const NdbObjectMemoryModelGroupNode* NdbDecodedStream::GetRoot() const
    {
        return m_pImpl->pRoot;
    }

    const std::vector<NdbDecodedClass>& NdbDecodedStream::GetClasses() const
    {
        return m_pImpl->classes;
    }

    const NdbDecodedClass* NdbDecodedStream::FindClass(const ClassId& classId, uint32_t version) const
    {
        // One class may be listed in several versions, so both the id and the version must match;
        // null means the stream has no such pair.
        for (const NdbDecodedClass& entry : m_pImpl->classes)
        {
            if (entry.classId == classId && entry.version == version)
                return &entry;
        }
        return nullptr;
    }

    uint32_t NdbDecodedStream::GetStoredVersion(const NdbObjectMemoryModelGroupNode* pObject) const
    {
        if (!pObject)
            return 0;
        // Without an upgrade the nodes still carry their stored versions and nothing was recorded.
        if (!m_pImpl->upgraded)
            return pObject->GetVersion();
        const auto found = m_pImpl->storedVersions.find(pObject);
        // A node the upgrade added has no entry and gives 0, as does a group that is not an
        // object.
        return found == m_pImpl->storedVersions.end() ? 0 : found->second;
    }

    uint32_t NdbDecodedStream::GetFormatVersion() const
    {
        return m_pImpl->formatVersion;
    }

    uint64_t NdbDecodedStream::GetErrorOffset() const
    {
        // Meaningful only after Parse has returned false; a successful Parse leaves 0 here and an
        // empty error text.
        return m_pImpl->errorOffset;
    }

    const std::wstring& NdbDecodedStream::GetError() const
    {
        return m_pImpl->error;
    }
} // namespace varo
