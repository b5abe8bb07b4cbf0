// Saving a document to bytes and opening it again: every kind of element and part comes back,
// owners are set again, element pointers are relinked, the opened document draws what the saved
// one drew; and bytes that do not open give an error and no document.

#include "DocumentDoubles.h"
#include "DocumentFileRecords.h"
#include "ElementUtils.h"
#include "ICategory.h"
#include "ICategoryLibrary.h"
#include "IDbObjectArchiveUtils.h"
#include "IDocument.h"
#include "IEditMode.h"
#include "IGenericElement.h"
#include "IGraphicsMaterial.h"
#include "IGraphicsMaterialData.h"
#include "IGraphicsStyle.h"
#include "IGraphicsStyleData.h"
#include "IGraphicsStyleManager.h"
#include "IModelView.h"
#include "Made.h"
#include "ReportRecorder.h"
#include "StreamBuilder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

namespace varo::test
{
    namespace
    {
        // These ids only need to differ from one another. kKind has two jobs: it is the class id
        // given to the generic elements and also the unique id given to the transient element, so
        // a lookup by it must find nothing after opening.
        const GUID kCategory = {0xCA000001, 0x1111, 0x4222, {0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x01}};
        const GUID kUnique = {0xAB000002, 0x1111, 0x4222, {0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x02}};
        const GUID kKind = {0x0B000003, 0x1111, 0x4222, {0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x03}};

        // EXPECT is used rather than ASSERT because a fatal assertion needs a function that
        // returns void. A failed save is therefore recorded and the test goes on with whatever
        // bytes came back.
        std::vector<char> SaveAs(const IDocument& doc, uint32_t version)
        {
            DocumentFileOptions options;
            options.formatVersion = version;
            std::vector<char> bytes;
            std::wstring error;
            EXPECT_TRUE(doc.SaveToBytes(bytes, error, options)) << Utf8::Narrow(error);
            return bytes;
        }

        // A family document with one of everything.
        struct Family
        {
            // The order of creation matters. Ids are handed out in order, so the drawn order and
            // the saved bytes depend on it, and the stored version 3 fixtures were made from this
            // same content. Adding, removing or reordering something here makes the comparison
            // with those fixtures fail.
            Family()
            {
                doc = Made(IDocument::CreateFamilyDocument(L"族 Family"));
                plan = Made(IModelView::Create(doc.get(), L"Plan", BuiltInViewType::FloorPlan));
                section = Made(IModelView::Create(doc.get(), L"Section", BuiltInViewType::Section));
                // Origin and view direction are different vectors, so a reader that mixed them up
                // would be noticed when the opened section is checked.
                section->SetCamera(Vector3d(1, 2, 3), Vector3d(1, 0, 0), Vector3d(0, 0, 1));
                style = Made(IGraphicsStyle::Create(doc.get(), ElementCreationOptions::Normal));
                OwnerPtr<IGraphicsStyleData> styleData = Made(IGraphicsStyleData::Create());
                // 4.5 here and the shininess 0.75 below are exact in binary, so the tests can
                // compare them with plain equality after the round trip.
                styleData->SetSectionLineWidth(4.5);
                styleData->SetSectionLineTypeName(L"点划线");
                style->SetGraphicsStyleData(styleData.get());
                material = Made(IGraphicsMaterial::Create(doc.get(), ElementCreationOptions::Normal, L"项目材质1234"));
                OwnerPtr<IGraphicsMaterialData> materialData = Made(IGraphicsMaterialData::Create());
                materialData->SetShininess(0.75);
                materialData->SetBumpTextureFilePath(L"C:\\textures\\砖.png");
                material->SetGraphicsMaterialData(materialData.get());

                plain = Generic(RecordingExternalObject::Make(L"plain"), true);
                // This object refers to the style by id, and the element is the one that cannot be
                // selected, which makes it the case that shows a stored flag differing from the
                // others.
                specific = Generic(RecordingExternalObject::Make(L"specific", {style->GetElementId()}), false);
                // 42 is the value looked for later as the x of the first point drawn in the view
                // named Plan. It tells the view-specific shape apart from the element's own shape.
                specific->SetViewSpecificShapeComponent(RecordingShapeComponent::Make(L"Plan", 42));
                // No external object at all: the element must come back with a null object, not
                // with an empty one. It is also the element being edited by the InPlace mode
                // below.
                bare = Generic({}, true);
                // The transient element takes an id, a shape and a unique id like the others but
                // must leave no trace in the bytes. The tests compare the opened document with
                // this one less that element.
                transient =
                    Made(IGenericElement::Create(doc.get(), RecordingExternalObject::Make(L"transient"), kKind,
                                                 ElementCreationOptions::Transient, GuidUtils::GetInvalid(), true));
                transient->GetElementShapeComponentFw()->SetShape(MakeShape(1, 1, ElementId::InvalidID));
                // One unique id goes to an element that is saved and one to an element that is
                // not, so the registry has an entry to keep and an entry to drop.
                ElementUtils::MakeElementUnique(plain, UniIdentity(kUnique));
                ElementUtils::MakeElementUnique(transient, UniIdentity(kKind));

                ICategoryLibrary::Get(doc.get())->AddCategory(
                    Made(ICategory::Create(UniIdentity(kCategory), UniIdentity::InvalidUid, L"墙", L"Walls")));
                categoryStyle = doc->GetGraphicsStyleManagerFw()->CreateGraphicsStyleForCategory(
                    UniIdentity(kCategory), Made(IGraphicsStyleData::Create()).get());

                // The tests look this data up again with the same literal, so the two must be
                // changed together. The data refers to the material by id, which gives the view a
                // stored reference to another element.
                plan->GetExternalDataComponentFw()->SetExternalData(
                    L"EFE4DF76 - 1707 - 4A74 - B137 - FE1CD68BB813",
                    RecordingExternalData::Make(L"marker", {material->GetElementId()}));
                // The behaviour's first list is what GetRefused returns and is checked after
                // opening. The mode is activated before saving so that coming back inactive is a
                // real change of state rather than the value it started with.
                IEditMode* pMode =
                    Made(IEditMode::Create(doc.get(), RecordingBehavior::Make(L"InPlace", {specific->GetElementId()},
                                                                              {plain->GetElementId()})));
                pMode->SetEditingElementId(bare->GetElementId());
                doc->ActivateEditMode(pMode);
                // This mode edits the transient element. Since that element is not saved, the
                // reference has to come back as the invalid id instead of naming an element that
                // does not exist.
                Made(IEditMode::Create(doc.get(), RecordingBehavior::Make(L"Other")))
                    ->SetEditingElementId(transient->GetElementId());
            }

            // Needs style to be set already, because the shape is made with its element id. That
            // is why the constructor creates the style before the first generic element.
            IGenericElement* Generic(OwnerPtr<IExternalObject> object, bool canBeSelected)
            {
                IGenericElement* p = Made(IGenericElement::Create(
                    doc.get(), std::move(object), kKind, ElementCreationOptions::Normal, kCategory, canBeSelected));
                // The counter gives each element another last argument, 0 for plain, 1 for
                // specific and 2 for bare, so that shapes handed to the wrong element would not
                // compare equal.
                p->GetElementShapeComponentFw()->SetShape(MakeShape(4, 8, style->GetElementId(), double(counter++)));
                return p;
            }

            // The default is read from a default-constructed options object, so a test that calls
            // Save() without a version follows whatever version saving uses by default.
            std::vector<char> Save(uint32_t version = DocumentFileOptions().formatVersion) const
            {
                return SaveAs(*doc, version);
            }

            // The raw pointers below refer to elements of this document, so they can be used only
            // while the Family that holds it is alive. The tests keep the Family until after the
            // last comparison.
            OwnerPtr<IDocument> doc;
            IModelView* plan = nullptr;
            IModelView* section = nullptr;
            IGraphicsStyle* style = nullptr;
            IGraphicsMaterial* material = nullptr;
            IGenericElement* plain = nullptr;
            IGenericElement* specific = nullptr;
            IGenericElement* bare = nullptr;
            IGenericElement* transient = nullptr;
            ElementId categoryStyle;
            // Initialised before the constructor body runs, which Generic relies on when the
            // constructor calls it.
            int counter = 0;
        };

        OwnerPtr<IDocument> Open(const std::vector<char>& bytes, std::wstring& error)
        {
            return IDocument::OpenFromBytes(bytes.data(), bytes.size(), error);
        }

        template <class T>
        const T* As(const IDocument& doc, const ElementId& id)
        {
            return QueryObjectAs<T>(doc.GetElement(id));
        }

        // What a model view draws, as (element id, shape) pairs.
        std::vector<std::pair<ElementId, OwnerPtr<IGraphicsNode>>> Draw(const IDocument& doc, const std::wstring& view)
        {
            for (const IModelView* pView : doc.GetModelViews())
            {
                if (pView->GetName() == view)
                {
                    RecordingDrawSink sink;
                    doc.DrawModelView(pView, sink);
                    // A member of a local object is not moved by a plain return, so the move is
                    // spelled out. The shapes then belong to the caller and outlive the sink.
                    return std::move(sink.drawn);
                }
            }
            // A missing view is recorded as a failure and gives an empty list. Without the
            // failure, two documents that both lack the view would seem to draw the same.
            ADD_FAILURE() << "no model view " << Utf8::Narrow(view);
            return {};
        }
    }

    // The tests that hold for every format version saving writes.
    class DocumentFileVersionTest : public ::testing::TestWithParam<uint32_t>
    {
    };
    // Each test of the suite runs once with 1 and once with 2. The lambda builds the name suffix,
    // for example version2, from letters and digits because test names allow little else.
    INSTANTIATE_TEST_SUITE_P(Versions, DocumentFileVersionTest, ::testing::Values(1u, 2u),
                             [](const ::testing::TestParamInfo<uint32_t>& info)
                             { return "version" + std::to_string(info.param); });

    TEST_P(DocumentFileVersionTest, EveryKindOfElementAndPartComesBackWhole)
    {
        Family family;
        const std::vector<char> bytes = family.Save(GetParam());
        // Building the family has already logged SetOwnerElement calls. Clearing the log just
        // before opening makes the counts further down cover the opening alone.
        CallLog::Clear();
        std::wstring error;
        OwnerPtr<IDocument> opened = Open(bytes, error);
        ASSERT_TRUE(opened) << Utf8::Narrow(error);
        const IDocument& doc = *opened;

        EXPECT_EQ(doc.GetName(), L"族 Family");
        std::vector<ElementId> expectedIds = family.doc->GetAllElementIds();
        // The ids of the source document include the transient one, so it is taken out before
        // comparing. The comparison is of whole vectors, so the order of the ids is checked along
        // with their values.
        expectedIds.erase(std::find(expectedIds.begin(), expectedIds.end(), family.transient->GetElementId()));
        EXPECT_EQ(doc.GetAllElementIds(), expectedIds);
        EXPECT_EQ(doc.GetElement(family.transient->GetElementId()), nullptr);

        // Generic elements, their objects (owners set again, element pointers relinked) and components.
        const auto* pPlain = As<IGenericElement>(doc, family.plain->GetElementId());
        ASSERT_NE(pPlain, nullptr);
        const auto* pObject = static_cast<const RecordingExternalObject*>(pPlain->GetExternalObject());
        ASSERT_NE(pObject, nullptr);
        EXPECT_EQ(pObject->GetLabel(), L"plain");
        // Pointer identity is what counts here: the object must point to the element in the opened
        // document, not merely to an equal one or to the one it was saved from.
        EXPECT_EQ(pObject->StoredOwner(), pPlain);
        EXPECT_EQ(pPlain->GetExternalObjectClassGuid(), kKind);
        EXPECT_EQ(pPlain->GetBasicInformation()->GetCategoryUid(), UniIdentity(kCategory));
        EXPECT_TRUE(pPlain->GetElementShapeComponent()->GetShape()->IsEqual(
            *family.plain->GetElementShapeComponent()->GetShape()));
        const auto* pSpecific = As<IGenericElement>(doc, family.specific->GetElementId());
        EXPECT_FALSE(pSpecific->GetStatus()->CanBeSelected());
        ASSERT_NE(pSpecific->GetViewSpecificShapeComponent(), nullptr);
        EXPECT_EQ(pSpecific->GetViewSpecificShapeComponent()->GetOwnerElement(), pSpecific);
        EXPECT_EQ(As<IGenericElement>(doc, family.bare->GetElementId())->GetExternalObject(), nullptr);
        // One entry for each stored part that has an owner: two external objects, the
        // view-specific component and the view's external data. The bare element has no object,
        // and the transient one was not saved. A count of 0 would mean an owner left unset, and 2
        // that it was set twice.
        const std::vector<std::wstring> owners = {L"plain.SetOwnerElement", L"specific.SetOwnerElement",
                                                  L"component.SetOwnerElement", L"marker.SetOwnerElement"};
        for (const std::wstring& call : owners)
            EXPECT_EQ(std::count(CallLog::Entries().begin(), CallLog::Entries().end(), call), 1) << Utf8::Narrow(call);

        // Styles, materials, categories and the registries.
        const auto* pStyle = As<IGraphicsStyle>(doc, family.style->GetElementId());
        ASSERT_NE(pStyle, nullptr);
        EXPECT_EQ(Made(pStyle->GetGraphicsStyleData())->GetSectionLineWidth(), 4.5);
        EXPECT_EQ(Made(pStyle->GetGraphicsStyleData())->GetSectionLineTypeName(), L"点划线");
        const auto* pMaterial = As<IGraphicsMaterial>(doc, family.material->GetElementId());
        ASSERT_NE(pMaterial, nullptr);
        EXPECT_EQ(pMaterial->GetName(), L"项目材质1234");
        EXPECT_EQ(Made(pMaterial->GetGraphicsMaterialData())->GetShininess(), 0.75);
        EXPECT_EQ(Made(pMaterial->GetGraphicsMaterialData())->GetBumpTextureFilePath(), L"C:\\textures\\砖.png");
        const ICategory* pCategory = ICategoryLibrary::Get(&doc)->GetCategory(UniIdentity(kCategory));
        ASSERT_NE(pCategory, nullptr);
        EXPECT_EQ(pCategory->GetName(), L"墙");
        EXPECT_EQ(pCategory->GetDisplayName(), L"Walls");
        // The style made for the category is found through the manager's mapping from category to
        // style, so this checks that the mapping itself was stored and not only the style element.
        EXPECT_EQ(doc.GetGraphicsStyleManager()->GetGraphicsStyleIdByCategoryUid(UniIdentity(kCategory)),
                  family.categoryStyle);
        EXPECT_EQ(doc.GetUniqueElementByUid(UniIdentity(kUnique)), pPlain);
        EXPECT_EQ(doc.GetUniqueElementByUid(UniIdentity(kKind)), nullptr); // it named a transient element

        // Model views and their external data.
        const auto* pSection = As<IModelView>(doc, family.section->GetElementId());
        ASSERT_NE(pSection, nullptr);
        EXPECT_EQ(pSection->GetName(), L"Section");
        EXPECT_EQ(pSection->GetViewType(), BuiltInViewType::Section);
        EXPECT_EQ(pSection->GetCameraOrigin(), Vector3d(1, 2, 3));
        EXPECT_EQ(pSection->GetCameraViewDirection(), Vector3d(1, 0, 0));
        const auto* pPlan = As<IModelView>(doc, family.plan->GetElementId());
        const auto* pMarker = static_cast<const RecordingExternalData*>(
            pPlan->GetExternalDataComponent()->GetExternalData(L"EFE4DF76 - 1707 - 4A74 - B137 - FE1CD68BB813"));
        ASSERT_NE(pMarker, nullptr);
        EXPECT_EQ(pMarker->GetLabel(), L"marker");
        EXPECT_EQ(pMarker->StoredOwner(), pPlan);

        // Edit modes come back inactive, with their behaviours and elements.
        const IEditMode* pMode = IEditMode::Get(&doc, L"InPlace");
        ASSERT_NE(pMode, nullptr);
        // The mode was active when the family was saved. Being active is a state of the session,
        // so the opened document has no top active mode either.
        EXPECT_FALSE(pMode->IsActive());
        EXPECT_EQ(IEditMode::GetTopActiveEditMode(&doc), nullptr);
        EXPECT_EQ(pMode->GetEditingElementId(), family.bare->GetElementId());
        // The behaviour's own content is read through the recording double: the one refused id
        // must be that of the specific element, which kept its id through the round trip.
        EXPECT_EQ(static_cast<const RecordingBehavior*>(pMode->GetEditModeBehavior())->GetRefused(),
                  std::vector<ElementId>{family.specific->GetElementId()});
        EXPECT_EQ(IEditMode::Get(&doc, L"Other")->GetEditingElementId(), ElementId::InvalidID);

        // New ids go on from where the saved document was.
        IGenericElement* pNew = Made(IGenericElement::Create(opened.get(), {}, kKind, ElementCreationOptions::Normal,
                                                             GuidUtils::GetInvalid(), true));
        // The transient element's id is not in the opened document, yet it must not be given out
        // again. The new id has to lie above it, which holds because the file stores the next id
        // and does not work it out from the elements present.
        EXPECT_LT(family.transient->GetElementId(), pNew->GetElementId());
    }

    TEST_P(DocumentFileVersionTest, AnOpenedDocumentDrawsWhatTheSavedOneDrew)
    {
        Family family;
        std::wstring error;
        // The family outlives the opened document's checks here, so both can be drawn side by
        // side. The saved bytes are a temporary that is gone after this statement, so the opened
        // document must not depend on them.
        OwnerPtr<IDocument> opened = Open(family.Save(GetParam()), error);
        ASSERT_TRUE(opened) << Utf8::Narrow(error);
        for (const wchar_t* view : {L"Plan", L"Section"})
        {
            const auto before = Draw(*family.doc, view);
            const auto after = Draw(*opened, view);
            ASSERT_EQ(after.size(), before.size() - 1) << Utf8::Narrow(view); // less the transient element
            // i walks what the saved document drew and j what the opened one drew. j stays behind
            // when i passes the transient element: if that stood at index 3, before[4] would be
            // compared with after[3]. The size check above keeps j within range.
            for (size_t i = 0, j = 0; i < before.size(); ++i)
            {
                if (before[i].first == family.transient->GetElementId())
                    continue;
                EXPECT_EQ(after[j].first, before[i].first);
                EXPECT_TRUE(after[j].second->IsEqual(*before[i].second)) << Utf8::Narrow(view) << " " << i;
                ++j;
            }
        }
        // The view-specific shape answered in the plan, the own shape in the section.
        const auto plan = Draw(*opened, L"Plan");
        // Index 1 is the specific element, drawn after plain. The polyline must have points before
        // its first one is read, hence the fatal assertion.
        ASSERT_FALSE(plan[1].second->GetPolylinePoints().empty());
        EXPECT_EQ(plan[1].second->GetPolylinePoints()[0].GetX(), 42.0);
    }

    // Equal bytes are a stronger check than comparing the parts one by one, since a field that no
    // other test reads would also show here. It requires that saving is deterministic: the same
    // content gives the same bytes in the same order, whatever addresses the objects have.
    TEST_P(DocumentFileVersionTest, SavingTheOpenedDocumentGivesTheSameBytes)
    {
        Family family;
        const std::vector<char> first = family.Save(GetParam());
        std::wstring error;
        OwnerPtr<IDocument> opened = Open(first, error);
        ASSERT_TRUE(opened) << Utf8::Narrow(error);
        // The opened document lost only what was transient, which was never in the bytes; and
        // a document opened from either version saves as the saved one does in each.
        EXPECT_EQ(SaveAs(*opened, GetParam()), first);
        // This crosses the versions: a document opened from version 1 is saved as version 2, and
        // the other way round. The version that a document was opened from must not influence how
        // it is saved next.
        for (const uint32_t version : {1u, 2u})
            EXPECT_EQ(SaveAs(*opened, version), family.Save(version)) << version;
    }

    // A host saves again into the vector of its last save: what the vector held is written over,
    // and the document comes out exactly as saved into an empty one.
    TEST_P(DocumentFileVersionTest, SavingIntoAVectorThatHoldsBytesGivesTheSameBytes)
    {
        Family family;
        const std::vector<char> expected = family.Save(GetParam());
        std::vector<char> reserved;
        reserved.reserve(4 * expected.size());
        // The sizes lie on both sides of the result. Contents shorter than the document make the
        // vector grow and longer ones make it shrink. The filler is 0x5A, so leftover bytes would
        // differ from the expected ones or make the vector too long.
        const struct
        {
            const char* name;
            std::vector<char> held;
        } before[] = {{"room reserved only", reserved},
                      {"a few bytes", std::vector<char>(7, '\x5A')},
                      {"half the document", std::vector<char>(expected.size() / 2, '\x5A')},
                      {"much longer", std::vector<char>(3 * expected.size() + 100000, '\x5A')},
                      {"the document itself", expected}};
        DocumentFileOptions options;
        options.formatVersion = GetParam();
        for (const auto& held : before)
        {
            SCOPED_TRACE(held.name);
            std::vector<char> bytes = held.held;
            std::wstring error;
            ASSERT_TRUE(family.doc->SaveToBytes(bytes, error, options)) << Utf8::Narrow(error);
            EXPECT_EQ(bytes, expected);
            // The second save starts from a vector that already holds exactly the result, so
            // appending to it or skipping part of the work would show as a difference.
            ASSERT_TRUE(family.doc->SaveToBytes(bytes, error, options));
            EXPECT_EQ(bytes, expected);
        }
    }

    // The family above as saved before the engine's streams became format version 4: the
    // document's layout was the same, its streams were of version 3. Such a file opens into the
    // same document, which saves with streams of today's version.
    TEST_P(DocumentFileVersionTest, ADocumentOfVersion3StreamsOpensIntoTheSameDocument)
    {
        std::string path = __FILE__;
        // Only the directory of this source file is kept. If the path has no separator,
        // find_last_of gives npos, npos + 1 wraps to 0 and the whole string is erased, which
        // leaves a path relative to the working directory.
        path.erase(path.find_last_of("/\\") + 1);
        path += "fixtures/documents/family-v" + std::to_string(GetParam()) + "-streams-v3.vdoc";
        // Binary mode keeps the bytes as they are on platforms that translate line ends in text
        // mode.
        std::ifstream file(path, std::ios::binary);
        ASSERT_TRUE(file.good()) << path;
        // The extra parentheses around the first iterator keep this from being parsed as the
        // declaration of a function.
        const std::vector<char> old((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        Family family;
        const std::vector<char> current = family.Save(GetParam());
        // Guards the fixture itself: if it were replaced by bytes in the current stream version,
        // the rest of the test would pass without opening an old stream.
        EXPECT_NE(old, current);
        ReportRecorder reports;
        std::wstring error;
        OwnerPtr<IDocument> opened = Open(old, error);
        ASSERT_TRUE(opened) << Utf8::Narrow(error);
        // The old file is compared through a new save instead of field by field. This holds only
        // as long as Family builds the same content as when the fixture was written.
        EXPECT_EQ(SaveAs(*opened, GetParam()), current);
        EXPECT_TRUE(reports.Assertions().empty());
    }

    namespace
    {
        // An external object without a declared class: it cannot be stored.
        class Undeclared final : public IExternalObject
        {
        public:
            const char* ObjectKind() const override { return "Undeclared"; }
            // The invalid class id and the null serialization behaviour leave saving with nothing
            // to store the object by. The other methods do just enough for an element to take the
            // object.
            GUID GetClassGuid() const override { return GuidUtils::GetInvalid(); }
            const IDbObjectSerializationBehavior* GetSerializationBehavior() const override { return nullptr; }
            const IDbObjectCloneBehavior* GetCloneBehavior() const override { return nullptr; }
            bool SetOwnerElement(IElement*) override { return true; }
            IElement* GetOwnerElement() override { return nullptr; }
            const IElement* GetOwnerElement() const override { return nullptr; }
            void UpdateForWeakParentDeletion(const std::set<ElementId>&) override {}
            void ReportParents(IElementParentReporter&) const override {}
            bool FinishEditing() override { return true; }
        };
    }

    TEST_P(DocumentFileVersionTest, AnObjectThatCannotBeStoredFailsTheSave)
    {
        // Among objects that store, so that a batch names the one that does not.
        OwnerPtr<IDocument> doc = Made(IDocument::CreateFamilyDocument(L"f"));
        Made(IGenericElement::Create(doc.get(), RecordingExternalObject::Make(L"before"), kKind,
                                     ElementCreationOptions::Normal, GuidUtils::GetInvalid(), true));
        IGenericElement* pUndeclared =
            Made(IGenericElement::Create(doc.get(), OwnerPtr<IExternalObject>(new Undeclared()), kKind,
                                         ElementCreationOptions::Normal, GuidUtils::GetInvalid(), true));
        Made(IGenericElement::Create(doc.get(), RecordingExternalObject::Make(L"after"), kKind,
                                     ElementCreationOptions::Normal, GuidUtils::GetInvalid(), true));
        ReportRecorder reports;
        DocumentFileOptions options;
        options.formatVersion = GetParam();
        // Starts with a byte in it, so the check that bytes is empty proves that a failed save
        // clears the vector and does not just leave it alone.
        std::vector<char> bytes = {'x'};
        std::wstring error;
        EXPECT_FALSE(doc->SaveToBytes(bytes, error, options));
        EXPECT_TRUE(bytes.empty());
        // The space at the end closes the number: without it, a message about element 20 would
        // also match the text expected for element 2.
        const std::wstring expected =
            L"external object of element " + std::to_wstring(pUndeclared->GetElementId().AsInt64()) + L" ";
        EXPECT_NE(error.find(expected), std::wstring::npos) << Utf8::Narrow(error);
        // The document still owns every object, and saves once the one that cannot be stored is gone.
        ASSERT_TRUE(doc->DeleteElements({pUndeclared->GetElementId()}));
        EXPECT_TRUE(doc->SaveToBytes(bytes, error, options)) << Utf8::Narrow(error);
        EXPECT_TRUE(Open(bytes, error)) << Utf8::Narrow(error);
    }

    TEST(DocumentFileTest, SavingInAnUnknownVersionFails)
    {
        Family family;
        // 0 and 3 are the nearest values outside the range 1 to 2, so an error of one at either
        // end would show.
        for (const uint32_t version : {0u, 3u})
        {
            DocumentFileOptions options;
            options.formatVersion = version;
            std::vector<char> bytes = {'x'};
            std::wstring error;
            EXPECT_FALSE(family.doc->SaveToBytes(bytes, error, options)) << version;
            EXPECT_TRUE(bytes.empty());
            EXPECT_NE(error.find(L"format version 1 or 2"), std::wstring::npos) << Utf8::Narrow(error);
        }
    }

    namespace
    {
        // Writes the lowest byte first by shifting, so the result does not depend on the byte
        // order of the machine: 77 becomes 4D 00 00 00. The four bytes must already exist, since
        // the vector is not grown.
        void PutU32At(std::vector<char>& bytes, size_t offset, uint32_t v)
        {
            for (int i = 0; i < 4; ++i)
                bytes[offset + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
        }
        void PutU64At(std::vector<char>& bytes, size_t offset, uint64_t v)
        {
            // The low half goes first. For 2^40 the low half is 0 and the high half is 256, so the
            // bytes are 00 00 00 00 00 01 00 00.
            PutU32At(bytes, offset, static_cast<uint32_t>(v));
            PutU32At(bytes, offset + 4, static_cast<uint32_t>(v >> 32));
        }
        // The inverse of PutU64At. It starts with the highest byte and shifts it up as lower ones
        // follow. The cast to unsigned char matters where char is signed: a byte of 0x80 or more
        // would otherwise set all higher bits of v.
        uint64_t GetU64At(const std::vector<char>& bytes, size_t offset)
        {
            uint64_t v = 0;
            for (int i = 7; i >= 0; --i)
                v = v << 8 | static_cast<unsigned char>(bytes[offset + i]);
            return v;
        }
        // The offsets of the record headers (after the 16-byte header).
        std::vector<size_t> RecordOffsets(const std::vector<char>& bytes)
        {
            std::vector<size_t> offsets;
            // The bytes must be a complete saved document, because the lengths found in them are
            // followed without a check. The walk ends when it reaches the size exactly, so the end
            // record is included in the list.
            for (size_t at = 16; at < bytes.size();)
            {
                offsets.push_back(at);
                uint32_t key = 0;
                for (int i = 3; i >= 0; --i)
                    key = key << 8 | static_cast<unsigned char>(bytes[at + 4 + i]);
                // A record header takes 24 bytes: the tag at 0, the key length at 4, the element
                // id at 8 and the payload length at 16. The key and then the payload follow. With
                // no key and a payload of 100 bytes, a record at 16 is followed by one at 140.
                at += 24 + key + GetU64At(bytes, at + 16);
            }
            return offsets;
        }
    }

    namespace
    {
        // Bytes damaged one way, and a part of the error text opening them must give (empty:
        // they open).
        struct DamageCase
        {
            const char* name;
            std::function<void(std::vector<char>&)> damage;
            std::wstring error;
        };

        // Each case works on its own copy of the good bytes, so damage does not add up. The
        // message has to contain the given text, which ties a case to the check it is meant to
        // reach: being refused for some other reason counts as a failure.
        void ExpectEachDamageRefused(const std::vector<char>& good, const std::vector<DamageCase>& cases)
        {
            for (const DamageCase& c : cases)
            {
                std::vector<char> bytes = good;
                c.damage(bytes);
                ReportRecorder reports;
                std::wstring message;
                OwnerPtr<IDocument> opened = Open(bytes, message);
                // The control case takes this branch. It shows that the undamaged bytes open,
                // without which the refusals would prove nothing about the damage.
                if (c.error.empty())
                {
                    EXPECT_TRUE(opened) << c.name << ": " << Utf8::Narrow(message);
                    EXPECT_TRUE(message.empty()) << c.name;
                    continue;
                }
                EXPECT_FALSE(opened) << c.name;
                EXPECT_NE(message.find(c.error), std::wstring::npos) << c.name << ": " << Utf8::Narrow(message);
                EXPECT_TRUE(reports.Assertions().empty()) << c.name; // bad bytes are not a programming error
            }
        }
    } // namespace

    TEST(DocumentFileTest, BytesThatDoNotOpenGiveAnErrorAndNoDocument)
    {
        // A small document in format version 1: name record, two elements (a view and a generic
        // element with an object), the object, the end record.
        OwnerPtr<IDocument> doc = Made(IDocument::CreateFamilyDocument(L"f"));
        Made(IModelView::Create(doc.get(), L"v", BuiltInViewType::FloorPlan));
        Made(IGenericElement::Create(doc.get(), RecordingExternalObject::Make(L"o"), kKind,
                                     ElementCreationOptions::Normal, GuidUtils::GetInvalid(), true));
        const std::vector<char> good = SaveAs(*doc, 1);
        std::wstring error;
        const std::vector<size_t> records = RecordOffsets(good);
        // The later offsets are read from fixed positions in this list, so a different number of
        // records has to stop the test at once.
        ASSERT_EQ(records.size(), 5u);
        // The view has id 1 and the generic element id 2. The lambdas below use these offsets of
        // the undamaged bytes, which is right because each starts from a fresh copy.
        const size_t view = records[1], generic = records[2], object = records[3], end = records[4];

        // Some values are chosen closely. A next id of 2 fails because element 2 is not below it.
        // Id 9 belongs to no element, while id 1 is the view, which cannot hold an external
        // object. Setting the generic element's record id to 1 also repeats the view's id, but the
        // mismatch with the stored element is what gets reported. A key length of 0xFFFFFFFF plus
        // the 24 header bytes would wrap to 23 in 32 bits, so the length check has to be done in a
        // wider type.
        const std::vector<DamageCase> cases = {
            {"control", [](std::vector<char>&) {}, L""},
            {"empty", [](std::vector<char>& b) { b.clear(); }, L"no document header"},
            {"magic", [](std::vector<char>& b) { b[0] = 'X'; }, L"no document header"},
            {"version", [](std::vector<char>& b) { PutU32At(b, 4, 3); }, L"unknown format version 3"},
            {"a batch in version 1", [&](std::vector<char>& b) { PutU32At(b, object, 12); },
             L"unknown record tag 12 in format version 1"},
            {"next id zero", [](std::vector<char>& b) { PutU64At(b, 8, 0); }, L"next element id"},
            {"next id below an element", [](std::vector<char>& b) { PutU64At(b, 8, 2); }, L"not below"},
            {"cut record header", [&](std::vector<char>& b) { b.resize(object + 10); }, L"cut off"},
            {"no end record", [&](std::vector<char>& b) { b.resize(end); }, L"no end record"},
            {"bytes after the end", [](std::vector<char>& b) { b.push_back(0); }, L"bytes follow the end"},
            {"payload past the end", [&](std::vector<char>& b) { PutU64At(b, object + 16, uint64_t(1) << 40); },
             L"longer than the bytes that remain"},
            {"key past the end", [&](std::vector<char>& b) { PutU32At(b, object + 4, 0xFFFFFFFF); },
             L"longer than the bytes that remain"},
            {"unknown tag", [&](std::vector<char>& b) { PutU32At(b, object, 77); }, L"unknown record tag 77"},
            {"object payload damaged", [&](std::vector<char>& b) { b[object + 24 + 20] ^= 0x5A; },
             L"the external object does not load"},
            {"element id disagrees with its record", [&](std::vector<char>& b) { PutU64At(b, generic + 8, 1); },
             L"does not match"},
            {"object for a missing element", [&](std::vector<char>& b) { PutU64At(b, object + 8, 9); },
             L"no generic element"},
            {"object for a model view", [&](std::vector<char>& b) { PutU64At(b, object + 8, 1); },
             L"no generic element"},
            {"object record as an element", [&](std::vector<char>& b) { PutU32At(b, object, 1); }, L"does not match"},
            {"element twice",
             [&](std::vector<char>& b)
             {
                 // The range is copied out first because a vector must not be given a range of
                 // itself to insert. The ids then run 1, 1, 2 and break the increasing order.
                 std::vector<char> copy(b.begin() + long(view), b.begin() + long(generic));
                 b.insert(b.begin() + long(generic), copy.begin(), copy.end());
             },
             L"increasing"},
            {"object twice",
             [&](std::vector<char>& b)
             {
                 // The first of the two records gives the element its object. The second finds no
                 // generic element still waiting for one, so it gets the same error as an object
                 // whose element is missing.
                 std::vector<char> copy(b.begin() + long(object), b.begin() + long(end));
                 b.insert(b.begin() + long(end), copy.begin(), copy.end());
             },
             L"no generic element"},
        };
        ExpectEachDamageRefused(good, cases);
        // A null pointer with size 0 is refused like any other empty input.
        EXPECT_FALSE(IDocument::OpenFromBytes(nullptr, 0, error));
    }

    TEST(DocumentFileTest, SparseIdsFromBytesAreLookedUpToo)
    {
        // A document whose one element has the id 300, rewritten in the bytes to 2^40: ids that
        // far apart cannot be a table indexed by id.
        OwnerPtr<IDocument> doc = Made(IDocument::CreateFamilyDocument(L"f"));
        std::set<ElementId> doomed;
        // The views made here take the ids 1 to 299, so the next one gets 300. Deleting them
        // afterwards leaves a single element and does not change its id.
        for (int i = 0; i < 299; ++i)
            doomed.insert(Made(IModelView::Create(doc.get(), L"v", BuiltInViewType::FloorPlan))->GetElementId());
        IModelView* pView = Made(IModelView::Create(doc.get(), L"far", BuiltInViewType::Section));
        ASSERT_EQ(pView->GetElementId(), ElementId(300));
        ASSERT_TRUE(doc->DeleteElements(doomed));
        std::vector<char> bytes = SaveAs(*doc, 1); // its one element record is the view's
        std::wstring error;

        const std::vector<size_t> records = RecordOffsets(bytes);
        // Record 0 is the document name, so record 1 is the one element left. Its payload follows
        // the 24-byte header directly.
        const size_t element = records[1];
        const size_t payload = element + 24;
        const size_t payloadSize = size_t(GetU64At(bytes, element + 16));
        const int64_t far = int64_t(1) << 40;
        // The id is a varint: the far one takes more bytes, and the stream grows around it.
        const std::string near = IdBlockBytes(300);
        // FindBytes gives the end of the searched range when nothing is found, hence the
        // comparison with payload + payloadSize. The second search must come up empty: if the
        // pattern occurred twice, it would be unclear which place holds the id.
        const size_t hit = FindBytes(bytes, payload, payload + payloadSize, near);
        ASSERT_LT(hit, payload + payloadSize);
        ASSERT_EQ(FindBytes(bytes, hit + 1, payload + payloadSize, near), payload + payloadSize);
        std::vector<char> stream(bytes.begin() + std::ptrdiff_t(payload),
                                 bytes.begin() + std::ptrdiff_t(payload + payloadSize));
        // The stream is taken out on its own because the splice works on offsets within the
        // stream, so the payload's start is subtracted from hit. A plain overwrite would not do,
        // as the new id block has another length.
        ASSERT_TRUE(SpliceStoredBytes(stream, hit - payload, near.size(), IdBlockBytes(far)));
        bytes.erase(bytes.begin() + std::ptrdiff_t(payload), bytes.begin() + std::ptrdiff_t(payload + payloadSize));
        bytes.insert(bytes.begin() + std::ptrdiff_t(payload), stream.begin(), stream.end());
        // Everything that repeats the id or the length has to follow the change: the record's
        // payload length, the element id in its header, and the next id in the file header, which
        // must be above each element id. These fields lie before the payload, so replacing it has
        // not moved them.
        PutU64At(bytes, element + 16, stream.size());
        PutU64At(bytes, element + 8, uint64_t(far));
        PutU64At(bytes, 8, uint64_t(far) + 1);

        OwnerPtr<IDocument> opened = Open(bytes, error);
        ASSERT_TRUE(opened) << Utf8::Narrow(error);
        const IModelView* pFar = QueryObjectAs<IModelView>(opened->GetElement(ElementId(far)));
        ASSERT_NE(pFar, nullptr);
        EXPECT_EQ(pFar->GetName(), L"far");
        EXPECT_EQ(opened->GetElement(ElementId(300)), nullptr);
        // The next id was set to 2^40 + 1, so the new element lands right behind the far one. This
        // checks adding to a document with sparse ids and not only reading from it.
        IModelView* pNext = Made(IModelView::Create(opened.get(), L"next", BuiltInViewType::Section));
        EXPECT_EQ(pNext->GetElementId(), ElementId(far + 1));
        EXPECT_EQ(opened->GetElement(ElementId(far + 1)), pNext);
        ASSERT_TRUE(opened->DeleteElements({ElementId(far)}));
        EXPECT_EQ(opened->GetElement(ElementId(far)), nullptr);
        // Only the element created after opening is left, so deleting the far one worked on the
        // right entry.
        EXPECT_EQ(opened->GetElementCount(), 1u);
    }

    TEST_P(DocumentFileVersionTest, EveryCutAndEveryFlippedByteOpensOrFailsCleanly)
    {
        Family family;
        const std::vector<char> good = family.Save(GetParam());
        ReportRecorder reports;
        // Every proper prefix must be refused, down to size 0. The pointer still leads to the
        // whole document, so the reader has to respect the size it is given: bytes past it are
        // there in memory and would look right.
        for (size_t size = 0; size < good.size(); ++size)
        {
            std::wstring error;
            EXPECT_FALSE(IDocument::OpenFromBytes(good.data(), size, error)) << size;
            EXPECT_FALSE(error.empty()) << size;
        }
        // A step of 7 keeps the number of runs down. As 7 shares no factor with 4 or 8, the flips
        // reach each byte position within the 4-byte and 8-byte fields over time.
        for (size_t at = 0; at < good.size(); at += 7)
        {
            std::vector<char> bytes = good;
            // XOR with 0xFF inverts all eight bits, so the byte is certain to change whatever it
            // was.
            bytes[at] = static_cast<char>(bytes[at] ^ 0xFF);
            std::wstring error;
            OwnerPtr<IDocument> doc = Open(bytes, error);
            // Exactly one of the two must be present: a document without an error text, or an
            // error text without a document. Some flips may still open, for instance where the
            // byte is plain content.
            EXPECT_EQ(!doc, !error.empty()) << at;
            if (doc)
            {
                // Whatever opened can be drawn and saved again.
                for (const IModelView* pView : doc->GetModelViews())
                {
                    RecordingDrawSink sink;
                    doc->DrawModelView(pView, sink);
                }
                std::vector<char> again;
                // The result is not checked, because a changed document need not be one that can
                // be saved. What counts is that drawing and saving raise no assertion, which is
                // checked once after the loop.
                doc->SaveToBytes(again, error);
            }
        }
        EXPECT_TRUE(reports.Assertions().empty());
    }

    namespace
    {
        // The records of saved bytes (the end record not listed); none when they do not read.
        std::vector<DocumentFileRecord> Records(const std::vector<char>& bytes)
        {
            // The records point into the bytes they were read from, so the vector passed in must
            // outlive the result and must not be resized while it is in use.
            int64_t nextId = 0;
            std::vector<DocumentFileRecord> records;
            std::wstring what;
            uint64_t at = 0;
            EXPECT_TRUE(DocumentFileRecords::Read(bytes.data(), bytes.size(), nextId, records, what, at))
                << Utf8::Narrow(what) << " at " << at;
            return records;
        }

        // The first id block of id in a record's payload, from its start.
        size_t FindIdIn(const std::vector<char>& bytes, const DocumentFileRecord& record, int64_t id)
        {
            // The record must come from this same vector, as its payload pointer is turned into an
            // offset by subtracting the vector's start.
            const size_t payload = size_t(record.pPayload - bytes.data());
            const size_t at = FindBytes(bytes, payload, payload + record.payloadSize, IdBlockBytes(id));
            if (at < payload + record.payloadSize)
                return at;
            ADD_FAILURE() << "no id " << id << " in the record at " << record.offset;
            return payload;
        }

        // Writes the id block of id over the one at at, which takes as many bytes.
        void PutIdAt(std::vector<char>& bytes, size_t at, int64_t id)
        {
            // Writes over bytes in place without moving what follows, so it suits only ids whose
            // blocks are equally long. Changing to a longer id needs the splice used in the sparse
            // id test.
            const std::string block = IdBlockBytes(id);
            std::memcpy(bytes.data() + at, block.data(), block.size());
        }
    } // namespace

    TEST(DocumentFileTest, VersionTwoHoldsEachKindOfObjectInBatches)
    {
        Family family;
        // Saves with the default version, so this test also requires the default to be version 2.
        const std::vector<char> bytes = family.Save();
        std::vector<std::string> kinds;
        for (const DocumentFileRecord& record : Records(bytes))
            kinds.push_back(DocumentFileRecords::TagName(record.tag));
        // The order is part of the check. The elements come before what is attached to them, which
        // lets an owner be looked up when its object is read. Each kind fits one record here;
        // there is a single unique element entry although the family registered two, since the
        // transient one is left out.
        const std::vector<std::string> expected = {
            "document name", "element records", "external objects", "view-specific shape components",
            "external data", "edit modes",      "categories",       "unique element",
            "category style"};
        EXPECT_EQ(kinds, expected);
        // Both versions say the same and the batches are the smaller.
        EXPECT_LT(bytes.size(), family.Save(1).size());
    }

    TEST(DocumentFileTest, ManyObjectsOfAKindGoInSeveralBatches)
    {
        // More elements than one batch holds: the element records and the external objects
        // each take several batch records, and all of them come back in order with their owners.
        constexpr int kElements = 4100;
        OwnerPtr<IDocument> doc = Made(IDocument::CreateFamilyDocument(L"many"));
        // Each label is the loop index, so an object that ends up with the wrong element is
        // noticed by its label.
        for (int i = 0; i < kElements; ++i)
            Made(IGenericElement::Create(doc.get(), RecordingExternalObject::Make(std::to_wstring(i)), kKind,
                                         ElementCreationOptions::Normal, GuidUtils::GetInvalid(), true));
        const std::vector<char> bytes = SaveAs(*doc, 2);
        std::map<std::string, int> batches;
        for (const DocumentFileRecord& record : Records(bytes))
            ++batches[DocumentFileRecords::TagName(record.tag)];
        // At least 2 and not an exact number, so the test does not fix how many objects one batch
        // holds, only that 4100 are too many for it.
        EXPECT_GE(batches["element records"], 2);
        EXPECT_GE(batches["external objects"], 2);
        std::wstring error;
        CallLog::Clear();
        OwnerPtr<IDocument> opened = Open(bytes, error);
        ASSERT_TRUE(opened) << Utf8::Narrow(error);
        const std::vector<ElementId> ids = opened->GetAllElementIds();
        // Fatal, because the labels below are compared by index, which has a meaning only if the
        // ids are the same and in the same order.
        ASSERT_EQ(ids, doc->GetAllElementIds());
        for (size_t i = 0; i < ids.size(); ++i)
        {
            const auto* pElement = As<IGenericElement>(*opened, ids[i]);
            ASSERT_NE(pElement, nullptr);
            const auto* pObject = static_cast<const RecordingExternalObject*>(pElement->GetExternalObject());
            ASSERT_NE(pObject, nullptr) << i;
            EXPECT_EQ(pObject->GetLabel(), std::to_wstring(i));
            EXPECT_EQ(pObject->StoredOwner(), pElement) << i;
        }
        // Saving again must also cut the batches at the same places, or the bytes would differ.
        EXPECT_EQ(SaveAs(*opened, 2), bytes);
    }

    TEST(DocumentFileTest, LargeObjectsGoInSmallerBatches)
    {
        // Three elements of 3 MiB of points each: stored together they would be one stream of
        // 9 MiB, more than a batch may take, so the batch is split.
        OwnerPtr<IDocument> doc = Made(IDocument::CreateFamilyDocument(L"large"));
        // 1 << 17 is 131072 points; with three doubles of 8 bytes for each, that is 3145728 bytes
        // or 3 MiB. Two such elements take 6 MiB and stay under the limit of 8 MiB checked below,
        // while three take 9 MiB and do not.
        for (int i = 0; i < 3; ++i)
            Made(IGenericElement::Create(doc.get(), {}, kKind, ElementCreationOptions::Normal, GuidUtils::GetInvalid(),
                                         true))
                ->GetElementShapeComponentFw()
                ->SetShape(MakeShape(1, size_t(1) << 17, ElementId::InvalidID, double(i)));
        const std::vector<char> bytes = SaveAs(*doc, 2);
        int batches = 0;
        for (const DocumentFileRecord& record : Records(bytes))
        {
            // TagName gives a C string, so it is wrapped to compare the text and not the pointers.
            if (std::string(DocumentFileRecords::TagName(record.tag)) != "element records")
                continue;
            ++batches;
            EXPECT_LE(record.payloadSize, size_t(8) << 20);
        }
        // Exactly 2, one batch with two elements and one with a single element. One batch for each
        // element would give 3 and mean that objects are split further than needed.
        EXPECT_EQ(batches, 2);
        std::wstring error;
        OwnerPtr<IDocument> opened = Open(bytes, error);
        ASSERT_TRUE(opened) << Utf8::Narrow(error);
        EXPECT_EQ(opened->GetAllElementIds(), doc->GetAllElementIds());
        EXPECT_EQ(SaveAs(*opened, 2), bytes);
    }

    TEST(DocumentFileTest, BatchesThatDoNotOpenGiveAnErrorAndNoDocument)
    {
        // Records: name, element records (a view, two generic elements), external objects of
        // both generic elements, end.
        OwnerPtr<IDocument> doc = Made(IDocument::CreateFamilyDocument(L"f"));
        Made(IModelView::Create(doc.get(), L"v", BuiltInViewType::FloorPlan));
        const ElementId first =
            Made(IGenericElement::Create(doc.get(), RecordingExternalObject::Make(L"a"), kKind,
                                         ElementCreationOptions::Normal, GuidUtils::GetInvalid(), true))
                ->GetElementId();
        const ElementId second =
            Made(IGenericElement::Create(doc.get(), RecordingExternalObject::Make(L"b"), kKind,
                                         ElementCreationOptions::Normal, GuidUtils::GetInvalid(), true))
                ->GetElementId();
        const std::vector<char> good = SaveAs(*doc, 2);
        const std::vector<DocumentFileRecord> records = Records(good);
        // Records leaves out the end record, so the count is 3 although the bytes hold four
        // records.
        ASSERT_EQ(records.size(), 3u);
        const DocumentFileRecord elements = records[1], objects = records[2];
        const size_t elementsAt = size_t(elements.offset), objectsAt = size_t(objects.offset);
        // A batch record has no key, so its payload starts right after the 24-byte header.
        const size_t objectsPayload = objectsAt + 24;
        // The owners come first in a batch: the first element id in it is the first object's owner.
        const size_t firstOwner = FindIdIn(good, objects, first.AsInt64());
        // The owner ids are overwritten in place below, which needs id blocks of equal length. The
        // ids are 1 for the view, 2 and 3 for the generic elements; these checks stop the test
        // should their blocks ever differ in size.
        ASSERT_EQ(IdBlockBytes(first.AsInt64()).size(), IdBlockBytes(1).size());
        ASSERT_EQ(IdBlockBytes(second.AsInt64()).size(), IdBlockBytes(1).size());
        // An edit inside a payload has to be sealed again. Otherwise the batch would be refused as
        // one that does not load, as in the damaged batch case, and the checks on owners would not
        // be reached. The lambda returns nothing, as the fatal assertion in it requires.
        const auto reseal = [&](std::vector<char>& b)
        { ASSERT_TRUE(IDbObjectArchiveUtils::SealStoredBytes(b.data() + objectsPayload, objects.payloadSize)); };

        // The cases change either a record header or the payload of the object batch. Headers are
        // not covered by the payload's seal, so changing a tag or an element id needs no new one.
        // The tags 11 and 12 stand for batches of element records and of external objects, and
        // swapping them shows that a batch is checked against its kind. Where the text includes a
        // byte offset and an object number, the message must also point to the right place;
        // objects are counted from 1.
        const std::vector<DamageCase> cases = {
            {"control", [](std::vector<char>&) {}, L""},
            {"a record of version 1", [&](std::vector<char>& b) { PutU32At(b, objectsAt, 2); },
             L"unknown record tag 2 in format version 2"},
            {"a batch under an element id", [&](std::vector<char>& b) { PutU64At(b, objectsAt + 8, 1); },
             L"a batch record has a key or an element id"},
            {"a batch damaged", [&](std::vector<char>& b) { b[objectsPayload + 30] ^= 0x5A; },
             L"the batch of external object records does not load"},
            {"a batch of another kind", [&](std::vector<char>& b) { PutU32At(b, objectsAt, 13); },
             L"is missing or an object of another kind (at byte " + std::to_wstring(objectsAt) +
                 L", object 1 of the record)"},
            // Element records carry their own ids; every other object has an owner beside it.
            {"elements filed as objects", [&](std::vector<char>& b) { PutU32At(b, elementsAt, 12); },
             L"owners and keys do not match (at byte " + std::to_wstring(elementsAt) + L")"},
            {"objects filed as elements", [&](std::vector<char>& b) { PutU32At(b, objectsAt, 11); },
             L"owners and keys do not match (at byte " + std::to_wstring(objectsAt) + L")"},
            {"an owner that is a view",
             [&](std::vector<char>& b)
             {
                 // The first object's owner changes from 2 to 1. Element 1 exists but is the view,
                 // so the object has nowhere to go.
                 PutIdAt(b, firstOwner, 1);
                 reseal(b);
             },
             L"no generic element to go to (at byte " + std::to_wstring(objectsAt) + L", object 1 of the record)"},
            {"two objects for one element",
             [&](std::vector<char>& b)
             {
                 // The owners become 3 and 3. The first object goes to element 3, so it is the
                 // second one that finds its place taken, which is why the error must name object
                 // 2.
                 PutIdAt(b, firstOwner, second.AsInt64());
                 reseal(b);
             },
             L"object 2 of the record"},
            {"the elements twice",
             [&](std::vector<char>& b)
             {
                 // The copy is inserted right behind the batch it was taken from, so the element
                 // ids run 1, 2, 3, 1, 2, 3. The order is therefore checked from one batch to the
                 // next and not just within a batch.
                 std::vector<char> copy(b.begin() + long(elementsAt), b.begin() + long(objectsAt));
                 b.insert(b.begin() + long(objectsAt), copy.begin(), copy.end());
             },
             L"increasing"},
        };
        ExpectEachDamageRefused(good, cases);
    }
}
