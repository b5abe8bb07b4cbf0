#include "UniqueString.h"

#include <mutex>
#include <unordered_set>

namespace varo
{
    const char* UniqueString::Find(const std::string& text, bool add)
    {
        // Node-based set: an element's address never changes once inserted. Leaked on purpose so
        // interned texts outlive every static destructor that may still compare them.
        static std::mutex* s_pMutex = new std::mutex;
        static std::unordered_set<std::string>* s_pTexts = new std::unordered_set<std::string>;
        std::lock_guard<std::mutex> lock(*s_pMutex);
        auto it = s_pTexts->find(text);
        if (it != s_pTexts->end())
            return it->c_str();
        if (!add)
            return nullptr;
        return s_pTexts->insert(text).first->c_str();
    }
}
