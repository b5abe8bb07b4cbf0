#pragma once

#include "Color.h"
#include "OwnerPtr.h"
#include "Vector2d.h"
#include "VaroModelExport.h"

#include <string>

namespace varo
{
    /// The appearance values of a graphics material: ambient, diffuse and specular colours,
    /// transparency, shininess, and a diffuse, a bump and an opacity texture with their placement.
    /// A material element holds one; callers make their own with Create.
    class VARO_MODEL_API IGraphicsMaterialData
    {
    public:
        /// Opaque black colours, no transparency or shininess, no textures (empty paths), offsets
        /// and rotations 0, texture scales (1, 1), textures repeated, bump depth 0.01. Empty, with a
        /// debug warning, when the memory runs out: check it before use.
        static OwnerPtr<IGraphicsMaterialData> Create();
        // Virtual because owners hold the object through this interface, and deleting it must run
        // the implementing class's destructor.
        virtual ~IGraphicsMaterialData();

        /// A copy, owned by the caller.
        virtual OwnerPtr<IGraphicsMaterialData> Clone() const = 0;

        /// Sets every value at once, in this order.
        virtual void Reset(const Color& ambient, const Color& diffuse, const Color& specular, double transparency,
                           double shininess, bool isDiffuseTextureEnabled, const std::wstring& diffuseTextureFilePath,
                           const Vector2d& diffuseTextureOffset, double diffuseTextureRotation,
                           const Vector2d& diffuseTextureScale, bool isBumpTextureEnabled,
                           const std::wstring& bumpTextureFilePath, bool isTextureRepeated, double bumpDepth,
                           bool isOpacityTextureEnabled, bool isOpacityTextureInverted,
                           const std::wstring& opacityTextureFilePath, const Vector2d& opacityTextureOffset,
                           double opacityTextureRotation, const Vector2d& opacityTextureScale) = 0;

        /// The ambient colour.
        virtual Color GetAmbient() const = 0;
        /// Sets the ambient colour.
        virtual void SetAmbient(const Color& color) = 0;
        /// The diffuse colour.
        virtual Color GetDiffuse() const = 0;
        /// Sets the diffuse colour.
        virtual void SetDiffuse(const Color& color) = 0;
        /// The specular (highlight) colour.
        virtual Color GetSpecular() const = 0;
        /// Sets the specular colour.
        virtual void SetSpecular(const Color& color) = 0;
        /// The transparency (0: opaque).
        virtual double GetTransparency() const = 0;
        /// Sets the transparency.
        virtual void SetTransparency(double transparency) = 0;
        /// The shininess.
        virtual double GetShininess() const = 0;
        /// Sets the shininess.
        virtual void SetShininess(double shininess) = 0;

        /// Whether the diffuse texture is drawn.
        virtual bool IsDiffuseTextureEnabled() const = 0;
        /// Sets whether the diffuse texture is drawn.
        virtual void SetDiffuseTextureEnabled(bool enabled) = 0;
        /// The diffuse texture file path.
        virtual std::wstring GetDiffuseTextureFilePath() const = 0;
        /// Sets the diffuse texture file path.
        virtual void SetDiffuseTextureFilePath(const std::wstring& path) = 0;
        /// The diffuse texture offset.
        virtual Vector2d GetDiffuseTextureOffset() const = 0;
        /// Sets the diffuse texture offset.
        virtual void SetDiffuseTextureOffset(const Vector2d& offset) = 0;
        /// The diffuse texture rotation.
        virtual double GetDiffuseTextureRotation() const = 0;
        /// Sets the diffuse texture rotation.
        virtual void SetDiffuseTextureRotation(double rotation) = 0;
        /// The diffuse texture scale.
        virtual Vector2d GetDiffuseTextureScale() const = 0;
        /// Sets the diffuse texture scale.
        virtual void SetDiffuseTextureScale(const Vector2d& scale) = 0;

        /// Whether the bump texture is drawn.
        virtual bool IsBumpTextureEnabled() const = 0;
        /// Sets whether the bump texture is drawn.
        virtual void SetBumpTextureEnabled(bool enabled) = 0;
        /// The bump texture file path.
        virtual std::wstring GetBumpTextureFilePath() const = 0;
        /// Sets the bump texture file path.
        virtual void SetBumpTextureFilePath(const std::wstring& path) = 0;
        /// Whether textures repeat across a face (true) or are drawn once.
        virtual bool IsTextureRepeated() const = 0;
        /// Sets whether textures repeat across a face.
        virtual void SetTextureRepeated(bool repeated) = 0;
        /// The bump depth.
        virtual double GetBumpDepth() const = 0;
        /// Sets the bump depth.
        virtual void SetBumpDepth(double depth) = 0;

        /// Whether the opacity texture is used.
        virtual bool IsOpacityTextureEnabled() const = 0;
        /// Sets whether the opacity texture is used.
        virtual void SetOpacityTextureEnabled(bool enabled) = 0;
        /// Whether the opacity texture is used inverted.
        virtual bool IsOpacityTextureInverted() const = 0;
        /// Sets whether the opacity texture is used inverted.
        virtual void SetOpacityTextureInverted(bool inverted) = 0;
        /// The opacity texture file path.
        virtual std::wstring GetOpacityTextureFilePath() const = 0;
        /// Sets the opacity texture file path.
        virtual void SetOpacityTextureFilePath(const std::wstring& path) = 0;
        /// The opacity texture offset.
        virtual Vector2d GetOpacityTextureOffset() const = 0;
        /// Sets the opacity texture offset.
        virtual void SetOpacityTextureOffset(const Vector2d& offset) = 0;
        /// The opacity texture rotation.
        virtual double GetOpacityTextureRotation() const = 0;
        /// Sets the opacity texture rotation.
        virtual void SetOpacityTextureRotation(double rotation) = 0;
        /// The opacity texture scale.
        virtual Vector2d GetOpacityTextureScale() const = 0;
        /// Sets the opacity texture scale.
        virtual void SetOpacityTextureScale(const Vector2d& scale) = 0;

    protected:
        IGraphicsMaterialData() = default;
        /// A copy of the other object.
        IGraphicsMaterialData(const IGraphicsMaterialData&) = default;
        /// Copies the content of the other object.
        IGraphicsMaterialData& operator=(const IGraphicsMaterialData&) = default;
    };
}
