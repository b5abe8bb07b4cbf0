// Shapes from the project application whose points are NaN or infinite: filing refuses such an
// element info with a warning that names the element, and files the rest of the view content.

#include "FamilyDocumentFixtures.h"
#include "InplaceEditPayloadFixtures.h"
#include "InplaceEditProjectReference.h"
#include "InplaceEditSharedContent.h"
#include "NonFiniteShapes.h"
#include "ProtocolTestSupport.h"
#include "ReportRecorder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace varo::test
{
    namespace
    {
        OwnerPtr<InplaceEditSharedElementInfo> Info(OwnerPtr<IGraphicsElementShape> shape)
        {
            // The info takes over the shape, so the caller has to hand in one it no longer needs.
            OwnerPtr<InplaceEditSharedElementInfo> info(new InplaceEditSharedElementInfo());
            info->SetCategoryUid(Uid(4));
            info->SetGRep(std::move(shape));
            return info;
        }
    } // namespace

    TEST(NonFiniteFiling, AShapeWithANonFinitePointIsRefusedByNameAndTheRestIsFiled)
    {
        // The first case has to be the finite one, because its shape serves as the good neighbour
        // in every round.
        const NonFiniteCase finite = NonFiniteCases().front();
        for (const NonFiniteCase& c : NonFiniteCases())
        {
            SCOPED_TRACE(c.name);
            // Taken from the value itself, so the finite case runs through the same loop as a
            // control in which nothing is refused.
            const bool bad = std::isfinite(c.value) == 0;
            // A new document for each case keeps the ids 1000 to 1002 of an earlier round from
            // being found again.
            InplaceFamilyDocument family;
            ASSERT_TRUE(family.document);
            InplaceEditSharedViewContent sent;
            sent.SetViewName(L"标高 1");
            sent.GetSharedElementInfosFW().push_back(Info(NonFiniteShape(finite, 1000)));
            // The shape under test sits between two good ones, so the check on 1002 would show a
            // filing that stops at the refused element.
            sent.GetSharedElementInfosFW().push_back(Info(NonFiniteShape(c, 1001)));
            sent.GetSharedElementInfosFW().push_back(Info(NonFiniteShape(finite, 1002)));
            // As the bytes arrive from the other process.
            OwnerPtr<InplaceEditSharedViewContent> received = Travel<InplaceEditSharedViewContent>(sent);
            ASSERT_TRUE(received);

            ReportRecorder reports;
            // Skipping one element still counts as success for the whole view content.
            EXPECT_TRUE(InplaceEditProjectReference::AddSharedViewContent(family.get(), received.get()));
            const InplaceEditModeBehavior* behavior = InplaceEditModeBehavior::Get(family.get());
            ASSERT_NE(behavior, nullptr);
            EXPECT_TRUE(behavior->GetReferenceElementId(1000).IsValid());
            EXPECT_TRUE(behavior->GetReferenceElementId(1002).IsValid());
            EXPECT_EQ(behavior->GetReferenceElementId(1001).IsValid(), !bad);
            const std::vector<std::wstring> expected =
                bad ? std::vector<std::wstring>{L"InplaceEditSharedElementInfo的Grep含有非有限坐标（NaN或无穷大），已跳"
                                                L"过：1001"}
                    : std::vector<std::wstring>{};
            // Comparing the whole list also catches a second warning, or one raised for a finite
            // shape.
            EXPECT_EQ(reports.Warnings(), expected);
        }
    }
} // namespace varo::test
