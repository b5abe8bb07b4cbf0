// Style and material infos: the two construction paths of the style info with their exact
// defaults and notices, construction from platform data, and the conversions back to data.

#include "ChangeRecorder.h"
#include "InplaceEditPayloadFixtures.h"
#include "InplaceEditSharedContent.h"
#include "Made.h"
#include "NdbClassSchemaLibraryOfCode.h"
#include "ReportRecorder.h"

#include <gtest/gtest.h>

namespace varo::test
{
    namespace
    {
        using StyleInfo = InplaceEditSharedGraphicsStyleInfo;
        using MaterialInfo = InplaceEditSharedGraphicsMaterialInfo;
        // Shared default for the six style colours and for the ambient, diffuse and specular
        // colours of a material.
        const Color kBlack = Color::FromUInt32(0xFF000000u);

        // These short readers fetch a stored property by its name, so the tests can look at values
        // without a getter on the info. A renamed property therefore breaks the tests at run time
        // and not at compile time.
        bool Flag(const NdbObject& o, const wchar_t* name) { return PropertyOf<Bool>(o, name); }
        double Real(const NdbObject& o, const wchar_t* name) { return PropertyOf<double>(o, name); }
        // Returns a reference where its neighbours return values, so the info has to outlive the
        // result.
        const std::wstring& Text(const NdbObject& o, const wchar_t* name) { return PropertyOf<std::wstring>(o, name); }
        Color Colour(const NdbObject& o, const wchar_t* name) { return PropertyOf<Color>(o, name); }
        SmartColorMode Smart(const NdbObject& o, const wchar_t* name) { return PropertyOf<SmartColorMode>(o, name); }

        // Black on both construction paths, so this list is shared by the default check and the
        // null data check.
        const wchar_t* const kColours[] = {L"Color", L"ProjectionLineColor", L"SectionLineColor", L"HiddenLineColor",
                                           L"ProjectionFaceHatchColor", L"SectionFaceHatchColor"};
        // Tells the two paths apart: these flags are true after default construction and false
        // after construction from null data.
        const wchar_t* const kPixelFlags[] = {L"IsProjectionLineWidthModePixel", L"IsSectionLineWidthModePixel",
                                              L"IsHiddenLineWidthModePixel"};
        // The default constructor sets these to 1, while null data leaves them at 0. A new scale
        // property with a default of 1 belongs in this list so that both tests cover it.
        const wchar_t* const kScalesOfOne[] = {L"ProjectionFaceHatchLineWidth", L"ProjectionLineTypeScale",
                                               L"SectionLineTypeScale", L"HiddenLineTypeScale"};
        // Zero is the expected value here after default construction. Put together, the lists and
        // the single checks in the helper below cover 31 values.
        const wchar_t* const kZeros[] = {L"Transparency", L"ProjectionLineWidth", L"SectionLineWidth",
                                         L"HiddenLineWidth", L"ProjectionFaceHatchScale",
                                         L"ProjectionFaceHatchRotation", L"SectionFaceHatchScale",
                                         L"SectionFaceHatchRotation"};
        // The three modes start out alike but differ later: the hidden line mode is taken from
        // platform data, the other two are not.
        const wchar_t* const kSmartModes[] = {L"ProjectionLineColorSmart", L"SectionLineColorSmart",
                                              L"HiddenLineColorSmart"};

        // Describes the state after default construction or creation by class id. It does not fit
        // an info made from null data, where the flags, the scales and the hidden line type
        // differ. The property name is streamed into each loop check, since the failing line alone
        // would not tell which property was wrong.
        void ExpectDefaultStyleInfo(const StyleInfo& info)
        {
            EXPECT_EQ(info.GetStyleId(), ElementId(-1));
            for (const wchar_t* name : kColours)
                EXPECT_EQ(Colour(info, name), kBlack) << Narrow(name);
            for (const wchar_t* name : kPixelFlags)
                EXPECT_TRUE(Flag(info, name)) << Narrow(name);
            for (const wchar_t* name : kScalesOfOne)
                EXPECT_EQ(Real(info, name), 1.0) << Narrow(name);
            for (const wchar_t* name : kZeros)
                EXPECT_EQ(Real(info, name), 0.0) << Narrow(name);
            for (const wchar_t* name : kSmartModes)
                EXPECT_EQ(Smart(info, name), SmartColorMode::Disabled) << Narrow(name);
            EXPECT_FALSE(Flag(info, L"IsProjectionLineColorAlphaEnabled"));
            // The one line type name that does not start out empty; the names checked next do.
            EXPECT_EQ(Text(info, L"HiddenLineTypeName"), L"DASHED");
            for (const wchar_t* name : {L"ProjectionLineTypeName", L"SectionLineTypeName",
                                        L"ProjectionFaceHatchPattern", L"SectionFaceHatchPattern"})
                EXPECT_EQ(Text(info, name), L"") << Narrow(name);
        }
    }

    // ---- Style info ----

    TEST(InplaceEditSharedGraphicsStyleInfoTest, DefaultConstructionRunsInitializeObject)
    {
        // Has to be in place before the info is made, because the notices come from inside its
        // constructor.
        ChangeRecorder changes;
        const StyleInfo info;
        ExpectDefaultStyleInfo(info);
        // The helper checks 31 values but 18 writes are counted, so the others get their defaults
        // without a notice. Moving a default between the two groups changes this number even when
        // the values stay the same.
        EXPECT_EQ(changes.Notices(&info), ChangeRecorder::Writes(18));

        OwnerPtr<NdbObject> made = NdbClassSchemaLibraryOfCode::GetInstance()->CreateObject(StyleInfo::GetClassId());
        // Checks the type before the next line dereferences the same cast. A null result there
        // would end the test program and not just this test.
        ASSERT_NE(dynamic_cast<const StyleInfo*>(made.get()), nullptr);
        ExpectDefaultStyleInfo(*dynamic_cast<const StyleInfo*>(made.get()));
    }

    TEST(InplaceEditSharedGraphicsStyleInfoTest, NullDataKeepsOnlyTheFirstGroupOfDefaults)
    {
        ReportRecorder reports;
        ChangeRecorder changes;
        // Chooses the constructor that takes data, not the default one. It reports the null and
        // still yields a usable object, though one with fewer defaults set.
        const StyleInfo info(nullptr);
        EXPECT_EQ(reports.Warnings(), std::vector<std::wstring>{L"pStyleData参数为空"});
        // The warning comes without a single change notice, so what is set on this path is set
        // before and apart from the notifying writes.
        EXPECT_TRUE(changes.Notices(&info).empty());
        EXPECT_EQ(info.GetStyleId(), ElementId(-1));
        for (const wchar_t* name : kColours)
            EXPECT_EQ(Colour(info, name), kBlack) << Narrow(name);
        // False here but true after default construction, which shows that the later defaults are
        // not applied when the data is null. The same contrast holds for the scales, 0 against 1,
        // and for the hidden line type name, empty against DASHED.
        for (const wchar_t* name : kPixelFlags)
            EXPECT_FALSE(Flag(info, name)) << Narrow(name);
        for (const wchar_t* name : kScalesOfOne)
            EXPECT_EQ(Real(info, name), 0.0) << Narrow(name);
        EXPECT_EQ(Text(info, L"HiddenLineTypeName"), L"");
    }

    TEST(InplaceEditSharedGraphicsStyleInfoTest, ConstructionFromDataTakesTheTwentyEightValues)
    {
        OwnerPtr<IGraphicsStyleData> data = MakeStyleData(7);
        ChangeRecorder changes;
        const StyleInfo info(data.get());
        // One write for each value taken from the data. The 28 are the 31 values of the default
        // check less the style id and the two smart colour modes that are not read. The 18 default
        // writes are not added, so this constructor does not go through that path first.
        EXPECT_EQ(changes.Notices(&info), ChangeRecorder::Writes(28));

        const IGraphicsStyleData& d = *data;
        // Platform data carries no id, so the info keeps -1 until SetStyleId is called.
        EXPECT_EQ(info.GetStyleId(), ElementId(-1));
        EXPECT_EQ(Colour(info, L"Color"), d.GetColor());
        EXPECT_EQ(Real(info, L"Transparency"), d.GetTransparency());
        EXPECT_EQ(Colour(info, L"ProjectionLineColor"), d.GetProjectionLineColor());
        // Compared with a literal and not with the data, so this line depends on what
        // MakeStyleData(7) sets. The width mode flags and the hidden line mode below do the same.
        EXPECT_TRUE(Flag(info, L"IsProjectionLineColorAlphaEnabled"));
        EXPECT_EQ(Real(info, L"ProjectionLineWidth"), d.GetProjectionLineWidth());
        EXPECT_EQ(Text(info, L"ProjectionLineTypeName"), d.GetProjectionLineTypeName());
        EXPECT_EQ(Colour(info, L"SectionLineColor"), d.GetSectionLineColor());
        EXPECT_EQ(Real(info, L"SectionLineWidth"), d.GetSectionLineWidth());
        EXPECT_EQ(Text(info, L"SectionLineTypeName"), d.GetSectionLineTypeName());
        EXPECT_EQ(Colour(info, L"HiddenLineColor"), d.GetHiddenLineColor());
        EXPECT_EQ(Real(info, L"HiddenLineWidth"), d.GetHiddenLineWidth());
        EXPECT_EQ(Text(info, L"HiddenLineTypeName"), d.GetHiddenLineTypeName());
        EXPECT_EQ(Colour(info, L"ProjectionFaceHatchColor"), d.GetProjectionFaceHatchColor());
        EXPECT_EQ(Text(info, L"ProjectionFaceHatchPattern"), d.GetProjectionFaceHatchPattern());
        EXPECT_EQ(Real(info, L"ProjectionFaceHatchScale"), d.GetProjectionFaceHatchScale());
        EXPECT_EQ(Real(info, L"ProjectionFaceHatchRotation"), d.GetProjectionFaceHatchRotation());
        EXPECT_EQ(Colour(info, L"SectionFaceHatchColor"), d.GetSectionFaceHatchColor());
        EXPECT_EQ(Text(info, L"SectionFaceHatchPattern"), d.GetSectionFaceHatchPattern());
        EXPECT_EQ(Real(info, L"SectionFaceHatchScale"), d.GetSectionFaceHatchScale());
        EXPECT_EQ(Real(info, L"SectionFaceHatchRotation"), d.GetSectionFaceHatchRotation());
        EXPECT_EQ(Real(info, L"ProjectionFaceHatchLineWidth"), d.GetProjectionFaceHatchLineWidth());
        EXPECT_EQ(Real(info, L"ProjectionLineTypeScale"), d.GetProjectionLineTypeScale());
        EXPECT_EQ(Real(info, L"SectionLineTypeScale"), d.GetSectionLineTypeScale());
        EXPECT_EQ(Real(info, L"HiddenLineTypeScale"), d.GetHiddenLineTypeScale());
        // The info stores a width mode as a flag, with Pixel as true and World as false. The
        // middle one differs from its neighbours, so reading the section mode from either of them
        // would fail.
        EXPECT_FALSE(Flag(info, L"IsProjectionLineWidthModePixel")); // World
        EXPECT_TRUE(Flag(info, L"IsSectionLineWidthModePixel"));     // Pixel
        EXPECT_FALSE(Flag(info, L"IsHiddenLineWidthModePixel"));     // World
        // Smart is not the default of this property, so the value must have come from the data.
        EXPECT_EQ(Smart(info, L"HiddenLineColorSmart"), SmartColorMode::Smart);
        // The data's projection and section line smart colour modes are not read.
        EXPECT_EQ(Smart(info, L"ProjectionLineColorSmart"), SmartColorMode::Disabled);
        EXPECT_EQ(Smart(info, L"SectionLineColorSmart"), SmartColorMode::Disabled);
    }

    TEST(InplaceEditSharedGraphicsStyleInfoTest, DataToInfoToDataKeepsTheValuesAndFixesTheRest)
    {
        OwnerPtr<IGraphicsStyleData> data = MakeStyleData(3);
        StyleInfo info(data.get());
        // Set by hand after construction, because the constructor leaves it at -1.
        info.SetStyleId(ElementId(12));
        OwnerPtr<IGraphicsStyleData> back = Made(info.GetAsGraphicsStyleData());
        ASSERT_TRUE(back);
        const IGraphicsStyleData& a = *data;
        const IGraphicsStyleData& b = *back;

        // From here on the 28 values that the constructor reads are compared one by one, first
        // data against second. A value newly taken over by the info needs a line here as well as a
        // higher write count in the test above.
        EXPECT_EQ(b.GetColor(), a.GetColor());
        EXPECT_EQ(b.GetTransparency(), a.GetTransparency());
        EXPECT_EQ(b.GetProjectionLineColor(), a.GetProjectionLineColor());
        EXPECT_EQ(b.IsProjectionLineColorAlphaEnabled(), a.IsProjectionLineColorAlphaEnabled());
        EXPECT_EQ(b.GetProjectionLineWidth(), a.GetProjectionLineWidth());
        EXPECT_EQ(b.GetProjectionLineTypeName(), a.GetProjectionLineTypeName());
        EXPECT_EQ(b.GetSectionLineColor(), a.GetSectionLineColor());
        EXPECT_EQ(b.GetSectionLineWidth(), a.GetSectionLineWidth());
        EXPECT_EQ(b.GetSectionLineTypeName(), a.GetSectionLineTypeName());
        EXPECT_EQ(b.GetHiddenLineColor(), a.GetHiddenLineColor());
        EXPECT_EQ(b.GetHiddenLineWidth(), a.GetHiddenLineWidth());
        EXPECT_EQ(b.GetHiddenLineTypeName(), a.GetHiddenLineTypeName());
        EXPECT_EQ(b.GetProjectionFaceHatchColor(), a.GetProjectionFaceHatchColor());
        EXPECT_EQ(b.GetProjectionFaceHatchPattern(), a.GetProjectionFaceHatchPattern());
        EXPECT_EQ(b.GetProjectionFaceHatchScale(), a.GetProjectionFaceHatchScale());
        EXPECT_EQ(b.GetProjectionFaceHatchRotation(), a.GetProjectionFaceHatchRotation());
        EXPECT_EQ(b.GetSectionFaceHatchColor(), a.GetSectionFaceHatchColor());
        EXPECT_EQ(b.GetSectionFaceHatchPattern(), a.GetSectionFaceHatchPattern());
        EXPECT_EQ(b.GetSectionFaceHatchScale(), a.GetSectionFaceHatchScale());
        EXPECT_EQ(b.GetSectionFaceHatchRotation(), a.GetSectionFaceHatchRotation());
        EXPECT_EQ(b.GetProjectionFaceHatchLineWidth(), a.GetProjectionFaceHatchLineWidth());
        EXPECT_EQ(b.GetProjectionLineTypeScale(), a.GetProjectionLineTypeScale());
        EXPECT_EQ(b.GetSectionLineTypeScale(), a.GetSectionLineTypeScale());
        EXPECT_EQ(b.GetHiddenLineTypeScale(), a.GetHiddenLineTypeScale());
        // The width modes make the trip as flags: World becomes false and then World again, Pixel
        // becomes true and then Pixel again.
        EXPECT_EQ(b.GetProjectionLineWidthMode(), a.GetProjectionLineWidthMode());
        EXPECT_EQ(b.GetSectionLineWidthMode(), a.GetSectionLineWidthMode());
        EXPECT_EQ(b.GetHiddenLineWidthMode(), a.GetHiddenLineWidthMode());
        EXPECT_EQ(b.GetHiddenLineSmartColorMode(), a.GetHiddenLineSmartColorMode());

        // Everything else takes the fixed values of the conversion, whatever the first data held.
        for (SmartColorMode mode : {b.GetProjectionLineSmartColorMode(), b.GetSectionLineSmartColorMode(),
                                    b.GetProjectionFaceHatchSmartColorMode(), b.GetSectionFaceHatchSmartColorMode(),
                                    b.GetColorSmartColorMode(), b.GetSectionFaceBackgroundSmartColorMode()})
            EXPECT_EQ(mode, SmartColorMode::Disabled);
        // The background colour is not kept in the info, so the conversion supplies gray whatever
        // the source had. Such settings do not survive the round trip.
        EXPECT_EQ(b.GetSectionFaceBackgroundColor(), Color::Gray);
        // Validity settings are dropped as well: the converted data has none.
        EXPECT_EQ(b.GetValiditySettings(), nullptr);
        for (int priority : {b.GetProjectionLineDisplayPriority(), b.GetSectionLineDisplayPriority(),
                             b.GetHiddenLineDisplayPriority(), b.GetProjectionFaceHatchDisplayPriority(),
                             b.GetSectionFaceHatchDisplayPriority(), b.GetFaceDisplayPriority()})
            EXPECT_EQ(priority, 0);
    }

    TEST(InplaceEditSharedGraphicsStyleInfoTest, WidthModeWorldTravelsBothWays)
    {
        OwnerPtr<IGraphicsStyleData> data = Made(IGraphicsStyleData::Create());
        // Just the projection mode is changed; the section mode stays as Create made it. A mix-up
        // of the two flags would show up in the checks that follow.
        data->SetProjectionLineWidthMode(LineWidthMode::World);
        const StyleInfo info(data.get());
        EXPECT_FALSE(Flag(info, L"IsProjectionLineWidthModePixel"));
        // The untouched mode arrives as true, so new platform data starts with Pixel for section
        // lines.
        EXPECT_TRUE(Flag(info, L"IsSectionLineWidthModePixel"));
        OwnerPtr<IGraphicsStyleData> back = Made(info.GetAsGraphicsStyleData());
        EXPECT_EQ(back->GetProjectionLineWidthMode(), LineWidthMode::World);
        EXPECT_EQ(back->GetSectionLineWidthMode(), LineWidthMode::Pixel);
    }

    TEST(InplaceEditSharedGraphicsStyleInfoTest, CopiesAndMovesAreMemberwiseAndSilent)
    {
        // The data is a temporary and is gone after this line, so everything read from the info
        // later must be held by the info itself.
        StyleInfo info(MakeStyleData(5).get());
        info.SetStyleId(ElementId(77));
        // Taken before any copying, as the reference for both results below.
        const std::vector<char> stored = StoredBytes(info);

        ChangeRecorder changes;
        StyleInfo copy(info);
        StyleInfo assigned;
        // The default constructor of assigned sends its own notices, so they are dropped here. The
        // check for an empty list then covers the assignment and the move.
        changes.Clear();
        assigned = info;
        StyleInfo moved(std::move(copy));
        EXPECT_TRUE(changes.Entries().empty());
        EXPECT_EQ(StoredBytes(assigned), stored);
        // The source of the move was itself a copy, so equal bytes here confirm the copy
        // constructor too, including the style id of 77.
        EXPECT_EQ(StoredBytes(moved), stored);
        // Changes one object and reads another: the source keeps 77, so the assigned info does not
        // share its state.
        assigned.SetStyleId(ElementId(78));
        EXPECT_EQ(info.GetStyleId(), ElementId(77));
    }

    // ---- Material info ----

    TEST(InplaceEditSharedGraphicsMaterialInfoTest, DefaultsOfBothConstructionPaths)
    {
        ChangeRecorder changes;
        const MaterialInfo made;
        // The default constructor sends three writes although more fields are checked below, so
        // the remaining fields get their values without a notice.
        EXPECT_EQ(changes.Notices(&made), ChangeRecorder::Writes(3));

        ReportRecorder reports;
        const MaterialInfo fromNull(nullptr);
        EXPECT_EQ(reports.Warnings(), std::vector<std::wstring>{L"pMaterialData参数为空"});
        // Unlike style infos, a default material info and one made from null data end up with the
        // same values, so one loop serves both. The difference is that the null path also warns.
        for (const MaterialInfo* info : {&made, &fromNull})
        {
            EXPECT_EQ(info->GetMaterialId(), ElementId(-1));
            EXPECT_EQ(info->GetAmbient(), kBlack);
            EXPECT_EQ(info->GetDiffuse(), kBlack);
            EXPECT_EQ(info->GetSpecular(), kBlack);
            EXPECT_EQ(info->GetTransparency(), 0.0);
            EXPECT_EQ(info->GetShininess(), 0.0);
            EXPECT_EQ(info->GetDiffuseTexureRotation(), 0.0);
            EXPECT_FALSE(info->GetIsDiffuseTextureEnabled());
            EXPECT_EQ(info->GetDiffuseTextureFilePath(), L"");
            EXPECT_EQ(info->GetDiffuseTexureOffset(), Vector2d());
            // Scale defaults to the same Vector2d() as the offset, not to (1, 1). The converted
            // opacity scale in the next test is (1, 1), so the two must not be taken for one
            // default.
            EXPECT_EQ(info->GetDiffuseTexureScale(), Vector2d());
        }
    }

    TEST(InplaceEditSharedGraphicsMaterialInfoTest, DataToInfoToDataKeepsTheTenValuesAndFixesTheRest)
    {
        OwnerPtr<IGraphicsMaterialData> data = MakeMaterialData(4);
        ChangeRecorder changes;
        const MaterialInfo info(data.get());
        // One write for each of the ten values taken from the data, which are the ten compared
        // after the conversion. Taking over another value changes this number.
        EXPECT_EQ(changes.Notices(&info), ChangeRecorder::Writes(10));
        // As with styles, the data has no id, so it stays -1 until it is set separately.
        EXPECT_EQ(info.GetMaterialId(), ElementId(-1));

        OwnerPtr<IGraphicsMaterialData> back = Made(info.GetAsGraphicsMaterialData());
        ASSERT_TRUE(back);
        const IGraphicsMaterialData& a = *data;
        const IGraphicsMaterialData& b = *back;
        // Each of the ten values must come back as it went in, so the info may not round or
        // default any of them on the way.
        EXPECT_EQ(b.GetAmbient(), a.GetAmbient());
        EXPECT_EQ(b.GetDiffuse(), a.GetDiffuse());
        EXPECT_EQ(b.GetSpecular(), a.GetSpecular());
        EXPECT_EQ(b.GetTransparency(), a.GetTransparency());
        EXPECT_EQ(b.GetShininess(), a.GetShininess());
        EXPECT_EQ(b.IsDiffuseTextureEnabled(), a.IsDiffuseTextureEnabled());
        EXPECT_EQ(b.GetDiffuseTextureFilePath(), a.GetDiffuseTextureFilePath());
        EXPECT_EQ(b.GetDiffuseTextureOffset(), a.GetDiffuseTextureOffset());
        EXPECT_EQ(b.GetDiffuseTextureRotation(), a.GetDiffuseTextureRotation());
        EXPECT_EQ(b.GetDiffuseTextureScale(), a.GetDiffuseTextureScale());

        // From here on the values have no place in the info. The conversion fills them with
        // constants, so bump and opacity settings of the source material are not carried over.
        EXPECT_FALSE(b.IsBumpTextureEnabled());
        EXPECT_EQ(b.GetBumpTextureFilePath(), L"");
        // Of the three fixed switches for bump, repeat and opacity, repetition is the one that is
        // on.
        EXPECT_TRUE(b.IsTextureRepeated());
        // The bump depth is fixed at a small nonzero value even though the bump texture is off, so
        // it cannot be used to tell whether bump mapping applies.
        EXPECT_EQ(b.GetBumpDepth(), 0.01);
        EXPECT_FALSE(b.IsOpacityTextureEnabled());
        EXPECT_FALSE(b.IsOpacityTextureInverted());
        EXPECT_EQ(b.GetOpacityTextureFilePath(), L"");
        EXPECT_EQ(b.GetOpacityTextureOffset(), Vector2d(0, 0));
        EXPECT_EQ(b.GetOpacityTextureRotation(), 0.0);
        // The opacity texture gets no offset, no rotation and a scale of one in both directions,
        // although the texture itself is disabled and has an empty path.
        EXPECT_EQ(b.GetOpacityTextureScale(), Vector2d(1, 1));
    }
}
