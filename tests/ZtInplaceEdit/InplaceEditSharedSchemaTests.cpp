// The registered class schemas of the in-place edit payload: ids, names, versions and property
// tables (names, type names, kinds, codes, sizes, order), checked against the registry.

#include "InplaceEditSharedContent.h"
#include "NdbClassSchemaLibraryOfCode.h"
#include "RecordSchemaExpectations.h"

#include <gtest/gtest.h>

namespace varo::test
{
    namespace
    {
        using K = NdbPropertySchemaType;
        // The size of a standard string or smart pointer depends on the library and build
        // settings, so the tables take it from the compiler. Sizes that follow from the fields
        // stay as literals: a Vector3d of three doubles is 3 x 8 = 24 bytes, a Vector2d 16.
        constexpr uint32_t kWString = sizeof(std::wstring);
        constexpr uint32_t kUid = sizeof(UniIdentity);
        // One instantiation stands for the owner pointers in the tables, whatever they point to
        // (IPlane, IGraphicsElementShape, camera info). This holds only while the size of OwnerPtr
        // does not depend on its pointee.
        constexpr uint32_t kOwner = sizeof(OwnerPtr<NdbObject>);

        // Used for the container properties, whose sizes belong to the container type and not to
        // the number of elements held. The cast narrows size_t to the 32-bit size that the
        // expected rows carry.
        template <class C>
        constexpr uint32_t SizeOf()
        {
            return static_cast<uint32_t>(sizeof(C));
        }

        // Looks the schema up by the id text alone, without going through the record class. A
        // changed class id therefore shows up as a mismatch with the literal in the test instead
        // of changing both sides together.
        const NdbClassSchema* Registered(const wchar_t* classIdText)
        {
            return NdbClassSchemaLibraryOfCode::GetInstance()->GetClassSchema(ClassId(classIdText));
        }
    }

    // Pins the table of a view description. The rows are positional, so inserting or moving a
    // property in the class means editing the same place here.
    TEST(InplaceEditSharedSchemaTest, ModelViewInfo)
    {
        // The arguments are the schema found by literal id, the id the class reports, the class
        // name, the version and the rows. Each row gives name, type name, kind, two code numbers
        // and size; strings and owner pointers have 0, 0 as codes.
        ExpectRecordSchema(Registered(L"A11647FE - BAC2 - 47AD - AA29 - F16C99ECA3E6"),
                           InplaceEditSharedModelViewInfo::GetClassId(), L"InplaceEditSharedModelViewInfo", 1,
                           {{L"ViewType", L"std::wstring", K::WString, 0, 0, kWString},
                            {L"ViewName", L"std::wstring", K::WString, 0, 0, kWString},
                            {L"Origin", L"Vector3d", K::Value, 9, 1, 24},
                            {L"ViewDirection", L"Vector3d", K::Value, 9, 1, 24},
                            {L"RightDirection", L"Vector3d", K::Value, 9, 1, 24},
                            {L"UpDirection", L"Vector3d", K::Value, 9, 1, 24},
                            {L"WorkPlane", L"OwnerPtr<IPlane>", K::OwnerPtr, 0, 0, kOwner},
                            {L"BuiltInViewType", L"BuiltInViewType", K::Value, 9, 1, 4}});
        // Both sides are pointers, so this asks for the very same schema object: the class must
        // hand out the registered instance, not an equal copy.
        EXPECT_EQ(InplaceEditSharedModelViewInfo::GetStaticClassSchema(),
                  Registered(L"A11647FE - BAC2 - 47AD - AA29 - F16C99ECA3E6"));
    }

    // Pins the camera table, where the codes do not follow from the size: the 4-byte Type and the
    // 24-byte vectors share 9, 1, while the 8-byte doubles have 2, 0.
    TEST(InplaceEditSharedSchemaTest, CameraInfo)
    {
        ExpectRecordSchema(Registered(L"90A29B19 - 6FA0 - 4128 - 9437 - B5CD45E3BCAC"),
                           InplaceEditSharedCameraInfo::GetClassId(), L"InplaceEditSharedCameraInfo", 1,
                           {{L"Type", L"int32_t", K::Value, 9, 1, 4},
                            {L"Position", L"Vector3d", K::Value, 9, 1, 24},
                            {L"Direction", L"Vector3d", K::Value, 9, 1, 24},
                            {L"UpDirection", L"Vector3d", K::Value, 9, 1, 24},
                            {L"AspectRatio", L"double", K::Value, 2, 0, 8},
                            {L"NearDist", L"double", K::Value, 2, 0, 8},
                            {L"FarDist", L"double", K::Value, 2, 0, 8},
                            {L"FieldOfView", L"double", K::Value, 2, 0, 8},
                            {L"OrthoWindowHeight", L"double", K::Value, 2, 0, 8}});
    }

    // The one record in these tests whose version is not 1. The table has 31 rows: StyleId, 6
    // colours, 3 smart modes, 4 flags, 12 doubles and 5 texts. The style info tests rely on the
    // same split when they count written properties.
    TEST(InplaceEditSharedSchemaTest, GraphicsStyleInfoAtVersionFour)
    {
        // These five rows are patterns without a name; the null has to be replaced through named
        // before a row goes into the table.
        const ExpectedProperty color{nullptr, L"Color", K::Value, 9, 1, 4};
        // Differs from the colour pattern only in its type name, since kind, codes and size are
        // equal. Mixing the two up would be caught by the type name alone.
        const ExpectedProperty smart{nullptr, L"SmartColorMode", K::Value, 9, 1, 4};
        const ExpectedProperty flag{nullptr, L"Bool", K::Value, 3, 1, 1};
        const ExpectedProperty real{nullptr, L"double", K::Value, 2, 0, 8};
        const ExpectedProperty text{nullptr, L"std::wstring", K::WString, 0, 0, kWString};
        // Takes the pattern by value and returns the changed copy, so one pattern can serve many
        // rows without a name leaking from one row into the next.
        auto named = [](const wchar_t* name, ExpectedProperty p) {
            p.name = name;
            return p;
        };
        // Order matters as much as content. The three line groups are similar but not identical:
        // only the projection line has an alpha flag, and only the projection face hatch has a
        // line width.
        ExpectRecordSchema(Registered(L"A6108323 - 748F - 47E9 - B5FD - 31080317DEE0"),
                           InplaceEditSharedGraphicsStyleInfo::GetClassId(), L"InplaceEditSharedGraphicsStyleInfo", 4,
                           {{L"StyleId", L"ElementId", K::ElementId, 10, 1, 8},
                            named(L"Color", color),
                            named(L"Transparency", real),
                            named(L"ProjectionLineColor", color),
                            named(L"ProjectionLineColorSmart", smart),
                            named(L"IsProjectionLineColorAlphaEnabled", flag),
                            named(L"ProjectionLineWidth", real),
                            named(L"IsProjectionLineWidthModePixel", flag),
                            named(L"ProjectionLineTypeName", text),
                            named(L"ProjectionLineTypeScale", real),
                            named(L"SectionLineColor", color),
                            named(L"SectionLineColorSmart", smart),
                            named(L"SectionLineWidth", real),
                            named(L"IsSectionLineWidthModePixel", flag),
                            named(L"SectionLineTypeName", text),
                            named(L"SectionLineTypeScale", real),
                            named(L"HiddenLineColor", color),
                            named(L"HiddenLineColorSmart", smart),
                            named(L"HiddenLineWidth", real),
                            named(L"IsHiddenLineWidthModePixel", flag),
                            named(L"HiddenLineTypeName", text),
                            named(L"HiddenLineTypeScale", real),
                            named(L"ProjectionFaceHatchColor", color),
                            named(L"ProjectionFaceHatchLineWidth", real),
                            named(L"ProjectionFaceHatchPattern", text),
                            named(L"ProjectionFaceHatchScale", real),
                            named(L"ProjectionFaceHatchRotation", real),
                            named(L"SectionFaceHatchColor", color),
                            named(L"SectionFaceHatchPattern", text),
                            named(L"SectionFaceHatchScale", real),
                            named(L"SectionFaceHatchRotation", real)});
    }

    // Pins the material table. Names are compared as they are spelt, DiffuseTexureOffset,
    // DiffuseTexureRotation and DiffuseTexureScale included, so respelling one in the class fails
    // here.
    TEST(InplaceEditSharedSchemaTest, GraphicsMaterialInfo)
    {
        ExpectRecordSchema(Registered(L"2B9DC0D5 - EA5B - 4B67 - AF31 - CE360A4FA6CA"),
                           InplaceEditSharedGraphicsMaterialInfo::GetClassId(), L"InplaceEditSharedGraphicsMaterialInfo",
                           1,
                           {{L"MaterialId", L"ElementId", K::ElementId, 10, 1, 8},
                            {L"Ambient", L"Color", K::Value, 9, 1, 4},
                            {L"Diffuse", L"Color", K::Value, 9, 1, 4},
                            {L"Specular", L"Color", K::Value, 9, 1, 4},
                            {L"Transparency", L"double", K::Value, 2, 0, 8},
                            {L"Shininess", L"double", K::Value, 2, 0, 8},
                            {L"IsDiffuseTextureEnabled", L"Bool", K::Value, 3, 1, 1},
                            {L"DiffuseTextureFilePath", L"std::wstring", K::WString, 0, 0, kWString},
                            {L"DiffuseTexureOffset", L"Vector2d", K::Value, 9, 1, 16},
                            {L"DiffuseTexureRotation", L"double", K::Value, 2, 0, 8},
                            {L"DiffuseTexureScale", L"Vector2d", K::Value, 9, 1, 16}});
    }

    // Shows two ways of identifying things side by side: a UniIdentity is a SchematicObject with
    // codes 0, 0 and a compiler-given size, an ElementId has a kind of its own with 10, 1 and 8
    // bytes.
    TEST(InplaceEditSharedSchemaTest, CategoryInfo)
    {
        ExpectRecordSchema(Registered(L"EE71FECC - C8D1 - 47B5 - 90BA - 9920F6FE3F90"),
                           InplaceEditSharedCategoryInfo::GetClassId(), L"InplaceEditSharedCategoryInfo", 1,
                           {{L"CategoryUid", L"UniIdentity", K::SchematicObject, 0, 0, kUid},
                            {L"StyleId", L"ElementId", K::ElementId, 10, 1, 8},
                            {L"MaterialId", L"ElementId", K::ElementId, 10, 1, 8}});
    }

    // Pins the top-level record. Its two lists differ in ownership: ViewInfos holds owner pointers
    // to its elements, CategoryInfos holds the elements themselves, and the type names spell this
    // out.
    TEST(InplaceEditSharedSchemaTest, Content)
    {
        // Container type names carry the varo:: prefix on the container but not on the element
        // type, so the text must match the registered form and not just name the same C++ type.
        ExpectRecordSchema(
            Registered(L"EC55BE3E - 0DA5 - 4761 - 9903 - D0A91DEE32D8"), InplaceEditSharedContent::GetClassId(),
            L"InplaceEditSharedContent", 1,
            {{L"ViewInfos", L"varo::NdbVector<OwnerPtr<InplaceEditSharedModelViewInfo>>", K::Vector, 0, 0,
              SizeOf<NdbVector<OwnerPtr<InplaceEditSharedModelViewInfo>>>()},
             {L"CategoryInfos", L"varo::NdbVector<InplaceEditSharedCategoryInfo>", K::Vector, 0, 0,
              SizeOf<NdbVector<InplaceEditSharedCategoryInfo>>()},
             {L"InsertionPoint", L"Vector3d", K::Value, 9, 1, 24},
             {L"DefaultCommand", L"std::wstring", K::WString, 0, 0, kWString},
             {L"EditingElementId", L"ElementId", K::ElementId, 10, 1, 8},
             {L"CategoryId", L"UniIdentity", K::SchematicObject, 0, 0, kUid},
             {L"EditFamilyFilePath", L"std::wstring", K::WString, 0, 0, kWString},
             {L"FamilyName", L"std::wstring", K::WString, 0, 0, kWString},
             {L"CurrentViewName", L"std::wstring", K::WString, 0, 0, kWString},
             {L"ProjectAppPort", L"uint16_t", K::Value, 4, 1, 2}});
    }

    // GRep has the kind OwnerPtrToIDbObject, while WorkPlane in the view info is a plain OwnerPtr.
    // The size is the same for both, so only the kind tells them apart.
    TEST(InplaceEditSharedSchemaTest, ElementInfo)
    {
        ExpectRecordSchema(Registered(L"F2981C33 - D2B0 - 425B - 8A57 - 987912BEB7F0"),
                           InplaceEditSharedElementInfo::GetClassId(), L"InplaceEditSharedElementInfo", 1,
                           {{L"CategoryUid", L"UniIdentity", K::SchematicObject, 0, 0, kUid},
                            {L"GRep", L"OwnerPtr<IGraphicsElementShape>", K::OwnerPtrToIDbObject, 0, 0, kOwner}});
    }

    // Pins the content of one view. The name StyleInfo and its place in a vector of owner pointers
    // are also written by hand in the memory tests' old-version stream, so a rename has to be
    // carried over there.
    TEST(InplaceEditSharedSchemaTest, ViewContent)
    {
        ExpectRecordSchema(
            Registered(L"07045AAE - B66C - 44C9 - A179 - 2CB100E1F84A"), InplaceEditSharedViewContent::GetClassId(),
            L"InplaceEditSharedViewContent", 1,
            {{L"ViewName", L"std::wstring", K::WString, 0, 0, kWString},
             {L"SharedElementInfos", L"varo::NdbVector<OwnerPtr<InplaceEditSharedElementInfo>>", K::Vector, 0, 0,
              SizeOf<NdbVector<OwnerPtr<InplaceEditSharedElementInfo>>>()},
             {L"CameraInfo", L"OwnerPtr<InplaceEditSharedCameraInfo>", K::OwnerPtr, 0, 0, kOwner},
             {L"StyleInfo", L"varo::NdbVector<OwnerPtr<InplaceEditSharedGraphicsStyleInfo>>", K::Vector, 0, 0,
              SizeOf<NdbVector<OwnerPtr<InplaceEditSharedGraphicsStyleInfo>>>()},
             {L"MaterialInfo", L"varo::NdbVector<OwnerPtr<InplaceEditSharedGraphicsMaterialInfo>>", K::Vector, 0, 0,
              SizeOf<NdbVector<OwnerPtr<InplaceEditSharedGraphicsMaterialInfo>>>()}});
    }

    // The id is looked up here in upper-case text and still has to lead to the schema of the
    // journal class.
    TEST(InplaceEditSharedSchemaTest, JournalContentWithItsLowerCaseClassId)
    {
        // The expected map type name has no space after the comma, unlike the C++ type given to
        // SizeOf below it; the comparison is on text, so the space counts.
        ExpectRecordSchema(Registered(L"20DBA2FF - 0668 - 4CB6 - A533 - C73D42026278"),
                           InplaceEditSharedJournalContent::GetClassId(), L"InplaceEditSharedJournalContent", 1,
                           {{L"JournalMessage", L"varo::NdbMap<std::wstring,std::wstring>", K::Map, 0, 0,
                             SizeOf<NdbMap<std::wstring, std::wstring>>()}});
    }

    TEST(InplaceEditSharedSchemaTest, ClassTypeTextsAreTheFullNamesAndAnswerQueries)
    {
        // Pairs the text each record class reports with the full name written out, so a renamed
        // class or namespace cannot change both sides at once.
        const struct
        {
            const char* classType;
            const char* expected;
        } rows[] = {
            {InplaceEditSharedContent::ClassType(), "varo::InplaceEditSharedContent"},
            {InplaceEditSharedModelViewInfo::ClassType(), "varo::InplaceEditSharedModelViewInfo"},
            {InplaceEditSharedCameraInfo::ClassType(), "varo::InplaceEditSharedCameraInfo"},
            {InplaceEditSharedGraphicsStyleInfo::ClassType(), "varo::InplaceEditSharedGraphicsStyleInfo"},
            {InplaceEditSharedGraphicsMaterialInfo::ClassType(), "varo::InplaceEditSharedGraphicsMaterialInfo"},
            {InplaceEditSharedCategoryInfo::ClassType(), "varo::InplaceEditSharedCategoryInfo"},
            {InplaceEditSharedViewContent::ClassType(), "varo::InplaceEditSharedViewContent"},
            {InplaceEditSharedElementInfo::ClassType(), "varo::InplaceEditSharedElementInfo"},
            {InplaceEditSharedJournalContent::ClassType(), "varo::InplaceEditSharedJournalContent"},
        };
        // STREQ compares the characters; EXPECT_EQ on two char pointers would compare addresses.
        for (const auto& row : rows)
            EXPECT_STREQ(row.classType, row.expected);

        const InplaceEditSharedViewContent content;
        EXPECT_EQ(content.ObjectKind(), InplaceEditSharedViewContent::ClassType());
        // A query succeeds for the object's own type and for the RpcSharedObject and IDbObject
        // types, each time leading back to this object.
        EXPECT_EQ(content.QueryObject(InplaceEditSharedViewContent::ClassType()), &content);
        EXPECT_EQ(content.QueryObject(RpcSharedObject::ClassType()), &content);
        // The cast converts to the IDbObject part first, because a base part may lie at another
        // address than the whole object.
        EXPECT_EQ(content.QueryObject(IDbObject::ClassType()), static_cast<const IDbObject*>(&content));
        // A sibling record is no base of this one, so the query has to answer with null and not
        // with a wrongly typed pointer.
        EXPECT_EQ(content.QueryObject(InplaceEditSharedContent::ClassType()), nullptr);
        // The printed form has upper-case digits and a space on each side of the dashes, the same
        // text that finds the ViewContent schema above.
        EXPECT_EQ(GuidUtils::ToString(content.GetClassGuid()), L"07045AAE - B66C - 44C9 - A179 - 2CB100E1F84A");
    }
}
