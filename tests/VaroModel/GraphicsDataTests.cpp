// Style and material data: Reset sets every value at its own position, Create's defaults, copies
// that share nothing.

#include "IGraphicsMaterialData.h"
#include "IGraphicsStyleData.h"
#include "Made.h"

#include <gtest/gtest.h>

namespace varo::test
{
    namespace
    {
        // Uses n for all four constructor arguments, so C(1) and C(3) differ in every channel and
        // a colour is known by its single number.
        Color C(uint8_t n) { return Color(n, n, n, n); }

        // Reset with a different value at every position, so a value landing in the wrong place
        // shows.
        void ResetDistinct(IGraphicsStyleData& data, const IGraphicsStyleDataValiditySettings* pValidity)
        {
            // Each numbered value equals its place in the argument list: C(1) is first, L"30"
            // thirtieth, 42 last. Enums and flags cannot carry a number, so they take values such
            // as World, Inverted and true, which differ from the Pixel, Disabled and false that
            // the defaults test reads. pValidity is the 36th argument. When Reset gains or moves a
            // parameter, renumber the values here and the expectations below together.
            data.Reset(C(1), 2.0, C(3), 4.0, L"5", C(6), 7.0, L"8", C(9), L"10", 11.0, 12.0, C(13), L"14", 15.0, 16.0,
                       LineWidthMode::World, LineWidthMode::World, 19.0, 20.0, 21.0, SmartColorMode::Smart,
                       SmartColorMode::Inverted, SmartColorMode::Smart, true, SmartColorMode::Inverted,
                       SmartColorMode::Smart, C(28), 29.0, L"30", LineWidthMode::World, 32.0, SmartColorMode::Inverted,
                       C(34), SmartColorMode::Smart, pValidity, 37, 38, 39, 40, 41, 42);
        }
    }

    // Reads back every argument of ResetDistinct through its own getter, in argument order, so a
    // failing line names the position that went astray.
    TEST(GraphicsStyleDataTest, ResetSetsEveryValueAtItsPosition)
    {
        OwnerPtr<IGraphicsStyleData> data = Made(IGraphicsStyleData::Create());
        // Null at position 36 means no validity settings, and the getter must then return null
        // instead of an object with default contents.
        ResetDistinct(*data, nullptr);
        const IGraphicsStyleData& d = *data;
        EXPECT_EQ(d.GetColor(), C(1));
        EXPECT_EQ(d.GetTransparency(), 2.0);
        EXPECT_EQ(d.GetProjectionLineColor(), C(3));
        EXPECT_EQ(d.GetProjectionLineWidth(), 4.0);
        EXPECT_EQ(d.GetProjectionLineTypeName(), L"5");
        EXPECT_EQ(d.GetSectionLineColor(), C(6));
        EXPECT_EQ(d.GetSectionLineWidth(), 7.0);
        EXPECT_EQ(d.GetSectionLineTypeName(), L"8");
        EXPECT_EQ(d.GetProjectionFaceHatchColor(), C(9));
        EXPECT_EQ(d.GetProjectionFaceHatchPattern(), L"10");
        EXPECT_EQ(d.GetProjectionFaceHatchScale(), 11.0);
        EXPECT_EQ(d.GetProjectionFaceHatchRotation(), 12.0);
        EXPECT_EQ(d.GetSectionFaceHatchColor(), C(13));
        EXPECT_EQ(d.GetSectionFaceHatchPattern(), L"14");
        EXPECT_EQ(d.GetSectionFaceHatchScale(), 15.0);
        EXPECT_EQ(d.GetSectionFaceHatchRotation(), 16.0);
        EXPECT_EQ(d.GetProjectionLineWidthMode(), LineWidthMode::World);
        EXPECT_EQ(d.GetSectionLineWidthMode(), LineWidthMode::World);
        EXPECT_EQ(d.GetProjectionLineTypeScale(), 19.0);
        EXPECT_EQ(d.GetSectionLineTypeScale(), 20.0);
        EXPECT_EQ(d.GetProjectionFaceHatchLineWidth(), 21.0);
        EXPECT_EQ(d.GetProjectionLineSmartColorMode(), SmartColorMode::Smart);
        EXPECT_EQ(d.GetSectionLineSmartColorMode(), SmartColorMode::Inverted);
        EXPECT_EQ(d.GetProjectionFaceHatchSmartColorMode(), SmartColorMode::Smart);
        // Position 25 is a flag in the middle of the smart colour modes: 22 to 24 come before it,
        // 26 and 27 after it.
        EXPECT_TRUE(d.IsProjectionLineColorAlphaEnabled());
        EXPECT_EQ(d.GetSectionFaceHatchSmartColorMode(), SmartColorMode::Inverted);
        EXPECT_EQ(d.GetColorSmartColorMode(), SmartColorMode::Smart);
        EXPECT_EQ(d.GetHiddenLineColor(), C(28));
        EXPECT_EQ(d.GetHiddenLineWidth(), 29.0);
        EXPECT_EQ(d.GetHiddenLineTypeName(), L"30");
        EXPECT_EQ(d.GetHiddenLineWidthMode(), LineWidthMode::World);
        EXPECT_EQ(d.GetHiddenLineTypeScale(), 32.0);
        EXPECT_EQ(d.GetHiddenLineSmartColorMode(), SmartColorMode::Inverted);
        EXPECT_EQ(d.GetSectionFaceBackgroundColor(), C(34));
        EXPECT_EQ(d.GetSectionFaceBackgroundSmartColorMode(), SmartColorMode::Smart);
        EXPECT_EQ(d.GetValiditySettings(), nullptr);
        EXPECT_EQ(d.GetProjectionLineDisplayPriority(), 37);
        EXPECT_EQ(d.GetSectionLineDisplayPriority(), 38);
        EXPECT_EQ(d.GetHiddenLineDisplayPriority(), 39);
        EXPECT_EQ(d.GetProjectionFaceHatchDisplayPriority(), 40);
        EXPECT_EQ(d.GetSectionFaceHatchDisplayPriority(), 41);
        EXPECT_EQ(d.GetFaceDisplayPriority(), 42);
    }

    // Samples the defaults by kind: colours, numbers, type names, modes, flags and priorities.
    // Hidden lines differ from projection lines here, because they start as DASHED while the
    // projection line type name starts empty.
    TEST(GraphicsStyleDataTest, CreateGivesTheDocumentedDefaults)
    {
        OwnerPtr<IGraphicsStyleData> data = Made(IGraphicsStyleData::Create());
        EXPECT_EQ(data->GetColor(), Color::Black);
        EXPECT_EQ(data->GetSectionFaceBackgroundColor(), Color::Gray);
        EXPECT_EQ(data->GetTransparency(), 0.0);
        EXPECT_EQ(data->GetProjectionLineWidth(), 1.0);
        EXPECT_EQ(data->GetHiddenLineTypeScale(), 1.0);
        EXPECT_EQ(data->GetHiddenLineTypeName(), L"DASHED");
        EXPECT_EQ(data->GetProjectionLineTypeName(), L"");
        EXPECT_EQ(data->GetSectionLineWidthMode(), LineWidthMode::Pixel);
        EXPECT_EQ(data->GetHiddenLineSmartColorMode(), SmartColorMode::Disabled);
        EXPECT_FALSE(data->IsProjectionLineColorAlphaEnabled());
        EXPECT_EQ(data->GetValiditySettings(), nullptr);
        EXPECT_EQ(data->GetFaceDisplayPriority(), 0);
    }

    TEST(GraphicsStyleDataTest, ValiditySettingsAreCopiedNotShared)
    {
        OwnerPtr<IGraphicsStyleDataValiditySettings> validity = Made(IGraphicsStyleDataValiditySettings::Create());
        EXPECT_TRUE(validity->IsValueValid(1));
        // Value indices start at 1 and run up to and including kValueCount, so 0 is out of range
        // and reads as not valid.
        EXPECT_TRUE(validity->IsValueValid(IGraphicsStyleDataValiditySettings::kValueCount));
        EXPECT_FALSE(validity->IsValueValid(0));
        // The write to index 36 is refused and returns false. In Reset's argument list, 36 is the
        // place of the validity settings themselves.
        EXPECT_FALSE(validity->SetValueValid(36, false));
        // The result says that the write was accepted, not what was written: it is true although
        // the value stored is false.
        EXPECT_TRUE(validity->SetValueValid(5, false));

        OwnerPtr<IGraphicsStyleData> data = Made(IGraphicsStyleData::Create());
        ResetDistinct(*data, validity.get());
        // Turns the source back after Reset. If data held the caller's object instead of a copy,
        // index 5 would now read as valid below.
        validity->SetValueValid(5, true);
        ASSERT_NE(data->GetValiditySettings(), nullptr);
        EXPECT_NE(data->GetValiditySettings(), validity.get());
        EXPECT_FALSE(data->GetValiditySettings()->IsValueValid(5));
        EXPECT_TRUE(data->GetValiditySettings()->IsValueValid(6));

        // The clone needs a settings object of its own with the same contents: a different
        // address, and index 5 still not valid.
        OwnerPtr<IGraphicsStyleData> copy = data->Clone();
        ASSERT_NE(copy->GetValiditySettings(), nullptr);
        EXPECT_NE(copy->GetValiditySettings(), data->GetValiditySettings());
        EXPECT_FALSE(copy->GetValiditySettings()->IsValueValid(5));
        // The same independence for a text: data keeps the L"30" that ResetDistinct gave it.
        copy->SetHiddenLineTypeName(L"CENTER");
        EXPECT_EQ(data->GetHiddenLineTypeName(), L"30");
    }

    TEST(GraphicsMaterialDataTest, ResetSetsEveryValueAtItsPosition)
    {
        OwnerPtr<IGraphicsMaterialData> data = Made(IGraphicsMaterialData::Create());
        // Numbered by position as in the style test, with 20 arguments. Each vector pairs n with n
        // + 0.5, as in (8, 8.5), so swapped components show as well as swapped vectors. The false
        // at position 13 is the texture repeat flag, which is true in a new object, so reading
        // false proves that Reset wrote it.
        data->Reset(C(1), C(2), C(3), 4.0, 5.0, true, L"7", Vector2d(8, 8.5), 9.0, Vector2d(10, 10.5), true, L"12",
                    false, 14.0, true, true, L"17", Vector2d(18, 18.5), 19.0, Vector2d(20, 20.5));
        const IGraphicsMaterialData& d = *data;
        EXPECT_EQ(d.GetAmbient(), C(1));
        EXPECT_EQ(d.GetDiffuse(), C(2));
        EXPECT_EQ(d.GetSpecular(), C(3));
        EXPECT_EQ(d.GetTransparency(), 4.0);
        EXPECT_EQ(d.GetShininess(), 5.0);
        EXPECT_TRUE(d.IsDiffuseTextureEnabled());
        EXPECT_EQ(d.GetDiffuseTextureFilePath(), L"7");
        EXPECT_EQ(d.GetDiffuseTextureOffset(), Vector2d(8, 8.5));
        EXPECT_EQ(d.GetDiffuseTextureRotation(), 9.0);
        EXPECT_EQ(d.GetDiffuseTextureScale(), Vector2d(10, 10.5));
        EXPECT_TRUE(d.IsBumpTextureEnabled());
        EXPECT_EQ(d.GetBumpTextureFilePath(), L"12");
        EXPECT_FALSE(d.IsTextureRepeated());
        EXPECT_EQ(d.GetBumpDepth(), 14.0);
        EXPECT_TRUE(d.IsOpacityTextureEnabled());
        EXPECT_TRUE(d.IsOpacityTextureInverted());
        EXPECT_EQ(d.GetOpacityTextureFilePath(), L"17");
        EXPECT_EQ(d.GetOpacityTextureOffset(), Vector2d(18, 18.5));
        EXPECT_EQ(d.GetOpacityTextureRotation(), 19.0);
        EXPECT_EQ(d.GetOpacityTextureScale(), Vector2d(20, 20.5));
    }

    TEST(GraphicsMaterialDataTest, CreateDefaultsAndIndependentCopies)
    {
        OwnerPtr<IGraphicsMaterialData> data = Made(IGraphicsMaterialData::Create());
        EXPECT_EQ(data->GetDiffuse(), Color::Black);
        EXPECT_FALSE(data->IsDiffuseTextureEnabled());
        EXPECT_EQ(data->GetDiffuseTextureScale(), Vector2d(1, 1));
        EXPECT_TRUE(data->IsTextureRepeated());
        // Compared exactly, without a tolerance: the default must be the very double that the
        // literal 0.01 gives.
        EXPECT_EQ(data->GetBumpDepth(), 0.01);

        // The path is set before the clone is taken and changed only in the clone, so each object
        // must end with its own text.
        data->SetDiffuseTextureFilePath(L"wood.png");
        OwnerPtr<IGraphicsMaterialData> copy = data->Clone();
        copy->SetDiffuseTextureFilePath(L"stone.png");
        EXPECT_EQ(data->GetDiffuseTextureFilePath(), L"wood.png");
        EXPECT_EQ(copy->GetDiffuseTextureFilePath(), L"stone.png");
    }
}
