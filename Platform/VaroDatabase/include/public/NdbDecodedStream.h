#pragma once

#include "ClassId.h"
#include "IDbObjectArchiveUtils.h"
#include "NdbObjectMemoryModel.h"
#include "NdbPropertySchemaType.h"
#include "VaroDatabaseExport.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace varo
{
    class NdbClassSchema;

    /// How NdbDecodedStream reads bytes: its limits and whether it checks the checksum.
    struct NdbDecodeOptions
    {
        /// The limits the reading keeps to.
        NdbLoadLimits limits;
        /// Off only to look at bytes whose damage the checksum would hide.
        bool verifyChecksum = true;
        /// Runs the registered schema changes on the model, as a load does before it makes
        /// objects: every object of a known class is then at its class's current version.
        bool upgrade = false;
    };

    /// One entry of the stream's class dictionary.
    struct NdbDecodedClass
    {
        /// The class id.
        ClassId classId;
        /// The version.
        uint32_t version = 0;
        /// The class name.
        std::wstring className;
        /// Kind and name of each stored property, in stored order.
        std::vector<std::pair<NdbPropertySchemaType, std::wstring>> properties;
        /// The registered schema of the class id; null when this code does not know the class.
        const NdbClassSchema* pSchema = nullptr;
    };

    /// Stored bytes parsed for tools that show them (the payload inspector) rather than load them.
    /// The bytes go through the same parser, limits and schema upgrades as a load, into the memory
    /// model (NdbObjectMemoryModel.h), together with the stream's own class dictionary; no object is
    /// made. Unlike a load, objects of classes that this code does not register are kept as they
    /// are stored, so a tool can show payloads of other builds.
    class VARO_DATABASE_API NdbDecodedStream
    {
    public:
        NdbDecodedStream();
        ~NdbDecodedStream();
        NdbDecodedStream(const NdbDecodedStream&) = delete;
        NdbDecodedStream& operator=(const NdbDecodedStream&) = delete;

        /// Whether the bytes start like a stored stream (its magic); says nothing of the rest.
        static bool StartsLikeStoredStream(const char* data, size_t size);

        /// Parses a whole stored stream (the bytes are copied; the caller's may go away). False
        /// on any fault, with GetErrorOffset and GetError telling where and what; earlier
        /// results are dropped either way. Never crashes, hangs or over-allocates on malformed
        /// input, and raises no assertion for it.
        bool Parse(const char* data, size_t size, const NdbDecodeOptions& options);

        /// The root object node; null before a successful Parse.
        const NdbObjectMemoryModelGroupNode* GetRoot() const;
        /// The classes.
        const std::vector<NdbDecodedClass>& GetClasses() const;
        /// The dictionary entry of classId at version; null when the stream has none.
        const NdbDecodedClass* FindClass(const ClassId& classId, uint32_t version) const;
        /// The version an object node of the stream was stored at (the node's own version unless
        /// an upgrade changed it); 0 for a node the upgrade added.
        uint32_t GetStoredVersion(const NdbObjectMemoryModelGroupNode* pObject) const;

        /// The stream format version its header gives (3 or 4: docs/format.md) after a Parse
        /// that succeeded; 0 before one or after a failed one.
        uint32_t GetFormatVersion() const;

        /// Byte offset of the fault from the start of the stream. Faults found by the upgrade,
        /// which has no byte positions, are placed at the root object.
        uint64_t GetErrorOffset() const;
        /// What was wrong, without the offset.
        const std::wstring& GetError() const;

    private:
        bool ParseStream(const char* data, size_t size, const NdbDecodeOptions& options);

        struct Impl;
        std::unique_ptr<Impl> m_pImpl;
    };
} // namespace varo
