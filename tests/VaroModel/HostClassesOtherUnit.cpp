// A second source file that includes the header-only host classes.

#include "HeaderOnlyHostClasses.h"

namespace hostapp
{
    varo::OwnerPtr<varo::NdbObject> MakeHostExternalObjectElsewhere()
    {
        return HostExternalObject::CreateNdbObject();
    }
    const char* HostExternalObjectClassTypeElsewhere()
    {
        return HostExternalObject::ClassType();
    }
    const varo::NdbClassSchema* HostExternalObjectSchemaElsewhere()
    {
        return HostExternalObject::GetStaticClassSchema();
    }
} // namespace hostapp
