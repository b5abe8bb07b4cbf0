// Whole payloads through the database's store and load, and through message data as the two
// applications carry them: they come back equal, deeply; the database finds and rewrites the
// element ids inside them.

#include "InplaceEditPayloadFixtures.h"
#include "InplaceEditSharedContent.h"
#include "NdbDataInterface.h"
#include "ProtocolTestSupport.h"
#include "ReportRecorder.h"

#include <gtest/gtest.h>

namespace varo::test
{
    namespace
    {
        void ExpectSameCamera(const InplaceEditSharedCameraInfo* a, const InplaceEditSharedCameraInfo* b)
        {
            // Either both cameras are missing or neither is, so after this line testing a alone is
            // enough to dereference both. A failed ASSERT leaves only this helper; the calling
            // test carries on.
            ASSERT_EQ(a == nullptr, b == nullptr);
            if (!a)
                return;
            EXPECT_EQ(a->GetType(), b->GetType());
            EXPECT_EQ(a->GetPosition(), b->GetPosition());
            EXPECT_EQ(a->GetDirection(), b->GetDirection());
            EXPECT_EQ(a->GetUpDirection(), b->GetUpDirection());
            EXPECT_EQ(a->GetAspectRatio(), b->GetAspectRatio());
            EXPECT_EQ(a->GetNearDist(), b->GetNearDist());
            EXPECT_EQ(a->GetFarDist(), b->GetFarDist());
            EXPECT_EQ(a->GetFieldOfView(), b->GetFieldOfView());
            EXPECT_EQ(a->GetOrthoWindowHeight(), b->GetOrthoWindowHeight());
        }

        // Sizes and null states are asserted before the elements are touched, because the loops
        // index b with the bounds of a. Keep that order when adding a list, or a short b is read
        // past its end.
        void ExpectSameViewContent(const InplaceEditSharedViewContent& a, const InplaceEditSharedViewContent& b)
        {
            EXPECT_EQ(a.GetViewName(), b.GetViewName());
            ASSERT_EQ(a.GetSharedElementInfos().size(), b.GetSharedElementInfos().size());
            for (size_t i = 0; i < a.GetSharedElementInfos().size(); ++i)
            {
                // Adds the element index to failure messages, which would otherwise not tell which
                // info differs.
                SCOPED_TRACE(i);
                const InplaceEditSharedElementInfo* x = a.GetSharedElementInfos()[i].get();
                const InplaceEditSharedElementInfo* y = b.GetSharedElementInfos()[i].get();
                ASSERT_EQ(x == nullptr, y == nullptr);
                if (!x)
                    continue;
                EXPECT_EQ(x->GetCategoryUid(), y->GetCategoryUid());
                ASSERT_EQ(x->GetGRep() == nullptr, y->GetGRep() == nullptr);
                if (x->GetGRep())
                {
                    // IsEqual compares the shapes as trees, so nodes, ids and points need no
                    // getters here.
                    EXPECT_TRUE(x->GetGRep()->IsEqual(*y->GetGRep()));
                }
            }
            ExpectSameCamera(a.GetCameraInfo(), b.GetCameraInfo());
            ASSERT_EQ(a.GetStyleInfos().size(), b.GetStyleInfos().size());
            for (size_t i = 0; i < a.GetStyleInfos().size(); ++i)
            {
                EXPECT_EQ(a.GetStyleInfos()[i]->GetStyleId(), b.GetStyleInfos()[i]->GetStyleId());
                // A style has dozens of values, so the two are compared through their stored form
                // instead of getter by getter.
                EXPECT_EQ(StoredBytes(*a.GetStyleInfos()[i]), StoredBytes(*b.GetStyleInfos()[i]));
            }
            ASSERT_EQ(a.GetMaterialInfos().size(), b.GetMaterialInfos().size());
            for (size_t i = 0; i < a.GetMaterialInfos().size(); ++i)
            {
                // Materials are compared on their id, diffuse color, texture path and texture
                // scale. Other material values count only where a test also compares the stored
                // bytes of the whole content.
                const InplaceEditSharedGraphicsMaterialInfo& x = *a.GetMaterialInfos()[i];
                const InplaceEditSharedGraphicsMaterialInfo& y = *b.GetMaterialInfos()[i];
                EXPECT_EQ(x.GetMaterialId(), y.GetMaterialId());
                EXPECT_EQ(x.GetDiffuse(), y.GetDiffuse());
                EXPECT_EQ(x.GetDiffuseTextureFilePath(), y.GetDiffuseTextureFilePath());
                EXPECT_EQ(x.GetDiffuseTexureScale(), y.GetDiffuseTexureScale());
            }
        }

        // Follows the same pattern as ExpectSameViewContent: sizes first, then elements by index,
        // so the order of views and categories has to survive as well. The stored view pointers
        // are dereferenced without a null check, so payloads given to this helper must not contain
        // empty ones.
        void ExpectSameContent(const InplaceEditSharedContent& a, const InplaceEditSharedContent& b)
        {
            ASSERT_EQ(a.GetViewInfos().size(), b.GetViewInfos().size());
            for (size_t i = 0; i < a.GetViewInfos().size(); ++i)
            {
                const InplaceEditSharedModelViewInfo& x = *a.GetViewInfos()[i];
                const InplaceEditSharedModelViewInfo& y = *b.GetViewInfos()[i];
                EXPECT_EQ(x.GetViewType(), y.GetViewType());
                EXPECT_EQ(x.GetViewName(), y.GetViewName());
                EXPECT_EQ(x.GetOrigin(), y.GetOrigin());
                EXPECT_EQ(x.GetViewDirection(), y.GetViewDirection());
                EXPECT_EQ(x.GetRightDirection(), y.GetRightDirection());
                EXPECT_EQ(x.GetUpDirection(), y.GetUpDirection());
                EXPECT_EQ(x.GetBuiltInViewType(), y.GetBuiltInViewType());
                // The plane is optional. Once both sides agree on having one, origin and normal
                // are compared by value, since the loaded plane is a different object.
                ASSERT_EQ(x.GetWorkPlane() == nullptr, y.GetWorkPlane() == nullptr);
                if (x.GetWorkPlane())
                {
                    EXPECT_EQ(x.GetWorkPlane()->GetOrigin(), y.GetWorkPlane()->GetOrigin());
                    EXPECT_EQ(x.GetWorkPlane()->GetNormal(), y.GetWorkPlane()->GetNormal());
                }
            }
            ASSERT_EQ(a.GetCategoryInfos().size(), b.GetCategoryInfos().size());
            for (size_t i = 0; i < a.GetCategoryInfos().size(); ++i)
            {
                EXPECT_EQ(a.GetCategoryInfos()[i].GetCategoryUid(), b.GetCategoryInfos()[i].GetCategoryUid());
                EXPECT_EQ(a.GetCategoryInfos()[i].GetStyleId(), b.GetCategoryInfos()[i].GetStyleId());
                EXPECT_EQ(a.GetCategoryInfos()[i].GetMaterialId(), b.GetCategoryInfos()[i].GetMaterialId());
            }
            EXPECT_EQ(a.GetInsertionPoint(), b.GetInsertionPoint());
            EXPECT_EQ(a.GetDefaultCommand(), b.GetDefaultCommand());
            EXPECT_EQ(a.GetEditingElementId(), b.GetEditingElementId());
            EXPECT_EQ(a.GetCategoryId(), b.GetCategoryId());
            EXPECT_EQ(a.GetEditFamilyFilePath(), b.GetEditFamilyFilePath());
            EXPECT_EQ(a.GetFamilyName(), b.GetFamilyName());
            EXPECT_EQ(a.GetCurrentViewName(), b.GetCurrentViewName());
            EXPECT_EQ(a.GetProjectAppPort(), b.GetProjectAppPort());
        }

        OwnerPtr<InplaceEditSharedJournalContent> MakeJournal()
        {
            OwnerPtr<InplaceEditSharedJournalContent> journal(new InplaceEditSharedJournalContent());
            // The three entries cover non-ASCII text, an empty key with a value and a key with an
            // empty value. Neither empty side may cause an entry to be dropped.
            journal->SetJournalMessage({{L"命令", L"Gbmp.Cmd.Door"}, {L"", L"空键"}, {L"step", L""}});
            return journal;
        }
    }

    // Makes silence part of each round trip: a test that brings back equal data still fails if a
    // warning or an assertion was reported on the way.
    class InplaceEditPayloadRoundTripTest : public ::testing::Test
    {
    protected:
        // As a fixture member the recorder exists before the test body starts and is still there
        // in TearDown, so it covers the building of payloads as well as the store and load.
        ReportRecorder reports;
        void TearDown() override
        {
            EXPECT_TRUE(reports.Warnings().empty());
            EXPECT_TRUE(reports.Assertions().empty());
        }
    };

    TEST_F(InplaceEditPayloadRoundTripTest, ContentThroughStoreAndLoad)
    {
        OwnerPtr<InplaceEditSharedContent> content = MakeContent();
        const std::vector<char> bytes = StoredBytes(*content);
        OwnerPtr<InplaceEditSharedContent> loaded = LoadedAs<InplaceEditSharedContent>(bytes);
        ASSERT_TRUE(loaded);
        ExpectSameContent(*content, *loaded);
        // Storing the loaded object again must give the same bytes. This catches a value that is
        // written but not restored, even if ExpectSameContent does not read it.
        EXPECT_EQ(StoredBytes(*loaded), bytes);
    }

    TEST_F(InplaceEditPayloadRoundTripTest, ViewContentThroughStoreAndLoad)
    {
        // Six elements with three styles and two materials make the first ids repeat between
        // elements, so several shapes refer to the same style info.
        OwnerPtr<InplaceEditSharedViewContent> content = MakeViewContent(6, 4, 32, 3, 2);
        // An element info without a shape, and one without any info.
        content->GetSharedElementInfosFW().push_back(
            OwnerPtr<InplaceEditSharedElementInfo>(new InplaceEditSharedElementInfo()));
        // This empty pointer has to come back as an empty pointer at index 7. Dropping it would
        // fail the size check, and replacing it with a default info would fail the null
        // comparison.
        content->GetSharedElementInfosFW().push_back(OwnerPtr<InplaceEditSharedElementInfo>());
        const std::vector<char> bytes = StoredBytes(*content);
        OwnerPtr<InplaceEditSharedViewContent> loaded = LoadedAs<InplaceEditSharedViewContent>(bytes);
        ASSERT_TRUE(loaded);
        ExpectSameViewContent(*content, *loaded);
        // Covers what ExpectSameViewContent leaves out, such as the material values it does not
        // read.
        EXPECT_EQ(StoredBytes(*loaded), bytes);
    }

    TEST_F(InplaceEditPayloadRoundTripTest, EmptyRecordsThroughStoreAndLoad)
    {
        // A default-constructed record is stored with none of its setters called, so unset members
        // have to pass through store and load unchanged. The objects are const, which also shows
        // that storing needs no write access.
        const InplaceEditSharedViewContent empty;
        OwnerPtr<InplaceEditSharedViewContent> loaded = LoadedAs<InplaceEditSharedViewContent>(StoredBytes(empty));
        ASSERT_TRUE(loaded);
        ExpectSameViewContent(empty, *loaded);

        const InplaceEditSharedContent content;
        OwnerPtr<InplaceEditSharedContent> loadedContent = LoadedAs<InplaceEditSharedContent>(StoredBytes(content));
        ASSERT_TRUE(loadedContent);
        ExpectSameContent(content, *loadedContent);
    }

    TEST_F(InplaceEditPayloadRoundTripTest, JournalThroughStoreAndLoad)
    {
        // The journal is compared through its message getter alone, which covers the empty key and
        // the empty value from MakeJournal.
        OwnerPtr<InplaceEditSharedJournalContent> journal = MakeJournal();
        OwnerPtr<InplaceEditSharedJournalContent> loaded = LoadedAs<InplaceEditSharedJournalContent>(StoredBytes(*journal));
        ASSERT_TRUE(loaded);
        EXPECT_EQ(loaded->GetJournalMessage(), journal->GetJournalMessage());
    }

    TEST_F(InplaceEditPayloadRoundTripTest, RecordsThroughMessageData)
    {
        OwnerPtr<InplaceEditSharedContent> content = MakeContent();
        // The original is still needed after the trip as the reference for the comparison, so
        // Travel gets it by reference and ownership stays here. The same pattern repeats for the
        // view content and the journal.
        OwnerPtr<InplaceEditSharedContent> arrivedContent = Travel<InplaceEditSharedContent>(*content);
        ASSERT_TRUE(arrivedContent);
        ExpectSameContent(*content, *arrivedContent);

        // With two styles and two materials, the third element starts again at style 100 and
        // material 200.
        OwnerPtr<InplaceEditSharedViewContent> view = MakeViewContent(3, 4, 32, 2, 2);
        OwnerPtr<InplaceEditSharedViewContent> arrivedView = Travel<InplaceEditSharedViewContent>(*view);
        ASSERT_TRUE(arrivedView);
        ExpectSameViewContent(*view, *arrivedView);

        OwnerPtr<InplaceEditSharedJournalContent> journal = MakeJournal();
        OwnerPtr<InplaceEditSharedJournalContent> arrivedJournal = Travel<InplaceEditSharedJournalContent>(*journal);
        ASSERT_TRUE(arrivedJournal);
        EXPECT_EQ(arrivedJournal->GetJournalMessage(), journal->GetJournalMessage());
    }

    TEST_F(InplaceEditPayloadRoundTripTest, DatabaseFindsAndRewritesIdsInsideTheViewContent)
    {
        // Element 1000 gets nodes (100, 200) and (101, 201), and element 1001 gets (101, 201) and
        // (102, 202). Style infos exist for 100 and 101, material infos for 200 and 201.
        OwnerPtr<InplaceEditSharedViewContent> content = MakeViewContent(2, 2, 3, 2, 2);
        NdbElementIdSet ids;
        NdbDataInterface::GetReferencedElementIds(content.get(), &ids, nullptr, nullptr);
        // These six ids must be found at least; further ones in the set, such as the 102 and 202
        // named by the last node, are not checked. Since the ids sit inside shapes and infos, the
        // search has to descend into the owned objects.
        for (int64_t id : {1000, 1001, 100, 101, 200, 201})
            EXPECT_EQ(ids.count(ElementId(id)), 1u) << id;

        // One call carries both replacements. Id 101 occurs in nodes of both shapes and in the
        // second style info, so the nodes and the info have to change together for the nodes to
        // keep pointing at their style.
        NdbDataInterface::ReplaceElementIds(content.get(), {{ElementId(101), ElementId(9101)},
                                                            {ElementId(1000), ElementId(9000)}});
        const IGraphicsElementShape* shape = content->GetSharedElementInfos()[0]->GetGRep();
        EXPECT_EQ(shape->GetElementId(), ElementId(9000));
        // Child 1 of the first shape named style 101 before the call.
        EXPECT_EQ(shape->GetChild(1)->GetGraphicsStyleId(), ElementId(9101));
        EXPECT_EQ(content->GetStyleInfos()[1]->GetStyleId(), ElementId(9101));
        // An id without an entry in the replacement map stays as it was.
        EXPECT_EQ(content->GetStyleInfos()[0]->GetStyleId(), ElementId(100));
    }
}
