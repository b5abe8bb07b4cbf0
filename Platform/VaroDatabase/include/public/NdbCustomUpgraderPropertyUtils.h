#pragma once

#include "IDbObjectArchive.h"
#include "NdbObjectMemoryModel.h"
#include "OwnerPtr.h"
#include "VaroDatabaseExport.h"

#include <string>

namespace varo
{
    /// What customised upgraders need of the storage engine to write a property of the object they
    /// upgrade: an archive to write the property's block into, and the step that turns that block
    /// into a memory-model node in place of the property's old node.
    class VARO_DATABASE_API NdbCustomUpgraderPropertyUtils
    {
    public:
        /// An empty archive in memory for one property block. Empty (no archive), with a debug
        /// warning, when the memory runs out: check it before use.
        static OwnerPtr<IDbObjectArchive> CreateNdbObjectArchive();
        /// Reads the one block written to archive (made by CreateNdbObjectArchive) into a node of
        /// pObjectNode's model named name, and puts it in the place of pObjectNode's child of that
        /// name (appended when there is none). False, with a debug warning, for a null node, an
        /// archive that failed or a block that is not well formed; the node is then unchanged.
        static bool CreateAndReplacePropertyNode(NdbObjectMemoryModelGroupNode* pObjectNode, const std::wstring& name,
                                                 IDbObjectArchive& archive);
    };
} // namespace varo
