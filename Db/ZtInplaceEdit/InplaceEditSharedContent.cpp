/*
 * Fills and reads database records that describe views, cameras, categories, elements, graphics
 * styles and materials. Most setters only hand their argument to the matching property setter with
 * trailing underscores, and the bool ones among them return true whatever the value. Style and
 * material data are copied value by value into a record, and a fresh data object can later be
 * rebuilt from it. InplaceEditSharedViewContent gathers those records under their ids and refuses
 * an id it already holds. Shapes, planes, cameras and view infos are moved in, so the record owns
 * them afterwards.
 */
#include "InplaceEditSharedContent.h"

#include "DevServiceMacros.h"
#include "ZtInplaceEditModule.h"

#include <utility>

namespace varo
{
    namespace
    {
        // Style data keeps line width modes; the record keeps whether each is Pixel.
        bool IsPixel(LineWidthMode mode) { return mode == LineWidthMode::Pixel; }
        // The flag holds two states only, so a mode other than Pixel is recorded as false and
        // comes back as World.
        LineWidthMode ToLineWidthMode(bool isPixel) { return isPixel ? LineWidthMode::Pixel : LineWidthMode::World; }
    }

    // ---- InplaceEditSharedModelViewInfo ----

    ZT_DEFINE_DB_CLASS(InplaceEditSharedModelViewInfo)

    InplaceEditSharedModelViewInfo::InplaceEditSharedModelViewInfo() { InitializeObject(); }

    // The origin, the three directions and the work plane are not parameters; a caller that needs
    // them sets them afterwards.
    InplaceEditSharedModelViewInfo::InplaceEditSharedModelViewInfo(const std::wstring& viewType,
                                                                   const std::wstring& viewName,
                                                                   BuiltInViewType builtInViewType)
    {
        // Defaults go first so that they cannot overwrite the three values passed in.
        InitializeObject();
        SetViewType__(viewType);
        SetViewName__(viewName);
        SetBuiltInViewType__(builtInViewType);
    }

    InplaceEditSharedModelViewInfo::~InplaceEditSharedModelViewInfo() = default;

    bool InplaceEditSharedModelViewInfo::SetViewType(const std::wstring& viewType)
    {
        SetViewType__(viewType);
        return true;
    }

    bool InplaceEditSharedModelViewInfo::SetViewName(const std::wstring& viewName)
    {
        SetViewName__(viewName);
        return true;
    }

    bool InplaceEditSharedModelViewInfo::SetOrigin(const Vector3d& origin)
    {
        SetOrigin__(origin);
        return true;
    }

    // The vector is passed on as given: it is neither normalised here nor compared with the right
    // and up directions, so keeping the three consistent is up to the caller.
    bool InplaceEditSharedModelViewInfo::SetViewDirection(const Vector3d& direction)
    {
        SetViewDirection__(direction);
        return true;
    }

    bool InplaceEditSharedModelViewInfo::SetRightDirection(const Vector3d& direction)
    {
        SetRightDirection__(direction);
        return true;
    }

    bool InplaceEditSharedModelViewInfo::SetUpDirection(const Vector3d& direction)
    {
        SetUpDirection__(direction);
        return true;
    }

    // Takes the plane over from the caller, who has to move its pointer in. A plane set earlier is
    // replaced.
    bool InplaceEditSharedModelViewInfo::SetWorkPlane(OwnerPtr<IPlane> workPlane)
    {
        SetWorkPlane__(std::move(workPlane));
        return true;
    }

    bool InplaceEditSharedModelViewInfo::SetBuiltInViewType(BuiltInViewType builtInViewType)
    {
        SetBuiltInViewType__(builtInViewType);
        return true;
    }

    // ---- InplaceEditSharedCameraInfo ----

    ZT_DEFINE_DB_CLASS(InplaceEditSharedCameraInfo)

    InplaceEditSharedCameraInfo::InplaceEditSharedCameraInfo() { InitializeObject(); }
    InplaceEditSharedCameraInfo::InplaceEditSharedCameraInfo(const InplaceEditSharedCameraInfo& other) = default;
    // Being noexcept, the move lets a std::vector of these records move its elements when it grows
    // instead of copying them.
    InplaceEditSharedCameraInfo::InplaceEditSharedCameraInfo(InplaceEditSharedCameraInfo&& other) noexcept = default;
    InplaceEditSharedCameraInfo& InplaceEditSharedCameraInfo::operator=(const InplaceEditSharedCameraInfo& other) = default;
    InplaceEditSharedCameraInfo& InplaceEditSharedCameraInfo::operator=(InplaceEditSharedCameraInfo&& other) noexcept =
        default;
    InplaceEditSharedCameraInfo::~InplaceEditSharedCameraInfo() = default;

    // The cast fixes the stored width at 32 bits, whatever the size of int on the platform. The
    // number is not checked against a list of known types.
    bool InplaceEditSharedCameraInfo::SetType(int type)
    {
        SetType__(static_cast<int32_t>(type));
        return true;
    }

    bool InplaceEditSharedCameraInfo::SetPosition(const Vector3d& position)
    {
        SetPosition__(position);
        return true;
    }

    bool InplaceEditSharedCameraInfo::SetDirection(const Vector3d& direction)
    {
        SetDirection__(direction);
        return true;
    }

    bool InplaceEditSharedCameraInfo::SetUpDirection(const Vector3d& direction)
    {
        SetUpDirection__(direction);
        return true;
    }

    // Zero and negative ratios are accepted here, so code that divides by the ratio has to check
    // it first.
    bool InplaceEditSharedCameraInfo::SetAspectRatio(double aspectRatio)
    {
        SetAspectRatio__(aspectRatio);
        return true;
    }

    // The value is not compared with the far distance, so the two can be set in either order, and
    // a near distance beyond the far one is not refused.
    bool InplaceEditSharedCameraInfo::SetNearDist(double nearDist)
    {
        SetNearDist__(nearDist);
        return true;
    }

    bool InplaceEditSharedCameraInfo::SetFarDist(double farDist)
    {
        SetFarDist__(farDist);
        return true;
    }

    // No unit conversion takes place; the reader must use the same angle unit as the code that set
    // the value.
    bool InplaceEditSharedCameraInfo::SetFieldOfView(double fieldOfView)
    {
        SetFieldOfView__(fieldOfView);
        return true;
    }

    // Independent of the type and the field of view: setting one neither clears nor recalculates
    // the others.
    bool InplaceEditSharedCameraInfo::SetOrthoWindowHeight(double height)
    {
        SetOrthoWindowHeight__(height);
        return true;
    }

    // ---- InplaceEditSharedGraphicsStyleInfo ----

    ZT_DEFINE_DB_CLASS(InplaceEditSharedGraphicsStyleInfo)

    void InplaceEditSharedGraphicsStyleInfo::SetFirstGroupDefaults()
    {
        // Both constructors run this step first. It writes the members directly, and what follows
        // differs: the default constructor goes on to InitializeObject, while the constructor from
        // style data overwrites the values with those of its source. The style id is the
        // exception, as neither of them sets it again.
        m_StyleId = ElementId::InvalidID;
        // A braced list in a range-for needs elements of one type, so colours, flags and texts
        // each have a loop of their own. A new member of one of these types can simply join the
        // matching list.
        for (Color* pColor : {&m_Color, &m_ProjectionLineColor, &m_SectionLineColor, &m_HiddenLineColor,
                              &m_ProjectionFaceHatchColor, &m_SectionFaceHatchColor})
            *pColor = Color::FromUInt32(0xFF000000u);
        // False for a width mode flag means World. This is only a starting value: InitializeObject
        // turns the three width flags to true, and the constructor from style data derives them
        // from the source's modes.
        for (Bool* pFlag : {&m_IsProjectionLineColorAlphaEnabled, &m_IsProjectionLineWidthModePixel,
                            &m_IsSectionLineWidthModePixel, &m_IsHiddenLineWidthModePixel})
            *pFlag = false;
        for (std::wstring* pText : {&m_ProjectionLineTypeName, &m_SectionLineTypeName, &m_HiddenLineTypeName,
                                    &m_ProjectionFaceHatchPattern, &m_SectionFaceHatchPattern})
            pText->clear();
    }

    InplaceEditSharedGraphicsStyleInfo::InplaceEditSharedGraphicsStyleInfo()
    {
        // The order matters. InitializeObject sets the three width mode flags to true and the
        // hidden line type to DASHED; run the other way round, the first group would reset them to
        // false and to an empty text.
        SetFirstGroupDefaults();
        InitializeObject();
    }

    // Copies the appearance only. Style data carries no id here, so the record keeps
    // ElementId::InvalidID until SetStyleId is called.
    InplaceEditSharedGraphicsStyleInfo::InplaceEditSharedGraphicsStyleInfo(const IGraphicsStyleData* pStyleData)
    {
        SetFirstGroupDefaults();
        if (!pStyleData)
        {
            // A constructor has no result to report failure with, so the caller still gets an
            // object, holding only the first group of defaults as far as this body sets values.
            // AddStyleInfo therefore tests the pointer before it constructs a record.
            VARO_DEBUG_WARN(L"pStyleData参数为空");
            return;
        }
        const IGraphicsStyleData& data = *pStyleData;
        SetColor__(data.GetColor());
        SetTransparency__(data.GetTransparency());
        SetProjectionLineColor__(data.GetProjectionLineColor());
        SetIsProjectionLineColorAlphaEnabled__(data.IsProjectionLineColorAlphaEnabled());
        SetProjectionLineWidth__(data.GetProjectionLineWidth());
        SetProjectionLineTypeName__(data.GetProjectionLineTypeName());
        SetSectionLineColor__(data.GetSectionLineColor());
        SetSectionLineWidth__(data.GetSectionLineWidth());
        SetSectionLineTypeName__(data.GetSectionLineTypeName());
        SetHiddenLineColor__(data.GetHiddenLineColor());
        SetHiddenLineWidth__(data.GetHiddenLineWidth());
        SetHiddenLineTypeName__(data.GetHiddenLineTypeName());
        SetProjectionFaceHatchColor__(data.GetProjectionFaceHatchColor());
        SetProjectionFaceHatchPattern__(data.GetProjectionFaceHatchPattern());
        SetProjectionFaceHatchScale__(data.GetProjectionFaceHatchScale());
        SetProjectionFaceHatchRotation__(data.GetProjectionFaceHatchRotation());
        SetSectionFaceHatchColor__(data.GetSectionFaceHatchColor());
        SetSectionFaceHatchPattern__(data.GetSectionFaceHatchPattern());
        SetSectionFaceHatchScale__(data.GetSectionFaceHatchScale());
        SetSectionFaceHatchRotation__(data.GetSectionFaceHatchRotation());
        SetProjectionFaceHatchLineWidth__(data.GetProjectionFaceHatchLineWidth());
        SetProjectionLineTypeScale__(data.GetProjectionLineTypeScale());
        SetSectionLineTypeScale__(data.GetSectionLineTypeScale());
        SetHiddenLineTypeScale__(data.GetHiddenLineTypeScale());
        // The modes are narrowed to flags here and widened again in GetAsGraphicsStyleData: Pixel
        // becomes true and returns as Pixel, World becomes false and returns as World.
        SetIsProjectionLineWidthModePixel__(IsPixel(data.GetProjectionLineWidthMode()));
        SetIsSectionLineWidthModePixel__(IsPixel(data.GetSectionLineWidthMode()));
        SetIsHiddenLineWidthModePixel__(IsPixel(data.GetHiddenLineWidthMode()));
        SetHiddenLineColorSmart__(data.GetHiddenLineSmartColorMode());
    }

    // A copy also takes over the style id, so it needs a new one through SetStyleId if it is to
    // stand for another style.
    InplaceEditSharedGraphicsStyleInfo::InplaceEditSharedGraphicsStyleInfo(
        const InplaceEditSharedGraphicsStyleInfo& other) = default;
    InplaceEditSharedGraphicsStyleInfo::InplaceEditSharedGraphicsStyleInfo(
        InplaceEditSharedGraphicsStyleInfo&& other) noexcept = default;
    InplaceEditSharedGraphicsStyleInfo&
    InplaceEditSharedGraphicsStyleInfo::operator=(const InplaceEditSharedGraphicsStyleInfo& other) = default;
    InplaceEditSharedGraphicsStyleInfo&
    InplaceEditSharedGraphicsStyleInfo::operator=(InplaceEditSharedGraphicsStyleInfo&& other) noexcept = default;
    InplaceEditSharedGraphicsStyleInfo::~InplaceEditSharedGraphicsStyleInfo() = default;

    // Supplies the defaults of a record that is not built from style data. It leaves the style id,
    // the other colours and the hatch patterns alone, so those depend on SetFirstGroupDefaults
    // having run before.
    void InplaceEditSharedGraphicsStyleInfo::InitializeObject()
    {
        SetSectionFaceHatchRotation__(0.0);
        SetProjectionLineWidth__(0.0);
        SetSectionLineWidth__(0.0);
        SetProjectionFaceHatchScale__(0.0);
        SetProjectionFaceHatchRotation__(0.0);
        SetSectionFaceHatchScale__(0.0);
        // The line type scales start at the neutral factor 1.0, whereas the hatch scales above
        // start at 0.0.
        SetProjectionFaceHatchLineWidth__(1.0);
        SetProjectionLineTypeScale__(1.0);
        SetSectionLineTypeScale__(1.0);
        // Replaces the false of the first group, so a default record yields LineWidthMode::Pixel
        // for projection, section and hidden lines when it is converted back.
        SetIsProjectionLineWidthModePixel__(true);
        SetIsSectionLineWidthModePixel__(true);
        SetHiddenLineWidth__(0.0);
        SetHiddenLineTypeScale__(1.0);
        SetIsHiddenLineWidthModePixel__(true);
        SetHiddenLineColor__(Color::FromUInt32(0xFF000000u));
        SetHiddenLineColorSmart__(SmartColorMode::Disabled);
        SetHiddenLineTypeName__(L"DASHED");
        SetIsProjectionLineColorAlphaEnabled__(false);
    }

    void InplaceEditSharedGraphicsStyleInfo::SetStyleId(const ElementId& styleId) { SetStyleId__(styleId); }

    // Builds a new object on each call and gives it to the caller, so changing the result does not
    // alter the record. The style id is not part of the result; a caller that needs it must read
    // it from the record.
    OwnerPtr<IGraphicsStyleData> InplaceEditSharedGraphicsStyleInfo::GetAsGraphicsStyleData() const
    {
        OwnerPtr<IGraphicsStyleData> data = IGraphicsStyleData::Create();
        // Creation can fail; the empty pointer is passed on without a warning, so callers must
        // test the result.
        if (!data)
            return data;
        const SmartColorMode none = SmartColorMode::Disabled;
        // Values come from the record up to the projection hatch line width. From the first none
        // onwards the arguments are constants, so whatever they stand for is not carried over from
        // the style that was recorded.
        data->Reset(m_Color, m_Transparency, m_ProjectionLineColor, m_ProjectionLineWidth, m_ProjectionLineTypeName,
                    m_SectionLineColor, m_SectionLineWidth, m_SectionLineTypeName, m_ProjectionFaceHatchColor,
                    m_ProjectionFaceHatchPattern, m_ProjectionFaceHatchScale, m_ProjectionFaceHatchRotation,
                    m_SectionFaceHatchColor, m_SectionFaceHatchPattern, m_SectionFaceHatchScale,
                    m_SectionFaceHatchRotation, ToLineWidthMode(m_IsProjectionLineWidthModePixel),
                    ToLineWidthMode(m_IsSectionLineWidthModePixel), m_ProjectionLineTypeScale, m_SectionLineTypeScale,
                    m_ProjectionFaceHatchLineWidth, none, none, none, false, none, none, Color::Black, 1.0, L"DASHED",
                    LineWidthMode::Pixel, 1.0, none, Color::Gray, none, nullptr, 0, 0, 0, 0, 0, 0);
        // This and the hidden line values below are not among the record values given to Reset.
        // They have to be set after it, because Reset fills the whole object and would put its own
        // constants over values set earlier.
        data->SetProjectionLineColorAlphaEnabled(m_IsProjectionLineColorAlphaEnabled);
        data->SetHiddenLineColor(m_HiddenLineColor);
        data->SetHiddenLineWidth(m_HiddenLineWidth);
        data->SetHiddenLineTypeName(m_HiddenLineTypeName);
        data->SetHiddenLineTypeScale(m_HiddenLineTypeScale);
        data->SetHiddenLineSmartColorMode(m_HiddenLineColorSmart);
        data->SetHiddenLineWidthMode(ToLineWidthMode(m_IsHiddenLineWidthModePixel));
        return data;
    }

    // ---- InplaceEditSharedGraphicsMaterialInfo ----

    ZT_DEFINE_DB_CLASS(InplaceEditSharedGraphicsMaterialInfo)

    InplaceEditSharedGraphicsMaterialInfo::InplaceEditSharedGraphicsMaterialInfo() { InitializeObject(); }

    // The material id is not part of the data and is set separately by AddMaterialInfo. Unlike the
    // default constructor, this one does not call InitializeObject, since every value that
    // function sets is copied from the source.
    InplaceEditSharedGraphicsMaterialInfo::InplaceEditSharedGraphicsMaterialInfo(
        const IGraphicsMaterialData* pMaterialData)
    {
        if (!pMaterialData)
        {
            // Nothing has been copied at this point, and the caller cannot see the failure from
            // the object. AddMaterialInfo rules this case out beforehand.
            VARO_DEBUG_WARN(L"pMaterialData参数为空");
            return;
        }
        const IGraphicsMaterialData& data = *pMaterialData;
        SetAmbient__(data.GetAmbient());
        SetDiffuse__(data.GetDiffuse());
        SetSpecular__(data.GetSpecular());
        SetTransparency__(data.GetTransparency());
        SetShininess__(data.GetShininess());
        // The switch and the path are copied independently, so the path of a disabled texture is
        // kept. Only the path text is recorded, not the image it points to.
        SetIsDiffuseTextureEnabled__(data.IsDiffuseTextureEnabled());
        SetDiffuseTextureFilePath__(data.GetDiffuseTextureFilePath());
        SetDiffuseTexureOffset__(data.GetDiffuseTextureOffset());
        SetDiffuseTexureRotation__(data.GetDiffuseTextureRotation());
        SetDiffuseTexureScale__(data.GetDiffuseTextureScale());
    }

    InplaceEditSharedGraphicsMaterialInfo::~InplaceEditSharedGraphicsMaterialInfo() = default;

    void InplaceEditSharedGraphicsMaterialInfo::InitializeObject()
    {
        SetTransparency__(0.0);
        SetShininess__(0.0);
        SetDiffuseTexureRotation__(0.0);
    }

    // The counterpart of the constructor from material data: it returns a new object that the
    // caller owns, or an empty pointer if creation fails.
    OwnerPtr<IGraphicsMaterialData> InplaceEditSharedGraphicsMaterialInfo::GetAsGraphicsMaterialData() const
    {
        OwnerPtr<IGraphicsMaterialData> data = IGraphicsMaterialData::Create();
        if (!data)
            return data;
        // The first ten arguments are the ten values the constructor recorded. The rest are
        // constants, so a material that had other values there does not get them back after being
        // recorded and rebuilt.
        data->Reset(m_Ambient, m_Diffuse, m_Specular, m_Transparency, m_Shininess, m_IsDiffuseTextureEnabled,
                    m_DiffuseTextureFilePath, m_DiffuseTexureOffset, m_DiffuseTexureRotation, m_DiffuseTexureScale,
                    false, std::wstring(), true, 0.01, false, false, std::wstring(), Vector2d(0.0, 0.0), 0.0,
                    Vector2d(1.0, 1.0));
        return data;
    }

    // ---- InplaceEditSharedCategoryInfo ----

    ZT_DEFINE_DB_CLASS(InplaceEditSharedCategoryInfo)

    InplaceEditSharedCategoryInfo::InplaceEditSharedCategoryInfo() { InitializeObject(); }
    // Copying has to work because InplaceEditSharedContent takes its categories as a vector of
    // values, not of owning pointers.
    InplaceEditSharedCategoryInfo::InplaceEditSharedCategoryInfo(const InplaceEditSharedCategoryInfo& other) = default;
    InplaceEditSharedCategoryInfo::InplaceEditSharedCategoryInfo(InplaceEditSharedCategoryInfo&& other) noexcept =
        default;
    InplaceEditSharedCategoryInfo&
    InplaceEditSharedCategoryInfo::operator=(const InplaceEditSharedCategoryInfo& other) = default;
    InplaceEditSharedCategoryInfo::~InplaceEditSharedCategoryInfo() = default;

    bool InplaceEditSharedCategoryInfo::SetCategoryUid(const UniIdentity& categoryUid)
    {
        SetCategoryUid__(categoryUid);
        return true;
    }

    // Accepts any id, including the negative ones that AddStyleInfo rejects, and does not check
    // that a style record with this id exists. The same holds for the material id below.
    bool InplaceEditSharedCategoryInfo::SetStyleId(const ElementId& styleId)
    {
        SetStyleId__(styleId);
        return true;
    }

    bool InplaceEditSharedCategoryInfo::SetMaterialId(const ElementId& materialId)
    {
        SetMaterialId__(materialId);
        return true;
    }

    // ---- InplaceEditSharedContent ----

    ZT_DEFINE_DB_CLASS(InplaceEditSharedContent)

    InplaceEditSharedContent::InplaceEditSharedContent() { InitializeObject(); }
    InplaceEditSharedContent::~InplaceEditSharedContent() = default;

    // The port reads 0 until SetProjectAppPort is called; this is the one property given an
    // explicit default here.
    void InplaceEditSharedContent::InitializeObject() { SetProjectAppPort__(0); }

    // Replaces the whole list and takes over the view infos themselves. With two infos stored and
    // three passed in, the two are destroyed, the three change owner without being copied, and the
    // caller's vector ends up empty. Pointers to the earlier infos are invalid afterwards.
    bool InplaceEditSharedContent::SetViewInfos(std::vector<OwnerPtr<InplaceEditSharedModelViewInfo>>&& viewInfos)
    {
        std::vector<OwnerPtr<InplaceEditSharedModelViewInfo>>& own = GetViewInfosFW__();
        // The argument may be the record's own list, obtained through a mutable accessor. Without
        // this test, the clear below would destroy the very infos that are to be kept.
        if (&viewInfos == &own)
            return true;
        own.clear();
        own = std::move(viewInfos);
        // The standard leaves a moved-from vector valid but does not generally promise its
        // contents; clearing it makes the empty state certain for the caller.
        viewInfos.clear();
        return true;
    }

    // Copies the list, so later changes to the caller's vector have no effect here. Earlier
    // entries are replaced, not merged, and repeated category uids are not filtered out.
    bool InplaceEditSharedContent::SetCategoryInfos(const std::vector<InplaceEditSharedCategoryInfo>& categoryInfos)
    {
        SetCategoryInfos__(categoryInfos);
        return true;
    }

    bool InplaceEditSharedContent::SetInsertionPoint(const Vector3d& insertionPoint)
    {
        SetInsertionPoint__(insertionPoint);
        return true;
    }

    bool InplaceEditSharedContent::SetDefaultCommand(const std::wstring& defaultCommand)
    {
        SetDefaultCommand__(defaultCommand);
        return true;
    }

    bool InplaceEditSharedContent::SetEditingElementId(const ElementId& editingElementId)
    {
        SetEditingElementId__(editingElementId);
        return true;
    }

    bool InplaceEditSharedContent::SetCategoryId(const UniIdentity& categoryId)
    {
        SetCategoryId__(categoryId);
        return true;
    }

    // Only the text is kept; this step neither opens the file nor tests whether it exists.
    bool InplaceEditSharedContent::SetEditFamilyFilePath(const std::wstring& editFamilyFilePath)
    {
        SetEditFamilyFilePath__(editFamilyFilePath);
        return true;
    }

    bool InplaceEditSharedContent::SetFamilyName(const std::wstring& familyName)
    {
        SetFamilyName__(familyName);
        return true;
    }

    // The name is not looked up among the view infos, so it can be set before or after them, and a
    // name without a matching view info is not reported.
    bool InplaceEditSharedContent::SetCurrentViewName(const std::wstring& currentViewName)
    {
        SetCurrentViewName__(currentViewName);
        return true;
    }

    void InplaceEditSharedContent::SetProjectAppPort(unsigned short port) { SetProjectAppPort__(port); }

    // ---- InplaceEditSharedElementInfo ----

    ZT_DEFINE_DB_CLASS(InplaceEditSharedElementInfo)

    InplaceEditSharedElementInfo::InplaceEditSharedElementInfo() { InitializeObject(); }
    // Moving hands the owned shape to the new record instead of duplicating what may be a large
    // node tree.
    InplaceEditSharedElementInfo::InplaceEditSharedElementInfo(InplaceEditSharedElementInfo&& other) noexcept = default;
    InplaceEditSharedElementInfo&
    InplaceEditSharedElementInfo::operator=(InplaceEditSharedElementInfo&& other) noexcept = default;
    InplaceEditSharedElementInfo::~InplaceEditSharedElementInfo() = default;

    bool InplaceEditSharedElementInfo::SetCategoryUid(const UniIdentity& categoryUid)
    {
        SetCategoryUid__(categoryUid);
        return true;
    }

    // The record becomes the owner of the shape until FetchGRep hands it out again or another
    // shape replaces it.
    bool InplaceEditSharedElementInfo::SetGRep(OwnerPtr<IGraphicsElementShape> gRep)
    {
        SetGRep__(std::move(gRep));
        return true;
    }

    // Takes the shape out of the record instead of copying it. The move empties the stored
    // pointer, so a second call returns an empty pointer unless SetGRep has been called in
    // between.
    OwnerPtr<IGraphicsElementShape> InplaceEditSharedElementInfo::FetchGRep() { return std::move(GetGRepFW__()); }

    // ---- InplaceEditSharedViewContent ----

    ZT_DEFINE_DB_CLASS(InplaceEditSharedViewContent)

    InplaceEditSharedViewContent::InplaceEditSharedViewContent() { InitializeObject(); }
    InplaceEditSharedViewContent::~InplaceEditSharedViewContent() = default;

    bool InplaceEditSharedViewContent::SetViewName(const std::wstring& viewName)
    {
        SetViewName__(viewName);
        return true;
    }

    // Gives out the stored list itself, so callers append or take elements directly, without the
    // null and duplicate checks of the style and material lists. The reference must not be used
    // after this object is gone.
    std::vector<OwnerPtr<InplaceEditSharedElementInfo>>& InplaceEditSharedViewContent::GetSharedElementInfosFW()
    {
        return GetSharedElementInfosFW__();
    }

    bool InplaceEditSharedViewContent::SetCameraInfo(OwnerPtr<InplaceEditSharedCameraInfo> cameraInfo)
    {
        SetCameraInfo__(std::move(cameraInfo));
        return true;
    }

    // True means that a record was added. False covers three cases: a negative id, no data, or an
    // id already present; only the first two warn. The first data for an id wins: after adding id
    // 5 with one style, a second call with id 5 and another style returns false and leaves the
    // first in place.
    bool InplaceEditSharedViewContent::AddStyleInfo(const ElementId& styleId, const IGraphicsStyleData* pStyleData)
    {
        // Zero passes this test; -1 and below do not.
        if (styleId.AsInt64() < 0)
        {
            VARO_DEBUG_WARN(L"styleId参数非法");
            return false;
        }
        if (!pStyleData)
        {
            VARO_DEBUG_WARN(L"pStyleData参数为空");
            return false;
        }
        // Testing before construction means that a repeated id costs a search but no copy. The
        // search is linear, so adding 100 different styles takes 0 + 1 + ... + 99 = 4950
        // comparisons in total.
        if (IsStyleExist(styleId))
            return false;
        OwnerPtr<InplaceEditSharedGraphicsStyleInfo> info(new InplaceEditSharedGraphicsStyleInfo(pStyleData));
        // The id must be in place for later calls: IsStyleExist compares it, and a record still
        // holding InvalidID would let the same style be added again.
        info->SetStyleId(styleId);
        GetStyleInfoFW__().push_back(std::move(info));
        return true;
    }

    // Follows the same rules and order as AddStyleInfo, on a separate list, so a style and a
    // material may share an id number.
    bool InplaceEditSharedViewContent::AddMaterialInfo(const ElementId& materialId,
                                                       const IGraphicsMaterialData* pMaterialData)
    {
        if (materialId.AsInt64() < 0)
        {
            VARO_DEBUG_WARN(L"materialId参数非法");
            return false;
        }
        if (!pMaterialData)
        {
            VARO_DEBUG_WARN(L"pMaterialData参数为空");
            return false;
        }
        if (IsMaterialExist(materialId))
            return false;
        OwnerPtr<InplaceEditSharedGraphicsMaterialInfo> info(new InplaceEditSharedGraphicsMaterialInfo(pMaterialData));
        // Has to happen before the next line, which moves the pointer into the list and leaves
        // info empty.
        info->SetMaterialId__(materialId);
        GetMaterialInfoFW__().push_back(std::move(info));
        return true;
    }

    bool InplaceEditSharedViewContent::IsStyleExist(const ElementId& styleId) const
    {
        for (const OwnerPtr<InplaceEditSharedGraphicsStyleInfo>& info : m_StyleInfo.Get())
        {
            // The list holds owning pointers that may be empty; such entries are skipped and never
            // count as a match.
            if (info && info->GetStyleId() == styleId)
                return true;
        }
        return false;
    }

    // Also a linear search, ending at the first match. An empty list gives false, so the first
    // valid material is always accepted.
    bool InplaceEditSharedViewContent::IsMaterialExist(const ElementId& materialId) const
    {
        for (const OwnerPtr<InplaceEditSharedGraphicsMaterialInfo>& info : m_MaterialInfo.Get())
        {
            if (info && info->GetMaterialId() == materialId)
                return true;
        }
        return false;
    }

    // ---- InplaceEditSharedJournalContent ----

    ZT_DEFINE_DB_CLASS(InplaceEditSharedJournalContent)

    InplaceEditSharedJournalContent::InplaceEditSharedJournalContent() { InitializeObject(); }
    InplaceEditSharedJournalContent::~InplaceEditSharedJournalContent() = default;

    // Replaces all messages at once; keys from an earlier call that are missing in the new map are
    // gone. A caller that wants to add one entry must pass the complete map. Being a std::map, it
    // holds one text per key and is ordered by key, not by time of insertion.
    bool InplaceEditSharedJournalContent::SetJournalMessage(const std::map<std::wstring, std::wstring>& journalMessage)
    {
        SetJournalMessage__(journalMessage);
        return true;
    }
}
