// Opening saved document bytes: at most 16 bytes per input byte plus 1 MiB allocated at the peak
// (counted by a counting operator new), for documents of many small elements and for hostile
// bytes; and running out of memory at any allocation of an opening, a saving or a creating call
// fails it cleanly.

#include "DocumentDoubles.h"
#include "HeapCounter.h"
#include "ICalculatorCollection.h"
#include "ICategory.h"
#include "ICategoryLibrary.h"
#include "ICopyContext.h"
#include "ICopyStrategyReporter.h"
#include "IDbObjectArchiveUtils.h"
#include "IDocument.h"
#include "IEditMode.h"
#include "IGenericElement.h"
#include "IGraphicsElementShape.h"
#include "IGraphicsMaterial.h"
#include "IGraphicsMaterialData.h"
#include "IGraphicsNodePathCollector.h"
#include "IGraphicsStyle.h"
#include "IGraphicsStyleData.h"
#include "IModelView.h"
#include "IParameter.h"
#include "IPlane.h"
#include "Made.h"
#include "ReportSink.h"
#include "Utf8.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace varo::test
{
    namespace
    {
        // Takes the place of the usual report sink while memory is made to run out. It counts both
        // kinds of assertion and drops warnings, so the tests can require that no assertion was
        // raised while still allowing warnings.
        class SilentSink final : public IReportSink
        {
        public:
            void OnAssert(const std::wstring&, const std::wstring&, int) override { ++assertions; }
            void OnAssertLogged(const std::string&, const std::string&, int, const std::string&) override
            {
                ++assertions;
            }
            void OnDebugWarn(const std::string&, int, const std::string&, const std::wstring&, const std::wstring&,
                             const std::wstring&) override
            {
            }
            // Read after the earlier sink is put back, when no more reports come to this object.
            int assertions = 0;
        };

        // Saves with the default options and gives the bytes used as input or as the state to
        // compare with. It returns a value, so it can't use ASSERT: a failed save is recorded and
        // the bytes are returned as they are.
        std::vector<char> Saved(const IDocument& document)
        {
            std::vector<char> bytes;
            std::wstring error;
            EXPECT_TRUE(document.SaveToBytes(bytes, error)) << Utf8::Narrow(error);
            return bytes;
        }

        const GUID kCategory = {0xCA7E0001, 0x1, 0x4002, {0x83, 0, 0, 0, 0, 0, 0, 0x01}};

        // A family document of count generic elements with a small shape each.
        std::vector<char> ManyElements(int count)
        {
            OwnerPtr<IDocument> document = Made(IDocument::CreateFamilyDocument(L"族"));
            // The category is added before the elements that name it by the same id.
            ICategoryLibrary::Get(document.get())
                ->AddCategory(Made(ICategory::Create(UniIdentity(kCategory), UniIdentity::InvalidUid, L"c", L"c")));
            for (int e = 0; e < count; ++e)
            {
                IGenericElement* p = Made(IGenericElement::Create(document.get(), {}, kCategory,
                                                                  ElementCreationOptions::Normal, kCategory, true));
                OwnerPtr<IGraphicsElementShape> shape = Made(IGraphicsElementShape::Create());
                OwnerPtr<IGraphicsNode> node = Made(IGraphicsNode::Create());
                // A line of two points, different for each element: e = 3 runs from (3, 0, 0) to
                // (3, 1, 0). Small elements give many objects for few input bytes, which is what
                // strains the memory budget.
                node->SetPolylinePoints({Vector3d(e, 0, 0), Vector3d(e, 1, 0)});
                shape->AddChild(std::move(node));
                p->GetElementShapeComponentFw()->SetShape(std::move(shape));
            }
            return Saved(*document);
        }

        std::vector<char> ManyStyles(int count)
        {
            OwnerPtr<IDocument> document = Made(IDocument::CreateFamilyDocument(L""));
            for (int s = 0; s < count; ++s)
                Made(IGraphicsStyle::Create(document.get(), ElementCreationOptions::Normal));
            return Saved(*document);
        }

        std::vector<char> ManyViews(int count)
        {
            OwnerPtr<IDocument> document = Made(IDocument::CreateFamilyDocument(L""));
            for (int v = 0; v < count; ++v)
                Made(IModelView::Create(document.get(), L"视图 " + std::to_wstring(v), BuiltInViewType::FloorPlan));
            return Saved(*document);
        }

        // Writes the low byte first, whatever the byte order of the machine: 9 becomes 09 00 00
        // 00. PutU64 does the same with eight bytes.
        void PutU32(std::vector<char>& b, uint32_t v)
        {
            for (int i = 0; i < 4; ++i)
                b.push_back(static_cast<char>(v >> (8 * i)));
        }
        void PutU64(std::vector<char>& b, uint64_t v)
        {
            for (int i = 0; i < 8; ++i)
                b.push_back(static_cast<char>(v >> (8 * i)));
        }

        // The header of saved, then count records of the document's name (24 bytes each, all
        // read before the second is refused), then an end record.
        std::vector<char> ManyNameRecords(uint64_t count)
        {
            const std::vector<char> empty = Saved(*Made(IDocument::CreateFamilyDocument(L"")));
            // The header is taken from a document really saved, so it is accepted and the reading
            // gets as far as the records.
            std::vector<char> bytes(empty.begin(), empty.begin() + 16);
            for (uint64_t i = 0; i < count; ++i)
            {
                // The four fields take 4 + 4 + 8 + 8 = 24 bytes. The whole input is thus 16 + 24 *
                // count + 24 bytes long, counting the header and the end record.
                PutU32(bytes, 9);
                PutU32(bytes, 0);
                PutU64(bytes, ~uint64_t(0));
                PutU64(bytes, 0);
            }
            PutU32(bytes, 10);
            PutU32(bytes, 0);
            PutU64(bytes, ~uint64_t(0));
            PutU64(bytes, 0);
            return bytes;
        }

        // Opens large inputs of different kinds and compares the peak of allocated memory with a
        // budget that grows with the input size.
        TEST(DocumentMemoryTest, OpeningStaysWithinTheBudget)
        {
            // The counter sees only allocations that go through this program's operator new;
            // without the library's share the peak would be meaningless, so the test is skipped.
            if (!HeapCounter::SeesLibraryAllocations())
                GTEST_SKIP() << "the library's allocations happen in its DLLs, out of this program's sight";
            struct Case
            {
                const char* name;
                std::function<std::vector<char>()> make;
            };
            // The inputs are made by functions, so that one is built at a time. In the last, 4 <<
            // 20 >> 5 is 4,194,304 / 32 = 131,072 records, which make 3,145,768 bytes.
            const Case cases[] = {
                {"many generic elements with shapes", [] { return ManyElements(4000); }},
                {"many graphics styles", [] { return ManyStyles(4000); }},
                {"many model views", [] { return ManyViews(4000); }},
                {"many records read before a refusal", [] { return ManyNameRecords(uint64_t(4) << 20 >> 5); }},
            };
            SilentSink silent;
            // The sink is a local object, so the earlier one must be put back before this function
            // ends. The checks in the loop are EXPECT, which don't leave the function early.
            IReportSink* const pPrevious = SetReportSink(&silent);
            for (const Case& c : cases)
            {
                SCOPED_TRACE(c.name);
                // Built before the peak is started, so that the memory used for making the input
                // isn't charged to the opening.
                const std::vector<char> bytes = c.make();
                std::wstring error;
                HeapCounter::StartPeak();
                // The opened document is a temporary and is gone at the end of this line. That
                // doesn't lower the result, since the peak is the highest point reached and not
                // what is held now.
                const bool opened = static_cast<bool>(IDocument::OpenFromBytes(bytes.data(), bytes.size(), error));
                const uint64_t peak = HeapCounter::Peak();
                std::printf("  %-40s %9zu bytes  %-8s peak %6.2f x input\n", c.name, bytes.size(),
                            opened ? "opened" : "refused", double(peak) / double(bytes.size()));
                // The last 1 << 20 is the fixed 1 MiB that small inputs need. At 16 bytes per
                // input byte, the 3,145,768 bytes of name records may use 50,332,288 + 1,048,576 =
                // 51,380,864 bytes. Whether the input was opened or refused is printed but not
                // checked.
                EXPECT_LE(peak, NdbLoadLimits().maxObjectBytesPerInputByte * bytes.size() + (uint64_t(1) << 20))
                    << Utf8::Narrow(error);
            }
            SetReportSink(pPrevious);
            EXPECT_EQ(silent.assertions, 0);
        }

        // Every allocation of an opening, then of a saving, fails in turn: each time the
        // operation fails without an exception or a leak, and the document saved is unchanged.
        TEST(DocumentMemoryTest, EveryAllocationFailureFailsCleanly)
        {
            if (!HeapCounter::SeesLibraryAllocations())
                GTEST_SKIP() << "the library's allocations happen in its DLLs, out of this program's sight";
            // A small document with one object of several kinds: the loops below repeat the whole
            // operation for each allocation in it, so their time grows with the square of its
            // size.
            OwnerPtr<IDocument> document = Made(IDocument::CreateFamilyDocument(L"族"));
            Made(IModelView::Create(document.get(), L"标高 1", BuiltInViewType::FloorPlan));
            Made(IGraphicsStyle::Create(document.get(), ElementCreationOptions::Normal));
            ICategoryLibrary::Get(document.get())
                ->AddCategory(Made(ICategory::Create(UniIdentity(kCategory), UniIdentity::InvalidUid, L"c", L"c")));
            Made(IGenericElement::Create(document.get(), {}, kCategory, ElementCreationOptions::Normal, kCategory,
                                         true));
            const std::vector<char> bytes = Saved(*document);
            {
                std::wstring error;
                // Shows that the bytes open when nothing fails. It also comes before the leak
                // counting, so that what a first opening makes once for the whole program isn't
                // taken for a leak.
                ASSERT_TRUE(IDocument::OpenFromBytes(bytes.data(), bytes.size(), error)) << Utf8::Narrow(error);
            }
            SilentSink silent;
            IReportSink* const pPrevious = SetReportSink(&silent);
            bool opened = false;
            // Each round lets a later allocation fail, until one opens. If an opening needed 500
            // allocations, rounds 1 to 500 would fail and round 501 would succeed. The cap ends
            // the loop if opening keeps failing for another reason.
            for (uint64_t n = 1; !opened && n < 100000; ++n)
            {
                // Taken outside the inner block, so that the error text, the copy and what it
                // holds are freed before the two counts are compared.
                const int64_t before = HeapCounter::Current();
                {
                    std::wstring error;
                    HeapCounter::FailAt(n);
                    OwnerPtr<IDocument> copy = IDocument::OpenFromBytes(bytes.data(), bytes.size(), error);
                    // Asked before FailAt(0) switches the failing off, and kept in a variable for
                    // the checks.
                    const bool failed = HeapCounter::Failed();
                    // Switched off before the checks, because the test macros and Saved allocate
                    // memory too.
                    HeapCounter::FailAt(0);
                    if (failed)
                    {
                        // A document that opened although an allocation failed might lack a part
                        // without anyone being told.
                        EXPECT_FALSE(copy) << "allocation " << n << " failed but the document opened";
                    }
                    opened = static_cast<bool>(copy);
                    if (opened)
                    {
                        // The first copy that opens must be complete: it saves to the same bytes
                        // as the original.
                        EXPECT_EQ(Saved(*copy), bytes);
                    }
                }
                EXPECT_EQ(HeapCounter::Current(), before) << "leak at allocation " << n;
            }
            // False here means that the loop ran into its cap without one success.
            EXPECT_TRUE(opened);
            bool saved = false;
            // The same document is saved in each round, so a failed save that altered it would
            // show in the bytes of the save that succeeds.
            for (uint64_t n = 1; !saved && n < 100000; ++n)
            {
                // A fresh vector for each round, so that nothing left by an earlier failure can
                // make the result look right.
                std::vector<char> out;
                std::wstring error;
                HeapCounter::FailAt(n);
                const bool ok = document->SaveToBytes(out, error);
                const bool failed = HeapCounter::Failed();
                HeapCounter::FailAt(0);
                if (failed)
                {
                    EXPECT_FALSE(ok) << n;
                }
                saved = ok;
                if (ok)
                {
                    EXPECT_EQ(out, bytes);
                }
            }
            EXPECT_TRUE(saved);
            SetReportSink(pPrevious);
            EXPECT_EQ(silent.assertions, 0);
            // Compared once more with no failures set, and after the earlier sink is back.
            EXPECT_EQ(Saved(*document), bytes);
        }

        // Every allocation of each creating call fails in turn: the call gives null or an empty
        // owner instead of an exception, holds nothing it took, and leaves the document as it
        // was; once none fails, it gives what it makes.
        TEST(DocumentMemoryTest, CreatingCallsGiveNullWhenTheMemoryRunsOut)
        {
            if (!HeapCounter::SeesLibraryAllocations())
                GTEST_SKIP() << "the library's allocations happen in its DLLs, out of this program's sight";
            OwnerPtr<IDocument> document = IDocument::CreateFamilyDocument(L"族");
            ASSERT_TRUE(document);
            ASSERT_TRUE(IModelView::Create(document.get(), L"标高 1", BuiltInViewType::FloorPlan));
            // Made outside the cases and kept to the end of the test, because the node path
            // collector case holds a reference to it.
            OwnerPtr<IGraphicsNode> root = IGraphicsNode::Create();
            ASSERT_TRUE(root);
            // The texts and the behaviour are made before the allocations are made to fail (the
            // behaviour fresh for each attempt).
            const std::wstring materialName = L"项目材质", viewName = L"标高 2", value = L"一个参数值文本";
            // make runs one creating call and tells whether it gave something. Results with an
            // owner are destroyed as it returns; elements stay in the document, which owns them.
            struct Case
            {
                const char* name;
                std::function<bool(IDocument&, OwnerPtr<IEditModeBehavior>&)> make;
            };
            constexpr auto Normal = ElementCreationOptions::Normal;
            // The longer texts are captured by reference, so copying them isn't among the
            // allocations made to fail. The edit mode case is the one that takes the behaviour
            // over; the others leave it to the loop.
            const Case cases[] = {
                {"family document", [](IDocument&, auto&) { return bool(IDocument::CreateFamilyDocument(L"族")); }},
                {"generic element", [](IDocument& d, auto&)
                 { return IGenericElement::Create(&d, {}, kCategory, Normal, kCategory, true) != nullptr; }},
                {"graphics style", [](IDocument& d, auto&) { return IGraphicsStyle::Create(&d, Normal) != nullptr; }},
                {"graphics material",
                 [&](IDocument& d, auto&) { return IGraphicsMaterial::Create(&d, Normal, materialName) != nullptr; }},
                {"model view", [&](IDocument& d, auto&)
                 { return IModelView::Create(&d, viewName, BuiltInViewType::FloorPlan) != nullptr; }},
                {"edit mode", [](IDocument& d, OwnerPtr<IEditModeBehavior>& behavior)
                 { return IEditMode::Create(&d, std::move(behavior)) != nullptr; }},
                {"category", [](IDocument&, auto&)
                 { return bool(ICategory::Create(UniIdentity(kCategory), UniIdentity::InvalidUid, L"c", L"c")); }},
                {"graphics node", [](IDocument&, auto&) { return bool(IGraphicsNode::Create()); }},
                {"element shape", [](IDocument&, auto&) { return bool(IGraphicsElementShape::Create()); }},
                {"plane", [](IDocument&, auto&) { return bool(IPlane::Create(Vector3d(), Vector3d(0, 0, 1))); }},
                {"style data", [](IDocument&, auto&) { return bool(IGraphicsStyleData::Create()); }},
                {"style validity",
                 [](IDocument&, auto&) { return bool(IGraphicsStyleDataValiditySettings::Create()); }},
                {"material data", [](IDocument&, auto&) { return bool(IGraphicsMaterialData::Create()); }},
                {"parameter", [&](IDocument&, auto&) { return bool(IParameter::Create(7, value)); }},
                {"invalid parameter", [](IDocument&, auto&) { return bool(IParameter::CreateInvalidParameter()); }},
                {"calculator collection", [](IDocument&, auto&) { return bool(ICalculatorCollection::Create()); }},
                {"copy context", [](IDocument& d, auto&) { return bool(ICopyContext::Create(&d, nullptr)); }},
                {"copy strategy reporter", [](IDocument&, auto&) { return bool(ICopyStrategyReporter::Create()); }},
                {"node path collector",
                 [&root](IDocument& d, auto&) { return bool(IGraphicsNodePathCollector::Create(&d, root.get())); }},
            };
            SilentSink silent;
            IReportSink* const pPrevious = SetReportSink(&silent);
            for (const Case& c : cases)
            {
                SCOPED_TRACE(c.name);
                {
                    // Once without failures first: what is made once for the whole program (an
                    // interned class name) is then no longer counted.
                    OwnerPtr<IEditModeBehavior> behavior = RecordingBehavior::Make(L"编辑");
                    // For calls that add an element, this first one stays in the document, which
                    // is why the state to compare with is taken after it.
                    ASSERT_TRUE(c.make(*document, behavior));
                }
                // Taken anew for each case, since the cases before it may have added elements to
                // the shared document.
                const std::vector<char> bytes = Saved(*document);
                const size_t elementCount = document->GetElementCount();
                bool made = false;
                // Declared outside the loop because its final value is checked below.
                uint64_t n = 1;
                for (; !made && n < 10000; ++n)
                {
                    // Counted before the behaviour is made, so the behaviour must be freed as
                    // well, whether the failed call took it over or not.
                    const int64_t before = HeapCounter::Current();
                    bool failed = false;
                    bool threw = false;
                    {
                        // A call that failed may already have moved the behaviour out, so it can't
                        // be used again. It is made before the failing is switched on, so its own
                        // allocations aren't the ones that fail.
                        OwnerPtr<IEditModeBehavior> behavior = RecordingBehavior::Make(L"编辑");
                        HeapCounter::FailAt(n);
                        // An exception is caught here so that the failing is still switched off
                        // and the loop can report it with its allocation number; made stays false
                        // in that case.
                        try
                        {
                            made = c.make(*document, behavior);
                        }
                        catch (...)
                        {
                            threw = true;
                        }
                        failed = HeapCounter::Failed();
                        HeapCounter::FailAt(0);
                    }
                    EXPECT_FALSE(threw) << "an exception at allocation " << n;
                    // Leaves before the checks for a failed call: a call that succeeded may
                    // rightly have added an element and hold memory for it. Leaving by break also
                    // keeps n at the round that succeeded.
                    if (made)
                        break;
                    // A null result is accepted only when an allocation did fail in this round.
                    EXPECT_TRUE(failed) << "nothing failed at allocation " << n << ", yet nothing was made";
                    // Compared before the document is saved below, so that the count covers just
                    // the attempt.
                    EXPECT_EQ(HeapCounter::Current(), before) << "held after failing at allocation " << n;
                    EXPECT_EQ(document->GetElementCount(), elementCount) << n;
                    // The count of elements could agree by chance, with one dropped and another
                    // added; the saved bytes also show changes within the document.
                    EXPECT_EQ(Saved(*document), bytes) << n;
                }
                EXPECT_TRUE(made);
                // With five allocations the call fails in rounds 1 to 5 and succeeds with n = 6.
                // Success with n = 1 would mean that no failure was ever tried.
                EXPECT_GT(n, 1u) << "the call allocated nothing";
            }
            // Put back before the count is read and before the local sink goes out of scope.
            SetReportSink(pPrevious);
            EXPECT_EQ(silent.assertions, 0);
        }
    } // namespace
}
