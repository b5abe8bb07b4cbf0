// One in-place edit end to end, through the platform as the family editor uses it: a family
// document with the map, the active in-place edit mode and markers on two of three model views
// receives two view contents through message data, files them, draws them, refuses edits of the
// reference elements, and is saved and opened again.

#include "FamilyDocumentFixtures.h"
#include "IGenericElement.h"
#include "IGraphicsMaterial.h"
#include "IGraphicsStyle.h"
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
        // The view name is what joins the two sides: a content sent under a name belongs to the
        // family view of the same name, and stored shapes are found again by it after opening.
        const wchar_t* const kPlan = L"标高 1";
        const wchar_t* const kSouth = L"南立面";
        const wchar_t* const kEast = L"东立面";

        // Project styles 100..102 and materials 200..201 are sent; style 555 is named by a shape but
        // sent with no view content.
        OwnerPtr<InplaceEditSharedElementInfo> ElementInfo(int64_t projectId, int64_t styleId, int64_t materialId)
        {
            OwnerPtr<InplaceEditSharedElementInfo> info(new InplaceEditSharedElementInfo());
            // The remainder plus one keeps the category number between 1 and 3 and never 0:
            // project element 1000 gets 2, 1001 gets 3, 1002 gets 1 and 1003 gets 2.
            info->SetCategoryUid(Uid(static_cast<uint32_t>(projectId % 3 + 1)));
            info->SetGRep(MakeShape(projectId, 2, 8, styleId, materialId));
            return info;
        }

        // What the project side sends for one view: elements 1000 and 1001 in both views, 1002 in
        // the plan only, 1003 in the elevation only; an element without shape in the plan.
        OwnerPtr<InplaceEditSharedViewContent> ProjectView(const std::wstring& name)
        {
            // Any name other than the plan's yields the elevation content. Element 1000 takes
            // style 100 in the plan and 101 in the elevation, so one reference element receives a
            // different shape for each view.
            const bool plan = name == kPlan;
            OwnerPtr<InplaceEditSharedViewContent> content(new InplaceEditSharedViewContent());
            content->SetViewName(name);
            content->SetCameraInfo(MakeCamera());
            // The list is taken by reference, so the infos pushed below land in the content
            // itself. The plan ends up with four, one of them without shape, and the elevation
            // with three.
            auto& infos = content->GetSharedElementInfosFW();
            infos.push_back(ElementInfo(1000, plan ? 100 : 101, 200));
            infos.push_back(ElementInfo(1001, 101, 200));
            if (plan)
            {
                infos.push_back(ElementInfo(1002, 554, 200)); // styles 554 and 555: never sent
                infos.push_back(OwnerPtr<InplaceEditSharedElementInfo>(new InplaceEditSharedElementInfo()));
            }
            else
            {
                infos.push_back(ElementInfo(1003, 101, 200));
            }
            // Both contents send the same three styles and two materials whichever view they are
            // for. Filing the second one thus meets project ids that are already mapped, and these
            // must not lead to a second family style or material.
            for (int64_t s : {100, 101, 102})
                content->AddStyleInfo(ElementId(s), MakeStyleData(static_cast<int>(s)).get());
            for (int64_t m : {200, 201})
                content->AddMaterialInfo(ElementId(m), MakeMaterialData(static_cast<int>(m)).get());
            return content;
        }

        // Returns the first view with the name, or null if there is none. View pointers belong to
        // one document, so after opening this lookup is the way to reach the matching view in the
        // other one.
        const IModelView* ViewNamed(const IDocument* pDocument, const std::wstring& name)
        {
            for (const IModelView* view : pDocument->GetModelViews())
            {
                if (view->GetName() == name)
                    return view;
            }
            return nullptr;
        }

        // Gives four entries whatever the state of the document: without a behavior each project
        // id maps to InvalidID. Two results can be compared as whole maps, but that proves
        // something only once the ids are known to be valid, which the test asserts before it
        // relies on them.
        std::map<int64_t, ElementId> References(IDocument* pDocument)
        {
            std::map<int64_t, ElementId> references;
            const InplaceEditModeBehavior* behavior = InplaceEditModeBehavior::Get(pDocument);
            for (int64_t projectId : {1000, 1001, 1002, 1003})
                references[projectId] = behavior ? behavior->GetReferenceElementId(projectId) : ElementId::InvalidID;
            return references;
        }

        // Draws the view and checks that the reference elements drew fresh copies of exactly the
        // shapes stored under its name; the number of reference shapes drawn.
        size_t ExpectDrawsStoredShapes(IDocument* pDocument, const std::wstring& viewName)
        {
            const IModelView* view = ViewNamed(pDocument, viewName);
            EXPECT_NE(view, nullptr);
            // The fatal ASSERT macros of GoogleTest need a function that returns void, so this one
            // records the failure with EXPECT and leaves by hand before the null view is used.
            if (!view)
                return 0;
            DrawRecorder drawn;
            pDocument->DrawModelView(view, drawn);
            size_t referenceShapes = 0;
            std::set<int64_t> drawnReferences;
            // The recorder keeps elements and shapes in step, so one index addresses a drawn shape
            // and the element that drew it.
            for (size_t i = 0; i < drawn.elements.size(); ++i)
            {
                // Get gives null for elements that are not references, and those are skipped;
                // other things drawn in the view do not disturb the count.
                const InplaceEditProjectReference* reference =
                    InplaceEditProjectReference::Get(pDocument, ElementId(drawn.elements[i]));
                if (!reference)
                    continue;
                // The counter rises with each shape and the set holds each element once, so an
                // element that drew twice shows up in the returned number.
                ++referenceShapes;
                drawnReferences.insert(drawn.elements[i]);
                const IGraphicsElementShape* stored = reference->GetModelViewGrep(view);
                EXPECT_NE(stored, nullptr);
                if (stored)
                {
                    EXPECT_TRUE(drawn.shapes[i]->IsEqual(*stored));
                }
            }
            // Every reference with a shape under the name drew it.
            for (const ElementId& id : pDocument->GetAllElementIds())
            {
                // The loop above proves that what was drawn is stored; this one proves that what
                // is stored was drawn. A view without stored shapes demands nothing here, which is
                // why the unmarked elevation passes with a count of 0.
                const InplaceEditProjectReference* reference = InplaceEditProjectReference::Get(pDocument, id);
                if (reference && reference->GetModelViewGrep(view))
                {
                    EXPECT_EQ(drawnReferences.count(id.AsInt64()), 1u) << id.AsInt64();
                }
            }
            return referenceShapes;
        }
    }

    TEST(InplaceEditEndToEndTest, ViewContentsAreFiledDrawnProtectedSavedAndOpened)
    {
        // The family side prepares its document.
        OwnerPtr<IDocument> family = IDocument::CreateFamilyDocument(L"单扇门");
        // This document stays alive to the end of the test, because the opened one is compared
        // with its map, reference elements and views.
        ASSERT_TRUE(family);
        IModelView* plan = IModelView::Create(family.get(), kPlan, BuiltInViewType::FloorPlan);
        IModelView* south = Made(IModelView::Create(family.get(), kSouth, BuiltInViewType::Elevation));
        IModelView* east = Made(IModelView::Create(family.get(), kEast, BuiltInViewType::Elevation));
        ASSERT_TRUE(plan && south && east);
        InplaceEditProjectStyleMaterialMap* map = InplaceEditProjectStyleMaterialMap::Create(family.get());
        ASSERT_NE(map, nullptr);
        IEditMode* editMode = InplaceEditModeBehavior::Create(family.get());
        ASSERT_NE(editMode, nullptr);
        // Creating the mode does not suffice for what follows: it is activated here, and the next
        // line confirms it before the protection of reference elements is tried.
        ASSERT_TRUE(family->ActivateEditMode(editMode));
        ASSERT_TRUE(InplaceEditModeBehavior::IsInEditMode(family.get()));
        // 52100 lies above 32767, so the check after opening would also notice a port squeezed
        // into a signed 16-bit number, which would come back as -13436.
        InplaceEditModeBehavior::GetFw(family.get())->SetProjectAppPort(52100);
        // Plan and south elevation get markers and the east elevation gets none, so it serves as
        // the counterexample for drawing and for reading markers back.
        AttachMarker(plan)->SetIsRequestingData(true);
        AttachMarker(south)->SetIsRequestingData(true);

        // The project side sends two view contents; the family side files what arrives.
        for (const wchar_t* name : {kPlan, kSouth})
        {
            // The plan goes first and brings in project elements 1000, 1001 and 1002. The
            // elevation then meets 1000 and 1001 again and adds just 1003, so six shapes end up on
            // four reference elements.
            OwnerPtr<InplaceEditSharedViewContent> sent = ProjectView(name);
            OwnerPtr<InplaceEditSharedViewContent> received = Travel<InplaceEditSharedViewContent>(*sent);
            ASSERT_TRUE(received);
            // A new recorder for each content keeps the plan's warning out of the elevation's
            // check.
            ReportRecorder reports;
            EXPECT_TRUE(InplaceEditProjectReference::AddSharedViewContent(family.get(), received.get()));
            // Only the element info without shape is refused.
            EXPECT_EQ(reports.Warnings(), std::vector<std::wstring>(name == std::wstring(kPlan) ? 1 : 0,
                                                                    L"InplaceEditSharedElementInfo不能没有Grep"));
            // The plan's data counts as received; the elevation stays requesting.
            if (name == std::wstring(kPlan))
                InplaceEditModelViewProjectData::GetFw(plan)->SetIsRequestedData(true);
        }

        // One reference element per project element, registered once.
        const std::map<int64_t, ElementId> references = References(family.get());
        // Four entries in the map could still share an id; collecting them in a set shows that
        // each project element has a reference element of its own.
        std::set<int64_t> distinct;
        for (const auto& entry : references)
        {
            SCOPED_TRACE(entry.first);
            ASSERT_TRUE(entry.second.IsValid());
            ASSERT_NE(InplaceEditProjectReference::Get(family.get(), entry.second), nullptr);
            distinct.insert(entry.second.AsInt64());
        }
        EXPECT_EQ(distinct.size(), 4u);
        size_t referenceElements = 0;
        // Counting over the whole document finds reference elements that the behavior does not
        // know of, such as a duplicate of 1000 made when the second view was filed.
        for (const ElementId& id : family->GetAllElementIds())
            referenceElements += InplaceEditProjectReference::Get(family.get(), id) ? 1 : 0;
        EXPECT_EQ(referenceElements, 4u);

        // Stored shapes carry the reference element's id and family style and material ids.
        std::set<int64_t> familyStyles, familyMaterials;
        // The set folds equal ids together, so a size of 3 means that the three project styles
        // were mapped to three different family styles.
        for (int64_t s : {100, 101, 102})
            familyStyles.insert(map->GetFamilyStyleId(ElementId(s)).AsInt64());
        for (int64_t m : {200, 201})
            familyMaterials.insert(map->GetFamilyMaterialId(ElementId(m)).AsInt64());
        EXPECT_EQ(familyStyles.size(), 3u);
        EXPECT_EQ(familyMaterials.size(), 2u);
        EXPECT_EQ(familyStyles.count(ElementId::InvalidID.AsInt64()), 0u);
        for (const auto& entry : references)
        {
            const InplaceEditProjectReference* reference = InplaceEditProjectReference::Get(family.get(), entry.second);
            for (const IModelView* view : {static_cast<const IModelView*>(plan), static_cast<const IModelView*>(south)})
            {
                const IGraphicsElementShape* shape = reference->GetModelViewGrep(view);
                // Not every pair has a shape: 1002 is missing in the elevation and 1003 in the
                // plan.
                if (!shape)
                    continue;
                // The shape was made with the project element's id and must now carry the id of
                // the family element that holds it.
                EXPECT_EQ(shape->GetElementId(), entry.second);
                for (size_t c = 0; c < shape->GetChildCount(); ++c)
                {
                    const IGraphicsNode* node = shape->GetChild(c);
                    // Element 1002 uses styles for which no data was sent. They cannot be mapped,
                    // so its nodes must end with InvalidID and not keep a project id that could
                    // mean something else in the family.
                    if (entry.first == 1002)
                        EXPECT_EQ(node->GetGraphicsStyleId(), ElementId::InvalidID);
                    else
                        EXPECT_EQ(familyStyles.count(node->GetGraphicsStyleId().AsInt64()), 1u);
                    const int64_t materialId = node->GetGraphicsMaterialId().AsInt64();
                    // A node's material must be one of the two mapped family materials or
                    // InvalidID; no other id may pass.
                    EXPECT_TRUE(familyMaterials.count(materialId) == 1 || materialId == ElementId::InvalidID.AsInt64());
                }
            }
        }
        const InplaceEditProjectReference* shared = InplaceEditProjectReference::Get(family.get(), references.at(1000));
        EXPECT_NE(shared->GetModelViewGrep(plan), nullptr);
        EXPECT_NE(shared->GetModelViewGrep(south), nullptr);
        // Element 1003 was sent for the elevation alone, so its reference exists but has nothing
        // stored for the plan.
        EXPECT_EQ(InplaceEditProjectReference::Get(family.get(), references.at(1003))->GetModelViewGrep(plan), nullptr);

        // Drawing: the marked views draw the stored shapes (three each), the unmarked one none.
        EXPECT_EQ(ExpectDrawsStoredShapes(family.get(), kPlan), 3u);
        // The three shapes here come from 1000, 1001 and 1003; in the plan they come from 1000,
        // 1001 and 1002.
        EXPECT_EQ(ExpectDrawsStoredShapes(family.get(), kSouth), 3u);
        EXPECT_EQ(ExpectDrawsStoredShapes(family.get(), kEast), 0u);

        // While the mode is top active the reference elements can be neither changed nor deleted;
        // other elements can.
        {
            ReportRecorder reports;
            // The flag shows that the callback did not run at all. A false return alone would also
            // fit an edit that was made first and reported as failed afterwards.
            bool edited = false;
            EXPECT_FALSE(family->EditElement(references.at(1000), [&](IElement&) { edited = true; }));
            EXPECT_FALSE(edited);
            EXPECT_FALSE(family->DeleteElements({references.at(1001)}));
            EXPECT_NE(family->GetElement(references.at(1001)), nullptr);
            // An edit with an empty callback on an ordinary view succeeds while the mode is still
            // active, so the refusals above concern the reference elements and not the whole
            // document.
            EXPECT_TRUE(family->EditElement(east->GetElementId(), [](IElement&) {}));
        }

        // Save and open again.
        std::vector<char> bytes;
        std::wstring error;
        // Saving and opening are asserted because everything after them needs the result; the
        // error text is narrowed for the test output.
        ASSERT_TRUE(family->SaveToBytes(bytes, error)) << Narrow(error);
        OwnerPtr<IDocument> opened = IDocument::OpenFromBytes(bytes.data(), bytes.size(), error);
        ASSERT_TRUE(opened) << Narrow(error);
        IDocument* doc = opened.get();

        const InplaceEditModeBehavior* behavior = InplaceEditModeBehavior::Get(doc);
        ASSERT_NE(behavior, nullptr);
        // The behavior and its data come back, but the active state does not: an opened document
        // is not in the edit mode until it is activated again.
        EXPECT_FALSE(InplaceEditModeBehavior::IsInEditMode(doc));
        EXPECT_EQ(behavior->GetProjectAppPort(), 52100);
        // Comparing the whole maps requires element ids to survive saving unchanged, and the
        // lookups below reuse the old ids in the opened document.
        EXPECT_EQ(References(doc), references);

        const InplaceEditProjectStyleMaterialMap* openedMap = InplaceEditProjectStyleMaterialMap::Get(doc);
        ASSERT_NE(openedMap, nullptr);
        for (int64_t s : {100, 101, 102})
            EXPECT_EQ(openedMap->GetFamilyStyleId(ElementId(s)), map->GetFamilyStyleId(ElementId(s)));
        for (int64_t m : {200, 201})
        {
            EXPECT_EQ(openedMap->GetFamilyMaterialId(ElementId(m)), map->GetFamilyMaterialId(ElementId(m)));
            // An equal id could still point nowhere, so it is followed to a real material in the
            // opened document. For project material 200 the expected name is 项目材质200.
            const auto* material = QueryObjectAs<IGraphicsMaterial>(doc->GetElement(openedMap->GetFamilyMaterialId(ElementId(m))));
            ASSERT_NE(material, nullptr);
            EXPECT_EQ(material->GetName(), L"项目材质" + std::to_wstring(m));
        }

        for (const auto& entry : references)
        {
            SCOPED_TRACE(entry.first);
            const InplaceEditProjectReference* before = InplaceEditProjectReference::Get(family.get(), entry.second);
            const InplaceEditProjectReference* after = InplaceEditProjectReference::Get(doc, entry.second);
            ASSERT_NE(after, nullptr);
            // The owner is held as a raw pointer, and an address from the first document means
            // nothing in the second, so it has to be set anew on opening.
            EXPECT_EQ(after->GetOwnerElementId(), entry.second);
            for (const wchar_t* name : {kPlan, kSouth})
            {
                const IGraphicsElementShape* was = before->GetModelViewGrep(ViewNamed(family.get(), name));
                const IGraphicsElementShape* is = after->GetModelViewGrep(ViewNamed(doc, name));
                // Both shapes must be missing or both present. Asserting this first makes it sound
                // to test just the old one before the new one is dereferenced.
                ASSERT_EQ(was == nullptr, is == nullptr);
                if (was)
                {
                    EXPECT_TRUE(is->IsEqual(*was));
                }
            }
        }

        const InplaceEditModelViewProjectData* planMarker = InplaceEditModelViewProjectData::Get(ViewNamed(doc, kPlan));
        const InplaceEditModelViewProjectData* southMarker = InplaceEditModelViewProjectData::Get(ViewNamed(doc, kSouth));
        ASSERT_NE(planMarker, nullptr);
        ASSERT_NE(southMarker, nullptr);
        EXPECT_TRUE(planMarker->GetIsRequestedData());
        // The plan's marker was set to requesting and the test never resets that flag itself; it
        // only marks the data as requested. The south marker went through the same filing and
        // still requests, so filing is not what ends a request.
        EXPECT_FALSE(planMarker->GetIsRequestingData());
        // The owner must be the view of the opened document, not the one the marker was attached
        // to.
        EXPECT_EQ(planMarker->GetOwnerElement(), ViewNamed(doc, kPlan));
        EXPECT_TRUE(southMarker->GetIsRequestingData());
        EXPECT_FALSE(southMarker->GetIsRequestedData());
        EXPECT_EQ(InplaceEditModelViewProjectData::Get(ViewNamed(doc, kEast)), nullptr);

        // The counts match those before saving although the edit mode is no longer active, so
        // drawing the references does not depend on it.
        EXPECT_EQ(ExpectDrawsStoredShapes(doc, kPlan), 3u);
        EXPECT_EQ(ExpectDrawsStoredShapes(doc, kSouth), 3u);
        EXPECT_EQ(ExpectDrawsStoredShapes(doc, kEast), 0u);
    }
}
