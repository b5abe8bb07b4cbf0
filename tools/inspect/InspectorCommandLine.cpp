// The inspector's command line: options, reading the input, the exit codes.

#include "PayloadInspector.h"

#include "IDbObjectArchiveUtils.h"

#include <fstream>
#include <istream>
#include <new>
#include <ostream>

namespace varo::inspect
{
    namespace
    {
        // The kinds, the depth range and the exit codes are written out by hand here, so a change
        // to an option must be made in this text too. The upper bound of 64 is an example:
        // ParseDepth and its error message take theirs from NdbLoadLimits.
        const char kUsage[] =
            "usage: zt_inspect [options] [FILE | -]\n"
            "Shows message data, a bare stored stream or a saved (family) document as JSON: the type\n"
            "code or the document's records, then each object with its class id, class name and stored\n"
            "version as the stream's dictionary names them, and every property by name with its value.\n"
            "Polylines show their point count and bounds.\n"
            "The cloud texture library token is always shown as \"<redacted>\".\n"
            "Reads FILE, or standard input when FILE is missing or \"-\".\n"
            "\n"
            "options:\n"
            "  --as=KIND        how to read the input: auto (default: a stored stream or a saved\n"
            "                   document when the bytes start like one, otherwise message data),\n"
            "                   message, stream, document\n"
            "  --full           every point of a polyline, not only its count and bounds\n"
            "  --upgraded       the objects after the registered schema changes ran, as a load sees them\n"
            "  --no-checksum    read on past a checksum mismatch (damaged bytes, edited samples)\n"
            "  --max-depth=N    refuse objects nested deeper than N levels (1 to 64, default 64)\n"
            "  -h, --help       this text\n"
            "\n"
            "exit codes:\n"
            "  0  the input was shown\n"
            "  1  usage error: an unknown option, a file that cannot be read\n"
            "  2  bad input: cut, damaged or not a payload; one line on standard error names the byte\n"
            "     offset and the reason\n";

        // Puts what follows the prefix into rest, and leaves rest untouched when the prefix does
        // not match. "--as=stream" with the prefix "--as=" gives "stream"; "--as=" alone matches
        // too and gives an empty text, which the caller then refuses as an unknown kind.
        bool StartsWith(const std::string& text, const char* prefix, std::string& rest)
        {
            const std::string p(prefix);
            if (text.compare(0, p.size(), p) != 0)
                return false;
            rest = text.substr(p.size());
            return true;
        }

        // Accepts one or two decimal digits and nothing else: no sign, no space, no empty text.
        // depth is written only on success, so a refused value leaves the option at its default.
        bool ParseDepth(const std::string& text, uint32_t& depth)
        {
            if (text.empty() || text.size() > 2)
                return false;
            uint32_t value = 0;
            for (const char c : text)
            {
                if (c < '0' || c > '9')
                    return false;
                // Two digits at most reach this, so the value cannot overflow: "12" goes 0, 1, 12.
                // A leading zero is harmless, "07" gives 7.
                value = value * 10 + static_cast<uint32_t>(c - '0');
            }
            if (value < 1 || value > NdbLoadLimits().maxNestingDepth)
                return false;
            depth = value;
            return true;
        }

        // Reads everything, but refuses more than limit bytes without holding them.
        bool ReadAll(std::istream& in, uint64_t limit, std::vector<char>& bytes, bool& tooLong)
        {
            tooLong = false;
            char chunk[65536];
            while (in)
            {
                in.read(chunk, sizeof chunk);
                // The last read normally comes up short and sets the stream's fail state, yet its
                // bytes count. Of 100000 bytes the first round takes 65536 and the second 34464,
                // after which the loop condition ends the reading.
                const std::streamsize got = in.gcount();
                if (got <= 0)
                    break;
                // Checked before the chunk is added, so the buffer does not grow past limit. Being
                // too long is reported through tooLong with a true result, because the reading
                // itself did not fail.
                if (bytes.size() + static_cast<uint64_t>(got) > limit)
                {
                    tooLong = true;
                    return true;
                }
                bytes.insert(bytes.end(), chunk, chunk + got);
            }
            // Reaching the end sets the end and fail bits but not the bad bit, so only a real read
            // error gives false.
            return !in.bad();
        }

        // Arguments are taken in order and the first one that decides the outcome ends the run:
        // --help before a wrong option shows the help, after it the error comes first. A repeated
        // option keeps its last value. Running out of memory leaves this function as an exception,
        // which RunInspector turns into an exit code.
        int RunInspectorOrThrow(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                                std::ostream& err)
        {
            InspectOptions options;
            std::string path;
            bool havePath = false;
            for (const std::string& arg : args)
            {
                std::string value;
                if (arg == "-h" || arg == "--help")
                {
                    out << kUsage;
                    return kExitOk;
                }
                if (arg == "--full")
                    options.full = true;
                else if (arg == "--upgraded")
                    options.upgraded = true;
                else if (arg == "--no-checksum")
                    options.verifyChecksum = false;
                else if (StartsWith(arg, "--as=", value))
                {
                    if (value == "auto")
                        options.as = InputKind::Auto;
                    else if (value == "message")
                        options.as = InputKind::MessageData;
                    else if (value == "stream")
                        options.as = InputKind::StoredStream;
                    else if (value == "document")
                        options.as = InputKind::FamilyDocument;
                    else
                    {
                        err << "zt_inspect: unknown input kind \"" << value << "\" (auto, message, stream, document)\n";
                        return kExitUsage;
                    }
                }
                else if (StartsWith(arg, "--max-depth=", value))
                {
                    if (!ParseDepth(value, options.maxDepth))
                    {
                        err << "zt_inspect: --max-depth takes a number from 1 to " << NdbLoadLimits().maxNestingDepth
                            << "\n";
                        return kExitUsage;
                    }
                }
                else if (arg.size() > 1 && arg[0] == '-')
                {
                    // A lone "-" has size 1 and passes this test, so it reaches the last branch
                    // and becomes the path that means standard input.
                    err << "zt_inspect: unknown option " << arg << " (see --help)\n";
                    return kExitUsage;
                }
                else if (havePath)
                {
                    err << "zt_inspect: one input at a time (see --help)\n";
                    return kExitUsage;
                }
                else
                {
                    path = arg;
                    havePath = true;
                }
            }

            // A payload the engine would refuse for its size is refused before it is all read.
            const uint64_t limit = NdbLoadLimits().maxInputBytes + 4;
            std::vector<char> bytes;
            bool tooLong = false;
            bool read = false;
            if (!havePath || path == "-")
            {
                read = ReadAll(in, limit, bytes, tooLong);
            }
            else
            {
                std::ifstream file(path, std::ios::binary);
                if (!file)
                {
                    err << "zt_inspect: cannot open " << path << "\n";
                    return kExitUsage;
                }
                // A file's size is known: its bytes are read into room of that size.
                file.seekg(0, std::ios::end);
                const std::streamoff fileSize = file.tellg();
                file.seekg(0, std::ios::beg);
                // Only a plausible size is reserved. For a file above the limit no room is made,
                // and ReadAll stops it with tooLong.
                if (fileSize > 0 && static_cast<uint64_t>(fileSize) <= limit)
                    bytes.reserve(static_cast<size_t>(fileSize));
                read = ReadAll(file, limit, bytes, tooLong);
            }
            // What a load is measured against does not count the spare room of a growing buffer.
            bytes.shrink_to_fit();
            if (!read)
            {
                err << "zt_inspect: cannot read " << (havePath ? path : std::string("standard input")) << "\n";
                return kExitUsage;
            }
            // Tested after the read error because both come from the same call. The limit is the
            // engine's input bound plus 4, the size of the type code that message data carries in
            // front of its stream.
            if (tooLong)
            {
                err << "zt_inspect: bad input: byte 0: the input is longer than " << limit
                    << " bytes, more than a load accepts\n";
                return kExitBadInput;
            }

            // The JSON goes straight to out while it is made, and the reason for a refusal goes to
            // err as a single line with its byte offset.
            const InspectOutcome outcome = InspectTo(bytes.data(), bytes.size(), options, out);
            if (outcome.status != InspectStatus::Ok)
            {
                err << "zt_inspect: bad input: byte " << outcome.errorOffset << ": " << outcome.error << "\n";
                return kExitBadInput;
            }
            out.flush();
            return kExitOk;
        }
    } // namespace

    // Turns memory exhaustion anywhere in the run into one line and the bad-input exit code; other
    // exceptions pass on to the caller. Part of the JSON may already be in out by then, so the
    // exit code decides whether the output counts.
    int RunInspector(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err)
    {
        try
        {
            return RunInspectorOrThrow(args, in, out, err);
        }
        catch (const std::bad_alloc&)
        {
            // Nothing here allocates: the line goes out as it is.
            err << "zt_inspect: out of memory\n";
        }
        return kExitBadInput;
    }
} // namespace varo::inspect
