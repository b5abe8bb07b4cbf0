#pragma once
// The payload inspector: message data, a bare stored stream or a saved document, shown as JSON.
// Stored objects are read through the storage engine's own parser, limits and schema upgrades
// (NdbDecodedStream), so the inspector follows the stored format wherever the engine goes and
// refuses what a load would refuse; texts through the platform's stream; a document's records
// through the document model's own reader (DocumentFileRecords). The cloud texture library
// token is never shown.
//
// InspectTo is the decoding the command line, the tests and the fuzzer share: it never exits,
// and bad input gives a result with the byte offset and the reason, never a crash. It writes the
// JSON as it decodes, so that what it holds stays within the memory bound of a load (16 bytes per
// input byte and 1 MiB) whatever the input; running out of memory throws std::bad_alloc, which
// RunInspector turns into an error and exit code 2. While it runs it takes over the process's
// report sink (to collect the warnings it shows), so it is not for use while other threads raise
// reports.

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace varo::inspect
{
    using Json = nlohmann::ordered_json;

    enum class InputKind
    {
        Auto,           // a stored stream or a saved document when the bytes start like one,
                        // otherwise message data
        MessageData,    // a 4-byte type code, then a stored object (2) or a text (1)
        StoredStream,   // the bytes a store wrote, without a type code
        FamilyDocument, // a saved (family) document: its records, each stored object shown
    };

    struct InspectOptions
    {
        InputKind as = InputKind::Auto;
        // Every point of a polyline, not only the count and bounds.
        bool full = false;
        // The objects after the registered schema changes ran, as a load sees them.
        bool upgraded = false;
        // Off only to look at bytes the checksum refuses.
        bool verifyChecksum = true;
        // Nesting limit of the parse (at most the engine's own).
        uint32_t maxDepth = 64;
    };

    enum class InspectStatus
    {
        Ok,
        BadInput, // the bytes are not a payload the options allow; errorOffset and error say why
    };

    struct InspectOutcome
    {
        InspectStatus status = InspectStatus::Ok;
        // Offset from the first byte of the input.
        uint64_t errorOffset = 0;
        std::string error; // UTF-8, one line
        // Assertions raised while the bytes were read: a malformed payload must raise none.
        size_t assertionCount = 0;
    };

    // The input shown as JSON, written to out as it is decoded. Bad input is found before
    // anything is written, and then nothing is. Throws std::bad_alloc when the memory runs out
    // (what was written by then stays written).
    InspectOutcome InspectTo(const char* data, size_t size, const InspectOptions& options, std::ostream& out);

    // The same, held whole and read back as JSON: for tests and the fuzzer, not for large inputs.
    struct InspectResult
    {
        InspectStatus status = InspectStatus::Ok;
        Json json;
        // Offset from the first byte of the input.
        uint64_t errorOffset = 0;
        std::string error; // UTF-8, one line
        // Assertions raised while the bytes were read: a malformed payload must raise none.
        size_t assertionCount = 0;
    };

    // The value a redacted secret shows.
    constexpr const char* kRedacted = "<redacted>";

    InspectResult Inspect(const char* data, size_t size, const InspectOptions& options);

    // Exit codes of the command line.
    constexpr int kExitOk = 0;
    constexpr int kExitUsage = 1;
    constexpr int kExitBadInput = 2;

    // The command line without the program name. Reads the file named (or in when there is none
    // or it is "-"), writes the JSON to out and errors (one line each) to err; returns the exit
    // code. Out of memory, it writes one error line and returns kExitBadInput.
    int RunInspector(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err);
} // namespace varo::inspect
