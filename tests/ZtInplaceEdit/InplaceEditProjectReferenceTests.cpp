// The project reference and its view-specific shape component: finding a reference, the shape per
// view name, the parents it reports, drawing fresh copies in marked model views, and the rewriting
// of style and material ids.

#include "../../Db/ZtInplaceEdit/InplaceEditReferenceShapeComponent.h"
#include "FamilyDocumentFixtures.h"
#include "IGenericElement.h"
#include "IGraphicsStyleData.h"
#include "InplaceEditPayloadFixtures.h"
#include "InplaceEditProjectReference.h"
#include "InplaceEditSharedContent.h"
#include "Made.h"
#include "ReportRecorder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace varo::test
{
    namespace
    {
        OwnerPtr<InplaceEditSharedElementInfo> ElementInfo(int64_t projectId, int64_t styleId, int64_t materialId)
        {
            OwnerPtr<InplaceEditSharedElementInfo> info(new InplaceEditSharedElementInfo());
            info->SetCategoryUid(Uid(3));
            // The shape has two child nodes of four points. They name styleId and styleId + 1, and
            // materialId and materialId + 1, so a call with (100, 200) also brings in 101 and 201.
            info->SetGRep(MakeShape(projectId, 2, 4, styleId, materialId));
            return info;
        }

        // A family ready for filing, with project styles 100, 101 and material 200 mapped.
        struct ReferenceFamily : ::testing::Test
        {
            // A fatal failure here makes the test framework skip the test body, so the tests can
            // use the document, the map and the edit mode without checking them again. The
            // framework builds a new fixture for each test, so no mapping carries over from one to
            // the next.
            void SetUp() override
            {
                ASSERT_TRUE(family.document);
                ASSERT_NE(family.map, nullptr);
                ASSERT_NE(family.editMode, nullptr);
                OwnerPtr<IGraphicsStyleData> style = MakeStyleData(1);
                OwnerPtr<IGraphicsMaterialData> material = MakeMaterialData(1);
                ASSERT_TRUE(family.map->AddProjectStyle(ElementId(100), style.get()));
                ASSERT_TRUE(family.map->AddProjectStyle(ElementId(101), style.get()));
                ASSERT_TRUE(family.map->AddProjectMaterial(ElementId(200), material.get()));
            }
            // Expected ids are asked from the map, because the family document assigns them and
            // the tests cannot know the numbers in advance.
            ElementId Family(int64_t projectStyleId) const { return family.map->GetFamilyStyleId(ElementId(projectStyleId)); }
            ElementId FamilyMaterial(int64_t id) const { return family.map->GetFamilyMaterialId(ElementId(id)); }

            InplaceFamilyDocument family;
        };

        // The using declarations make the base class's accessors for the shape map callable from
        // the tests, which could not reach them otherwise.
        class OpenReference : public InplaceEditProjectReference
        {
        public:
            using InplaceEditProjectReference::GetViewGreps__;
            using InplaceEditProjectReference::SetViewGreps__;
        };
    }

    TEST_F(ReferenceFamily, FoundOnlyOnReferenceElements)
    {
        InplaceEditProjectReference* reference =
            InplaceEditProjectReference::AddSharedElementInfo(family.get(), ElementInfo(1000, 100, 200), L"A");
        ASSERT_NE(reference, nullptr);
        const ElementId id = reference->GetOwnerElementId();
        EXPECT_EQ(InplaceEditProjectReference::Get(family.get(), id), reference);
        EXPECT_EQ(InplaceEditProjectReference::GetFw(family.get(), id), reference);
        EXPECT_EQ(reference->GetDocument(), family.get());

        ReportRecorder reports;
        // This view is a real element of the document with a valid id, so the lookup gets past
        // finding the element and has to turn it down for its kind.
        IModelView* view = IModelView::Create(family.get(), L"A", BuiltInViewType::FloorPlan);
        ASSERT_NE(view, nullptr);
        const struct
        {
            const char* name;
            ElementId id;
        } cases[] = {
            {"no element", ElementId(987654)},
            {"invalid id", ElementId::InvalidID},
            {"not a generic element", view->GetElementId()},
            {"the style/material map's element", family.map->GetOwnerElementId()},
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(InplaceEditProjectReference::Get(family.get(), c.id), nullptr);
            EXPECT_EQ(InplaceEditProjectReference::GetFw(family.get(), c.id), nullptr);
        }
        // Checked before the null documents are tried: an id that leads to no reference is a
        // normal answer and stays silent, while each call without a document adds one warning.
        EXPECT_TRUE(reports.Warnings().empty());
        EXPECT_EQ(InplaceEditProjectReference::Get(nullptr, id), nullptr);
        EXPECT_EQ(InplaceEditProjectReference::GetFw(nullptr, id), nullptr);
        EXPECT_EQ(reports.Warnings(), (std::vector<std::wstring>{L"参数为空", L"参数为空"}));
    }

    TEST_F(ReferenceFamily, ShapeIsLookedUpByExactViewName)
    {
        InplaceEditProjectReference* reference =
            InplaceEditProjectReference::AddSharedElementInfo(family.get(), ElementInfo(1000, 100, 200), L"Level 1");
        ASSERT_NE(reference, nullptr);
        ReportRecorder reports;
        const struct
        {
            // Names must match character for character. A different case, a trailing blank and an
            // empty name all miss, and a miss gives null without a warning.
            const wchar_t* viewName;
            bool found;
        } cases[] = {{L"Level 1", true}, {L"level 1", false}, {L"Level 1 ", false}, {L"", false}};
        for (const auto& c : cases)
        {
            IModelView* view = IModelView::Create(family.get(), c.viewName, BuiltInViewType::FloorPlan);
            ASSERT_NE(view, nullptr);
            EXPECT_EQ(reference->GetModelViewGrep(view) != nullptr, c.found);
        }
        // A null view is answered like an unknown name, with null and no warning. This differs
        // from the lookup of the reference itself, which warns about a null document.
        EXPECT_EQ(reference->GetModelViewGrep(nullptr), nullptr);
        EXPECT_TRUE(reports.Warnings().empty());
    }

    TEST_F(ReferenceFamily, ReportsOwnShapeThenStoredShapesByViewName)
    {
        // Stored under "B" first, then under "A": "A" is still reported first.
        InplaceEditProjectReference* reference =
            InplaceEditProjectReference::AddSharedElementInfo(family.get(), ElementInfo(1000, 101, 200), L"B");
        ASSERT_NE(reference, nullptr);
        // Adding a shape for project element 1000 a second time returns the existing reference and
        // stores the shape under the second view name. A project element thus has one reference
        // holding several shapes.
        ASSERT_EQ(InplaceEditProjectReference::AddSharedElementInfo(family.get(), ElementInfo(1000, 100, 200), L"A"),
                  reference);
        // This shape is set directly on the element, without passing through AddSharedElementInfo,
        // so its ids 900 and 901 are not translated by the map and are expected unchanged.
        reference->GetOwnerElement()->GetElementShapeComponentFw()->SetShape(MakeShape(1, 1, 2, 900, 901));

        ParentRecorder parents;
        // Duplicates are dropped within one shape but not across shapes. The family ids of style
        // 101 and material 200 therefore appear twice in the expected list, once for "A" and once
        // for "B". Ids without a mapping became invalid when the shapes were added, and they are
        // left out.
        reference->ReportParents(parents);
        // Each shape lists its valid ids once, node by node, style before material. Under "A":
        // nodes (100, 200) and (101, 201 unmapped); under "B": (101, 200) and (102, 201), unmapped.
        EXPECT_EQ(parents.ids, (std::vector<int64_t>{900, 901, Family(100).AsInt64(), FamilyMaterial(200).AsInt64(),
                                                     Family(101).AsInt64(), Family(101).AsInt64(),
                                                     FamilyMaterial(200).AsInt64()}));
    }

    TEST(InplaceEditProjectReferenceTest, WithoutOwnerNothingIsReported)
    {
        OpenReference reference;
        ReportRecorder reports;
        ParentRecorder parents;
        // A reference that belongs to no element leaves the parent list empty and warns once. The
        // getters below answer with an invalid id and a null document without adding a warning of
        // their own.
        reference.ReportParents(parents);
        EXPECT_TRUE(parents.ids.empty());
        EXPECT_EQ(reports.Warnings(), std::vector<std::wstring>{L"IElement为空"});
        EXPECT_EQ(reference.GetOwnerElementId(), ElementId::InvalidID);
        EXPECT_EQ(reference.GetDocument(), nullptr);
        // Finishing the edit succeeds even though there is no owner.
        EXPECT_TRUE(reference.FinishEditing());
    }

    TEST(InplaceEditProjectReferenceTest, ShapeMapCannotBeAssignedWhole)
    {
        OpenReference reference;
        std::map<std::wstring, OwnerPtr<IGraphicsElementShape>> shapes;
        shapes[L"A"] = MakeShape(1, 1, 1);
        ReportRecorder reports;
        // The map's values are owning pointers and cannot be copied, so the setter refuses the
        // whole map: it warns and leaves the stored map as it was, here empty.
        reference.SetViewGreps__(shapes);
        EXPECT_TRUE(reference.GetViewGreps__().empty());
        EXPECT_EQ(reports.Warnings(), std::vector<std::wstring>{L"包含值为varo::OwnerPtr的map不支持直接赋值"});
    }

    TEST_F(ReferenceFamily, ComponentDrawsInExactlyTheMarkedModelViews)
    {
        InplaceEditProjectReference* reference =
            InplaceEditProjectReference::AddSharedElementInfo(family.get(), ElementInfo(1000, 100, 200), L"A");
        ASSERT_NE(reference, nullptr);
        const IElementViewSpecificShapeComponent* component =
            reference->GetOwnerElement()->GetViewSpecificShapeComponent();
        ASSERT_NE(component, nullptr);
        // The test did not install this component itself; it is already on the element once the
        // shared element info has been added.
        EXPECT_NE(QueryObjectAs<InplaceEditSpecificShapeComponent>(component), nullptr);
        EXPECT_EQ(component->GetOwnerElement(), reference->GetOwnerElement());

        IModelView* view = IModelView::Create(family.get(), L"A", BuiltInViewType::FloorPlan);
        ASSERT_NE(view, nullptr);
        // The view's name matches the stored shape, yet the component does not claim the view. The
        // marker decides that, not the name.
        EXPECT_FALSE(component->IsSpecificInModelView(view));
        EXPECT_FALSE(component->IsSpecificForPickInModelView(view));
        InplaceEditModelViewProjectData* marker = AttachMarker(view);
        ASSERT_NE(marker, nullptr);
        // State 0 is a marker with both flags down, state 1 is requesting and state 2 is
        // requested. The same marker is carried on, and the setter in state 2 clears the flag from
        // state 1. The answers stay true throughout, so the presence of the marker counts and its
        // flags do not.
        for (int state = 0; state < 3; ++state)
        {
            SCOPED_TRACE(state);
            if (state == 1)
                marker->SetIsRequestingData(true);
            if (state == 2)
                marker->SetIsRequestedData(true);
            EXPECT_TRUE(component->IsSpecificInModelView(view));
            EXPECT_TRUE(component->IsSpecificForPickInModelView(view));
        }
    }

    TEST_F(ReferenceFamily, EveryDrawGetsAFreshCopy)
    {
        InplaceEditProjectReference* reference =
            InplaceEditProjectReference::AddSharedElementInfo(family.get(), ElementInfo(1000, 100, 200), L"A");
        ASSERT_NE(reference, nullptr);
        // The second shape starts at style 101, not 100, so a component that picked the shape of
        // the wrong view would fail the comparison with the stored one.
        InplaceEditProjectReference::AddSharedElementInfo(family.get(), ElementInfo(1000, 101, 200), L"B");
        const IElementViewSpecificShapeComponent* component =
            reference->GetOwnerElement()->GetViewSpecificShapeComponent();
        IModelView* view = IModelView::Create(family.get(), L"A", BuiltInViewType::FloorPlan);
        ASSERT_NE(view, nullptr);
        const IGraphicsElementShape* stored = reference->GetModelViewGrep(view);
        ASSERT_NE(stored, nullptr);
        // A separate clone taken before any drawing serves as the baseline. Comparing with the
        // stored shape alone would miss a change that reached both the stored shape and its
        // copies.
        const OwnerPtr<IGraphicsNode> before = stored->Clone();

        // The view has no marker here, and the shape is still created. Creating a shape looks at
        // the view's name, while the question whether to draw in the view is answered by
        // IsSpecificInModelView.
        OwnerPtr<IGraphicsElementShape> first = component->CreateViewSpecificElementShape(view);
        OwnerPtr<IGraphicsElementShape> second = component->CreateViewSpecificElementShape(view);
        ASSERT_TRUE(first);
        ASSERT_TRUE(second);
        EXPECT_NE(first.get(), stored);
        EXPECT_NE(first.get(), second.get());
        EXPECT_TRUE(first->IsEqual(*stored));
        // Both the root and a child of the first copy are changed. That the second copy and the
        // stored shape still equal the baseline shows that the children are copied as well, not
        // shared.
        first->SetGraphicsStyleId(ElementId(1));
        first->GetChildFw(0)->SetGraphicsMaterialId(ElementId(2));
        EXPECT_TRUE(second->IsEqual(*before));
        EXPECT_TRUE(stored->IsEqual(*before));

        ReportRecorder reports;
        IModelView* third = IModelView::Create(family.get(), L"C", BuiltInViewType::FloorPlan);
        ASSERT_NE(third, nullptr);
        // No shape is stored under "C", so the result is empty, and no warning is given because a
        // reference need not have a shape for each view.
        EXPECT_FALSE(component->CreateViewSpecificElementShape(third));
        EXPECT_TRUE(reports.Warnings().empty());
    }

    TEST_F(ReferenceFamily, ComponentWithoutReferenceOwnerDrawsNothing)
    {
        IModelView* view = IModelView::Create(family.get(), L"A", BuiltInViewType::FloorPlan);
        ASSERT_NE(view, nullptr);
        ReportRecorder reports;
        // This component is built without an owner element, so it has nowhere to look for a
        // reference.
        InplaceEditSpecificShapeComponent orphan;
        EXPECT_FALSE(orphan.CreateViewSpecificElementShape(view));
        EXPECT_EQ(reports.Warnings(), std::vector<std::wstring>{L"宿主对象为空"});
        // Clearing the recorder lets the next comparison cover the second component alone. That
        // one has an owner, the element of the style and material map, but the owner carries no
        // reference, and the warning text differs accordingly.
        reports.Clear();
        InplaceEditSpecificShapeComponent onMap(family.map->GetOwnerElement());
        EXPECT_FALSE(onMap.CreateViewSpecificElementShape(view));
        EXPECT_EQ(reports.Warnings(), std::vector<std::wstring>{L"宿主对象不是InplaceEditProjectReference类型"});
    }

    TEST_F(ReferenceFamily, IdsAreRewrittenToFamilyIdsOrInvalid)
    {
        const int64_t invalid = ElementId::InvalidID.AsInt64();
        // A valid id is replaced by its family id, or by the invalid id if the map does not know
        // it, and style and material are decided separately. With style 100 and material 7, the
        // style becomes a family id and the material becomes invalid. Ids that are not valid to
        // begin with are left as they are, which is why -5 stays -5 and does not turn into
        // InvalidID.
        const struct
        {
            const char* name;
            int64_t style, material;
            int64_t expectedStyle, expectedMaterial;
        } cases[] = {
            {"both mapped", 100, 200, Family(100).AsInt64(), FamilyMaterial(200).AsInt64()},
            {"style mapped, material not", 100, 7, Family(100).AsInt64(), invalid},
            {"material 7 and style 101", 101, 7, Family(101).AsInt64(), invalid},
            {"neither mapped", 9, 8, invalid, invalid},
            {"invalid ids stay", invalid, -5, invalid, -5},
            // The map holds style 200's number only as a material: a style 200 is not mapped.
            {"ids of the other kind", 200, 100, invalid, invalid},
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.name);
            // The ids are rewritten in place, so each case needs a shape of its own.
            OwnerPtr<IGraphicsElementShape> shape = Made(IGraphicsElementShape::Create());
            OwnerPtr<IGraphicsNode> node = Made(IGraphicsNode::Create());
            node->SetGraphicsStyleId(ElementId(c.style));
            node->SetGraphicsMaterialId(ElementId(c.material));
            shape->AddChild(std::move(node));
            // The call returns true even if no id could be mapped, as in "neither mapped". Its
            // result tells whether the map was there, not whether each id was found.
            ASSERT_TRUE(ReplaceStyleMaterialId(family.get(), shape.get()));
            EXPECT_EQ(shape->GetChild(0)->GetGraphicsStyleId().AsInt64(), c.expectedStyle);
            EXPECT_EQ(shape->GetChild(0)->GetGraphicsMaterialId().AsInt64(), c.expectedMaterial);
            // The root is processed too; it names nothing.
            EXPECT_EQ(shape->GetGraphicsStyleId(), ElementId::InvalidID);
        }
    }

    TEST(InplaceEditProjectReferenceTest, WithoutMapNoIdChanges)
    {
        OwnerPtr<IDocument> document = IDocument::CreateFamilyDocument(L"族");
        ASSERT_TRUE(document);
        OwnerPtr<IGraphicsElementShape> shape = MakeShape(1, 2, 2, 100, 200);
        // Taken before the call so that the whole tree can be compared afterwards. Without a map
        // the function returns false and warns once, and the ids must not be wiped to invalid as
        // they would be for unmapped ids.
        const OwnerPtr<IGraphicsNode> before = shape->Clone();
        ReportRecorder reports;
        EXPECT_FALSE(ReplaceStyleMaterialId(document.get(), shape.get()));
        EXPECT_TRUE(shape->IsEqual(*before));
        EXPECT_EQ(reports.Warnings(), std::vector<std::wstring>{L"项目底图的材质样式映射为空"});
    }

    // A node that records the order in which its ids are written.
    class RecordingNode final : public IGraphicsNode
    {
    public:
        std::vector<std::string> writes;
        // Both default ids are valid numbers that the fixture does not map, so a processor has a
        // reason to write each of them.
        ElementId style{9};
        ElementId material{7};

        const char* ObjectKind() const override { return IGraphicsNode::ClassType(); }
        GUID GetClassGuid() const override { return GUID{}; }
        const IDbObjectSerializationBehavior* GetSerializationBehavior() const override { return nullptr; }
        const IDbObjectCloneBehavior* GetCloneBehavior() const override { return nullptr; }
        ElementId GetElementId() const override { return ElementId::InvalidID; }
        // Recorded as well, so a processor that touched the element id would add an entry and
        // break the expected list.
        void SetElementId(const ElementId&) override { writes.push_back("element"); }
        ElementId GetGraphicsStyleId() const override { return style; }
        void SetGraphicsStyleId(const ElementId& id) override
        {
            writes.push_back("style");
            style = id;
        }
        ElementId GetGraphicsMaterialId() const override { return material; }
        void SetGraphicsMaterialId(const ElementId& id) override
        {
            writes.push_back("material");
            material = id;
        }
        std::vector<ElementId> GetReferencedElementIds() const override { return {}; }
        Vector3dSpan GetPolylinePoints() const override { return m_points; }
        void SetPolylinePoints(std::vector<Vector3d>) override {}
        // With no children, processing the node concerns this node alone, and the recorded order
        // is not mixed with writes to others.
        size_t GetChildCount() const override { return 0; }
        const IGraphicsNode* GetChild(size_t) const override { return nullptr; }
        IGraphicsNode* GetChildFw(size_t) override { return nullptr; }
        bool AddChild(OwnerPtr<IGraphicsNode>) override { return false; }
        OwnerPtr<IGraphicsNode> Clone() const override { return {}; }
        bool IsEqual(const IGraphicsNode&) const override { return false; }

    private:
        // GetPolylinePoints returns a span over this vector. It has to be a member, because a span
        // over a local vector would dangle after the return.
        std::vector<Vector3d> m_points;
    };

    TEST_F(ReferenceFamily, ProcessorRewritesTheMaterialBeforeTheStyle)
    {
        StyleMaterialIdProcessor processor(family.map);
        RecordingNode node;
        // Neither 7 nor 9 is mapped, so both ids are overwritten with the invalid id. The expected
        // list fixes the order and also shows that each setter is called exactly once.
        processor.ProcessNode(node);
        EXPECT_EQ(node.writes, (std::vector<std::string>{"material", "style"}));

        // With both ids invalid from the start, the setters are not called at all. Comparing ids
        // could not show this, since writing the same invalid value would look the same; the list
        // of writes does.
        RecordingNode unnamed;
        unnamed.style = ElementId::InvalidID;
        unnamed.material = ElementId::InvalidID;
        processor.ProcessNode(unnamed);
        EXPECT_TRUE(unnamed.writes.empty());
        StyleMaterialIdTester tester;
        // The tester accepts a path with no nodes as well as one with a node, so here it holds
        // nothing back from processing.
        EXPECT_TRUE(tester.TestPath({}));
        EXPECT_TRUE(tester.TestPath({&node}));
    }
}
