#pragma once

#include "DataSchemaPrivate.h"
#include "GuidUtils.h"
#include "NdbObject.h"
#include "VaroDatabaseExport.h"

#include <cstddef>
#include <cstring>
#include <string>

namespace varo
{
    /// GUID-based unique identity (category uids, identities of unique elements). The default
    /// identity is InvalidUid, the all-zero GUID. It is a schematic object so that it is stored
    /// like any record held by value.
    class VARO_DATABASE_API UniIdentity : public NdbObjectSchematic
    {
        VARO_DECLARE_DB_CLASS(varo::UniIdentity, varo::NdbObjectSchematic, "6C1F0D52 - 3B7E - 4E0A - 9D61 - 2F84A7C5B913")
        VARO_DB_PROPERTY(GUID, Guid)
        VARO_END_DB_PROPERTIES()

    public:
        UniIdentity() noexcept = default;
        /// The identity guid.
        explicit UniIdentity(const GUID& guid) noexcept { m_Guid = guid; }
        /// A copy of the other object.
        UniIdentity(const UniIdentity&) noexcept = default;
        /// Takes over the content of the other object.
        UniIdentity(UniIdentity&&) noexcept = default;
        /// Copies the content of the other object.
        UniIdentity& operator=(const UniIdentity&) noexcept = default;
        /// Takes over the content of the other object.
        UniIdentity& operator=(UniIdentity&&) noexcept = default;
        ~UniIdentity() override;

        /// The invalid uid.
        static const UniIdentity InvalidUid;

        /// The guid.
        const GUID& GetGuid() const noexcept { return m_Guid; }
        /// Whether the identity is a GUID other than the all-zero one.
        bool IsValid() const noexcept { return GuidUtils::IsValid(m_Guid); }
        /// The GUID as text.
        std::wstring AsWString() const { return GuidUtils::ToString(m_Guid); }

        friend bool operator==(const UniIdentity& a, const UniIdentity& b) { return a.m_Guid == b.m_Guid; }
        friend bool operator!=(const UniIdentity& a, const UniIdentity& b) { return !(a == b); }
        friend bool operator<(const UniIdentity& a, const UniIdentity& b) { return a.m_Guid < b.m_Guid; }
    };

    /// Hash of an identity, for unordered containers.
    struct UniIdentityHash
    {
        /// The hash of uid.
        size_t operator()(const UniIdentity& uid) const noexcept
        {
            // The two 8-byte halves are copied out with memcpy, which needs no 64-bit alignment of
            // the GUID. Only the first half is multiplied, before the exclusive or, so swapping
            // the halves gives a different result in general. The value follows the byte order of
            // the machine and the width of size_t, so it must not be stored.
            uint64_t a = 0;
            uint64_t b = 0;
            std::memcpy(&a, &uid.GetGuid(), 8);
            std::memcpy(&b, reinterpret_cast<const char*>(&uid.GetGuid()) + 8, 8);
            return static_cast<size_t>(a * 0x9E3779B97F4A7C15ULL ^ b);
        }
    };
}
