// The project context changing while the family stays open: removing the reference elements of
// vanished project elements, refreshing filed views with new view contents, and what must hold
// afterwards (registry and document agree, edits still refused, save and open draw the refresh).

#include "FamilyDocumentFixtures.h"
#include "IGraphicsMaterial.h"
#include "IGraphicsMaterialData.h"
#include "InplaceEditPayloadFixtures.h"
#include "InplaceEditProjectReference.h"
#include "InplaceEditSharedContent.h"
#include "Made.h"
#include "ProtocolTestSupport.h"
#include "ReportRecorder.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace varo::test
{
    namespace
    {
        // An element info of project element projectId whose shape has `children` nodes.
        OwnerPtr<InplaceEditSharedElementInfo> Info(int64_t projectId, int children = 2)
        {
            OwnerPtr<InplaceEditSharedElementInfo> info(new InplaceEditSharedElementInfo());
            info->SetCategoryUid(Uid(3));
            info->SetGRep(MakeShape(projectId, children, 3, 100, 200));
            return info;
        }

        // A view content of the named view showing the given project elements, with the styles
        // and material their shapes use (material 200 in the given variant).
        OwnerPtr<InplaceEditSharedViewContent> View(const std::wstring& name, const std::vector<int64_t>& projectIds,
                                                    int children = 2, int materialVariant = 1)
        {
            OwnerPtr<InplaceEditSharedViewContent> content(new InplaceEditSharedViewContent());
            content->SetViewName(name);
            for (int64_t id : projectIds)
                content->GetSharedElementInfosFW().push_back(Info(id, children));
            for (int s = 0; s < children; ++s)
                content->AddStyleInfo(ElementId(100 + s), MakeStyleData(s).get());
            content->AddMaterialInfo(ElementId(200), MakeMaterialData(materialVariant).get());
            return content;
        }

        // The project ids of the reference elements in the document, as the registry names them;
        // a reference element the registry does not know shows as minus its element id.
        std::set<int64_t> ReferencedProjectIds(IDocument* pDocument)
        {
            const InplaceEditModeBehavior* pBehavior = InplaceEditModeBehavior::Get(pDocument);
            std::map<int64_t, int64_t> projectIdOf;
            for (int64_t projectId : pBehavior->GetProjectIds())
                projectIdOf[pBehavior->GetReferenceElementId(projectId).AsInt64()] = projectId;
            std::set<int64_t> ids;
            for (const ElementId& id : pDocument->GetAllElementIds())
            {
                if (!InplaceEditProjectReference::Get(pDocument, id))
                    continue;
                const auto it = projectIdOf.find(id.AsInt64());
                ids.insert(it == projectIdOf.end() ? -id.AsInt64() : it->second);
            }
            return ids;
        }

        // The registry holds exactly the project ids whose reference elements are in the document.
        void ExpectRegistryAgrees(IDocument* pDocument, const std::set<int64_t>& expected)
        {
            EXPECT_EQ(ReferencedProjectIds(pDocument), expected);
            const std::vector<int64_t> registered = InplaceEditModeBehavior::Get(pDocument)->GetProjectIds();
            EXPECT_EQ(std::set<int64_t>(registered.begin(), registered.end()), expected);
        }

        // A family document with views A and B showing project data and the in-place edit mode
        // active; A shows project elements 1, 2, 3 and B shows 2, 3.
        struct ContextRefresh : ::testing::Test
        {
            void SetUp() override
            {
                ASSERT_TRUE(family.document && family.map && family.editMode);
                a = IModelView::Create(doc(), L"A", BuiltInViewType::FloorPlan);
                b = Made(IModelView::Create(doc(), L"B", BuiltInViewType::Elevation));
                ASSERT_TRUE(a && b);
                AttachMarker(a);
                AttachMarker(b);
                ASSERT_TRUE(doc()->ActivateEditMode(family.editMode));
                ASSERT_TRUE(InplaceEditProjectReference::AddSharedViewContent(doc(), View(L"A", {1, 2, 3}).get()));
                ASSERT_TRUE(InplaceEditProjectReference::AddSharedViewContent(doc(), View(L"B", {2, 3}).get()));
            }
            IDocument* doc() const { return family.get(); }
            InplaceEditModeBehavior* behavior() const { return InplaceEditModeBehavior::GetFw(doc()); }
            ElementId ReferenceOf(int64_t projectId) const { return behavior()->GetReferenceElementId(projectId); }
            const IGraphicsElementShape* ShapeOf(int64_t projectId, const IModelView* pView) const
            {
                const InplaceEditProjectReference* pReference =
                    InplaceEditProjectReference::Get(doc(), ReferenceOf(projectId));
                return pReference ? pReference->GetModelViewGrep(pView) : nullptr;
            }
            // The reference elements a view draws, by element id.
            std::vector<int64_t> Drawn(const IModelView* pView) const
            {
                DrawRecorder recorder;
                doc()->DrawModelView(pView, recorder);
                return recorder.elements;
            }

            InplaceFamilyDocument family;
            IModelView* a = nullptr;
            IModelView* b = nullptr;
        };
    } // namespace

    TEST_F(ContextRefresh, RemovingTakesReferenceElementsOutOfDocumentAndRegistry)
    {
        const ElementId one = ReferenceOf(1);
        const ElementId three = ReferenceOf(3);
        const size_t elements = doc()->GetElementCount();
        ReportRecorder reports;
        EXPECT_TRUE(InplaceEditModeBehavior::RemoveReferenceElements(doc(), {3, 1}));
        EXPECT_TRUE(reports.Warnings().empty());
        EXPECT_EQ(doc()->GetElementCount(), elements - 2);
        EXPECT_EQ(doc()->GetElement(one), nullptr);
        EXPECT_EQ(doc()->GetElement(three), nullptr);
        EXPECT_FALSE(ReferenceOf(1).IsValid());
        ExpectRegistryAgrees(doc(), {2});
        EXPECT_EQ(Drawn(a), std::vector<int64_t>{ReferenceOf(2).AsInt64()});

        // Filed again, the project element gets a new reference element.
        InplaceEditProjectReference* again = InplaceEditProjectReference::AddSharedElementInfo(doc(), Info(1), L"A");
        ASSERT_NE(again, nullptr);
        EXPECT_TRUE(reports.Warnings().empty());
        EXPECT_TRUE(ReferenceOf(1).IsValid());
        EXPECT_NE(ReferenceOf(1), one);
        EXPECT_EQ(again->GetOwnerElementId(), ReferenceOf(1));
        ExpectRegistryAgrees(doc(), {1, 2});
    }

    TEST_F(ContextRefresh, RemovingRefusesBadRequestsAndChangesNothing)
    {
        struct Case
        {
            const char* what;
            std::function<bool(ContextRefresh&)> call;
            std::wstring warning;
        };
        const std::vector<Case> cases = {
            {"null document",
             [](ContextRefresh&) { return InplaceEditModeBehavior::RemoveReferenceElements(nullptr, {1}); },
             L"参数为空"},
            {"unknown project id",
             [](ContextRefresh& t) {
                 return InplaceEditModeBehavior::RemoveReferenceElements(t.doc(), {1, 99});
             },
             L"项目对象引用不存在：99"},
            {"project id named twice",
             [](ContextRefresh& t) {
                 return InplaceEditModeBehavior::RemoveReferenceElements(t.doc(), {2, 1, 2});
             },
             L"项目对象重复：2"},
            {"edit mode not active",
             [](ContextRefresh& t)
             {
                 EXPECT_TRUE(t.doc()->DeactivateTopEditMode());
                 const bool removed = InplaceEditModeBehavior::RemoveReferenceElements(t.doc(), {1});
                 EXPECT_TRUE(t.doc()->ActivateEditMode(t.family.editMode));
                 return removed;
             },
             L"不在在位编辑下不能删除项目引用对象"},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.what);
            const size_t elements = doc()->GetElementCount();
            ReportRecorder reports;
            EXPECT_FALSE(c.call(*this));
            EXPECT_EQ(reports.Warnings(), std::vector<std::wstring>{c.warning});
            EXPECT_EQ(doc()->GetElementCount(), elements);
            ExpectRegistryAgrees(doc(), {1, 2, 3});
        }

        // A document without in-place edit mode.
        OwnerPtr<IDocument> plain = Made(IDocument::CreateFamilyDocument(L"族"));
        ReportRecorder reports;
        EXPECT_FALSE(InplaceEditModeBehavior::RemoveReferenceElements(plain.get(), {1}));
        EXPECT_EQ(reports.Warnings(), std::vector<std::wstring>{L"不在在位编辑下不能删除项目引用对象"});
    }

    TEST_F(ContextRefresh, HostDeletionsStayAsTheyWereAndRemovalCatchesUp)
    {
        const ElementId two = ReferenceOf(2);
        {
            // While the edit mode is active the host may neither delete nor edit a reference element.
            ReportRecorder reports;
            EXPECT_FALSE(doc()->DeleteElements({two}));
            EXPECT_FALSE(doc()->EditElement(two, [](IElement&) {}));
            EXPECT_NE(doc()->GetElement(two), nullptr);
        }
        // With the edit mode inactive the host deletes it; the registry is left as it was.
        ASSERT_TRUE(doc()->DeactivateTopEditMode());
        {
            ReportRecorder reports;
            EXPECT_TRUE(doc()->DeleteElements({two}));
            EXPECT_TRUE(reports.Warnings().empty());
        }
        EXPECT_EQ(ReferenceOf(2), two);
        ASSERT_TRUE(doc()->ActivateEditMode(family.editMode));
        // Removal takes the stale entry out.
        ReportRecorder reports;
        EXPECT_TRUE(InplaceEditModeBehavior::RemoveReferenceElements(doc(), {2}));
        EXPECT_TRUE(reports.Warnings().empty());
        ExpectRegistryAgrees(doc(), {1, 3});
        // The remaining ones are refused again once the removal is over.
        EXPECT_FALSE(doc()->EditElement(ReferenceOf(1), [](IElement&) {}));
        EXPECT_FALSE(doc()->DeleteElements({ReferenceOf(3)}));
    }

    TEST_F(ContextRefresh, AnEntryNamingAnotherElementLosesOnlyTheEntry)
    {
        behavior()->AddReferenceElement(a->GetElementId(), 77);
        const size_t elements = doc()->GetElementCount();
        ReportRecorder reports;
        EXPECT_TRUE(InplaceEditModeBehavior::RemoveReferenceElements(doc(), {77}));
        EXPECT_TRUE(reports.Warnings().empty());
        EXPECT_EQ(doc()->GetElementCount(), elements);
        EXPECT_NE(doc()->GetElement(a->GetElementId()), nullptr);
        EXPECT_FALSE(ReferenceOf(77).IsValid());
    }

    TEST_F(ContextRefresh, RefreshAfterAHostDeletionMakesANewReferenceAndDropsTheStaleEntry)
    {
        const ElementId two = ReferenceOf(2);
        const ElementId three = ReferenceOf(3);
        ASSERT_TRUE(doc()->DeactivateTopEditMode());
        ASSERT_TRUE(doc()->DeleteElements({two, three}));
        ASSERT_TRUE(doc()->ActivateEditMode(family.editMode));
        // B shows 2 again; 3 is not sent in any view.
        ReportRecorder reports;
        ASSERT_TRUE(InplaceEditProjectReference::RefreshSharedViewContents(doc(), {View(L"B", {2}).get()}));
        EXPECT_TRUE(reports.Warnings().empty());
        EXPECT_TRUE(ReferenceOf(2).IsValid());
        EXPECT_NE(ReferenceOf(2), two);
        ExpectRegistryAgrees(doc(), {1, 2});
    }

    TEST_F(ContextRefresh, RefreshReplacesAddsAndRemoves)
    {
        // A now shows 1 (changed), 4 (new), no longer 2 and 3; B still shows 2; 3 is gone.
        const ElementId one = ReferenceOf(1);
        const ElementId two = ReferenceOf(2);
        const ElementId three = ReferenceOf(3);
        OwnerPtr<InplaceEditSharedViewContent> newA = View(L"A", {1, 4}, 5);
        OwnerPtr<InplaceEditSharedViewContent> newB = View(L"B", {2}, 2, 7);
        InplaceEditProjectReference::RefreshCounts counts;
        ReportRecorder reports;
        ASSERT_TRUE(InplaceEditProjectReference::RefreshSharedViewContents(doc(), {newA.get(), newB.get()}, &counts));
        EXPECT_TRUE(reports.Warnings().empty());
        EXPECT_EQ(counts.replacedShapes, 2u); // 1 in A, 2 in B
        EXPECT_EQ(counts.addedShapes, 1u);    // 4 in A
        EXPECT_EQ(counts.droppedShapes, 3u);  // 2 and 3 in A, 3 in B
        EXPECT_EQ(counts.newReferences, 1u);
        EXPECT_EQ(counts.removedReferences, 1u);

        ExpectRegistryAgrees(doc(), {1, 2, 4});
        EXPECT_EQ(doc()->GetElement(three), nullptr);
        EXPECT_EQ(ReferenceOf(1), one);
        EXPECT_EQ(ReferenceOf(2), two);
        ASSERT_NE(ShapeOf(1, a), nullptr);
        EXPECT_EQ(ShapeOf(1, a)->GetChildCount(), 5u);
        EXPECT_EQ(ShapeOf(2, a), nullptr);
        ASSERT_NE(ShapeOf(2, b), nullptr);
        EXPECT_EQ(ShapeOf(4, a)->GetElementId(), ReferenceOf(4));
        EXPECT_EQ(Drawn(a), (std::vector<int64_t>{one.AsInt64(), ReferenceOf(4).AsInt64()}));
        EXPECT_EQ(Drawn(b), std::vector<int64_t>{two.AsInt64()});
        // The element infos were moved out.
        for (const auto& info : newA->GetSharedElementInfos())
            EXPECT_FALSE(info);

        // The mapped material took the new appearance; no second one was made.
        const auto* material =
            QueryObjectAs<IGraphicsMaterial>(doc()->GetElement(family.map->GetFamilyMaterialId(ElementId(200))));
        ASSERT_NE(material, nullptr);
        EXPECT_EQ(Made(material->GetGraphicsMaterialData())->GetShininess(), MakeMaterialData(7)->GetShininess());

        // Reference elements are still refused to the host.
        EXPECT_FALSE(doc()->EditElement(ReferenceOf(4), [](IElement&) {}));
        EXPECT_FALSE(doc()->DeleteElements({one}));
    }

    // A refresh taken view by view, keeping the reference elements left without shape until its
    // last call, ends where the refresh of all views at once ends: an element that moves from one
    // view to another keeps its reference element, and one that no view shows any more is removed.
    void RefreshAMoveAndAVanishing(ContextRefresh& context, bool viewByView)
    {
        using Counts = InplaceEditProjectReference::RefreshCounts;
        using Unshown = InplaceEditProjectReference::UnshownReferences;
        IDocument* doc = context.doc();
        const ElementId one = context.ReferenceOf(1);
        const ElementId three = context.ReferenceOf(3);
        // A showed 1, 2, 3 and B 2, 3; now A shows 4 (new) and B shows 1 (from A) and 2.
        OwnerPtr<InplaceEditSharedViewContent> newA = View(L"A", {4});
        OwnerPtr<InplaceEditSharedViewContent> newB = View(L"B", {1, 2});
        ReportRecorder reports;
        Counts counts;
        if (viewByView)
        {
            for (InplaceEditSharedViewContent* pView : {newA.get(), newB.get()})
            {
                Counts step;
                ASSERT_TRUE(InplaceEditProjectReference::RefreshSharedViewContents(doc, {pView}, &step, Unshown::Keep));
                EXPECT_EQ(step.removedReferences, 0u);
                counts.replacedShapes += step.replacedShapes;
                counts.addedShapes += step.addedShapes;
                counts.droppedShapes += step.droppedShapes;
                counts.newReferences += step.newReferences;
            }
            // Nothing removed yet: 3 is still registered, without any shape.
            EXPECT_NE(doc->GetElement(three), nullptr);
            Counts last;
            ASSERT_TRUE(InplaceEditProjectReference::RefreshSharedViewContents(doc, {}, &last));
            EXPECT_EQ(last.replacedShapes + last.addedShapes + last.droppedShapes + last.newReferences, 0u);
            counts.removedReferences = last.removedReferences;
        }
        else
            ASSERT_TRUE(InplaceEditProjectReference::RefreshSharedViewContents(doc, {newA.get(), newB.get()}, &counts));
        EXPECT_TRUE(reports.Warnings().empty());
        EXPECT_EQ(counts.replacedShapes, 1u); // 2 in B
        EXPECT_EQ(counts.addedShapes, 2u);    // 4 in A, 1 in B
        EXPECT_EQ(counts.droppedShapes, 4u);  // 1, 2 and 3 in A, 3 in B
        EXPECT_EQ(counts.newReferences, 1u);
        EXPECT_EQ(counts.removedReferences, 1u);
        ExpectRegistryAgrees(doc, {1, 2, 4});
        EXPECT_EQ(context.ReferenceOf(1), one);
        EXPECT_EQ(doc->GetElement(three), nullptr);
        EXPECT_EQ(context.ShapeOf(1, context.a), nullptr);
        EXPECT_NE(context.ShapeOf(1, context.b), nullptr);
    }

    TEST_F(ContextRefresh, AllViewsAtOnceKeepAMovedElementAndRemoveAVanishedOne)
    {
        RefreshAMoveAndAVanishing(*this, false);
    }

    TEST_F(ContextRefresh, ViewByViewEndsAsAllViewsAtOnce)
    {
        RefreshAMoveAndAVanishing(*this, true);
    }

    TEST_F(ContextRefresh, SaveAndOpenAfterARefreshDrawTheRefreshedContext)
    {
        ASSERT_TRUE(InplaceEditProjectReference::RefreshSharedViewContents(
            doc(), {View(L"A", {1, 4}, 5).get(), View(L"B", {2}).get()}));
        std::vector<char> bytes;
        std::wstring error;
        ASSERT_TRUE(doc()->SaveToBytes(bytes, error));
        OwnerPtr<IDocument> opened = IDocument::OpenFromBytes(bytes.data(), bytes.size(), error);
        ASSERT_TRUE(opened);
        ExpectRegistryAgrees(opened.get(), {1, 2, 4});
        const std::vector<const IModelView*> before = doc()->GetModelViews();
        const std::vector<const IModelView*> after = opened->GetModelViews();
        ASSERT_EQ(before.size(), after.size());
        for (size_t v = 0; v < before.size(); ++v)
        {
            SCOPED_TRACE(v);
            DrawRecorder drawnBefore;
            DrawRecorder drawnAfter;
            doc()->DrawModelView(before[v], drawnBefore);
            opened->DrawModelView(after[v], drawnAfter);
            EXPECT_EQ(drawnAfter.elements, drawnBefore.elements);
            ASSERT_EQ(drawnAfter.shapes.size(), drawnBefore.shapes.size());
            for (size_t s = 0; s < drawnBefore.shapes.size(); ++s)
                EXPECT_TRUE(drawnAfter.shapes[s]->IsEqual(*drawnBefore.shapes[s]));
        }
    }

    TEST_F(ContextRefresh, BadRefreshesAreRefusedBeforeAnythingChanges)
    {
        const auto withInfo =
            [](OwnerPtr<InplaceEditSharedViewContent> content, OwnerPtr<InplaceEditSharedElementInfo> info)
        {
            content->GetSharedElementInfosFW().push_back(std::move(info));
            return content;
        };
        struct Case
        {
            const char* what;
            std::vector<OwnerPtr<InplaceEditSharedViewContent>> contents;
            std::wstring warning;
        };
        std::vector<Case> cases;
        // Each bad content comes after a good one, which must not be applied either.
        const auto add = [&cases](const char* what, OwnerPtr<InplaceEditSharedViewContent> bad, std::wstring warning)
        {
            Case c{what, {}, std::move(warning)};
            c.contents.push_back(View(L"B", {2}, 4));
            c.contents.push_back(std::move(bad));
            cases.push_back(std::move(c));
        };
        add("project element twice in one view", View(L"A", {1, 4, 1}), L"项目对象在视图中重复：1");
        add("view the in-place edit does not have", View(L"C", {1}), L"在位编辑中没有该视图：C");
        add("view sent twice", View(L"B", {2}), L"视图内容重复：B");
        add("element info without shape",
            withInfo(View(L"A", {1}), OwnerPtr<InplaceEditSharedElementInfo>(new InplaceEditSharedElementInfo())),
            L"InplaceEditSharedElementInfo不能没有Grep");
        add("empty element info", withInfo(View(L"A", {1}), {}), L"InplaceEditSharedElementInfo不能没有Grep");
        add("null view content", {}, L"参数为空");

        const IGraphicsElementShape* shapeInB = ShapeOf(2, b);
        ASSERT_NE(shapeInB, nullptr);
        const size_t childrenInB = shapeInB->GetChildCount();
        for (Case& c : cases)
        {
            SCOPED_TRACE(c.what);
            std::vector<InplaceEditSharedViewContent*> contents;
            for (auto& content : c.contents)
                contents.push_back(content.get());
            const size_t elements = doc()->GetElementCount();
            ReportRecorder reports;
            EXPECT_FALSE(InplaceEditProjectReference::RefreshSharedViewContents(doc(), contents));
            EXPECT_EQ(reports.Warnings(), std::vector<std::wstring>{c.warning});
            EXPECT_EQ(doc()->GetElementCount(), elements);
            ExpectRegistryAgrees(doc(), {1, 2, 3});
            EXPECT_EQ(ShapeOf(2, b)->GetChildCount(), childrenInB);
            EXPECT_TRUE(c.contents.front()->GetSharedElementInfos().front());
        }
    }

    TEST_F(ContextRefresh, RefreshNeedsTheActiveEditModeAndADocument)
    {
        OwnerPtr<InplaceEditSharedViewContent> content = View(L"A", {1});
        ReportRecorder reports;
        EXPECT_FALSE(InplaceEditProjectReference::RefreshSharedViewContents(nullptr, {content.get()}));
        ASSERT_TRUE(doc()->DeactivateTopEditMode());
        EXPECT_FALSE(InplaceEditProjectReference::RefreshSharedViewContents(doc(), {content.get()}));
        EXPECT_EQ(reports.Warnings(), (std::vector<std::wstring>{L"参数为空", L"不在在位编辑下不能刷新项目底图"}));
        EXPECT_TRUE(content->GetSharedElementInfos().front());
        ExpectRegistryAgrees(doc(), {1, 2, 3});
    }
} // namespace varo::test
