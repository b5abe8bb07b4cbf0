#include "PayloadInspector.h"

#include "DocumentFileRecords.h"
#include "ICommunicationProtocolData.h"
#include "IIODevice.h"
#include "IIOStream.h"
#include "NdbClassSchema.h"
#include "NdbClassSchemaLibraryOfCode.h"
#include "NdbInspectedStream.h"
#include "NdbObjectMemoryModel.h"
#include "ReportSink.h"
#include "Utf8.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace varo::inspect
{
    namespace
    {
        using Kind = NdbPropertySchemaType;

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
            Redaction(const NdbClassSchema* pSchema, const NdbInspectedClass* pEntry)
            {
                if (!pSchema && pEntry)
                    pSchema = NdbClassSchemaLibraryOfCode::GetInstance()->GetClassSchemaByName(pEntry->className);
                m_pSchema = pSchema;
                m_holdsSecrets = pSchema && pSchema->HoldsSecrets();
            }

            bool Hides(const NdbObjectMemoryModelNode& property)
            {
                const std::wstring& name = property.GetName();
                for (const std::wstring& secret : Names().secrets)
                    if (SameIgnoringCase(name, secret))
                        return true;
                const NdbPropertySchema* pDeclared = m_pSchema ? m_pSchema->FindPropertySchema(name) : nullptr;
                if (pDeclared && (pDeclared->IsSecret() || pDeclared->GetSchemaType() != property.GetSchemaType()))
                    pDeclared = nullptr;
                if (m_holdsSecrets)
                {
                    if (!pDeclared || std::find(m_shown.begin(), m_shown.end(), pDeclared) != m_shown.end())
                        return true;
                    m_shown.push_back(pDeclared);
                    return false;
                }
                if (pDeclared || property.GetSchemaType() != Kind::WString)
                    return false;
                const std::vector<std::wstring>& texts = Names().texts;
                return !std::binary_search(texts.begin(), texts.end(), name);
            }

        private:
            struct KnownNames
            {
                std::vector<std::wstring> secrets;
                std::vector<std::wstring> texts; // sorted
            };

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
                    std::sort(names.texts.begin(), names.texts.end());
                    return names;
                }();
                return s_names;
            }

            const NdbClassSchema* m_pSchema = nullptr;
            bool m_holdsSecrets = false;
            std::vector<const NdbPropertySchema*> m_shown;
        };

        // Debug warnings raised while the bytes are read (an object newer than this code, an
        // upgrade that fell back to a default) become part of the output instead of stderr.
        class CollectingSink final : public IReportSink
        {
        public:
            CollectingSink(std::vector<std::string>& warnings, size_t& assertionCount)
                : m_warnings(warnings), m_assertionCount(assertionCount), m_pPrevious(SetReportSink(this))
            {
            }
            ~CollectingSink() override { SetReportSink(m_pPrevious); }
            CollectingSink(const CollectingSink&) = delete;
            CollectingSink& operator=(const CollectingSink&) = delete;

            void OnAssert(const std::wstring& message, const std::wstring&, int) override
            {
                ++m_assertionCount;
                Add(L"assertion: " + message);
            }
            void OnAssertLogged(const std::string& message, const std::string&, int, const std::string&) override
            {
                ++m_assertionCount;
                Add(L"assertion: " + Utf8::Widen(message));
            }
            void OnDebugWarn(const std::string&, int, const std::string&, const std::wstring& message,
                             const std::wstring&, const std::wstring&) override
            {
                Add(message);
            }

        private:
            void Add(const std::wstring& message)
            {
                // A hostile stream could make many; a few tell the story.
                if (m_warnings.size() < 16)
                    m_warnings.push_back(Utf8::Narrow(message));
            }

            std::vector<std::string>& m_warnings;
            size_t& m_assertionCount;
            IReportSink* m_pPrevious;
        };

        std::string Narrow(const std::wstring& text)
        {
            return Utf8::Narrow(text);
        }

        Json Number(double value)
        {
            if (std::isnan(value))
                return "NaN";
            if (std::isinf(value))
                return value > 0 ? "Infinity" : "-Infinity";
            return value;
        }

        uint16_t Load16(const char* p)
        {
            const auto* b = reinterpret_cast<const unsigned char*>(p);
            return static_cast<uint16_t>(b[0] | b[1] << 8);
        }

        uint32_t Load32(const char* p)
        {
            const auto* b = reinterpret_cast<const unsigned char*>(p);
            return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16 |
                   static_cast<uint32_t>(b[3]) << 24;
        }

        uint64_t Load64(const char* p)
        {
            return static_cast<uint64_t>(Load32(p)) | static_cast<uint64_t>(Load32(p + 4)) << 32;
        }

        double LoadDouble(const char* p)
        {
            const uint64_t bits = Load64(p);
            double value;
            std::memcpy(&value, &bits, sizeof value);
            return value;
        }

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
            std::vector<std::wstring> arguments;
            const size_t open = typeName.find(L'<');
            if (open == std::wstring::npos || typeName.empty() || typeName.back() != L'>')
                return arguments;
            int depth = 0;
            std::wstring current;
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
                    current += c;
                }
            }
            arguments.push_back(current);
            return arguments;
        }

        constexpr size_t kPointSize = 24;
        constexpr size_t kMaxHexBytes = 64;

        class Renderer
        {
        public:
            Renderer(const NdbInspectedStream& stream, const InspectOptions& options)
                : m_stream(stream), m_options(options)
            {
            }

            Json Object(const NdbObjectMemoryModelGroupNode& object)
            {
                const uint32_t storedVersion = m_stream.GetStoredVersion(&object);
                const NdbInspectedClass* pEntry =
                    storedVersion ? m_stream.FindClass(object.GetClassId(), storedVersion) : nullptr;
                const NdbClassSchema* pSchema =
                    NdbClassSchemaLibraryOfCode::GetInstance()->GetClassSchema(object.GetClassId());
                Json json;
                json["classId"] = Narrow(object.GetClassId().AsWString());
                json["className"] = Narrow(pEntry ? pEntry->className : pSchema ? pSchema->GetClassName() : L"");
                if (storedVersion)
                    json["storedVersion"] = storedVersion;
                else
                    json["addedByUpgrade"] = true;
                if (m_options.upgraded)
                    json["version"] = object.GetVersion();
                Json properties = Json::object();
                Redaction redaction(pSchema, pEntry);
                const size_t count = object.GetChildCount();
                for (size_t i = 0; i < count; ++i)
                {
                    const NdbObjectMemoryModelNode* pChild = object.GetChild(i);
                    if (!pChild)
                        continue;
                    const std::wstring& name = pChild->GetName();
                    if (redaction.Hides(*pChild))
                    {
                        properties[Narrow(name)] = kRedacted;
                        continue;
                    }
                    std::wstring typeName;
                    if (const NdbPropertySchema* pProperty = pSchema ? pSchema->FindPropertySchema(name) : nullptr)
                    {
                        if (pProperty->GetSchemaType() == pChild->GetSchemaType())
                            typeName = pProperty->GetTypeName();
                    }
                    properties[Narrow(name)] = Value(*pChild, typeName);
                }
                json["properties"] = std::move(properties);
                return json;
            }

        private:
            Json Value(const NdbObjectMemoryModelNode& node, const std::wstring& typeName)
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
                        return static_cast<int64_t>(Load64(pData));
                    break;
                case Kind::RawPointer:
                    if (NodeBytes(&node, pData, length) && length == 8)
                    {
                        const auto id = static_cast<int64_t>(Load64(pData));
                        return id == -1 ? Json() : Json(id);
                    }
                    break;
                case Kind::WString:
                    if (NodeBytes(&node, pData, length))
                        return std::string(pData, static_cast<size_t>(length));
                    break;
                case Kind::SchematicObject:
                    if (pGroup)
                        return Object(*pGroup);
                    break;
                case Kind::CloneableObject:
                    if (pGroup)
                    {
                        Json blocks = Json::array();
                        for (size_t i = 0; i < pGroup->GetChildCount(); ++i)
                            blocks.push_back(Child(*pGroup, i, std::wstring()));
                        return Json{{"cloneable", std::move(blocks)}};
                    }
                    break;
                case Kind::OwnerPtr:
                case Kind::OwnerPtrToIDbObject:
                    if (pGroup)
                        return pGroup->GetChildCount() ? Child(*pGroup, 0, std::wstring()) : Json();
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
                return Json{{"kind", Narrow(NdbPropertyUtils::SchemaTypeAsWString(node.GetSchemaType()))}};
            }

            Json Child(const NdbObjectMemoryModelGroupNode& group, size_t index, const std::wstring& typeName)
            {
                const NdbObjectMemoryModelNode* pChild = group.GetChild(index);
                return pChild ? Value(*pChild, typeName) : Json();
            }

            // A plain value, decoded as its declared type when the class is known and the length
            // fits, otherwise as its codes suggest, otherwise as bytes.
            Json Plain(const char* p, uint64_t length, IntOrFloatType intOrFloat, IntBaseType intBase,
                       const std::wstring& typeName)
            {
                if (!typeName.empty())
                {
                    if (typeName == L"double" && length == 8)
                        return Number(LoadDouble(p));
                    if (typeName == L"uint16_t" && length == 2)
                        return Load16(p);
                    if ((typeName == L"int32_t" || typeName == L"BuiltInViewType" || typeName == L"SmartColorMode" ||
                         typeName == L"LineWidthMode") &&
                        length == 4)
                        return static_cast<int32_t>(Load32(p));
                    if (typeName == L"Int64" && length == 8)
                        return static_cast<int64_t>(Load64(p));
                    if (typeName == L"Bool" && length == 1)
                        return p[0] != 0;
                    if (typeName == L"Guid" && length == 16)
                        return GuidText(p);
                    if (typeName == L"Color" && length == 4)
                    {
                        char text[11];
                        std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(Load32(p)));
                        return std::string(text);
                    }
                    if (typeName == L"Vector3d" && length == 24)
                        return Json::array(
                            {Number(LoadDouble(p)), Number(LoadDouble(p + 8)), Number(LoadDouble(p + 16))});
                    if (typeName == L"Vector2d" && length == 16)
                        return Json::array({Number(LoadDouble(p)), Number(LoadDouble(p + 8))});
                }
                if (intOrFloat == 2 && intBase == 0 && length == 8)
                    return Number(LoadDouble(p));
                if (intOrFloat == 3 && intBase == 1 && length == 1)
                    return p[0] != 0;
                if (intOrFloat == 4 && intBase == 1 && length == 2)
                    return Load16(p);
                if (intOrFloat == 9 && intBase == 1 && length == 4)
                    return static_cast<int32_t>(Load32(p));
                if (intOrFloat == 10 && intBase == 1 && length == 8)
                    return static_cast<int64_t>(Load64(p));
                if (intOrFloat == 0 && intBase == 4 && length == 16)
                    return GuidText(p);
                if (intOrFloat == 9 && intBase == 1 && (length == 16 || length == 24))
                {
                    Json numbers = Json::array();
                    for (uint64_t at = 0; at < length; at += 8)
                        numbers.push_back(Number(LoadDouble(p + at)));
                    return numbers;
                }
                Json bytes;
                bytes["length"] = length;
                bytes["codes"] = Json::array({intOrFloat, intBase});
                bytes["bytes"] = Hex(p, static_cast<size_t>(std::min<uint64_t>(length, kMaxHexBytes)));
                if (length > kMaxHexBytes)
                    bytes["cut"] = true;
                return bytes;
            }

            static bool IsPointType(const std::wstring& typeName)
            {
                return typeName == L"varo::GraphicsPointList" || typeName == L"varo::NdbVector<Vector3d>";
            }

            // Whether every element of the vector is a plain value of whole points.
            static bool HoldsPoints(const NdbObjectMemoryModelGroupNode& vector, uint64_t& pointCount)
            {
                pointCount = 0;
                for (size_t i = 0; i < vector.GetChildCount(); ++i)
                {
                    const NdbObjectMemoryModelNode* pChild = vector.GetChild(i);
                    const char* pData = nullptr;
                    uint64_t length = 0;
                    if (!pChild || pChild->GetSchemaType() != Kind::Value || pChild->GetIntOrFloatType() != 9 ||
                        pChild->GetIntBaseType() != 1 || !NodeBytes(pChild, pData, length) || length == 0 ||
                        length % kPointSize != 0)
                        return false;
                    pointCount += length / kPointSize;
                }
                return true;
            }

            Json Vector(const NdbObjectMemoryModelGroupNode& vector, const std::wstring& typeName)
            {
                uint64_t pointCount = 0;
                // Geometry: a declared point list, or in a class this code does not know, a vector
                // that holds nothing but points.
                if (HoldsPoints(vector, pointCount) &&
                    (IsPointType(typeName) || (typeName.empty() && vector.GetChildCount() > 0)))
                    return Geometry(vector, pointCount);
                const std::vector<std::wstring> arguments = TemplateArguments(typeName);
                const std::wstring elementType = arguments.size() == 1 ? arguments[0] : std::wstring();
                Json elements = Json::array();
                for (size_t i = 0; i < vector.GetChildCount(); ++i)
                    elements.push_back(Child(vector, i, elementType));
                return elements;
            }

            Json Geometry(const NdbObjectMemoryModelGroupNode& vector, uint64_t pointCount)
            {
                Json json;
                json["pointCount"] = pointCount;
                double low[3];
                double high[3];
                bool seen[3] = {false, false, false};
                Json points = Json::array();
                for (size_t i = 0; i < vector.GetChildCount(); ++i)
                {
                    const char* pData = nullptr;
                    uint64_t length = 0;
                    NodeBytes(vector.GetChild(i), pData, length);
                    for (uint64_t at = 0; at + kPointSize <= length; at += kPointSize)
                    {
                        double xyz[3];
                        for (int axis = 0; axis < 3; ++axis)
                        {
                            xyz[axis] = LoadDouble(pData + at + 8 * axis);
                            if (std::isnan(xyz[axis]))
                                continue;
                            low[axis] = seen[axis] ? std::min(low[axis], xyz[axis]) : xyz[axis];
                            high[axis] = seen[axis] ? std::max(high[axis], xyz[axis]) : xyz[axis];
                            seen[axis] = true;
                        }
                        if (m_options.full)
                            points.push_back(Json::array({Number(xyz[0]), Number(xyz[1]), Number(xyz[2])}));
                    }
                }
                if (pointCount)
                {
                    Json min = Json::array();
                    Json max = Json::array();
                    for (int axis = 0; axis < 3; ++axis)
                    {
                        min.push_back(seen[axis] ? Number(low[axis]) : Json("NaN"));
                        max.push_back(seen[axis] ? Number(high[axis]) : Json("NaN"));
                    }
                    json["bounds"] = Json{{"min", std::move(min)}, {"max", std::move(max)}};
                }
                if (m_options.full)
                    json["points"] = std::move(points);
                return json;
            }

            Json Map(const NdbObjectMemoryModelGroupNode& map, const std::wstring& typeName)
            {
                const std::vector<std::wstring> arguments = TemplateArguments(typeName);
                const std::wstring keyType = arguments.size() == 2 ? arguments[0] : std::wstring();
                const std::wstring valueType = arguments.size() == 2 ? arguments[1] : std::wstring();
                Json entries = Json::array();
                const size_t count = map.GetChildCount();
                for (size_t i = 0; i + 1 < count; i += 2)
                    entries.push_back(Json{{"key", Child(map, i, keyType)}, {"value", Child(map, i + 1, valueType)}});
                return entries;
            }

            const NdbInspectedStream& m_stream;
            const InspectOptions& m_options;
        };

        Json Dictionary(const NdbInspectedStream& stream)
        {
            Json classes = Json::array();
            for (const NdbInspectedClass& entry : stream.GetClasses())
            {
                Json json;
                json["classId"] = Narrow(entry.classId.AsWString());
                json["className"] = Narrow(entry.className);
                json["version"] = entry.version;
                json["registered"] = entry.pSchema != nullptr;
                if (entry.pSchema)
                    json["currentVersion"] = entry.pSchema->GetCurrentVersion();
                Json properties = Json::array();
                for (const auto& property : entry.properties)
                    properties.push_back(Json{{"name", Narrow(property.second)},
                                              {"kind", Narrow(NdbPropertyUtils::SchemaTypeAsWString(property.first))}});
                json["properties"] = std::move(properties);
                classes.push_back(std::move(json));
            }
            return classes;
        }

        InspectResult BadInput(uint64_t offset, const std::string& what)
        {
            InspectResult result;
            result.status = InspectStatus::BadInput;
            result.errorOffset = offset;
            // One line: a reason never carries a line break into the caller's log.
            result.error = what;
            std::replace(result.error.begin(), result.error.end(), '\n', ' ');
            std::replace(result.error.begin(), result.error.end(), '\r', ' ');
            return result;
        }

        // A stored stream at base bytes into the input.
        InspectResult InspectStream(const char* data, size_t size, uint64_t base, const InspectOptions& options,
                                    Json json)
        {
            NdbInspectOptions inspectOptions;
            inspectOptions.verifyChecksum = options.verifyChecksum;
            inspectOptions.upgrade = options.upgraded;
            inspectOptions.limits.maxNestingDepth = std::min(options.maxDepth, inspectOptions.limits.maxNestingDepth);
            NdbInspectedStream stream;
            if (!stream.Parse(data, size, inspectOptions))
                return BadInput(base + stream.GetErrorOffset(), Narrow(stream.GetError()));
            const NdbObjectMemoryModelGroupNode* pRoot = stream.GetRoot();
            Renderer renderer(stream, options);
            json["upgraded"] = options.upgraded;
            json["object"] = renderer.Object(*pRoot);
            json["classes"] = Dictionary(stream);
            InspectResult result;
            result.json = std::move(json);
            return result;
        }

        InspectResult InspectMessageData(const char* data, size_t size, const InspectOptions& options, Json json)
        {
            if (size > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
                return BadInput(0, "message data of " + std::to_string(size) + " bytes is longer than 2 GiB");
            // Received bytes go into a data object the way the receiving side puts them in.
            OwnerPtr<ICommunicationProtocolData> received =
                ICommunicationProtocolData::Create(CommunicationIOMode::Load);
            if (!received)
                throw std::bad_alloc();
            if (!received->SetRawData(data, static_cast<int32_t>(size)))
                return BadInput(0, "the message data cannot be taken into a data object");
            if (received->GetDataSize() < 4)
                return BadInput(0, "message data of " + std::to_string(size) +
                                       " bytes is shorter than its 4-byte type code");
            const int32_t type = received->GetDataType();
            json["typeCode"] = type;
            if (type == ICommunicationProtocolData::kObjectDataType)
                return InspectStream(received->GetData() + 4, received->GetDataSize() - 4u, 4, options,
                                     std::move(json));
            if (type != ICommunicationProtocolData::kTextDataType)
                return BadInput(0, "unknown type code " + std::to_string(type) + " (2 is a stored object, 1 a text)");

            // The text as the platform's stream reads it, over the payload alone.
            std::vector<char> payload(received->GetData(), received->GetData() + received->GetDataSize());
            OwnerPtr<IIODevice> device = IIODevice::CreateMemoryIODeviceForLoad(payload.data(), payload.size());
            OwnerPtr<IIOStream> stream = IIOStream::CreateIOStream(device.get());
            int32_t code = 0;
            std::wstring text;
            if (!stream || !stream->ReadInt32(code) || !stream->ReadWString(text))
                return BadInput(4, "the text cannot be read: " +
                                       (stream ? Narrow(stream->GetError()) : std::string("no stream")));
            std::string utf8;
            Utf8::FromWide(text.data(), text.size(), utf8);
            json["text"] = utf8;
            const uint64_t end = device->GetPosition();
            if (end < payload.size())
                json["bytesAfterText"] = payload.size() - end;
            InspectResult result;
            result.json = std::move(json);
            return result;
        }
        // A saved document: its records as the document model reads them, each stored object
        // through the storage engine, its faults named at their place in the whole document.
        InspectResult InspectDocument(const char* data, size_t size, const InspectOptions& options, Json json)
        {
            int64_t nextElementId = 0;
            std::vector<DocumentFileRecord> records;
            std::wstring what;
            uint64_t at = 0;
            if (!DocumentFileRecords::Read(data, size, nextElementId, records, what, at))
                return BadInput(at, "not a saved document: " + Narrow(what));
            json["nextElementId"] = nextElementId;
            Json list = Json::array();
            for (const DocumentFileRecord& record : records)
            {
                Json entry;
                entry["record"] = DocumentFileRecords::TagName(record.tag);
                entry["offset"] = record.offset;
                entry["elementId"] = record.elementId.AsInt64();
                if (!record.key.empty())
                    entry["key"] = record.key;
                const uint64_t payloadAt = static_cast<uint64_t>(record.pPayload - data);
                switch (DocumentFileRecords::PayloadOf(record.tag))
                {
                case DocumentRecordPayload::StoredObject:
                {
                    InspectResult inner =
                        InspectStream(record.pPayload, record.payloadSize, payloadAt, options, Json());
                    if (inner.status != InspectStatus::Ok)
                        return inner;
                    entry["object"] = std::move(inner.json["object"]);
                    entry["classes"] = std::move(inner.json["classes"]);
                    break;
                }
                case DocumentRecordPayload::Guid:
                    if (record.payloadSize != 16)
                        return BadInput(record.offset, "the " + std::string(DocumentFileRecords::TagName(record.tag)) +
                                                           " record holds " + std::to_string(record.payloadSize) +
                                                           " bytes instead of a 16-byte identity");
                    entry["identity"] = GuidText(record.pPayload);
                    break;
                case DocumentRecordPayload::None:
                    if (record.payloadSize)
                        entry["payloadBytes"] = record.payloadSize;
                    break;
                }
                list.push_back(std::move(entry));
            }
            json["upgraded"] = options.upgraded;
            json["records"] = std::move(list);
            InspectResult result;
            result.json = std::move(json);
            return result;
        }
    } // namespace

    InspectResult Inspect(const char* data, size_t size, const InspectOptions& options)
    {
        if (!data)
            size = 0;
        std::vector<std::string> warnings;
        size_t assertionCount = 0;
        InspectResult result;
        {
            CollectingSink sink(warnings, assertionCount);
            InputKind kind = options.as;
            if (kind == InputKind::Auto)
            {
                kind = NdbInspectedStream::StartsLikeStoredStream(data, size) ? InputKind::StoredStream
                       : DocumentFileRecords::StartsLikeDocument(data, size)  ? InputKind::FamilyDocument
                                                                              : InputKind::MessageData;
            }
            Json json;
            switch (kind)
            {
            case InputKind::StoredStream:
                json["input"] = "stored stream";
                json["byteCount"] = size;
                result = InspectStream(data, size, 0, options, std::move(json));
                break;
            case InputKind::MessageData:
                json["input"] = "message data";
                json["byteCount"] = size;
                result = InspectMessageData(data, size, options, std::move(json));
                break;
            case InputKind::FamilyDocument:
                json["input"] = "saved document";
                json["byteCount"] = size;
                result = InspectDocument(data, size, options, std::move(json));
                break;
            case InputKind::Auto:
                break;
            }
        }
        result.assertionCount = assertionCount;
        if (result.status == InspectStatus::Ok)
            result.json["warnings"] = warnings;
        return result;
    }
} // namespace varo::inspect
