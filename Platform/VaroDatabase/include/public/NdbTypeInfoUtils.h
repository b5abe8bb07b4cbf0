#pragma once

#include "VaroDatabaseExport.h"

#include <string>
#include <typeinfo>

namespace varo
{
    /// The names that run-time type information gives classes, to check the names classes are declared with.
    class VARO_DATABASE_API NdbTypeInfoUtils
    {
    public:
        /// The namespace-qualified name that run-time type information reports for a class,
        /// e.g. "varo::RpcServerInfo" (demangled, without "class "/"struct ").
        static std::string GetQualifiedName(const std::type_info& type);
        /// Raises the full-name assertion when declaredName differs from the qualified name of type.
        /// Anonymous namespaces are left out of the comparison: a declaration cannot name them.
        static void CheckDeclaredFullName(const char* declaredName, const std::type_info& type);
    };
}
