// Saving a document to bytes and opening it from them. The container format is described in
// docs/document-format.md: a header, then records, each a small header and a payload that is
// either the storage engine's bytes of one object or a fixed-size value.

#include "Document.h"

#include "DocumentFileRecords.h"

#include "DevServiceMacros.h"
#include "IDbObjectArchiveUtils.h"
#include "SafeFileWriter.h"
#include "Utf8.h"

#include <cstring>
#include <limits>

namespace varo
{
    namespace
    {
        // The error of a saving or opening that ran out of memory; setting it may itself find
        // no memory, and then leaves it empty.
        void SetOutOfMemory(std::wstring& error, const wchar_t* what) noexcept
        {
            try
            {
                error.clear();
                error = what;
            }
            catch (...)
            {
                error.clear();
            }
        }
    } // namespace

    namespace
    {
        constexpr char kMagic[4] = {'V', 'D', 'O', 'C'};
        constexpr uint32_t kFormatVersion = 1;
        constexpr size_t kHeaderSize = 16;       // magic, version, next element id
        constexpr size_t kRecordHeaderSize = 24; // tag, key length, element id, payload length
        constexpr size_t kGuidSize = 16;
        constexpr uint32_t kMaxKeyBytes = 4096;

        enum class Tag : uint32_t
        {
            Element = 1,
            ExternalObject = 2,
            ViewSpecificShapeComponent = 3,
            ExternalData = 4,
            EditMode = 5,
            Category = 6,
            UniqueElement = 7,
            CategoryStyle = 8,
            Name = 9,
            // The last record; a document without it was cut off.
            End = 10,
        };

        void Append(std::vector<char>& out, const char* p, size_t n)
        {
            const size_t old = out.size();
            out.resize(old + n);
            if (n)
                std::memcpy(out.data() + old, p, n);
        }

        void PutU32(std::vector<char>& out, uint32_t v)
        {
            for (int i = 0; i < 4; ++i)
                out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
        }
        void PutU64(std::vector<char>& out, uint64_t v)
        {
            for (int i = 0; i < 8; ++i)
                out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
        }
        uint32_t GetU32(const unsigned char* p)
        {
            return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
        }
        uint64_t GetU64(const unsigned char* p) { return uint64_t(GetU32(p)) | uint64_t(GetU32(p + 4)) << 32; }

        void PutGuid(std::vector<char>& out, const GUID& guid)
        {
            PutU32(out, guid.Data1);
            out.push_back(static_cast<char>(guid.Data2 & 0xFF));
            out.push_back(static_cast<char>(guid.Data2 >> 8));
            out.push_back(static_cast<char>(guid.Data3 & 0xFF));
            out.push_back(static_cast<char>(guid.Data3 >> 8));
            for (uint8_t b : guid.Data4)
                out.push_back(static_cast<char>(b));
        }
        GUID GetGuid(const unsigned char* p)
        {
            GUID guid;
            guid.Data1 = GetU32(p);
            guid.Data2 = static_cast<uint16_t>(p[4] | p[5] << 8);
            guid.Data3 = static_cast<uint16_t>(p[6] | p[7] << 8);
            std::memcpy(guid.Data4, p + 8, 8);
            return guid;
        }

        std::wstring OverLimit(uint64_t maxBytes)
        {
            return L"the document is larger than the " + std::to_wstring(maxBytes) +
                   L" bytes a document may have (the limit of its file options), so it would not open";
        }

        class Writer
        {
        public:
            Writer(std::vector<char>& out, uint64_t maxBytes) : m_out(out), m_maxBytes(maxBytes) {}

            // Whether what was written so far is within the limit; checked after every record, so
            // a document over it is refused before all of it is in memory.
            bool WithinLimit(std::wstring& error) const
            {
                if (m_out.size() <= m_maxBytes)
                    return true;
                error = OverLimit(m_maxBytes);
                return false;
            }

            void Record(Tag tag, const ElementId& id, const std::string& key, const std::vector<char>& payload)
            {
                PutU32(m_out, static_cast<uint32_t>(tag));
                PutU32(m_out, static_cast<uint32_t>(key.size()));
                PutU64(m_out, static_cast<uint64_t>(id.AsInt64()));
                PutU64(m_out, payload.size());
                Append(m_out, key.data(), key.size());
                Append(m_out, payload.data(), payload.size());
            }

            // The object's stored bytes as one record; false with the reason in error.
            bool Object(Tag tag, const ElementId& id, const std::string& key, const IDbObject* pObject,
                        const wchar_t* what, std::wstring& error)
            {
                if (!IDbObjectArchiveUtils::StoreDbObject(pObject, m_scratch, error))
                {
                    error = std::wstring(L"the ") + what + L" of element " + std::to_wstring(id.AsInt64()) +
                            L" cannot be stored: " + error;
                    return false;
                }
                Record(tag, id, key, m_scratch);
                return WithinLimit(error);
            }

        private:
            std::vector<char>& m_out;
            uint64_t m_maxBytes;
            std::vector<char> m_scratch;
        };

        ElementId SavedId(const Document& document, const ElementId& id)
        {
            const ElementCore* p = document.FindCore(id);
            return p && !p->IsTransient() ? id : ElementId::InvalidID;
        }
    }

    bool Document::SaveToBytes(std::vector<char>& bytes, std::wstring& error) const
    {
        return SaveToBytes(bytes, error, DocumentFileOptions());
    }

    bool Document::SaveToBytes(std::vector<char>& bytes, std::wstring& error, const DocumentFileOptions& options) const
    {
        bytes.clear(); // keeps its capacity, so saving again writes into memory already there
        error.clear();
        // Running out of memory is a failed save, never an exception.
        try
        {
            if (WriteDocument(bytes, options.maxDocumentBytes, error))
                return true;
        }
        catch (...)
        {
            SetOutOfMemory(error, L"out of memory while saving the document");
        }
        bytes.clear();
        return false;
    }

    bool Document::WriteDocument(std::vector<char>& out, uint64_t maxBytes, std::wstring& error) const
    {
        Append(out, kMagic, sizeof(kMagic));
        PutU32(out, kFormatVersion);
        PutU64(out, static_cast<uint64_t>(m_nextId));
        Writer writer(out, maxBytes);
        const std::string noKey;
        std::string name;
        if (!Utf8::FromWide(m_name.data(), m_name.size(), name) || name.size() > kMaxKeyBytes)
        {
            error = L"the document's name cannot be stored";
            return false;
        }
        writer.Record(Tag::Name, ElementId::InvalidID, name, {});

        for (const auto& element : m_elements)
        {
            if (!element || element->IsTransient())
                continue;
            if (!writer.Object(Tag::Element, element->GetId(), noKey, &element->GetRecord(), L"record", error))
                return false;
        }
        for (const auto& element : m_elements)
        {
            if (!element || element->IsTransient())
                continue;
            const ElementId id = element->GetId();
            if (const IExternalObject* pObject = const_cast<ElementCore&>(*element).GetExternalObjectPtr())
            {
                if (!writer.Object(Tag::ExternalObject, id, noKey, pObject, L"external object", error))
                    return false;
            }
            if (const IElementViewSpecificShapeComponent* pComponent = element->GetComponent())
            {
                if (!writer.Object(Tag::ViewSpecificShapeComponent, id, noKey, pComponent,
                                   L"view-specific shape component", error))
                    return false;
            }
            if (const ModelView* pView = element->AsModelView())
            {
                for (const auto& entry : pView->GetAllExternalData())
                {
                    std::string key;
                    if (!Utf8::FromWide(entry.first.data(), entry.first.size(), key) || key.size() > kMaxKeyBytes)
                    {
                        error = L"an external data key of element " + std::to_wstring(id.AsInt64()) +
                                L" cannot be stored";
                        return false;
                    }
                    if (!writer.Object(Tag::ExternalData, id, key, entry.second.get(), L"external data", error))
                        return false;
                }
            }
        }
        for (const auto& mode : m_editModes)
        {
            if (!writer.Object(Tag::EditMode, SavedId(*this, mode->GetEditingElementId()), noKey,
                               mode->GetEditModeBehavior(), L"edit mode behaviour", error))
                return false;
        }
        for (const auto& entry : m_categories)
        {
            if (!writer.Object(Tag::Category, ElementId::InvalidID, noKey, entry.second.get(), L"category", error))
                return false;
        }
        std::vector<char> guid;
        for (const auto& entry : m_unique)
        {
            if (!SavedId(*this, entry.second).IsValid())
                continue;
            guid.clear();
            PutGuid(guid, entry.first.GetGuid());
            writer.Record(Tag::UniqueElement, entry.second, noKey, guid);
        }
        for (const auto& entry : m_categoryStyles)
        {
            if (!SavedId(*this, entry.second).IsValid())
                continue;
            guid.clear();
            PutGuid(guid, entry.first.GetGuid());
            writer.Record(Tag::CategoryStyle, entry.second, noKey, guid);
        }
        writer.Record(Tag::End, ElementId::InvalidID, noKey, {});
        return writer.WithinLimit(error);
    }

    bool IDocument::SaveToFile(const std::wstring& path, std::wstring& error, const DocumentFileOptions& options,
                               uint64_t* bytesWritten) const
    {
        if (bytesWritten)
            *bytesWritten = 0;
        std::vector<char> bytes;
        if (!SaveToBytes(bytes, error, options))
        {
            if (!error.empty())
                error = L"the document cannot be saved to " + path + L": " + error;
            return false;
        }
        if (!SafeFileWriter::Write(path, bytes.data(), bytes.size(), error))
            return false;
        if (bytesWritten)
            *bytesWritten = bytes.size();
        return true;
    }

    bool DocumentFileRecords::StartsLikeDocument(const char* data, size_t size)
    {
        return data && size >= sizeof(kMagic) && std::memcmp(data, kMagic, sizeof(kMagic)) == 0;
    }

    const char* DocumentFileRecords::TagName(uint32_t tag)
    {
        switch (static_cast<Tag>(tag))
        {
        case Tag::Element: return "element";
        case Tag::ExternalObject: return "external object";
        case Tag::ViewSpecificShapeComponent: return "view-specific shape component";
        case Tag::ExternalData: return "external data";
        case Tag::EditMode: return "edit mode";
        case Tag::Category: return "category";
        case Tag::UniqueElement: return "unique element";
        case Tag::CategoryStyle: return "category style";
        case Tag::Name: return "document name";
        case Tag::End: return "end";
        }
        return "unknown";
    }

    DocumentRecordPayload DocumentFileRecords::PayloadOf(uint32_t tag)
    {
        switch (static_cast<Tag>(tag))
        {
        case Tag::Element:
        case Tag::ExternalObject:
        case Tag::ViewSpecificShapeComponent:
        case Tag::ExternalData:
        case Tag::EditMode:
        case Tag::Category:
            return DocumentRecordPayload::StoredObject;
        case Tag::UniqueElement:
        case Tag::CategoryStyle:
            return DocumentRecordPayload::Guid;
        case Tag::Name:
        case Tag::End:
            break;
        }
        return DocumentRecordPayload::None;
    }

    bool DocumentFileRecords::Read(const char* data, size_t size, int64_t& nextElementId,
                                   std::vector<DocumentFileRecord>& records, std::wstring& what, uint64_t& at,
                                   uint64_t maxDocumentBytes)
    {
        records.clear();
        const auto fail = [&](uint64_t offset, std::wstring text)
        {
            at = offset;
            what = std::move(text);
            return false;
        };
        const auto* p = reinterpret_cast<const unsigned char*>(data);
        if (!data && size)
            return fail(0, L"no bytes");
        if (size > maxDocumentBytes)
            return fail(0, L"more bytes than a document may have (" + std::to_wstring(size) + L" bytes, the limit is " +
                               std::to_wstring(maxDocumentBytes) + L")");
        if (size < kHeaderSize || std::memcmp(data, kMagic, 4) != 0)
            return fail(0, L"no document header");
        if (GetU32(p + 4) != kFormatVersion)
            return fail(4, L"unknown format version " + std::to_wstring(GetU32(p + 4)));
        const uint64_t nextId = GetU64(p + 8);
        if (nextId < 1 || nextId > uint64_t(std::numeric_limits<int64_t>::max()))
            return fail(8, L"the next element id is out of range");
        nextElementId = static_cast<int64_t>(nextId);
        size_t offset = kHeaderSize;
        while (offset < size)
        {
            if (size - offset < kRecordHeaderSize)
                return fail(offset, L"a record header is cut off");
            const unsigned char* h = p + offset;
            DocumentFileRecord record;
            record.offset = offset;
            const uint32_t tag = GetU32(h);
            if (tag < uint32_t(Tag::Element) || tag > uint32_t(Tag::End))
                return fail(offset, L"unknown record tag " + std::to_wstring(tag));
            record.tag = tag;
            const uint32_t keySize = GetU32(h + 4);
            record.elementId = ElementId(static_cast<int64_t>(GetU64(h + 8)));
            const uint64_t payloadSize = GetU64(h + 16);
            const size_t remaining = size - offset - kRecordHeaderSize;
            if (keySize > kMaxKeyBytes || keySize > remaining || payloadSize > remaining - keySize)
                return fail(offset, L"a record is longer than the bytes that remain");
            const char* pKey = data + offset + kRecordHeaderSize;
            record.key.assign(pKey, keySize);
            record.pPayload = pKey + keySize;
            record.payloadSize = static_cast<size_t>(payloadSize);
            offset += kRecordHeaderSize + keySize + record.payloadSize;
            if (tag == uint32_t(Tag::End))
            {
                if (offset != size || keySize || payloadSize)
                    return fail(record.offset, L"bytes follow the end of the document");
                return true;
            }
            records.push_back(std::move(record));
        }
        return fail(size, L"the document is cut off: it has no end record");
    }

    namespace
    {
        struct RawRecord
        {
            Tag tag;
            uint64_t offset; // of the record header
            ElementId id;
            std::string key;
            const char* pPayload;
            size_t payloadSize;
        };

        class OpeningResolver final : public INdbElementResolver
        {
        public:
            explicit OpeningResolver(Document& document) : m_document(document) {}
            IElement* ResolveElement(const ElementId& id) const override { return m_document.GetElementFw(id); }

        private:
            Document& m_document;
        };

        class Opener
        {
        public:
            Opener(const char* data, size_t size, std::wstring& error, const DocumentFileOptions& options)
                : m_data(data), m_size(size), m_error(error), m_maxBytes(options.maxDocumentBytes)
            {
            }

            OwnerPtr<IDocument> Open()
            {
                if (!ReadRecords())
                    return {};
                OwnerPtr<Document> document(new Document(L""));
                OpeningResolver resolver(*document);
                m_options.pResolver = &resolver;
                for (const RawRecord& record : m_records)
                {
                    if (record.tag == Tag::Element && !OpenElement(*document, record))
                        return {};
                }
                if (document->GetNextIdValue() > m_nextId)
                    return Fail(0, L"an element id is not below the document's next id");
                document->SetNextIdValue(m_nextId);
                for (const RawRecord& record : m_records)
                {
                    if (record.tag != Tag::Element && !OpenPart(*document, record))
                        return {};
                }
                return OwnerPtr<IDocument>(std::move(document));
            }

        private:
            std::nullptr_t Fail(uint64_t offset, const std::wstring& what)
            {
                m_error = L"the bytes are not a document: " + what + L" (at byte " + std::to_wstring(offset) + L")";
                return nullptr;
            }

            bool ReadRecords()
            {
                std::vector<DocumentFileRecord> records;
                std::wstring what;
                uint64_t at = 0;
                if (!DocumentFileRecords::Read(m_data, m_size, m_nextId, records, what, at, m_maxBytes))
                    return Fail(at, what), false;
                m_records.reserve(records.size());
                for (DocumentFileRecord& record : records)
                    m_records.push_back(RawRecord{static_cast<Tag>(record.tag), record.offset, record.elementId,
                                                  std::move(record.key), record.pPayload, record.payloadSize});
                return true;
            }

            OwnerPtr<IDbObject> Load(const RawRecord& record, const wchar_t* what)
            {
                bool ok = false;
                std::wstring error;
                OwnerPtr<IDbObject> object =
                    IDbObjectArchiveUtils::LoadDbObject(record.pPayload, record.payloadSize, ok, error, m_options);
                if (!ok || !object)
                {
                    Fail(record.offset, std::wstring(L"the ") + what + L" does not load: " + error);
                    return {};
                }
                return object;
            }

            bool OpenElement(Document& document, const RawRecord& record)
            {
                if (!record.key.empty())
                    return Fail(record.offset, L"an element record has a key"), false;
                if (!record.id.IsValid() || record.id.AsInt64() >= m_nextId)
                    return Fail(record.offset, L"an element id is not below the document's next id"), false;
                OwnerPtr<IDbObject> object = Load(record, L"element record");
                if (!object)
                    return false;
                OwnerPtr<ElementRecord> stored = TransferOwnershipCast<ElementRecord>(object);
                if (!stored || stored->GetId() != record.id)
                    return Fail(record.offset, L"the element record does not match its record header"), false;
                OwnerPtr<ElementCore> element;
                ElementRecord* pRecord = stored.get();
                if (dynamic_cast<GenericElementRecord*>(pRecord))
                    element = OwnerPtr<ElementCore>(new GenericElement(
                        document, TransferOwnershipCast<GenericElementRecord>(stored), false));
                else if (dynamic_cast<GraphicsStyleRecord*>(pRecord))
                    element = OwnerPtr<ElementCore>(
                        new GraphicsStyle(document, TransferOwnershipCast<GraphicsStyleRecord>(stored), false));
                else if (dynamic_cast<GraphicsMaterialRecord*>(pRecord))
                    element = OwnerPtr<ElementCore>(
                        new GraphicsMaterial(document, TransferOwnershipCast<GraphicsMaterialRecord>(stored), false));
                else if (dynamic_cast<ModelViewRecord*>(pRecord))
                    element = OwnerPtr<ElementCore>(
                        new ModelView(document, TransferOwnershipCast<ModelViewRecord>(stored), false));
                else
                    return Fail(record.offset, L"the element record is of no element kind"), false;
                if (!document.AddOpenedElement(std::move(element), record.id))
                    return Fail(record.offset, L"element ids are not valid and increasing"), false;
                return true;
            }

            template <class T>
            OwnerPtr<T> LoadAs(const RawRecord& record, const wchar_t* what)
            {
                OwnerPtr<IDbObject> object = Load(record, what);
                if (!object)
                    return {};
                OwnerPtr<T> typed = TransferOwnershipCast<T>(object);
                if (!typed)
                    Fail(record.offset, std::wstring(L"the ") + what + L" is an object of another kind");
                return typed;
            }

            bool OpenPart(Document& document, const RawRecord& record)
            {
                ElementCore* pOwner = record.id.IsValid() ? document.FindCore(record.id) : nullptr;
                switch (record.tag)
                {
                case Tag::ExternalObject:
                {
                    auto* pElement = dynamic_cast<GenericElement*>(pOwner);
                    if (!pElement || pElement->GetExternalObject())
                        return Fail(record.offset, L"an external object has no generic element to go to"), false;
                    OwnerPtr<IExternalObject> object = LoadAs<IExternalObject>(record, L"external object");
                    if (!object)
                        return false;
                    pElement->SetExternalObject(std::move(object));
                    return true;
                }
                case Tag::ViewSpecificShapeComponent:
                {
                    if (!pOwner || !pOwner->DrawsShape() || pOwner->GetComponent())
                        return Fail(record.offset, L"a view-specific shape component has no element to go to"), false;
                    OwnerPtr<IElementViewSpecificShapeComponent> component =
                        LoadAs<IElementViewSpecificShapeComponent>(record, L"view-specific shape component");
                    if (!component)
                        return false;
                    return pOwner->SetComponent(std::move(component));
                }
                case Tag::ExternalData:
                {
                    ModelView* pView = pOwner ? pOwner->AsModelView() : nullptr;
                    std::wstring key;
                    if (!pView || record.key.empty() || !Utf8::ToWide(record.key.data(), record.key.size(), key) ||
                        pView->GetExternalData(key))
                        return Fail(record.offset, L"external data has no model view or key to go to"), false;
                    OwnerPtr<IExternalData> data = LoadAs<IExternalData>(record, L"external data");
                    if (!data)
                        return false;
                    return pView->SetExternalData(key, std::move(data));
                }
                case Tag::EditMode:
                {
                    if (record.id.IsValid() && !pOwner)
                        return Fail(record.offset, L"an edit mode works on an element that is not there"), false;
                    OwnerPtr<IEditModeBehavior> behavior = LoadAs<IEditModeBehavior>(record, L"edit mode behaviour");
                    if (!behavior)
                        return false;
                    document.AddEditMode(std::move(behavior))->SetEditingElementId(record.id);
                    return true;
                }
                case Tag::Category:
                {
                    OwnerPtr<Category> category = LoadAs<Category>(record, L"category");
                    if (!category)
                        return false;
                    if (!category->GetUniIdentity().IsValid() || document.GetCategory(category->GetUniIdentity()))
                        return Fail(record.offset, L"a category identity is invalid or taken"), false;
                    return document.AddCategory(OwnerPtr<ICategory>(std::move(category)));
                }
                case Tag::UniqueElement:
                case Tag::CategoryStyle:
                {
                    if (!pOwner || record.payloadSize != kGuidSize)
                        return Fail(record.offset, L"an identity record is malformed or names no element"), false;
                    const UniIdentity uid(GetGuid(reinterpret_cast<const unsigned char*>(record.pPayload)));
                    const bool taken = record.tag == Tag::UniqueElement
                                           ? !uid.IsValid() || !document.RegisterUnique(uid, record.id)
                                           : !document.SetCategoryStyle(uid, record.id);
                    if (taken)
                        return Fail(record.offset, L"an identity is invalid, taken, or names the wrong element"), false;
                    return true;
                }
                case Tag::Name:
                {
                    std::wstring name;
                    if (m_named || record.payloadSize != 0 || !Utf8::ToWide(record.key.data(), record.key.size(), name))
                        return Fail(record.offset, L"the document's name is malformed"), false;
                    m_named = true;
                    document.SetName(name);
                    return true;
                }
                case Tag::Element:
                case Tag::End:
                    break;
                }
                return false;
            }

            const char* m_data;
            size_t m_size;
            std::wstring& m_error;
            uint64_t m_maxBytes;
            int64_t m_nextId = 1;
            bool m_named = false;
            std::vector<RawRecord> m_records;
            NdbLoadOptions m_options;
        };
    }

    OwnerPtr<IDocument> IDocument::OpenFromBytes(const char* data, size_t size, std::wstring& error)
    {
        return OpenFromBytes(data, size, error, DocumentFileOptions());
    }

    OwnerPtr<IDocument> IDocument::OpenFromBytes(const char* data, size_t size, std::wstring& error,
                                                 const DocumentFileOptions& options)
    {
        error.clear();
        // Running out of memory refuses the bytes, never raises an exception; what was made is
        // freed on the way out.
        try
        {
            return Opener(data, size, error, options).Open();
        }
        catch (...)
        {
            SetOutOfMemory(error, L"out of memory while opening the document");
            return OwnerPtr<IDocument>();
        }
    }
}
