#pragma once
/// \file
/// The one way the library raises assertions and debug warnings, with the source file, line and
/// qualified function name of the place that raises them.

#include "AssertHelper.h"
#include "DebugMessageMgr.h"
#include "VaroDevServiceExport.h"

#include <string>

namespace varo
{
    /// The qualified name of a function from its decorated name, for reports.
    class VARO_DEVSERVICE_API FunctionName
    {
    public:
        /// "varo::Class::Function" from a compiler's decorated function text (GCC/Clang's
        /// __PRETTY_FUNCTION__ with return type and parameters, or MSVC's __FUNCTION__).
        static std::string Qualified(const char* decorated);
    };

    /// Assertion with the platform's routing: AssertHelper when assertions are enabled,
    /// DumpAssertToLog otherwise. Never stops the program.
    VARO_DEVSERVICE_API void RaiseAssertion(const std::wstring& message, const char* file, int line,
                                            const char* decoratedFunction);
}

#if defined(_MSC_VER) && !defined(__clang__)
#  define VARO_DECORATED_FUNCTION __FUNCTION__
#else
/// The compiler's decorated name of the function it is used in.
#  define VARO_DECORATED_FUNCTION __PRETTY_FUNCTION__
#endif

/// The qualified name of the function it is used in.
#define VARO_FUNCTION_NAME ::varo::FunctionName::Qualified(VARO_DECORATED_FUNCTION)

/// Tags passed with every debug warning of this code base.
#define VARO_WARN_AUTHOR L"ZtInplaceEdit"
/// The date text that debug warnings carry.
#define VARO_WARN_DATE L"2026-12-22"

/// Reports a debug warning with the place it is raised at (file, line, function).
#define VARO_DEBUG_WARN(message)                                                                    \
    ::varo::DebugMessageMgr::GetDebugMessageMgr()->ShowDebugWarn(__FILE__, __LINE__, VARO_FUNCTION_NAME, \
                                                                 (message), VARO_WARN_AUTHOR, VARO_WARN_DATE)

/// Reports the debug warning of a call that ran out of memory and gives its failure value (null,
/// an empty owner, false); the report may itself find no memory, and is then dropped.
#define VARO_DEBUG_WARN_OUT_OF_MEMORY()                                                                                \
    do                                                                                                                 \
    {                                                                                                                  \
        try                                                                                                            \
        {                                                                                                              \
            VARO_DEBUG_WARN(L"内存不足。");                                                                            \
        }                                                                                                              \
        catch (...)                                                                                                    \
        {                                                                                                              \
        }                                                                                                              \
    } while (false)

/// Raises an assertion with the place it is raised at; message is the assertion's text.
#define VARO_ASSERT_MESSAGE(message) ::varo::RaiseAssertion((message), __FILE__, __LINE__, VARO_DECORATED_FUNCTION)
