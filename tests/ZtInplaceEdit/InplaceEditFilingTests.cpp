// Filing view contents from the project application into the family document: reference
// elements made once per project element, shapes rewritten and stored per view, refusals and
// what stays behind, and view contents with damaged lists as they can arrive from another process.

#include "FamilyDocumentFixtures.h"
#include "ICategory.h"
#include "ICategoryLibrary.h"
#include "IGenericElement.h"
#include "IGraphicsMaterial.h"
#include "IGraphicsStyle.h"
#include "IGraphicsStyleManager.h"
#include "InplaceEditPayloadFixtures.h"
#include "InplaceEditProjectReference.h"
#include "InplaceEditSharedContent.h"
#include "Made.h"
#include "ProtocolTestSupport.h"
#include "ReportRecorder.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace varo::test
{
    namespace
    {
        // The info gets no project id of its own here; the id travels inside the shape. MakeShape
        // numbers the style and material ids upward from node to node: with styleId 101 and
        // materialId 200, the two nodes name styles 101 and 102 and materials 200 and 201.
        OwnerPtr<InplaceEditSharedElementInfo> ElementInfo(int64_t projectId, uint32_t category, int64_t styleId,
                                                           int64_t materialId)
        {
            OwnerPtr<InplaceEditSharedElementInfo> info(new InplaceEditSharedElementInfo());
            info->SetCategoryUid(Uid(category));
            info->SetGRep(MakeShape(projectId, 2, 3, styleId, materialId));
            return info;
        }

        // Only the name is set and the lists start empty. The name matters because shapes are
        // stored per view under it: filing the same element as "A" and as "B" keeps two separate
        // shapes.
        OwnerPtr<InplaceEditSharedViewContent> ViewContent(const std::wstring& name)
        {
            OwnerPtr<InplaceEditSharedViewContent> content(new InplaceEditSharedViewContent());
            content->SetViewName(name);
            return content;
        }

        // Gives tests the lists of a view content as the loader fills them.
        class OpenViewContent : public InplaceEditSharedViewContent
        {
        public:
            using InplaceEditSharedViewContent::GetMaterialInfoFW__;
            using InplaceEditSharedViewContent::GetStyleInfoFW__;
        };

        // The reference elements of the document: generic elements carrying a project reference.
        std::vector<ElementId> ReferenceElements(IDocument* pDocument)
        {
            std::vector<ElementId> ids;
            for (const ElementId& id : pDocument->GetAllElementIds())
            {
                // Get serves as the filter: it yields null for elements without a project
                // reference, so styles, materials and the map element do not enter the result.
                if (InplaceEditProjectReference::Get(pDocument, id))
                    ids.push_back(id);
            }
            return ids;
        }

        // GoogleTest builds a new fixture object for each test, so every TEST_F starts with its
        // own family document, map and edit mode, and project ids can be reused between tests.
        struct Filing : ::testing::Test
        {
            void SetUp() override
            {
                // A fatal failure in SetUp keeps the test body from running, so the bodies can use
                // the document, map and edit mode without checking them again.
                ASSERT_TRUE(family.document);
                ASSERT_NE(family.map, nullptr);
                ASSERT_NE(family.editMode, nullptr);
            }
            IDocument* doc() const { return family.get(); }
            // Looks the behaviour up through the document, the way production callers would, so
            // what the tests read is the registry that filing writes to.
            InplaceEditModeBehavior* behavior() const { return InplaceEditModeBehavior::GetFw(family.get()); }

            InplaceFamilyDocument family;
        };
    }

    TEST_F(Filing, NewProjectElementGetsAReferenceElementWithEverythingItNeeds)
    {
        ReportRecorder reports;
        InplaceEditProjectReference* reference =
            InplaceEditProjectReference::AddSharedElementInfo(doc(), ElementInfo(1000, 4, 100, 200), L"标高 1");
        ASSERT_NE(reference, nullptr);
        EXPECT_TRUE(reports.Warnings().empty());
        const ElementId id = reference->GetOwnerElementId();
        // Filing has to register the new element under the project id, since later filings of 1000
        // find the reference through this registry and not by searching the document.
        EXPECT_EQ(behavior()->GetReferenceElementId(1000), id);

        const IElement* element = doc()->GetElement(id);
        ASSERT_NE(element, nullptr);
        const auto* generic = QueryObjectAs<IGenericElement>(element);
        ASSERT_NE(generic, nullptr);
        // The generic element must carry the class id of its external object, because the element
        // type alone does not tell a project reference from other generic elements.
        EXPECT_EQ(generic->GetExternalObjectClassGuid(), InplaceEditProjectReference::GetClassId().GetGuid());
        EXPECT_EQ(element->GetBasicInformation()->GetCategoryUid(), Uid(4));
        // The reference only displays project content inside the family, so the user must not be
        // able to select it.
        EXPECT_FALSE(element->GetStatus()->CanBeSelected());
        EXPECT_NE(element->GetViewSpecificShapeComponent(), nullptr);

        // The element info brought nothing but the uid of its category. The name, the display name
        // and the missing parent therefore come from filing itself, and the category must be in
        // the library before the element can be drawn with it.
        const ICategory* category = ICategoryLibrary::Get(doc())->GetCategory(Uid(4));
        ASSERT_NE(category, nullptr);
        EXPECT_EQ(category->GetName(), L"InplaceEditProjectReference");
        EXPECT_EQ(category->GetDisplayName(), L"InplaceEditProjectReference");
        EXPECT_EQ(category->GetParentUniIdentity(), UniIdentity::InvalidUid);
        EXPECT_TRUE(doc()->GetGraphicsStyleManager()->GetGraphicsStyleIdByCategoryUid(Uid(4)).IsValid());
    }

    TEST_F(Filing, OneReferencePerProjectElementAcrossViews)
    {
        // The first filing is kept outside the measured part: it creates the reference, and the
        // element count taken afterwards is the base against which the next two filings must add
        // nothing.
        InplaceEditProjectReference* first =
            InplaceEditProjectReference::AddSharedElementInfo(doc(), ElementInfo(1000, 1, 100, 200), L"A");
        ASSERT_NE(first, nullptr);
        const size_t elements = doc()->GetElementCount();
        ReportRecorder reports;
        // Another view name with the same project id must return the same object, not an equal
        // one: view B's shape is added to the reference that already holds view A's.
        EXPECT_EQ(InplaceEditProjectReference::AddSharedElementInfo(doc(), ElementInfo(1000, 1, 100, 200), L"B"), first);
        // The same view again: the new shape replaces the old one.
        OwnerPtr<InplaceEditSharedElementInfo> again = ElementInfo(1000, 1, 100, 200);
        again->SetGRep(MakeShape(1000, 5, 1, 100, 200));
        EXPECT_EQ(InplaceEditProjectReference::AddSharedElementInfo(doc(), std::move(again), L"A"), first);
        // AddReferenceElement ran once: a second call would have warned.
        EXPECT_TRUE(reports.Warnings().empty());
        EXPECT_EQ(doc()->GetElementCount(), elements);
        EXPECT_EQ(ReferenceElements(doc()), std::vector<ElementId>{first->GetOwnerElementId()});

        // The views are created after the element count was compared, so they cannot disturb it.
        // Their shapes were filed earlier under the names alone, and GetModelViewGrep has to match
        // them to the view by name.
        IModelView* a = IModelView::Create(doc(), L"A", BuiltInViewType::FloorPlan);
        ASSERT_NE(a, nullptr);
        IModelView* b = IModelView::Create(doc(), L"B", BuiltInViewType::FloorPlan);
        ASSERT_NE(b, nullptr);
        ASSERT_NE(first->GetModelViewGrep(a), nullptr);
        ASSERT_NE(first->GetModelViewGrep(b), nullptr);
        // View A was filed with 2 nodes and then with 5, so it reports 5. View B was filed once
        // with 2 and must not be changed by the later filing of A.
        EXPECT_EQ(first->GetModelViewGrep(a)->GetChildCount(), 5u);
        EXPECT_EQ(first->GetModelViewGrep(b)->GetChildCount(), 2u);
    }

    // Covers the refusals of AddSharedElementInfo in turn. A refused call returns null, leaves one
    // warning and adds no element to the document.
    TEST_F(Filing, RefusalsReportAndLeaveWhatThePartsSay)
    {
        const size_t elements = doc()->GetElementCount();
        ReportRecorder reports;
        EXPECT_EQ(InplaceEditProjectReference::AddSharedElementInfo(nullptr, ElementInfo(1, 1, 100, 200), L"A"), nullptr);
        EXPECT_EQ(InplaceEditProjectReference::AddSharedElementInfo(doc(), {}, L"A"), nullptr);
        OwnerPtr<InplaceEditSharedElementInfo> noShape(new InplaceEditSharedElementInfo());
        EXPECT_EQ(InplaceEditProjectReference::AddSharedElementInfo(doc(), std::move(noShape), L"A"), nullptr);
        // A registered reference element that is not there.
        behavior()->AddReferenceElement(ElementId(4242), 77);
        EXPECT_EQ(InplaceEditProjectReference::AddSharedElementInfo(doc(), ElementInfo(77, 1, 100, 200), L"A"), nullptr);
        // The whole list is compared, so the order of the calls counts too: null document, null
        // info, missing shape, then the registered but absent element.
        EXPECT_EQ(reports.Warnings(), (std::vector<std::wstring>{L"参数为空", L"参数为空",
                                                                 L"InplaceEditSharedElementInfo不能没有Grep",
                                                                 L"pProjectReference不存在：4242"}));
        EXPECT_EQ(reports.Reports().back().function, "varo::InplaceEditProjectReference::AddSharedElementInfo");
        EXPECT_EQ(doc()->GetElementCount(), elements);
    }

    // The map exists but no edit mode does. This gets the call past the map check, so the refusal
    // comes from the step that creates a reference.
    TEST(InplaceEditFilingTest, NothingIsFiledOutsideInplaceEditing)
    {
        OwnerPtr<IDocument> document = IDocument::CreateFamilyDocument(L"族");
        ASSERT_TRUE(document);
        ASSERT_NE(InplaceEditProjectStyleMaterialMap::Create(document.get()), nullptr);
        OwnerPtr<InplaceEditSharedViewContent> content = ViewContent(L"A");
        content->GetSharedElementInfosFW().push_back(ElementInfo(1, 1, 100, 200));
        content->GetSharedElementInfosFW().push_back(ElementInfo(2, 1, 100, 200));
        const size_t elements = document->GetElementCount();
        ReportRecorder reports;
        // The result is true although neither element is filed. It tells that the view content was
        // processed, not that references were made; refused elements show up in the warnings only.
        EXPECT_TRUE(InplaceEditProjectReference::AddSharedViewContent(document.get(), content.get()));
        // Two element infos give two warnings, so a refusal of the first does not end the loop.
        EXPECT_EQ(reports.Warnings(), std::vector<std::wstring>(2, L"不在在位编辑下不能创建项目引用对象"));
        EXPECT_EQ(document->GetElementCount(), elements);
        // Ownership of an info leaves the list even when filing refuses it. A caller cannot file
        // the same content a second time.
        EXPECT_FALSE(content->GetSharedElementInfos()[0]);
    }

    // The opposite setup to the test above: the edit mode exists and the map does not. Without the
    // map no project style or material id can be translated, so the call must fail before it takes
    // anything out of the content.
    TEST(InplaceEditFilingTest, WithoutMapTheViewContentIsNotTouched)
    {
        OwnerPtr<IDocument> document = IDocument::CreateFamilyDocument(L"族");
        ASSERT_TRUE(document);
        ASSERT_NE(InplaceEditModeBehavior::Create(document.get()), nullptr);
        OwnerPtr<InplaceEditSharedViewContent> content = MakeViewContent(3, 2, 2, 2, 2);
        ReportRecorder reports;
        EXPECT_FALSE(InplaceEditProjectReference::AddSharedViewContent(document.get(), content.get()));
        EXPECT_FALSE(InplaceEditProjectReference::AddSharedViewContent(nullptr, content.get()));
        EXPECT_FALSE(InplaceEditProjectReference::AddSharedViewContent(document.get(), nullptr));
        EXPECT_EQ(reports.Warnings(),
                  (std::vector<std::wstring>{L"项目底图的材质样式映射为空", L"参数为空", L"参数为空"}));
        // All three infos must still own their shapes. This is the difference from a content that
        // was processed, whose list is left with empty owners.
        ASSERT_EQ(content->GetSharedElementInfos().size(), 3u);
        for (const auto& info : content->GetSharedElementInfos())
            EXPECT_TRUE(info && info->GetGRep());
        EXPECT_TRUE(ReferenceElements(document.get()).empty());
    }

    TEST_F(Filing, ElementInfoWithoutShapeDoesNotStopTheOthers)
    {
        OwnerPtr<InplaceEditSharedViewContent> content = ViewContent(L"A");
        content->GetSharedElementInfosFW().push_back(ElementInfo(1, 1, 100, 200));
        // The info without a shape sits between two good ones, so both the element before it and
        // the element after it show whether the loop carries on.
        content->GetSharedElementInfosFW().push_back(OwnerPtr<InplaceEditSharedElementInfo>(new InplaceEditSharedElementInfo()));
        content->GetSharedElementInfosFW().push_back(ElementInfo(3, 1, 100, 200));
        ReportRecorder reports;
        EXPECT_TRUE(InplaceEditProjectReference::AddSharedViewContent(doc(), content.get()));
        EXPECT_EQ(reports.Warnings(), std::vector<std::wstring>{L"InplaceEditSharedElementInfo不能没有Grep"});
        EXPECT_EQ(ReferenceElements(doc()).size(), 2u);
        EXPECT_TRUE(behavior()->GetReferenceElementId(1).IsValid());
        EXPECT_TRUE(behavior()->GetReferenceElementId(3).IsValid());
        // Infos are moved out in place and the slots are not erased: the list still has 3 entries,
        // all empty. Code that walks it after filing must check each owner before use.
        ASSERT_EQ(content->GetSharedElementInfos().size(), 3u);
        for (const auto& info : content->GetSharedElementInfos())
            EXPECT_FALSE(info);
        EXPECT_EQ(content->GetViewName(), L"A");
    }

    // A view content's new reference elements are registered together at its end: a project
    // element named twice in it, or registered by an earlier filing, still has one reference.
    TEST_F(Filing, ProjectElementNamedTwiceInOneViewContentHasOneReference)
    {
        // Project element 20 is registered through view B beforehand, so the content below mixes a
        // known element with new ones.
        InplaceEditProjectReference* earlier =
            InplaceEditProjectReference::AddSharedElementInfo(doc(), ElementInfo(20, 1, 100, 200), L"B");
        ASSERT_NE(earlier, nullptr);
        OwnerPtr<InplaceEditSharedViewContent> content = ViewContent(L"A");
        // The ids are deliberately unsorted, and 30 comes twice with another element between. A
        // check that only looked at neighbours or relied on ascending ids would miss the repeat.
        for (int64_t projectId : {30, 10, 30, 20, 5})
            content->GetSharedElementInfosFW().push_back(ElementInfo(projectId, 1, 100, 200));
        // The second element info of 30 replaces the first one's shape.
        content->GetSharedElementInfosFW()[2]->SetGRep(MakeShape(30, 5, 1, 100, 200));
        ReportRecorder reports;
        ASSERT_TRUE(InplaceEditProjectReference::AddSharedViewContent(doc(), content.get()));
        EXPECT_TRUE(reports.Warnings().empty());

        const std::map<int64_t, ElementId>& registry = behavior()->GetReferenceElementIds();
        // The registry is a std::map keyed by project id, so the ids come out ascending whatever
        // the filing order. Five infos with ids 30, 10, 30, 20 and 5 leave four entries, as 30 is
        // repeated and 20 was there before.
        EXPECT_EQ(behavior()->GetProjectIds(), (std::vector<int64_t>{5, 10, 20, 30}));
        EXPECT_EQ(registry.at(20), earlier->GetOwnerElementId());
        // Collecting the element ids in a set shows that the four project elements have four
        // different references; two entries sharing one element would make the set smaller.
        std::set<ElementId> references;
        for (const auto& entry : registry)
        {
            ASSERT_NE(InplaceEditProjectReference::Get(doc(), entry.second), nullptr) << entry.first;
            references.insert(entry.second);
        }
        EXPECT_EQ(references.size(), 4u);
        // Counts the elements in the document itself. A second reference made for 30 but left out
        // of the registry would not show above, yet it would raise this count to 5.
        EXPECT_EQ(ReferenceElements(doc()).size(), 4u);
        IModelView* a = IModelView::Create(doc(), L"A", BuiltInViewType::FloorPlan);
        ASSERT_NE(a, nullptr);
        const IGraphicsElementShape* shape =
            InplaceEditProjectReference::Get(doc(), registry.at(30))->GetModelViewGrep(a);
        ASSERT_NE(shape, nullptr);
        // The last info in the list decides: the first shape of 30 had 2 nodes and its replacement
        // has 5.
        EXPECT_EQ(shape->GetChildCount(), 5u);
        // Element 20 was filed for view B before; its old reference must now also hold a shape for
        // view A.
        EXPECT_NE(earlier->GetModelViewGrep(a), nullptr);
    }
    TEST_F(Filing, StoredShapesCarryTheReferenceIdAndFamilyIds)
    {
        // View 1 sends styles 100, 101 and material 200; view 2 sends style 100 again and 102.
        OwnerPtr<IGraphicsStyleData> style = MakeStyleData(1);
        OwnerPtr<IGraphicsMaterialData> material = MakeMaterialData(1);
        OwnerPtr<InplaceEditSharedViewContent> first = ViewContent(L"A");
        first->AddStyleInfo(ElementId(100), style.get());
        first->AddStyleInfo(ElementId(101), style.get());
        first->AddMaterialInfo(ElementId(200), material.get());
        first->GetSharedElementInfosFW().push_back(ElementInfo(1000, 1, 100, 200));
        ASSERT_TRUE(InplaceEditProjectReference::AddSharedViewContent(doc(), first.get()));
        const size_t afterFirst = doc()->GetElementCount();
        // Remembered so that the second filing can be shown to keep the mapping of style 100 when
        // that style is sent again.
        const ElementId style100 = family.map->GetFamilyStyleId(ElementId(100));

        OwnerPtr<InplaceEditSharedViewContent> second = ViewContent(L"B");
        second->AddStyleInfo(ElementId(100), style.get());
        second->AddStyleInfo(ElementId(102), style.get());
        // The shape names style 101 and material 200, which only the first view content sent.
        // Translation must use the map kept in the document, not just the lists of the content
        // being filed. Category 1 is also reused, so no new category style adds to the element
        // count below.
        second->GetSharedElementInfosFW().push_back(ElementInfo(1001, 1, 101, 200));
        ASSERT_TRUE(InplaceEditProjectReference::AddSharedViewContent(doc(), second.get()));
        EXPECT_EQ(family.map->GetFamilyStyleId(ElementId(100)), style100);
        // One new style (102) and one reference element.
        EXPECT_EQ(doc()->GetElementCount(), afterFirst + 2);

        const InplaceEditProjectReference* reference =
            InplaceEditProjectReference::Get(doc(), behavior()->GetReferenceElementId(1001));
        ASSERT_NE(reference, nullptr);
        IModelView* b = IModelView::Create(doc(), L"B", BuiltInViewType::FloorPlan);
        ASSERT_NE(b, nullptr);
        const IGraphicsElementShape* shape = reference->GetModelViewGrep(b);
        ASSERT_NE(shape, nullptr);
        // The shape arrives with project id 1001 and must be rewritten to the id of the family
        // element that owns it, since 1001 means nothing, or something else, in the family
        // document.
        EXPECT_EQ(shape->GetElementId(), reference->GetOwnerElementId());
        EXPECT_NE(shape->GetElementId(), ElementId(1001));
        // Nodes named styles 101, 102 and materials 200, 201 (201 was never sent).
        ASSERT_EQ(shape->GetChildCount(), 2u);
        EXPECT_EQ(shape->GetChild(0)->GetGraphicsStyleId(), family.map->GetFamilyStyleId(ElementId(101)));
        EXPECT_EQ(shape->GetChild(1)->GetGraphicsStyleId(), family.map->GetFamilyStyleId(ElementId(102)));
        EXPECT_EQ(shape->GetChild(0)->GetGraphicsMaterialId(), family.map->GetFamilyMaterialId(ElementId(200)));
        // An id without a mapping becomes the invalid id. Keeping 201 would let the node point at
        // whatever family element happens to have that number.
        EXPECT_EQ(shape->GetChild(1)->GetGraphicsMaterialId(), ElementId::InvalidID);
        // The nodes keep the project element's id: only the shape's own id is the reference's.
        EXPECT_EQ(shape->GetChild(0)->GetElementId(), ElementId(1001));
    }

    // A view content from another process can hold empty entries (a record stored under another
    // class's id loads as an empty owner) and repeated or negative ids. Empty entries are skipped
    // with a warning; repeated ids keep their first mapping.
    TEST_F(Filing, DamagedListsFromAnotherProcessAreFiledWithoutCrashing)
    {
        OwnerPtr<OpenViewContent> sent(new OpenViewContent());
        sent->SetViewName(L"A");
        OwnerPtr<IGraphicsStyleData> firstStyle = MakeStyleData(1);
        OwnerPtr<IGraphicsStyleData> secondStyle = MakeStyleData(2);
        sent->AddStyleInfo(ElementId(100), firstStyle.get());
        // Appends an empty owner at index 1, between valid entries, so skipping it must not end
        // the loop.
        sent->GetStyleInfoFW__().emplace_back();
        // The repeat of style 100 carries different data from the first entry, which lets the
        // check at the end tell which of the two was kept.
        OwnerPtr<InplaceEditSharedGraphicsStyleInfo> repeated(new InplaceEditSharedGraphicsStyleInfo(secondStyle.get()));
        repeated->SetStyleId(ElementId(100));
        sent->GetStyleInfoFW__().push_back(std::move(repeated));
        OwnerPtr<InplaceEditSharedGraphicsStyleInfo> negative(new InplaceEditSharedGraphicsStyleInfo(secondStyle.get()));
        negative->SetStyleId(ElementId(-3));
        sent->GetStyleInfoFW__().push_back(std::move(negative));

        OwnerPtr<IGraphicsMaterialData> firstMaterial = MakeMaterialData(1);
        OwnerPtr<IGraphicsMaterialData> secondMaterial = MakeMaterialData(2);
        sent->AddMaterialInfo(ElementId(200), firstMaterial.get());
        sent->GetMaterialInfoFW__().emplace_back();
        // The repeated material info is made in a second content and moved across, so it enters
        // the list directly and does not pass through AddMaterialInfo of the content that already
        // holds 200.
        OpenViewContent other;
        other.AddMaterialInfo(ElementId(200), secondMaterial.get());
        sent->GetMaterialInfoFW__().push_back(std::move(other.GetMaterialInfoFW__().front()));

        // The empty element info comes first, so element 1000 is filed only if the loop goes on
        // after it.
        sent->GetSharedElementInfosFW().emplace_back();
        sent->GetSharedElementInfosFW().push_back(ElementInfo(1000, 1, 100, 200));

        // From here on the received copy is used. The checks that follow make sure the damage
        // survived the transfer: 4 style entries with the empty one still at index 1. Otherwise
        // the filing below would run on a sound content and prove nothing.
        OwnerPtr<InplaceEditSharedViewContent> received = Travel<InplaceEditSharedViewContent>(*sent);
        ASSERT_TRUE(received);
        ASSERT_EQ(received->GetStyleInfos().size(), 4u);
        ASSERT_FALSE(received->GetStyleInfos()[1]);
        ASSERT_FALSE(received->GetMaterialInfos()[1]);
        ASSERT_FALSE(received->GetSharedElementInfos()[0]);

        ReportRecorder reports;
        EXPECT_TRUE(InplaceEditProjectReference::AddSharedViewContent(doc(), received.get()));
        // Styles are handled first, then materials, then element infos, and each empty entry gives
        // one warning. The repeated ids and the negative id give none.
        EXPECT_EQ(reports.Warnings(), (std::vector<std::wstring>{L"样式信息为空，已跳过", L"材质信息为空，已跳过",
                                                                 L"参数为空"}));
        const auto* style =
            QueryObjectAs<IGraphicsStyle>(doc()->GetElement(family.map->GetFamilyStyleId(ElementId(100))));
        ASSERT_NE(style, nullptr);
        // The stored data must be that of the first entry for id 100. This can only tell the two
        // apart because the data made with 1 and with 2 differ in line width; the shininess check
        // below works likewise for materials.
        EXPECT_EQ(Made(style->GetGraphicsStyleData())->GetProjectionLineWidth(), firstStyle->GetProjectionLineWidth());
        const auto* material =
            QueryObjectAs<IGraphicsMaterial>(doc()->GetElement(family.map->GetFamilyMaterialId(ElementId(200))));
        ASSERT_NE(material, nullptr);
        EXPECT_EQ(Made(material->GetGraphicsMaterialData())->GetShininess(), firstMaterial->GetShininess());
        // A negative project id is mapped like any other and gets a family style of its own.
        EXPECT_TRUE(family.map->GetFamilyStyleId(ElementId(-3)).IsValid());
        EXPECT_EQ(ReferenceElements(doc()).size(), 1u);
    }
}
