/*
 * Derives a class's readable qualified name from its type_info, then compares the name declared
 * for the class with it, so that a declaration lacking its namespace reaches an assert.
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
        // Given no buffer, __cxa_demangle allocates one with malloc, hence the free below, which
        // accepts the null left by a failure.
        char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
        name = (status == 0 && demangled) ? demangled : type.name();
        std::free(demangled);
#else
        name = type.name();
#endif
        // MSVC's names start with the class keyword: "class a::B" becomes "a::B". Only the start
        // is trimmed, so template arguments keep theirs.
        for (const char* prefix : {"class ", "struct "})
        {
            const size_t len = std::strlen(prefix);
            if (name.compare(0, len, prefix) == 0)
                name.erase(0, len);
        }
        return name;
    }

    namespace
    {
        // The qualified name without its anonymous namespaces, which a declaration cannot name:
        // "a::(anonymous namespace)::B" is declared as "a::B".
        std::string WithoutAnonymousNamespaces(std::string name)
        {
            for (const char* anonymous : {"(anonymous namespace)::", "`anonymous namespace'::", "{anonymous}::"})
            {
                const size_t len = std::strlen(anonymous);
                // The search resumes at the erased position, where the following text now lies, so
                // adjacent anonymous namespaces all go.
                for (size_t at = name.find(anonymous); at != std::string::npos; at = name.find(anonymous, at))
                    name.erase(at, len);
            }
            return name;
        }
    } // namespace

    void NdbTypeInfoUtils::CheckDeclaredFullName(const char* declaredName, const std::type_info& type)
    {
        // Comparing a std::string with a null pointer is undefined, so null must return here.
        if (!declaredName)
        {
            VARO_ASSERT_MESSAGE(L"!\"Please declare the class with full namespace\"");
            return;
        }
        // The match is exact: "B" declared for a::B fails.
        if (WithoutAnonymousNamespaces(GetQualifiedName(type)) != declaredName)
            VARO_ASSERT_MESSAGE(L"!\"Please declare \"\"" + Utf8::Widen(declaredName) + L"\"\" with full namespace\"");
    }
}
