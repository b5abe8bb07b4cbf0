// Everything the document model registers with the object database when it is loaded.

#include "DocumentObjectBatch.h"
#include "ElementRecords.h"
#include "GraphicsNodeImpl.h"
#include "NdbClassSchemaLibraryOfCode.h"
#include "Plane.h"
#include "VaroModelModule.h"

namespace varo
{
    const std::wstring& VaroModelModuleName()
    {
        static const std::wstring s_name = L"VaroModel";
        return s_name;
    }

    const GUID& VaroModelModuleGroup()
    {
        // 6A1E7C94-0B3D-4F28-9A65-C47E2D81B03F
        static const GUID s_group = {0x6A1E7C94, 0x0B3D, 0x4F28, {0x9A, 0x65, 0xC4, 0x7E, 0x2D, 0x81, 0xB0, 0x3F}};
        return s_group;
    }

    namespace
    {
        struct VaroModelRegistration
        {
            VaroModelRegistration()
            {
                // IPlane is an interface: its schema carries no creator and no properties and
                // gives the plane class its parent.
                NdbClassSchemaLibraryOfCode::GetInstance()->CreateClassSchema(
                    NdbObjectSchematic::GetClassId(), IPlane::GetClassId(), L"varo::NdbObjectSchematic", L"IPlane",
                    nullptr, VaroModelModuleGroup(), VaroModelModuleName(), static_cast<uint32_t>(sizeof(IPlane)));
                Plane::AddNdbSchema();
                GraphicsNodeData::AddNdbSchema();
                GraphicsNode::AddNdbSchema();
                GraphicsElementShape::AddNdbSchema();
                ElementRecord::AddNdbSchema();
                GenericElementRecord::AddNdbSchema();
                GraphicsStyleRecord::AddNdbSchema();
                GraphicsMaterialRecord::AddNdbSchema();
                ModelViewRecord::AddNdbSchema();
                Category::AddNdbSchema();
                DocumentObjectBatch::AddNdbSchema();
            }
        };
        const VaroModelRegistration s_registration;
    }
}
