/*
 * Turns the bytes of a stored stream, or of one lone block, into a tree of memory-model nodes.
 * ParseStream checks the header, then reads the class dictionary at the end of the stream, and
 * only then the blocks between them, because an object block names its class by an index into that
 * dictionary and its property blocks carry no names. ParseBlock recurses through ParseObject,
 * ParseOwner and ParseContainer, handing each the end of its own body so that no block can reach
 * past its parent. Steps return false on failure, the first message stays in m_error, and the
 * entry points copy it out. Node counts and memory charges add up over the whole parse and stop it
 * at the limits.
 */
#include "StreamParser.h"

#include "DbObjectArchive.h"
#include "DbObjectArchiveByteOrder.h"
#include "DbObjectArchiveChecksum.h"
#include "DbObjectArchiveFormat.h"
#include "DevServiceMacros.h"
#include "NdbArchiveBlockHeader.h"
#include "NdbClassSchema.h"
#include "NdbClassSchemaLibraryOfCode.h"
#include "ReportText.h"
#include "Utf8.h"

#include <set>
#include <unordered_set>
#include <utility>

namespace varo
{
    namespace
    {
        using format::IsGroupKind;

        // The kinds a property of a class can have in the dictionary.
        bool IsPropertyKind(uint8_t kind)
        {
            // Kinds 0, 6, 11 and those above 12 are refused, so the later cast of the byte gives
            // one of the ten accepted kinds.
            return (kind >= 1 && kind <= 5) || (kind >= 7 && kind <= 10) || kind == 12;
        }

        std::wstring KindName(NdbPropertySchemaType kind)
        {
            return NdbPropertyUtils::SchemaTypeAsWString(kind);
        }

        std::wstring HexByte(unsigned char b)
        {
            static const wchar_t digits[] = L"0123456789ABCDEF";
            // The high half comes first: 0x4F gives digits[4] and digits[15], the text 4F.
            return std::wstring{digits[b >> 4], digits[b & 0xF]};
        }

        // Names come from the stream: quoted and cut before they go into an error or warning.
        std::wstring ClassText(const StreamClassEntry& entry)
        {
            // The dictionary may hold an empty class name, unlike an empty property name; the id
            // then stands alone.
            return entry.classId.AsWString() +
                   (entry.className.empty() ? L"" : L" (" + ReportText::Quote(entry.className) + L")");
        }

        std::wstring NameText(const std::wstring& name)
        {
            return ReportText::Quote(name);
        }

        // Units of decoded text the parser keeps for the next check.
        constexpr size_t kMaxKeptScratch = 64 * 1024;

        // Looks up the registered class of an entry whose id and version are already set. An
        // unregistered class leaves pSchema null and is no error yet: ParseObject decides when an
        // object refers to the entry. One outdated entry is enough to set needsUpgrade, whether or
        // not an object uses it: stored version 2 with current version 3 sets it, stored version 4
        // does not.
        void ResolveSchema(StreamClassEntry& entry, StreamDictionary& dictionary)
        {
            entry.pSchema = NdbClassSchemaLibraryOfCode::GetInstance()->GetClassSchema(entry.classId);
            if (entry.pSchema)
            {
                entry.currentVersion = entry.pSchema->GetCurrentVersion();
                if (entry.version < entry.currentVersion)
                    dictionary.needsUpgrade = true;
            }
        }
    } // namespace

    // Makes the dictionary from the classes an archive recorded while writing, with no bytes to
    // parse. The entries keep their order, since object blocks refer to them by position. Each
    // class and property must have its pSchema set, as the names are read through it; the limits
    // and duplicate checks of ParseDictionary are not applied here.
    StreamDictionary MakeStreamDictionary(const std::vector<ArchiveClassEntry>& classes)
    {
        StreamDictionary dictionary;
        dictionary.classes.reserve(classes.size());
        for (const ArchiveClassEntry& written : classes)
        {
            StreamClassEntry entry;
            entry.classId = written.storedClassId;
            entry.version = written.version;
            entry.className = written.pSchema->GetClassName();
            for (const ArchivePropertyEntry& property : written.properties)
                entry.properties.push_back(StreamPropertyEntry{property.kind, property.pSchema->GetName()});
            // Runs after the id and version are set and before the move below empties the entry.
            ResolveSchema(entry, dictionary);
            dictionary.classes.push_back(std::move(entry));
        }
        return dictionary;
    }

    // Null data counts as an empty input whatever size says. The node count starts at what the
    // model already holds, so several parses into one model share one limit. The format version
    // starts at the current one for lone blocks, which have no header to name it;
    // ParseHeaderAndDictionary replaces it with the stream's own.
    StreamParser::StreamParser(const char* data, size_t size, NdbObjectMemoryModel& model, const NdbLoadLimits& limits)
        : m_data(data), m_size(data ? size : 0), m_model(model), m_limits(limits), m_nodeCount(model.GetNodeCount()),
          m_version(format::kVersion)
    {
    }

    bool StreamParser::Fail(uint64_t at, const std::wstring& what)
    {
        // Only the first message is kept, as it names the innermost cause; callers further out can
        // fail again without covering it. The constant false lets a check report and return in one
        // statement.
        if (m_error.empty())
            m_error = L"byte " + std::to_wstring(at) + L": " + what;
        return false;
    }

    bool StreamParser::CountNode(uint64_t at, const void* pNode)
    {
        // The model reports a failed creation as null, so the callers pass each new node here
        // before they touch it.
        if (!pNode)
            return Fail(at, L"out of memory while building the memory model");
        // Counts first and compares after: with a limit of 3 the third node passes and the fourth
        // fails.
        if (++m_nodeCount > m_limits.maxNodeCount)
            return Fail(at, L"the stream holds more than " + std::to_wstring(m_limits.maxNodeCount) +
                                L" values, the limit of one load");
        // Creating the node may have grown the model's own memory, so the budget is checked again
        // even though nothing is added to the charges.
        return Charge(at, 0);
    }

    // Adds memory the load will need outside the model, such as decoded texts and the objects to
    // be made, and checks it together with what the model has allocated. Charges are not given
    // back, and a sum equal to the budget still passes.
    bool StreamParser::Charge(uint64_t at, uint64_t bytes)
    {
        // Charges are small (a text is at most the input long), so the sum cannot wrap.
        m_charged += bytes;
        if (m_charged + m_model.GetAllocatedBytes() <= m_budget)
            return true;
        return FailBudget(at);
    }

    bool StreamParser::Append(uint64_t at, NdbObjectMemoryModelGroupNode* pGroup, NdbObjectMemoryModelNode* pChild)
    {
        // The growth of the child list is asked for beforehand, so a list that would break the
        // budget is refused before it is allocated. A growth of 0 means the child fits in the room
        // already there, and the check is skipped.
        const uint64_t growth = pGroup->GetAppendGrowthBytes();
        if (growth && m_charged + m_model.GetAllocatedBytes() + growth > m_budget)
            return FailBudget(at);
        pGroup->AppendChild(pChild);
        return true;
    }

    bool StreamParser::FailBudget(uint64_t at)
    {
        return Fail(at, L"the load would take more than " + std::to_wstring(m_budget) +
                            L" bytes of memory, the limit for an input of " + std::to_wstring(m_size) + L" bytes");
    }

    // ---- Whole streams ----

    NdbObjectMemoryModelGroupNode* StreamParser::ParseStream(bool verifyChecksum, std::wstring& error)
    {
        // The error, dictionary and budget are set before anything is read, because the checks
        // below report and charge through them.
        m_error.clear();
        m_pDictionary = &m_dictionary;
        m_budget = LoadBudgetFor(m_limits, m_size);
        NdbObjectMemoryModelNode* pRoot = nullptr;
        uint64_t pos = format::kStreamHeaderSize;
        if (ParseHeaderAndDictionary(verifyChecksum))
        {
            // The offset of the dictionary is also the end of the blocks. ParseHeaderAndDictionary
            // has already refused one before the end of the header or beyond the input, so end -
            // pos cannot wrap.
            const uint64_t end = LoadLE64(m_data + format::kDictionaryOffsetAt);
            if (ParseBlock(pos, end, 1, pRoot))
            {
                // A stream may open with a well-formed block of another kind, such as a plain
                // value, which cannot be a root. The root must also fill the room exactly: if it
                // ends at byte 180 and the dictionary starts at 200, the 20 bytes between are an
                // error.
                if (!pRoot || pRoot->GetSchemaType() != NdbPropertySchemaType::SchematicObject)
                    Fail(format::kStreamHeaderSize, L"the stream's first block is not an object");
                else if (pos != end)
                    Fail(pos,
                         L"the root object ends " + std::to_wstring(end - pos) + L" bytes before the class dictionary");
            }
        }
        if (!m_error.empty())
        {
            error = m_error;
            return nullptr;
        }
        // The cast holds because nodes of kind SchematicObject are created as group nodes in
        // ParseObject, and the kind was checked above.
        return static_cast<NdbObjectMemoryModelGroupNode*>(pRoot);
    }

    // Stops before the first block and leaves the dictionary filled, for a reader that goes
    // through the blocks itself, as the one-pass load does. It sets the same budget as
    // ParseStream, so the names and entries are charged alike.
    bool StreamParser::ParseHeaderAndDictionaryOnly(bool verifyChecksum, std::wstring& error)
    {
        m_error.clear();
        m_pDictionary = &m_dictionary;
        m_budget = LoadBudgetFor(m_limits, m_size);
        if (ParseHeaderAndDictionary(verifyChecksum))
            return true;
        error = m_error;
        return false;
    }

    bool StreamParser::ParseHeaderAndDictionary(bool verifyChecksum)
    {
        // The order of the checks matters: an input over the limit is refused before its bytes are
        // hashed, and one shorter than the header before a field is loaded from it.
        if (m_size > m_limits.maxInputBytes)
            return Fail(0, L"the input is " + std::to_wstring(m_size) + L" bytes, more than the limit of " +
                               std::to_wstring(m_limits.maxInputBytes));
        if (m_size < format::kStreamHeaderSize)
            return Fail(0, L"truncated stream header: " + std::to_wstring(format::kStreamHeaderSize) +
                               L" bytes needed, " + std::to_wstring(m_size) + L" given");
        for (int i = 0; i < 4; ++i)
        {
            if (m_data[i] != format::kMagic[i])
            {
                // All four bytes are shown, not just the first that differs; the size check above
                // guarantees that they are there.
                std::wstring found;
                for (int j = 0; j < 4; ++j)
                    found += (j ? L" " : L"") + HexByte(static_cast<unsigned char>(m_data[j]));
                return Fail(0, L"not a stored object: the stream starts with " + found + L", not \"VRDB\"");
            }
        }
        const uint32_t version = LoadLE32(m_data + 4);
        if (version < format::kOldestReadVersion || version > format::kVersion)
            return Fail(4, L"stream format version " + std::to_wstring(version) +
                               L" is not supported (this code reads versions " +
                               std::to_wstring(format::kOldestReadVersion) + L" to " +
                               std::to_wstring(format::kVersion) + L")");
        // Kept for the blocks: from version 4 on, ParseBlock reads ids as varints and
        // ParseContainer expects a bare element count.
        m_version = version;
        const uint64_t dictionaryOffset = LoadLE64(m_data + format::kDictionaryOffsetAt);
        // Both ends of the range pass here and fail later with a clearer message: an offset equal
        // to the header size leaves no bytes for the root block, and one equal to the input size
        // leaves none for the class count.
        if (dictionaryOffset < format::kStreamHeaderSize || dictionaryOffset > m_size)
            return Fail(format::kDictionaryOffsetAt,
                        L"the class dictionary offset " + std::to_wstring(dictionaryOffset) +
                            L" lies outside the stream of " + std::to_wstring(m_size) + L" bytes");
        if (verifyChecksum)
        {
            // The checksum covers the blocks and the dictionary but not the header, whose fields
            // are checked by value above. It comes before ParseDictionary so that damage is
            // reported as damage and not as some odd count or name. Without it, the structural
            // checks still run in full.
            const uint64_t stored = LoadLE64(m_data + format::kChecksumAt);
            const uint64_t computed = StreamChecksum(m_data + format::kStreamHeaderSize,
                                                     static_cast<size_t>(m_size - format::kStreamHeaderSize));
            if (stored != computed)
                return Fail(format::kChecksumAt, L"checksum mismatch: the bytes after the stream header were damaged "
                                                 L"or cut short");
        }
        return ParseDictionary(dictionaryOffset);
    }

    // Reads a 4-byte little-endian length and that many bytes of UTF-8. The caller's pos must not
    // lie past the input, or the subtractions would wrap; it moves only on success.
    bool StreamParser::ReadText(uint64_t& pos, const wchar_t* what, std::wstring& text)
    {
        if (m_size - pos < 4)
            return Fail(pos, std::wstring(L"truncated ") + what + L": its length needs 4 bytes");
        const uint32_t length = LoadLE32(m_data + pos);
        // Compared by subtraction, since a sum of position and length might wrap. With 10 bytes
        // left, a length of 6 fits after the 4 length bytes and 7 fails.
        if (length > m_size - pos - 4)
            return Fail(pos, std::wstring(what) + L" declares " + std::to_wstring(length) + L" bytes but only " +
                                 std::to_wstring(m_size - pos - 4) + L" remain");
        if (length > m_limits.maxNameBytes)
            return Fail(pos, std::wstring(what) + L" is " + std::to_wstring(length) +
                                 L" bytes long, more than the limit of " + std::to_wstring(m_limits.maxNameBytes));
        // The decoded name, and its copy in the set that finds repeated names.
        if (!Charge(pos, 2 * TextBytes(length) + 64))
            return false;
        size_t bad = 0;
        text.clear();
        // The decoder reports the bad byte relative to the text, so the length bytes are added for
        // the message: a text whose length is at byte 100 and whose third byte is bad is reported
        // at 106.
        if (!Utf8::ToWide(m_data + pos + 4, length, text, &bad))
            return Fail(pos + 4 + bad, std::wstring(what) + L" is not UTF-8");
        pos += 4 + uint64_t(length);
        return true;
    }

    // Reads the class count, then per class its id, version, name and properties, up to the last
    // byte of the stream. Object blocks refer to the entries by position, so the order read is the
    // order kept.
    bool StreamParser::ParseDictionary(uint64_t offset)
    {
        uint64_t pos = offset;
        if (m_size - pos < 4)
            return Fail(pos, L"truncated class dictionary: its class count needs 4 bytes");
        const uint32_t classCount = LoadLE32(m_data + pos);
        pos += 4;
        // The count is measured against the bytes left before it is charged or used to reserve
        // room, so a tiny input cannot ask for memory for billions of classes. The division keeps
        // the comparison from overflowing.
        if (classCount > (m_size - pos) / format::kMinClassEntrySize)
            return Fail(offset, L"the class dictionary declares " + std::to_wstring(classCount) +
                                    L" classes but only " + std::to_wstring(m_size - pos) + L" bytes remain");
        if (classCount > m_limits.maxDictionaryClasses)
            return Fail(offset, L"the class dictionary declares " + std::to_wstring(classCount) +
                                    L" classes, more than the limit of " +
                                    std::to_wstring(m_limits.maxDictionaryClasses));
        // The entries, and a node per entry in the set that finds repeated entries.
        if (!Charge(offset, uint64_t(classCount) * (sizeof(StreamClassEntry) + 96)))
            return false;
        m_dictionary.classes.reserve(classCount);
        // The key is the id together with the version: one class may appear at versions 2 and 3 in
        // the same stream, but not twice at version 2.
        std::set<std::pair<ClassId, uint32_t>> seenClasses;
        std::unordered_set<std::wstring> seenNames;
        for (uint32_t c = 0; c < classCount; ++c)
        {
            const uint64_t entryAt = pos;
            if (m_size - pos < format::kMinClassEntrySize)
                return Fail(pos, L"truncated class entry " + std::to_wstring(c));
            // The id is put together field by field from little-endian bytes, so neither the
            // machine's byte order nor the layout of the struct matters. It takes 4 + 2 + 2 + 8 =
            // 16 bytes, and the version follows at 16, which makes the 20 bytes skipped below.
            GUID guid;
            guid.Data1 = LoadLE32(m_data + pos);
            guid.Data2 = LoadLE16(m_data + pos + 4);
            guid.Data3 = LoadLE16(m_data + pos + 6);
            std::memcpy(guid.Data4, m_data + pos + 8, 8);
            StreamClassEntry entry;
            entry.classId = ClassId(guid);
            entry.version = LoadLE32(m_data + pos + 16);
            pos += 20;
            if (entry.classId.IsEmpty())
                return Fail(entryAt, L"class entry " + std::to_wstring(c) + L" has an empty class id");
            if (entry.version == 0)
                return Fail(entryAt + 16,
                            L"class entry " + std::to_wstring(c) + L" has version 0 (versions start at 1)");
            if (!ReadText(pos, L"a class name", entry.className))
                return false;
            // Checked after the name is read so that the message can show it, but reported at the
            // start of the entry.
            if (!seenClasses.emplace(entry.classId, entry.version).second)
                return Fail(entryAt, L"class " + ClassText(entry) + L" version " + std::to_wstring(entry.version) +
                                         L" has two dictionary entries");
            if (m_size - pos < 4)
                return Fail(pos,
                            L"truncated class entry " + std::to_wstring(c) + L": its property count needs 4 bytes");
            const uint32_t propertyCount = LoadLE32(m_data + pos);
            pos += 4;
            // The same bound as for the classes, applied before the charge and the resize. The
            // messages point at pos - 4 because pos has already moved past the count.
            if (propertyCount > (m_size - pos) / format::kMinPropertyEntrySize)
                return Fail(pos - 4, L"class " + ClassText(entry) + L" declares " + std::to_wstring(propertyCount) +
                                         L" properties but only " + std::to_wstring(m_size - pos) + L" bytes remain");
            if (propertyCount > m_limits.maxClassProperties)
                return Fail(pos - 4, L"class " + ClassText(entry) + L" declares " + std::to_wstring(propertyCount) +
                                         L" properties, more than the limit of " +
                                         std::to_wstring(m_limits.maxClassProperties));
            if (!Charge(pos - 4, uint64_t(propertyCount) * (sizeof(StreamPropertyEntry) + 16)))
                return false;
            entry.properties.resize(propertyCount);
            seenNames.clear();
            // Must come before pCurrent is worked out, which needs the schema and its current
            // version.
            ResolveSchema(entry, m_dictionary);
            // At the class's current version the dictionary must describe the class as this code
            // declares it; older entries may differ, their upgrades bring them up to date.
            const NdbClassSchema* pCurrent =
                entry.pSchema && entry.version == entry.currentVersion ? entry.pSchema : nullptr;
            for (StreamPropertyEntry& property : entry.properties)
            {
                const uint64_t propertyAt = pos;
                if (m_size - pos < 1)
                    return Fail(pos, L"truncated property entry");
                const uint8_t kind = static_cast<uint8_t>(m_data[pos]);
                pos += 1;
                // Tested on the raw byte, before the cast, so the entry never holds a kind that a
                // property cannot have.
                if (!IsPropertyKind(kind))
                    return Fail(propertyAt, L"class " + ClassText(entry) + L" has a property of kind " +
                                                KindName(static_cast<NdbPropertySchemaType>(kind)) +
                                                L", which cannot be stored");
                property.kind = static_cast<NdbPropertySchemaType>(kind);
                if (!ReadText(pos, L"a property name", property.name))
                    return false;
                // Properties are matched to the class by name, so a missing name could match
                // nothing and a repeated one would leave two values for one property.
                if (property.name.empty())
                    return Fail(propertyAt, L"class " + ClassText(entry) + L" has a property without a name");
                if (!seenNames.insert(property.name).second)
                    return Fail(propertyAt, L"class " + ClassText(entry) + L" names property " +
                                                NameText(property.name) + L" twice");
                if (pCurrent)
                {
                    // Only a differing kind is refused. A property that the class does not declare
                    // passes, as the lookup then gives null.
                    const NdbPropertySchema* pDeclared = pCurrent->FindPropertySchema(property.name);
                    if (pDeclared && pDeclared->GetSchemaType() != property.kind)
                        return Fail(propertyAt, L"property " + NameText(property.name) + L" of class " +
                                                    ClassText(entry) + L" version " + std::to_wstring(entry.version) +
                                                    L" is described as kind " + KindName(property.kind) +
                                                    L" but the class declares it as kind " +
                                                    KindName(pDeclared->GetSchemaType()));
                }
            }
            m_dictionary.classes.push_back(std::move(entry));
        }
        // The dictionary is the last part of a stream, so its end must be the end of the input;
        // bytes left over mean that a count or length was wrong.
        if (pos != m_size)
            return Fail(pos, std::to_wstring(m_size - pos) + L" bytes follow the class dictionary");
        return true;
    }

    // ---- Blocks ----

    bool StreamParser::ParseOneBlock(const StreamDictionary& dictionary, uint32_t depth,
                                     NdbObjectMemoryModelNode*& pNode, std::wstring& error)
    {
        // Parses the whole input as one block, with class references resolved in the caller's
        // dictionary, such as one from MakeStreamDictionary. The block has no header, so the
        // format version and memory budget stay as the parser already has them. The caller gives
        // the depth, so nesting is limited as if the block stood inside the larger tree.
        m_error.clear();
        m_pDictionary = &dictionary;
        uint64_t pos = 0;
        pNode = nullptr;
        if (ParseBlock(pos, m_size, depth, pNode) && pos != m_size)
            Fail(pos, std::to_wstring(m_size - pos) + L" bytes follow the block");
        // The caller's dictionary is used for this call only; the pointer goes back to the
        // parser's own on success and on failure, so it cannot outlive what it points to.
        m_pDictionary = &m_dictionary;
        if (!m_error.empty())
        {
            error = m_error;
            // ParseBlock may have succeeded and only the bytes after it failed; the node is
            // cleared so that the caller gets none with an error.
            pNode = nullptr;
            return false;
        }
        return true;
    }

    // Refuses a text that is not UTF-8 while its position is still known. The range must already
    // lie inside the input; ParseBlock has checked it.
    bool StreamParser::CheckText(uint64_t at, uint64_t length)
    {
        const char* p = m_data + at;
        uint64_t i = 0;
        // ASCII runs, eight bytes at a time; only texts with other characters are decoded.
        for (; i + 8 <= length; i += 8)
        {
            uint64_t word;
            // The copy allows a read from an unaligned address. The mask tests the top bit of each
            // of the eight bytes, which is set just in non-ASCII ones, so byte order does not
            // matter.
            std::memcpy(&word, p + i, 8);
            if (word & 0x8080808080808080ULL)
                break;
        }
        // Takes up the last bytes, or the word in which the loop above stopped. A text of 20 ASCII
        // bytes goes through two words and four single bytes; one with a high byte stops here with
        // i below length.
        for (; i < length; ++i)
            if (static_cast<unsigned char>(p[i]) >= 0x80)
                break;
        if (i == length)
            return true;
        m_scratch.clear();
        size_t bad = 0;
        // Decodes from the start of the text and not from i, so bad counts from at.
        const bool valid = Utf8::ToWide(p, static_cast<size_t>(length), m_scratch, &bad);
        // The decoded copy is only a check; a long one is not kept beside the model.
        if (m_scratch.capacity() > kMaxKeptScratch)
            std::wstring().swap(m_scratch);
        if (!valid)
            return Fail(at + bad, L"a text is not UTF-8");
        return true;
    }

    // Reads one block between pos and end, where pos must not exceed end. A kind byte comes first,
    // then one of three headers: a 4-byte length for groups, a varint id for ids from version 4
    // on, or a varint length, with two code bytes before it for kinds that have them. On success
    // pos is at the end of the block and pNode is set; on failure pos has not moved.
    bool StreamParser::ParseBlock(uint64_t& pos, uint64_t end, uint32_t depth, NdbObjectMemoryModelNode*& pNode)
    {
        pNode = nullptr;
        const uint64_t blockAt = pos;
        if (end - pos < format::kMinBlockSize)
            return Fail(blockAt, L"truncated block header: at least " + std::to_wstring(format::kMinBlockSize) +
                                     L" bytes needed, " + std::to_wstring(end - pos) + L" remain");
        // The byte is cast unchecked; a value that is no known kind ends in the default case of
        // the switch.
        const auto kind = static_cast<NdbPropertySchemaType>(static_cast<uint8_t>(m_data[pos]));
        IntOrFloatType intOrFloatType = 0;
        IntBaseType intBaseType = 0;
        uint64_t length = 0;
        uint64_t body = pos + 1;
        // A version-4 id block: its body is the id as a zigzag varint.
        const bool compactId = m_version >= 4 && format::IsIdKind(kind);
        // Holds a compact id written back as the 8 little-endian bytes that the older form stores,
        // so both forms make the same node.
        char idBytes[8];
        if (IsGroupKind(kind))
        {
            if (end - body < 4)
                return Fail(blockAt, L"truncated block header: its length needs 4 bytes");
            length = LoadLE32(m_data + body);
            body += 4;
        }
        else if (compactId)
        {
            uint64_t zigzag = 0;
            uint32_t varintSize = 0;
            if (!format::GetVarint(m_data + body, m_data + end, zigzag, varintSize))
                return Fail(blockAt, L"the " + KindName(kind) + L" block's id is cut short or not a valid varint");
            // The varint is the body itself, so body stays in front of it and its size serves as
            // the length. A zigzag value of 1 stands for -1: one byte in the stream, eight bytes
            // of FF in idBytes.
            length = varintSize;
            StoreLE64(idBytes, static_cast<uint64_t>(format::ZigzagDecode(zigzag)));
            // A compact id stores no codes; they follow from its kind.
            intOrFloatType = static_cast<IntOrFloatType>(format::IdIntOrFloatType(kind));
            intBaseType = static_cast<IntBaseType>(format::IdIntBaseType(kind));
        }
        else
        {
            if (format::HasCodes(kind))
            {
                // Two code bytes and at least one byte of the varint length.
                if (end - body < 3)
                    return Fail(blockAt, L"truncated block header: its codes and length need 3 bytes");
                intOrFloatType = static_cast<IntOrFloatType>(static_cast<uint8_t>(m_data[body]));
                intBaseType = static_cast<IntBaseType>(static_cast<uint8_t>(m_data[body + 1]));
                body += 2;
            }
            uint32_t varintSize = 0;
            if (!format::GetVarint(m_data + body, m_data + end, length, varintSize))
                return Fail(blockAt, L"the block's length is cut short or not a valid varint");
            body += varintSize;
        }
        // The three header forms meet here. Comparing with the bytes left, instead of adding
        // first, keeps bodyEnd from wrapping or passing end, and the cases below rely on that.
        if (length > end - body)
            return Fail(blockAt, L"the block declares " + std::to_wstring(length) + L" body bytes but only " +
                                     std::to_wstring(end - body) + L" remain");
        const uint64_t bodyEnd = body + length;
        // Bounds the recursion. Just groups are tested, since other blocks hold no blocks: with a
        // limit of 2, a value at depth 3 is accepted and a group there is not.
        if (IsGroupKind(kind) && depth > m_limits.maxNestingDepth)
            return Fail(blockAt, L"blocks nest deeper than " + std::to_wstring(m_limits.maxNestingDepth) + L" levels");

        switch (kind)
        {
        case NdbPropertySchemaType::Invalid:
            // Only a block header that was reserved and never filled has kind 0, and a store
            // that leaves one unfilled fails: no stored stream holds one.
            return Fail(blockAt, L"a block of kind Invalid (an unfilled block header) holds no value");

        case NdbPropertySchemaType::Value:
            // No value takes zero bytes, whereas an empty text is accepted below.
            if (length == 0)
                return Fail(blockAt, L"a plain value block is empty");
            // Small integers and flags (integer-or-float types 3 to 8) are held in fixed-length
            // nodes; other values stay where they are in the input.
            if (intOrFloatType >= 3 && intOrFloatType <= 8 && length <= NdbObjectMemoryModelFixedLengthNode::kMaxLength)
                pNode = m_model.CreateFixedLengthNode(kind, intOrFloatType, intBaseType, m_data + body,
                                                      static_cast<uint32_t>(length));
            else
                pNode = m_model.CreateLeafNode(kind, intOrFloatType, intBaseType, m_data + body, length);
            if (!CountNode(blockAt, pNode))
                return false;
            break;

        case NdbPropertySchemaType::ElementId:
        case NdbPropertySchemaType::RawPointer:
            // The length of a compact id is that of its varint, so the rule of 8 bytes applies to
            // the older form alone.
            if (!compactId && length != 8)
                return Fail(blockAt, L"a block of kind " + KindName(kind) + L" holds " + std::to_wstring(length) +
                                         L" bytes instead of 8");
            pNode = m_model.CreateFixedLengthNode(kind, intOrFloatType, intBaseType,
                                                  compactId ? idBytes : m_data + body, 8);
            if (!CountNode(blockAt, pNode))
                return false;
            break;

        case NdbPropertySchemaType::WString:
            // The charge is for the decoded text that the load will make; the node is given the
            // bytes in the input.
            if (!CheckText(body, length) || !Charge(blockAt, TextBytes(length)))
                return false;
            pNode = m_model.CreateLeafNode(kind, intOrFloatType, intBaseType, m_data + body, length);
            if (!CountNode(blockAt, pNode))
                return false;
            break;

        case NdbPropertySchemaType::SchematicObject:
            if (!ParseObject(blockAt, body, bodyEnd, depth, intOrFloatType, intBaseType, pNode))
                return false;
            break;

        case NdbPropertySchemaType::CloneableObject:
        {
            // A cloneable writes a sequence of blocks of its own choosing; each becomes a child.
            NdbObjectMemoryModelGroupNode* pGroup = m_model.CreateGroupNode(kind, intOrFloatType, intBaseType);
            if (!CountNode(blockAt, pGroup))
                return false;
            uint64_t p = body;
            // No count is stored, so the children run to the end of the body. Each block takes at
            // least its kind byte and cannot pass bodyEnd, so the loop ends exactly there or
            // fails.
            while (p < bodyEnd)
            {
                NdbObjectMemoryModelNode* pChild = nullptr;
                if (!ParseBlock(p, bodyEnd, depth + 1, pChild) || !Append(p, pGroup, pChild))
                    return false;
            }
            pNode = pGroup;
            break;
        }

        case NdbPropertySchemaType::OwnerPtr:
        case NdbPropertySchemaType::OwnerPtrToIDbObject:
            if (!ParseOwner(blockAt, body, bodyEnd, depth, kind, intOrFloatType, intBaseType, pNode))
                return false;
            break;

        case NdbPropertySchemaType::Vector:
        case NdbPropertySchemaType::Map:
            if (!ParseContainer(blockAt, body, bodyEnd, depth, kind, intOrFloatType, intBaseType, pNode))
                return false;
            break;

        default:
            return Fail(blockAt, L"unknown block kind " + std::to_wstring(static_cast<unsigned>(kind)));
        }
        // The group parsers fail unless their children end exactly at bodyEnd, so one assignment
        // serves all kinds.
        pos = bodyEnd;
        return true;
    }

    // The body is a varint class index followed by one block for each property of that dictionary
    // entry, in the entry's order. Names and kinds come from the entry, which is why an object can
    // be read even when its class is not registered.
    bool StreamParser::ParseObject(uint64_t blockAt, uint64_t body, uint64_t end, uint32_t depth,
                                   IntOrFloatType intOrFloatType, IntBaseType intBaseType,
                                   NdbObjectMemoryModelNode*& pNode)
    {
        uint64_t index = 0;
        uint32_t indexSize = 0;
        if (!format::GetVarint(m_data + body, m_data + end, index, indexSize))
            return Fail(blockAt, L"truncated object block: its class reference is cut short or not a valid varint");
        const std::vector<StreamClassEntry>& classes = m_pDictionary->classes;
        if (index >= classes.size())
            return Fail(body, L"the object refers to class entry " + std::to_wstring(index) +
                                  L" but the dictionary has " + std::to_wstring(classes.size()));
        const StreamClassEntry& entry = classes[static_cast<size_t>(index)];
        const uint32_t version = entry.version;
        // Without a registered class no object can be made, so this is an error unless the parser
        // was told to accept such classes and build their nodes alone.
        if (!entry.pSchema && !m_acceptUnknownClasses)
            return Fail(blockAt, L"unknown class id " + ClassText(entry) + L": no class of that id is registered");
        // A version newer than the code knows is read all the same. The flag limits the warning to
        // the first such object, as a stream may hold very many.
        if (entry.pSchema && version > entry.currentVersion && !m_warnedNewer)
        {
            m_warnedNewer = true;
            VARO_DEBUG_WARN(L"类" + ClassText(entry) + L"的对象以版本" + std::to_wstring(version) +
                            L"存储，比当前版本" + std::to_wstring(entry.currentVersion) + L"更新，尽力读取");
        }
        // The object this node will make, with its owner's deleter and the allocator's share. An
        // object of an unknown class is never made: only its overhead is charged.
        if (!Charge(blockAt, uint64_t(entry.pSchema ? entry.pSchema->GetObjectSize() : 0) + kObjectOverheadBytes))
            return false;

        NdbObjectMemoryModelGroupNode* pGroup =
            m_model.CreateGroupNode(NdbPropertySchemaType::SchematicObject, intOrFloatType, intBaseType);
        if (!CountNode(blockAt, pGroup))
            return false;
        // The node gets the stored version, not the current one: the upgrade pass starts from it
        // to find the changes still to run.
        pGroup->SetClassId(entry.classId);
        pGroup->SetVersion(version);
        uint64_t p = body + indexSize;
        for (const StreamPropertyEntry& property : entry.properties)
        {
            const uint64_t propertyAt = p;
            NdbObjectMemoryModelNode* pChild = nullptr;
            if (!ParseBlock(p, end, depth + 1, pChild))
                return false;
            // The kind byte of the block must agree with the dictionary. Otherwise a value could
            // reach a property of another type under the right name.
            if (pChild->GetSchemaType() != property.kind)
                return Fail(propertyAt, L"property " + NameText(property.name) + L" of class " + ClassText(entry) +
                                            L" is stored as kind " + KindName(pChild->GetSchemaType()) +
                                            L" but the dictionary says " + KindName(property.kind));
            pChild->SetName(property.name);
            if (!Append(propertyAt, pGroup, pChild))
                return false;
        }
        // Bytes left over mean that the object and its dictionary entry disagree about the
        // properties; too few bytes fail earlier, in ParseBlock.
        if (p != end)
            return Fail(p, L"the object of class " + ClassText(entry) + L" has " + std::to_wstring(end - p) +
                               L" bytes after its last property");
        pNode = pGroup;
        return true;
    }

    // The body is exactly one block: the owned object, or a raw pointer block that marks null. The
    // marker is kept as the child, so an empty pointer still has one child.
    bool StreamParser::ParseOwner(uint64_t blockAt, uint64_t body, uint64_t end, uint32_t depth,
                                  NdbPropertySchemaType kind, IntOrFloatType intOrFloatType, IntBaseType intBaseType,
                                  NdbObjectMemoryModelNode*& pNode)
    {
        NdbObjectMemoryModelGroupNode* pGroup = m_model.CreateGroupNode(kind, intOrFloatType, intBaseType);
        if (!CountNode(blockAt, pGroup))
            return false;
        uint64_t p = body;
        NdbObjectMemoryModelNode* pChild = nullptr;
        if (!ParseBlock(p, end, depth + 1, pChild))
            return false;
        bool valid = pChild && pChild->GetSchemaType() == NdbPropertySchemaType::SchematicObject;
        if (pChild && pChild->GetSchemaType() == NdbPropertySchemaType::RawPointer)
        {
            // Raw pointer blocks are made as fixed-length nodes with 8 little-endian bytes in both
            // stream forms, so the cast holds and one comparison finds the marker. A raw pointer
            // to anything else is refused.
            const auto* pMarker = static_cast<const NdbObjectMemoryModelFixedLengthNode*>(pChild);
            valid = pMarker->GetLength() == 8 &&
                    static_cast<int64_t>(LoadLE64(pMarker->GetData())) == format::kNullElementId;
        }
        if (!valid)
            return Fail(body, L"an owning pointer holds neither an object nor the null marker");
        if (p != end)
            return Fail(p, L"an owning pointer has " + std::to_wstring(end - p) + L" bytes after its object");
        if (!Append(body, pGroup, pChild))
            return false;
        pNode = pGroup;
        return true;
    }

    // Reads the element count in the form of the stream's version, then that many elements as a
    // flat row of children. In a map, entry i is made of children 2i and 2i + 1.
    bool StreamParser::ParseContainer(uint64_t blockAt, uint64_t body, uint64_t end, uint32_t depth,
                                      NdbPropertySchemaType kind, IntOrFloatType intOrFloatType,
                                      IntBaseType intBaseType, NdbObjectMemoryModelNode*& pNode)
    {
        uint64_t count = 0;
        uint32_t countSize = 0;
        uint64_t headerSize = 0;
        if (m_version >= 4)
        {
            // The element count alone.
            if (!format::GetVarint(m_data + body, m_data + end, count, countSize))
                return Fail(body, L"truncated container header: its element count is cut short or not a valid varint");
            headerSize = countSize;
        }
        else
        {
            if (end - body < format::kMinContainerHeaderSize)
                return Fail(blockAt, L"truncated container header: " +
                                         std::to_wstring(format::kMinContainerHeaderSize) + L" bytes needed");
            const uint8_t version = static_cast<uint8_t>(m_data[body]);
            // After the version byte and the count, one byte must be left for the kind. The size
            // of the count is used only once GetVarint has succeeded.
            if (!format::GetVarint(m_data + body + 1, m_data + end, count, countSize) || end - body - 1 - countSize < 1)
                return Fail(body + 1,
                            L"truncated container header: its element count is cut short or not a valid varint");
            // The version byte, the count and the kind byte: with a two-byte count the header is 4
            // bytes and the kind is at body + 3.
            headerSize = 2 + uint64_t(countSize);
            const auto type = static_cast<NdbPropertySchemaType>(static_cast<uint8_t>(m_data[body + headerSize - 1]));
            if (version != format::kContainerVersion)
                return Fail(body, L"container header version " + std::to_wstring(version) + L" is not supported");
            // The older header repeats the kind of the block, and the two must agree.
            if (type != kind)
                return Fail(body + headerSize - 1,
                            L"a " + KindName(kind) + L" block holds a container header of kind " + KindName(type));
        }
        // Every element is a block of at least the smallest block's bytes; a map entry is two blocks.
        const uint64_t blocksPerElement = kind == NdbPropertySchemaType::Map ? 2 : 1;
        const uint64_t remaining = end - body - headerSize;
        // Dividing the bytes left, instead of multiplying the count, cannot overflow, and a count
        // that passes keeps the product below from overflowing too. It also stops a huge count
        // before a node is made for it.
        if (count > remaining / (format::kMinBlockSize * blocksPerElement))
            return Fail(body + 1, L"the container declares " + std::to_wstring(count) + L" elements but only " +
                                      std::to_wstring(remaining) + L" bytes remain");
        NdbObjectMemoryModelGroupNode* pGroup = m_model.CreateGroupNode(kind, intOrFloatType, intBaseType);
        if (!CountNode(blockAt, pGroup))
            return false;
        uint64_t p = body + headerSize;
        // A map of 3 entries is read as 6 blocks, a vector of 3 elements as 3.
        const uint64_t blocks = count * blocksPerElement;
        for (uint64_t i = 0; i < blocks; ++i)
        {
            NdbObjectMemoryModelNode* pChild = nullptr;
            if (!ParseBlock(p, end, depth + 1, pChild) || !Append(p, pGroup, pChild))
                return false;
        }
        // The count and the length of the block must agree: elements that end early are an error,
        // just as elements that run past the end are.
        if (p != end)
            return Fail(p, L"the container has " + std::to_wstring(end - p) + L" bytes after its last element");
        pNode = pGroup;
        return true;
    }
} // namespace varo
