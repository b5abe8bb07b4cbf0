/*
 * Declares the record classes, each listing its stored values as properties that the code then
 * reads and writes as m_ members. Styles and materials keep their values in macro lists, and the
 * same list declares the properties here and generates the copying in the source file, so the two
 * cannot drift apart. ToStored and FromStored convert between the types of the data interfaces and
 * the stored ones. Initialize methods assign members directly and suit a record still being set
 * up; Set methods go through the generated setters or an announced write.
 */
#pragma once
// The stored state of the document's elements and categories: declared classes that the elements
// keep their values in, so that saving an element is storing its record. Private to the module's
// sources.

#include "DataSchemaPrivate.h"
#include "IDbObject.h"
#include "ICategory.h"
#include "IGraphicsElementShape.h"
#include "IGraphicsMaterialData.h"
#include "IGraphicsStyleData.h"
#include "ModelEnums.h"
#include "UniIdentity.h"
#include "Vector2d.h"
#include "Vector3d.h"

#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>

namespace varo
{
    // Stored forms of values that have no stored type of their own.
    inline int32_t ToStored(LineWidthMode mode) { return static_cast<int32_t>(mode); }
    // For a bool argument this overload ties with the template below, and a non-template wins a
    // tie. An int still goes to the template, because an exact match beats a conversion to bool.
    inline Bool ToStored(bool value) { return Bool(value); }
    // Passes through values whose type is already storable. The result refers to the argument, so
    // when a getter returns a temporary it must be used within the same expression, as the CopyIn
    // assignments do.
    template <class T>
    const T& ToStored(const T& value)
    {
        return value;
    }
    // V is named by the caller and P is deduced. It reverses ToStored: a stored int32_t becomes a
    // LineWidthMode again when the getter's type asks for it, and a Bool becomes a bool. An
    // integer is cast to the enum without a range check.
    template <class V, class P>
    V FromStored(const P& stored)
    {
        return static_cast<V>(stored);
    }

    // What every element stores: its id, category, status and own shape.
    class ElementRecord : public NdbObjectSchematic, public IDbObject
    {
        // The two classes here that have an interface as second base, this one and Category, use
        // the NO_QUERY form; the records derived from ElementRecord use the plain form.
        VARO_DECLARE_DB_CLASS_NO_QUERY(varo::ElementRecord, varo::NdbObjectSchematic,
                                       "2B7D4E91 - 6A3C - 4F1E - 9D85 - 1C3A7B92E604")
        VARO_DB_PROPERTY(ElementId, Id)
        VARO_DB_PROPERTY(UniIdentity, CategoryUid)
        VARO_DB_PROPERTY(Bool, CanBeSelected)
        VARO_DB_PROPERTY(OwnerPtr<IGraphicsElementShape>, Shape)
        VARO_END_DB_PROPERTIES()

    public:
        VARO_DB_OBJECT_ON_SCHEMATIC_AND_IDBOBJECT()
        ElementRecord();
        // The record owns its shape through an OwnerPtr, so a member by member copy is ruled out.
        // Deleting the copy operations here also makes every derived record non-copyable.
        ElementRecord(const ElementRecord&) = delete;
        ElementRecord& operator=(const ElementRecord&) = delete;
        ~ElementRecord() override;

        const ElementId& GetId() const { return m_Id; }
        // Set once, when the element is made; no notices.
        void InitializeId(const ElementId& id) { m_Id = id; }
        const UniIdentity& GetCategoryUid() const { return m_CategoryUid; }
        // Goes through the generated setter, unlike InitializeStatus, which writes the same member
        // directly.
        void SetCategoryUid(const UniIdentity& uid) { SetCategoryUid__(uid); }
        bool GetCanBeSelected() const { return m_CanBeSelected; }
        void SetCanBeSelected(bool value) { SetCanBeSelected__(Bool(value)); }
        // Sets category and selectability together while the element is being set up. It raises no
        // notices, so later changes belong in SetCategoryUid and SetCanBeSelected.
        void InitializeStatus(const UniIdentity& uid, bool canBeSelected)
        {
            m_CategoryUid = uid;
            m_CanBeSelected = Bool(canBeSelected);
        }
        // The record keeps ownership. Do not hold the pointer across a call to SetShape, which
        // replaces the shape.
        const IGraphicsElementShape* GetShape() const { return m_Shape.get(); }
        // Gives write access to the owned shape. Changes made through this pointer bypass
        // SetShape, so the record itself announces nothing for them.
        IGraphicsElementShape* GetShapeFw() { return m_Shape.get(); }
        // Takes ownership of the shape; the caller's pointer has to be moved in.
        void SetShape(OwnerPtr<IGraphicsElementShape> shape) { SetShape__(std::move(shape)); }
    };

    // Adds to the common element values only the GUID of an external object class. That GUID is
    // assigned directly by its Initialize method and has no announcing setter beside it.
    class GenericElementRecord final : public ElementRecord
    {
        VARO_DECLARE_DB_CLASS(varo::GenericElementRecord, varo::ElementRecord,
                              "7E0C5A2D - 3B81 - 4C6F - A914 - 5D2E8F07B3A1")
        VARO_DB_PROPERTY(GUID, ExternalObjectClassGuid)
        VARO_END_DB_PROPERTIES()

    public:
        GenericElementRecord();
        ~GenericElementRecord() override;
        const GUID& GetExternalObjectClassGuid() const { return m_ExternalObjectClassGuid; }
        void InitializeExternalObjectClassGuid(const GUID& guid) { m_ExternalObjectClassGuid = guid; }
    };

    // The style values, in the order of IGraphicsStyleData::Reset, split where the validity
    // settings come: X(stored type, property name, getter).
#define VARO_STYLE_VALUES_BEFORE_VALIDITY_(X)                                                              \
    X(Color, Color, GetColor)                                                                              \
    X(double, Transparency, GetTransparency)                                                               \
    X(Color, ProjectionLineColor, GetProjectionLineColor)                                                  \
    X(double, ProjectionLineWidth, GetProjectionLineWidth)                                                 \
    X(std::wstring, ProjectionLineTypeName, GetProjectionLineTypeName)                                     \
    X(Color, SectionLineColor, GetSectionLineColor)                                                        \
    X(double, SectionLineWidth, GetSectionLineWidth)                                                       \
    X(std::wstring, SectionLineTypeName, GetSectionLineTypeName)                                           \
    X(Color, ProjectionFaceHatchColor, GetProjectionFaceHatchColor)                                        \
    X(std::wstring, ProjectionFaceHatchPattern, GetProjectionFaceHatchPattern)                             \
    X(double, ProjectionFaceHatchScale, GetProjectionFaceHatchScale)                                       \
    X(double, ProjectionFaceHatchRotation, GetProjectionFaceHatchRotation)                                 \
    X(Color, SectionFaceHatchColor, GetSectionFaceHatchColor)                                              \
    X(std::wstring, SectionFaceHatchPattern, GetSectionFaceHatchPattern)                                   \
    X(double, SectionFaceHatchScale, GetSectionFaceHatchScale)                                             \
    X(double, SectionFaceHatchRotation, GetSectionFaceHatchRotation)                                       \
    X(int32_t, ProjectionLineWidthMode, GetProjectionLineWidthMode)                                        \
    X(int32_t, SectionLineWidthMode, GetSectionLineWidthMode)                                              \
    X(double, ProjectionLineTypeScale, GetProjectionLineTypeScale)                                         \
    X(double, SectionLineTypeScale, GetSectionLineTypeScale)                                               \
    X(double, ProjectionFaceHatchLineWidth, GetProjectionFaceHatchLineWidth)                               \
    X(SmartColorMode, ProjectionLineSmartColorMode, GetProjectionLineSmartColorMode)                       \
    X(SmartColorMode, SectionLineSmartColorMode, GetSectionLineSmartColorMode)                             \
    X(SmartColorMode, ProjectionFaceHatchSmartColorMode, GetProjectionFaceHatchSmartColorMode)             \
    X(Bool, IsProjectionLineColorAlphaEnabled, IsProjectionLineColorAlphaEnabled)                          \
    X(SmartColorMode, SectionFaceHatchSmartColorMode, GetSectionFaceHatchSmartColorMode)                   \
    X(SmartColorMode, ColorSmartColorMode, GetColorSmartColorMode)                                         \
    X(Color, HiddenLineColor, GetHiddenLineColor)                                                          \
    X(double, HiddenLineWidth, GetHiddenLineWidth)                                                         \
    X(std::wstring, HiddenLineTypeName, GetHiddenLineTypeName)                                             \
    X(int32_t, HiddenLineWidthMode, GetHiddenLineWidthMode)                                                \
    X(double, HiddenLineTypeScale, GetHiddenLineTypeScale)                                                 \
    X(SmartColorMode, HiddenLineSmartColorMode, GetHiddenLineSmartColorMode)                               \
    X(Color, SectionFaceBackgroundColor, GetSectionFaceBackgroundColor)                                    \
    X(SmartColorMode, SectionFaceBackgroundSmartColorMode, GetSectionFaceBackgroundSmartColorMode)

// The values that follow the validity settings in Reset. They form a second list because the
// settings are not stored as one value but folded into HasValidity and ValidityMask, which sit
// between the lists. Order matters in both lists: swapping two entries of the same type still
// compiles, but GetData would then hand each value to the other's parameter. A new value goes at
// the place of its Reset parameter, and the declaration and both copies follow from that one line.
#define VARO_STYLE_VALUES_AFTER_VALIDITY_(X)                                                               \
    X(int32_t, ProjectionLineDisplayPriority, GetProjectionLineDisplayPriority)                            \
    X(int32_t, SectionLineDisplayPriority, GetSectionLineDisplayPriority)                                  \
    X(int32_t, HiddenLineDisplayPriority, GetHiddenLineDisplayPriority)                                    \
    X(int32_t, ProjectionFaceHatchDisplayPriority, GetProjectionFaceHatchDisplayPriority)                  \
    X(int32_t, SectionFaceHatchDisplayPriority, GetSectionFaceHatchDisplayPriority)                        \
    X(int32_t, FaceDisplayPriority, GetFaceDisplayPriority)

// Turns a list entry into a property declaration and drops the getter: X(double, Transparency,
// GetTransparency) becomes VARO_DB_PROPERTY(double, Transparency).
#define VARO_RECORD_PROPERTY_(Type, Name, Getter) VARO_DB_PROPERTY(Type, Name)

    // Stores a complete set of style values as separate properties. The data object itself is not
    // kept: SetData spreads it over the properties and GetData assembles a new one. Line width
    // modes are held as int32_t and regain their enum type on the way out.
    class GraphicsStyleRecord final : public ElementRecord
    {
        VARO_DECLARE_DB_CLASS(varo::GraphicsStyleRecord, varo::ElementRecord,
                              "C3A81F27 - 94D6 - 4B0E - 8E5C - 62F1D0A9B748")
        VARO_STYLE_VALUES_BEFORE_VALIDITY_(VARO_RECORD_PROPERTY_)
        // Bit i set: value i + 1 of the style data is in force. Only read when HasValidity.
        VARO_DB_PROPERTY(Bool, HasValidity)
        VARO_DB_PROPERTY(int64_t, ValidityMask)
        VARO_STYLE_VALUES_AFTER_VALIDITY_(VARO_RECORD_PROPERTY_)
        VARO_END_DB_PROPERTIES()

    public:
        GraphicsStyleRecord();
        ~GraphicsStyleRecord() override;
        // Announced as one write.
        void SetData(const IGraphicsStyleData& data);
        // Builds a new object on each call, and the caller owns it. Editing that object leaves the
        // record unchanged until it is passed back to SetData.
        OwnerPtr<IGraphicsStyleData> GetData() const;

    private:
        // Shared by the constructor and SetData. It announces nothing itself, so any other caller
        // working on a live record has to bracket it the way SetData does.
        void CopyIn(const IGraphicsStyleData& data);
    };

// Each entry gives the stored type, property name, getter and setter. The setter is listed because
// GetData restores materials one value at a time, and it cannot be derived from the property name:
// IsDiffuseTextureEnabled is set by SetDiffuseTextureEnabled. An entry added here is declared,
// copied in and copied out without further edits.
#define VARO_MATERIAL_VALUES_(X)                                                                           \
    X(Color, Ambient, GetAmbient, SetAmbient)                                                              \
    X(Color, Diffuse, GetDiffuse, SetDiffuse)                                                              \
    X(Color, Specular, GetSpecular, SetSpecular)                                                           \
    X(double, Transparency, GetTransparency, SetTransparency)                                              \
    X(double, Shininess, GetShininess, SetShininess)                                                       \
    X(Bool, IsDiffuseTextureEnabled, IsDiffuseTextureEnabled, SetDiffuseTextureEnabled)                    \
    X(std::wstring, DiffuseTextureFilePath, GetDiffuseTextureFilePath, SetDiffuseTextureFilePath)          \
    X(Vector2d, DiffuseTextureOffset, GetDiffuseTextureOffset, SetDiffuseTextureOffset)                    \
    X(double, DiffuseTextureRotation, GetDiffuseTextureRotation, SetDiffuseTextureRotation)                \
    X(Vector2d, DiffuseTextureScale, GetDiffuseTextureScale, SetDiffuseTextureScale)                       \
    X(Bool, IsBumpTextureEnabled, IsBumpTextureEnabled, SetBumpTextureEnabled)                             \
    X(std::wstring, BumpTextureFilePath, GetBumpTextureFilePath, SetBumpTextureFilePath)                   \
    X(Bool, IsTextureRepeated, IsTextureRepeated, SetTextureRepeated)                                      \
    X(double, BumpDepth, GetBumpDepth, SetBumpDepth)                                                       \
    X(Bool, IsOpacityTextureEnabled, IsOpacityTextureEnabled, SetOpacityTextureEnabled)                    \
    X(Bool, IsOpacityTextureInverted, IsOpacityTextureInverted, SetOpacityTextureInverted)                 \
    X(std::wstring, OpacityTextureFilePath, GetOpacityTextureFilePath, SetOpacityTextureFilePath)          \
    X(Vector2d, OpacityTextureOffset, GetOpacityTextureOffset, SetOpacityTextureOffset)                    \
    X(double, OpacityTextureRotation, GetOpacityTextureRotation, SetOpacityTextureRotation)                \
    X(Vector2d, OpacityTextureScale, GetOpacityTextureScale, SetOpacityTextureScale)

// Keeps only type and name, since a property declaration has no use for the getter and setter.
#define VARO_MATERIAL_PROPERTY_(Type, Name, Getter, Setter) VARO_DB_PROPERTY(Type, Name)

    // Stores a material as a name plus the listed values. The name stands outside the list, so
    // SetData leaves it alone and GetData does not pass it on; it has to be set and read through
    // its own methods.
    class GraphicsMaterialRecord final : public ElementRecord
    {
        VARO_DECLARE_DB_CLASS(varo::GraphicsMaterialRecord, varo::ElementRecord,
                              "5F19B6E3 - 0A7C - 4D82 - B3E1 - 94C6F2A05D17")
        VARO_DB_PROPERTY(std::wstring, Name)
        VARO_MATERIAL_VALUES_(VARO_MATERIAL_PROPERTY_)
        VARO_END_DB_PROPERTIES()

    public:
        GraphicsMaterialRecord();
        ~GraphicsMaterialRecord() override;
        const std::wstring& GetName() const { return m_Name; }
        void SetName(const std::wstring& name) { SetName__(name); }
        // Assigns the name without notices, for a record still being set up; SetName is the one
        // for later changes.
        void InitializeName(const std::wstring& name) { m_Name = name; }
        // Announced as one write.
        void SetData(const IGraphicsMaterialData& data);
        // Returns a new object owned by the caller, filled from the stored values. Changes to it
        // reach the record only through SetData.
        OwnerPtr<IGraphicsMaterialData> GetData() const;

    private:
        void CopyIn(const IGraphicsMaterialData& data);
    };

    // Stores a view's name, type and camera. Initialize gives all of them their first values at
    // once; afterwards the name and the camera are changed separately, each through its own
    // announcing setter.
    class ModelViewRecord final : public ElementRecord
    {
        VARO_DECLARE_DB_CLASS(varo::ModelViewRecord, varo::ElementRecord,
                              "A6D2047B - E83F - 4A19 - 8C50 - 3B7E1F96D2C4")
        VARO_DB_PROPERTY(std::wstring, Name)
        VARO_DB_PROPERTY(BuiltInViewType, ViewType)
        VARO_DB_PROPERTY(Vector3d, CameraOrigin)
        VARO_DB_PROPERTY(Vector3d, CameraViewDirection)
        VARO_DB_PROPERTY(Vector3d, CameraUpDirection)
        VARO_END_DB_PROPERTIES()

    public:
        ModelViewRecord();
        ~ModelViewRecord() override;
        // Also resets the camera to its starting position and directions, so calling it on a view
        // already in use would discard the camera set before.
        void Initialize(const std::wstring& name, BuiltInViewType viewType);
        const std::wstring& GetName() const { return m_Name; }
        void SetName(const std::wstring& name) { SetName__(name); }
        // The type comes from Initialize; unlike the name and the camera, it has no setter beside
        // it.
        BuiltInViewType GetViewType() const { return m_ViewType; }
        // The camera getters return references to the members, so a reference kept across
        // SetCamera shows the new values. Copy the vectors to remember an earlier camera.
        const Vector3d& GetCameraOrigin() const { return m_CameraOrigin; }
        const Vector3d& GetCameraViewDirection() const { return m_CameraViewDirection; }
        const Vector3d& GetCameraUpDirection() const { return m_CameraUpDirection; }
        // Announced as one write.
        void SetCamera(const Vector3d& origin, const Vector3d& viewDirection, const Vector3d& upDirection);
    };

    // The category of the category library.
    class Category final : public NdbObjectSchematic, public ICategory
    {
        // The category is a stored object in its own right and not an element record, so it has no
        // element id, status or shape. It links to its parent by identity and holds no pointer to
        // it.
        VARO_DECLARE_DB_CLASS_NO_QUERY(varo::Category, varo::NdbObjectSchematic,
                                       "E4B7392C - 5D0A - 4F63 - 91C8 - 7A2F6E03B95D")
        VARO_DB_PROPERTY(UniIdentity, Uid)
        VARO_DB_PROPERTY(UniIdentity, ParentUid)
        VARO_DB_PROPERTY(std::wstring, Name)
        VARO_DB_PROPERTY(std::wstring, DisplayName)
        VARO_END_DB_PROPERTIES()

    public:
        Category();
        // Fills all four stored values directly, without notices. The parent identity is stored as
        // given, with no check here that such a category exists.
        Category(const UniIdentity& uid, const UniIdentity& parentUid, const std::wstring& name,
                 const std::wstring& displayName);
        Category(const Category&) = delete;
        Category& operator=(const Category&) = delete;
        ~Category() override;

        // Both bases lead to the database object interface, so these members are declared
        // explicitly here to give the class one answer for either base.
        const void* QueryObject(const char* classType) const override;
        GUID GetClassGuid() const override;
        const IDbObjectSerializationBehavior* GetSerializationBehavior() const override;
        const IDbObjectCloneBehavior* GetCloneBehavior() const override;

        // The ICategory getters return references into the record, which stay valid only as long
        // as the category itself lives.
        const UniIdentity& GetUniIdentity() const override { return m_Uid; }
        const UniIdentity& GetParentUniIdentity() const override { return m_ParentUid; }
        const std::wstring& GetName() const override { return m_Name; }
        const std::wstring& GetDisplayName() const override { return m_DisplayName; }
    };
}
