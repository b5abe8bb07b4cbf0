/*
 * Keeps the display values of a graphics style in memory, together with an optional set of
 * validity flags. The factory functions at the end create the two private classes, which callers
 * reach only through their interfaces. Values enter one at a time through the generated setters or
 * all at once through Reset, and getters hand out copies. The flags are a separate object that is
 * cloned whenever it enters the style or the style is copied, so no two styles share one. Getters
 * and setters neither consult nor change the flags; reading them is left to the caller.
 */
#include "DevServiceMacros.h"
#include "IGraphicsStyleData.h"

#include <bitset>

namespace varo
{
    namespace
    {
        // Holds one flag for each value position, counted from 1 as the interface's callers see
        // them and stored from bit 0. Position 1 is therefore bit 0, and position kValueCount is
        // the last bit.
        class GraphicsStyleDataValiditySettings final : public IGraphicsStyleDataValiditySettings
        {
        public:
            // A bitset starts with all bits clear, so they are set here: a new object reports
            // every position as valid until told otherwise.
            GraphicsStyleDataValiditySettings() { m_valid.set(); }

            OwnerPtr<IGraphicsStyleDataValiditySettings> Clone() const override
            {
                // The flags are plain bits held by value, so the implicit copy constructor yields
                // a fully independent object.
                return OwnerPtr<IGraphicsStyleDataValiditySettings>(new GraphicsStyleDataValiditySettings(*this));
            }
            bool IsValueValid(int position) const override
            {
                // The range check has to come first: bitset::test throws for a bit out of range,
                // and position 0 would turn into a huge index once -1 is cast to size_t. A
                // position out of range is reported as not valid.
                return IsPosition(position) && m_valid.test(static_cast<size_t>(position - 1));
            }
            bool SetValueValid(int position, bool valid) override
            {
                // The result tells whether the position exists, not what the flag now is: clearing
                // the flag of an existing position returns true, while an unknown position returns
                // false and changes nothing.
                if (!IsPosition(position))
                    return false;
                m_valid.set(static_cast<size_t>(position - 1), valid);
                return true;
            }

        private:
            // Both accessors go through this check, so the shift from positions to bits is made
            // only for numbers from 1 to kValueCount.
            static bool IsPosition(int position) { return position >= 1 && position <= kValueCount; }
            std::bitset<kValueCount> m_valid;
        };

        // Splits its state in two: m_values, which the language copies member by member, and
        // m_pValidity, an owned object behind an interface that has to be cloned by hand. This
        // split is why the copy constructor is written out. A new display value needs a field in
        // Values and an accessor line, and also a parameter and an assignment in Reset if Reset is
        // to go on replacing everything.
        class GraphicsStyleData final : public IGraphicsStyleData
        {
        public:
            // Leaves the values at the initializers in Values and the validity settings null,
            // which is the state Create hands out.
            GraphicsStyleData() = default;
            // The values are copied as one struct, so a field added to Values is covered without a
            // change here. The validity settings are cloned, because two styles owning the same
            // object would each destroy it; a style without settings gives a copy without
            // settings.
            GraphicsStyleData(const GraphicsStyleData& other)
                : IGraphicsStyleData(other), m_values(other.m_values),
                  m_pValidity(other.m_pValidity ? other.m_pValidity->Clone() : nullptr)
            {
            }
            // Existing styles are not overwritten by assignment; a copy is made with Clone, and an
            // existing style is refilled with Reset.
            GraphicsStyleData& operator=(const GraphicsStyleData&) = delete;

            OwnerPtr<IGraphicsStyleData> Clone() const override
            {
                return OwnerPtr<IGraphicsStyleData>(new GraphicsStyleData(*this));
            }

            // Replaces every field of Values and the validity settings, so nothing from before the
            // call remains. Many neighbouring parameters have the same type or convert to each
            // other, such as a hatch's scale and rotation, so two swapped arguments compile
            // without complaint; callers have to follow the order exactly.
            void Reset(const Color& color, double transparency, const Color& projectionLineColor,
                       double projectionLineWidth, const std::wstring& projectionLineTypeName,
                       const Color& sectionLineColor, double sectionLineWidth, const std::wstring& sectionLineTypeName,
                       const Color& projectionFaceHatchColor, const std::wstring& projectionFaceHatchPattern,
                       double projectionFaceHatchScale, double projectionFaceHatchRotation,
                       const Color& sectionFaceHatchColor, const std::wstring& sectionFaceHatchPattern,
                       double sectionFaceHatchScale, double sectionFaceHatchRotation,
                       LineWidthMode projectionLineWidthMode, LineWidthMode sectionLineWidthMode,
                       double projectionLineTypeScale, double sectionLineTypeScale,
                       double projectionFaceHatchLineWidth, SmartColorMode projectionLineSmartColorMode,
                       SmartColorMode sectionLineSmartColorMode, SmartColorMode projectionFaceHatchSmartColorMode,
                       bool isProjectionLineColorAlphaEnabled, SmartColorMode sectionFaceHatchSmartColorMode,
                       SmartColorMode colorSmartColorMode, const Color& hiddenLineColor, double hiddenLineWidth,
                       const std::wstring& hiddenLineTypeName, LineWidthMode hiddenLineWidthMode,
                       double hiddenLineTypeScale, SmartColorMode hiddenLineSmartColorMode,
                       const Color& sectionFaceBackgroundColor, SmartColorMode sectionFaceBackgroundSmartColorMode,
                       const IGraphicsStyleDataValiditySettings* validitySettings, int projectionLineDisplayPriority,
                       int sectionLineDisplayPriority, int hiddenLineDisplayPriority,
                       int projectionFaceHatchDisplayPriority, int sectionFaceHatchDisplayPriority,
                       int faceDisplayPriority) override
            {
                // The assignments below run in the order of the parameter list, which makes a
                // forgotten or crossed value easy to spot. They take the arguments as given, with
                // no range check, so limits on widths, scales or transparency are up to the
                // caller.
                Values& v = m_values;
                v.color = color;
                v.transparency = transparency;
                v.projectionLineColor = projectionLineColor;
                v.projectionLineWidth = projectionLineWidth;
                v.projectionLineTypeName = projectionLineTypeName;
                v.sectionLineColor = sectionLineColor;
                v.sectionLineWidth = sectionLineWidth;
                v.sectionLineTypeName = sectionLineTypeName;
                v.projectionFaceHatchColor = projectionFaceHatchColor;
                v.projectionFaceHatchPattern = projectionFaceHatchPattern;
                v.projectionFaceHatchScale = projectionFaceHatchScale;
                v.projectionFaceHatchRotation = projectionFaceHatchRotation;
                v.sectionFaceHatchColor = sectionFaceHatchColor;
                v.sectionFaceHatchPattern = sectionFaceHatchPattern;
                v.sectionFaceHatchScale = sectionFaceHatchScale;
                v.sectionFaceHatchRotation = sectionFaceHatchRotation;
                v.projectionLineWidthMode = projectionLineWidthMode;
                v.sectionLineWidthMode = sectionLineWidthMode;
                v.projectionLineTypeScale = projectionLineTypeScale;
                v.sectionLineTypeScale = sectionLineTypeScale;
                // The projection hatch has a line width of its own; there is no matching parameter
                // or field for the section hatch.
                v.projectionFaceHatchLineWidth = projectionFaceHatchLineWidth;
                v.projectionLineSmartColorMode = projectionLineSmartColorMode;
                v.sectionLineSmartColorMode = sectionLineSmartColorMode;
                v.projectionFaceHatchSmartColorMode = projectionFaceHatchSmartColorMode;
                v.isProjectionLineColorAlphaEnabled = isProjectionLineColorAlphaEnabled;
                v.sectionFaceHatchSmartColorMode = sectionFaceHatchSmartColorMode;
                v.colorSmartColorMode = colorSmartColorMode;
                v.hiddenLineColor = hiddenLineColor;
                v.hiddenLineWidth = hiddenLineWidth;
                v.hiddenLineTypeName = hiddenLineTypeName;
                v.hiddenLineWidthMode = hiddenLineWidthMode;
                v.hiddenLineTypeScale = hiddenLineTypeScale;
                v.hiddenLineSmartColorMode = hiddenLineSmartColorMode;
                v.sectionFaceBackgroundColor = sectionFaceBackgroundColor;
                v.sectionFaceBackgroundSmartColorMode = sectionFaceBackgroundSmartColorMode;
                // The caller keeps its object, and later changes to it do not reach this style.
                // Null removes the settings. The clone is made before the old object is replaced,
                // so a style's own settings, obtained from GetValiditySettings, may be passed in.
                // A pointer obtained earlier from that method must not be used after this line.
                m_pValidity = validitySettings ? validitySettings->Clone() : nullptr;
                v.projectionLineDisplayPriority = projectionLineDisplayPriority;
                v.sectionLineDisplayPriority = sectionLineDisplayPriority;
                v.hiddenLineDisplayPriority = hiddenLineDisplayPriority;
                v.projectionFaceHatchDisplayPriority = projectionFaceHatchDisplayPriority;
                v.sectionFaceHatchDisplayPriority = sectionFaceHatchDisplayPriority;
                v.faceDisplayPriority = faceDisplayPriority;
            }

// Generates a getter and setter pair for one field of m_values, for types that are costly to copy:
// the setter takes a const reference, while the getter returns a copy that later setters do not
// alter. Both functions are overrides, so a type or name that differs from the interface fails to
// compile.
#define VARO_STYLE_VALUE_(Type, Getter, Setter, member)                                                    \
    Type Getter() const override { return m_values.member; }                                               \
    void Setter(const Type& value) override { m_values.member = value; }
// The same pair with the setter's argument passed by value. Despite its name it serves double,
// bool and int as well as the enumerations. Choosing between the two macros is not a matter of
// taste: the parameter form has to match the interface's declaration, or override is rejected.
#define VARO_STYLE_ENUM_(Type, Getter, Setter, member)                                                     \
    Type Getter() const override { return m_values.member; }                                               \
    void Setter(Type value) override { m_values.member = value; }

            // Each line below binds one getter and one setter to one field. The compiler checks
            // the function names against the interface but not the field, so a line naming another
            // field of the same type would still compile and quietly read and write the wrong
            // value. The macros are undefined after the last line to keep them out of the rest of
            // the source.
            VARO_STYLE_VALUE_(Color, GetColor, SetColor, color)
            VARO_STYLE_ENUM_(double, GetTransparency, SetTransparency, transparency)
            VARO_STYLE_ENUM_(SmartColorMode, GetColorSmartColorMode, SetColorSmartColorMode, colorSmartColorMode)

            VARO_STYLE_VALUE_(Color, GetProjectionLineColor, SetProjectionLineColor, projectionLineColor)
            VARO_STYLE_ENUM_(bool, IsProjectionLineColorAlphaEnabled, SetProjectionLineColorAlphaEnabled,
                             isProjectionLineColorAlphaEnabled)
            VARO_STYLE_ENUM_(double, GetProjectionLineWidth, SetProjectionLineWidth, projectionLineWidth)
            VARO_STYLE_ENUM_(LineWidthMode, GetProjectionLineWidthMode, SetProjectionLineWidthMode,
                             projectionLineWidthMode)
            VARO_STYLE_VALUE_(std::wstring, GetProjectionLineTypeName, SetProjectionLineTypeName,
                              projectionLineTypeName)
            VARO_STYLE_ENUM_(double, GetProjectionLineTypeScale, SetProjectionLineTypeScale, projectionLineTypeScale)
            VARO_STYLE_ENUM_(SmartColorMode, GetProjectionLineSmartColorMode, SetProjectionLineSmartColorMode,
                             projectionLineSmartColorMode)

            VARO_STYLE_VALUE_(Color, GetSectionLineColor, SetSectionLineColor, sectionLineColor)
            VARO_STYLE_ENUM_(double, GetSectionLineWidth, SetSectionLineWidth, sectionLineWidth)
            VARO_STYLE_ENUM_(LineWidthMode, GetSectionLineWidthMode, SetSectionLineWidthMode, sectionLineWidthMode)
            VARO_STYLE_VALUE_(std::wstring, GetSectionLineTypeName, SetSectionLineTypeName, sectionLineTypeName)
            VARO_STYLE_ENUM_(double, GetSectionLineTypeScale, SetSectionLineTypeScale, sectionLineTypeScale)
            VARO_STYLE_ENUM_(SmartColorMode, GetSectionLineSmartColorMode, SetSectionLineSmartColorMode,
                             sectionLineSmartColorMode)

            VARO_STYLE_VALUE_(Color, GetHiddenLineColor, SetHiddenLineColor, hiddenLineColor)
            VARO_STYLE_ENUM_(double, GetHiddenLineWidth, SetHiddenLineWidth, hiddenLineWidth)
            VARO_STYLE_ENUM_(LineWidthMode, GetHiddenLineWidthMode, SetHiddenLineWidthMode, hiddenLineWidthMode)
            VARO_STYLE_VALUE_(std::wstring, GetHiddenLineTypeName, SetHiddenLineTypeName, hiddenLineTypeName)
            VARO_STYLE_ENUM_(double, GetHiddenLineTypeScale, SetHiddenLineTypeScale, hiddenLineTypeScale)
            VARO_STYLE_ENUM_(SmartColorMode, GetHiddenLineSmartColorMode, SetHiddenLineSmartColorMode,
                             hiddenLineSmartColorMode)

            VARO_STYLE_VALUE_(Color, GetProjectionFaceHatchColor, SetProjectionFaceHatchColor, projectionFaceHatchColor)
            VARO_STYLE_VALUE_(std::wstring, GetProjectionFaceHatchPattern, SetProjectionFaceHatchPattern,
                              projectionFaceHatchPattern)
            VARO_STYLE_ENUM_(double, GetProjectionFaceHatchScale, SetProjectionFaceHatchScale, projectionFaceHatchScale)
            VARO_STYLE_ENUM_(double, GetProjectionFaceHatchRotation, SetProjectionFaceHatchRotation,
                             projectionFaceHatchRotation)
            VARO_STYLE_ENUM_(double, GetProjectionFaceHatchLineWidth, SetProjectionFaceHatchLineWidth,
                             projectionFaceHatchLineWidth)
            VARO_STYLE_ENUM_(SmartColorMode, GetProjectionFaceHatchSmartColorMode,
                             SetProjectionFaceHatchSmartColorMode, projectionFaceHatchSmartColorMode)

            VARO_STYLE_VALUE_(Color, GetSectionFaceHatchColor, SetSectionFaceHatchColor, sectionFaceHatchColor)
            VARO_STYLE_VALUE_(std::wstring, GetSectionFaceHatchPattern, SetSectionFaceHatchPattern,
                              sectionFaceHatchPattern)
            VARO_STYLE_ENUM_(double, GetSectionFaceHatchScale, SetSectionFaceHatchScale, sectionFaceHatchScale)
            VARO_STYLE_ENUM_(double, GetSectionFaceHatchRotation, SetSectionFaceHatchRotation,
                             sectionFaceHatchRotation)
            VARO_STYLE_ENUM_(SmartColorMode, GetSectionFaceHatchSmartColorMode, SetSectionFaceHatchSmartColorMode,
                             sectionFaceHatchSmartColorMode)
            VARO_STYLE_VALUE_(Color, GetSectionFaceBackgroundColor, SetSectionFaceBackgroundColor,
                              sectionFaceBackgroundColor)
            VARO_STYLE_ENUM_(SmartColorMode, GetSectionFaceBackgroundSmartColorMode,
                             SetSectionFaceBackgroundSmartColorMode, sectionFaceBackgroundSmartColorMode)

            VARO_STYLE_ENUM_(int, GetProjectionLineDisplayPriority, SetProjectionLineDisplayPriority,
                             projectionLineDisplayPriority)
            VARO_STYLE_ENUM_(int, GetSectionLineDisplayPriority, SetSectionLineDisplayPriority,
                             sectionLineDisplayPriority)
            VARO_STYLE_ENUM_(int, GetHiddenLineDisplayPriority, SetHiddenLineDisplayPriority,
                             hiddenLineDisplayPriority)
            VARO_STYLE_ENUM_(int, GetProjectionFaceHatchDisplayPriority, SetProjectionFaceHatchDisplayPriority,
                             projectionFaceHatchDisplayPriority)
            VARO_STYLE_ENUM_(int, GetSectionFaceHatchDisplayPriority, SetSectionFaceHatchDisplayPriority,
                             sectionFaceHatchDisplayPriority)
            VARO_STYLE_ENUM_(int, GetFaceDisplayPriority, SetFaceDisplayPriority, faceDisplayPriority)

#undef VARO_STYLE_VALUE_
#undef VARO_STYLE_ENUM_

            const IGraphicsStyleDataValiditySettings* GetValiditySettings() const override { return m_pValidity.get(); }

        private:
            // The defaults of Create.
            struct Values
            {
                // These initializers are the only place where defaults are set. Reset does not
                // fall back on them: it takes every value from its arguments.
                Color color = Color::Black;
                double transparency = 0.0;
                SmartColorMode colorSmartColorMode = SmartColorMode::Disabled;
                Color projectionLineColor = Color::Black;
                bool isProjectionLineColorAlphaEnabled = false;
                // The width is only a number and the mode beside it gives the unit, so the default
                // is a line one pixel wide. SetProjectionLineWidth leaves the mode alone; a change
                // of unit takes a second call.
                double projectionLineWidth = 1.0;
                LineWidthMode projectionLineWidthMode = LineWidthMode::Pixel;
                // Without an initializer the name starts as an empty string, as do the section
                // line type name and both hatch patterns.
                std::wstring projectionLineTypeName;
                double projectionLineTypeScale = 1.0;
                SmartColorMode projectionLineSmartColorMode = SmartColorMode::Disabled;
                Color sectionLineColor = Color::Black;
                // Section lines start with the same values as projection lines but are stored
                // apart, so changing one kind leaves the other as it was.
                double sectionLineWidth = 1.0;
                LineWidthMode sectionLineWidthMode = LineWidthMode::Pixel;
                std::wstring sectionLineTypeName;
                double sectionLineTypeScale = 1.0;
                SmartColorMode sectionLineSmartColorMode = SmartColorMode::Disabled;
                Color hiddenLineColor = Color::Black;
                double hiddenLineWidth = 1.0;
                LineWidthMode hiddenLineWidthMode = LineWidthMode::Pixel;
                // The one name with a default text. A hidden line therefore differs from the
                // projection and section lines in a new style, although its colour, width and
                // scale are the same as theirs.
                std::wstring hiddenLineTypeName = L"DASHED";
                double hiddenLineTypeScale = 1.0;
                SmartColorMode hiddenLineSmartColorMode = SmartColorMode::Disabled;
                Color projectionFaceHatchColor = Color::Black;
                std::wstring projectionFaceHatchPattern;
                // Scale 1.0 and rotation 0.0 are the neutral values, leaving a pattern at its own
                // size and direction.
                double projectionFaceHatchScale = 1.0;
                double projectionFaceHatchRotation = 0.0;
                double projectionFaceHatchLineWidth = 1.0;
                SmartColorMode projectionFaceHatchSmartColorMode = SmartColorMode::Disabled;
                Color sectionFaceHatchColor = Color::Black;
                std::wstring sectionFaceHatchPattern;
                double sectionFaceHatchScale = 1.0;
                double sectionFaceHatchRotation = 0.0;
                SmartColorMode sectionFaceHatchSmartColorMode = SmartColorMode::Disabled;
                // The only colour that does not start black: with a black background, the section
                // hatch, black by default as well, could not be told from it.
                Color sectionFaceBackgroundColor = Color::Gray;
                SmartColorMode sectionFaceBackgroundSmartColorMode = SmartColorMode::Disabled;
                // All six priorities start equal, so a new style ranks none of its parts above
                // another until a caller sets different numbers.
                int projectionLineDisplayPriority = 0;
                int sectionLineDisplayPriority = 0;
                int hiddenLineDisplayPriority = 0;
                int projectionFaceHatchDisplayPriority = 0;
                int sectionFaceHatchDisplayPriority = 0;
                int faceDisplayPriority = 0;
            };
            Values m_values;
            // Null in a new style and after a Reset without settings, so callers of
            // GetValiditySettings have to expect null. The pointer they get stays owned by this
            // style and ends with it or with the next Reset. As it is const, the flags are changed
            // by preparing a settings object and passing it to Reset.
            OwnerPtr<IGraphicsStyleDataValiditySettings> m_pValidity;
        };
    }

    IGraphicsStyleDataValiditySettings::~IGraphicsStyleDataValiditySettings() = default;

    // The function try block covers the whole body. Whatever is thrown while the object is made
    // ends in a debug warning and a null pointer, so callers check the result instead of catching.
    // Clone has no such handler and lets an exception through.
    OwnerPtr<IGraphicsStyleDataValiditySettings> IGraphicsStyleDataValiditySettings::Create()
    try
    {
        return OwnerPtr<IGraphicsStyleDataValiditySettings>(new GraphicsStyleDataValiditySettings());
    }
    catch (...)
    {
        VARO_DEBUG_WARN_OUT_OF_MEMORY();
        return {};
    }

    // The destructor has its definition here, apart from the class, and runs as the base part
    // whenever a GraphicsStyleData is destroyed.
    IGraphicsStyleData::~IGraphicsStyleData() = default;

    // The new style carries the defaults of Values and no validity settings. Null comes back when
    // it could not be created, by the same handling as for the settings object above.
    OwnerPtr<IGraphicsStyleData> IGraphicsStyleData::Create()
    try
    {
        return OwnerPtr<IGraphicsStyleData>(new GraphicsStyleData());
    }
    catch (...)
    {
        VARO_DEBUG_WARN_OUT_OF_MEMORY();
        return {};
    }
}
