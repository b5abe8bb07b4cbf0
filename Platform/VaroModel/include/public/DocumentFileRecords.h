#pragma once

#include "ElementId.h"
#include "IDocument.h"
#include "VaroModelExport.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace varo
{
    /// One record of a saved document, as the inspector lists it.
    struct DocumentFileRecord
    {
        uint32_t tag = 0;    ///< 1 to 9 (format version 1) or 7 to 16 but 10; the end record is not listed
        uint64_t offset = 0; ///< of the record header, from the first byte
        /// The element id.
        ElementId elementId;
        std::string key; ///< UTF-8 as stored; empty for most records
        /// Into the bytes read, which must outlive the record.
        const char* pPayload = nullptr;
        /// The payload size.
        size_t payloadSize = 0;
    };

    /// What the payload of a record holds.
    enum class DocumentRecordPayload
    {
        None,         ///< nothing (the document name, which is in the key)
        StoredObject, ///< the storage engine's bytes of one object (a batch of objects: tags 11 to 16)
        Guid,         ///< an identity: Data1 (u32), Data2 (u16), Data3 (u16), the eight bytes of Data4
    };

    /// The record layer of saved document bytes (docs/document-format.md): the header and the list of
    /// records, every length checked against the bytes that remain. Opening a document reads through
    /// it, and so do tools that show saved documents (the payload inspector); the payloads of the
    /// records are the storage engine's stored objects or fixed-size values.
    class VARO_MODEL_API DocumentFileRecords
    {
    public:
        /// Whether the bytes start like a saved document (its magic); says nothing of the rest.
        static bool StartsLikeDocument(const char* data, size_t size);

        /// Reads the header and every record up to the end record. False, with what was wrong and
        /// the byte offset where, when the bytes are not a document's records (no header, an
        /// unknown version or tag, a cut-off record, no end record, bytes after it, ...); nothing
        /// of the records themselves is interpreted.
        /// Bytes over maxDocumentBytes are refused (IDocument.h, DocumentFileOptions).
        static bool Read(const char* data, size_t size, int64_t& nextElementId,
                         std::vector<DocumentFileRecord>& records, std::wstring& what, uint64_t& offset,
                         uint64_t maxDocumentBytes = DocumentFileOptions::DefaultMaxDocumentBytes());

        /// The record kind a tag stands for ("element", "external object", ...); "unknown" for
        /// other tags.
        static const char* TagName(uint32_t tag);
        /// What the payload of a record of tag holds.
        static DocumentRecordPayload PayloadOf(uint32_t tag);
    };
} // namespace varo
