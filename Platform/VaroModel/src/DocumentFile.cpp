// Saving a document to bytes and opening it from them. The container format is described in
// docs/document-format.md: a header, then records, each a small header and a payload that is
// the storage engine's bytes of a batch of objects (of one object, in format version 1) or a
// fixed-size value.

#include "Document.h"

#include "DocumentObjectBatch.h"
#include "VaroModelModule.h"

#include "DocumentFileRecords.h"

#include "DevServiceMacros.h"
#include "IDbObjectArchiveUtils.h"
#include "SafeFileWriter.h"
#include "Utf8.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <system_error>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace varo
{
    VARO_MODEL_DEFINE_DB_CLASS(DocumentObjectBatch)
    DocumentObjectBatch::DocumentObjectBatch() = default;
    DocumentObjectBatch::~DocumentObjectBatch() = default;

    namespace
    {
        // The error of a saving or opening that ran out of memory; setting it may itself find
        // no memory, and then leaves it empty.
        void SetOutOfMemory(std::wstring& error, const wchar_t* what) noexcept
        {
            // The function is noexcept, so an exception leaving it would end the process; the
            // assignment is the one step here that can need memory, and clear() needs none.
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
        // Version 1 stores every object as a stream of its own; version 2 stores the objects of
        // one kind in batches, one stream each. Both are read; saving writes either.
        constexpr uint32_t kFirstFormatVersion = 1;
        constexpr uint32_t kFormatVersion = 2;
        // The most objects a batch record holds when they are small: enough that the stream
        // header and class dictionary of a batch cost nothing per object. Larger objects go in
        // fewer to a batch (BatchWriter).
        constexpr size_t kBatchObjects = 4096;
        // What opening allows each object of a batch beyond the engine's budget of 16 bytes a
        // stored byte (below).
        constexpr uint64_t kBatchObjectAllowance = 4096;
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
            // Version 2: the objects of the records 1 to 6 in batches, tag 10 + the tag of the
            // objects' record in version 1.
            ElementBatch = 11,
            ExternalObjectBatch = 12,
            ViewSpecificShapeComponentBatch = 13,
            ExternalDataBatch = 14,
            EditModeBatch = 15,
            CategoryBatch = 16,
        };
        constexpr uint32_t kBatchTagOffset = 10;

        bool IsBatch(Tag tag)
        {
            return tag >= Tag::ElementBatch && tag <= Tag::CategoryBatch;
        }
        // The tags a document of the version may hold.
        bool TagOfVersion(uint32_t tag, uint32_t version)
        {
            if (tag >= uint32_t(Tag::UniqueElement) && tag <= uint32_t(Tag::End))
                return true;
            if (version == kFirstFormatVersion)
                return tag >= uint32_t(Tag::Element) && tag < uint32_t(Tag::UniqueElement);
            return tag >= uint32_t(Tag::ElementBatch) && tag <= uint32_t(Tag::CategoryBatch);
        }

        void PutU32(std::vector<char>& out, uint32_t v)
        {
            for (int i = 0; i < 4; ++i)
                out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
        }
        uint32_t GetU32(const unsigned char* p)
        {
            return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
        }
        uint64_t GetU64(const unsigned char* p) { return uint64_t(GetU32(p)) | uint64_t(GetU32(p + 4)) << 32; }

        // Writes 4 + 2 + 2 + 8 = 16 bytes, which is kGuidSize: the three numbers low byte first,
        // then Data4 in its own order. Copying the struct's memory instead would tie the format to
        // the machine's byte order.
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
        // Needs 16 readable bytes and does not check for them; OpenPart compares the payload size
        // with kGuidSize before it calls this.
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

        // Writes the document into out, from its start, and cuts it to what was written at the
        // end (Finish). The elements out already holds are room that is written over: saving into
        // the vector of an earlier save neither zeroes nor copies it again, and a batch's stream
        // is stored straight into it (StoreRecord), never into a buffer of its own first.
        class Writer
        {
        public:
            Writer(std::vector<char>& out, uint64_t maxBytes, SafeFileWriter* pFile)
                : m_out(out), m_maxBytes(maxBytes), m_pFile(pFile)
            {
            }

            // Whether what was written so far is within the limit (and, when writing to a file,
            // every write succeeded); checked after every record, so a document over it is refused
            // before all of it is in memory or on the disk.
            bool WithinLimit(std::wstring& error) const
            {
                if (!m_fileError.empty())
                {
                    error = m_fileError;
                    return false;
                }
                if (Size() <= m_maxBytes)
                    return true;
                error = OverLimit(m_maxBytes);
                return false;
            }

            void Bytes(const char* p, size_t n)
            {
                if (n)
                    std::memcpy(Room(n), p, n);
            }
            void U32(uint32_t v)
            {
                char* p = Room(4);
                for (int i = 0; i < 4; ++i)
                    p[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
            }
            void U64(uint64_t v)
            {
                U32(static_cast<uint32_t>(v));
                U32(static_cast<uint32_t>(v >> 32));
            }

            void Record(Tag tag, const ElementId& id, const std::string& key, const std::vector<char>& payload)
            {
                RecordHeader(tag, id, key.size(), payload.size());
                Bytes(key.data(), key.size());
                if (m_pFile && payload.size() >= kFileChunkBytes)
                {
                    // A large payload goes to the file as it lies, after what precedes it.
                    Flush();
                    Send(payload.data(), payload.size());
                    return;
                }
                Bytes(payload.data(), payload.size());
                FlushWhenFull();
            }

            // Stores the object as the payload of the next record, after room for its header, and
            // its length in size; the record is written only by CommitRecord, so a stream that is
            // not wanted (too large) is dropped by storing again or by writing on. False with the
            // reason in error.
            bool StoreRecord(const IDbObject* pObject, size_t& size, std::wstring& error)
            {
                return IDbObjectArchiveUtils::StoreDbObject(pObject, m_out, m_used + kRecordHeaderSize, size, error);
            }
            // The record of the stream StoreRecord left, with no key.
            void CommitRecord(Tag tag, const ElementId& id, size_t size)
            {
                RecordHeader(tag, id, 0, size);
                m_used += size;
                FlushWhenFull();
            }

            // Writes what is gathered to the file, when there is one.
            void Flush()
            {
                if (!m_pFile)
                    return;
                Send(m_out.data(), m_used);
                m_used = 0;
            }

            // Cuts the output to what was written.
            void Finish() { m_out.resize(m_used); }

            // The bytes written, to the file and gathered.
            uint64_t Size() const { return m_written + m_used; }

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

            // Reused by every object stored on its own, so its memory is taken once.
            std::vector<char>& Scratch() { return m_scratch; }

        private:
            // n bytes of room at the end of what is written, now counted as written. The output
            // grows by doubling; what it grows by is zeroed once and then stays room.
            char* Room(size_t n)
            {
                if (m_out.size() - m_used < n)
                    m_out.resize(std::max(m_used + n, std::max<size_t>(2 * m_out.size(), 4096)));
                char* p = m_out.data() + m_used;
                m_used += n;
                return p;
            }

            void RecordHeader(Tag tag, const ElementId& id, size_t keySize, size_t payloadSize)
            {
                U32(static_cast<uint32_t>(tag));
                U32(static_cast<uint32_t>(keySize));
                U64(static_cast<uint64_t>(id.AsInt64()));
                U64(payloadSize);
            }

            void FlushWhenFull()
            {
                if (m_pFile && m_used >= kFileChunkBytes)
                    Flush();
            }

            // Counts the bytes as written and writes them to the file, while it takes them and they
            // are within the limit (past it, WithinLimit refuses the document).
            void Send(const char* data, size_t size)
            {
                m_written += size;
                if (m_fileError.empty() && m_written <= m_maxBytes)
                    m_pFile->Append(data, size, m_fileError);
            }

            // When writing to a file, what is gathered goes out in pieces of about this size.
            static constexpr size_t kFileChunkBytes = size_t(1) << 20;

            std::vector<char>& m_out;
            // The bytes of m_out written (not yet sent to the file); the rest is room.
            size_t m_used = 0;
            uint64_t m_maxBytes;
            SafeFileWriter* m_pFile;
            // Written to the file so far, and the reason the file took no more.
            uint64_t m_written = 0;
            std::wstring m_fileError;
            std::vector<char> m_scratch;
        };

        // The deleter of the owners through which a batch lends the document's objects to the
        // store: it never deletes, so the document keeps owning them whatever happens to the
        // batch, and lending allocates nothing. One shared instance; it is never freed.
        class LentObjectDeleter final : public DeleterBase
        {
        public:
            void Release() override {}
            void DeleteObject() override {}
            void Destroy() override {}
            DeleterBase* CloneEmpty() const override { return GetNullOwnerPtrDeleter()->CloneEmpty(); }
            bool IsHeapAllocated() const override { return false; }
        };

        OwnerPtr<IDbObject> Lend(const IDbObject* pObject)
        {
            static LentObjectDeleter s_deleter;
            return OwnerPtr<IDbObject>(const_cast<IDbObject*>(pObject), &s_deleter, OwnerPtrAdoptDeleter());
        }

        // Gathers the objects of one kind and writes them as batch records, holding them through
        // lent owners (above). A batch takes up to m_limit objects; the limit follows the size of
        // the kind's objects so that a batch's stream is about kTargetBatchBytes, and a stream
        // that comes out over kMaxBatchBytes is stored again as two halves. Opening loads each
        // batch within the engine's limits for one stream (nodes, memory), so no batch may hold
        // more than those allow, however large its objects are.
        class BatchWriter
        {
        public:
            static constexpr size_t kTargetBatchBytes = size_t(4) << 20;
            static constexpr size_t kMaxBatchBytes = size_t(8) << 20;

            BatchWriter(Writer& writer, Tag tag, const wchar_t* what)
                : m_writer(writer), m_scratch(writer.Scratch()), m_tag(tag), m_what(what)
            {
            }
            BatchWriter(const BatchWriter&) = delete;
            BatchWriter& operator=(const BatchWriter&) = delete;

            bool Add(const ElementId& owner, const IDbObject* pObject, std::wstring& error,
                     const std::wstring* pKey = nullptr)
            {
                if (pKey)
                    m_keys.push_back(*pKey);
                m_owners.push_back(owner);
                m_objects.push_back(pObject);
                return m_objects.size() < m_limit || Flush(error);
            }

            // Writes what was gathered; nothing when there is nothing.
            bool Flush(std::wstring& error)
            {
                if (m_objects.empty())
                    return true;
                const bool ok = Write(0, m_objects.size(), error);
                m_owners.clear();
                m_keys.clear();
                m_objects.clear();
                return ok;
            }

        private:
            bool Write(size_t begin, size_t end, std::wstring& error)
            {
                size_t size = 0;
                {
                    DocumentObjectBatch batch;
                    // An element record carries its own id.
                    if (m_tag != Tag::ElementBatch)
                        batch.OwnersFw().assign(m_owners.begin() + long(begin), m_owners.begin() + long(end));
                    if (!m_keys.empty())
                        batch.KeysFw().assign(m_keys.begin() + long(begin), m_keys.begin() + long(end));
                    std::vector<OwnerPtr<IDbObject>>& objects = batch.ObjectsFw();
                    objects.reserve(end - begin);
                    for (size_t i = begin; i < end; ++i)
                        objects.push_back(Lend(m_objects[i]));
                    if (!m_writer.StoreRecord(&batch, size, error))
                        return NameTheFailure(begin, end, error);
                }
                const size_t count = end - begin;
                if (size > kMaxBatchBytes && count > 1)
                {
                    // Stored again as two halves, over this stream.
                    const size_t middle = begin + count / 2;
                    return Write(begin, middle, error) && Write(middle, end, error);
                }
                const size_t perObject = std::max<size_t>(1, size / count);
                m_limit = std::min(kBatchObjects, std::max<size_t>(1, kTargetBatchBytes / perObject));
                m_writer.CommitRecord(m_tag, ElementId::InvalidID, size);
                return m_writer.WithinLimit(error);
            }

            // When a batch does not store, its objects are stored one by one to name the one
            // that fails.
            bool NameTheFailure(size_t begin, size_t end, std::wstring& error)
            {
                for (size_t i = begin; i < end; ++i)
                {
                    if (!IDbObjectArchiveUtils::StoreDbObject(m_objects[i], m_scratch, error))
                    {
                        error = std::wstring(L"the ") + m_what + L" of element " +
                                std::to_wstring(m_owners[i].AsInt64()) + L" cannot be stored: " + error;
                        return false;
                    }
                }
                error = std::wstring(L"the ") + m_what + L"s of the document cannot be stored: " + error;
                return false;
            }

            Writer& m_writer;
            std::vector<char>& m_scratch;
            Tag m_tag;
            const wchar_t* m_what;
            // A small first batch, until the size of the kind's objects is known.
            size_t m_limit = 64;
            std::vector<ElementId> m_owners;
            std::vector<std::wstring> m_keys;
            std::vector<const IDbObject*> m_objects;
        };

        // Gives the id back only if its element will be in the saved bytes, and InvalidID for an
        // element that is transient or no longer there. Without this a record could name an
        // element the bytes lack, and OpenPart would refuse the whole document.
        ElementId SavedId(const Document& document, const ElementId& id)
        {
            const ElementCore* p = document.FindCore(id);
            return p && !p->IsTransient() ? id : ElementId::InvalidID;
        }
    }

    namespace
    {
        bool WriteObjectBatches(const Document& document, Writer& writer, std::wstring& error)
        {
            {
                BatchWriter records(writer, Tag::ElementBatch, L"record");
                for (const auto& element : document.GetSlots())
                {
                    if (element && !element->IsTransient() &&
                        !records.Add(element->GetId(), &element->GetRecord(), error))
                        return false;
                }
                if (!records.Flush(error))
                    return false;
            }
            BatchWriter objects(writer, Tag::ExternalObjectBatch, L"external object");
            BatchWriter components(writer, Tag::ViewSpecificShapeComponentBatch, L"view-specific shape component");
            BatchWriter data(writer, Tag::ExternalDataBatch, L"external data");
            for (const auto& element : document.GetSlots())
            {
                if (!element || element->IsTransient())
                    continue;
                const ElementId id = element->GetId();
                if (const IExternalObject* pObject = const_cast<ElementCore&>(*element).GetExternalObjectPtr())
                {
                    if (!objects.Add(id, pObject, error))
                        return false;
                }
                if (const IElementViewSpecificShapeComponent* pComponent = element->GetComponent())
                {
                    if (!components.Add(id, pComponent, error))
                        return false;
                }
                if (const ModelView* pView = element->AsModelView())
                {
                    for (const auto& entry : pView->GetAllExternalData())
                    {
                        std::string key;
                        if (entry.first.empty() || !Utf8::FromWide(entry.first.data(), entry.first.size(), key) ||
                            key.size() > kMaxKeyBytes)
                        {
                            error = L"an external data key of element " + std::to_wstring(id.AsInt64()) +
                                    L" cannot be stored";
                            return false;
                        }
                        if (!data.Add(id, entry.second.get(), error, &entry.first))
                            return false;
                    }
                }
            }
            if (!objects.Flush(error) || !components.Flush(error) || !data.Flush(error))
                return false;
            BatchWriter modes(writer, Tag::EditModeBatch, L"edit mode behaviour");
            for (const auto& mode : document.GetAllEditModes())
            {
                if (!modes.Add(SavedId(document, mode->GetEditingElementId()), mode->GetEditModeBehavior(), error))
                    return false;
            }
            if (!modes.Flush(error))
                return false;
            BatchWriter categories(writer, Tag::CategoryBatch, L"category");
            for (const auto& entry : document.GetCategories())
            {
                if (!categories.Add(ElementId::InvalidID, entry.second.get(), error))
                    return false;
            }
            return categories.Flush(error);
        }

        bool WriteObjectRecords(const Document& document, Writer& writer, std::wstring& error)
        {
            const std::string noKey;
            for (const auto& element : document.GetSlots())
            {
                if (!element || element->IsTransient())
                    continue;
                if (!writer.Object(Tag::Element, element->GetId(), noKey, &element->GetRecord(), L"record", error))
                    return false;
            }
            for (const auto& element : document.GetSlots())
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
            for (const auto& mode : document.GetAllEditModes())
            {
                if (!writer.Object(Tag::EditMode, SavedId(document, mode->GetEditingElementId()), noKey,
                                   mode->GetEditModeBehavior(), L"edit mode behaviour", error))
                    return false;
            }
            for (const auto& entry : document.GetCategories())
            {
                if (!writer.Object(Tag::Category, ElementId::InvalidID, noKey, entry.second.get(), L"category", error))
                    return false;
            }
            return true;
        }

        bool WriteIdentities(const Document& document, Writer& writer, std::wstring& error)
        {
            const std::string noKey;
            std::vector<char> guid;
            // One record per identity whose element is saved: the element's id, the identity's GUID.
            const auto writeAll = [&](const auto& identities, Tag tag)
            {
                for (const auto& entry : identities)
                {
                    if (!SavedId(document, entry.second).IsValid())
                        continue;
                    guid.clear();
                    PutGuid(guid, entry.first.GetGuid());
                    writer.Record(tag, entry.second, noKey, guid);
                }
            };
            writeAll(document.GetUniqueRegistry(), Tag::UniqueElement);
            writeAll(document.GetCategoryStyles(), Tag::CategoryStyle);
            writer.Record(Tag::End, ElementId::InvalidID, noKey, {});
            return writer.WithinLimit(error);
        }

    } // namespace

    bool Document::SaveToBytes(std::vector<char>& bytes, std::wstring& error) const
    {
        return SaveToBytes(bytes, error, DocumentFileOptions());
    }

    bool Document::SaveToBytes(std::vector<char>& bytes, std::wstring& error, const DocumentFileOptions& options) const
    {
        // What bytes holds is room that the document is written over, so saving again into the
        // same vector neither zeroes nor copies it again; it is cut to the document at the end.
        error.clear();
        // Running out of memory is a failed save, never an exception.
        try
        {
            if (WriteDocument(bytes, options, error))
                return true;
        }
        catch (...)
        {
            SetOutOfMemory(error, L"out of memory while saving the document");
        }
        bytes.clear();
        return false;
    }

    bool Document::WriteDocument(std::vector<char>& out, const DocumentFileOptions& options, std::wstring& error,
                                 SafeFileWriter* pFile, uint64_t* pSize) const
    {
        if (options.formatVersion != kFirstFormatVersion && options.formatVersion != kFormatVersion)
        {
            error = L"documents are saved in format version 1 or 2, not " + std::to_wstring(options.formatVersion);
            return false;
        }
        Writer writer(out, options.maxDocumentBytes, pFile);
        writer.Bytes(kMagic, sizeof(kMagic));
        writer.U32(options.formatVersion);
        writer.U64(static_cast<uint64_t>(m_nextId));
        const std::string noKey;
        std::string name;
        if (!Utf8::FromWide(m_name.data(), m_name.size(), name) || name.size() > kMaxKeyBytes)
        {
            error = L"the document's name cannot be stored";
            return false;
        }
        writer.Record(Tag::Name, ElementId::InvalidID, name, {});
        if (!(options.formatVersion == kFirstFormatVersion ? WriteObjectRecords(*this, writer, error)
                                                           : WriteObjectBatches(*this, writer, error)))
            return false;
        if (!WriteIdentities(*this, writer, error))
            return false;
        writer.Flush();
        writer.Finish();
        if (pSize)
            *pSize = writer.Size();
        return writer.WithinLimit(error);
    }

    bool Document::SaveToFileInPieces(SafeFileWriter& file, std::wstring& error, const DocumentFileOptions& options,
                                      uint64_t& size) const
    {
        error.clear();
        // Running out of memory is a failed save, never an exception.
        try
        {
            std::vector<char> pieces;
            return WriteDocument(pieces, options, error, &file, &size);
        }
        catch (...)
        {
            SetOutOfMemory(error, L"out of memory while saving the document");
        }
        return false;
    }

    bool IDocument::SaveToFile(const std::wstring& path, std::wstring& error, const DocumentFileOptions& options,
                               uint64_t* bytesWritten) const
    {
        if (bytesWritten)
            *bytesWritten = 0;
        // The document goes to the file in pieces as it is written, so that its bytes are never in
        // memory whole beside it.
        const Document* pDocument = dynamic_cast<const Document*>(this);
        std::vector<char> bytes;
        SafeFileWriter file;
        uint64_t size = 0;
        if (!file.Begin(path, error))
            return false;
        std::wstring why;
        const bool written = pDocument
                                 ? pDocument->SaveToFileInPieces(file, why, options, size)
                                 : SaveToBytes(bytes, why, options) && file.Append(bytes.data(), bytes.size(), why);
        if (!written)
        {
            // A failed write of the file says so itself; any other reason is the document's.
            error = file.IsWriting() ? L"the document cannot be saved to " + path + L": " + why : why;
            return false;
        }
        if (!file.Commit(error))
            return false;
        if (bytesWritten)
            *bytesWritten = pDocument ? size : bytes.size();
        return true;
    }

    // Looks at the first four bytes only, so true does not mean that the document will open. The
    // tests run left to right, so memcmp is reached only with a pointer and enough bytes.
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
        case Tag::ElementBatch:
            return "element records";
        case Tag::ExternalObjectBatch:
            return "external objects";
        case Tag::ViewSpecificShapeComponentBatch:
            return "view-specific shape components";
        case Tag::ExternalDataBatch:
            return "external data";
        case Tag::EditModeBatch:
            return "edit modes";
        case Tag::CategoryBatch:
            return "categories";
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
        case Tag::ElementBatch:
        case Tag::ExternalObjectBatch:
        case Tag::ViewSpecificShapeComponentBatch:
        case Tag::ExternalDataBatch:
        case Tag::EditModeBatch:
        case Tag::CategoryBatch:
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

    namespace
    {
        // Where the bytes of a saved document are read from: memory that holds them all, or a
        // file read a piece at a time, so that opening a file never holds all of its bytes.
        class ByteSource
        {
        public:
            virtual ~ByteSource() = default;
            virtual uint64_t Size() const = 0;
            // The size bytes at offset (within Size), in memory the source owns or in scratch;
            // null when they cannot be read. They stay valid until the next call.
            virtual const char* Fetch(uint64_t offset, size_t size, std::vector<char>& scratch) = 0;
        };

        class MemorySource final : public ByteSource
        {
        public:
            MemorySource(const char* data, size_t size) : m_data(data), m_size(size) {}
            uint64_t Size() const override { return m_size; }
            const char* Fetch(uint64_t offset, size_t, std::vector<char>&) override { return m_data + offset; }

        private:
            const char* m_data;
            size_t m_size;
        };

        class FileSource final : public ByteSource
        {
        public:
            FileSource() = default;
            FileSource(const FileSource&) = delete;
            FileSource& operator=(const FileSource&) = delete;
            ~FileSource() override
            {
                if (m_file >= 0)
                    CloseFile(m_file);
            }

            // False, with the system's reason in error, when the file cannot be opened or measured.
            bool Open(const std::wstring& path, std::wstring& error)
            {
#ifdef _WIN32
                m_file = _wopen(path.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
                struct _stat64 status;
                const bool measured = m_file >= 0 && _fstat64(m_file, &status) == 0;
#else
                m_file = open(Utf8::Narrow(path).c_str(), O_RDONLY | O_CLOEXEC);
                struct stat status;
                const bool measured = m_file >= 0 && fstat(m_file, &status) == 0;
#endif
                if (!measured || status.st_size < 0)
                {
                    error = L"the file " + path + L" cannot be read: " +
                            Utf8::Widen(std::generic_category().message(errno));
                    return false;
                }
                m_size = static_cast<uint64_t>(status.st_size);
                return true;
            }

            uint64_t Size() const override
            {
                return m_size;
            }

            const char* Fetch(uint64_t offset, size_t size, std::vector<char>& scratch) override
            {
                scratch.resize(std::max<size_t>(size, 1));
                if (offset != m_position && !SeekTo(offset))
                    return nullptr;
                size_t done = 0;
                while (done < size)
                {
                    const size_t chunk = std::min<size_t>(size - done, size_t(1) << 30);
#ifdef _WIN32
                    const long n = _read(m_file, scratch.data() + done, static_cast<unsigned int>(chunk));
#else
                    const long n = static_cast<long>(read(m_file, scratch.data() + done, chunk));
#endif
                    if (n < 0 && errno == EINTR)
                        continue;
                    if (n <= 0)
                    {
                        m_position = UINT64_MAX; // unknown after a failed read
                        return nullptr;
                    }
                    done += static_cast<size_t>(n);
                }
                m_position = offset + size;
                return scratch.data();
            }

        private:
            static void CloseFile(int file)
            {
#ifdef _WIN32
                _close(file);
#else
                close(file);
#endif
            }

            bool SeekTo(uint64_t offset)
            {
                if (offset > uint64_t(std::numeric_limits<int64_t>::max()))
                    return false;
#ifdef _WIN32
                const bool moved = _lseeki64(m_file, static_cast<int64_t>(offset), SEEK_SET) >= 0;
#else
                const bool moved = lseek(m_file, static_cast<off_t>(offset), SEEK_SET) >= 0;
#endif
                m_position = moved ? offset : UINT64_MAX;
                return moved;
            }

            int m_file = -1;
            uint64_t m_size = 0;
            uint64_t m_position = 0;
        };

        // The header and the record list of the bytes of source (DocumentFileRecords::Read);
        // with memory, each record's payload pointer into it, otherwise null.
        bool ReadRecords(ByteSource& source, const char* pMemory, int64_t& nextElementId,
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
            const uint64_t size = source.Size();
            std::vector<char> scratch;
            if (size > maxDocumentBytes)
                return fail(0, L"more bytes than a document may have (" + std::to_wstring(size) +
                                   L" bytes, the limit is " + std::to_wstring(maxDocumentBytes) + L")");
            const char* data = size < kHeaderSize ? nullptr : source.Fetch(0, kHeaderSize, scratch);
            if (!data || std::memcmp(data, kMagic, 4) != 0)
                return fail(0, L"no document header");
            const auto* p = reinterpret_cast<const unsigned char*>(data);
            const uint32_t version = GetU32(p + 4);
            if (version != kFirstFormatVersion && version != kFormatVersion)
                return fail(4, L"unknown format version " + std::to_wstring(version));
            const uint64_t nextId = GetU64(p + 8);
            if (nextId < 1 || nextId > uint64_t(std::numeric_limits<int64_t>::max()))
                return fail(8, L"the next element id is out of range");
            nextElementId = static_cast<int64_t>(nextId);
            uint64_t offset = kHeaderSize;
            while (offset < size)
            {
                const char* pHeader =
                    size - offset < kRecordHeaderSize ? nullptr : source.Fetch(offset, kRecordHeaderSize, scratch);
                if (!pHeader)
                    return fail(offset, L"a record header is cut off");
                const auto* h = reinterpret_cast<const unsigned char*>(pHeader);
                DocumentFileRecord record;
                record.offset = offset;
                const uint32_t tag = GetU32(h);
                if (!TagOfVersion(tag, version))
                    return fail(offset, L"unknown record tag " + std::to_wstring(tag) + L" in format version " +
                                            std::to_wstring(version));
                record.tag = tag;
                const uint32_t keySize = GetU32(h + 4);
                record.elementId = ElementId(static_cast<int64_t>(GetU64(h + 8)));
                const uint64_t payloadSize = GetU64(h + 16);
                const uint64_t remaining = size - offset - kRecordHeaderSize;
                if (keySize > kMaxKeyBytes || keySize > remaining || payloadSize > remaining - keySize)
                    return fail(offset, L"a record is longer than the bytes that remain");
                const uint64_t keyAt = offset + kRecordHeaderSize;
                const char* pKey = keySize ? source.Fetch(keyAt, keySize, scratch) : "";
                if (!pKey)
                    return fail(offset, L"a record is longer than the bytes that remain");
                record.key.assign(pKey, keySize);
                record.pPayload = pMemory ? pMemory + keyAt + keySize : nullptr;
                record.payloadSize = static_cast<size_t>(payloadSize);
                offset = keyAt + keySize + payloadSize;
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
    } // namespace

    bool DocumentFileRecords::Read(const char* data, size_t size, int64_t& nextElementId,
                                   std::vector<DocumentFileRecord>& records, std::wstring& what, uint64_t& at,
                                   uint64_t maxDocumentBytes)
    {
        if (!data && size)
        {
            records.clear();
            at = 0;
            what = L"no bytes";
            return false;
        }
        MemorySource source(data, size);
        return ReadRecords(source, data, nextElementId, records, what, at, maxDocumentBytes);
    }

    namespace
    {
        struct RawRecord
        {
            Tag tag;
            uint64_t offset; // of the record header
            ElementId id;
            std::string key;
            uint64_t payloadOffset;
            size_t payloadSize;
        };

        // Looks ids up in the document being opened at the moment of the call. While element
        // records load, it can therefore find only elements already added, which have lower ids;
        // while the parts load, it finds all of them.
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
            Opener(ByteSource& source, const char* pMemory, std::wstring& error, const DocumentFileOptions& options)
                : m_source(source), m_pMemory(pMemory), m_error(error), m_maxBytes(options.maxDocumentBytes)
            {
            }

            OwnerPtr<IDocument> Open()
            {
                if (!ReadRecords())
                    return {};
                OwnerPtr<Document> document(new Document(L""));
                OpeningResolver resolver(*document);
                m_options.pResolver = &resolver;
                // Elements first, so that the other objects relink to them whatever the order of
                // the records.
                for (const RawRecord& record : m_records)
                {
                    if (record.tag == Tag::Element)
                    {
                        if (!record.key.empty())
                            return Fail(record.offset, L"an element record has a key");
                        if (!OpenElement(*document, record.offset, &record.id, Load(record, L"element record")))
                            return {};
                    }
                    else if (record.tag == Tag::ElementBatch && !OpenBatch(*document, record))
                        return {};
                }
                if (document->GetNextIdValue() > m_nextId)
                    return Fail(0, L"an element id is not below the document's next id");
                document->SetNextIdValue(m_nextId);
                for (const RawRecord& record : m_records)
                {
                    if (record.tag == Tag::Element || record.tag == Tag::ElementBatch)
                        continue;
                    if (!(IsBatch(record.tag) ? OpenBatch(*document, record) : OpenRecord(*document, record)))
                        return {};
                }
                return OwnerPtr<IDocument>(std::move(document));
            }

        private:
            std::nullptr_t Fail(uint64_t offset, const std::wstring& what)
            {
                m_error = L"the bytes are not a document: " + what + L" (at byte " + std::to_wstring(offset);
                if (m_batchEntry)
                    m_error += L", object " + std::to_wstring(m_batchEntry) + L" of the record";
                m_error += L")";
                return nullptr;
            }

            bool ReadRecords()
            {
                std::vector<DocumentFileRecord> records;
                std::wstring what;
                uint64_t at = 0;
                if (!varo::ReadRecords(m_source, m_pMemory, m_nextId, records, what, at, m_maxBytes))
                    return Fail(at, what), false;
                m_records.reserve(records.size());
                for (DocumentFileRecord& record : records)
                {
                    const uint64_t payloadOffset = record.offset + kRecordHeaderSize + record.key.size();
                    m_records.push_back(RawRecord{static_cast<Tag>(record.tag), record.offset, record.elementId,
                                                  std::move(record.key), payloadOffset, record.payloadSize});
                }
                return true;
            }

            // The payload of a record: where it lies in memory, or read from the file into a buffer
            // that the next payload reuses. Null, reported, when the file cannot be read.
            const char* Payload(const RawRecord& record)
            {
                const char* pPayload = m_source.Fetch(record.payloadOffset, record.payloadSize, m_payload);
                if (!pPayload)
                    Fail(record.offset, L"the record cannot be read from the file");
                return pPayload;
            }

            OwnerPtr<IDbObject> Load(const RawRecord& record, const wchar_t* what)
            {
                bool ok = false;
                std::wstring error;
                NdbLoadOptions options = m_options;
                // A record of version 1 had the engine's allowance for each object; a batch has
                // it once, plus an allowance for each object it may hold, so that small objects
                // that take more memory than 16 bytes a stored byte open as they did one by one.
                if (IsBatch(record.tag))
                    options.limits.objectBytesAllowance += kBatchObjectAllowance * kBatchObjects;
                const char* pPayload = Payload(record);
                if (!pPayload)
                    return {};
                OwnerPtr<IDbObject> object =
                    IDbObjectArchiveUtils::LoadDbObject(pPayload, record.payloadSize, ok, error, options);
                if (!ok || !object)
                {
                    Fail(record.offset, std::wstring(L"the ") + what + L" does not load: " + error);
                    return {};
                }
                return object;
            }

            template <class T> OwnerPtr<T> As(OwnerPtr<IDbObject> object, uint64_t offset, const wchar_t* what)
            {
                OwnerPtr<T> typed = TransferOwnershipCast<T>(object);
                if (!typed)
                    Fail(offset, std::wstring(L"the ") + what + L" is missing or an object of another kind");
                return typed;
            }

            // The element of a loaded record; false (reported) when the record is none or its id
            // is not the one it is filed under.
            // pHeaderId: the id a record of version 1 files the element under; null in a batch,
            // where the record's own id is the element's.
            bool OpenElement(Document& document, uint64_t offset, const ElementId* pHeaderId,
                             OwnerPtr<IDbObject> object)
            {
                if (!object)
                {
                    // A failed load has said why; an empty place in a batch has not.
                    if (m_error.empty())
                        Fail(offset, L"an element record is missing");
                    return false;
                }
                OwnerPtr<ElementRecord> stored = TransferOwnershipCast<ElementRecord>(object);
                if (!stored || (pHeaderId && stored->GetId() != *pHeaderId))
                    return Fail(offset, L"the element record does not match its record header"), false;
                const ElementId id = stored->GetId();
                if (!id.IsValid() || id.AsInt64() >= m_nextId)
                    return Fail(offset, L"an element id is not below the document's next id"), false;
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
                    return Fail(offset, L"the element record is of no element kind"), false;
                if (!document.AddOpenedElement(std::move(element), id))
                    return Fail(offset, L"element ids are not valid and increasing"), false;
                return true;
            }

            // A batch record: one stream holding the objects of one kind, each with its owner
            // and, for external data, its key.
            bool OpenBatch(Document& document, const RawRecord& record)
            {
                if (!record.key.empty() || record.id.IsValid())
                    return Fail(record.offset, L"a batch record has a key or an element id"), false;
                const Tag kind = static_cast<Tag>(static_cast<uint32_t>(record.tag) - kBatchTagOffset);
                OwnerPtr<IDbObject> loaded =
                    Load(record, (L"batch of " + std::wstring(ObjectName(kind)) + L" records").c_str());
                if (!loaded)
                    return false;
                OwnerPtr<DocumentObjectBatch> batch = TransferOwnershipCast<DocumentObjectBatch>(loaded);
                if (!batch)
                    return Fail(record.offset, L"a batch record holds no batch"), false;
                std::vector<OwnerPtr<IDbObject>>& objects = batch->ObjectsFw();
                const std::vector<ElementId>& owners = batch->OwnersFw();
                const std::vector<std::wstring>& keys = batch->KeysFw();
                if (owners.size() != (kind == Tag::Element ? size_t(0) : objects.size()) ||
                    keys.size() != (kind == Tag::ExternalData ? objects.size() : size_t(0)))
                    return Fail(record.offset, L"a batch record's objects, owners and keys do not match"), false;
                static const std::wstring s_noKey;
                for (size_t i = 0; i < objects.size(); ++i)
                {
                    m_batchEntry = i + 1;
                    const bool opened = kind == Tag::Element
                                            ? OpenElement(document, record.offset, nullptr, std::move(objects[i]))
                                            : OpenObject(document, kind, record.offset, owners[i],
                                                         keys.empty() ? s_noKey : keys[i], std::move(objects[i]));
                    if (!opened)
                        return false;
                }
                m_batchEntry = 0;
                return true;
            }

            // A record of format version 1 other than an element.
            bool OpenRecord(Document& document, const RawRecord& record)
            {
                switch (record.tag)
                {
                case Tag::ExternalObject:
                case Tag::ViewSpecificShapeComponent:
                case Tag::ExternalData:
                case Tag::EditMode:
                case Tag::Category:
                {
                    std::wstring key;
                    if (!Utf8::ToWide(record.key.data(), record.key.size(), key))
                        key.clear();
                    OwnerPtr<IDbObject> object = Load(record, ObjectName(record.tag));
                    return object && OpenObject(document, record.tag, record.offset, record.id, key, std::move(object));
                }
                case Tag::UniqueElement:
                case Tag::CategoryStyle:
                {
                    ElementCore* pOwner = record.id.IsValid() ? document.FindCore(record.id) : nullptr;
                    if (!pOwner || record.payloadSize != kGuidSize)
                        return Fail(record.offset, L"an identity record is malformed or names no element"), false;
                    const char* pPayload = Payload(record);
                    if (!pPayload)
                        return false;
                    const UniIdentity uid(GetGuid(reinterpret_cast<const unsigned char*>(pPayload)));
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
                default:
                    break;
                }
                return false;
            }

            static const wchar_t* ObjectName(Tag kind)
            {
                switch (kind)
                {
                case Tag::Element:
                    return L"element";
                case Tag::ExternalObject:
                    return L"external object";
                case Tag::ViewSpecificShapeComponent:
                    return L"view-specific shape component";
                case Tag::ExternalData:
                    return L"external data";
                case Tag::EditMode:
                    return L"edit mode behaviour";
                case Tag::Category:
                    return L"category";
                default:
                    break;
                }
                return L"object";
            }

            // A loaded object of one of the kinds 2 to 6, given to what it belongs to; false
            // (reported) when it names nothing of the right kind or is not of its kind.
            bool OpenObject(Document& document, Tag kind, uint64_t offset, const ElementId& id, const std::wstring& key,
                            OwnerPtr<IDbObject> loaded)
            {
                ElementCore* pOwner = id.IsValid() ? document.FindCore(id) : nullptr;
                const wchar_t* what = ObjectName(kind);
                switch (kind)
                {
                case Tag::ExternalObject:
                {
                    auto* pElement = dynamic_cast<GenericElement*>(pOwner);
                    if (!pElement || pElement->GetExternalObject())
                        return Fail(offset, L"an external object has no generic element to go to"), false;
                    OwnerPtr<IExternalObject> object = As<IExternalObject>(std::move(loaded), offset, what);
                    if (!object)
                        return false;
                    pElement->SetExternalObject(std::move(object));
                    return true;
                }
                case Tag::ViewSpecificShapeComponent:
                {
                    if (!pOwner || !pOwner->DrawsShape() || pOwner->GetComponent())
                        return Fail(offset, L"a view-specific shape component has no element to go to"), false;
                    OwnerPtr<IElementViewSpecificShapeComponent> component =
                        As<IElementViewSpecificShapeComponent>(std::move(loaded), offset, what);
                    return component && pOwner->SetComponent(std::move(component));
                }
                case Tag::ExternalData:
                {
                    ModelView* pView = pOwner ? pOwner->AsModelView() : nullptr;
                    if (!pView || key.empty() || pView->GetExternalData(key))
                        return Fail(offset, L"external data has no model view or key to go to"), false;
                    OwnerPtr<IExternalData> data = As<IExternalData>(std::move(loaded), offset, what);
                    return data && pView->SetExternalData(key, std::move(data));
                }
                case Tag::EditMode:
                {
                    if (id.IsValid() && !pOwner)
                        return Fail(offset, L"an edit mode works on an element that is not there"), false;
                    OwnerPtr<IEditModeBehavior> behavior = As<IEditModeBehavior>(std::move(loaded), offset, what);
                    if (!behavior)
                        return false;
                    document.AddEditMode(std::move(behavior))->SetEditingElementId(id);
                    return true;
                }
                case Tag::Category:
                {
                    OwnerPtr<Category> category = As<Category>(std::move(loaded), offset, what);
                    if (!category)
                        return false;
                    if (!category->GetUniIdentity().IsValid() || document.GetCategory(category->GetUniIdentity()))
                        return Fail(offset, L"a category identity is invalid or taken"), false;
                    return document.AddCategory(OwnerPtr<ICategory>(std::move(category)));
                }
                default:
                    break;
                }
                return false;
            }

            ByteSource& m_source;
            const char* m_pMemory;
            std::vector<char> m_payload;
            std::wstring& m_error;
            uint64_t m_maxBytes;
            int64_t m_nextId = 1;
            bool m_named = false;
            size_t m_batchEntry = 0; // 1 + the index of the batch's object being opened; 0: none
            std::vector<RawRecord> m_records;
            // Its pResolver points at a local object of Open and is valid only while Open runs.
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
            if (!data && size)
            {
                error = L"the bytes are not a document: no bytes (at byte 0)";
                return OwnerPtr<IDocument>();
            }
            MemorySource source(data, size);
            return Opener(source, data, error, options).Open();
        }
        catch (...)
        {
            SetOutOfMemory(error, L"out of memory while opening the document");
            return OwnerPtr<IDocument>();
        }
    }

    OwnerPtr<IDocument> IDocument::OpenFromFile(const std::wstring& path, std::wstring& error,
                                                const DocumentFileOptions& options)
    {
        error.clear();
        // As OpenFromBytes, with each record read from the file when it is opened.
        try
        {
            FileSource source;
            if (!source.Open(path, error))
                return OwnerPtr<IDocument>();
            return Opener(source, nullptr, error, options).Open();
        }
        catch (...)
        {
            SetOutOfMemory(error, L"out of memory while opening the document");
            return OwnerPtr<IDocument>();
        }
    }
}
