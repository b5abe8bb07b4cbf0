#pragma once
// Identity of the document model's module in the object database: its name and the module group
// of all its classes. Private to the module's sources.

#include "DataSchemaPrivate.h"
#include "GuidUtils.h"

#include <string>

namespace varo
{
    const std::wstring& VaroModelModuleName();
    const GUID& VaroModelModuleGroup();
}

// Out-of-line members of a declared class of this module.
#define VARO_MODEL_DEFINE_DB_CLASS(Class) VARO_DEFINE_DB_CLASS(Class, ::varo::VaroModelModuleName(), ::varo::VaroModelModuleGroup())
