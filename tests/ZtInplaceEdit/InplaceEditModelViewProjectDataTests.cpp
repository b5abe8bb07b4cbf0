// The model-view marker: its two flags and the notices of their setters, the operations it
// answers as external data, and finding it on a model view by its key.

#include "ChangeRecorder.h"
#include "FamilyDocumentFixtures.h"
#include "ICopyContext.h"
#include "ICopyStrategyReporter.h"
#include "IParameter.h"
#include "InplaceEditModelViewProjectData.h"
#include "InplaceEditProjectReference.h"
#include "Made.h"
#include "Matrix4d.h"
#include "ReportRecorder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace varo::test
{
    TEST(InplaceEditModelViewProjectDataTest, NewMarkerIsIdleAndSentNoNotices)
    {
        // The recorder is set up before the marker, so a notice sent by the marker's own
        // constructor would land in it and fail the last check.
        ChangeRecorder changes;
        InplaceEditModelViewProjectData marker;
        EXPECT_FALSE(marker.GetIsRequestingData());
        EXPECT_FALSE(marker.GetIsRequestedData());
        EXPECT_EQ(marker.GetOwnerElement(), nullptr);
        EXPECT_TRUE(changes.Entries().empty());
    }

    TEST(InplaceEditModelViewProjectDataTest, SettersKeepTheFlagsExclusiveWithTwoWritesPerCall)
    {
        enum Call
        {
            Requesting,
            Requested
        };
        struct Step
        {
            Call call;
            bool value;
        };
        // Each case replays its steps on a new marker and states the two flags expected at the
        // end. The rule behind the table is that a setter stores its value in its own flag and
        // clears the other one, whatever the value is. In "receive then stop requesting", the call
        // SetIsRequestingData(false) also drops the requested flag set one step earlier, so both
        // end up false.
        const struct
        {
            const char* name;
            std::vector<Step> steps;
            bool requesting;
            bool requested;
        } cases[] = {
            {"request", {{Requesting, true}}, true, false},
            {"request then receive", {{Requesting, true}, {Requested, true}}, false, true},
            {"receive then request", {{Requested, true}, {Requesting, true}}, true, false},
            {"receive then stop requesting", {{Requested, true}, {Requesting, false}}, false, false},
            {"request then not received", {{Requesting, true}, {Requested, false}}, false, false},
            {"request twice", {{Requesting, true}, {Requesting, true}}, true, false},
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.name);
            InplaceEditModelViewProjectData marker;
            // Recording begins once the marker exists, so just the notices of the steps are
            // counted. For "request twice" that is two steps of two writes each, so four writes
            // are expected although the second step changes no value.
            ChangeRecorder changes;
            for (const Step& step : c.steps)
            {
                if (step.call == Requesting)
                    marker.SetIsRequestingData(step.value);
                else
                    marker.SetIsRequestedData(step.value);
            }
            EXPECT_EQ(marker.GetIsRequestingData(), c.requesting);
            EXPECT_EQ(marker.GetIsRequestedData(), c.requested);
            // Both flags are written on every call, also when they keep their values.
            EXPECT_EQ(changes.Notices(&marker), ChangeRecorder::Writes(2 * static_cast<int>(c.steps.size())));
        }
    }

    TEST(InplaceEditModelViewProjectDataTest, CopiesCarryTheFlagsWithoutNotices)
    {
        InplaceEditModelViewProjectData marker;
        marker.SetIsRequestedData(true);
        // The recorder starts after the flag is set, which keeps that setter's two notices out of
        // the count. The flag then passes through copy construction, move construction and
        // assignment, and it is checked at the end of the chain, so a loss in any of the three
        // steps shows.
        ChangeRecorder changes;
        InplaceEditModelViewProjectData copy(marker);
        InplaceEditModelViewProjectData moved(std::move(copy));
        InplaceEditModelViewProjectData assigned;
        assigned = moved;
        EXPECT_TRUE(assigned.GetIsRequestedData());
        EXPECT_FALSE(assigned.GetIsRequestingData());
        EXPECT_TRUE(changes.Entries().empty());
    }

    TEST(InplaceEditModelViewProjectDataTest, DefinesNoParametersAndCopiesAlong)
    {
        InplaceEditModelViewProjectData marker;
        // Negative, zero and large ids are answered alike: a parameter object is returned, not
        // null, but it reports itself invalid. A caller therefore has to ask IsValid() and cannot
        // take a non-null result as a sign that the parameter exists.
        for (int id : {-1, 0, 7, 123456})
        {
            OwnerPtr<IParameter> parameter = marker.GetNativeParameter(id);
            ASSERT_TRUE(parameter);
            EXPECT_FALSE(parameter->IsValid());
            EXPECT_TRUE(marker.IsParameterModifiable(id));
        }
        OwnerPtr<IParameter> value = Made(IParameter::Create(3, L"值"));
        std::wstring text = L"untouched";
        // Setting is refused although IsParameterModifiable answered true above. The refusal
        // leaves the message text alone, which is why the text is filled beforehand and compared
        // after both calls.
        EXPECT_FALSE(marker.SetNativeParameter(value.get(), &text));
        EXPECT_TRUE(marker.CanBeCopied(&text));
        EXPECT_EQ(text, L"untouched");

        // The list starts with a 5 in it, so both clearing it and appending to it would be
        // noticed.
        std::vector<int> definitions{5};
        ReportRecorder reports;
        marker.ReportParameterDefinitions(&definitions);
        EXPECT_EQ(definitions, std::vector<int>{5});
        EXPECT_TRUE(reports.Warnings().empty());
        // A null list is tolerated and leads to one warning. The recorder has been listening since
        // before the valid call, so the comparison also shows that the valid call added none.
        marker.ReportParameterDefinitions(nullptr);
        EXPECT_EQ(reports.Warnings(), std::vector<std::wstring>{L"pParamDefUids为空"});

        OwnerPtr<ICopyContext> context = Made(ICopyContext::Create(nullptr, nullptr));
        EXPECT_TRUE(marker.ShouldBeCopiedTogether(*context));
        EXPECT_TRUE(marker.IsStrongParentsNeedCopied());
        EXPECT_TRUE(marker.Transform(Matrix4d::Translation(Vector3d(1, 2, 3))));
        ParentRecorder parents;
        marker.ReportParents(parents);
        EXPECT_TRUE(parents.ids.empty());
    }

    TEST(InplaceEditModelViewProjectDataTest, NullModelViewIsReported)
    {
        ReportRecorder reports;
        EXPECT_EQ(InplaceEditModelViewProjectData::Get(nullptr), nullptr);
        EXPECT_EQ(InplaceEditModelViewProjectData::GetFw(nullptr), nullptr);
        // The size is asserted first because the lines below index into the list; a plain
        // expectation would let them read past its end.
        ASSERT_EQ(reports.Reports().size(), 2u);
        EXPECT_EQ(reports.Reports()[0].message, L"Invalid parametr");
        EXPECT_EQ(reports.Reports()[0].function, "varo::InplaceEditModelViewProjectData::Get");
        EXPECT_EQ(reports.Reports()[1].function, "varo::InplaceEditModelViewProjectData::GetFw");
    }

    TEST(InplaceEditModelViewProjectDataTest, FoundOnlyUnderItsKeyAndAsItsOwnClass)
    {
        OwnerPtr<IDocument> document = IDocument::CreateFamilyDocument(L"族");
        ASSERT_TRUE(document);
        IModelView* view = IModelView::Create(document.get(), L"参照标高", BuiltInViewType::FloorPlan);
        ASSERT_NE(view, nullptr);
        const std::wstring key = InplaceEditModelViewProjectData::GetClassId().AsWString();
        // The key is plain text, with blanks around its hyphens, and the marker is stored under
        // exactly this string. Another spelling of the same GUID would be a different key.
        EXPECT_EQ(key, L"EFE4DF76 - 1707 - 4A74 - B137 - FE1CD68BB813");

        ReportRecorder reports;
        // A view without external data is an ordinary case: the result is null and nothing is
        // reported, unlike for a null view.
        EXPECT_EQ(InplaceEditModelViewProjectData::Get(view), nullptr);

        // Another key, or another class under the key, is no marker.
        IExternalDataComponent* holder = view->GetExternalDataComponentFw();
        ASSERT_TRUE(holder->SetExternalData(L"other", OwnerPtr<IExternalData>(new InplaceEditModelViewProjectData())));
        EXPECT_EQ(InplaceEditModelViewProjectData::Get(view), nullptr);
        class OtherData final : public InplaceEditModelViewProjectData
        {
        public:
            // Hides the marker class from queries while passing other class names on to the base.
            // The names are compared as pointers, so this relies on ClassType() returning the same
            // address each time.
            const void* QueryObject(const char* classType) const override
            {
                return classType == InplaceEditModelViewProjectData::ClassType()
                           ? nullptr
                           : InplaceEditModelViewProjectData::QueryObject(classType);
            }
        };
        // The object really derives from the marker and sits under the right key, yet both getters
        // return null. They go by what QueryObject answers, not by the C++ type.
        ASSERT_TRUE(holder->SetExternalData(key, OwnerPtr<IExternalData>(new OtherData())));
        EXPECT_EQ(InplaceEditModelViewProjectData::Get(view), nullptr);
        EXPECT_EQ(InplaceEditModelViewProjectData::GetFw(view), nullptr);
        EXPECT_TRUE(reports.Warnings().empty());

        // The key still holds the OtherData object here. After attaching, the lookup returns the
        // new marker, so it has taken that place.
        InplaceEditModelViewProjectData* marker = AttachMarker(view);
        ASSERT_NE(marker, nullptr);
        EXPECT_EQ(InplaceEditModelViewProjectData::Get(view), marker);
        EXPECT_EQ(marker->GetOwnerElement(), view);
    }
}
