#pragma once

#include "GuidUtils.h"
#include "VaroDatabaseExport.h"

#include <string>

namespace varo
{
    /// Identifier of a persistent class, made from a GUID text of 32 hexadecimal digits in groups
    /// of 8, 4, 4, 4 and 12 joined by " - " (or "-"), in upper or lower case. A default id is empty.
    class VARO_DATABASE_API ClassId
    {
    public:
        ClassId() noexcept : m_guid{} {}
        /// A malformed text raises an assertion and gives the empty id.
        explicit ClassId(const wchar_t* guidText);
        /// The id written as a GUID text (for example "5178971A - E613 - 4D2F - A3BA - 0787BB8230C7"; spaces are
        /// ignored). A text that is not a GUID gives the empty id and raises an assertion.
        explicit ClassId(const std::wstring& guidText);
        /// The id of guid.
        explicit ClassId(const GUID& guid) noexcept : m_guid(guid) {}

        /// The guid.
        const GUID& GetGuid() const noexcept { return m_guid; }
        /// Whether the id is the empty (all-zero) id.
        bool IsEmpty() const noexcept { return !GuidUtils::IsValid(m_guid); }
        /// Upper-case " - " form.
        std::wstring AsWString() const { return GuidUtils::ToString(m_guid); }

        friend bool operator==(const ClassId& a, const ClassId& b) { return a.m_guid == b.m_guid; }
        friend bool operator!=(const ClassId& a, const ClassId& b) { return !(a == b); }
        friend bool operator<(const ClassId& a, const ClassId& b) { return a.m_guid < b.m_guid; }

    private:
        GUID m_guid;
    };
}
