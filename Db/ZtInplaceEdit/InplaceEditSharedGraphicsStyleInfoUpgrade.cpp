// The schema history of InplaceEditSharedGraphicsStyleInfo and the changes that bring a record
// stored at version 1, 2 or 3 up to version 4.
//
// Version 1: StyleId, Color, Transparency, ProjectionLineColor, ProjectionLineWidth,
//            ProjectionLineTypeName, SectionLineColor, SectionLineWidth, SectionLineTypeName,
//            ProjectionFaceHatchColor, ProjectionFaceHatchPattern, ProjectionFaceHatchScale,
//            ProjectionFaceHatchRotation, SectionFaceHatchColor, SectionFaceHatchPattern,
//            SectionFaceHatchScale, SectionFaceHatchRotation, and the flags
//            IsProjectionLineColorSmart and IsSectionLineColorSmart.
// Version 2: + ProjectionFaceHatchLineWidth, IsProjectionLineColorAlphaEnabled.
// Version 3: + the line width modes and line type scales of projection and section lines, and the
//            hidden line values (with the flag IsHiddenLineColorSmart).
// Version 4: the three smart-colour flags become smart colour modes.

#include "Bool.h"
#include "ClassId.h"
#include "Color.h"
#include "InplaceEditSharedContent.h"
#include "ModelEnums.h"
#include "DevServiceMacros.h"
#include "NdbClassSchema.h"
#include "NdbCustomUpgraderPropertyAccessor.h"
#include "NdbObjectMemoryModel.h"
#include "NdbPropertyChange.h"
#include "NdbUpgradeManager.h"

#include <string>

namespace varo
{
    // Turns the three smart-colour flags of a version-3 record into smart colour modes: a flag
    // that is true becomes SmartColorMode value 2; a false flag leaves the mode the change added.
    // A flag that cannot be read or a mode that cannot be written stops the upgrade (false);
    // the later line kinds are then not converted. The warning texts are the stored ones,
    // although they name other versions than this change's. Not in the anonymous namespace, so its
    // warnings carry the same qualified function name on every compiler.
    static bool NDBUpgradeInplaceEditSharedGraphicsStyleInfoToVersion4(const NdbObjectMemoryModelGroupNode* pOldObject,
                                                                        NdbObjectMemoryModelGroupNode* pNewObject)
    {
        const struct
        {
            const wchar_t* flag;
            const wchar_t* mode;
        } lineKinds[] = {
            {L"IsProjectionLineColorSmart", L"ProjectionLineColorSmart"},
            {L"IsSectionLineColorSmart", L"SectionLineColorSmart"},
            {L"IsHiddenLineColorSmart", L"HiddenLineColorSmart"},
        };
        const NdbCustomUpgraderPropertyGetter<Bool> getter(pOldObject);
        NdbCustomUpgraderPropertySetter<SmartColorMode> setter(pNewObject);
        for (const auto& kind : lineKinds)
        {
            Bool isSmart;
            if (!getter.GetPropertyValue(kind.flag, isSmart))
            {
                VARO_DEBUG_WARN(std::wstring(L"customUpgraderOldObject版本6中没有属性") + kind.flag);
                return false;
            }
            if (isSmart && !setter.SetPropertyValue(kind.mode, static_cast<SmartColorMode>(2)))
            {
                VARO_DEBUG_WARN(std::wstring(L"设置CustomizedInternalObject版本2中属性") + kind.mode + L"的新值失败");
                return false;
            }
        }
        return true;
    }

    namespace
    {
        template <class T>
        NdbAddPropertyChange AddedProperty(const wchar_t* name)
        {
            using Traits = NdbPropertyTypeTraits<T>;
            return NdbAddPropertyChange(name, ClassId(), InplaceEditSharedGraphicsStyleInfo::GetClassId(),
                                        Traits::kSchemaType, static_cast<uint32_t>(sizeof(T)), Traits::kIntOrFloatType,
                                        Traits::kIntBaseType);
        }

        void InsertChange(const NdbClassSchemaChange& change)
        {
            const ClassId classId = InplaceEditSharedGraphicsStyleInfo::GetClassId();
            NdbUpgradeManager::GetInstance()->InsertClassSchemaChange(classId, change);
        }
    }

    void InplaceEditSharedGraphicsStyleInfo::AddNdbSchemaChanges()
    {
        {
            NdbClassSchemaChange change(2);
            change.AddPropertyChange(AddedProperty<double>(L"ProjectionFaceHatchLineWidth"));
            change.AddPropertyChange(AddedProperty<Bool>(L"IsProjectionLineColorAlphaEnabled"));
            InsertChange(change);
        }
        {
            NdbClassSchemaChange change(3);
            change.AddPropertyChange(AddedProperty<Bool>(L"IsProjectionLineWidthModePixel"));
            change.AddPropertyChange(AddedProperty<double>(L"ProjectionLineTypeScale"));
            change.AddPropertyChange(AddedProperty<Bool>(L"IsSectionLineWidthModePixel"));
            change.AddPropertyChange(AddedProperty<double>(L"SectionLineTypeScale"));
            change.AddPropertyChange(AddedProperty<Color>(L"HiddenLineColor"));
            change.AddPropertyChange(AddedProperty<Bool>(L"IsHiddenLineColorSmart"));
            change.AddPropertyChange(AddedProperty<double>(L"HiddenLineWidth"));
            change.AddPropertyChange(AddedProperty<Bool>(L"IsHiddenLineWidthModePixel"));
            change.AddPropertyChange(AddedProperty<std::wstring>(L"HiddenLineTypeName"));
            change.AddPropertyChange(AddedProperty<double>(L"HiddenLineTypeScale"));
            InsertChange(change);
        }
        {
            NdbClassSchemaChange change(4);
            change.AddPropertyChange(AddedProperty<SmartColorMode>(L"ProjectionLineColorSmart"));
            change.AddPropertyChange(AddedProperty<SmartColorMode>(L"SectionLineColorSmart"));
            change.AddPropertyChange(AddedProperty<SmartColorMode>(L"HiddenLineColorSmart"));
            change.AddCustomizedUpgrader(&NDBUpgradeInplaceEditSharedGraphicsStyleInfoToVersion4);
            change.AddPropertyChange(NdbDeletePropertyChange(L"IsProjectionLineColorSmart"));
            change.AddPropertyChange(NdbDeletePropertyChange(L"IsSectionLineColorSmart"));
            change.AddPropertyChange(NdbDeletePropertyChange(L"IsHiddenLineColorSmart"));
            InsertChange(change);
        }
    }
}
