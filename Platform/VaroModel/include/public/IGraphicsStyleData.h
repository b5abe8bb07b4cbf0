#pragma once

#include "Color.h"
#include "ModelEnums.h"
#include "OwnerPtr.h"
#include "VaroModelExport.h"

#include <string>

namespace varo
{
    /// Which values of a style data are in force. A value that is not in force leaves the value of
    /// the style it overrides (for example its category's) in effect. Values are named by their
    /// 1-based position among the parameters of IGraphicsStyleData::Reset (1 to 35).
    class VARO_MODEL_API IGraphicsStyleDataValiditySettings
    {
    public:
        static constexpr int kValueCount = 35;

        /// Every value in force.
        static OwnerPtr<IGraphicsStyleDataValiditySettings> Create();
        virtual ~IGraphicsStyleDataValiditySettings();

        virtual OwnerPtr<IGraphicsStyleDataValiditySettings> Clone() const = 0;
        /// False for a position outside 1 to kValueCount.
        virtual bool IsValueValid(int position) const = 0;
        /// False, and nothing changed, for a position outside 1 to kValueCount.
        virtual bool SetValueValid(int position, bool valid) = 0;
    };

    /// The appearance values of a graphics style: surface colour and transparency; colour, width, width
    /// mode, line type, line type scale and smart colour mode of projected, cut (section) and hidden
    /// lines; colour, pattern, scale, rotation and line width of projection and section face hatches;
    /// and display priorities. A style element holds one; callers make their own with Create.
    class VARO_MODEL_API IGraphicsStyleData
    {
    public:
        /// Opaque black colours except the section face background (Gray); no transparency; line
        /// widths, line type scales, hatch scales and the hatch line width 1.0; hatch rotations 0;
        /// line width modes Pixel; smart colour modes Disabled; projection line alpha not enabled;
        /// empty line types and patterns except the hidden line type "DASHED"; every value in force;
        /// display priorities 0.
        static OwnerPtr<IGraphicsStyleData> Create();
        virtual ~IGraphicsStyleData();

        virtual OwnerPtr<IGraphicsStyleData> Clone() const = 0;

        /// Sets every value at once, in this order. validitySettings is copied; null means every
        /// value is in force.
        virtual void Reset(const Color& color, double transparency, const Color& projectionLineColor,
                           double projectionLineWidth, const std::wstring& projectionLineTypeName,
                           const Color& sectionLineColor, double sectionLineWidth,
                           const std::wstring& sectionLineTypeName, const Color& projectionFaceHatchColor,
                           const std::wstring& projectionFaceHatchPattern, double projectionFaceHatchScale,
                           double projectionFaceHatchRotation, const Color& sectionFaceHatchColor,
                           const std::wstring& sectionFaceHatchPattern, double sectionFaceHatchScale,
                           double sectionFaceHatchRotation, LineWidthMode projectionLineWidthMode,
                           LineWidthMode sectionLineWidthMode, double projectionLineTypeScale,
                           double sectionLineTypeScale, double projectionFaceHatchLineWidth,
                           SmartColorMode projectionLineSmartColorMode, SmartColorMode sectionLineSmartColorMode,
                           SmartColorMode projectionFaceHatchSmartColorMode, bool isProjectionLineColorAlphaEnabled,
                           SmartColorMode sectionFaceHatchSmartColorMode, SmartColorMode colorSmartColorMode,
                           const Color& hiddenLineColor, double hiddenLineWidth,
                           const std::wstring& hiddenLineTypeName, LineWidthMode hiddenLineWidthMode,
                           double hiddenLineTypeScale, SmartColorMode hiddenLineSmartColorMode,
                           const Color& sectionFaceBackgroundColor,
                           SmartColorMode sectionFaceBackgroundSmartColorMode,
                           const IGraphicsStyleDataValiditySettings* validitySettings,
                           int projectionLineDisplayPriority, int sectionLineDisplayPriority,
                           int hiddenLineDisplayPriority, int projectionFaceHatchDisplayPriority,
                           int sectionFaceHatchDisplayPriority, int faceDisplayPriority) = 0;

        /// Surface.
        virtual Color GetColor() const = 0;
        virtual void SetColor(const Color& color) = 0;
        virtual double GetTransparency() const = 0;
        virtual void SetTransparency(double transparency) = 0;
        virtual SmartColorMode GetColorSmartColorMode() const = 0;
        virtual void SetColorSmartColorMode(SmartColorMode mode) = 0;

        /// Projected lines.
        virtual Color GetProjectionLineColor() const = 0;
        virtual void SetProjectionLineColor(const Color& color) = 0;
        /// Whether the alpha byte of the projection line colour is honoured when it is drawn.
        virtual bool IsProjectionLineColorAlphaEnabled() const = 0;
        virtual void SetProjectionLineColorAlphaEnabled(bool enabled) = 0;
        virtual double GetProjectionLineWidth() const = 0;
        virtual void SetProjectionLineWidth(double width) = 0;
        virtual LineWidthMode GetProjectionLineWidthMode() const = 0;
        virtual void SetProjectionLineWidthMode(LineWidthMode mode) = 0;
        virtual std::wstring GetProjectionLineTypeName() const = 0;
        virtual void SetProjectionLineTypeName(const std::wstring& name) = 0;
        virtual double GetProjectionLineTypeScale() const = 0;
        virtual void SetProjectionLineTypeScale(double scale) = 0;
        virtual SmartColorMode GetProjectionLineSmartColorMode() const = 0;
        virtual void SetProjectionLineSmartColorMode(SmartColorMode mode) = 0;

        /// Cut (section) lines.
        virtual Color GetSectionLineColor() const = 0;
        virtual void SetSectionLineColor(const Color& color) = 0;
        virtual double GetSectionLineWidth() const = 0;
        virtual void SetSectionLineWidth(double width) = 0;
        virtual LineWidthMode GetSectionLineWidthMode() const = 0;
        virtual void SetSectionLineWidthMode(LineWidthMode mode) = 0;
        virtual std::wstring GetSectionLineTypeName() const = 0;
        virtual void SetSectionLineTypeName(const std::wstring& name) = 0;
        virtual double GetSectionLineTypeScale() const = 0;
        virtual void SetSectionLineTypeScale(double scale) = 0;
        virtual SmartColorMode GetSectionLineSmartColorMode() const = 0;
        virtual void SetSectionLineSmartColorMode(SmartColorMode mode) = 0;

        /// Hidden lines.
        virtual Color GetHiddenLineColor() const = 0;
        virtual void SetHiddenLineColor(const Color& color) = 0;
        virtual double GetHiddenLineWidth() const = 0;
        virtual void SetHiddenLineWidth(double width) = 0;
        virtual LineWidthMode GetHiddenLineWidthMode() const = 0;
        virtual void SetHiddenLineWidthMode(LineWidthMode mode) = 0;
        virtual std::wstring GetHiddenLineTypeName() const = 0;
        virtual void SetHiddenLineTypeName(const std::wstring& name) = 0;
        virtual double GetHiddenLineTypeScale() const = 0;
        virtual void SetHiddenLineTypeScale(double scale) = 0;
        virtual SmartColorMode GetHiddenLineSmartColorMode() const = 0;
        virtual void SetHiddenLineSmartColorMode(SmartColorMode mode) = 0;

        /// Projection face hatch.
        virtual Color GetProjectionFaceHatchColor() const = 0;
        virtual void SetProjectionFaceHatchColor(const Color& color) = 0;
        virtual std::wstring GetProjectionFaceHatchPattern() const = 0;
        virtual void SetProjectionFaceHatchPattern(const std::wstring& pattern) = 0;
        virtual double GetProjectionFaceHatchScale() const = 0;
        virtual void SetProjectionFaceHatchScale(double scale) = 0;
        virtual double GetProjectionFaceHatchRotation() const = 0;
        virtual void SetProjectionFaceHatchRotation(double rotation) = 0;
        virtual double GetProjectionFaceHatchLineWidth() const = 0;
        virtual void SetProjectionFaceHatchLineWidth(double width) = 0;
        virtual SmartColorMode GetProjectionFaceHatchSmartColorMode() const = 0;
        virtual void SetProjectionFaceHatchSmartColorMode(SmartColorMode mode) = 0;

        /// Section face hatch and the background behind it.
        virtual Color GetSectionFaceHatchColor() const = 0;
        virtual void SetSectionFaceHatchColor(const Color& color) = 0;
        virtual std::wstring GetSectionFaceHatchPattern() const = 0;
        virtual void SetSectionFaceHatchPattern(const std::wstring& pattern) = 0;
        virtual double GetSectionFaceHatchScale() const = 0;
        virtual void SetSectionFaceHatchScale(double scale) = 0;
        virtual double GetSectionFaceHatchRotation() const = 0;
        virtual void SetSectionFaceHatchRotation(double rotation) = 0;
        virtual SmartColorMode GetSectionFaceHatchSmartColorMode() const = 0;
        virtual void SetSectionFaceHatchSmartColorMode(SmartColorMode mode) = 0;
        virtual Color GetSectionFaceBackgroundColor() const = 0;
        virtual void SetSectionFaceBackgroundColor(const Color& color) = 0;
        virtual SmartColorMode GetSectionFaceBackgroundSmartColorMode() const = 0;
        virtual void SetSectionFaceBackgroundSmartColorMode(SmartColorMode mode) = 0;

        /// Null when every value is in force.
        virtual const IGraphicsStyleDataValiditySettings* GetValiditySettings() const = 0;

        /// Drawing order among the style's parts; higher values are drawn on top.
        virtual int GetProjectionLineDisplayPriority() const = 0;
        virtual void SetProjectionLineDisplayPriority(int priority) = 0;
        virtual int GetSectionLineDisplayPriority() const = 0;
        virtual void SetSectionLineDisplayPriority(int priority) = 0;
        virtual int GetHiddenLineDisplayPriority() const = 0;
        virtual void SetHiddenLineDisplayPriority(int priority) = 0;
        virtual int GetProjectionFaceHatchDisplayPriority() const = 0;
        virtual void SetProjectionFaceHatchDisplayPriority(int priority) = 0;
        virtual int GetSectionFaceHatchDisplayPriority() const = 0;
        virtual void SetSectionFaceHatchDisplayPriority(int priority) = 0;
        virtual int GetFaceDisplayPriority() const = 0;
        virtual void SetFaceDisplayPriority(int priority) = 0;

    protected:
        IGraphicsStyleData() = default;
        IGraphicsStyleData(const IGraphicsStyleData&) = default;
        IGraphicsStyleData& operator=(const IGraphicsStyleData&) = default;
    };
}
