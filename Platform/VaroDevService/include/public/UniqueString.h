#pragma once

#include "VaroDevServiceExport.h"

#include <string>

namespace varo
{
    /// Interning of narrow texts: one address per distinct text for the life of the process, so
    /// class type texts can be compared by address.
    class VARO_DEVSERVICE_API UniqueString
    {
    public:
        /// The interned copy of text. When the text is not interned yet it is added if add is
        /// true; otherwise the result is null. Thread-safe; the address never changes.
        static const char* Find(const std::string& text, bool add);
    };
}
