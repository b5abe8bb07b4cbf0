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
        /// and rotations 0, texture scales (1, 1), textures repeated, bump depth 0.01.
        static OwnerPtr<IGraphicsMaterialData> Create();
        virtual ~IGraphicsMaterialData();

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

        virtual Color GetAmbient() const = 0;
        virtual void SetAmbient(const Color& color) = 0;
        virtual Color GetDiffuse() const = 0;
        virtual void SetDiffuse(const Color& color) = 0;
        virtual Color GetSpecular() const = 0;
        virtual void SetSpecular(const Color& color) = 0;
        virtual double GetTransparency() const = 0;
        virtual void SetTransparency(double transparency) = 0;
        virtual double GetShininess() const = 0;
        virtual void SetShininess(double shininess) = 0;

        virtual bool IsDiffuseTextureEnabled() const = 0;
        virtual void SetDiffuseTextureEnabled(bool enabled) = 0;
        virtual std::wstring GetDiffuseTextureFilePath() const = 0;
        virtual void SetDiffuseTextureFilePath(const std::wstring& path) = 0;
        virtual Vector2d GetDiffuseTextureOffset() const = 0;
        virtual void SetDiffuseTextureOffset(const Vector2d& offset) = 0;
        virtual double GetDiffuseTextureRotation() const = 0;
        virtual void SetDiffuseTextureRotation(double rotation) = 0;
        virtual Vector2d GetDiffuseTextureScale() const = 0;
        virtual void SetDiffuseTextureScale(const Vector2d& scale) = 0;

        virtual bool IsBumpTextureEnabled() const = 0;
        virtual void SetBumpTextureEnabled(bool enabled) = 0;
        virtual std::wstring GetBumpTextureFilePath() const = 0;
        virtual void SetBumpTextureFilePath(const std::wstring& path) = 0;
        /// Whether textures repeat across a face (true) or are drawn once.
        virtual bool IsTextureRepeated() const = 0;
        virtual void SetTextureRepeated(bool repeated) = 0;
        virtual double GetBumpDepth() const = 0;
        virtual void SetBumpDepth(double depth) = 0;

        virtual bool IsOpacityTextureEnabled() const = 0;
        virtual void SetOpacityTextureEnabled(bool enabled) = 0;
        virtual bool IsOpacityTextureInverted() const = 0;
        virtual void SetOpacityTextureInverted(bool inverted) = 0;
        virtual std::wstring GetOpacityTextureFilePath() const = 0;
        virtual void SetOpacityTextureFilePath(const std::wstring& path) = 0;
        virtual Vector2d GetOpacityTextureOffset() const = 0;
        virtual void SetOpacityTextureOffset(const Vector2d& offset) = 0;
        virtual double GetOpacityTextureRotation() const = 0;
        virtual void SetOpacityTextureRotation(double rotation) = 0;
        virtual Vector2d GetOpacityTextureScale() const = 0;
        virtual void SetOpacityTextureScale(const Vector2d& scale) = 0;

    protected:
        IGraphicsMaterialData() = default;
        IGraphicsMaterialData(const IGraphicsMaterialData&) = default;
        IGraphicsMaterialData& operator=(const IGraphicsMaterialData&) = default;
    };
}
