// zt_inspect: shows message data or a stored stream as JSON (see --help).

#include "PayloadInspector.h"

#include <exception>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

int main(int argc, char** argv)
{
#if defined(_WIN32)
    // Payload bytes pass through standard input unchanged.
    _setmode(_fileno(stdin), _O_BINARY);
#endif
    try
    {
        const std::vector<std::string> args(argv + 1, argv + argc);
        return varo::inspect::RunInspector(args, std::cin, std::cout, std::cerr);
    }
    catch (const std::bad_alloc&)
    {
        std::cerr << "zt_inspect: out of memory\n";
    }
    catch (const std::exception& e)
    {
        std::cerr << "zt_inspect: " << e.what() << "\n";
    }
    return varo::inspect::kExitBadInput;
}
