#pragma once
// Many stored objects of a saved document in one stream of the storage engine: the batch record
// of the document file (docs/document-format.md). One stream carries one class dictionary and
// is written and read in one pass, as message data moves the same objects, instead of a stream,
// a header and a dictionary per object. Private to the module's sources.

#include "DataSchemaPrivate.h"
#include "ElementId.h"
#include "IDbObject.h"

#include <string>

namespace varo
{
    // The type name of the batch's owning pointers to any stored object.
    template <> struct NdbTypeNameOf<IDbObject>
    {
        static std::wstring Get() { return L"IDbObject"; }
    };

    // The objects of one kind (element records, external objects, ...; the record's tag says
    // which), each with the element it belongs to and, for external data, its key. Owners[i],
    // Keys[i] (when there are keys) and Objects[i] go together.
    class DocumentObjectBatch final : public NdbObjectSchematic, public IDbObject
    {
        VARO_DECLARE_DB_CLASS_NO_QUERY(varo::DocumentObjectBatch, varo::NdbObjectSchematic,
                                       "5C19E7A3 - 2F84 - 4B6D - 8E01 - 9A3D6C72F4B8")
        VARO_DB_VECTOR_PROPERTY(ElementId, Owners)
        VARO_DB_VECTOR_PROPERTY(std::wstring, Keys)
        VARO_DB_VECTOR_PROPERTY(OwnerPtr<IDbObject>, Objects)
        VARO_END_DB_PROPERTIES()

    public:
        VARO_DB_OBJECT_ON_SCHEMATIC_AND_IDBOBJECT()
        DocumentObjectBatch();
        DocumentObjectBatch(const DocumentObjectBatch&) = delete;
        DocumentObjectBatch& operator=(const DocumentObjectBatch&) = delete;
        ~DocumentObjectBatch() override;

        std::vector<ElementId>& OwnersFw() { return m_Owners.GetFW(); }
        std::vector<std::wstring>& KeysFw() { return m_Keys.GetFW(); }
        std::vector<OwnerPtr<IDbObject>>& ObjectsFw() { return m_Objects.GetFW(); }
    };
} // namespace varo
