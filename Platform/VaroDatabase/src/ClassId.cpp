/*
 * Turns GUID text into a class id; null or malformed text leaves the invalid GUID and raises an
 * assertion that quotes the text.
 */
#include "ClassId.h"

#include "DevServiceMacros.h"

namespace varo
{
    ClassId::ClassId(const wchar_t* guidText) : m_guid{}
    {
        if (!guidText || !GuidUtils::FromString(guidText, m_guid))
        {
            m_guid = GuidUtils::GetInvalid();
            VARO_ASSERT_MESSAGE(L"!\"Malformed class id text: " + std::wstring(guidText ? guidText : L"(null)") + L"\"");
        }
    }

    ClassId::ClassId(const std::wstring& guidText) : ClassId(guidText.c_str()) {}
}
