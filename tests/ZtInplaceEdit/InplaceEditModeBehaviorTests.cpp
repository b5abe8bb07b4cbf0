// The in-place edit mode behaviour: finding the edit mode, the registry of reference elements, the
// elements it refuses, the parents it reports and what it says about deletions.

#include "ChangeRecorder.h"
#include "FamilyDocumentFixtures.h"
#include "IGenericElement.h"
#include "IGraphicsStyle.h"
#include "InplaceEditModeBehavior.h"
#include "InplaceEditProjectReference.h"
#include "InplaceEditProjectStyleMaterialMap.h"
#include "Made.h"
#include "ReportRecorder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace varo::test
{
    namespace
    {
        // Creates the element directly, without AddSharedElementInfo, so no shape is stored and
        // nothing enters the registry. Tests that need an entry add it themselves.
        IGenericElement* MakeReferenceElement(IDocument* pDocument)
        {
            return Made(IGenericElement::Create(pDocument, OwnerPtr<IExternalObject>(new InplaceEditProjectReference()),
                                                InplaceEditProjectReference::GetClassId().GetGuid(),
                                                ElementCreationOptions::Normal, GuidUtils::GetInvalid(), true));
        }
    }

    // The behaviour stands alone without a document, which works because the registry stores plain
    // ids and does not look up the elements behind them.
    TEST(InplaceEditModeBehaviorTest, RegistryKeepsTheFirstReferencePerProjectId)
    {
        InplaceEditModeBehavior behavior;
        ReportRecorder reports;
        ChangeRecorder changes;
        // The reference element's id comes first and the project id second: this files element 11
        // under project id 7. Swapping them would compile for neither argument type but reads
        // easily the wrong way round.
        behavior.AddReferenceElement(ElementId(11), 7);
        // The entry goes in through the for-write access: validation and pre-change notice only.
        EXPECT_EQ(changes.Notices(&behavior), (std::vector<Notice>{Notice::Validate, Notice::PreChange}));
        changes.Clear();
        // The refusal must come before write access is requested. No notice at all may be sent, or
        // observers would be told of a change that never happens.
        behavior.AddReferenceElement(ElementId(12), 7);
        EXPECT_TRUE(changes.Entries().empty());
        ASSERT_EQ(reports.Reports().size(), 1u);
        EXPECT_EQ(reports.Reports()[0].message, L"族环境的项目对象引用已存在");
        EXPECT_EQ(reports.Reports()[0].function, "varo::InplaceEditModeBehavior::AddReferenceElement");

        // The first entry wins: 7 still leads to 11, not 12. Ids that were never registered,
        // negative ones included, give the invalid id and not an error.
        EXPECT_EQ(behavior.GetReferenceElementId(7), ElementId(11));
        EXPECT_EQ(behavior.GetReferenceElementId(8), ElementId::InvalidID);
        EXPECT_EQ(behavior.GetReferenceElementId(-1), ElementId::InvalidID);
    }

    TEST(InplaceEditModeBehaviorTest, PortIsAnAnnouncedWriteAndCopiesSendNothing)
    {
        // The recorder has to exist before the behaviour, because the constructor itself announces
        // one write.
        ChangeRecorder construction;
        InplaceEditModeBehavior behavior;
        EXPECT_EQ(construction.Notices(&behavior), ChangeRecorder::Writes(1));
        ChangeRecorder changes;
        behavior.SetProjectAppPort(52100);
        EXPECT_EQ(behavior.GetProjectAppPort(), 52100);
        // Setting the port gives the full set of notices for a write, unlike AddReferenceElement,
        // which sends only validation and the pre-change notice.
        EXPECT_EQ(changes.Notices(&behavior), ChangeRecorder::Writes(1));
        behavior.AddReferenceElement(ElementId(3), 30);
        changes.Clear();

        InplaceEditModeBehavior copy(behavior);
        InplaceEditModeBehavior assigned;
        // Default construction of the assigned object announced a write, as checked above.
        // Clearing once more leaves only the assignment and the move to be recorded.
        changes.Clear();
        assigned = copy;
        InplaceEditModeBehavior moved(std::move(copy));
        EXPECT_TRUE(changes.Entries().empty());
        // The copied state covers both the port and the registry. Entry 30 has to survive the way
        // from the original through the copy into the assigned and the moved object.
        EXPECT_EQ(assigned.GetProjectAppPort(), 52100);
        EXPECT_EQ(assigned.GetReferenceElementId(30), ElementId(3));
        EXPECT_EQ(moved.GetReferenceElementId(30), ElementId(3));
    }

    TEST(InplaceEditModeBehaviorTest, NothingIsFoundWithoutTheEditMode)
    {
        OwnerPtr<IDocument> document = IDocument::CreateFamilyDocument(L"族");
        ASSERT_TRUE(document);
        ReportRecorder reports;
        // A family document without this edit mode is an ordinary case, so the lookups answer null
        // or false and report nothing. IsInEditMode takes a null document the same way.
        EXPECT_EQ(InplaceEditModeBehavior::Get(document.get()), nullptr);
        EXPECT_EQ(InplaceEditModeBehavior::GetFw(document.get()), nullptr);
        EXPECT_FALSE(InplaceEditModeBehavior::IsInEditMode(document.get()));
        EXPECT_FALSE(InplaceEditModeBehavior::IsInEditMode(nullptr));
        EXPECT_TRUE(reports.Warnings().empty());
    }

    TEST(InplaceEditModeBehaviorTest, StartAndEndEditingOnlyCheckThatTheEditModeExists)
    {
        // This behaviour does not belong to the document used below. The answers therefore depend
        // on the document passed in, not on the object that is asked.
        InplaceEditModeBehavior behavior;
        OwnerPtr<IDocument> document = IDocument::CreateFamilyDocument(L"族");
        ASSERT_TRUE(document);
        {
            ReportRecorder reports;
            // Both values of the flag are tried to show that it does not alter the result. Two
            // starts and one end make the three warnings expected below.
            for (bool restarting : {true, false})
                EXPECT_FALSE(behavior.StartEditing(nullptr, restarting));
            EXPECT_FALSE(behavior.EndEditing(nullptr));
            EXPECT_EQ(reports.Warnings(), (std::vector<std::wstring>{L"pDoc为空", L"pDoc为空", L"pDoc为空"}));
        }
        {
            ReportRecorder reports;
            for (bool restarting : {true, false})
                EXPECT_FALSE(behavior.StartEditing(document.get(), restarting));
            EXPECT_FALSE(behavior.EndEditing(document.get()));
            EXPECT_EQ(reports.Warnings().size(), 3u);
        }
        // Creating the edit mode is enough for the same calls to succeed; it is not activated
        // here. The earlier recorders are out of scope by now, so the new one starts without their
        // warnings.
        ASSERT_NE(InplaceEditModeBehavior::Create(document.get()), nullptr);
        ReportRecorder reports;
        for (bool restarting : {true, false})
            EXPECT_TRUE(behavior.StartEditing(document.get(), restarting));
        EXPECT_TRUE(behavior.EndEditing(document.get()));
        EXPECT_TRUE(reports.Warnings().empty());
    }

    TEST(InplaceEditModeBehaviorTest, CreatedEditModeIsFoundAndActiveOnlyOnceActivated)
    {
        OwnerPtr<IDocument> document = IDocument::CreateFamilyDocument(L"族");
        ASSERT_TRUE(document);
        IEditMode* editMode = InplaceEditModeBehavior::Create(document.get());
        ASSERT_NE(editMode, nullptr);
        EXPECT_EQ(editMode->GetEditModeType(), L"InplaceEditModeType");
        const InplaceEditModeBehavior* behavior = InplaceEditModeBehavior::Get(document.get());
        ASSERT_NE(behavior, nullptr);
        // Both accessors must lead to one and the same object, or a write made through GetFw would
        // not be seen by readers using Get.
        EXPECT_EQ(InplaceEditModeBehavior::GetFw(document.get()), behavior);
        EXPECT_EQ(behavior->GetProjectAppPort(), 0);
        // Existing and being active are separate states: Get already finds the behaviour, while
        // IsInEditMode stays false until the document activates the edit mode, and turns false
        // again after deactivation.
        EXPECT_FALSE(InplaceEditModeBehavior::IsInEditMode(document.get()));

        ASSERT_TRUE(document->ActivateEditMode(editMode));
        EXPECT_TRUE(InplaceEditModeBehavior::IsInEditMode(document.get()));
        ASSERT_TRUE(document->DeactivateTopEditMode());
        EXPECT_FALSE(InplaceEditModeBehavior::IsInEditMode(document.get()));
    }

    TEST(InplaceEditModeBehaviorTest, OnlyReferenceElementsAreRefused)
    {
        InplaceFamilyDocument family;
        ASSERT_TRUE(family.document);
        ASSERT_NE(family.map, nullptr);
        IDocument* doc = family.get();
        const InplaceEditModeBehavior* behavior = InplaceEditModeBehavior::Get(doc);
        ASSERT_NE(behavior, nullptr);

        IGenericElement* reference = MakeReferenceElement(doc);
        // Has the element type of a reference but no external object. It makes sure the check
        // looks at the carried object and copes with there being none.
        IGenericElement* empty = IGenericElement::Create(doc, OwnerPtr<IExternalObject>(), GUID{},
                                                         ElementCreationOptions::Normal, GuidUtils::GetInvalid(), true);
        IGraphicsStyle* style = IGraphicsStyle::Create(doc, ElementCreationOptions::Normal);
        ASSERT_NE(reference, nullptr);
        ASSERT_NE(empty, nullptr);
        ASSERT_NE(style, nullptr);
        // Editable is the default answer, even for null. Only an element that carries a project
        // reference is refused, since its content belongs to the project and is replaced by
        // filing.
        const struct
        {
            const char* name;
            const IElement* element;
            bool editable;
        } cases[] = {
            {"null", nullptr, true},
            {"not a generic element", style, true},
            {"generic element without external object", empty, true},
            {"reference element", reference, false},
            {"style/material map element", family.map->GetOwnerElement(), true},
        };
        for (const auto& c : cases)
        {
            // Names the row in a failure message, which would otherwise show the same source line
            // for all rows.
            SCOPED_TRACE(c.name);
            EXPECT_EQ(behavior->IsElementEditable(c.element), c.editable);
            EXPECT_FALSE(behavior->IsNotAffectedByViewRange(c.element));
        }
    }

    TEST(InplaceEditModeBehaviorTest, ReportsTheEditingElementThenReferencesByProjectId)
    {
        InplaceFamilyDocument family;
        ASSERT_TRUE(family.document);
        family.editMode->SetEditingElementId(ElementId(500));
        InplaceEditModeBehavior* behavior = InplaceEditModeBehavior::GetFw(family.get());
        // The ids are chosen so that orders can be told apart: project 9 is registered first and
        // has the lower element id 41, while project 3 comes second with 42. Sorting by project id
        // gives 42 before 41; registration order or element id would give the reverse.
        behavior->AddReferenceElement(ElementId(41), 9);
        behavior->AddReferenceElement(ElementId(42), 3);
        ParentRecorder parents;
        behavior->ReportParents(family.get(), parents);
        EXPECT_EQ(parents.ids, (std::vector<int64_t>{500, 42, 41}));
    }

    TEST(InplaceEditModeBehaviorTest, OnlyDeletingTheEditingElementIsWarnedAbout)
    {
        InplaceFamilyDocument family;
        ASSERT_TRUE(family.document);
        // Any element would do as the editing element; the helper is just a short way to get one
        // with a real id.
        IGenericElement* editing = MakeReferenceElement(family.get());
        IGenericElement* reference = MakeReferenceElement(family.get());
        ASSERT_NE(editing, nullptr);
        ASSERT_NE(reference, nullptr);
        family.editMode->SetEditingElementId(editing->GetElementId());
        InplaceEditModeBehavior* behavior = InplaceEditModeBehavior::GetFw(family.get());
        behavior->AddReferenceElement(reference->GetElementId(), 77);

        ReportRecorder reports;
        // Only the notification is called and nothing is really deleted. The entry for 77 stays in
        // the registry even though its element is reported as going, so a registered id is no
        // proof that the element exists.
        behavior->UpdateForWeakParentDeletion(family.get(), {reference->GetElementId()});
        EXPECT_TRUE(reports.Warnings().empty());
        EXPECT_EQ(behavior->GetReferenceElementId(77), reference->GetElementId());
        // The editing element is second in the list, behind an unrelated id, so the search must
        // cover more than the first entry. The result is one warning for the call, not one per
        // deleted id.
        behavior->UpdateForWeakParentDeletion(family.get(), {ElementId(1), editing->GetElementId()});
        EXPECT_EQ(reports.Warnings(), std::vector<std::wstring>{L"不应该在EditMode有效时删除其中引用的Element"});
    }
}
