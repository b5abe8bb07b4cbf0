/*
 * Turns a std::type_info into a readable, namespace-qualified class name and checks hand-declared
 * names against it by exact comparison, so for varo::Foo the declaration "varo::Foo" matches and
 * "Foo" does not.
 */
#include "NdbTypeInfoUtils.h"

#include "DevServiceMacros.h"
#include "Utf8.h"

#include <cstdlib>
#include <cstring>
#if defined(__GNUG__)
#include <cxxabi.h>
#endif

namespace varo
{
    std::string NdbTypeInfoUtils::GetQualifiedName(const std::type_info& type)
    {
        std::string name;
#if defined(__GNUG__)
        int status = 0;
        char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
        name = (status == 0 && demangled) ? demangled : type.name();
        // The demangler allocates its result with malloc; name already holds a copy, and freeing
        // null after a failure is harmless.
        std::free(demangled);
#else
        name = type.name();
#endif
        // Some compilers put the keyword in type.name(): "class varo::Foo" becomes "varo::Foo".
        // Only the start is stripped, not template arguments.
        for (const char* prefix : {"class ", "struct "})
        {
            const size_t len = std::strlen(prefix);
            if (name.compare(0, len, prefix) == 0)
                name.erase(0, len);
        }
        return name;
    }

    void NdbTypeInfoUtils::CheckDeclaredFullName(const char* declaredName, const std::type_info& type)
    {
        if (GetQualifiedName(type) != declaredName)
            VARO_ASSERT_MESSAGE(L"!\"Please declare \"\"" + Utf8::Widen(declaredName) + L"\"\" with full namespace\"");
    }
}
