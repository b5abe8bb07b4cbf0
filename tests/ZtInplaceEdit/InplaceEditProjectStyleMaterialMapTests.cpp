// The style/material map: made once per document and found again, one family style or material
// per project id, the material names, refusals, and the parents it reports.

#include "ChangeRecorder.h"
#include "FamilyDocumentFixtures.h"
#include "IGenericElement.h"
#include "IGraphicsMaterial.h"
#include "IGraphicsMaterialData.h"
#include "IGraphicsStyle.h"
#include "IGraphicsStyleData.h"
#include "InplaceEditPayloadFixtures.h"
#include "InplaceEditProjectStyleMaterialMap.h"
#include "Made.h"
#include "ReportRecorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace varo::test
{
    namespace
    {
        // Gives each TEST_F a fresh family document that already holds a map, so element counts
        // and mapped ids from one test cannot reach the next. A failed ASSERT in SetUp keeps the
        // test body from running, which is why the bodies use document and map without checking
        // them again.
        struct MapDocument : ::testing::Test
        {
            void SetUp() override
            {
                document = IDocument::CreateFamilyDocument(L"族");
                ASSERT_TRUE(document);
                map = InplaceEditProjectStyleMaterialMap::Create(document.get());
                ASSERT_NE(map, nullptr);
            }
            OwnerPtr<IDocument> document;
            // Borrowed pointer: the fixture does not delete it, and it is used while document is
            // still alive.
            InplaceEditProjectStyleMaterialMap* map = nullptr;
        };
    }

    TEST(InplaceEditProjectStyleMaterialMapTest, NullDocumentIsReportedAndAMissingMapIsNot)
    {
        // Has to exist before the calls below to catch their warnings. The expected list is in
        // call order: the first text comes from Create, the next two from Get and GetFw.
        ReportRecorder reports;
        EXPECT_EQ(InplaceEditProjectStyleMaterialMap::Create(nullptr), nullptr);
        EXPECT_EQ(InplaceEditProjectStyleMaterialMap::Get(nullptr), nullptr);
        EXPECT_EQ(InplaceEditProjectStyleMaterialMap::GetFw(nullptr), nullptr);
        EXPECT_EQ(reports.Warnings(), (std::vector<std::wstring>{L"输入参数为空", L"参数为空", L"参数为空"}));
        // Drops the three null warnings so that the last check covers just the lookups in a
        // document where no map was created. There a null result is an ordinary answer and brings
        // no warning.
        reports.Clear();
        OwnerPtr<IDocument> document = IDocument::CreateFamilyDocument(L"族");
        ASSERT_TRUE(document);
        EXPECT_EQ(InplaceEditProjectStyleMaterialMap::Get(document.get()), nullptr);
        EXPECT_EQ(InplaceEditProjectStyleMaterialMap::GetFw(document.get()), nullptr);
        EXPECT_TRUE(reports.Warnings().empty());
    }

    TEST_F(MapDocument, CreatedMapIsTheDocumentsUniqueElement)
    {
        EXPECT_EQ(InplaceEditProjectStyleMaterialMap::Get(document.get()), map);
        EXPECT_EQ(InplaceEditProjectStyleMaterialMap::GetFw(document.get()), map);
        ASSERT_NE(map->GetOwnerElement(), nullptr);
        EXPECT_EQ(map->GetDocument(), document.get());
        EXPECT_EQ(map->GetOwnerElementId(), map->GetOwnerElement()->GetElementId());
        // The owner element is registered under a unique id built from the map's class guid.
        // Changing that guid would change the key under which the map is found in a document.
        EXPECT_EQ(document->GetUniqueElementByUid(UniIdentity(InplaceEditProjectStyleMaterialMap::GetClassId().GetGuid())),
                  map->GetOwnerElement());
        const auto* element = QueryObjectAs<IGenericElement>(map->GetOwnerElement());
        ASSERT_NE(element, nullptr);
        // The generic element records the class of the object it carries, and that guid is the
        // same one used for the unique id above.
        EXPECT_EQ(element->GetExternalObjectClassGuid(), InplaceEditProjectStyleMaterialMap::GetClassId().GetGuid());
    }

    TEST_F(MapDocument, EachProjectStyleGetsOneFamilyStyleWithItsData)
    {
        OwnerPtr<IGraphicsStyleData> first = MakeStyleData(1);
        OwnerPtr<IGraphicsStyleData> second = MakeStyleData(2);
        // Counted before the first add, so that before + 1 proves one new element for the accepted
        // style and none for the refused calls that follow.
        const size_t before = document->GetElementCount();
        ChangeRecorder changes;
        ASSERT_TRUE(map->AddProjectStyle(ElementId(100), first.get()));
        // One accepted add announces a single change on the map itself. Notices are picked by
        // object, so those sent by the new style do not count here.
        EXPECT_EQ(changes.Notices(map), (std::vector<Notice>{Notice::Validate, Notice::PreChange}));
        const ElementId familyId = map->GetFamilyStyleId(ElementId(100));
        ASSERT_TRUE(familyId.IsValid());
        EXPECT_EQ(document->GetElementCount(), before + 1);

        ReportRecorder reports;
        // Project id 100 is already mapped, so both calls return false without a warning. The null
        // case shows that the duplicate check runs before the data check; in the other order it
        // would warn.
        EXPECT_FALSE(map->AddProjectStyle(ElementId(100), second.get()));
        EXPECT_FALSE(map->AddProjectStyle(ElementId(100), nullptr));
        EXPECT_TRUE(reports.Warnings().empty());
        EXPECT_EQ(document->GetElementCount(), before + 1);
        EXPECT_EQ(map->GetFamilyStyleId(ElementId(100)), familyId);

        const auto* style = QueryObjectAs<IGraphicsStyle>(document->GetElement(familyId));
        ASSERT_NE(style, nullptr);
        // The family style still has the width of the first data, so the refused second add did
        // not overwrite it.
        EXPECT_EQ(Made(style->GetGraphicsStyleData())->GetProjectionLineWidth(), first->GetProjectionLineWidth());
        // An id that was not added gives InvalidID and no failure, so callers can use the lookup
        // as a test for presence.
        EXPECT_EQ(map->GetFamilyStyleId(ElementId(101)), ElementId::InvalidID);
    }

    // Null style data used to reach the new style unchecked; it is now refused like null
    // material data, before any element is made.
    TEST_F(MapDocument, NullStyleDataIsRefusedWithoutMakingAStyle)
    {
        // The unchanged count further down shows that the null check comes before a style element
        // is made; a later check would leave an orphan style in the document.
        const size_t before = document->GetElementCount();
        ReportRecorder reports;
        EXPECT_FALSE(map->AddProjectStyle(ElementId(100), nullptr));
        ASSERT_EQ(reports.Reports().size(), 1u);
        EXPECT_EQ(reports.Reports()[0].message, L"pStyleData为空");
        // The report also names the function that refused, so renaming AddProjectStyle or moving
        // it to another namespace changes this expectation.
        EXPECT_EQ(reports.Reports()[0].function, "varo::InplaceEditProjectStyleMaterialMap::AddProjectStyle");
        EXPECT_EQ(document->GetElementCount(), before);
        EXPECT_EQ(map->GetFamilyStyleId(ElementId(100)), ElementId::InvalidID);
        // The refusal must not leave the id half registered: the same id 100 is accepted as soon
        // as real data comes with it.
        OwnerPtr<IGraphicsStyleData> data = MakeStyleData(1);
        EXPECT_TRUE(map->AddProjectStyle(ElementId(100), data.get()));
    }

    TEST_F(MapDocument, MaterialsAreNamedAfterTheProjectId)
    {
        // The ids cover a plain number, a negative one, zero and 2^53 + 1. The last cannot be held
        // exactly by a double, so a name formatted through floating point would end in 992 and not
        // 993.
        const struct
        {
            int64_t projectId;
            const wchar_t* name;
        } cases[] = {
            {1234, L"项目材质1234"},
            {-5, L"项目材质-5"},
            {0, L"项目材质0"},
            {9007199254740993, L"项目材质9007199254740993"},
        };
        OwnerPtr<IGraphicsMaterialData> data = MakeMaterialData(3);
        for (const auto& c : cases)
        {
            // Adds the project id to a failure message, since the cases share the same assertions.
            SCOPED_TRACE(c.projectId);
            ASSERT_TRUE(map->AddProjectMaterial(ElementId(c.projectId), data.get()));
            const auto* material =
                QueryObjectAs<IGraphicsMaterial>(document->GetElement(map->GetFamilyMaterialId(ElementId(c.projectId))));
            ASSERT_NE(material, nullptr);
            EXPECT_EQ(material->GetName(), c.name);
            EXPECT_EQ(Made(material->GetGraphicsMaterialData())->GetShininess(), data->GetShininess());
        }
    }

    TEST_F(MapDocument, MaterialRefusalsComeInOrderDuplicateFirst)
    {
        OwnerPtr<IGraphicsMaterialData> data = MakeMaterialData(1);
        // Maps id 200 first, so that the null call on it below meets the duplicate check and the
        // null call on id 201 meets the data check.
        ASSERT_TRUE(map->AddProjectMaterial(ElementId(200), data.get()));
        const size_t before = document->GetElementCount();
        ReportRecorder reports;
        // A mapped id is refused silently, even with null data.
        EXPECT_FALSE(map->AddProjectMaterial(ElementId(200), nullptr));
        EXPECT_TRUE(reports.Warnings().empty());
        // Id 201 is new, so the call gets past the duplicate check and the missing data is what
        // refuses it. The list must hold that one warning and nothing from the earlier call.
        EXPECT_FALSE(map->AddProjectMaterial(ElementId(201), nullptr));
        EXPECT_EQ(reports.Warnings(), std::vector<std::wstring>{L"pMaterialData为空"});
        EXPECT_EQ(document->GetElementCount(), before);
    }

    TEST_F(MapDocument, StylesAndMaterialsAreSeparateMaps)
    {
        OwnerPtr<IGraphicsStyleData> style = MakeStyleData(1);
        ASSERT_TRUE(map->AddProjectStyle(ElementId(7), style.get()));
        // The style under project id 7 must not answer a material lookup for the same number, nor
        // block the material added next.
        EXPECT_EQ(map->GetFamilyMaterialId(ElementId(7)), ElementId::InvalidID);
        OwnerPtr<IGraphicsMaterialData> material = MakeMaterialData(1);
        ASSERT_TRUE(map->AddProjectMaterial(ElementId(7), material.get()));
        EXPECT_NE(map->GetFamilyMaterialId(ElementId(7)), map->GetFamilyStyleId(ElementId(7)));
    }

    TEST(InplaceEditProjectStyleMaterialMapTest, MapWithoutOwnerAnswersLookupsButMakesNothing)
    {
        // Built directly and not through Create, so it has no owner element and therefore no
        // document in which styles or materials could be made.
        InplaceEditProjectStyleMaterialMap map;
        EXPECT_EQ(map.GetOwnerElementId(), ElementId::InvalidID);
        EXPECT_EQ(map.GetDocument(), nullptr);
        EXPECT_EQ(map.GetTopOwnerObject(), nullptr);
        EXPECT_EQ(map.GetFamilyStyleId(ElementId(1)), ElementId::InvalidID);
        OwnerPtr<IGraphicsStyleData> style = MakeStyleData(1);
        OwnerPtr<IGraphicsMaterialData> material = MakeMaterialData(1);
        ReportRecorder reports;
        EXPECT_FALSE(map.AddProjectStyle(ElementId(1), style.get()));
        EXPECT_FALSE(map.AddProjectMaterial(ElementId(1), material.get()));
        const std::vector<std::wstring> warnings = reports.Warnings();
        // Further warnings may come before the two expected ones, so the count is a minimum, the
        // style text is searched for anywhere, and the material text must be the last because that
        // call came last.
        ASSERT_GE(warnings.size(), 2u);
        EXPECT_NE(std::find(warnings.begin(), warnings.end(), L"样式创建失败"), warnings.end());
        EXPECT_EQ(warnings.back(), L"材质创建失败");

        ParentRecorder parents;
        // Clears the creation warnings, so that the missing owner is the single thing
        // ReportParents is seen to report.
        reports.Clear();
        map.ReportParents(parents);
        EXPECT_TRUE(parents.ids.empty());
        EXPECT_EQ(reports.Warnings(), std::vector<std::wstring>{L"IElement为空"});
    }

    TEST_F(MapDocument, ReportsStylesThenMaterialsInProjectIdOrder)
    {
        OwnerPtr<IGraphicsStyleData> style = MakeStyleData(1);
        OwnerPtr<IGraphicsMaterialData> material = MakeMaterialData(1);
        // Added in the order style 90, material 5, style 10, so that neither insertion order nor
        // one id order across both maps would give the expected result.
        ASSERT_TRUE(map->AddProjectStyle(ElementId(90), style.get()));
        ASSERT_TRUE(map->AddProjectMaterial(ElementId(5), material.get()));
        ASSERT_TRUE(map->AddProjectStyle(ElementId(10), style.get()));
        // The owner's own shape refers to style 900 and material 901.
        IElementShapeComponent* own = map->GetOwnerElement()->GetElementShapeComponentFw();
        ASSERT_NE(own, nullptr);
        own->SetShape(MakeShape(1, 1, 2, 900, 901));
        ParentRecorder parents;
        map->ReportParents(parents);
        // The owner's own references come first, then the family styles for project ids 10 and 90,
        // then the family material for project id 5. The reported values are family ids; the
        // project ids just set the order.
        EXPECT_EQ(parents.ids, (std::vector<int64_t>{900, 901, map->GetFamilyStyleId(ElementId(10)).AsInt64(),
                                                     map->GetFamilyStyleId(ElementId(90)).AsInt64(),
                                                     map->GetFamilyMaterialId(ElementId(5)).AsInt64()}));
    }
}
