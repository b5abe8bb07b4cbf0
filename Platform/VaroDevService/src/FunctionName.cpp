#include "DevServiceMacros.h"

#include <cstring>

namespace varo
{
    std::string FunctionName::Qualified(const char* decorated)
    {
        if (!decorated)
            return std::string();
        std::string text(decorated);
        // GCC appends template arguments as " [with T = ...]".
        const size_t with = text.find(" [with ");
        if (with != std::string::npos)
            text.erase(with);
        // Drop the parameter list and what follows it (" const", "&&", "noexcept", ...).
        const size_t close = text.rfind(')');
        if (close != std::string::npos)
        {
            int depth = 0;
            for (size_t i = close + 1; i-- > 0;)
            {
                if (text[i] == ')')
                    ++depth;
                else if (text[i] == '(' && --depth == 0)
                {
                    text.erase(i);
                    break;
                }
            }
        }
        // Drop the return type: the name starts after the last blank outside template brackets.
        int angle = 0;
        for (size_t i = text.size(); i-- > 0;)
        {
            const char c = text[i];
            if (c == '>')
                ++angle;
            else if (c == '<')
                --angle;
            else if (c == ' ' && angle == 0)
            {
                // "operator<" and friends keep their blank-free form; a blank right after
                // "operator" belongs to the name (conversion operators).
                if (i >= 8 && text.compare(i - 8, 8, "operator") == 0)
                    continue;
                return text.substr(i + 1);
            }
        }
        return text;
    }
}
