/*
 * Shows message data, a stored stream or a saved document as one JSON text, or names the byte at
 * which the input cannot be read. InspectTo settles the input kind, collects library reports for
 * as long as the work lasts, and passes a shared Context to the function for that kind. That
 * function parses stored streams through ParseStream, then has Renderer walk the decoded objects
 * and Dictionary list their classes. Both write directly to the same JsonWriter, so the order of
 * calls is the order of the output and a key must be followed by exactly one value. Renderer asks
 * a Redaction about a property before writing its value. Inspect takes the same path into a string
 * and parses the text back.
 */
#include "PayloadInspector.h"

#include "DocumentFileRecords.h"
#include "ICommunicationProtocolData.h"
#include "IIODevice.h"
#include "IIOStream.h"
#include "NdbClassSchema.h"
#include "NdbClassSchemaLibraryOfCode.h"
#include "NdbDecodedStream.h"
#include "NdbObjectMemoryModel.h"
#include "ReportSink.h"
#include "Utf8.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <ostream>
#include <sstream>

namespace varo::inspect
{
    namespace
    {
        using Kind = NdbPropertySchemaType;

        // Folds only A to Z, independent of the locale; other letters must match exactly.
        bool SameIgnoringCase(const std::wstring& a, const std::wstring& b)
        {
            const auto lower = [](wchar_t c)
            { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c; };
            if (a.size() != b.size())
                return false;
            for (size_t i = 0; i < a.size(); ++i)
                if (lower(a[i]) != lower(b[i]))
                    return false;
            return true;
        }

        // Which stored properties of an object are shown. Secrets are known by what they are,
        // not by how a stream spells them:
        // - a property named like a secret, in any case, is never shown;
        // - in a class that holds a secret (known by its id, or for an id this build does not
        //   know, by its name), only the properties the class declares as not secret, under
        //   their declared name and kind and once each, are shown;
        // - elsewhere, a text the object's class does not declare is shown only under a name
        //   that some registered class declares as a text that is not secret.
        class Redaction
        {
        public:
            // pSchema is the class registered under the object's id, or null. The name in the
            // stream's dictionary is tried only then, so a class stored under an unfamiliar id
            // still gets the rules of the class whose name it bears. The result stays in here:
            // Renderer keeps its own null schema and decodes such an object's values by their
            // codes.
            Redaction(const NdbClassSchema* pSchema, const NdbDecodedClass* pEntry)
            {
                if (!pSchema && pEntry)
                    pSchema = NdbClassSchemaLibraryOfCode::GetInstance()->GetClassSchemaByName(pEntry->className);
                m_pSchema = pSchema;
                m_holdsSecrets = pSchema && pSchema->HoldsSecrets();
            }

            // Call this once per stored property, in stored order: in a class that holds a secret
            // it remembers what it let through, so asking twice about the same property gives true
            // the second time.
            bool Hides(const NdbObjectMemoryModelNode& property)
            {
                // The secret names come first and beat every later rule, whatever class the object
                // belongs to.
                const std::wstring& name = property.GetName();
                for (const std::wstring& secret : Names().secrets)
                    if (SameIgnoringCase(name, secret))
                        return true;
                const NdbPropertySchema* pDeclared = m_pSchema ? m_pSchema->FindPropertySchema(name) : nullptr;
                // A declaration counts only if it is not secret and agrees with the stored kind. A
                // property declared as an element id but stored as a text is treated as
                // undeclared, so its text cannot appear on the strength of a declaration that
                // describes something else.
                if (pDeclared && (pDeclared->IsSecret() || pDeclared->GetSchemaType() != property.GetSchemaType()))
                    pDeclared = nullptr;
                if (m_holdsSecrets)
                {
                    // Declarations are compared by address. A second stored property with the same
                    // name finds the same declaration and is hidden.
                    if (!pDeclared || std::find(m_shown.begin(), m_shown.end(), pDeclared) != m_shown.end())
                        return true;
                    m_shown.push_back(pDeclared);
                    return false;
                }
                // Outside such classes only undeclared texts are held back; an undeclared number,
                // id or container is shown. Objects nested in it are judged by a Redaction of
                // their own.
                if (pDeclared || property.GetSchemaType() != Kind::WString)
                    return false;
                // Unlike the secret names, these must match exactly, case included: a misspelt
                // name is not recognised and its text stays hidden.
                const std::vector<std::wstring>& texts = Names().texts;
                return !std::binary_search(texts.begin(), texts.end(), name);
            }

        private:
            struct KnownNames
            {
                std::vector<std::wstring> secrets;
                std::vector<std::wstring> texts; // sorted
            };

            // Collected from the class library at the first call and kept for the life of the
            // process, so a class registered later does not change the lists.
            static const KnownNames& Names()
            {
                static const KnownNames s_names = []
                {
                    KnownNames names;
                    NdbClassSchemaLibraryOfCode* pLibrary = NdbClassSchemaLibraryOfCode::GetInstance();
                    names.secrets = pLibrary->GetSecretPropertyNames();
                    for (const NdbClassSchema* pSchema : pLibrary->GetAllClassSchemas())
                        for (const NdbPropertySchema& property : pSchema->GetOwnPropertySchemas())
                            if (!property.IsSecret() && property.GetSchemaType() == Kind::WString)
                                names.texts.push_back(property.GetName());
                    // Hides looks names up by binary search, which needs this order. Names
                    // declared by several classes remain as duplicates, which the search
                    // tolerates.
                    std::sort(names.texts.begin(), names.texts.end());
                    return names;
                }();
                return s_names;
            }

            const NdbClassSchema* m_pSchema = nullptr;
            bool m_holdsSecrets = false;
            // The declarations already shown for this object; filled only when the class holds a
            // secret.
            std::vector<const NdbPropertySchema*> m_shown;
        };

        // Debug warnings raised while the bytes are read (an object newer than this code, an
        // upgrade that fell back to a default) become part of the output instead of stderr.
        class CollectingSink final : public IReportSink
        {
        public:
            // Installing the sink is the last initialisation, in the order the members are
            // declared, so a report that arrives at once finds both references set. The vector and
            // the counter belong to the caller and must outlive the sink.
            CollectingSink(std::vector<std::string>& warnings, size_t& assertionCount)
                : m_warnings(warnings), m_assertionCount(assertionCount), m_pPrevious(SetReportSink(this))
            {
            }
            // Puts back the sink that was active before. Nested sinks must therefore go in the
            // reverse order of their creation.
            ~CollectingSink() override { SetReportSink(m_pPrevious); }
            CollectingSink(const CollectingSink&) = delete;
            CollectingSink& operator=(const CollectingSink&) = delete;

            void OnAssert(const std::wstring& message, const std::wstring&, int) override
            {
                // Counted before the text is made, so the count stays right when the text is
                // dropped for lack of memory or because the list is full.
                ++m_assertionCount;
                try
                {
                    // Add catches its own failures, but joining the two texts allocates before Add
                    // is entered. The surrounding try is there for that step.
                    Add(L"assertion: " + message);
                }
                catch (...)
                {
                }
            }
            void OnAssertLogged(const std::string& message, const std::string&, int, const std::string&) override
            {
                ++m_assertionCount;
                try
                {
                    // The narrow message is widened only so that it can share Add, which turns it
                    // back into UTF-8.
                    Add(L"assertion: " + Utf8::Widen(message));
                }
                catch (...)
                {
                }
            }
            void OnDebugWarn(const std::string&, int, const std::string&, const std::wstring& message,
                             const std::wstring&, const std::wstring&) override
            {
                // Warnings go into the same list as assertions but do not raise the assertion
                // count.
                Add(message);
            }

        private:
            // Reports arrive from inside the library, which must not see an exception: a warning
            // that finds no memory is dropped.
            void Add(const std::wstring& message) noexcept
            {
                // A hostile stream could make many; a few tell the story.
                if (m_warnings.size() >= 16)
                    return;
                try
                {
                    m_warnings.push_back(Utf8::Narrow(message));
                }
                catch (...)
                {
                }
            }

            std::vector<std::string>& m_warnings;
            size_t& m_assertionCount;
            IReportSink* m_pPrevious;
        };

        std::string Narrow(const std::wstring& text)
        {
            return Utf8::Narrow(text);
        }

        // Puts the value together byte by byte, lowest first, so neither the alignment of p nor
        // the byte order of the machine matters. The bytes 34 12 (hex) give 0x1234.
        uint16_t Load16(const char* p)
        {
            const auto* b = reinterpret_cast<const unsigned char*>(p);
            return static_cast<uint16_t>(b[0] | b[1] << 8);
        }

        // Lowest byte first, like Load16. Each byte is widened to an unsigned 32-bit value before
        // the shift, since a top byte of 0x80 or more shifted by 24 would not fit a signed int.
        uint32_t Load32(const char* p)
        {
            const auto* b = reinterpret_cast<const unsigned char*>(p);
            return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16 |
                   static_cast<uint32_t>(b[3]) << 24;
        }

        // The low half is stored first.
        uint64_t Load64(const char* p)
        {
            return static_cast<uint64_t>(Load32(p)) | static_cast<uint64_t>(Load32(p + 4)) << 32;
        }

        double LoadDouble(const char* p)
        {
            const uint64_t bits = Load64(p);
            double value;
            // Copying the bits is the defined way to read them as a double; a pointer cast would
            // break the aliasing rules.
            std::memcpy(&value, &bits, sizeof value);
            return value;
        }

        // Two lower-case digits per byte in stored order, so the bytes 0A FF give "0aff".
        std::string Hex(const char* p, size_t count)
        {
            static const char digits[] = "0123456789abcdef";
            std::string text;
            text.reserve(count * 2);
            for (size_t i = 0; i < count; ++i)
            {
                const auto b = static_cast<unsigned char>(p[i]);
                text += digits[b >> 4];
                text += digits[b & 0xF];
            }
            return text;
        }

        // Reads 16 bytes without a length of its own, so callers check the size first. The first
        // three fields are numbers stored lowest byte first; the last eight bytes are copied as
        // they stand.
        std::string GuidText(const char* p)
        {
            GUID guid;
            guid.Data1 = Load32(p);
            guid.Data2 = Load16(p + 4);
            guid.Data3 = Load16(p + 6);
            std::memcpy(guid.Data4, p + 8, 8);
            return Narrow(GuidUtils::ToString(guid));
        }

        // The bytes of a leaf or fixed-length node.
        bool NodeBytes(const NdbObjectMemoryModelNode* pNode, const char*& pData, uint64_t& length)
        {
            if (const auto* pLeaf = QueryObjectAs<NdbObjectMemoryModelLeafNode>(pNode))
            {
                pData = pLeaf->GetData();
                length = pLeaf->GetLength();
                // A null pointer is fine for an empty node but not for one that claims a length.
                // Callers may thus read length bytes whenever the result is true.
                return length == 0 || pData;
            }
            if (const auto* pFixed = QueryObjectAs<NdbObjectMemoryModelFixedLengthNode>(pNode))
            {
                pData = pFixed->GetData();
                length = pFixed->GetLength();
                return length == 0 || pData;
            }
            return false;
        }

        // The template arguments of a container's type name ("varo::NdbMap<K,V>" gives K and V);
        // empty when the name has none.
        std::vector<std::wstring> TemplateArguments(const std::wstring& typeName)
        {
            // The name must end with '>' and contain a '<'; anything else gives no arguments, and
            // the callers then treat the elements as having no declared type.
            std::vector<std::wstring> arguments;
            const size_t open = typeName.find(L'<');
            if (open == std::wstring::npos || typeName.empty() || typeName.back() != L'>')
                return arguments;
            int depth = 0;
            std::wstring current;
            // Runs from behind the first '<' up to, but not including, the final '>'. For
            // "M<Int64, V<A,B>>" the comma after Int64 is at depth 0 and splits, the one between A
            // and B is at depth 1 and stays, so the result is "Int64" and "V<A,B>".
            for (size_t i = open + 1; i + 1 < typeName.size(); ++i)
            {
                const wchar_t c = typeName[i];
                if (c == L'<')
                    ++depth;
                else if (c == L'>')
                    --depth;
                if (c == L',' && depth == 0)
                {
                    arguments.push_back(current);
                    current.clear();
                }
                else if (c != L' ' || depth != 0)
                {
                    // Spaces between arguments are dropped so that names compare equal to the
                    // plain type names; spaces inside a nested argument list are kept.
                    current += c;
                }
            }
            // The last argument has no comma behind it. An empty list "M<>" therefore gives one
            // empty name, which Value and Plain take as no declared type.
            arguments.push_back(current);
            return arguments;
        }

        // Three doubles of 8 bytes.
        constexpr size_t kPointSize = 24;
        // Bytes shown of a value that cannot be decoded; 64 bytes make 128 hex digits.
        constexpr size_t kMaxHexBytes = 64;

        // The JSON text, written as it is made: indented by two spaces, texts as UTF-8 with what
        // JSON must escape escaped and every byte that is not part of well-formed UTF-8 written
        // as U+FFFD. Holds no more than a small buffer and the nesting of what is open, so the
        // output costs no memory however long it grows.
        class JsonWriter
        {
        public:
            explicit JsonWriter(std::ostream& out) : m_out(out) {}
            JsonWriter(const JsonWriter&) = delete;
            JsonWriter& operator=(const JsonWriter&) = delete;
            // The last bytes may still sit in the buffer, so the stream holds the whole text only
            // once the writer is flushed or gone.
            ~JsonWriter() { Flush(); }

            void BeginObject() { Open('{'); }
            void EndObject() { Close('}'); }
            void BeginArray() { Open('['); }
            void EndArray() { Close(']'); }

            void Key(const char* key) { Key(key, std::strlen(key)); }
            void Key(const std::string& key) { Key(key.data(), key.size()); }
            // A key takes the comma and the line break of its pair; the flag set at the end makes
            // the following value continue on the same line. A key without a value would leave the
            // flag set and spoil the layout of what comes next.
            void Key(const char* key, size_t size)
            {
                BeforeValue();
                Quoted(key, size);
                Put(": ", 2);
                m_afterKey = true;
            }

            void String(const char* text) { String(text, std::strlen(text)); }
            void String(const std::string& text) { String(text.data(), text.size()); }
            void String(const char* text, size_t size)
            {
                BeforeValue();
                Quoted(text, size);
            }
            void Int(int64_t value)
            {
                // Room for the longest case, 19 digits with a sign and the closing zero.
                char text[24];
                const int n = std::snprintf(text, sizeof text, "%" PRId64, value);
                Scalar(text, n);
            }
            void UInt(uint64_t value)
            {
                char text[24];
                const int n = std::snprintf(text, sizeof text, "%" PRIu64, value);
                Scalar(text, n);
            }
            void Bool(bool value) { Scalar(value ? "true" : "false", value ? 4 : 5); }
            void Null() { Scalar("null", 4); }
            // Non-finite numbers, which JSON has not, as the texts "NaN", "Infinity", "-Infinity".
            void Double(double value)
            {
                if (std::isnan(value))
                    return String("NaN");
                if (std::isinf(value))
                    return String(value > 0 ? "Infinity" : "-Infinity");
                char text[40];
                // Fifteen digits give the short form people expect, and seventeen are used only if
                // reading it back gives another number. 0.1 stays "0.1", while 0.1 + 0.2 first
                // gives "0.3", which differs, and becomes "0.30000000000000004".
                int n = std::snprintf(text, sizeof text, "%.15g", value);
                if (std::strtod(text, nullptr) != value)
                    n = std::snprintf(text, sizeof text, "%.17g", value);
                // A whole number gets ".0" so that a reader keeps it as a floating-point value:
                // 100 becomes "100.0", while "1e+20" already has an exponent and is left alone.
                // The size test leaves room for the two characters and the closing zero.
                if (n > 0 && static_cast<size_t>(n) + 2 < sizeof text && !std::strpbrk(text, ".eE"))
                {
                    text[n++] = '.';
                    text[n++] = '0';
                    text[n] = '\0';
                }
                Scalar(text, n);
            }

            void Flush()
            {
                if (m_used)
                    m_out.write(m_buffer, static_cast<std::streamsize>(m_used));
                m_used = 0;
            }

        private:
            // Deeper than any stored object can nest (each block opens at most two levels).
            static constexpr size_t kMaxLevels = 512;

            // The bracket is itself a value of the enclosing level, so the comma and indent are
            // written before the depth rises. The new level starts out empty.
            void Open(char bracket)
            {
                BeforeValue();
                Put(&bracket, 1);
                if (m_depth < kMaxLevels)
                    m_empty[m_depth] = true;
                ++m_depth;
            }

            // A close without a matching open is ignored, so the depth cannot wrap below zero.
            void Close(char bracket)
            {
                if (m_depth == 0)
                    return;
                --m_depth;
                // The depth has already dropped, so the bracket lines up with the line that opened
                // it. An empty container skips the line break and shows as {} or [] on one line.
                if (m_depth >= kMaxLevels || !m_empty[m_depth])
                    NewLine();
                Put(&bracket, 1);
                // Closing the outermost container ends the text with a line break.
                if (m_depth == 0)
                    Put("\n", 1);
            }

            void Scalar(const char* text, int size)
            {
                BeforeValue();
                if (size > 0)
                    Put(text, static_cast<size_t>(size));
            }

            // The comma, line break and indent before a value or a key.
            void BeforeValue()
            {
                // The value belongs to the key just written, so it needs neither comma nor new
                // line.
                if (m_afterKey)
                {
                    m_afterKey = false;
                    return;
                }
                // The outermost value has nothing before it.
                if (m_depth == 0)
                    return;
                const size_t level = m_depth - 1;
                if (level < kMaxLevels)
                {
                    // The first item of a level gets no comma, the later ones do; clearing the
                    // flag is what tells them apart.
                    if (!m_empty[level])
                        Put(",", 1);
                    m_empty[level] = false;
                }
                NewLine();
            }

            void NewLine()
            {
                Put("\n", 1);
                for (size_t i = 0; i < m_depth; ++i)
                    Put("  ", 2);
            }

            // Takes a length instead of a closing zero, so texts with zero bytes inside come out
            // whole.
            void Quoted(const char* text, size_t size)
            {
                static const char kDigits[] = "0123456789abcdef";
                Put("\"", 1);
                const auto* p = reinterpret_cast<const unsigned char*>(text);
                size_t i = 0;
                while (i < size)
                {
                    const unsigned char c = p[i];
                    if (c < 0x80)
                    {
                        // JSON demands an escape only for the quote, the backslash and the
                        // characters below 0x20; the other ASCII characters go out as they are.
                        if (c == '"' || c == '\\')
                        {
                            const char escaped[2] = {'\\', static_cast<char>(c)};
                            Put(escaped, 2);
                        }
                        else if (c < 0x20)
                        {
                            const char* named = c == '\b'   ? "\\b"
                                                : c == '\f' ? "\\f"
                                                : c == '\n' ? "\\n"
                                                : c == '\r' ? "\\r"
                                                : c == '\t' ? "\\t"
                                                            : nullptr;
                            if (named)
                                Put(named, 2);
                            else
                            {
                                const char escaped[6] = {'\\', 'u', '0', '0', kDigits[c >> 4], kDigits[c & 0xF]};
                                Put(escaped, 6);
                            }
                        }
                        else
                            Put(text + i, 1);
                        ++i;
                        continue;
                    }
                    const size_t length = Utf8Length(p + i, size - i);
                    if (length)
                    {
                        Put(text + i, length);
                        i += length;
                    }
                    else
                    {
                        // Only one byte is replaced and the scan resumes at the next, so no valid
                        // character behind a broken sequence is lost. E2 82 followed by 'A' gives
                        // two replacement characters and then 'A'.
                        Put("\xEF\xBF\xBD", 3);
                        ++i;
                    }
                }
                Put("\"", 1);
            }

            // The length of the well-formed UTF-8 sequence of two to four bytes at p; 0 when there
            // is none (a stray continuation byte, an overlong form, a surrogate, beyond U+10FFFF,
            // cut short).
            static size_t Utf8Length(const unsigned char* p, size_t left)
            {
                const unsigned char c = p[0];
                size_t length = 0;
                unsigned char low = 0x80;
                unsigned char high = 0xBF;
                // C0 and C1 are left out because they could only start overlong forms of ASCII
                // characters.
                if (c >= 0xC2 && c <= 0xDF)
                    length = 2;
                else if (c >= 0xE0 && c <= 0xEF)
                {
                    length = 3;
                    // The second byte has a narrower range after some lead bytes: below A0 after
                    // E0 would be an overlong form, above 9F after ED a surrogate.
                    low = c == 0xE0 ? 0xA0 : 0x80;
                    high = c == 0xED ? 0x9F : 0xBF;
                }
                else if (c >= 0xF0 && c <= 0xF4)
                {
                    length = 4;
                    // Likewise below 90 after F0 would be overlong, and above 8F after F4 would
                    // lie beyond U+10FFFF.
                    low = c == 0xF0 ? 0x90 : 0x80;
                    high = c == 0xF4 ? 0x8F : 0xBF;
                }
                // The length is tested before the second byte is read, which keeps a sequence cut
                // off at the end of the text from being read past. E2 82 AC passes with 3, ED A0
                // 80 fails because A0 is above 9F.
                if (!length || left < length || p[1] < low || p[1] > high)
                    return 0;
                for (size_t k = 2; k < length; ++k)
                    if (p[k] < 0x80 || p[k] > 0xBF)
                        return 0;
                return length;
            }

            void Put(const char* text, size_t size)
            {
                // What is buffered goes out first so the order is kept. A piece larger than the
                // whole buffer is then written directly; one of exactly 4096 bytes still fits into
                // the emptied buffer.
                if (size > sizeof m_buffer - m_used)
                {
                    Flush();
                    if (size > sizeof m_buffer)
                    {
                        m_out.write(text, static_cast<std::streamsize>(size));
                        return;
                    }
                }
                std::memcpy(m_buffer + m_used, text, size);
                m_used += size;
            }

            std::ostream& m_out;
            char m_buffer[4096];
            size_t m_used = 0;
            // For each open level, whether nothing has been written in it yet. An entry has no
            // meaning until Open sets it.
            bool m_empty[kMaxLevels];
            size_t m_depth = 0;
            // Set between a key and its value.
            bool m_afterKey = false;
        };

        class Renderer
        {
        public:
            // Keeps references only: the stream, the options and the writer must outlive the
            // renderer.
            Renderer(const NdbDecodedStream& stream, const InspectOptions& options, JsonWriter& out)
                : m_stream(stream), m_options(options), m_out(out)
            {
            }

            // Writes one object with its identity first and its properties after, and comes back
            // here through Value for objects stored inside it, which nests the JSON as the objects
            // are nested.
            void Object(const NdbObjectMemoryModelGroupNode& object)
            {
                // Zero means that the object has no version in the stream, as with one that an
                // upgrade created. Then there is no dictionary entry to look for and
                // "addedByUpgrade" is written in place of a stored version.
                const uint32_t storedVersion = m_stream.GetStoredVersion(&object);
                const NdbDecodedClass* pEntry =
                    storedVersion ? m_stream.FindClass(object.GetClassId(), storedVersion) : nullptr;
                const NdbClassSchema* pSchema =
                    NdbClassSchemaLibraryOfCode::GetInstance()->GetClassSchema(object.GetClassId());
                m_out.BeginObject();
                m_out.Key("classId");
                m_out.String(Narrow(object.GetClassId().AsWString()));
                m_out.Key("className");
                // The stream's own name wins over the registered one, so a class is shown as it
                // was stored. The name is empty if neither is known.
                m_out.String(Narrow(pEntry ? pEntry->className : pSchema ? pSchema->GetClassName() : L""));
                if (storedVersion)
                {
                    m_out.Key("storedVersion");
                    m_out.UInt(storedVersion);
                }
                else
                {
                    m_out.Key("addedByUpgrade");
                    m_out.Bool(true);
                }
                if (m_options.upgraded)
                {
                    m_out.Key("version");
                    m_out.UInt(object.GetVersion());
                }
                m_out.Key("properties");
                m_out.BeginObject();
                // Made anew for every object, since it remembers which properties of this one were
                // shown.
                Redaction redaction(pSchema, pEntry);
                const size_t count = object.GetChildCount();
                for (size_t i = 0; i < count; ++i)
                {
                    const NdbObjectMemoryModelNode* pChild = object.GetChild(i);
                    if (!pChild)
                        continue;
                    const std::wstring& name = pChild->GetName();
                    // The name is written before the decision, so a hidden property still shows
                    // that it is there; only its value is replaced.
                    m_out.Key(Narrow(name));
                    if (redaction.Hides(*pChild))
                    {
                        m_out.String(kRedacted);
                        continue;
                    }
                    // Stays without a type name unless the registered class declares the property
                    // with the same kind as the stored one. A name taken from a differing
                    // declaration would make the bytes decode as something they are not.
                    const std::wstring* pTypeName = &kNoType;
                    if (const NdbPropertySchema* pProperty = pSchema ? pSchema->FindPropertySchema(name) : nullptr)
                    {
                        if (pProperty->GetSchemaType() == pChild->GetSchemaType())
                            pTypeName = &pProperty->GetTypeName();
                    }
                    Value(*pChild, *pTypeName);
                }
                m_out.EndObject();
                m_out.EndObject();
            }

        private:
            // The empty type name. It is a static object because Object, Vector and Map hold
            // pointers or references to it instead of copies.
            static const std::wstring kNoType;

            // Writes exactly one JSON value on every path, as the key or array before it requires.
            // A case that can show its node returns; one whose node has an unexpected form or
            // length breaks out to the fallback at the end, which names only the kind.
            void Value(const NdbObjectMemoryModelNode& node, const std::wstring& typeName)
            {
                const char* pData = nullptr;
                uint64_t length = 0;
                const auto* pGroup = QueryObjectAs<NdbObjectMemoryModelGroupNode>(&node);
                switch (node.GetSchemaType())
                {
                case Kind::Value:
                    if (NodeBytes(&node, pData, length))
                        return Plain(pData, length, node.GetIntOrFloatType(), node.GetIntBaseType(), typeName);
                    break;
                case Kind::ElementId:
                    if (NodeBytes(&node, pData, length) && length == 8)
                        return m_out.Int(static_cast<int64_t>(Load64(pData)));
                    break;
                case Kind::RawPointer:
                    if (NodeBytes(&node, pData, length) && length == 8)
                    {
                        const auto id = static_cast<int64_t>(Load64(pData));
                        // An id of -1 stands for no target and is shown as null.
                        return id == -1 ? m_out.Null() : m_out.Int(id);
                    }
                    break;
                case Kind::WString:
                    // The stored bytes are handed on as UTF-8 without conversion; the writer
                    // replaces what is not well formed.
                    if (NodeBytes(&node, pData, length))
                        return m_out.String(pData, static_cast<size_t>(length));
                    break;
                case Kind::SchematicObject:
                    // A nested object starts over in Object, with its own schema and its own
                    // redaction.
                    if (pGroup)
                        return Object(*pGroup);
                    break;
                case Kind::CloneableObject:
                    if (pGroup)
                    {
                        m_out.BeginObject();
                        m_out.Key("cloneable");
                        m_out.BeginArray();
                        // The children carry no declared types here, so plain values among them
                        // are decoded by their codes.
                        for (size_t i = 0; i < pGroup->GetChildCount(); ++i)
                            Child(*pGroup, i, kNoType);
                        m_out.EndArray();
                        return m_out.EndObject();
                    }
                    break;
                case Kind::OwnerPtr:
                case Kind::OwnerPtrToIDbObject:
                    // An owning pointer is a group of no child or one: empty gives null, otherwise
                    // the pointed-to value stands in its place without a wrapper.
                    if (pGroup)
                        return pGroup->GetChildCount() ? Child(*pGroup, 0, kNoType) : m_out.Null();
                    break;
                case Kind::Vector:
                    if (pGroup)
                        return Vector(*pGroup, typeName);
                    break;
                case Kind::Map:
                    if (pGroup)
                        return Map(*pGroup, typeName);
                    break;
                default:
                    break;
                }
                // Reached by unknown kinds and by nodes that did not fit their case, so that one
                // odd node does not stop the whole output.
                m_out.BeginObject();
                m_out.Key("kind");
                m_out.String(Narrow(NdbPropertyUtils::SchemaTypeAsWString(node.GetSchemaType())));
                m_out.EndObject();
            }

            // A missing child is written as null, which keeps the later elements at their
            // positions and a map's key from standing without a value.
            void Child(const NdbObjectMemoryModelGroupNode& group, size_t index, const std::wstring& typeName)
            {
                const NdbObjectMemoryModelNode* pChild = group.GetChild(index);
                if (pChild)
                    Value(*pChild, typeName);
                else
                    m_out.Null();
            }

            // Reads 8 bytes per number from p; the callers have made sure that count of them are
            // there.
            void Doubles(const char* p, size_t count)
            {
                m_out.BeginArray();
                for (size_t i = 0; i < count; ++i)
                    m_out.Double(LoadDouble(p + 8 * i));
                m_out.EndArray();
            }

            // A colour as its pictures show it: "#rrggbbaa". The stored 32-bit value holds red in
            // its lowest byte and alpha in its highest.
            void Colour(const char* p)
            {
                // The bytes 10 20 30 FF (hex) load as 0xFF302010 and come out lowest byte first as
                // "#102030ff". The text needs nine characters and the closing zero, just what the
                // array holds.
                const uint32_t value = Load32(p);
                char text[10];
                std::snprintf(text, sizeof text, "#%02x%02x%02x%02x", value & 0xFFu, value >> 8 & 0xFFu,
                              value >> 16 & 0xFFu, value >> 24 & 0xFFu);
                m_out.String(text);
            }

            // A plain value, decoded as its declared type when the class is known and the length
            // fits, otherwise as its codes suggest, otherwise as bytes.
            void Plain(const char* p, uint64_t length, IntOrFloatType intOrFloat, IntBaseType intBase,
                       const std::wstring& typeName)
            {
                // A type name is believed only together with the length it calls for. If either
                // does not fit, control falls through to the codes below, so a wrong declaration
                // cannot cause a read past the value.
                if (!typeName.empty())
                {
                    if (typeName == L"double" && length == 8)
                        return m_out.Double(LoadDouble(p));
                    if (typeName == L"uint16_t" && length == 2)
                        return m_out.UInt(Load16(p));
                    // The enumerations are shown as their signed 32-bit numbers.
                    if ((typeName == L"int32_t" || typeName == L"BuiltInViewType" || typeName == L"SmartColorMode" ||
                         typeName == L"LineWidthMode") &&
                        length == 4)
                        return m_out.Int(static_cast<int32_t>(Load32(p)));
                    if (typeName == L"Int64" && length == 8)
                        return m_out.Int(static_cast<int64_t>(Load64(p)));
                    // Any non-zero byte counts as true.
                    if (typeName == L"Bool" && length == 1)
                        return m_out.Bool(p[0] != 0);
                    if (typeName == L"Guid" && length == 16)
                        return m_out.String(GuidText(p));
                    if (typeName == L"Color" && length == 4)
                        return Colour(p);
                    if (typeName == L"Vector3d" && length == 24)
                        return Doubles(p, 3);
                    if (typeName == L"Vector2d" && length == 16)
                        return Doubles(p, 2);
                }
                // From here the two stored codes and the length decide together. The codes alone
                // do not suffice: the pair 9 and 1 occurs with 4 bytes as an integer and with 16
                // or 24 bytes as two or three doubles.
                if (intOrFloat == 2 && intBase == 0 && length == 8)
                    return m_out.Double(LoadDouble(p));
                if (intOrFloat == 3 && intBase == 1 && length == 1)
                    return m_out.Bool(p[0] != 0);
                if (intOrFloat == 4 && intBase == 1 && length == 2)
                    return m_out.UInt(Load16(p));
                if (intOrFloat == 9 && intBase == 1 && length == 4)
                    return m_out.Int(static_cast<int32_t>(Load32(p)));
                if (intOrFloat == 10 && intBase == 1 && length == 8)
                    return m_out.Int(static_cast<int64_t>(Load64(p)));
                if (intOrFloat == 0 && intBase == 4 && length == 16)
                    return m_out.String(GuidText(p));
                if (intOrFloat == 9 && intBase == 1 && (length == 16 || length == 24))
                    return Doubles(p, static_cast<size_t>(length / 8));
                // Nothing matched, so the value is shown raw, with its full length and its codes.
                // Of 100 bytes the first 64 appear as 128 hex digits, and "cut" tells that there
                // are more.
                m_out.BeginObject();
                m_out.Key("length");
                m_out.UInt(length);
                m_out.Key("codes");
                m_out.BeginArray();
                m_out.UInt(intOrFloat);
                m_out.UInt(intBase);
                m_out.EndArray();
                m_out.Key("bytes");
                m_out.String(Hex(p, static_cast<size_t>(std::min<uint64_t>(length, kMaxHexBytes))));
                if (length > kMaxHexBytes)
                {
                    m_out.Key("cut");
                    m_out.Bool(true);
                }
                m_out.EndObject();
            }

            // Compared with the whole declared name, namespace included.
            static bool IsPointType(const std::wstring& typeName)
            {
                return typeName == L"varo::GraphicsPointList" || typeName == L"varo::NdbVector<Vector3d>";
            }

            // Whether every element of the vector is a plain value of whole points.
            static bool HoldsPoints(const NdbObjectMemoryModelGroupNode& vector, uint64_t& pointCount)
            {
                // One value may hold several points: 72 bytes count as 3. An empty vector gives
                // true with a count of 0, so Vector must look at the child count itself. After a
                // false result the count is only a partial sum and must not be used.
                pointCount = 0;
                for (size_t i = 0; i < vector.GetChildCount(); ++i)
                {
                    const NdbObjectMemoryModelNode* pChild = vector.GetChild(i);
                    const char* pData = nullptr;
                    uint64_t length = 0;
                    // The order of the tests matters: the child is known to exist before it is
                    // asked for its kind, and NodeBytes fills in length before it is tested.
                    if (!pChild || pChild->GetSchemaType() != Kind::Value || pChild->GetIntOrFloatType() != 9 ||
                        pChild->GetIntBaseType() != 1 || !NodeBytes(pChild, pData, length) || length == 0 ||
                        length % kPointSize != 0)
                        return false;
                    pointCount += length / kPointSize;
                }
                return true;
            }

            // Chooses between a summary of points and a plain array of elements.
            void Vector(const NdbObjectMemoryModelGroupNode& vector, const std::wstring& typeName)
            {
                uint64_t pointCount = 0;
                // Geometry: a declared point list, or in a class this code does not know, a vector
                // that holds nothing but points.
                if (HoldsPoints(vector, pointCount) &&
                    (IsPointType(typeName) || (typeName.empty() && vector.GetChildCount() > 0)))
                    return Geometry(vector, pointCount);
                // The element type comes out of the vector's own type name, so
                // "varo::NdbVector<Int64>" lets Plain decode each element as Int64. An empty
                // vector with no declared type ends up here and shows as [], while an empty
                // declared point list was already shown with a point count of 0.
                const std::vector<std::wstring> arguments = TemplateArguments(typeName);
                // Both choices are existing strings, so the reference makes no copy; arguments
                // must live as long as it is used.
                const std::wstring& elementType = arguments.size() == 1 ? arguments[0] : kNoType;
                m_out.BeginArray();
                for (size_t i = 0; i < vector.GetChildCount(); ++i)
                    Child(vector, i, elementType);
                m_out.EndArray();
            }

            // Calls point(x, y, z) for every point of the vector's values.
            template <class PointFunction>
            static void ForEachPoint(const NdbObjectMemoryModelGroupNode& vector, PointFunction point)
            {
                // The callback receives the address of the 24 bytes of a point and decodes the
                // coordinates itself.
                for (size_t i = 0; i < vector.GetChildCount(); ++i)
                {
                    const char* pData = nullptr;
                    uint64_t length = 0;
                    // The result is not looked at because Geometry runs only after HoldsPoints
                    // accepted every child.
                    NodeBytes(vector.GetChild(i), pData, length);
                    // Steps through a value point by point: a length of 72 gives the positions 0,
                    // 24 and 48.
                    for (uint64_t at = 0; at + kPointSize <= length; at += kPointSize)
                        point(pData + at);
                }
            }

            // Walks the points once for the bounds and, with --full, a second time to write them,
            // so no list of points is built up in memory.
            void Geometry(const NdbObjectMemoryModelGroupNode& vector, uint64_t pointCount)
            {
                m_out.BeginObject();
                m_out.Key("pointCount");
                m_out.UInt(pointCount);
                double low[3] = {0, 0, 0};
                double high[3] = {0, 0, 0};
                // Kept per axis, because a coordinate that is not a number is skipped without
                // losing the other two. Until an axis is seen its low and high are placeholders,
                // not a real zero.
                bool seen[3] = {false, false, false};
                ForEachPoint(vector,
                             [&](const char* p)
                             {
                                 for (int axis = 0; axis < 3; ++axis)
                                 {
                                     const double value = LoadDouble(p + 8 * axis);
                                     if (std::isnan(value))
                                         continue;
                                     // The first usable value sets both ends and later ones widen
                                     // them. The points (1, NaN, 5) and (3, NaN, 2) give the
                                     // minimum 1, "NaN", 2 and the maximum 3, "NaN", 5.
                                     low[axis] = seen[axis] ? std::min(low[axis], value) : value;
                                     high[axis] = seen[axis] ? std::max(high[axis], value) : value;
                                     seen[axis] = true;
                                 }
                             });
                // Without points there are no bounds to speak of, and the zeros above must not
                // pass for some.
                if (pointCount)
                {
                    m_out.Key("bounds");
                    m_out.BeginObject();
                    for (const bool isMin : {true, false})
                    {
                        m_out.Key(isMin ? "min" : "max");
                        m_out.BeginArray();
                        for (int axis = 0; axis < 3; ++axis)
                        {
                            if (seen[axis])
                                m_out.Double(isMin ? low[axis] : high[axis]);
                            else
                                m_out.String("NaN");
                        }
                        m_out.EndArray();
                    }
                    m_out.EndObject();
                }
                if (m_options.full)
                {
                    m_out.Key("points");
                    m_out.BeginArray();
                    ForEachPoint(vector, [&](const char* p) { Doubles(p, 3); });
                    m_out.EndArray();
                }
                m_out.EndObject();
            }

            // Written as an array of key and value pairs, because a key may be of any kind while a
            // JSON object takes only texts as names.
            void Map(const NdbObjectMemoryModelGroupNode& map, const std::wstring& typeName)
            {
                const std::vector<std::wstring> arguments = TemplateArguments(typeName);
                // Types are used only if the name gives exactly two arguments; otherwise keys and
                // values are decoded by their codes.
                const std::wstring& keyType = arguments.size() == 2 ? arguments[0] : kNoType;
                const std::wstring& valueType = arguments.size() == 2 ? arguments[1] : kNoType;
                m_out.BeginArray();
                const size_t count = map.GetChildCount();
                // Keys and values alternate among the children: 0 and 1 form the first pair, 2 and
                // 3 the second. The bound keeps i + 1 inside the group.
                for (size_t i = 0; i + 1 < count; i += 2)
                {
                    m_out.BeginObject();
                    m_out.Key("key");
                    Child(map, i, keyType);
                    m_out.Key("value");
                    Child(map, i + 1, valueType);
                    m_out.EndObject();
                }
                m_out.EndArray();
            }

            const NdbDecodedStream& m_stream;
            const InspectOptions& m_options;
            JsonWriter& m_out;
        };

        const std::wstring Renderer::kNoType;

        // Lists the classes as the stream describes them, independent of the registered ones. The
        // current version is added only for a registered class, so a reader can see whether the
        // stored version is older.
        void Dictionary(const NdbDecodedStream& stream, JsonWriter& out)
        {
            out.BeginArray();
            for (const NdbDecodedClass& entry : stream.GetClasses())
            {
                out.BeginObject();
                out.Key("classId");
                out.String(Narrow(entry.classId.AsWString()));
                out.Key("className");
                out.String(Narrow(entry.className));
                out.Key("version");
                out.UInt(entry.version);
                out.Key("registered");
                out.Bool(entry.pSchema != nullptr);
                if (entry.pSchema)
                {
                    out.Key("currentVersion");
                    out.UInt(entry.pSchema->GetCurrentVersion());
                }
                out.Key("properties");
                out.BeginArray();
                // Each entry is a pair of the kind and the name, in that order.
                for (const auto& property : entry.properties)
                {
                    out.BeginObject();
                    out.Key("name");
                    out.String(Narrow(property.second));
                    out.Key("kind");
                    out.String(Narrow(NdbPropertyUtils::SchemaTypeAsWString(property.first)));
                    out.EndObject();
                }
                out.EndArray();
                out.EndObject();
            }
            out.EndArray();
        }

        // A fingerprint of a stream's dictionary (FNV-1a over every entry), to print each distinct
        // dictionary of a document once.
        uint64_t DictionaryFingerprint(const NdbDecodedStream& stream)
        {
            uint64_t hash = 1469598103934665603ull;
            const auto mix = [&hash](const void* p, size_t size)
            {
                const auto* b = static_cast<const unsigned char*>(p);
                for (size_t i = 0; i < size; ++i)
                    hash = (hash ^ b[i]) * 1099511628211ull;
            };
            // The length goes in before the characters, so that the texts "ab" and "c" do not mix
            // in the same bytes as "a" and "bc".
            const auto mixText = [&mix](const std::wstring& text)
            {
                const uint64_t size = text.size();
                mix(&size, sizeof size);
                for (const wchar_t c : text)
                {
                    // Widened to 32 bits so that each character adds four bytes, whatever the size
                    // of wchar_t.
                    const uint32_t code = static_cast<uint32_t>(c);
                    mix(&code, sizeof code);
                }
            };
            for (const NdbDecodedClass& entry : stream.GetClasses())
            {
                const GUID guid = entry.classId.GetGuid();
                mix(&guid.Data1, sizeof guid.Data1);
                mix(&guid.Data2, sizeof guid.Data2);
                mix(&guid.Data3, sizeof guid.Data3);
                mix(guid.Data4, sizeof guid.Data4);
                mix(&entry.version, sizeof entry.version);
                mixText(entry.className);
                // The number of properties separates one entry from the next in the same way as a
                // text's length does.
                const uint64_t count = entry.properties.size();
                mix(&count, sizeof count);
                for (const auto& property : entry.properties)
                {
                    const auto kind = static_cast<uint32_t>(property.first);
                    mix(&kind, sizeof kind);
                    mixText(property.second);
                }
            }
            return hash;
        }

        InspectOutcome BadInput(uint64_t offset, const std::string& what)
        {
            // The offset counts from the start of the whole input, so callers working on a part of
            // it add its position first.
            InspectOutcome outcome;
            outcome.status = InspectStatus::BadInput;
            outcome.errorOffset = offset;
            // One line: a reason never carries a line break into the caller's log.
            outcome.error = what;
            std::replace(outcome.error.begin(), outcome.error.end(), '\n', ' ');
            std::replace(outcome.error.begin(), outcome.error.end(), '\r', ' ');
            return outcome;
        }

        // The objects of an inspection take at most this many bytes per input byte, and the
        // allowance less what the inspector holds besides: with its copy of the bytes that the
        // parse keeps (and the command line's own), it stays within the bound of a load.
        constexpr uint32_t kModelBytesPerInputByte = 46;
        // Set aside for what the inspector holds apart from the objects; ParseStream takes it off
        // the allowance.
        constexpr uint64_t kInspectorOwnBytes = 256 * 1024;

        // Parses a stored stream at base bytes into the input.
        bool ParseStream(const char* data, size_t size, uint64_t base, const InspectOptions& options,
                         NdbDecodedStream& stream, InspectOutcome& outcome)
        {
            // Starts from the engine's default limits and only tightens them: each minimum keeps
            // the smaller of the engine's value and the inspector's own, so no option can let in
            // more than a load would.
            NdbDecodeOptions inspectOptions;
            inspectOptions.verifyChecksum = options.verifyChecksum;
            inspectOptions.upgrade = options.upgraded;
            inspectOptions.limits.maxNestingDepth = std::min(options.maxDepth, inspectOptions.limits.maxNestingDepth);
            inspectOptions.limits.maxObjectBytesPerInputByte =
                std::min(kModelBytesPerInputByte, inspectOptions.limits.maxObjectBytesPerInputByte);
            inspectOptions.limits.objectBytesAllowance -= kInspectorOwnBytes;
            if (stream.Parse(data, size, inspectOptions))
                return true;
            // The parser counts from the start of its stream. A fault at its byte 10 in message
            // data, where the stream begins at byte 4, is reported as byte 14.
            outcome = BadInput(base + stream.GetErrorOffset(), Narrow(stream.GetError()));
            return false;
        }

        // Opens the outermost object and leaves it open; the caller adds its own keys and Footer
        // closes it. Call it only when the input is known to be good, since written output cannot
        // be taken back.
        void Header(JsonWriter& out, const char* input, size_t size, const InspectOptions& options)
        {
            out.BeginObject();
            out.Key("input");
            out.String(input);
            out.Key("byteCount");
            out.UInt(size);
            if (!options.verifyChecksum)
            {
                out.Key("checksum");
                out.String("not checked (--no-checksum): damaged or edited bytes show as they are");
            }
        }

        // Comes last because rendering can still add warnings. It also closes the object that
        // Header opened.
        void Footer(JsonWriter& out, const std::vector<std::string>& warnings)
        {
            out.Key("warnings");
            out.BeginArray();
            for (const std::string& warning : warnings)
                out.String(warning);
            out.EndArray();
            out.EndObject();
        }

        // What the functions for the three input kinds share. It owns nothing: InspectTo keeps all
        // of it alive during the call. The warnings are a reference, so those raised after the
        // context was made are seen as well.
        struct Context
        {
            const char* data;
            size_t size;
            const InspectOptions& options;
            JsonWriter& out;
            const std::vector<std::string>& warnings;
        };

        // The output of one parsed stream: the header (with the type code of message data), the
        // root object and the stream's dictionary.
        void WriteStream(const Context& c, const NdbDecodedStream& stream, const char* input, const int32_t* pTypeCode)
        {
            // The stream must have been parsed successfully, since its root is used without a
            // test. pTypeCode is null for a bare stream, which has no type code.
            Header(c.out, input, c.size, c.options);
            if (pTypeCode)
            {
                c.out.Key("typeCode");
                c.out.Int(*pTypeCode);
            }
            c.out.Key("formatVersion");
            c.out.UInt(stream.GetFormatVersion());
            c.out.Key("upgraded");
            c.out.Bool(c.options.upgraded);
            c.out.Key("object");
            Renderer(stream, c.options, c.out).Object(*stream.GetRoot());
            c.out.Key("classes");
            Dictionary(stream, c.out);
            Footer(c.out, c.warnings);
        }

        InspectOutcome InspectStream(const Context& c)
        {
            NdbDecodedStream stream;
            InspectOutcome outcome;
            // Parsed in full before the first byte is written, so bad input leaves the output
            // empty.
            if (!ParseStream(c.data, c.size, 0, c.options, stream, outcome))
                return outcome;
            WriteStream(c, stream, "stored stream", nullptr);
            return outcome;
        }

        InspectOutcome InspectMessageData(const Context& c)
        {
            // The data object takes its size as a signed 32-bit number, so a longer input must be
            // refused before the cast below.
            if (c.size > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
                return BadInput(0, "message data of " + std::to_string(c.size) + " bytes is longer than 2 GiB");
            // Received bytes go into a data object the way the receiving side puts them in.
            OwnerPtr<ICommunicationProtocolData> received =
                ICommunicationProtocolData::Create(CommunicationIOMode::Load);
            // A data object that could not be made is treated as lack of memory, which is no fault
            // of the input.
            if (!received)
                throw std::bad_alloc();
            if (!received->SetRawData(c.data, static_cast<int32_t>(c.size)))
                return BadInput(0, "the message data cannot be taken into a data object");
            // Without four bytes there is no type code to read, and c.size - 4 below would wrap
            // around.
            if (received->GetDataSize() < 4)
                return BadInput(0, "message data of " + std::to_string(c.size) +
                                       " bytes is shorter than its 4-byte type code");
            const int32_t type = received->GetDataType();
            InspectOutcome outcome;
            if (type == ICommunicationProtocolData::kObjectDataType)
            {
                // The data object's copy is not needed to parse: the parse keeps its own.
                received = OwnerPtr<ICommunicationProtocolData>();
                NdbDecodedStream stream;
                // The stream begins behind the type code; passing 4 as its base keeps reported
                // offsets relative to the whole message.
                if (!ParseStream(c.data + 4, c.size - 4u, 4, c.options, stream, outcome))
                    return outcome;
                WriteStream(c, stream, "message data", &type);
                return outcome;
            }
            if (type != ICommunicationProtocolData::kTextDataType)
                return BadInput(0, "unknown type code " + std::to_string(type) + " (2 is a stored object, 1 a text)");

            // The text as the platform's stream reads it, over the payload alone.
            std::vector<char> payload(received->GetData(), received->GetData() + received->GetDataSize());
            // Released only after its bytes were copied, so the message is not held twice while
            // the text is read.
            received = OwnerPtr<ICommunicationProtocolData>();
            OwnerPtr<IIODevice> device = IIODevice::CreateMemoryIODeviceForLoad(payload.data(), payload.size());
            OwnerPtr<IIOStream> stream = device ? IIOStream::CreateIOStream(device.get()) : OwnerPtr<IIOStream>();
            int32_t code = 0;
            std::wstring text;
            // The payload still starts with the type code, so it is read first to step over it;
            // the value itself was taken above. A failure is reported at byte 4, where the text
            // begins.
            if (!stream || !stream->ReadInt32(code) || !stream->ReadWString(text))
                return BadInput(4, "the text cannot be read: " +
                                       (stream ? Narrow(stream->GetError()) : std::string("no stream")));
            std::string utf8;
            Utf8::FromWide(text.data(), text.size(), utf8);
            Header(c.out, "message data", c.size, c.options);
            c.out.Key("typeCode");
            c.out.Int(type);
            c.out.Key("text");
            c.out.String(utf8);
            const uint64_t end = device->GetPosition();
            // Bytes left behind the text are not an error but are counted: a payload of 20 bytes
            // whose text ends at 14 shows 6.
            if (end < payload.size())
            {
                c.out.Key("bytesAfterText");
                c.out.UInt(payload.size() - end);
            }
            Footer(c.out, c.warnings);
            return outcome;
        }

        // A saved document: its records as the document model reads them, each stored object
        // through the storage engine, its faults named at their place in the whole document.
        // Every record is checked before anything is written, so bad input writes nothing; the
        // records are then parsed again one at a time as they are written, so only one is held.
        // Each distinct class dictionary is written once, after the records, which refer to it.
        InspectOutcome InspectDocument(const Context& c)
        {
            // Works in three passes: check every record, write the records, then write the
            // dictionaries they refer to.
            int64_t nextElementId = 0;
            std::vector<DocumentFileRecord> records;
            std::wstring what;
            uint64_t at = 0;
            // The payload pointers of the records point into c.data, which is why subtracting
            // c.data from them gives an offset and why the input must stay in place until the end.
            if (!DocumentFileRecords::Read(c.data, c.size, nextElementId, records, what, at))
                return BadInput(at, "not a saved document: " + Narrow(what));
            InspectOutcome outcome;
            for (const DocumentFileRecord& record : records)
            {
                switch (DocumentFileRecords::PayloadOf(record.tag))
                {
                case DocumentRecordPayload::StoredObject:
                {
                    // Each parsed stream lives only inside its case, so it is gone before the next
                    // record is parsed.
                    NdbDecodedStream stream;
                    if (!ParseStream(record.pPayload, record.payloadSize,
                                     static_cast<uint64_t>(record.pPayload - c.data), c.options, stream, outcome))
                        return outcome;
                    break;
                }
                case DocumentRecordPayload::Guid:
                    // The second pass hands the payload to GuidText, which reads 16 bytes unasked;
                    // this check is what permits that.
                    if (record.payloadSize != 16)
                        return BadInput(record.offset, "the " + std::string(DocumentFileRecords::TagName(record.tag)) +
                                                           " record holds " + std::to_string(record.payloadSize) +
                                                           " bytes instead of a 16-byte identity");
                    break;
                case DocumentRecordPayload::None:
                    break;
                }
            }

            Header(c.out, "saved document", c.size, c.options);
            c.out.Key("nextElementId");
            c.out.Int(nextElementId);
            c.out.Key("upgraded");
            c.out.Bool(c.options.upgraded);
            c.out.Key("records");
            c.out.BeginArray();
            // Each distinct dictionary: its fingerprint and the record that holds it.
            std::vector<std::pair<uint64_t, size_t>> dictionaries;
            for (size_t index = 0; index < records.size(); ++index)
            {
                const DocumentFileRecord& record = records[index];
                c.out.BeginObject();
                c.out.Key("record");
                c.out.String(DocumentFileRecords::TagName(record.tag));
                c.out.Key("offset");
                c.out.UInt(record.offset);
                c.out.Key("elementId");
                c.out.Int(record.elementId.AsInt64());
                // The key is left out when the record has none, rather than shown as an empty
                // text.
                if (!record.key.empty())
                {
                    c.out.Key("key");
                    c.out.String(record.key);
                }
                switch (DocumentFileRecords::PayloadOf(record.tag))
                {
                case DocumentRecordPayload::StoredObject:
                {
                    NdbDecodedStream stream;
                    if (!ParseStream(record.pPayload, record.payloadSize,
                                     static_cast<uint64_t>(record.pPayload - c.data), c.options, stream, outcome))
                        return outcome; // only when the memory ran out the second time
                    c.out.Key("object");
                    Renderer(stream, c.options, c.out).Object(*stream.GetRoot());
                    // Records usually share few dictionaries, so a plain search will do. With the
                    // fingerprints A, B, A the records get the numbers 0, 1, 0 and two
                    // dictionaries are written at the end.
                    const uint64_t fingerprint = DictionaryFingerprint(stream);
                    size_t which = 0;
                    while (which < dictionaries.size() && dictionaries[which].first != fingerprint)
                        ++which;
                    // Not found: which already equals the position the new entry takes, so the
                    // number written below is right in both cases.
                    if (which == dictionaries.size())
                        dictionaries.emplace_back(fingerprint, index);
                    c.out.Key("classes");
                    c.out.UInt(which);
                    break;
                }
                case DocumentRecordPayload::Guid:
                    c.out.Key("identity");
                    c.out.String(GuidText(record.pPayload));
                    break;
                case DocumentRecordPayload::None:
                    // Such a record has no known content, so only the number of its bytes is
                    // given, and nothing at all when there are none.
                    if (record.payloadSize)
                    {
                        c.out.Key("payloadBytes");
                        c.out.UInt(record.payloadSize);
                    }
                    break;
                }
                c.out.EndObject();
            }
            c.out.EndArray();
            // The records' "classes" index into this list.
            c.out.Key("dictionaries");
            c.out.BeginArray();
            // Must follow the order of the list, because the numbers written with the records are
            // positions in it. Each stream is parsed again from the first record that used it, so
            // only an index had to be kept.
            for (const auto& dictionary : dictionaries)
            {
                const DocumentFileRecord& record = records[dictionary.second];
                NdbDecodedStream stream;
                if (!ParseStream(record.pPayload, record.payloadSize, static_cast<uint64_t>(record.pPayload - c.data),
                                 c.options, stream, outcome))
                    return outcome;
                Dictionary(stream, c.out);
            }
            c.out.EndArray();
            Footer(c.out, c.warnings);
            return outcome;
        }
    } // namespace

    InspectOutcome InspectTo(const char* data, size_t size, const InspectOptions& options, std::ostream& out)
    {
        // Null data counts as empty input, whatever size was passed.
        if (!data)
            size = 0;
        std::vector<std::string> warnings;
        // As many as the sink accepts, so the list itself need not grow while a report is being
        // handled.
        warnings.reserve(16);
        size_t assertionCount = 0;
        InspectOutcome outcome;
        {
            // The block ends the writer before the sink: the rest of the JSON is flushed to out
            // first, then the previous sink is put back.
            CollectingSink sink(warnings, assertionCount);
            InputKind kind = options.as;
            if (kind == InputKind::Auto)
            {
                // The two formats that can be recognised by their first bytes are tried in this
                // order. Message data has no such mark here, so it takes whatever is left,
                // including empty input.
                kind = NdbDecodedStream::StartsLikeStoredStream(data, size) ? InputKind::StoredStream
                       : DocumentFileRecords::StartsLikeDocument(data, size)  ? InputKind::FamilyDocument
                                                                              : InputKind::MessageData;
            }
            JsonWriter writer(out);
            const Context context{data, size, options, writer, warnings};
            switch (kind)
            {
            case InputKind::StoredStream:
                outcome = InspectStream(context);
                break;
            case InputKind::MessageData:
                outcome = InspectMessageData(context);
                break;
            case InputKind::FamilyDocument:
                outcome = InspectDocument(context);
                break;
            // Auto was replaced by a definite kind above, so this case is not reached.
            case InputKind::Auto:
                break;
            }
        }
        // Set after the switch because the functions return a whole new outcome, which would
        // overwrite a count stored earlier.
        outcome.assertionCount = assertionCount;
        return outcome;
    }

    // Holds the complete text and then the parsed tree in memory, unlike InspectTo, whose output
    // is streamed.
    InspectResult Inspect(const char* data, size_t size, const InspectOptions& options)
    {
        std::ostringstream text;
        const InspectOutcome outcome = InspectTo(data, size, options, text);
        InspectResult result;
        result.status = outcome.status;
        result.errorOffset = outcome.errorOffset;
        result.error = outcome.error;
        result.assertionCount = outcome.assertionCount;
        // After bad input the json member keeps its default value. The last argument turns
        // exceptions off in the parser.
        if (outcome.status == InspectStatus::Ok)
            result.json = Json::parse(text.str(), nullptr, false);
        return result;
    }
} // namespace varo::inspect
