// The document model through its public interfaces: elements and ids, unique elements,
// categories, styles and materials, model views and their external data, edit modes, host edits
// and their refusal, deletion with weak parents, drawing, selection and picking, change notices,
// and the node path collector.

#include "DocumentDoubles.h"
#include "ElementUtils.h"
#include "ICategory.h"
#include "ICategoryLibrary.h"
#include "IDocument.h"
#include "IEditMode.h"
#include "IGenericElement.h"
#include "IGraphicsMaterial.h"
#include "IGraphicsMaterialData.h"
#include "IGraphicsNodePathCollector.h"
#include "IGraphicsStyle.h"
#include "IGraphicsStyleData.h"
#include "IGraphicsStyleManager.h"
#include "IModelView.h"
#include "Made.h"
#include "ReportRecorder.h"

#include <gtest/gtest.h>

#include <functional>

namespace varo::test
{
    namespace
    {
        // The two ids differ in the first field and in the last byte, so they compare unequal. The
        // tests use them both as class guids and as category uids; only the argument position
        // decides which role an id plays.
        const GUID kGuidA = {0xA0000001, 0x1111, 0x4222, {0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x01}};
        const GUID kGuidB = {0xB0000002, 0x1111, 0x4222, {0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x02}};

        // Googletest builds a new fixture for every test, so each test starts with its own empty
        // document and its own warning recorder. The call log is the exception: it is reached
        // through static functions and outlives the fixture, which is why it has to be emptied per
        // test.
        class DocumentTest : public ::testing::Test
        {
        protected:
            // This runs after the members are constructed, so anything logged while the document
            // was created is dropped as well, and a test can compare the whole log with an exact
            // list.
            void SetUp() override { CallLog::Clear(); }

            // Adds an element to the fixture's document with kGuidA as class guid and no valid
            // category. By default it has no external object, has a shape and can be selected. The
            // document holds the element and the caller gets a plain pointer, so a test that
            // deletes the element takes its id first.
            IGenericElement* AddGeneric(OwnerPtr<IExternalObject> object = {}, bool withShape = true,
                                        bool canBeSelected = true)
            {
                IGenericElement* p =
                    Made(IGenericElement::Create(doc.get(), std::move(object), kGuidA, ElementCreationOptions::Normal,
                                                 GuidUtils::GetInvalid(), canBeSelected));
                // The shape is set here, before a test can attach a view specific component. A
                // component attached later therefore hears only of shape changes made after that.
                if (p && withShape)
                    p->GetElementShapeComponentFw()->SetShape(MakeShape(2, 3, ElementId::InvalidID));
                return p;
            }
            // Creates an edit mode that refuses the given ids and makes it the active one. Its
            // label is fixed to "mode", the name under which a test finds its calls in the log.
            // Activation itself logs a StartEditing entry, so a test that counts later calls
            // clears the log after calling this.
            IEditMode* ActiveMode(std::vector<ElementId> refused, std::vector<ElementId> parents = {})
            {
                IEditMode* pMode =
                    Made(IEditMode::Create(doc.get(), RecordingBehavior::Make(L"mode", refused, parents)));
                EXPECT_TRUE(doc->ActivateEditMode(pMode));
                return pMode;
            }

            // Declared before the recorder, so the document is created first and destroyed last.
            // Warnings are recorded from the end of the document's creation until just before its
            // destruction.
            OwnerPtr<IDocument> doc = Made(IDocument::CreateFamilyDocument(L"Family"));
            ReportRecorder reports;
        };

    }

    TEST_F(DocumentTest, IdsIncreaseAreNeverReusedAndLookUpInConstantTimeStructures)
    {
        // Three different kinds of element are created so that the comparisons below show one
        // rising id sequence shared by all kinds, not one sequence per kind.
        IGenericElement* a = AddGeneric();
        IGraphicsStyle* b = Made(IGraphicsStyle::Create(doc.get(), ElementCreationOptions::Normal));
        IModelView* c = Made(IModelView::Create(doc.get(), L"Plan", BuiltInViewType::FloorPlan));
        ASSERT_TRUE(a && b && c);
        EXPECT_LT(a->GetElementId(), b->GetElementId());
        EXPECT_LT(b->GetElementId(), c->GetElementId());
        EXPECT_TRUE(a->GetElementId().IsValid());
        EXPECT_EQ(doc->GetElement(b->GetElementId()), b);
        EXPECT_EQ(doc->GetElementFw(c->GetElementId()), c);
        EXPECT_EQ(a->GetDocument(), doc.get());

        // The id is copied out because c must not be read once the document has deleted its
        // element.
        const ElementId last = c->GetElementId();
        ASSERT_TRUE(doc->DeleteElements({last}));
        EXPECT_EQ(doc->GetElement(last), nullptr);
        EXPECT_EQ(doc->GetElementFw(last), nullptr);
        EXPECT_LT(last, AddGeneric()->GetElementId()); // the id of a deleted element is not handed out again
        // Three elements were created, one was deleted and one was added by the line above: 3 - 1
        // + 1 = 3. The list of all ids below has to agree with this count.
        EXPECT_EQ(doc->GetElementCount(), 3u);
        EXPECT_EQ(doc->GetElement(ElementId::InvalidID), nullptr);
        // The test creates four elements in all and relies on 999 lying beyond the ids handed out,
        // so this is a lookup of an id that never had an element. The deleted id above covers the
        // other way to miss.
        EXPECT_EQ(doc->GetElement(ElementId(999)), nullptr);
        const std::vector<ElementId> all = doc->GetAllElementIds();
        EXPECT_TRUE(std::is_sorted(all.begin(), all.end()));
        EXPECT_EQ(all.size(), 3u);
    }

    TEST_F(DocumentTest, LookupStaysRightAcrossManyDeletions)
    {
        std::vector<ElementId> ids;
        for (int i = 0; i < 100; ++i)
            ids.push_back(AddGeneric()->GetElementId());
        // All indices that are not multiples of 4 are collected first and deleted in one call.
        // That removes 75 of the 100 elements and leaves 0, 4, 8 and so on up to 96, so each
        // survivor has gaps beside it.
        std::set<ElementId> doomed;
        for (size_t i = 0; i < ids.size(); ++i)
        {
            if (i % 4 != 0)
                doomed.insert(ids[i]);
        }
        ASSERT_TRUE(doc->DeleteElements(doomed));
        for (size_t i = 0; i < ids.size(); ++i)
        {
            const IElement* p = doc->GetElement(ids[i]);
            // Both directions are checked: a survivor must be found and a deleted id must give
            // null. The assertion stops at the first mismatch, and the streamed index tells which
            // element it was.
            ASSERT_EQ(p != nullptr, i % 4 == 0) << i;
            if (p)
            {
                // A non-null answer is not enough. After so many removals a lookup could land on a
                // neighbouring element, which only comparing the ids would reveal.
                EXPECT_EQ(p->GetElementId(), ids[i]);
            }
        }
        EXPECT_EQ(doc->GetElementCount(), 25u);
    }

    TEST_F(DocumentTest, CreateFunctionsRefuseANullDocument)
    {
        // Each entry makes one call with a null document and answers whether the result was null.
        // To cover another create function, add a line here; the loop then also demands exactly
        // one warning from it.
        const std::vector<std::pair<const char*, std::function<bool()>>> cases = {
            {"generic",
             []
             {
                 return IGenericElement::Create(nullptr, RecordingExternalObject::Make(L"x"), kGuidA,
                                                ElementCreationOptions::Normal, GuidUtils::GetInvalid(),
                                                true) == nullptr;
             }},
            {"style", [] { return IGraphicsStyle::Create(nullptr, ElementCreationOptions::Normal) == nullptr; }},
            {"material",
             [] { return IGraphicsMaterial::Create(nullptr, ElementCreationOptions::Normal, L"m") == nullptr; }},
            {"model view", [] { return IModelView::Create(nullptr, L"v", BuiltInViewType::FloorPlan) == nullptr; }},
            {"edit mode", [] { return IEditMode::Create(nullptr, RecordingBehavior::Make(L"t")) == nullptr; }},
            {"category library", [] { return ICategoryLibrary::Get(static_cast<IDocument*>(nullptr)) == nullptr; }},
        };
        for (const auto& c : cases)
        {
            // Clearing before each case makes the expected count of 1 belong to that case alone.
            // Without it the second case would already see 2 warnings.
            reports.Clear();
            EXPECT_TRUE(c.second()) << c.first;
            EXPECT_EQ(reports.Warnings().size(), 1u) << c.first;
        }
        EXPECT_TRUE(CallLog::Entries().empty()); // the refused objects were never given an owner
        // Here the document is valid and the behavior is missing, which is refused too. The three
        // checks from here on fix only the null results; their warnings are not counted.
        EXPECT_EQ(IEditMode::Create(doc.get(), OwnerPtr<IEditModeBehavior>()), nullptr);
        EXPECT_EQ(IEditMode::Get(static_cast<IDocument*>(nullptr), L"t"), nullptr);
        EXPECT_EQ(IEditMode::GetTopActiveEditMode(static_cast<IDocument*>(nullptr)), nullptr);
    }

    TEST_F(DocumentTest, GenericElementTakesItsObjectAndTellsItTheOwner)
    {
        // Create is called directly because AddGeneric always passes kGuidA as the class guid.
        // With kGuidB as class guid and kGuidA as category, an exchange of the two would show in
        // the checks below.
        IGenericElement* p = IGenericElement::Create(doc.get(), RecordingExternalObject::Make(L"obj"), kGuidB,
                                                     ElementCreationOptions::Normal, kGuidA, false);
        ASSERT_NE(p, nullptr);
        // The comparison with a one-entry list also shows that the object is told its owner
        // exactly once, and that nothing else is called on it during creation.
        EXPECT_EQ(CallLog::Of(L"obj"), std::vector<std::wstring>{L"obj.SetOwnerElement"});
        // The cast is unchecked. It is valid because this test itself handed in a
        // RecordingExternalObject.
        const auto* pObject = static_cast<const RecordingExternalObject*>(p->GetExternalObject());
        EXPECT_EQ(pObject->StoredOwner(), p);
        EXPECT_EQ(p->GetExternalObjectFw(), p->GetExternalObject());
        EXPECT_EQ(p->GetExternalObjectClassGuid(), kGuidB);
        EXPECT_EQ(p->GetBasicInformation()->GetCategoryUid(), UniIdentity(kGuidA));
        EXPECT_FALSE(p->GetStatus()->CanBeSelected());

        const IElement* pElement = doc->GetElement(p->GetElementId());
        // The query goes through the general element pointer and must give back the same object
        // for the interface it has, and null for an interface of another element kind.
        EXPECT_EQ(QueryObjectAs<IGenericElement>(pElement), p);
        EXPECT_EQ(QueryObjectAs<IGraphicsStyle>(pElement), nullptr);
        EXPECT_NE(pElement->QueryObject(NdbObject::ClassType()), nullptr); // what an owned object names as its top owner
        EXPECT_EQ(pElement->QueryObject(nullptr), nullptr);

        // An element without object and shape is still complete: its shape component exists and
        // merely holds no shape, so callers may dereference the component before testing the
        // shape. The view specific component, in contrast, is absent until one is set.
        IGenericElement* pEmpty = AddGeneric({}, false);
        ASSERT_NE(pEmpty, nullptr);
        EXPECT_EQ(pEmpty->GetExternalObject(), nullptr);
        EXPECT_EQ(pEmpty->GetElementShapeComponent()->GetShape(), nullptr);
        EXPECT_EQ(pEmpty->GetViewSpecificShapeComponent(), nullptr);
    }

    TEST_F(DocumentTest, ViewSpecificComponentIsOwnedAndToldItsOwnerAndOfShapeChanges)
    {
        IGenericElement* p = AddGeneric();
        ASSERT_TRUE(p->SetViewSpecificShapeComponent(RecordingShapeComponent::Make(L"A", 1)));
        EXPECT_EQ(p->GetViewSpecificShapeComponent()->GetOwnerElement(), p);
        // The first shape was set by AddGeneric before the component was attached, so this second
        // SetShape accounts for the single InvalidateCache entry. The owner must be told first, as
        // the expected order shows.
        p->GetElementShapeComponentFw()->SetShape(MakeShape(1, 1, ElementId::InvalidID));
        EXPECT_EQ(CallLog::Of(L"component"),
                  (std::vector<std::wstring>{L"component.SetOwnerElement", L"component.InvalidateCache"}));
        // An empty pointer is a valid argument: it removes the component and the call succeeds.
        ASSERT_TRUE(p->SetViewSpecificShapeComponent({}));
        EXPECT_EQ(p->GetViewSpecificShapeComponentFw(), nullptr);

        IModelView* pView = Made(IModelView::Create(doc.get(), L"A", BuiltInViewType::FloorPlan));
        // A model view is an element too, but it has no shape component. It therefore answers null
        // here and refuses a view specific component with a warning.
        EXPECT_EQ(pView->GetElementShapeComponent(), nullptr);
        EXPECT_FALSE(pView->SetViewSpecificShapeComponent(RecordingShapeComponent::Make(L"A", 1)));
        EXPECT_EQ(reports.Warnings().size(), 1u);
    }

    TEST_F(DocumentTest, UniqueElementsFirstRegistrationStays)
    {
        IGenericElement* a = AddGeneric();
        IGenericElement* b = AddGeneric();
        const UniIdentity uid(kGuidA);
        EXPECT_EQ(doc->GetUniqueElementByUid(uid), nullptr);
        // Registration depends on which element holds the uid. The holder may ask again and gets
        // true without a warning, while another element gets false and one warning, and the lookup
        // keeps answering the first.
        EXPECT_TRUE(ElementUtils::MakeElementUnique(a, uid));
        EXPECT_TRUE(ElementUtils::MakeElementUnique(a, uid)); // the same element again
        EXPECT_TRUE(reports.Warnings().empty());
        EXPECT_FALSE(ElementUtils::MakeElementUnique(b, uid));
        EXPECT_EQ(reports.Warnings().size(), 1u);
        EXPECT_EQ(doc->GetUniqueElementByUid(uid), a);
        EXPECT_EQ(doc->GetUniqueElementByUidFw(uid), a);
        EXPECT_FALSE(ElementUtils::MakeElementUnique(nullptr, uid));
        EXPECT_FALSE(ElementUtils::MakeElementUnique(b, UniIdentity::InvalidUid));

        // Deletion must also release the uid. If the registration stayed behind, the lookup would
        // answer for a deleted element and b could never take the uid, which the last check shows
        // it can.
        ASSERT_TRUE(doc->DeleteElements({a->GetElementId()}));
        EXPECT_EQ(doc->GetUniqueElementByUid(uid), nullptr);
        EXPECT_TRUE(ElementUtils::MakeElementUnique(b, uid));
    }

    TEST_F(DocumentTest, CategoryLibraryRefusesATakenUid)
    {
        ICategoryLibrary* pLibrary = ICategoryLibrary::Get(doc.get());
        ASSERT_EQ(pLibrary, doc->GetCategoryLibraryFw());
        EXPECT_EQ(pLibrary->GetCategory(UniIdentity(kGuidA)), nullptr);
        EXPECT_TRUE(pLibrary->AddCategory(ICategory::Create(UniIdentity(kGuidA), UniIdentity::InvalidUid, L"n", L"d")));
        // The second category has the same uid but another parent, name and display name. The
        // field checks below can thus tell whether the first one was kept or was overwritten in
        // part.
        EXPECT_FALSE(pLibrary->AddCategory(ICategory::Create(UniIdentity(kGuidA), UniIdentity(kGuidB), L"m", L"e")));
        EXPECT_FALSE(pLibrary->AddCategory({}));
        // One warning is for the taken uid and one for the empty pointer. The count is taken
        // before the last line of the test, so it says nothing about whether creating a category
        // with an invalid uid warns.
        EXPECT_EQ(reports.Warnings().size(), 2u);
        const ICategory* pCategory = pLibrary->GetCategory(UniIdentity(kGuidA));
        ASSERT_NE(pCategory, nullptr);
        EXPECT_EQ(pCategory->GetName(), L"n");
        EXPECT_EQ(pCategory->GetDisplayName(), L"d");
        EXPECT_EQ(pCategory->GetParentUniIdentity(), UniIdentity::InvalidUid);
        EXPECT_EQ(pLibrary->GetCategoryCount(), 1u);
        EXPECT_TRUE(ICategory::Create(UniIdentity::InvalidUid, UniIdentity::InvalidUid, L"n", L"d").IsEmpty());
    }

    TEST_F(DocumentTest, AddCategoryIfAbsentAnswersTheCategoryOfTheUidQuietly)
    {
        ICategoryLibrary* pLibrary = doc->GetCategoryLibraryFw();
        // The pointer returned is the library's own category, the same one that GetCategory gives.
        // The caller hands over ownership and goes on with the returned pointer, whether or not
        // its category was the one kept.
        const ICategory* pAdded = pLibrary->AddCategoryIfAbsent(
            Made(ICategory::Create(UniIdentity(kGuidA), UniIdentity::InvalidUid, L"n", L"d")));
        ASSERT_NE(pAdded, nullptr);
        EXPECT_EQ(pAdded, pLibrary->GetCategory(UniIdentity(kGuidA)));
        EXPECT_EQ(pAdded->GetName(), L"n");

        // A taken uid: the library's category is answered and kept, the new one dropped, no warning.
        EXPECT_EQ(
            pLibrary->AddCategoryIfAbsent(ICategory::Create(UniIdentity(kGuidA), UniIdentity(kGuidB), L"m", L"e")),
            pAdded);
        EXPECT_EQ(pLibrary->GetCategory(UniIdentity(kGuidA))->GetName(), L"n");
        EXPECT_TRUE(reports.Warnings().empty());
        EXPECT_EQ(pLibrary->GetCategoryCount(), 1u);

        // Quiet applies to a taken uid only. An empty pointer leaves no uid to look up, so the
        // answer is null with a warning.
        EXPECT_EQ(pLibrary->AddCategoryIfAbsent({}), nullptr);
        EXPECT_EQ(reports.Warnings().size(), 1u);
    }

    TEST_F(DocumentTest, StyleManagerMakesOneStylePerCategory)
    {
        IGraphicsStyleManager* pManager = doc->GetGraphicsStyleManagerFw();
        const UniIdentity uid(kGuidA);
        EXPECT_EQ(pManager->GetGraphicsStyleIdByCategoryUid(uid), ElementId::InvalidID);
        OwnerPtr<IGraphicsStyleData> data = Made(IGraphicsStyleData::Create());
        data->SetProjectionLineWidth(3.5);
        // The data is passed as a plain pointer and the test keeps ownership, which lets it use
        // the same data again for the second attempt below.
        const ElementId styleId = pManager->CreateGraphicsStyleForCategory(uid, data.get());
        ASSERT_TRUE(styleId.IsValid());
        EXPECT_EQ(pManager->GetGraphicsStyleIdByCategoryUid(uid), styleId);
        const IGraphicsStyle* pStyle = QueryObjectAs<IGraphicsStyle>(doc->GetElement(styleId));
        ASSERT_NE(pStyle, nullptr);
        // The getter hands back an owned object, which lives until the end of this statement. That
        // is long enough to read one value; anything kept for longer needs a named OwnerPtr, as in
        // the next test.
        EXPECT_EQ(Made(pStyle->GetGraphicsStyleData())->GetProjectionLineWidth(), 3.5);

        // Both refusals answer the invalid id with a warning: the first because the category
        // already has a style, the second because there is no data. Callers have to test the id
        // before using it.
        EXPECT_EQ(pManager->CreateGraphicsStyleForCategory(uid, data.get()), ElementId::InvalidID);
        EXPECT_EQ(pManager->CreateGraphicsStyleForCategory(UniIdentity(kGuidB), nullptr), ElementId::InvalidID);
        EXPECT_EQ(reports.Warnings().size(), 2u);
        // The style is deleted through the document, not through the manager, and the manager must
        // still stop answering its id.
        ASSERT_TRUE(doc->DeleteElements({styleId}));
        EXPECT_EQ(pManager->GetGraphicsStyleIdByCategoryUid(uid), ElementId::InvalidID);
    }

    TEST_F(DocumentTest, StylesAndMaterialsHoldCopiesOfTheirData)
    {
        IGraphicsStyle* pStyle = Made(IGraphicsStyle::Create(doc.get(), ElementCreationOptions::Normal));
        EXPECT_EQ(Made(pStyle->GetGraphicsStyleData())->GetHiddenLineTypeName(), L"DASHED"); // the default data
        OwnerPtr<IGraphicsStyleData> styleData = Made(IGraphicsStyleData::Create());
        OwnerPtr<IGraphicsStyleDataValiditySettings> validity = Made(IGraphicsStyleDataValiditySettings::Create());
        // Only index 3 is switched off, and index 4 is left alone. Reading both back later shows
        // that the validity settings travel with the style data and that the other index keeps its
        // default of valid.
        validity->SetValueValid(3, false);
        // The colors, widths and scales are all different, so a value stored in or copied to the
        // wrong field would not match when read back. For example, the first color must return as
        // (1, 2, 3), and the last argument, 6, must return as the face display priority.
        styleData->Reset(Color(1, 2, 3), 0.25, Color(4, 5, 6), 2.0, L"DOT", Color(7, 8, 9), 3.0, L"CUT", Color(10, 11, 12),
                         L"HATCH", 1.5, 0.5, Color(13, 14, 15), L"SECTION", 2.5, 0.75, LineWidthMode::World,
                         LineWidthMode::Pixel, 4.0, 5.0, 6.0, SmartColorMode::Smart, SmartColorMode::Inverted,
                         SmartColorMode::Disabled, true, SmartColorMode::Smart, SmartColorMode::Inverted,
                         Color(16, 17, 18), 7.0, L"HIDDEN", LineWidthMode::World, 8.0, SmartColorMode::Smart,
                         Color(19, 20, 21), SmartColorMode::Inverted, validity.get(), 1, 2, 3, 4, 5, 6);
        ASSERT_TRUE(pStyle->SetGraphicsStyleData(styleData.get()));
        styleData->SetColor(Color::White); // the style keeps its own copy
        OwnerPtr<IGraphicsStyleData> back = Made(pStyle->GetGraphicsStyleData());
        EXPECT_EQ(back->GetColor(), Color(1, 2, 3));
        EXPECT_EQ(back->GetProjectionLineTypeName(), L"DOT");
        EXPECT_EQ(back->GetProjectionLineWidthMode(), LineWidthMode::World);
        EXPECT_TRUE(back->IsProjectionLineColorAlphaEnabled());
        EXPECT_EQ(back->GetSectionFaceBackgroundSmartColorMode(), SmartColorMode::Inverted);
        EXPECT_EQ(back->GetFaceDisplayPriority(), 6);
        ASSERT_NE(back->GetValiditySettings(), nullptr);
        EXPECT_FALSE(back->GetValiditySettings()->IsValueValid(3));
        EXPECT_TRUE(back->GetValiditySettings()->IsValueValid(4));
        EXPECT_FALSE(pStyle->SetGraphicsStyleData(nullptr));

        // The name holds characters outside ASCII, so the check below also shows that it is stored
        // without loss.
        IGraphicsMaterial* pMaterial =
            Made(IGraphicsMaterial::Create(doc.get(), ElementCreationOptions::Normal, L"项目材质7"));
        EXPECT_EQ(pMaterial->GetName(), L"项目材质7");
        OwnerPtr<IGraphicsMaterialData> materialData = Made(IGraphicsMaterialData::Create());
        materialData->SetDiffuse(Color(9, 8, 7));
        materialData->SetOpacityTextureScale(Vector2d(2, 3));
        materialData->SetTextureRepeated(false);
        ASSERT_TRUE(pMaterial->SetGraphicsMaterialData(materialData.get()));
        EXPECT_EQ(Made(pMaterial->GetGraphicsMaterialData())->GetDiffuse(), Color(9, 8, 7));
        EXPECT_EQ(Made(pMaterial->GetGraphicsMaterialData())->GetOpacityTextureScale(), Vector2d(2, 3));
        EXPECT_FALSE(Made(pMaterial->GetGraphicsMaterialData())->IsTextureRepeated());
        EXPECT_FALSE(pMaterial->SetGraphicsMaterialData(nullptr));
        // The two refused null pointers, one for the style and one for the material, give one
        // warning each. Reading and writing real data gives none.
        EXPECT_EQ(reports.Warnings().size(), 2u);
    }

    TEST_F(DocumentTest, ModelViewHoldsNameCameraAndExternalDataByKey)
    {
        IModelView* pView = Made(IModelView::Create(doc.get(), L"Level 1", BuiltInViewType::FloorPlan));
        EXPECT_EQ(pView->GetName(), L"Level 1");
        EXPECT_EQ(pView->GetViewType(), BuiltInViewType::FloorPlan);
        // This is the camera of the new floor plan view before anyone sets it: it looks straight
        // down the z axis.
        EXPECT_EQ(pView->GetCameraViewDirection(), Vector3d(0, 0, -1));
        // The three vectors differ, so the origin and the up direction read back below cannot have
        // been taken from each other's place.
        pView->SetCamera(Vector3d(1, 2, 3), Vector3d(0, 1, 0), Vector3d(0, 0, 1));
        EXPECT_EQ(pView->GetCameraOrigin(), Vector3d(1, 2, 3));
        EXPECT_EQ(pView->GetCameraUpDirection(), Vector3d(0, 0, 1));
        EXPECT_EQ(doc->GetModelViews(), std::vector<const IModelView*>{pView});

        IExternalDataComponent* pData = pView->GetExternalDataComponentFw();
        EXPECT_EQ(pData->GetExternalData(L"key"), nullptr);
        ASSERT_TRUE(pData->SetExternalData(L"key", RecordingExternalData::Make(L"first")));
        // Setting the data hands it to the view, which tells it its owner at once. The stored
        // owner must be the view itself, not the component through which the data was set.
        EXPECT_EQ(CallLog::Of(L"first"), std::vector<std::wstring>{L"first.SetOwnerElement"});
        EXPECT_EQ(static_cast<const RecordingExternalData*>(pView->GetExternalDataComponent()->GetExternalData(L"key"))
                      ->StoredOwner(),
                  pView);
        // A key already in use is no error: the new object takes the place of the old one, as the
        // label shows. This differs from the category library, where the first entry stays.
        ASSERT_TRUE(pData->SetExternalData(L"key", RecordingExternalData::Make(L"second")));
        EXPECT_EQ(static_cast<RecordingExternalData*>(pData->GetExternalDataFw(L"key"))->GetLabel(), L"second");
        EXPECT_FALSE(pData->SetExternalData(L"", RecordingExternalData::Make(L"x")));
        EXPECT_FALSE(pData->SetExternalData(L"other", {}));
        EXPECT_EQ(pData->GetExternalDataKeys(), std::vector<std::wstring>{L"key"});
        // The first call removes the entry and the second finds nothing and answers false. The
        // total of two warnings below is accounted for by the two refused SetExternalData calls,
        // so a missing key on deletion is a quiet answer.
        EXPECT_TRUE(pData->DeleteExternalData(L"key"));
        EXPECT_FALSE(pData->DeleteExternalData(L"key"));
        EXPECT_EQ(reports.Warnings().size(), 2u);
    }

    TEST_F(DocumentTest, EditModesFormAStackOfActiveModes)
    {
        IEditMode* pFirst = IEditMode::Create(doc.get(), RecordingBehavior::Make(L"first"));
        IEditMode* pSecond = Made(IEditMode::Create(doc.get(), RecordingBehavior::Make(L"second")));
        // The last argument makes StartEditing answer no, which gives the test a mode that is
        // registered with the document but can never become active.
        IEditMode* pRefusing = Made(IEditMode::Create(doc.get(), RecordingBehavior::Make(L"refusing", {}, {}, true)));
        ASSERT_TRUE(pFirst && pSecond && pRefusing);
        EXPECT_EQ(IEditMode::Get(doc.get(), L"second"), pSecond);
        EXPECT_EQ(IEditMode::Get(static_cast<const IDocument*>(doc.get()), L"first"), pFirst);
        EXPECT_EQ(IEditMode::Get(doc.get(), L"none"), nullptr);
        EXPECT_EQ(pSecond->GetEditModeType(), L"second");
        EXPECT_EQ(pFirst->GetDocument(), doc.get());
        EXPECT_FALSE(pFirst->IsActive());
        EXPECT_EQ(IEditMode::GetTopActiveEditMode(doc.get()), nullptr);
        EXPECT_TRUE(CallLog::Entries().empty()); // nothing starts before the host activates it
        EXPECT_EQ(pFirst->GetEditingElementId(), ElementId::InvalidID);
        // The document has no elements in this test, so the mode stores the id as given and does
        // not require that an element with it exists.
        pFirst->SetEditingElementId(ElementId(5));
        EXPECT_EQ(pFirst->GetEditingElementId(), ElementId(5));

        EXPECT_TRUE(doc->ActivateEditMode(pFirst));
        EXPECT_FALSE(doc->ActivateEditMode(pFirst)); // active already
        EXPECT_TRUE(doc->ActivateEditMode(pSecond));
        // The refusal comes from the behavior, so StartEditing is called and appears in the log.
        // The mode must not have been pushed, and the top stays pSecond.
        EXPECT_FALSE(doc->ActivateEditMode(pRefusing)); // its StartEditing says no
        EXPECT_FALSE(pRefusing->IsActive());
        EXPECT_EQ(IEditMode::GetTopActiveEditMode(doc.get()), pSecond);
        EXPECT_TRUE(doc->DeactivateTopEditMode());
        EXPECT_EQ(IEditMode::GetTopActiveEditMode(doc.get()), pFirst);
        // A mode that ran before can be activated again. Its behavior is told that this is a
        // restart, which the log shows as "second.StartEditing(restart)".
        EXPECT_TRUE(doc->ActivateEditMode(pSecond));
        // The stack is first, second at this point. The modes end from the top down, second and
        // then first, and only then is the first mode removed. The second mode is merely inactive
        // afterwards and still listed among the document's edit modes.
        EXPECT_TRUE(doc->DeleteEditMode(pFirst)); // ends the modes above it too
        EXPECT_EQ(IEditMode::GetTopActiveEditMode(doc.get()), nullptr);
        EXPECT_FALSE(doc->DeactivateTopEditMode());
        EXPECT_EQ(IEditMode::Get(doc.get(), L"first"), nullptr);
        EXPECT_EQ(CallLog::Entries(),
                  (std::vector<std::wstring>{L"first.StartEditing", L"second.StartEditing", L"refusing.StartEditing",
                                             L"second.EndEditing", L"second.StartEditing(restart)",
                                             L"second.EndEditing", L"first.EndEditing"}));
        EXPECT_EQ(doc->GetEditModes(), (std::vector<IEditMode*>{pSecond, pRefusing}));

        OwnerPtr<IDocument> other = Made(IDocument::CreateFamilyDocument(L"Other"));
        // A mode belongs to the document it was created in. Another document must neither start
        // nor delete it.
        EXPECT_FALSE(other->ActivateEditMode(pSecond));
        EXPECT_FALSE(other->DeleteEditMode(pSecond));
    }

    TEST_F(DocumentTest, AnEditModeBelowTheTopCanBeDeactivatedAlone)
    {
        IEditMode* pLow = Made(IEditMode::Create(doc.get(), RecordingBehavior::Make(L"low")));
        IEditMode* pMiddle = Made(IEditMode::Create(doc.get(), RecordingBehavior::Make(L"middle")));
        IEditMode* pTop = Made(IEditMode::Create(doc.get(), RecordingBehavior::Make(L"top")));
        IEditMode* pIdle = Made(IEditMode::Create(doc.get(), RecordingBehavior::Make(L"idle")));
        for (IEditMode* pMode : {pLow, pMiddle, pTop})
            ASSERT_TRUE(doc->ActivateEditMode(pMode));
        // Drops the three StartEditing entries, so the log below holds only what deactivation
        // causes.
        CallLog::Clear();

        // Contrast this with DeleteEditMode, which ends the modes above as well. Here the stack
        // low, middle, top becomes low, top, and only the middle behavior is told to end.
        EXPECT_TRUE(doc->DeactivateEditMode(pMiddle));
        EXPECT_FALSE(pMiddle->IsActive());
        EXPECT_TRUE(pLow->IsActive() && pTop->IsActive());
        EXPECT_EQ(IEditMode::GetTopActiveEditMode(doc.get()), pTop);
        EXPECT_EQ(CallLog::Entries(), std::vector<std::wstring>{L"middle.EndEditing"});

        // Refused, with a warning each, and nothing ends.
        const size_t warningsBefore = reports.Warnings().size();
        OwnerPtr<IDocument> other = Made(IDocument::CreateFamilyDocument(L"Other"));
        EXPECT_FALSE(doc->DeactivateEditMode(pMiddle)); // inactive now
        EXPECT_FALSE(doc->DeactivateEditMode(pIdle));   // never active
        EXPECT_FALSE(doc->DeactivateEditMode(nullptr));
        EXPECT_FALSE(other->DeactivateEditMode(pTop));
        // The warnings are compared with the count taken before, so the check covers exactly the
        // four refused calls and does not depend on what came earlier in the test.
        EXPECT_EQ(reports.Warnings().size(), warningsBefore + 4);
        EXPECT_EQ(CallLog::Entries().size(), 1u);

        // The rest of the stack keeps its order, and the one taken out comes back on top.
        EXPECT_TRUE(doc->DeactivateEditMode(pTop)); // the top one, as DeactivateTopEditMode
        EXPECT_EQ(IEditMode::GetTopActiveEditMode(doc.get()), pLow);
        // From here the stack goes from low to low, middle; then low is taken from below, leaving
        // middle; then middle ends and the stack is empty. The five log entries at the end follow
        // these steps, with a restart for middle because it had run before.
        EXPECT_TRUE(doc->ActivateEditMode(pMiddle));
        EXPECT_EQ(IEditMode::GetTopActiveEditMode(doc.get()), pMiddle);
        EXPECT_TRUE(doc->DeactivateEditMode(pLow));
        EXPECT_TRUE(doc->DeactivateTopEditMode());
        EXPECT_FALSE(doc->DeactivateTopEditMode());
        EXPECT_EQ(CallLog::Entries(),
                  (std::vector<std::wstring>{L"middle.EndEditing", L"top.EndEditing", L"middle.StartEditing(restart)",
                                             L"low.EndEditing", L"middle.EndEditing"}));
    }

    TEST_F(DocumentTest, TheTopActiveEditModeDecidesWhatMayBeEditedOrDeleted)
    {
        IGenericElement* pRefused = AddGeneric(RecordingExternalObject::Make(L"refused"));
        IGenericElement* pFree = AddGeneric(RecordingExternalObject::Make(L"free"));
        const ElementId refused = pRefused->GetElementId();
        const ElementId free = pFree->GetElementId();
        IEditMode* pMode = ActiveMode({refused});
        // Removes the owner calls of the two objects and the StartEditing of the mode. The exact
        // counts further down depend on this.
        CallLog::Clear();

        bool ran = false;
        // The callback sets a flag and changes the category. The flag shows whether it was called
        // at all, and the category shows whether the element was touched, so a refusal has to come
        // before the callback.
        auto edit = [&](IElement& element) {
            ran = true;
            element.GetBasicInformationFw()->SetCategoryUid(UniIdentity(kGuidA));
        };
        EXPECT_FALSE(doc->IsElementEditable(refused));
        EXPECT_FALSE(doc->EditElement(refused, edit));
        EXPECT_FALSE(ran);
        EXPECT_EQ(pRefused->GetBasicInformation()->GetCategoryUid(), UniIdentity::InvalidUid);
        EXPECT_FALSE(doc->DeleteElements({refused, free}));
        EXPECT_NE(doc->GetElement(refused), nullptr);
        EXPECT_NE(doc->GetElement(free), nullptr); // a refused deletion deletes nothing
        // The refused edit and the refused deletion warn once each. IsElementEditable only asks a
        // question, so its negative answer comes without a warning.
        EXPECT_EQ(reports.Warnings().size(), 2u);

        EXPECT_TRUE(doc->EditElement(free, edit));
        EXPECT_TRUE(ran);
        EXPECT_EQ(pFree->GetBasicInformation()->GetCategoryUid(), UniIdentity(kGuidA));
        // After a successful edit the element's external object is told that editing is finished.
        // This is its only entry since the log was cleared.
        EXPECT_EQ(CallLog::Of(L"free"), std::vector<std::wstring>{L"free.FinishEditing"});
        // The four entries match the four calls so far: the editability question, the refused
        // edit, the refused deletion of two elements, and the allowed edit.
        EXPECT_EQ(CallLog::Of(L"mode").size(), 4u); // asked before every edit and deletion
        EXPECT_FALSE(doc->EditElement(ElementId(999), edit));

        // Inactive, the edit mode is not asked.
        ASSERT_TRUE(doc->DeactivateTopEditMode());
        EXPECT_TRUE(doc->IsElementEditable(refused));
        EXPECT_TRUE(doc->DeleteElements({refused}));
        EXPECT_FALSE(pMode->IsActive());
    }

    TEST_F(DocumentTest, DeletionTellsEveryObjectThatReportedADeletedParent)
    {
        IGenericElement* pParent = AddGeneric();
        IGenericElement* pOther = AddGeneric();
        const ElementId parent = pParent->GetElementId();
        const ElementId other = pOther->GetElementId();
        // This object names two parents, of which only the second is deleted. One deleted parent
        // is enough for it to be told, while the objects below that name only the surviving
        // element must stay silent.
        AddGeneric(RecordingExternalObject::Make(L"dependent", {other, parent}));
        AddGeneric(RecordingExternalObject::Make(L"unrelated", {other}));
        IModelView* pView = Made(IModelView::Create(doc.get(), L"v", BuiltInViewType::FloorPlan));
        pView->GetExternalDataComponentFw()->SetExternalData(L"k", RecordingExternalData::Make(L"data", {parent}));
        // Neither edit mode is activated. The behavior is told of the deletion all the same, so
        // this notice does not depend on the mode being active.
        Made(IEditMode::Create(doc.get(), RecordingBehavior::Make(L"behavior", {}, {parent})));
        Made(IEditMode::Create(doc.get(), RecordingBehavior::Make(L"bystander", {}, {other})));
        // The deleted element's own object is gone, not told.
        const ElementId self = AddGeneric(RecordingExternalObject::Make(L"self", {parent}))->GetElementId();
        CallLog::Clear();

        ASSERT_TRUE(doc->DeleteElements({parent, self}));
        // The objects receive the whole set of deleted ids, not just the parents they named. The
        // parent was created before self and has the smaller id, so it comes first in the text.
        const std::wstring ids = L"(" + std::to_wstring(parent.AsInt64()) + L"," + std::to_wstring(self.AsInt64()) + L")";
        // The expected order is objects of generic elements first, then the external data of model
        // views, then the behaviors of edit modes. Code that changes this order has to change this
        // list too.
        EXPECT_EQ(CallLog::Entries(), (std::vector<std::wstring>{L"dependent.UpdateForWeakParentDeletion" + ids,
                                                                 L"data.UpdateForWeakParentDeletion" + ids,
                                                                 L"behavior.UpdateForWeakParentDeletion" + ids}));
        EXPECT_FALSE(doc->DeleteElements({other, ElementId(999)})); // an id without element deletes nothing
        EXPECT_NE(doc->GetElement(other), nullptr);
    }

    TEST_F(DocumentTest, DrawingAsksTheViewSpecificComponentFirst)
    {
        IModelView* pA = Made(IModelView::Create(doc.get(), L"A", BuiltInViewType::FloorPlan));
        IModelView* pB = Made(IModelView::Create(doc.get(), L"B", BuiltInViewType::Section));
        IGenericElement* pPlain = AddGeneric();
        IGenericElement* pSpecific = AddGeneric();
        // The component answers for view A only, with a shape whose first point has x = 42, a
        // number by which the loop below recognises it.
        pSpecific->SetViewSpecificShapeComponent(RecordingShapeComponent::Make(L"A", 42));
        IGenericElement* pHidden = AddGeneric();
        // The last argument makes this component hide the element in view A. In view B it does not
        // apply, so the element's own shape is drawn there.
        pHidden->SetViewSpecificShapeComponent(RecordingShapeComponent::Make(L"A", 0, true));
        AddGeneric({}, false); // no shape: draws nothing
        Made(IGraphicsStyle::Create(doc.get(), ElementCreationOptions::Normal));

        struct Case
        {
            const IModelView* pView;
            std::vector<ElementId> drawn;
        };
        // In view A two elements are drawn, since the hidden one drops out; in view B all three
        // are. The element without a shape and the graphics style are never expected. The ids
        // stand in creation order, which is the order of drawing.
        const std::vector<Case> cases = {
            {pA, {pPlain->GetElementId(), pSpecific->GetElementId()}},
            {pB, {pPlain->GetElementId(), pSpecific->GetElementId(), pHidden->GetElementId()}},
        };
        for (const Case& c : cases)
        {
            RecordingDrawSink sink;
            EXPECT_EQ(doc->DrawModelView(c.pView, sink), c.drawn.size());
            EXPECT_EQ(sink.Ids(), c.drawn) << Utf8::Narrow(c.pView->GetName());
            for (const auto& entry : sink.drawn)
            {
                // Only one combination uses the component's shape: the specific element in view A.
                // Everywhere else the drawn node must equal the element's own shape, including the
                // same element in view B.
                const bool specific = c.pView == pA && entry.first == pSpecific->GetElementId();
                const IGraphicsNode& own = *doc->GetElement(entry.first)->GetElementShapeComponent()->GetShape();
                EXPECT_EQ(entry.second->IsEqual(own), !specific);
                if (specific)
                {
                    // Stops the test if there is no point, because the next line reads the first
                    // one without a check.
                    ASSERT_FALSE(entry.second->GetPolylinePoints().empty());
                    EXPECT_EQ(entry.second->GetPolylinePoints()[0].GetX(), 42.0);
                }
            }
        }

        OwnerPtr<IDocument> other = Made(IDocument::CreateFamilyDocument(L"Other"));
        RecordingDrawSink sink;
        // A view can be drawn only by its own document. A foreign view and a null view both draw
        // nothing, answer 0 and warn once.
        EXPECT_EQ(other->DrawModelView(pA, sink), 0u);
        EXPECT_EQ(other->DrawModelView(nullptr, sink), 0u);
        EXPECT_EQ(reports.Warnings().size(), 2u);
    }

    TEST_F(DocumentTest, ElementsThatCannotBeSelectedAreLeftOutOfSelectionAndPicks)
    {
        IModelView* pView = Made(IModelView::Create(doc.get(), L"A", BuiltInViewType::FloorPlan));
        IGenericElement* pSelectable = AddGeneric();
        // This element has a shape and would be drawn in the view, so its absence from the picks
        // can only come from its status.
        IGenericElement* pLocked = AddGeneric({}, true, false);
        IGenericElement* pLater = AddGeneric();
        IGenericElement* pNothingInView = AddGeneric();
        pNothingInView->SetViewSpecificShapeComponent(RecordingShapeComponent::Make(L"A", 0, true));

        EXPECT_TRUE(doc->AddToSelection(pSelectable->GetElementId()));
        EXPECT_FALSE(doc->AddToSelection(pLocked->GetElementId()));
        EXPECT_TRUE(doc->AddToSelection(pLater->GetElementId()));
        EXPECT_FALSE(doc->AddToSelection(ElementId(999)));
        // The element is already in the selection when it is locked. It must be missing from the
        // selection read afterwards, so the rule holds at reading and not only at adding.
        pLater->GetStatusFw()->SetCanBeSelected(false);
        EXPECT_EQ(doc->GetSelection(), std::vector<ElementId>{pSelectable->GetElementId()});
        // Of the four elements one remains: the locked one and the one locked later may not be
        // picked, and the last is hidden in this view by its component although it can be
        // selected.
        EXPECT_EQ(doc->PickElements(pView), std::vector<ElementId>{pSelectable->GetElementId()});
        doc->ClearSelection();
        EXPECT_TRUE(doc->GetSelection().empty());
    }

    TEST_F(DocumentTest, ChangeNoticesOfTheDocumentsObjectsReachItsLog)
    {
        IGenericElement* p = AddGeneric(RecordingExternalObject::Make(L"obj"));
        // Creating the element and setting its shape may have logged notices of their own.
        // Clearing here makes the count below belong to the two changes that follow.
        doc->ClearChangeLog();
        p->GetBasicInformationFw()->SetCategoryUid(UniIdentity(kGuidA));
        static_cast<RecordingExternalObject*>(p->GetExternalObjectFw())->SetLabel(L"renamed");
        RecordingExternalObject outside(L"outside", {});
        outside.SetLabel(L"not in a document");

        const std::vector<DocumentChangeNotice> log = doc->GetChangeLog();
        // Two changes with three notices each give 6. The object outside any document adds
        // nothing. The assertion also protects the access to log[3] below.
        ASSERT_EQ(log.size(), 6u);
        const DocumentChangeNotice::Kind kinds[] = {DocumentChangeNotice::Kind::Validate,
                                                    DocumentChangeNotice::Kind::PreChange,
                                                    DocumentChangeNotice::Kind::PostChange};
        for (size_t i = 0; i < log.size(); ++i)
        {
            // Each change sends its notices in the order validate, before, after. With i % 3,
            // entries 0 to 2 cover the category change and entries 3 to 5 the renaming.
            EXPECT_EQ(log[i].kind, kinds[i % 3]) << i;
            EXPECT_EQ(log[i].elementId, p->GetElementId()) << i;
        }
        // Entry 3 is the first notice of the renaming. It names the external object's class as the
        // changed kind, while its element id is that of the element that owns the object.
        EXPECT_EQ(log[3].objectKind, RecordingExternalObject::ClassType());

        // The value alternates, so from the second call on each one is a real change. Together
        // they send more notices than the log keeps, and its size must stop at the capacity.
        for (int i = 0; i < 200; ++i)
            p->GetStatusFw()->SetCanBeSelected(i % 2 == 0);
        EXPECT_EQ(doc->GetChangeLog().size(), IDocument::ChangeLogCapacity());
        doc->ClearChangeLog();
        EXPECT_TRUE(doc->GetChangeLog().empty());

        // Deleting sends no notices of the deleted element's objects.
        ASSERT_TRUE(doc->DeleteElements({p->GetElementId()}));
        EXPECT_TRUE(doc->GetChangeLog().empty());
    }

    // Each held object's notices go to the document that holds it and to no other; a copy of a
    // held object belongs to no document.
    TEST_F(DocumentTest, ChangeNoticesGoToTheHoldingDocumentOnlyAndNotFromCopies)
    {
        OwnerPtr<IDocument> other = Made(IDocument::CreateFamilyDocument(L"Other"));
        IGenericElement* pHere = AddGeneric(RecordingExternalObject::Make(L"here"));
        // AddGeneric works on the fixture's document only, so the element of the other document is
        // created directly.
        IGenericElement* pThere = IGenericElement::Create(other.get(), RecordingExternalObject::Make(L"there"), kGuidA,
                                                          ElementCreationOptions::Normal, GuidUtils::GetInvalid(), true);
        ASSERT_NE(pThere, nullptr);
        auto* pHereObject = static_cast<RecordingExternalObject*>(pHere->GetExternalObjectFw());
        doc->ClearChangeLog();
        other->ClearChangeLog();

        static_cast<RecordingExternalObject*>(pThere->GetExternalObjectFw())->SetLabel(L"renamed there");
        EXPECT_TRUE(doc->GetChangeLog().empty());
        ASSERT_EQ(other->GetChangeLog().size(), 3u);
        EXPECT_EQ(other->GetChangeLog().back().elementId, pThere->GetElementId());
        other->ClearChangeLog();

        // The copy is made from an object that is held by an element. It must not inherit the link
        // to the document, or changing the copy would be logged as a change of the element.
        RecordingExternalObject copy(*pHereObject);
        copy.SetLabel(L"a copy is in no document");
        EXPECT_TRUE(doc->GetChangeLog().empty());

        pHereObject->SetLabel(L"renamed here");
        const std::vector<DocumentChangeNotice> log = doc->GetChangeLog();
        ASSERT_EQ(log.size(), 3u);
        for (const DocumentChangeNotice& notice : log)
            EXPECT_EQ(notice.elementId, pHere->GetElementId());
        EXPECT_TRUE(other->GetChangeLog().empty());

        // The other document goes first; this one still hears its own objects.
        other = OwnerPtr<IDocument>();
        doc->ClearChangeLog();
        pHere->GetStatusFw()->SetCanBeSelected(false);
        EXPECT_EQ(doc->GetChangeLog().size(), 3u);
    }

    namespace
    {
        // root
        //  |- n1 (style 1)
        //  |   |- n11 (style 2)
        //  |   `- n12 (style 3)
        //  `- n2 (style 4)
        OwnerPtr<IGraphicsElementShape> MakeTree()
        {
            auto node = [](int64_t style)
            {
                OwnerPtr<IGraphicsNode> n = Made(IGraphicsNode::Create());
                n->SetGraphicsStyleId(ElementId(style));
                return n;
            };
            OwnerPtr<IGraphicsElementShape> root = Made(IGraphicsElementShape::Create());
            OwnerPtr<IGraphicsNode> n1 = node(1);
            // The children are added while n1 still owns its node. After the move into the root it
            // is empty and could not be used for this.
            n1->AddChild(node(2));
            n1->AddChild(node(3));
            root->AddChild(std::move(n1));
            root->AddChild(node(4));
            return root;
        }

        // Turns node pointers into their style numbers, in the same order, so that paths can be
        // compared with plain lists and failures print readable values.
        std::vector<int64_t> Styles(const std::vector<const IGraphicsNode*>& nodes)
        {
            std::vector<int64_t> styles;
            for (const IGraphicsNode* p : nodes)
                styles.push_back(p->GetGraphicsStyleId().AsInt64());
            return styles;
        }
    }

    TEST(GraphicsNodePathCollectorTest, EveryPathIsTestedAndEachNodeOfAnAcceptedPathIsProcessedOnce)
    {
        struct Case
        {
            const char* name;
            std::function<bool(const GraphicsNodePath&)> accept;
            size_t accepted;
            std::vector<int64_t> processed;
        };
        // A path runs from the root to a leaf, so its last node is the leaf. The testers below
        // pick a path by that node alone.
        auto leafStyle = [](const GraphicsNodePath& path) { return path.back()->GetGraphicsStyleId().AsInt64(); };
        // With all three paths accepted, the root lies on every one of them and n1 on two, yet
        // each is processed once: 5 nodes instead of 3 + 3 + 2 = 8. If only the leaf with style 3
        // is accepted, its neighbour with style 2 is left out. The null function in the first case
        // means that the tester accepts everything.
        const std::vector<Case> cases = {
            {"all", nullptr, 3, {-1, 1, 2, 3, 4}},
            {"none", [](const GraphicsNodePath&) { return false; }, 0, {}},
            {"second leaf only", [&](const GraphicsNodePath& p) { return leafStyle(p) == 3; }, 1, {-1, 1, 3}},
            {"last leaf only", [&](const GraphicsNodePath& p) { return leafStyle(p) == 4; }, 1, {-1, 4}},
        };
        for (const Case& c : cases)
        {
            OwnerPtr<IGraphicsElementShape> tree = MakeTree();
            OwnerPtr<IGraphicsNodePathCollector> collector =
                Made(IGraphicsNodePathCollector::Create(nullptr, tree.get()));
            RecordingTester tester(c.accept);
            RecordingProcessor processor;
            EXPECT_EQ(collector->Run(tester, processor), c.accepted) << c.name;
            // All three paths reach the tester in every case, even when the first is rejected. A
            // rejection must not cut off the rest of the branch or end the walk.
            ASSERT_EQ(tester.paths.size(), 3u) << c.name;
            EXPECT_EQ(Styles(tester.paths[0]), (std::vector<int64_t>{-1, 1, 2})) << c.name;
            EXPECT_EQ(Styles(tester.paths[2]), (std::vector<int64_t>{-1, 4})) << c.name;
            EXPECT_EQ(Styles(processor.nodes), c.processed) << c.name;
        }

        OwnerPtr<IGraphicsElementShape> lone = Made(IGraphicsElementShape::Create());
        RecordingTester tester;
        RecordingProcessor processor;
        // A root without children is its own leaf, so it forms one path with one node, which is
        // tested and processed like any other.
        EXPECT_EQ(Made(IGraphicsNodePathCollector::Create(nullptr, lone.get()))->Run(tester, processor), 1u);
        EXPECT_EQ(processor.nodes, std::vector<const IGraphicsNode*>{lone.get()});

        // These tests have no fixture, so the recorder is created here. It counts only the warning
        // for the missing tree; the null first argument was accepted in all the calls before.
        ReportRecorder reports;
        EXPECT_TRUE(IGraphicsNodePathCollector::Create(nullptr, nullptr).IsEmpty());
        EXPECT_EQ(reports.Warnings().size(), 1u);
    }

    TEST(GraphicsNodePathCollectorTest, ADeepTreeIsWalkedWithoutRecursion)
    {
        // Deep enough that one stack frame per level would show under the sanitizers, shallow
        // enough for the nodes' own recursive destruction.
        constexpr size_t kDepth = 3000;
        OwnerPtr<IGraphicsElementShape> root = Made(IGraphicsElementShape::Create());
        IGraphicsNode* pTip = root.get();
        for (size_t i = 0; i < kDepth; ++i)
        {
            OwnerPtr<IGraphicsNode> child = Made(IGraphicsNode::Create());
            // The plain pointer is taken before the move, because child is empty afterwards. The
            // node stays alive in the tree and becomes the next tip.
            IGraphicsNode* pChild = child.get();
            pTip->AddChild(std::move(child));
            pChild->AddChild(Made(IGraphicsNode::Create())); // a side leaf at every level
            pTip = pChild;
        }
        RecordingTester tester([](const GraphicsNodePath&) { return true; });
        RecordingProcessor processor;
        // Every chain node has a side leaf, so no chain node ends a path. The leaves, and with
        // them the paths, number exactly one per level: 3000.
        EXPECT_EQ(Made(IGraphicsNodePathCollector::Create(nullptr, root.get()))->Run(tester, processor), kDepth);
        // Each level adds a chain node and a leaf, which with the root makes 2 * 3000 + 1 = 6001.
        // Counted path by path, the shared nodes would bring the total to about 4.5 million.
        EXPECT_EQ(processor.nodes.size(), 2 * kDepth + 1);
        // A set drops duplicates, so equal sizes prove that no node was processed twice. The count
        // alone could hide one node missed and another repeated.
        std::set<const IGraphicsNode*> unique(processor.nodes.begin(), processor.nodes.end());
        EXPECT_EQ(unique.size(), processor.nodes.size());
    }
}
