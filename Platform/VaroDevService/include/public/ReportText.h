#pragma once

#include "VaroDevServiceExport.h"

#include <cstddef>
#include <string>

namespace varo
{
    /// Texts that come from outside (stored bytes, message data, another process) and are put into an
    /// error, warning or debug text. Quoted, with every control character escaped and cut to a bounded
    /// length, so that a sender can neither add lines to the host's log (forged warnings), nor send
    /// the host's terminal escape codes, nor make one error text cost megabytes.
    class VARO_DEVSERVICE_API ReportText
    {
    public:
        /// Characters of the text that a quoted form keeps at most.
        static constexpr size_t kMaxQuotedChars = 200;

        /// The text between double quotes, on one line. Backslash and quote are escaped with a
        /// backslash, and so are `\n`, `\r` and `\t`; other C0 and C1 controls, DEL, the line and
        /// paragraph separators,
        /// the bidirectional controls and lone surrogates become `\u{XXXX}`. A text longer than
        /// maxChars keeps its first maxChars characters and is marked as cut with its full
        /// length: "abc..."...(cut, 4194304 characters). Never more than about 10 * maxChars + 40
        /// characters long. Allocates only the result.
        static std::wstring Quote(const std::wstring& text, size_t maxChars = kMaxQuotedChars);
        /// \overload
        static std::wstring Quote(const wchar_t* text, size_t count, size_t maxChars);
        /// Bytes that should be UTF-8 but may be anything: every byte that is not printable ASCII
        /// is escaped as `\xHH`; quoted and cut as above.
        static std::wstring QuoteBytes(const char* bytes, size_t count, size_t maxChars = kMaxQuotedChars);
    };
} // namespace varo
