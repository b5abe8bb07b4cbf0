#include "OwnerPtr.h"

namespace varo
{
    DeleterBase* GetNullOwnerPtrDeleter()
    {
        static NullOwnerPtrDeleter s_nullDeleter;
        return &s_nullDeleter;
    }
}
