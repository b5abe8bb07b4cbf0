#pragma once
// Identity of this module in the object database: its name and the module group of all its
// classes. Private to the module's sources.

#include "DataSchemaPrivate.h"
#include "GuidUtils.h"

#include <string>

namespace varo
{
    const std::wstring& ZtInplaceEditModuleName();
    const GUID& ZtInplaceEditModuleGroup();
}

// Out-of-line members of a declared class of this module.
#define ZT_DEFINE_DB_CLASS(Class) VARO_DEFINE_DB_CLASS(Class, ::varo::ZtInplaceEditModuleName(), ::varo::ZtInplaceEditModuleGroup())
