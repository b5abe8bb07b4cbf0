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
        /// The number of values a style data holds.
        static constexpr int kValueCount = 35;

        /// Every value in force. Empty, with a debug warning, when the memory runs out: check it
        /// before use.
        static OwnerPtr<IGraphicsStyleDataValiditySettings> Create();
        virtual ~IGraphicsStyleDataValiditySettings();

        /// A copy, owned by the caller.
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
        /// display priorities 0. Empty, with a debug warning, when the memory runs out: check it
        /// before use.
        static OwnerPtr<IGraphicsStyleData> Create();
        virtual ~IGraphicsStyleData();

        /// A copy, owned by the caller.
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

        /// \name Surface
        ///@{

        /// The surface colour.
        virtual Color GetColor() const = 0;
        /// Sets the surface colour.
        virtual void SetColor(const Color& color) = 0;
        /// The surface transparency (0: opaque).
        virtual double GetTransparency() const = 0;
        /// Sets the transparency.
        virtual void SetTransparency(double transparency) = 0;
        /// How the surface colour is adapted to the background.
        virtual SmartColorMode GetColorSmartColorMode() const = 0;
        /// Sets how the surface colour is adapted to the background.
        virtual void SetColorSmartColorMode(SmartColorMode mode) = 0;
        ///@}

        /// \name Projected lines
        ///@{

        /// The colour of projected lines.
        virtual Color GetProjectionLineColor() const = 0;
        /// Sets the projection line colour.
        virtual void SetProjectionLineColor(const Color& color) = 0;
        /// Whether the alpha byte of the projection line colour is honoured when it is drawn.
        virtual bool IsProjectionLineColorAlphaEnabled() const = 0;
        /// Sets the projection line color alpha enabled.
        virtual void SetProjectionLineColorAlphaEnabled(bool enabled) = 0;
        /// The projection line width.
        virtual double GetProjectionLineWidth() const = 0;
        /// Sets the projection line width.
        virtual void SetProjectionLineWidth(double width) = 0;
        /// The projection line width mode.
        virtual LineWidthMode GetProjectionLineWidthMode() const = 0;
        /// Sets the projection line width mode.
        virtual void SetProjectionLineWidthMode(LineWidthMode mode) = 0;
        /// The projection line type name.
        virtual std::wstring GetProjectionLineTypeName() const = 0;
        /// Sets the projection line type name.
        virtual void SetProjectionLineTypeName(const std::wstring& name) = 0;
        /// The projection line type scale.
        virtual double GetProjectionLineTypeScale() const = 0;
        /// Sets the projection line type scale.
        virtual void SetProjectionLineTypeScale(double scale) = 0;
        /// The projection line smart colour mode.
        virtual SmartColorMode GetProjectionLineSmartColorMode() const = 0;
        /// Sets the projection line smart colour mode.
        virtual void SetProjectionLineSmartColorMode(SmartColorMode mode) = 0;
        ///@}

        /// \name Cut (section) lines
        ///@{

        /// The colour of cut lines.
        virtual Color GetSectionLineColor() const = 0;
        /// Sets the section line colour.
        virtual void SetSectionLineColor(const Color& color) = 0;
        /// The section line width.
        virtual double GetSectionLineWidth() const = 0;
        /// Sets the section line width.
        virtual void SetSectionLineWidth(double width) = 0;
        /// The section line width mode.
        virtual LineWidthMode GetSectionLineWidthMode() const = 0;
        /// Sets the section line width mode.
        virtual void SetSectionLineWidthMode(LineWidthMode mode) = 0;
        /// The section line type name.
        virtual std::wstring GetSectionLineTypeName() const = 0;
        /// Sets the section line type name.
        virtual void SetSectionLineTypeName(const std::wstring& name) = 0;
        /// The section line type scale.
        virtual double GetSectionLineTypeScale() const = 0;
        /// Sets the section line type scale.
        virtual void SetSectionLineTypeScale(double scale) = 0;
        /// The section line smart colour mode.
        virtual SmartColorMode GetSectionLineSmartColorMode() const = 0;
        /// Sets the section line smart colour mode.
        virtual void SetSectionLineSmartColorMode(SmartColorMode mode) = 0;
        ///@}

        /// \name Hidden lines
        ///@{

        /// The colour of hidden lines.
        virtual Color GetHiddenLineColor() const = 0;
        /// Sets the hidden line colour.
        virtual void SetHiddenLineColor(const Color& color) = 0;
        /// The hidden line width.
        virtual double GetHiddenLineWidth() const = 0;
        /// Sets the hidden line width.
        virtual void SetHiddenLineWidth(double width) = 0;
        /// The hidden line width mode.
        virtual LineWidthMode GetHiddenLineWidthMode() const = 0;
        /// Sets the hidden line width mode.
        virtual void SetHiddenLineWidthMode(LineWidthMode mode) = 0;
        /// The hidden line type name.
        virtual std::wstring GetHiddenLineTypeName() const = 0;
        /// Sets the hidden line type name.
        virtual void SetHiddenLineTypeName(const std::wstring& name) = 0;
        /// The hidden line type scale.
        virtual double GetHiddenLineTypeScale() const = 0;
        /// Sets the hidden line type scale.
        virtual void SetHiddenLineTypeScale(double scale) = 0;
        /// The hidden line smart colour mode.
        virtual SmartColorMode GetHiddenLineSmartColorMode() const = 0;
        /// Sets the hidden line smart colour mode.
        virtual void SetHiddenLineSmartColorMode(SmartColorMode mode) = 0;
        ///@}

        /// \name Projection face hatch
        ///@{

        /// The colour of the projection face hatch.
        virtual Color GetProjectionFaceHatchColor() const = 0;
        /// Sets the projection face hatch colour.
        virtual void SetProjectionFaceHatchColor(const Color& color) = 0;
        /// The projection face hatch pattern.
        virtual std::wstring GetProjectionFaceHatchPattern() const = 0;
        /// Sets the projection face hatch pattern.
        virtual void SetProjectionFaceHatchPattern(const std::wstring& pattern) = 0;
        /// The projection face hatch scale.
        virtual double GetProjectionFaceHatchScale() const = 0;
        /// Sets the projection face hatch scale.
        virtual void SetProjectionFaceHatchScale(double scale) = 0;
        /// The projection face hatch rotation.
        virtual double GetProjectionFaceHatchRotation() const = 0;
        /// Sets the projection face hatch rotation.
        virtual void SetProjectionFaceHatchRotation(double rotation) = 0;
        /// The projection face hatch line width.
        virtual double GetProjectionFaceHatchLineWidth() const = 0;
        /// Sets the projection face hatch line width.
        virtual void SetProjectionFaceHatchLineWidth(double width) = 0;
        /// The projection face hatch smart colour mode.
        virtual SmartColorMode GetProjectionFaceHatchSmartColorMode() const = 0;
        /// Sets the projection face hatch smart colour mode.
        virtual void SetProjectionFaceHatchSmartColorMode(SmartColorMode mode) = 0;
        ///@}

        /// \name Section face hatch and the background behind it
        ///@{

        /// The colour of the section face hatch.
        virtual Color GetSectionFaceHatchColor() const = 0;
        /// Sets the section face hatch colour.
        virtual void SetSectionFaceHatchColor(const Color& color) = 0;
        /// The section face hatch pattern.
        virtual std::wstring GetSectionFaceHatchPattern() const = 0;
        /// Sets the section face hatch pattern.
        virtual void SetSectionFaceHatchPattern(const std::wstring& pattern) = 0;
        /// The section face hatch scale.
        virtual double GetSectionFaceHatchScale() const = 0;
        /// Sets the section face hatch scale.
        virtual void SetSectionFaceHatchScale(double scale) = 0;
        /// The section face hatch rotation.
        virtual double GetSectionFaceHatchRotation() const = 0;
        /// Sets the section face hatch rotation.
        virtual void SetSectionFaceHatchRotation(double rotation) = 0;
        /// The section face hatch smart colour mode.
        virtual SmartColorMode GetSectionFaceHatchSmartColorMode() const = 0;
        /// Sets the section face hatch smart colour mode.
        virtual void SetSectionFaceHatchSmartColorMode(SmartColorMode mode) = 0;
        /// The section face background colour.
        virtual Color GetSectionFaceBackgroundColor() const = 0;
        /// Sets the section face background colour.
        virtual void SetSectionFaceBackgroundColor(const Color& color) = 0;
        /// The section face background smart colour mode.
        virtual SmartColorMode GetSectionFaceBackgroundSmartColorMode() const = 0;
        /// Sets the section face background smart colour mode.
        virtual void SetSectionFaceBackgroundSmartColorMode(SmartColorMode mode) = 0;
        ///@}

        /// Null when every value is in force.
        virtual const IGraphicsStyleDataValiditySettings* GetValiditySettings() const = 0;

        /// \name Display priorities
        /// Drawing order among the style's parts; higher values are drawn on top.
        ///@{

        /// The display priority of projected lines.
        virtual int GetProjectionLineDisplayPriority() const = 0;
        /// Sets the projection line display priority.
        virtual void SetProjectionLineDisplayPriority(int priority) = 0;
        /// The section line display priority.
        virtual int GetSectionLineDisplayPriority() const = 0;
        /// Sets the section line display priority.
        virtual void SetSectionLineDisplayPriority(int priority) = 0;
        /// The hidden line display priority.
        virtual int GetHiddenLineDisplayPriority() const = 0;
        /// Sets the hidden line display priority.
        virtual void SetHiddenLineDisplayPriority(int priority) = 0;
        /// The projection face hatch display priority.
        virtual int GetProjectionFaceHatchDisplayPriority() const = 0;
        /// Sets the projection face hatch display priority.
        virtual void SetProjectionFaceHatchDisplayPriority(int priority) = 0;
        /// The section face hatch display priority.
        virtual int GetSectionFaceHatchDisplayPriority() const = 0;
        /// Sets the section face hatch display priority.
        virtual void SetSectionFaceHatchDisplayPriority(int priority) = 0;
        /// The face display priority.
        virtual int GetFaceDisplayPriority() const = 0;
        /// Sets the face display priority.
        virtual void SetFaceDisplayPriority(int priority) = 0;
        ///@}

    protected:
        IGraphicsStyleData() = default;
        /// A copy of the other object.
        IGraphicsStyleData(const IGraphicsStyleData&) = default;
        /// Copies the content of the other object.
        IGraphicsStyleData& operator=(const IGraphicsStyleData&) = default;
    };
}
