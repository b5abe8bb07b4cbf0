#pragma once
/// \file
/// The in-place edit payload: the records that the project application fills and the family editor
/// reads while a family is edited in place.
///
///   InplaceEditSharedContent        the family, the edited project element, the project's model
///                                   views and categories, the current view, the project's port
///   InplaceEditSharedModelViewInfo  one model view of the project
///   InplaceEditSharedCameraInfo     the camera of one view
///   InplaceEditSharedGraphicsStyleInfo  one graphics style of the project (schema version 4)
///   InplaceEditSharedViewContent    what is shown of the project in one view: element infos with
///                                   their shapes, the camera, the styles and materials they use
///   InplaceEditSharedElementInfo    one project element's category and shape
///   InplaceEditSharedJournalContent journal messages, text by text
///
/// InplaceEditSharedGraphicsMaterialInfo is internal to the library: it is not exported, and other
/// modules reach it only through the view content that holds it. InplaceEditSharedCategoryInfo is
/// exported, because the project application builds the category list it hands to
/// InplaceEditSharedContent::SetCategoryInfos. Both are defined here because the records hold them
/// in container properties, whose code every including module compiles.

#include "Bool.h"
#include "Color.h"
#include "DataSchemaPrivate.h"
#include "ElementId.h"
#include "IGraphicsElementShape.h"
#include "IGraphicsMaterialData.h"
#include "IGraphicsStyleData.h"
#include "IPlane.h"
#include "ModelEnums.h"
#include "NdbMap.h"
#include "NdbVector.h"
#include "OwnerPtr.h"
#include "RpcSharedObject.h"
#include "UniIdentity.h"
#include "Vector2d.h"
#include "Vector3d.h"
#include "ZtInplaceEditExport.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace varo
{
    /// One model view of the project. Owns its work plane, so it is neither copied nor moved.
    class ZT_INPLACEEDIT_API InplaceEditSharedModelViewInfo : public RpcSharedObject
    {
        VARO_DECLARE_DB_CLASS(varo::InplaceEditSharedModelViewInfo, varo::RpcSharedObject,
                              "A11647FE - BAC2 - 47AD - AA29 - F16C99ECA3E6")
        VARO_DB_PROPERTY(std::wstring, ViewType)
        VARO_DB_PROPERTY(std::wstring, ViewName)
        VARO_DB_PROPERTY(Vector3d, Origin)
        VARO_DB_PROPERTY(Vector3d, ViewDirection)
        VARO_DB_PROPERTY(Vector3d, RightDirection)
        VARO_DB_PROPERTY(Vector3d, UpDirection)
        VARO_DB_PROPERTY(OwnerPtr<IPlane>, WorkPlane)
        VARO_DB_PROPERTY(BuiltInViewType, BuiltInViewType)
        VARO_END_DB_PROPERTIES()

    public:
        InplaceEditSharedModelViewInfo();
        /// A view info with the given type text, name and built-in type, set through the setters
        /// (observers are told); the directions and origin keep their defaults.
        InplaceEditSharedModelViewInfo(const std::wstring& viewType, const std::wstring& viewName,
                                       BuiltInViewType builtInViewType);
        InplaceEditSharedModelViewInfo(const InplaceEditSharedModelViewInfo&) = delete;
        InplaceEditSharedModelViewInfo& operator=(const InplaceEditSharedModelViewInfo&) = delete;
        ~InplaceEditSharedModelViewInfo() override;

        /// The view type.
        const std::wstring& GetViewType() const { return m_ViewType; }
        /// Sets the view type.
        bool SetViewType(const std::wstring& viewType);
        /// The view name.
        const std::wstring& GetViewName() const { return m_ViewName; }
        /// Sets the view name.
        bool SetViewName(const std::wstring& viewName);
        /// The origin.
        const Vector3d& GetOrigin() const { return m_Origin; }
        /// Sets the origin.
        bool SetOrigin(const Vector3d& origin);
        /// The view direction.
        const Vector3d& GetViewDirection() const { return m_ViewDirection; }
        /// Sets the view direction.
        bool SetViewDirection(const Vector3d& direction);
        /// The right direction.
        const Vector3d& GetRightDirection() const { return m_RightDirection; }
        /// Sets the right direction.
        bool SetRightDirection(const Vector3d& direction);
        /// The up direction.
        const Vector3d& GetUpDirection() const { return m_UpDirection; }
        /// Sets the up direction.
        bool SetUpDirection(const Vector3d& direction);
        /// Null when the view has no work plane.
        const IPlane* GetWorkPlane() const { return m_WorkPlane.get(); }
        /// Takes the plane (an empty owner clears it); the previous plane is destroyed.
        bool SetWorkPlane(OwnerPtr<IPlane> workPlane);
        /// The built in view type.
        BuiltInViewType GetBuiltInViewType() const { return m_BuiltInViewType; }
        /// Sets the built in view type.
        bool SetBuiltInViewType(BuiltInViewType builtInViewType);

        /// Sets nothing: a new record starts with its default values (hosts need not call it).
        void InitializeObject() {}
    };

    /// The camera of one view; a plain value record.
    class ZT_INPLACEEDIT_API InplaceEditSharedCameraInfo : public RpcSharedObject
    {
        VARO_DECLARE_DB_CLASS(varo::InplaceEditSharedCameraInfo, varo::RpcSharedObject,
                              "90A29B19 - 6FA0 - 4128 - 9437 - B5CD45E3BCAC")
        VARO_DB_PROPERTY(int32_t, Type)
        VARO_DB_PROPERTY(Vector3d, Position)
        VARO_DB_PROPERTY(Vector3d, Direction)
        VARO_DB_PROPERTY(Vector3d, UpDirection)
        VARO_DB_PROPERTY(double, AspectRatio)
        VARO_DB_PROPERTY(double, NearDist)
        VARO_DB_PROPERTY(double, FarDist)
        VARO_DB_PROPERTY(double, FieldOfView)
        VARO_DB_PROPERTY(double, OrthoWindowHeight)
        VARO_END_DB_PROPERTIES()

    public:
        InplaceEditSharedCameraInfo();
        /// A copy of the other object.
        InplaceEditSharedCameraInfo(const InplaceEditSharedCameraInfo& other);
        /// Takes over the content of the other object.
        InplaceEditSharedCameraInfo(InplaceEditSharedCameraInfo&& other) noexcept;
        /// Copies the content of the other object.
        InplaceEditSharedCameraInfo& operator=(const InplaceEditSharedCameraInfo& other);
        /// Takes over the content of the other object.
        InplaceEditSharedCameraInfo& operator=(InplaceEditSharedCameraInfo&& other) noexcept;
        ~InplaceEditSharedCameraInfo() override;

        /// The camera's kind, as the project application numbers it (the library does not read it).
        int GetType() const { return m_Type; }
        /// Sets the camera's kind; always true.
        bool SetType(int type);
        /// The position.
        const Vector3d& GetPosition() const { return m_Position; }
        /// Sets the position.
        bool SetPosition(const Vector3d& position);
        /// The direction.
        const Vector3d& GetDirection() const { return m_Direction; }
        /// Sets the direction.
        bool SetDirection(const Vector3d& direction);
        /// The up direction.
        const Vector3d& GetUpDirection() const { return m_UpDirection; }
        /// Sets the up direction.
        bool SetUpDirection(const Vector3d& direction);
        /// The aspect ratio.
        double GetAspectRatio() const { return m_AspectRatio; }
        /// Sets the aspect ratio.
        bool SetAspectRatio(double aspectRatio);
        /// The distance from the camera to the near clipping plane.
        double GetNearDist() const { return m_NearDist; }
        /// Sets the distance to the near clipping plane.
        bool SetNearDist(double nearDist);
        /// The distance from the camera to the far clipping plane.
        double GetFarDist() const { return m_FarDist; }
        /// Sets the distance to the far clipping plane.
        bool SetFarDist(double farDist);
        /// The field of view.
        double GetFieldOfView() const { return m_FieldOfView; }
        /// Sets the field of view.
        bool SetFieldOfView(double fieldOfView);
        /// The height of the view window of an orthographic camera, in model units.
        double GetOrthoWindowHeight() const { return m_OrthoWindowHeight; }
        /// Sets the height of the orthographic view window.
        bool SetOrthoWindowHeight(double height);

        /// Sets nothing: a new record starts with its default values (hosts need not call it).
        void InitializeObject() {}
    };

    /// One graphics style of the project: its id and the appearance values of its style data. The
    /// appearance is read back only as style data (GetAsGraphicsStyleData). Schema version 4; older
    /// stored records are upgraded when they are loaded.
    class ZT_INPLACEEDIT_API InplaceEditSharedGraphicsStyleInfo : public RpcSharedObject
    {
        VARO_DECLARE_DB_CLASS(varo::InplaceEditSharedGraphicsStyleInfo, varo::RpcSharedObject,
                              "A6108323 - 748F - 47E9 - B5FD - 31080317DEE0")
        VARO_DB_PROPERTY(ElementId, StyleId)
        VARO_DB_PROPERTY(Color, Color)
        VARO_DB_PROPERTY(double, Transparency)
        VARO_DB_PROPERTY(Color, ProjectionLineColor)
        VARO_DB_PROPERTY(SmartColorMode, ProjectionLineColorSmart)
        VARO_DB_PROPERTY(Bool, IsProjectionLineColorAlphaEnabled)
        VARO_DB_PROPERTY(double, ProjectionLineWidth)
        VARO_DB_PROPERTY(Bool, IsProjectionLineWidthModePixel)
        VARO_DB_PROPERTY(std::wstring, ProjectionLineTypeName)
        VARO_DB_PROPERTY(double, ProjectionLineTypeScale)
        VARO_DB_PROPERTY(Color, SectionLineColor)
        VARO_DB_PROPERTY(SmartColorMode, SectionLineColorSmart)
        VARO_DB_PROPERTY(double, SectionLineWidth)
        VARO_DB_PROPERTY(Bool, IsSectionLineWidthModePixel)
        VARO_DB_PROPERTY(std::wstring, SectionLineTypeName)
        VARO_DB_PROPERTY(double, SectionLineTypeScale)
        VARO_DB_PROPERTY(Color, HiddenLineColor)
        VARO_DB_PROPERTY(SmartColorMode, HiddenLineColorSmart)
        VARO_DB_PROPERTY(double, HiddenLineWidth)
        VARO_DB_PROPERTY(Bool, IsHiddenLineWidthModePixel)
        VARO_DB_PROPERTY(std::wstring, HiddenLineTypeName)
        VARO_DB_PROPERTY(double, HiddenLineTypeScale)
        VARO_DB_PROPERTY(Color, ProjectionFaceHatchColor)
        VARO_DB_PROPERTY(double, ProjectionFaceHatchLineWidth)
        VARO_DB_PROPERTY(std::wstring, ProjectionFaceHatchPattern)
        VARO_DB_PROPERTY(double, ProjectionFaceHatchScale)
        VARO_DB_PROPERTY(double, ProjectionFaceHatchRotation)
        VARO_DB_PROPERTY(Color, SectionFaceHatchColor)
        VARO_DB_PROPERTY(std::wstring, SectionFaceHatchPattern)
        VARO_DB_PROPERTY(double, SectionFaceHatchScale)
        VARO_DB_PROPERTY(double, SectionFaceHatchRotation)
        VARO_END_DB_PROPERTIES()

    public:
        /// The first group of defaults, then InitializeObject.
        InplaceEditSharedGraphicsStyleInfo();
        /// A style info with the 28 values of pStyleData (copied, not kept), set through the setters
        /// (observers are told).
        /// StyleId is not taken from the data. Null data is reported ("pStyleData参数为空") and
        /// leaves the first group of defaults.
        explicit InplaceEditSharedGraphicsStyleInfo(const IGraphicsStyleData* pStyleData);
        /// A copy of the other object.
        InplaceEditSharedGraphicsStyleInfo(const InplaceEditSharedGraphicsStyleInfo& other);
        /// Takes over the content of the other object.
        InplaceEditSharedGraphicsStyleInfo(InplaceEditSharedGraphicsStyleInfo&& other) noexcept;
        /// Copies the content of the other object.
        InplaceEditSharedGraphicsStyleInfo& operator=(const InplaceEditSharedGraphicsStyleInfo& other);
        /// Takes over the content of the other object.
        InplaceEditSharedGraphicsStyleInfo& operator=(InplaceEditSharedGraphicsStyleInfo&& other) noexcept;
        ~InplaceEditSharedGraphicsStyleInfo() override;

        /// Sets the second group of defaults through the setters (observers are told).
        void InitializeObject();

        /// The style id.
        ElementId GetStyleId() const { return m_StyleId; }
        /// Sets the style id.
        void SetStyleId(const ElementId& styleId);

        /// New style data (owned by the caller) with this record's appearance; values the record does
        /// not carry take fixed values. Empty, with a debug warning, when the memory runs out.
        OwnerPtr<IGraphicsStyleData> GetAsGraphicsStyleData() const;

        /// The schema changes to versions 2, 3 and 4; registered once, when the library is loaded.
        static void AddNdbSchemaChanges();

    private:
        void SetFirstGroupDefaults();
    };

    /// One material of the project: its id and the appearance values of its material data. Internal
    /// to the library (not exported); reached through InplaceEditSharedViewContent's material list.
    /// Three property names read "Texure": they are the stored names and stay as they are.
    class InplaceEditSharedGraphicsMaterialInfo : public RpcSharedObject
    {
        VARO_DECLARE_DB_CLASS(varo::InplaceEditSharedGraphicsMaterialInfo, varo::RpcSharedObject,
                              "2B9DC0D5 - EA5B - 4B67 - AF31 - CE360A4FA6CA")
        VARO_DB_PROPERTY(ElementId, MaterialId)
        VARO_DB_PROPERTY(Color, Ambient)
        VARO_DB_PROPERTY(Color, Diffuse)
        VARO_DB_PROPERTY(Color, Specular)
        VARO_DB_PROPERTY(double, Transparency)
        VARO_DB_PROPERTY(double, Shininess)
        VARO_DB_PROPERTY(Bool, IsDiffuseTextureEnabled)
        VARO_DB_PROPERTY(std::wstring, DiffuseTextureFilePath)
        VARO_DB_PROPERTY(Vector2d, DiffuseTexureOffset)
        VARO_DB_PROPERTY(double, DiffuseTexureRotation)
        VARO_DB_PROPERTY(Vector2d, DiffuseTexureScale)
        VARO_END_DB_PROPERTIES()

        /// Sets MaterialId through the raw setter when it adds a material info.
        friend class InplaceEditSharedViewContent;

    public:
        /// The defaults, then InitializeObject.
        InplaceEditSharedGraphicsMaterialInfo();
        /// A material info with the ten appearance values of pMaterialData (copied, not kept), set
        /// through the setters (observers are told)
        /// (InitializeObject is not run). MaterialId is not taken from the data. Null data is
        /// reported ("pMaterialData参数为空") and leaves the defaults.
        explicit InplaceEditSharedGraphicsMaterialInfo(const IGraphicsMaterialData* pMaterialData);
        InplaceEditSharedGraphicsMaterialInfo(const InplaceEditSharedGraphicsMaterialInfo&) = delete;
        InplaceEditSharedGraphicsMaterialInfo& operator=(const InplaceEditSharedGraphicsMaterialInfo&) = delete;
        ~InplaceEditSharedGraphicsMaterialInfo() override;

        /// Sets Transparency, Shininess and DiffuseTexureRotation to 0.0 through the setters
        /// (observers are told).
        void InitializeObject();

        /// The material id.
        ElementId GetMaterialId() const { return m_MaterialId; }
        /// The ambient.
        Color GetAmbient() const { return m_Ambient; }
        /// The diffuse.
        Color GetDiffuse() const { return m_Diffuse; }
        /// The specular.
        Color GetSpecular() const { return m_Specular; }
        /// The transparency.
        double GetTransparency() const { return m_Transparency; }
        /// The shininess.
        double GetShininess() const { return m_Shininess; }
        /// Whether the diffuse texture is drawn.
        bool GetIsDiffuseTextureEnabled() const { return m_IsDiffuseTextureEnabled; }
        /// The diffuse texture file path.
        const std::wstring& GetDiffuseTextureFilePath() const { return m_DiffuseTextureFilePath; }
        /// The offset of the diffuse texture.
        const Vector2d& GetDiffuseTexureOffset() const { return m_DiffuseTexureOffset; }
        /// The rotation of the diffuse texture.
        double GetDiffuseTexureRotation() const { return m_DiffuseTexureRotation; }
        /// The scale of the diffuse texture.
        const Vector2d& GetDiffuseTexureScale() const { return m_DiffuseTexureScale; }

        /// New material data (owned by the caller) with this record's ten appearance values; the
        /// data's other values take fixed values. Empty, with a debug warning, when the memory runs
        /// out.
        OwnerPtr<IGraphicsMaterialData> GetAsGraphicsMaterialData() const;
    };
    /// A project category with the graphics style and material the project uses for it; held by
    /// value in InplaceEditSharedContent's category list, which the project application builds.
    class ZT_INPLACEEDIT_API InplaceEditSharedCategoryInfo : public RpcSharedObject
    {
        VARO_DECLARE_DB_CLASS(varo::InplaceEditSharedCategoryInfo, varo::RpcSharedObject,
                              "EE71FECC - C8D1 - 47B5 - 90BA - 9920F6FE3F90")
        VARO_DB_PROPERTY(UniIdentity, CategoryUid)
        VARO_DB_PROPERTY(ElementId, StyleId)
        VARO_DB_PROPERTY(ElementId, MaterialId)
        VARO_END_DB_PROPERTIES()

    public:
        InplaceEditSharedCategoryInfo();
        /// A copy of the other object.
        InplaceEditSharedCategoryInfo(const InplaceEditSharedCategoryInfo& other);
        /// Takes over the content of the other object.
        InplaceEditSharedCategoryInfo(InplaceEditSharedCategoryInfo&& other) noexcept;
        /// Copies the content of the other object.
        InplaceEditSharedCategoryInfo& operator=(const InplaceEditSharedCategoryInfo& other);
        ~InplaceEditSharedCategoryInfo() override;

        /// The identity of the category.
        const UniIdentity& GetCategoryUid() const { return m_CategoryUid; }
        /// Sets the identity of the category.
        bool SetCategoryUid(const UniIdentity& categoryUid);
        /// The style id.
        ElementId GetStyleId() const { return m_StyleId; }
        /// Sets the style id.
        bool SetStyleId(const ElementId& styleId);
        /// The material id.
        ElementId GetMaterialId() const { return m_MaterialId; }
        /// Sets the material id.
        bool SetMaterialId(const ElementId& materialId);

        /// Sets nothing: a new record starts with its default values (hosts need not call it).
        void InitializeObject() {}
    };

    /// What the project application sends when a family is edited in place. Owns its model view
    /// infos; holds its category infos by value.
    class ZT_INPLACEEDIT_API InplaceEditSharedContent : public RpcSharedObject
    {
        VARO_DECLARE_DB_CLASS(varo::InplaceEditSharedContent, varo::RpcSharedObject,
                              "EC55BE3E - 0DA5 - 4761 - 9903 - D0A91DEE32D8")
        VARO_DB_VECTOR_PROPERTY(OwnerPtr<InplaceEditSharedModelViewInfo>, ViewInfos)
        VARO_DB_VECTOR_PROPERTY(InplaceEditSharedCategoryInfo, CategoryInfos)
        VARO_DB_PROPERTY(Vector3d, InsertionPoint)
        VARO_DB_PROPERTY(std::wstring, DefaultCommand)
        VARO_DB_PROPERTY(ElementId, EditingElementId)
        VARO_DB_PROPERTY(UniIdentity, CategoryId)
        VARO_DB_PROPERTY(std::wstring, EditFamilyFilePath)
        VARO_DB_PROPERTY(std::wstring, FamilyName)
        VARO_DB_PROPERTY(std::wstring, CurrentViewName)
        VARO_DB_PROPERTY(uint16_t, ProjectAppPort)
        VARO_END_DB_PROPERTIES()

    public:
        InplaceEditSharedContent();
        InplaceEditSharedContent(const InplaceEditSharedContent&) = delete;
        InplaceEditSharedContent& operator=(const InplaceEditSharedContent&) = delete;
        ~InplaceEditSharedContent() override;

        /// Sets the project application's port to 0 through its setter (observers are told).
        void InitializeObject();

        /// The project's model views, owned by the content.
        const std::vector<OwnerPtr<InplaceEditSharedModelViewInfo>>& GetViewInfos() const { return m_ViewInfos.Get(); }
        /// Destroys the infos held so far and takes over the caller's, leaving viewInfos empty.
        /// Observers are told before the change only. Passing the record's own list changes nothing.
        bool SetViewInfos(std::vector<OwnerPtr<InplaceEditSharedModelViewInfo>>&& viewInfos);
        /// The project's categories with their styles and materials.
        const std::vector<InplaceEditSharedCategoryInfo>& GetCategoryInfos() const { return m_CategoryInfos.Get(); }
        /// Copies the list in.
        bool SetCategoryInfos(const std::vector<InplaceEditSharedCategoryInfo>& categoryInfos);
        /// The insertion point.
        const Vector3d& GetInsertionPoint() const { return m_InsertionPoint; }
        /// Sets the insertion point.
        bool SetInsertionPoint(const Vector3d& insertionPoint);
        /// The default command.
        const std::wstring& GetDefaultCommand() const { return m_DefaultCommand; }
        /// Sets the default command.
        bool SetDefaultCommand(const std::wstring& defaultCommand);
        /// The editing element id.
        const ElementId& GetEditingElementId() const { return m_EditingElementId; }
        /// Sets the editing element id.
        bool SetEditingElementId(const ElementId& editingElementId);
        /// The category id.
        UniIdentity GetCategoryId() const { return m_CategoryId; }
        /// Sets the category id.
        bool SetCategoryId(const UniIdentity& categoryId);
        /// The edit family file path.
        const std::wstring& GetEditFamilyFilePath() const { return m_EditFamilyFilePath; }
        /// Sets the edit family file path.
        bool SetEditFamilyFilePath(const std::wstring& editFamilyFilePath);
        /// The family name.
        const std::wstring& GetFamilyName() const { return m_FamilyName; }
        /// Sets the family name.
        bool SetFamilyName(const std::wstring& familyName);
        /// The current view name.
        const std::wstring& GetCurrentViewName() const { return m_CurrentViewName; }
        /// Sets the current view name.
        bool SetCurrentViewName(const std::wstring& currentViewName);
        /// The project app port.
        unsigned short GetProjectAppPort() const { return m_ProjectAppPort; }
        /// Sets the project app port.
        void SetProjectAppPort(unsigned short port);
    };

    /// One project element's category and shape. Owns its shape: it can be moved, not copied.
    class ZT_INPLACEEDIT_API InplaceEditSharedElementInfo : public RpcSharedObject
    {
        VARO_DECLARE_DB_CLASS(varo::InplaceEditSharedElementInfo, varo::RpcSharedObject,
                              "F2981C33 - D2B0 - 425B - 8A57 - 987912BEB7F0")
        VARO_DB_PROPERTY(UniIdentity, CategoryUid)
        VARO_DB_PROPERTY(OwnerPtr<IGraphicsElementShape>, GRep)
        VARO_END_DB_PROPERTIES()

    public:
        InplaceEditSharedElementInfo();
        /// Takes over the content of the other object.
        InplaceEditSharedElementInfo(InplaceEditSharedElementInfo&& other) noexcept;
        /// Takes over the content of the other object.
        InplaceEditSharedElementInfo& operator=(InplaceEditSharedElementInfo&& other) noexcept;
        InplaceEditSharedElementInfo(const InplaceEditSharedElementInfo&) = delete;
        InplaceEditSharedElementInfo& operator=(const InplaceEditSharedElementInfo&) = delete;
        ~InplaceEditSharedElementInfo() override;

        /// The identity of the category.
        const UniIdentity& GetCategoryUid() const { return m_CategoryUid; }
        /// Sets the identity of the category.
        bool SetCategoryUid(const UniIdentity& categoryUid);
        /// Null when there is no shape.
        const IGraphicsElementShape* GetGRep() const { return m_GRep.get(); }
        /// Takes the shape (an empty owner clears it); the previous shape is destroyed.
        bool SetGRep(OwnerPtr<IGraphicsElementShape> gRep);
        /// Hands the shape to the caller, who then owns it, and leaves the record without one
        /// (observers are told before the change only); empty when there is none.
        OwnerPtr<IGraphicsElementShape> FetchGRep();

        /// Sets nothing: a new record starts with its default values (hosts need not call it).
        void InitializeObject() {}
    };

    /// What is shown of the project in one view. Owns its element infos, camera info, style infos
    /// and material infos. No two style infos share a StyleId, no two material infos a MaterialId,
    /// and every such id is valid.
    class ZT_INPLACEEDIT_API InplaceEditSharedViewContent : public RpcSharedObject
    {
        VARO_DECLARE_DB_CLASS(varo::InplaceEditSharedViewContent, varo::RpcSharedObject,
                              "07045AAE - B66C - 44C9 - A179 - 2CB100E1F84A")
        VARO_DB_PROPERTY(std::wstring, ViewName)
        VARO_DB_VECTOR_PROPERTY(OwnerPtr<InplaceEditSharedElementInfo>, SharedElementInfos)
        VARO_DB_PROPERTY(OwnerPtr<InplaceEditSharedCameraInfo>, CameraInfo)
        VARO_DB_VECTOR_PROPERTY(OwnerPtr<InplaceEditSharedGraphicsStyleInfo>, StyleInfo)
        VARO_DB_VECTOR_PROPERTY(OwnerPtr<InplaceEditSharedGraphicsMaterialInfo>, MaterialInfo)
        VARO_END_DB_PROPERTIES()

    public:
        InplaceEditSharedViewContent();
        InplaceEditSharedViewContent(const InplaceEditSharedViewContent&) = delete;
        InplaceEditSharedViewContent& operator=(const InplaceEditSharedViewContent&) = delete;
        ~InplaceEditSharedViewContent() override;

        /// The view name.
        std::wstring GetViewName() const { return m_ViewName; }
        /// Sets the view name.
        bool SetViewName(const std::wstring& viewName);

        /// The project elements shown in the view, owned by the content.
        const std::vector<OwnerPtr<InplaceEditSharedElementInfo>>& GetSharedElementInfos() const
        {
            return m_SharedElementInfos.Get();
        }
        /// The list for writing; observers are told before the change only (see RpcSharedObject).
        std::vector<OwnerPtr<InplaceEditSharedElementInfo>>& GetSharedElementInfosFW();

        /// Null when there is none.
        const InplaceEditSharedCameraInfo* GetCameraInfo() const { return m_CameraInfo.get(); }
        /// Takes the camera info (an empty owner clears it); the previous one is destroyed.
        bool SetCameraInfo(OwnerPtr<InplaceEditSharedCameraInfo> cameraInfo);

        /// The graphics styles the elements use, by style id.
        const std::vector<OwnerPtr<InplaceEditSharedGraphicsStyleInfo>>& GetStyleInfos() const
        {
            return m_StyleInfo.Get();
        }
        /// The materials the elements use, by material id.
        const std::vector<OwnerPtr<InplaceEditSharedGraphicsMaterialInfo>>& GetMaterialInfos() const
        {
            return m_MaterialInfo.Get();
        }

        /// Appends a style info made from pStyleData with StyleId styleId. A negative id
        /// ("styleId参数非法") or null data ("pStyleData参数为空") is reported and refused; an id
        /// already present is refused silently. A refusal changes nothing and sends no notice.
        bool AddStyleInfo(const ElementId& styleId, const IGraphicsStyleData* pStyleData);
        /// The same for materials ("materialId参数非法", "pMaterialData参数为空").
        bool AddMaterialInfo(const ElementId& materialId, const IGraphicsMaterialData* pMaterialData);
        /// Whether the content holds a style info with the id styleId.
        bool IsStyleExist(const ElementId& styleId) const;
        /// Whether the content holds a material info with the id materialId.
        bool IsMaterialExist(const ElementId& materialId) const;

        /// Sets nothing: a new record starts with its default values (hosts need not call it).
        void InitializeObject() {}
    };

    /// Journal messages, text keyed by text.
    class ZT_INPLACEEDIT_API InplaceEditSharedJournalContent : public RpcSharedObject
    {
        VARO_DECLARE_DB_CLASS(varo::InplaceEditSharedJournalContent, varo::RpcSharedObject,
                              "20dba2ff - 0668 - 4cb6 - a533 - c73d42026278")
        VARO_DB_MAP_PROPERTY(std::wstring, std::wstring, JournalMessage)
        VARO_END_DB_PROPERTIES()

    public:
        InplaceEditSharedJournalContent();
        InplaceEditSharedJournalContent(const InplaceEditSharedJournalContent&) = delete;
        InplaceEditSharedJournalContent& operator=(const InplaceEditSharedJournalContent&) = delete;
        ~InplaceEditSharedJournalContent() override;

        /// The journal message.
        const std::map<std::wstring, std::wstring>& GetJournalMessage() const { return m_JournalMessage.Get(); }
        /// Replaces the messages with a copy of journalMessage.
        bool SetJournalMessage(const std::map<std::wstring, std::wstring>& journalMessage);

        /// Sets nothing: a new record starts with its default values (hosts need not call it).
        void InitializeObject() {}
    };
}
