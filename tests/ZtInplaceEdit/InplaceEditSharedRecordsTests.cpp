// The in-place edit records' defaults, constructors and accessors with their change notices:
// the content and its moved-in view infos, model view and camera infos, element infos and their
// shapes, the view content's add operations, the journal and the category info.

#include "ChangeRecorder.h"
#include "InplaceEditPayloadFixtures.h"
#include "InplaceEditSharedContent.h"
#include "Made.h"
#include "NdbClassSchemaLibraryOfCode.h"
#include "ReportRecorder.h"

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace varo::test
{
    namespace
    {
        using Notices = std::vector<Notice>;
        // Expected notices of an operation that announces a change on the record without being a
        // plain setter write; those are compared with ChangeRecorder::Writes(n), where n is the
        // number of writes.
        const Notices kAnnounceOnly = {Notice::Validate, Notice::PreChange};

        // Makes a record by its class id through the schema library, then moves ownership to the
        // concrete type. This covers the creation path that knows just the id. A wrong type is
        // recorded as a failure and an empty pointer returned, because googletest's ASSERT macros
        // cannot be used in a function that returns a value.
        template <class T>
        OwnerPtr<T> CreatedByFactory()
        {
            OwnerPtr<NdbObject> object = NdbClassSchemaLibraryOfCode::GetInstance()->CreateObject(T::GetClassId());
            OwnerPtr<T> typed = TransferOwnershipCast<T>(object);
            EXPECT_TRUE(typed);
            return typed;
        }

        // Flattens the view list to names in list order, so one comparison checks both content and
        // order. Entries are dereferenced, so the list must not hold an empty pointer.
        std::vector<std::wstring> ViewNames(const InplaceEditSharedContent& content)
        {
            std::vector<std::wstring> names;
            for (const auto& view : content.GetViewInfos())
                names.push_back(view->GetViewName());
            return names;
        }
    }

    // ---- InplaceEditSharedContent ----

    TEST(InplaceEditSharedContentTest, NewContentIsEmptyWithThePortSetByOneWrite)
    {
        // Set up before the record exists, because the write to be counted happens while the
        // record is being made. The record's address is needed just for the query afterwards.
        ChangeRecorder changes;
        OwnerPtr<InplaceEditSharedContent> content = CreatedByFactory<InplaceEditSharedContent>();
        EXPECT_EQ(changes.Notices(content.get()), ChangeRecorder::Writes(1));
        EXPECT_TRUE(content->GetViewInfos().empty());
        EXPECT_TRUE(content->GetCategoryInfos().empty());
        // The unset element id is -1, while the port further down starts at 0; the two kinds of
        // number do not share one empty value.
        EXPECT_EQ(content->GetEditingElementId(), ElementId(-1));
        EXPECT_EQ(content->GetCategoryId(), UniIdentity::InvalidUid);
        EXPECT_EQ(content->GetInsertionPoint(), Vector3d());
        EXPECT_EQ(content->GetDefaultCommand(), L"");
        EXPECT_EQ(content->GetFamilyName(), L"");
        EXPECT_EQ(content->GetEditFamilyFilePath(), L"");
        EXPECT_EQ(content->GetCurrentViewName(), L"");
        EXPECT_EQ(content->GetProjectAppPort(), 0);
    }

    TEST(InplaceEditSharedContentTest, SetViewInfosMovesTheListInAndDropsTheOldOne)
    {
        InplaceEditSharedContent content;
        std::vector<OwnerPtr<InplaceEditSharedModelViewInfo>> views;
        views.push_back(MakeModelView(L"A", BuiltInViewType::FloorPlan, true));
        views.push_back(MakeModelView(L"B", BuiltInViewType::Section, false));
        // Watches the first view without owning it. It has to be taken before the move, since the
        // vector is empty afterwards.
        const WeakPtr<InplaceEditSharedModelViewInfo> first(views[0].get());

        ChangeRecorder changes;
        EXPECT_TRUE(content.SetViewInfos(std::move(views)));
        // The list is moved out of the caller's vector, so the views change owner without being
        // copied and the caller is left with nothing.
        EXPECT_TRUE(views.empty());
        EXPECT_EQ(ViewNames(content), (std::vector<std::wstring>{L"A", L"B"}));
        EXPECT_EQ(changes.Notices(&content), kAnnounceOnly);

        std::vector<OwnerPtr<InplaceEditSharedModelViewInfo>> others;
        others.push_back(MakeModelView(L"C", BuiltInViewType::Detail, false));
        EXPECT_TRUE(content.SetViewInfos(std::move(others)));
        // Setting a second list destroys the views of the first, so a raw pointer obtained from an
        // earlier GetViewInfos would dangle here.
        EXPECT_EQ(first.Get(), nullptr);
        EXPECT_EQ(ViewNames(content), (std::vector<std::wstring>{L"C"}));

        // The record's own list: nothing changes.
        auto& own = const_cast<std::vector<OwnerPtr<InplaceEditSharedModelViewInfo>>&>(content.GetViewInfos());
        // The getter returns a const list, hence the cast to pass the record its own member. The
        // setter must notice this case: clearing or moving onto itself could lose the view C.
        EXPECT_TRUE(content.SetViewInfos(std::move(own)));
        EXPECT_EQ(ViewNames(content), (std::vector<std::wstring>{L"C"}));
    }

    TEST(InplaceEditSharedContentTest, SettersCopyAndGettersHandOutCopiesWhereSaid)
    {
        InplaceEditSharedContent content;
        std::vector<InplaceEditSharedCategoryInfo> categories(2);
        categories[0].SetStyleId(ElementId(5));
        ChangeRecorder changes;
        EXPECT_TRUE(content.SetCategoryInfos(categories));
        EXPECT_EQ(changes.Notices(&content), ChangeRecorder::Writes(1));
        // Changes the caller's vector after the call. The record still answers 5 and not 6, so it
        // holds its own copy.
        categories[0].SetStyleId(ElementId(6));
        ASSERT_EQ(content.GetCategoryInfos().size(), 2u);
        EXPECT_EQ(content.GetCategoryInfos()[0].GetStyleId(), ElementId(5));

        content.SetCategoryId(Uid(3));
        UniIdentity uid = content.GetCategoryId();
        // Overwrites the local value just fetched. The record keeps Uid(3), so the getter's result
        // can be changed without touching the record and without a notice.
        uid = Uid(4);
        EXPECT_EQ(content.GetCategoryId(), Uid(3));

        // The highest port number, 2^16 - 1. Storage in a signed 16-bit field would not give it
        // back.
        content.SetProjectAppPort(65535);
        EXPECT_EQ(content.GetProjectAppPort(), 65535);
    }

    // ---- Model view and camera infos ----

    TEST(InplaceEditSharedModelViewInfoTest, DefaultsAndTheThreeArgumentConstructor)
    {
        OwnerPtr<InplaceEditSharedModelViewInfo> made = CreatedByFactory<InplaceEditSharedModelViewInfo>();
        const InplaceEditSharedModelViewInfo constructed;
        // Both ways of making a view must agree on the defaults. The cast gives the two pointers
        // one type, which the braced list needs because made.get() is not a pointer to const.
        for (const InplaceEditSharedModelViewInfo* view : {static_cast<const InplaceEditSharedModelViewInfo*>(made.get()), &constructed})
        {
            EXPECT_EQ(view->GetViewType(), L"");
            EXPECT_EQ(view->GetViewName(), L"");
            EXPECT_EQ(view->GetWorkPlane(), nullptr);
            EXPECT_EQ(view->GetBuiltInViewType(), BuiltInViewType::Invalid);
            EXPECT_EQ(view->GetOrigin(), Vector3d());
        }

        ChangeRecorder changes;
        const InplaceEditSharedModelViewInfo view(L"Section", L"剖面 1", BuiltInViewType::Section);
        EXPECT_EQ(view.GetViewType(), L"Section");
        EXPECT_EQ(view.GetViewName(), L"剖面 1");
        EXPECT_EQ(view.GetBuiltInViewType(), BuiltInViewType::Section);
        // One write per constructor argument. The defaults of the remaining fields add none, so a
        // fourth write here would mean that the constructor has begun to set something else
        // through a setter.
        EXPECT_EQ(changes.Notices(&view), ChangeRecorder::Writes(3));
    }

    TEST(InplaceEditSharedModelViewInfoTest, WorkPlaneIsTakenAndCleared)
    {
        InplaceEditSharedModelViewInfo view;
        OwnerPtr<IPlane> plane = Made(IPlane::Create(Vector3d(0, 0, 1), Vector3d(0, 0, 1)));
        // Remembers the address, because plane is empty after the move. Finding the same address
        // in the view shows that the plane was taken over and not cloned.
        const IPlane* pPlane = plane.get();
        ChangeRecorder changes;
        EXPECT_TRUE(view.SetWorkPlane(std::move(plane)));
        EXPECT_FALSE(plane);
        EXPECT_EQ(view.GetWorkPlane(), pPlane);
        // An empty owner is valid input and clears the work plane. It still counts as a write,
        // which is why two writes are expected at the end.
        EXPECT_TRUE(view.SetWorkPlane(OwnerPtr<IPlane>()));
        EXPECT_EQ(view.GetWorkPlane(), nullptr);
        EXPECT_EQ(changes.Notices(&view), ChangeRecorder::Writes(2));
    }

    TEST(InplaceEditSharedCameraInfoTest, FactoryZerosAndCopiesAreIndependentAndSilent)
    {
        OwnerPtr<InplaceEditSharedCameraInfo> made = CreatedByFactory<InplaceEditSharedCameraInfo>();
        EXPECT_EQ(made->GetType(), 0);
        for (double value : {made->GetAspectRatio(), made->GetNearDist(), made->GetFarDist(), made->GetFieldOfView(),
                             made->GetOrthoWindowHeight()})
            EXPECT_EQ(value, 0.0);

        OwnerPtr<InplaceEditSharedCameraInfo> camera = MakeCamera();
        // Starts after MakeCamera, so the notices from filling the source camera are not recorded
        // and the empty list speaks for the copy alone.
        ChangeRecorder changes;
        InplaceEditSharedCameraInfo copy(*camera);
        EXPECT_TRUE(changes.Entries().empty());
        // Compares the stored form as a whole, which also covers fields that have no check of
        // their own here.
        EXPECT_EQ(StoredBytes(copy), StoredBytes(*camera));
        // Changes the copy and then reads the source: 1000 and (10, 20, 30) must survive, so the
        // two cameras share no state.
        copy.SetFarDist(5);
        copy.SetPosition(Vector3d(-1, -1, -1));
        EXPECT_EQ(camera->GetFarDist(), 1000);
        EXPECT_EQ(camera->GetPosition(), Vector3d(10, 20, 30));

        InplaceEditSharedCameraInfo assigned;
        // Assignment goes through a different operator from the copy above and starts from an
        // object that already has its defaults, so it gets its own check.
        assigned = *camera;
        EXPECT_EQ(assigned.GetOrthoWindowHeight(), 42);
        EXPECT_EQ(assigned.GetType(), 2);
    }

    // ---- Element infos ----

    TEST(InplaceEditSharedElementInfoTest, FetchGRepHandsTheShapeOverOnce)
    {
        InplaceEditSharedElementInfo info;
        OwnerPtr<IGraphicsElementShape> shape = MakeShape(7, 2, 3);
        // Kept for the identity checks: the shape that goes in, the one GetGRep shows and the one
        // fetched must be one object.
        const IGraphicsElementShape* pShape = shape.get();
        EXPECT_TRUE(info.SetGRep(std::move(shape)));
        EXPECT_FALSE(shape);
        EXPECT_EQ(info.GetGRep(), pShape);

        // Starts after SetGRep, so that just the notices of the first FetchGRep are compared.
        ChangeRecorder changes;
        OwnerPtr<IGraphicsElementShape> fetched = info.FetchGRep();
        EXPECT_EQ(fetched.get(), pShape);
        EXPECT_EQ(info.GetGRep(), nullptr);
        EXPECT_EQ(changes.Notices(&info), kAnnounceOnly);
        // The first fetch gave the shape away, so a second one returns an empty owner. Callers
        // must hold on to the first result, because the record can no longer supply it.
        EXPECT_FALSE(info.FetchGRep());

        // A record that was not given a shape behaves like one already fetched from: an empty
        // owner and no failure.
        InplaceEditSharedElementInfo empty;
        EXPECT_FALSE(empty.FetchGRep());
        EXPECT_EQ(empty.GetGRep(), nullptr);
    }

    TEST(InplaceEditSharedElementInfoTest, MoveTakesTheShapeAndSetGRepReplacesIt)
    {
        InplaceEditSharedElementInfo info;
        info.SetCategoryUid(Uid(2));
        info.SetGRep(MakeShape(7, 1, 2));
        const IGraphicsElementShape* pShape = info.GetGRep();
        // The shape's owner changes but the shape stays at its address, so pShape is still valid
        // through moved. The source is not read again after this line.
        InplaceEditSharedElementInfo moved(std::move(info));
        EXPECT_EQ(moved.GetGRep(), pShape);
        EXPECT_EQ(moved.GetCategoryUid(), Uid(2));

        // Watches the current shape so that the next line can show its destruction: SetGRep frees
        // the old shape when it takes the new one.
        const WeakPtr<const IGraphicsElementShape> old(moved.GetGRep());
        EXPECT_TRUE(moved.SetGRep(MakeShape(8, 0, 0)));
        EXPECT_EQ(old.Get(), nullptr);
        EXPECT_EQ(moved.GetGRep()->GetElementId(), ElementId(8));
        // As with the work plane, an empty owner is the way to remove the shape.
        EXPECT_TRUE(moved.SetGRep(OwnerPtr<IGraphicsElementShape>()));
        EXPECT_EQ(moved.GetGRep(), nullptr);
    }

    // ---- View content ----

    struct AddCase
    {
        // One row serves both the style and the material half of the test. The warnings hold the
        // short keys "id" and "data", which the test turns into the text of whichever method it is
        // calling.
        int64_t id;
        bool withData;
        bool added;
        std::vector<std::wstring> warnings;
    };

    // googletest finds this by argument-dependent lookup, so it must stay in the namespace of
    // AddCase. Without it a failing case would be printed as raw bytes.
    void PrintTo(const AddCase& c, std::ostream* os) { *os << "id " << c.id << (c.withData ? " with data" : " without data"); }

    // Ties the parameter type to the suite and holds no state; the content and data are made anew
    // in the test body for every row.
    class InplaceEditSharedViewContentAddTest : public ::testing::TestWithParam<AddCase>
    {
    };

    TEST_P(InplaceEditSharedViewContentAddTest, StyleAndMaterialRefusalsChangeNothingAndSendNothing)
    {
        const AddCase& c = GetParam();
        InplaceEditSharedViewContent content;
        OwnerPtr<IGraphicsStyleData> style = MakeStyleData(1);
        OwnerPtr<IGraphicsMaterialData> material = MakeMaterialData(1);
        {
            // The recorders live in their own block, so the style half cannot put warnings or
            // notices into the expectations of the material half.
            ReportRecorder reports;
            ChangeRecorder changes;
            EXPECT_EQ(content.AddStyleInfo(ElementId(c.id), c.withData ? style.get() : nullptr), c.added);
            EXPECT_EQ(content.GetStyleInfos().size(), c.added ? 1u : 0u);
            // A refused add must send nothing at all. For example, id -1 leaves the list at size 0
            // and the notices empty, while id 41 gives size 1 and one announcement.
            EXPECT_EQ(changes.Notices(&content), c.added ? kAnnounceOnly : Notices());
            std::vector<std::wstring> expected;
            // Translates the row's keys into the style texts. Any key other than "id" becomes the
            // text for missing data.
            for (const std::wstring& w : c.warnings)
                expected.push_back(w == L"id" ? L"styleId参数非法" : L"pStyleData参数为空");
            EXPECT_EQ(reports.Warnings(), expected);
        }
        {
            ReportRecorder reports;
            ChangeRecorder changes;
            EXPECT_EQ(content.AddMaterialInfo(ElementId(c.id), c.withData ? material.get() : nullptr), c.added);
            EXPECT_EQ(content.GetMaterialInfos().size(), c.added ? 1u : 0u);
            EXPECT_EQ(changes.Notices(&content), c.added ? kAnnounceOnly : Notices());
            std::vector<std::wstring> expected;
            for (const std::wstring& w : c.warnings)
                expected.push_back(w == L"id" ? L"materialId参数非法" : L"pMaterialData参数为空");
            EXPECT_EQ(reports.Warnings(), expected);
        }
        // Asked after both halves, so that a refused id is shown to be absent and not merely
        // reported as refused.
        EXPECT_EQ(content.IsStyleExist(ElementId(c.id)), c.added);
        EXPECT_EQ(content.IsMaterialExist(ElementId(c.id)), c.added);
    }

    // Id 0 is valid and -1 is not, which fixes the boundary. The row with -1 and no data expects
    // just the id warning, so the id is checked first and the data check is then not reached.
    INSTANTIATE_TEST_SUITE_P(Cases, InplaceEditSharedViewContentAddTest,
                             ::testing::Values(AddCase{0, true, true, {}}, AddCase{41, true, true, {}},
                                               AddCase{-1, true, false, {L"id"}},
                                               AddCase{-1, false, false, {L"id"}},
                                               AddCase{0, false, false, {L"data"}}));

    TEST(InplaceEditSharedViewContentTest, RepeatedIdsAreRefusedSilentlyAndTheNewInfoCarriesItsId)
    {
        InplaceEditSharedViewContent content;
        EXPECT_FALSE(content.IsStyleExist(ElementId(3)));
        // The data is a temporary that is gone at the end of this statement. The new info must
        // therefore keep values and not the pointer, or the reads near the end of the test would
        // touch freed memory.
        EXPECT_TRUE(content.AddStyleInfo(ElementId(3), MakeStyleData(1).get()));
        EXPECT_TRUE(content.AddStyleInfo(ElementId(4), MakeStyleData(2).get()));
        // Id 3 is already used by a style and is still accepted here, because styles and materials
        // are checked for repeats separately.
        EXPECT_TRUE(content.AddMaterialInfo(ElementId(3), MakeMaterialData(1).get()));

        ReportRecorder reports;
        ChangeRecorder changes;
        // The data is valid and differs from the first, so the repeated id is the sole reason for
        // the refusal.
        EXPECT_FALSE(content.AddStyleInfo(ElementId(4), MakeStyleData(3).get()));
        EXPECT_FALSE(content.AddMaterialInfo(ElementId(3), MakeMaterialData(3).get()));
        EXPECT_TRUE(reports.Warnings().empty());
        EXPECT_TRUE(changes.Notices(&content).empty());

        ASSERT_EQ(content.GetStyleInfos().size(), 2u);
        EXPECT_EQ(content.GetStyleInfos()[1]->GetStyleId(), ElementId(4));
        // The info at index 1 still has the colour of seed 2, the data of the first add, and not
        // that of the refused seed 3.
        EXPECT_EQ(Made(content.GetStyleInfos()[1]->GetAsGraphicsStyleData())->GetColor(), MakeStyleData(2)->GetColor());
        ASSERT_EQ(content.GetMaterialInfos().size(), 1u);
        EXPECT_EQ(content.GetMaterialInfos()[0]->GetMaterialId(), ElementId(3));
        EXPECT_EQ(content.GetMaterialInfos()[0]->GetShininess(), 3.0);
    }

    TEST(InplaceEditSharedViewContentTest, NameCameraAndElementList)
    {
        InplaceEditSharedViewContent content;
        content.SetViewName(L"三维");
        std::wstring name = content.GetViewName();
        // Changes the returned string. The record's name stays as it was, so the getter does not
        // expose its storage.
        name += L"!";
        EXPECT_EQ(content.GetViewName(), L"三维");

        // No camera is the starting state, so readers have to expect null here, and again after an
        // empty owner is set.
        EXPECT_EQ(content.GetCameraInfo(), nullptr);
        EXPECT_TRUE(content.SetCameraInfo(MakeCamera()));
        ASSERT_NE(content.GetCameraInfo(), nullptr);
        EXPECT_EQ(content.GetCameraInfo()->GetFarDist(), 1000);
        EXPECT_TRUE(content.SetCameraInfo(OwnerPtr<InplaceEditSharedCameraInfo>()));
        EXPECT_EQ(content.GetCameraInfo(), nullptr);

        ChangeRecorder changes;
        // Asking for the writable list is what announces the change; push_back on the list cannot
        // send anything itself. Code that asks for this list without changing it would therefore
        // still announce a change.
        content.GetSharedElementInfosFW().push_back(OwnerPtr<InplaceEditSharedElementInfo>(new InplaceEditSharedElementInfo()));
        EXPECT_EQ(changes.Notices(&content), kAnnounceOnly);
        EXPECT_EQ(content.GetSharedElementInfos().size(), 1u);
    }

    // ---- Journal and category info ----

    TEST(InplaceEditSharedJournalContentTest, SetReplacesTheMessages)
    {
        InplaceEditSharedJournalContent journal;
        ChangeRecorder changes;
        // Given with b before a. The messages are kept in a std::map, so they come back ordered by
        // key and the order of the call is lost.
        EXPECT_TRUE(journal.SetJournalMessage({{L"b", L"2"}, {L"a", L"1"}}));
        EXPECT_EQ(journal.GetJournalMessage(), (std::map<std::wstring, std::wstring>{{L"a", L"1"}, {L"b", L"2"}}));
        // An empty map removes the two earlier messages, so setting replaces the content and does
        // not merge. It also counts as the second write.
        EXPECT_TRUE(journal.SetJournalMessage({}));
        EXPECT_TRUE(journal.GetJournalMessage().empty());
        EXPECT_EQ(changes.Notices(&journal), ChangeRecorder::Writes(2));
    }

    TEST(InplaceEditSharedCategoryInfoTest, DefaultsAndMemberwiseCopies)
    {
        const InplaceEditSharedCategoryInfo fresh;
        EXPECT_EQ(fresh.GetStyleId(), ElementId(-1));
        EXPECT_EQ(fresh.GetMaterialId(), ElementId(-1));
        EXPECT_EQ(fresh.GetCategoryUid(), UniIdentity::InvalidUid);

        InplaceEditSharedCategoryInfo info;
        info.SetCategoryUid(Uid(5));
        info.SetStyleId(ElementId(6));
        info.SetMaterialId(ElementId(7));
        // Starts after the three setters, so the later check for an empty list covers the copy
        // constructor, the default constructor of assigned and the assignment.
        ChangeRecorder changes;
        InplaceEditSharedCategoryInfo copy(info);
        InplaceEditSharedCategoryInfo assigned;
        assigned = info;
        EXPECT_TRUE(changes.Entries().empty());
        // Both ways of copying must carry all three fields, including the ids that would otherwise
        // be left at the default of -1.
        for (const InplaceEditSharedCategoryInfo* p : {&copy, &assigned})
        {
            EXPECT_EQ(p->GetCategoryUid(), Uid(5));
            EXPECT_EQ(p->GetStyleId(), ElementId(6));
            EXPECT_EQ(p->GetMaterialId(), ElementId(7));
        }
    }
}
