/*
 * Produces stored style records of three past versions, so that reading them with the current
 * class can be tested. Each version is a class derived from the one before and adds only the
 * properties that were new in it, and its Fill first runs the parent's. The classes are registered
 * during static initialisation. A test then calls StoreOldStyleInfo with one of them, which fills
 * an object and stores it under the current record's class id and the old version number.
 */
#pragma once
// The graphics style info as versions 1, 2 and 3 declared it, as test classes of their own, and
// the store that writes one of them as a style info of that version: the bytes an older build of
// the library sent. Include in one test program only (it defines the classes).

#include "Bool.h"
#include "Color.h"
#include "DataSchemaPrivate.h"
#include "IDbObjectArchiveUtils.h"
#include "InplaceEditSharedContent.h"
#include "RpcSharedObject.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace varo::test
{
    // Which smart-colour flags an old record holds; the third exists from version 3 only.
    struct SmartFlags
    {
        bool projection;
        bool section;
        bool hidden;
    };

    class StyleInfoVersion1 : public RpcSharedObject
    {
        // In each property line the type comes first and the name second, and Fill reaches the
        // member as m_ plus the name: (Color, Color) gives m_Color of type Color. These 19
        // properties are also part of both later versions by inheritance.
        VARO_DECLARE_DB_CLASS(varo::test::StyleInfoVersion1, varo::RpcSharedObject,
                              "7D0C5A41 - 9E26 - 4B18 - 8F3A - 61C2E94B7D05")
        VARO_DB_PROPERTY(ElementId, StyleId)
        VARO_DB_PROPERTY(Color, Color)
        VARO_DB_PROPERTY(double, Transparency)
        VARO_DB_PROPERTY(Color, ProjectionLineColor)
        VARO_DB_PROPERTY(Bool, IsProjectionLineColorSmart)
        VARO_DB_PROPERTY(double, ProjectionLineWidth)
        VARO_DB_PROPERTY(std::wstring, ProjectionLineTypeName)
        VARO_DB_PROPERTY(Color, SectionLineColor)
        VARO_DB_PROPERTY(Bool, IsSectionLineColorSmart)
        VARO_DB_PROPERTY(double, SectionLineWidth)
        VARO_DB_PROPERTY(std::wstring, SectionLineTypeName)
        VARO_DB_PROPERTY(Color, ProjectionFaceHatchColor)
        VARO_DB_PROPERTY(std::wstring, ProjectionFaceHatchPattern)
        VARO_DB_PROPERTY(double, ProjectionFaceHatchScale)
        VARO_DB_PROPERTY(double, ProjectionFaceHatchRotation)
        VARO_DB_PROPERTY(Color, SectionFaceHatchColor)
        VARO_DB_PROPERTY(std::wstring, SectionFaceHatchPattern)
        VARO_DB_PROPERTY(double, SectionFaceHatchScale)
        VARO_DB_PROPERTY(double, SectionFaceHatchRotation)
        VARO_END_DB_PROPERTIES()

    public:
        // Goes into the stored bytes as the version of the record. Each later class hides it with
        // its own, so Old::kVersion gives the number of the class named.
        static constexpr uint32_t kVersion = 1;
        // Values that differ from every default of the current record.
        void Fill(const SmartFlags& flags)
        {
            // Numbers and texts differ from field to field, so a value read into the wrong
            // property is noticed. The colours, for example, count on from 1 to 20 here, and
            // version 3 continues with 21 to 24.
            m_StyleId = ElementId(55);
            m_Color = Color(1, 2, 3, 4);
            m_Transparency = 0.5;
            m_ProjectionLineColor = Color(5, 6, 7, 8);
            // A flag has just two values and cannot be made distinctive, so the smart flags come
            // from the caller, who can try their combinations.
            m_IsProjectionLineColorSmart = flags.projection;
            m_ProjectionLineWidth = 2.5;
            m_ProjectionLineTypeName = L"DOT";
            m_SectionLineColor = Color(9, 10, 11, 12);
            m_IsSectionLineColorSmart = flags.section;
            m_SectionLineWidth = 3.5;
            m_SectionLineTypeName = L"CENTER";
            m_ProjectionFaceHatchColor = Color(13, 14, 15, 16);
            m_ProjectionFaceHatchPattern = L"CROSS";
            m_ProjectionFaceHatchScale = 4.5;
            m_ProjectionFaceHatchRotation = 45.0;
            m_SectionFaceHatchColor = Color(17, 18, 19, 20);
            m_SectionFaceHatchPattern = L"SOLID";
            m_SectionFaceHatchScale = 5.5;
            m_SectionFaceHatchRotation = 90.0;
        }
    };

    // Brings the record to 21 properties. It needs a class id of its own to be registered beside
    // its parent, although that id is replaced when the record is stored.
    class StyleInfoVersion2 : public StyleInfoVersion1
    {
        VARO_DECLARE_DB_CLASS(varo::test::StyleInfoVersion2, varo::test::StyleInfoVersion1,
                              "7D0C5A41 - 9E26 - 4B18 - 8F3A - 61C2E94B7D06")
        VARO_DB_PROPERTY(double, ProjectionFaceHatchLineWidth)
        VARO_DB_PROPERTY(Bool, IsProjectionLineColorAlphaEnabled)
        VARO_END_DB_PROPERTIES()

    public:
        static constexpr uint32_t kVersion = 2;
        // Hides the parent's Fill instead of overriding it. That is enough because
        // StoreOldStyleInfo calls it on an object whose exact type is known.
        void Fill(const SmartFlags& flags)
        {
            // Without this call the 19 inherited properties would be stored with their defaults.
            StyleInfoVersion1::Fill(flags);
            m_ProjectionFaceHatchLineWidth = 6.5;
            m_IsProjectionLineColorAlphaEnabled = true;
        }
    };

    // Ten more properties make 31. Most concern hidden lines, which the two earlier versions do
    // not have.
    class StyleInfoVersion3 : public StyleInfoVersion2
    {
        VARO_DECLARE_DB_CLASS(varo::test::StyleInfoVersion3, varo::test::StyleInfoVersion2,
                              "7D0C5A41 - 9E26 - 4B18 - 8F3A - 61C2E94B7D07")
        VARO_DB_PROPERTY(Bool, IsProjectionLineWidthModePixel)
        VARO_DB_PROPERTY(double, ProjectionLineTypeScale)
        VARO_DB_PROPERTY(Bool, IsSectionLineWidthModePixel)
        VARO_DB_PROPERTY(double, SectionLineTypeScale)
        VARO_DB_PROPERTY(Color, HiddenLineColor)
        VARO_DB_PROPERTY(Bool, IsHiddenLineColorSmart)
        VARO_DB_PROPERTY(double, HiddenLineWidth)
        VARO_DB_PROPERTY(Bool, IsHiddenLineWidthModePixel)
        VARO_DB_PROPERTY(std::wstring, HiddenLineTypeName)
        VARO_DB_PROPERTY(double, HiddenLineTypeScale)
        VARO_END_DB_PROPERTIES()

    public:
        static constexpr uint32_t kVersion = 3;
        void Fill(const SmartFlags& flags)
        {
            // Fills the parts of versions 2 and 1 in turn, since the parent's Fill calls its own
            // parent.
            StyleInfoVersion2::Fill(flags);
            m_IsProjectionLineWidthModePixel = false;
            m_ProjectionLineTypeScale = 7.5;
            m_IsSectionLineWidthModePixel = false;
            m_SectionLineTypeScale = 8.5;
            m_HiddenLineColor = Color(21, 22, 23, 24);
            // The only use of flags.hidden; the Fill of versions 1 and 2 ignores it.
            m_IsHiddenLineColorSmart = flags.hidden;
            m_HiddenLineWidth = 9.5;
            m_IsHiddenLineWidthModePixel = false;
            m_HiddenLineTypeName = L"HIDDEN";
            m_HiddenLineTypeScale = 10.5;
        }
    };

    // A static local is built on first use, so the name is ready even when it is wanted during
    // static initialisation. The reference stays valid until the program shuts down.
    inline const std::wstring& StyleInfoHistoryModuleName()
    {
        static const std::wstring s_name = L"ZtInplaceEditTests";
        return s_name;
    }

    // Differs from the three class ids only in its last byte: 00 here, 05 to 07 there.
    inline const GUID& StyleInfoHistoryModuleGroup()
    {
        static const GUID s_group = {0x7D0C5A41, 0x9E26, 0x4B18, {0x8F, 0x3A, 0x61, 0xC2, 0xE9, 0x4B, 0x7D, 0x00}};
        return s_group;
    }

    // The classes are registered under the test program's module name and group, not under those
    // of ZtInplaceEdit.
    VARO_DEFINE_DB_CLASS(StyleInfoVersion1, StyleInfoHistoryModuleName(), StyleInfoHistoryModuleGroup())
    VARO_DEFINE_DB_CLASS(StyleInfoVersion2, StyleInfoHistoryModuleName(), StyleInfoHistoryModuleGroup())
    VARO_DEFINE_DB_CLASS(StyleInfoVersion3, StyleInfoHistoryModuleName(), StyleInfoHistoryModuleGroup())

    namespace
    {
        // Registers the schemas from a constructor, parent before child, so no test has to do it
        // first.
        struct StyleInfoHistoryRegistration
        {
            StyleInfoHistoryRegistration()
            {
                StyleInfoVersion1::AddNdbSchema();
                StyleInfoVersion2::AddNdbSchema();
                StyleInfoVersion3::AddNdbSchema();
            }
        };
        // Exists only for its constructor, which runs before main starts the tests.
        const StyleInfoHistoryRegistration s_styleInfoHistoryRegistration;
    }

    // The bytes an older build stored for a style info holding the values of Fill(flags).
    template <class Old>
    std::vector<char> StoreOldStyleInfo(const SmartFlags& flags)
    {
        Old old;
        old.Fill(flags);
        NdbStoreOptions options;
        // Replaces the test class's identity in the output. For StyleInfoVersion2, say, the bytes
        // name InplaceEditSharedGraphicsStyleInfo at version 2, so a reader looks up the current
        // class and has to bring the old data up to date.
        options.classOverrides.push_back(
            NdbStoredClassOverride{Old::GetClassId(), InplaceEditSharedGraphicsStyleInfo::GetClassId(), Old::kVersion, {}});
        std::vector<char> bytes;
        std::wstring error;
        // EXPECT is used because ASSERT cannot stand in a function that returns a value. After a
        // failure the bytes are still returned as they are, and the test is already marked as
        // failed. The wide error text is narrowed character by character just for this message.
        EXPECT_TRUE(IDbObjectArchiveUtils::StoreDbObject(&old, bytes, error, options))
            << std::string(error.begin(), error.end());
        return bytes;
    }
}
