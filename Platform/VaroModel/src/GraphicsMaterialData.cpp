/*
 * Holds the values of a graphics material in memory, apart from any document. Create is the way to
 * get an object, since the implementing class is local to this file, and it starts with the
 * defaults of the Values struct. Values can then be replaced together through Reset or singly
 * through the setters, and the getters return copies. Nothing here checks ranges, looks for
 * texture files or sends change notices; a change reaches an element only when the data is handed
 * to it.
 */
#include "DevServiceMacros.h"
#include "IGraphicsMaterialData.h"

namespace varo
{
    namespace
    {
        // All state sits in the single member m_values, so a new material value needs a field
        // there, an accessor line and a place in Reset.
        class GraphicsMaterialData final : public IGraphicsMaterialData
        {
        public:
            OwnerPtr<IGraphicsMaterialData> Clone() const override
            {
                // The implicit copy constructor copies m_values as a whole, so the clone and the
                // original can be changed independently.
                return OwnerPtr<IGraphicsMaterialData>(new GraphicsMaterialData(*this));
            }

            // Replaces every value, so nothing from before the call survives. Several neighbours
            // share a type, such as transparency and shininess or the two opacity flags, and the
            // compiler will not notice if a caller swaps them.
            void Reset(const Color& ambient, const Color& diffuse, const Color& specular, double transparency,
                       double shininess, bool isDiffuseTextureEnabled, const std::wstring& diffuseTextureFilePath,
                       const Vector2d& diffuseTextureOffset, double diffuseTextureRotation,
                       const Vector2d& diffuseTextureScale, bool isBumpTextureEnabled,
                       const std::wstring& bumpTextureFilePath, bool isTextureRepeated, double bumpDepth,
                       bool isOpacityTextureEnabled, bool isOpacityTextureInverted,
                       const std::wstring& opacityTextureFilePath, const Vector2d& opacityTextureOffset,
                       double opacityTextureRotation, const Vector2d& opacityTextureScale) override
            {
                // A short alias for the assignments below, which follow the order of the
                // parameters.
                Values& v = m_values;
                v.ambient = ambient;
                v.diffuse = diffuse;
                v.specular = specular;
                v.transparency = transparency;
                v.shininess = shininess;
                // The flag and the path are independent: a path may be stored while the texture is
                // off, and setting a path does not turn it on.
                v.isDiffuseTextureEnabled = isDiffuseTextureEnabled;
                v.diffuseTextureFilePath = diffuseTextureFilePath;
                v.diffuseTextureOffset = diffuseTextureOffset;
                v.diffuseTextureRotation = diffuseTextureRotation;
                v.diffuseTextureScale = diffuseTextureScale;
                v.isBumpTextureEnabled = isBumpTextureEnabled;
                v.bumpTextureFilePath = bumpTextureFilePath;
                v.isTextureRepeated = isTextureRepeated;
                v.bumpDepth = bumpDepth;
                v.isOpacityTextureEnabled = isOpacityTextureEnabled;
                v.isOpacityTextureInverted = isOpacityTextureInverted;
                v.opacityTextureFilePath = opacityTextureFilePath;
                v.opacityTextureOffset = opacityTextureOffset;
                v.opacityTextureRotation = opacityTextureRotation;
                v.opacityTextureScale = opacityTextureScale;
            }

// Writes a getter and setter pair for one field. This form takes the new value by const reference
// and suits colors, vectors and strings.
#define VARO_MATERIAL_VALUE_(Type, Getter, Setter, member)                                                 \
    Type Getter() const override { return m_values.member; }                                               \
    void Setter(const Type& value) override { m_values.member = value; }
// The same pair for double and bool, with the setter taking its value directly. The choice between
// the two macros must match the interface, because override makes a different parameter type a
// compile error.
#define VARO_MATERIAL_SCALAR_(Type, Getter, Setter, member)                                                \
    Type Getter() const override { return m_values.member; }                                               \
    void Setter(Type value) override { m_values.member = value; }

            // This line, for example, becomes GetAmbient, which returns m_values.ambient, and
            // SetAmbient, which assigns it. The list has to cover each accessor of the interface,
            // or the class stays abstract and Create does not compile.
            VARO_MATERIAL_VALUE_(Color, GetAmbient, SetAmbient, ambient)
            VARO_MATERIAL_VALUE_(Color, GetDiffuse, SetDiffuse, diffuse)
            VARO_MATERIAL_VALUE_(Color, GetSpecular, SetSpecular, specular)
            VARO_MATERIAL_SCALAR_(double, GetTransparency, SetTransparency, transparency)
            VARO_MATERIAL_SCALAR_(double, GetShininess, SetShininess, shininess)
            VARO_MATERIAL_SCALAR_(bool, IsDiffuseTextureEnabled, SetDiffuseTextureEnabled, isDiffuseTextureEnabled)
            VARO_MATERIAL_VALUE_(std::wstring, GetDiffuseTextureFilePath, SetDiffuseTextureFilePath,
                                 diffuseTextureFilePath)
            VARO_MATERIAL_VALUE_(Vector2d, GetDiffuseTextureOffset, SetDiffuseTextureOffset, diffuseTextureOffset)
            VARO_MATERIAL_SCALAR_(double, GetDiffuseTextureRotation, SetDiffuseTextureRotation,
                                  diffuseTextureRotation)
            VARO_MATERIAL_VALUE_(Vector2d, GetDiffuseTextureScale, SetDiffuseTextureScale, diffuseTextureScale)
            VARO_MATERIAL_SCALAR_(bool, IsBumpTextureEnabled, SetBumpTextureEnabled, isBumpTextureEnabled)
            VARO_MATERIAL_VALUE_(std::wstring, GetBumpTextureFilePath, SetBumpTextureFilePath, bumpTextureFilePath)
            VARO_MATERIAL_SCALAR_(bool, IsTextureRepeated, SetTextureRepeated, isTextureRepeated)
            VARO_MATERIAL_SCALAR_(double, GetBumpDepth, SetBumpDepth, bumpDepth)
            VARO_MATERIAL_SCALAR_(bool, IsOpacityTextureEnabled, SetOpacityTextureEnabled, isOpacityTextureEnabled)
            VARO_MATERIAL_SCALAR_(bool, IsOpacityTextureInverted, SetOpacityTextureInverted, isOpacityTextureInverted)
            VARO_MATERIAL_VALUE_(std::wstring, GetOpacityTextureFilePath, SetOpacityTextureFilePath,
                                 opacityTextureFilePath)
            VARO_MATERIAL_VALUE_(Vector2d, GetOpacityTextureOffset, SetOpacityTextureOffset, opacityTextureOffset)
            VARO_MATERIAL_SCALAR_(double, GetOpacityTextureRotation, SetOpacityTextureRotation,
                                  opacityTextureRotation)
            VARO_MATERIAL_VALUE_(Vector2d, GetOpacityTextureScale, SetOpacityTextureScale, opacityTextureScale)

#undef VARO_MATERIAL_VALUE_
#undef VARO_MATERIAL_SCALAR_

        private:
            // The defaults of Create.
            struct Values
            {
                Color ambient = Color::Black;
                Color diffuse = Color::Black;
                Color specular = Color::Black;
                double transparency = 0.0;
                double shininess = 0.0;
                // The three textures start disabled with empty paths.
                bool isDiffuseTextureEnabled = false;
                std::wstring diffuseTextureFilePath;
                Vector2d diffuseTextureOffset;
                double diffuseTextureRotation = 0.0;
                // Scale starts at 1 in both directions, where a default such as the offset's would
                // not express an unscaled texture.
                Vector2d diffuseTextureScale = Vector2d(1.0, 1.0);
                bool isBumpTextureEnabled = false;
                std::wstring bumpTextureFilePath;
                // Unlike the other flags, this one starts as true.
                bool isTextureRepeated = true;
                // Starts above zero although the bump texture itself is off, so enabling the
                // texture later does not require setting a depth too.
                double bumpDepth = 0.01;
                bool isOpacityTextureEnabled = false;
                bool isOpacityTextureInverted = false;
                std::wstring opacityTextureFilePath;
                Vector2d opacityTextureOffset;
                double opacityTextureRotation = 0.0;
                Vector2d opacityTextureScale = Vector2d(1.0, 1.0);
            };
            // Being built from the initializers above, it makes a fresh object complete without a
            // call to Reset.
            Values m_values;
        };
    }

    IGraphicsMaterialData::~IGraphicsMaterialData() = default;

    // Returns an empty pointer instead of throwing when memory runs out. GraphicsMaterialRecord
    // relies on this function twice: its constructor copies the defaults from a new object, and
    // its GetData fills a new object with the stored values.
    OwnerPtr<IGraphicsMaterialData> IGraphicsMaterialData::Create()
    try
    {
        return OwnerPtr<IGraphicsMaterialData>(new GraphicsMaterialData());
    }
    catch (...)
    {
        VARO_DEBUG_WARN_OUT_OF_MEMORY();
        return {};
    }
}
