/*
 * Checks the development services from the outside: interned strings, function names cut from
 * compiler text, the routing of warnings and assertions to sinks, and GUID text. The report tests
 * send everything through Reporter, whose two methods expand the macros, and then look at what
 * reached the main sink and the added ones. The main sink, the list of added sinks and the
 * assertion switch are shared by the whole process and by its threads. A test that changes one of
 * them therefore puts it back before it ends.
 */
#include "DevServiceMacros.h"
#include "GuidUtils.h"
#include "ReportRecorder.h"
#include "UniqueString.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

namespace varo::test
{
    TEST(UniqueStringTest, EqualTextsShareOneAddressAndUnknownTextsNeedAdd)
    {
        const std::string text = "varo::UniqueStringTest::Sample";
        // A lookup that may not add answers null for a text nobody has stored, so no other code in
        // this process may add the "::Absent" text.
        EXPECT_EQ(UniqueString::Find(text + "::Absent", false), nullptr);
        const char* first = UniqueString::Find(text, true);
        ASSERT_NE(first, nullptr);
        EXPECT_STREQ(first, text.c_str());
        // The result must not be the buffer of the argument, or it would dangle once the caller's
        // string is gone.
        EXPECT_NE(first, text.c_str());
        // The temporary copy has a buffer of its own, so an equal result shows that the lookup
        // goes by content and not by address.
        EXPECT_EQ(UniqueString::Find(std::string(text), true), first);
        EXPECT_EQ(UniqueString::Find(text, false), first);
    }

    TEST(UniqueStringTest, ConcurrentFirstCallsAgreeOnTheAddress)
    {
        constexpr int kThreads = 8;
        // One slot per thread and text, allocated up front, so the threads write to separate
        // elements and need no lock. Thread 2 puts text 7 into slot 2 * 50 + 7 = 107.
        std::vector<const char*> seen(kThreads * 50);
        std::atomic<bool> go{false};
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t] {
                // The threads wait here until all of them exist. Without this gate the first could
                // store all 50 texts before the next one starts, and the first calls would not
                // compete.
                while (!go.load())
                    std::this_thread::yield();
                for (int i = 0; i < 50; ++i)
                    seen[t * 50 + i] = UniqueString::Find("concurrent text " + std::to_string(i), true);
            });
        go = true;
        for (auto& th : threads)
            th.join();
        // Row 0 is the reference: for text 7, slots 57, 107 and so on must hold the same pointer
        // as slot 7. Reading the plain pointers is sound only after the joins above.
        for (int i = 0; i < 50; ++i)
            for (int t = 1; t < kThreads; ++t)
                EXPECT_EQ(seen[t * 50 + i], seen[i]) << i;
    }

    TEST(FunctionNameTest, QualifiedNameFromDecoratedText)
    {
        // Two cases limit how simply the text may be cut. In "varo::Map<K, V>::Serialize" the
        // space inside the angle brackets does not end the return type, and in the same text
        // "std::function<int(int)>" puts parentheses inside the parameter list, so the last
        // opening one is not where the name stops.
        const struct
        {
            // May also be a bare name without return type or parameters, which must come back
            // unchanged.
            const char* decorated;
            const char* expected;
        } cases[] = {
            {"bool varo::CommunicationProtocolHeader::SetVersion(const std::wstring&)",
             "varo::CommunicationProtocolHeader::SetVersion"},
            {"varo::CommunicationProtocolHeader::SetVersion", "varo::CommunicationProtocolHeader::SetVersion"},
            {"void varo::f()", "varo::f"},
            {"varo::Widget::Widget(int)", "varo::Widget::Widget"},
            {"static void varo::A::B()", "varo::A::B"},
            {"const std::vector<int>& varo::A::Get() const", "varo::A::Get"},
            {"varo::NdbPropertySchemaType varo::InferTypeAndAddPropertySchema(varo::NdbClassSchema*, const "
             "std::wstring&) [with T = short unsigned int]",
             "varo::InferTypeAndAddPropertySchema"},
            {"void varo::Map<K, V>::Serialize(std::function<int(int)>) const", "varo::Map<K, V>::Serialize"},
            {"", ""},
        };
        for (const auto& c : cases)
            EXPECT_EQ(FunctionName::Qualified(c.decorated), c.expected) << c.decorated;
        // Null gives the same empty name as an empty text.
        EXPECT_EQ(FunctionName::Qualified(nullptr), "");
    }

    namespace
    {
        // The methods sit in a named struct so that the expected function names are fixed.
        // "{anonymous}" is how GCC spells an unnamed namespace, and the expectations below rely on
        // that spelling.
        struct Reporter
        {
            void Warn() { VARO_DEBUG_WARN(L"参数非法"); }
            // The text contains quotes and an exclamation mark of its own, and must reach the sink
            // with them intact.
            void Raise() { VARO_ASSERT_MESSAGE(L"!\"broken\""); }
        };
    }

    TEST(ReportTest, DebugWarningCarriesPlaceAndQualifiedFunction)
    {
        ReportRecorder recorder;
        Reporter().Warn();
        // ASSERT and not EXPECT, because the next line indexes the first report.
        ASSERT_EQ(recorder.Reports().size(), 1u);
        const Report& r = recorder.Reports()[0];
        EXPECT_EQ(r.kind, Report::Kind::Warning);
        EXPECT_EQ(r.message, L"参数非法");
        // Only the file name is searched for, since the directories in front of it depend on how
        // the build names its sources.
        EXPECT_NE(r.file.find("DevServiceTests.cpp"), std::string::npos);
        EXPECT_GT(r.line, 0);
        EXPECT_EQ(r.function, "varo::test::{anonymous}::Reporter::Warn");
    }

    TEST(ReportTest, AssertionGoesToAssertHelperOrToTheLogWhenDisabled)
    {
        ReportRecorder recorder;
        Reporter().Raise();
        SetAssertEnabled(false);
        Reporter().Raise();
        // Switched back before the first ASSERT_EQ, which leaves the test on failure and would
        // otherwise leave assertions disabled for the tests that follow.
        SetAssertEnabled(true);
        ASSERT_EQ(recorder.Reports().size(), 2u);
        EXPECT_EQ(recorder.Reports()[0].kind, Report::Kind::Assert);
        EXPECT_EQ(recorder.Reports()[1].kind, Report::Kind::AssertLogged);
        // The function is checked on the logged report alone: OnAssertLogged passes one text more
        // than OnAssert, as CountingSink below shows.
        EXPECT_EQ(recorder.Reports()[1].function, "varo::test::{anonymous}::Reporter::Raise");
        for (const Report& r : recorder.Reports())
        {
            EXPECT_EQ(r.message, L"!\"broken\"");
            EXPECT_NE(r.file.find("DevServiceTests.cpp"), std::string::npos);
        }
    }

    TEST(ReportTest, RecorderRestoresThePreviousSink)
    {
        IReportSink* before = GetReportSink();
        {
            ReportRecorder outer;
            {
                ReportRecorder inner;
                EXPECT_EQ(GetReportSink(), &inner);
            }
            // Recorders nest like a stack: each gives back the sink it found, so they have to be
            // destroyed in the reverse order of their creation.
            EXPECT_EQ(GetReportSink(), &outer);
        }
        EXPECT_EQ(GetReportSink(), before);
    }

    namespace
    {
        // Counts what it is given, by kind.
        class CountingSink final : public IReportSink
        {
        public:
            void OnAssert(const std::wstring&, const std::wstring&, int) override { ++asserts; }
            // Feeds the same counter as OnAssert, so the total does not depend on the assertion
            // switch.
            void OnAssertLogged(const std::string&, const std::string&, int, const std::string&) override { ++asserts; }
            void OnDebugWarn(const std::string&, int, const std::string&, const std::wstring& message,
                             const std::wstring&, const std::wstring&) override
            {
                // No lock guards this vector, so warnings may reach one CountingSink from one
                // thread at a time only.
                warnings.push_back(message);
            }
            std::atomic<int> asserts{0};
            std::vector<std::wstring> warnings;
        };
    } // namespace

    TEST(ReportTest, SetReportSinkAnswersTheSinkItReplacedTheDefaultIncluded)
    {
        IReportSink* const pDefault = GetDefaultReportSink();
        ASSERT_NE(pDefault, nullptr);
        // Holds only if the tests that ran earlier have put the default sink back.
        ASSERT_EQ(GetReportSink(), pDefault);
        CountingSink sink;
        EXPECT_EQ(SetReportSink(&sink), pDefault);
        EXPECT_EQ(GetReportSink(), &sink);
        EXPECT_EQ(SetReportSink(nullptr), &sink); // null puts the default back
        EXPECT_EQ(GetReportSink(), pDefault);
        EXPECT_EQ(SetReportSink(&sink), pDefault);
        EXPECT_EQ(SetReportSink(pDefault), &sink); // and so does the default itself
        EXPECT_EQ(GetReportSink(), pDefault);
    }

    TEST(ReportTest, AddedSinksSeeEveryReportBesideTheMainSink)
    {
        ReportRecorder main;
        CountingSink first;
        CountingSink second;
        ASSERT_TRUE(AddReportSink(&first));
        ASSERT_TRUE(AddReportSink(&second));
        EXPECT_FALSE(AddReportSink(&first)); // once only
        EXPECT_FALSE(AddReportSink(nullptr));

        Reporter().Warn();
        Reporter().Raise();
        SetAssertEnabled(false);
        Reporter().Raise();
        SetAssertEnabled(true);
        // One warning, one assertion and one logged assertion make three. Each added sink splits
        // them into one warning and two assertions.
        EXPECT_EQ(main.Reports().size(), 3u);
        for (const CountingSink* pSink : {&first, &second})
        {
            EXPECT_EQ(pSink->warnings, std::vector<std::wstring>{L"参数非法"});
            EXPECT_EQ(pSink->asserts, 2);
        }

        EXPECT_TRUE(RemoveReportSink(&first));
        EXPECT_FALSE(RemoveReportSink(&first));
        EXPECT_FALSE(RemoveReportSink(nullptr));
        // The second warning goes to the main sink and to the second one, while the first stays at
        // the single warning it had before its removal.
        Reporter().Warn();
        EXPECT_EQ(first.warnings.size(), 1u);
        EXPECT_EQ(second.warnings.size(), 2u);
        EXPECT_EQ(main.Warnings().size(), 2u);
        // The sinks are locals registered by address, so they have to be taken out before the
        // scope ends.
        EXPECT_TRUE(RemoveReportSink(&second));
    }

    TEST(ReportTest, AddedSinksAreBoundedAndTheirSlotsReused)
    {
        // One sink more than there are slots. The atomic member makes CountingSink neither
        // copyable nor movable, so the vector is built at its final size, which also keeps the
        // registered addresses valid.
        std::vector<CountingSink> sinks(kMaxAddedReportSinks + 1);
        for (size_t i = 0; i < kMaxAddedReportSinks; ++i)
            ASSERT_TRUE(AddReportSink(&sinks[i]));
        EXPECT_FALSE(AddReportSink(&sinks.back())); // full
        // Index 3 presumes a limit of at least 4.
        EXPECT_TRUE(RemoveReportSink(&sinks[3]));
        EXPECT_TRUE(AddReportSink(&sinks.back()));
        {
            // Takes the place of the main sink for this one warning, so that it does not go to the
            // default.
            ReportRecorder quiet;
            Reporter().Warn();
        }
        // The sink at index 3 was out when the warning came and has seen nothing. The last one had
        // taken over the free slot and has seen it like the others.
        for (size_t i = 0; i < sinks.size(); ++i)
            EXPECT_EQ(sinks[i].warnings.size(), i == 3 ? 0u : 1u) << i;
        // The sink at index 3 is no longer registered, so its removal answers false, which is
        // ignored here.
        for (CountingSink& sink : sinks)
            RemoveReportSink(&sink);
    }

    TEST(ReportTest, SinksCanBeAddedAndRemovedWhileOtherThreadsReport)
    {
        CountingSink main; // counts assertions atomically, so the workers may share it
        IReportSink* const pPrevious = SetReportSink(&main);
        constexpr int kRaises = 2000;
        std::vector<std::thread> workers;
        for (int t = 0; t < 2; ++t)
            workers.emplace_back(
                []
                {
                    // The workers raise assertions and no warnings, because a warning would push
                    // into the unguarded vector of CountingSink from two threads.
                    for (int i = 0; i < kRaises; ++i)
                        Reporter().Raise();
                });
        CountingSink added;
        // Adding and removing runs against the reporting threads, so a report may arrive in the
        // middle of either call.
        for (int i = 0; i < 200; ++i)
        {
            EXPECT_TRUE(AddReportSink(&added));
            EXPECT_TRUE(RemoveReportSink(&added));
        }
        // The workers must be done before the previous sink returns, or their last reports would
        // miss the main one and the count of 2 * 2000 = 4000 would fall short.
        for (std::thread& worker : workers)
            worker.join();
        SetReportSink(pPrevious);
        EXPECT_EQ(main.asserts, 2 * kRaises);
        // How many reports fall between an add and a remove is up to the scheduler, so only the
        // upper bound can be tested.
        EXPECT_LE(added.asserts, 2 * kRaises);
    }

    TEST(GuidUtilsTest, ParsesBothSeparatorFormsInEitherCase)
    {
        // The first three groups of the text are numbers, while the last two fill the eight
        // trailing bytes in reading order: A3BA gives 0xA3, 0xBA, and 0787BB8230C7 gives the other
        // six.
        const GUID expected = {0x5178971A, 0xE613, 0x4D2F, {0xA3, 0xBA, 0x07, 0x87, 0xBB, 0x82, 0x30, 0xC7}};
        for (const wchar_t* text : {L"5178971A - E613 - 4D2F - A3BA - 0787BB8230C7",
                                    L"5178971a - e613 - 4d2f - a3ba - 0787bb8230c7",
                                    L"5178971A-E613-4D2F-A3BA-0787BB8230C7"})
        {
            GUID guid{};
            ASSERT_TRUE(GuidUtils::FromString(text, guid)) << text;
            EXPECT_EQ(guid, expected) << text;
        }
        // Output has one form, upper case with spaced hyphens, whichever form was parsed.
        EXPECT_EQ(GuidUtils::ToString(expected), L"5178971A - E613 - 4D2F - A3BA - 0787BB8230C7");
    }

    TEST(GuidUtilsTest, RefusesMalformedTextsWithoutTouchingTheOutput)
    {
        // Among the near misses are a last group one digit short, a trailing space, the non-hex
        // digit G, a separator with a space on one side only, and a full GUID followed by a
        // hyphen. The whole text has to match, not just its beginning.
        for (const wchar_t* text : {L"", L"5178971A", L"5178971A - E613 - 4D2F - A3BA - 0787BB8230C",
                                    L"5178971A - E613 - 4D2F - A3BA - 0787BB8230C7 ", L"5178971A - E613 - 4D2F - A3BA - 0787BB8230CG",
                                    L"5178971A -E613 - 4D2F - A3BA - 0787BB8230C7", L"{5178971A-E613-4D2F-A3BA-0787BB8230C7}",
                                    L"5178971AE6134D2FA3BA0787BB8230C7", L"5178971A - E613 - 4D2F - A3BA - 0787BB8230C7-"})
        {
            // Every field is non-zero and different, so a partial write or a reset to zero would
            // show.
            GUID guid = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
            const GUID before = guid;
            EXPECT_FALSE(GuidUtils::FromString(text, guid)) << text;
            EXPECT_EQ(guid, before) << text;
        }
    }

    TEST(GuidUtilsTest, InvalidIsAllZeroAndOrderingIsTotal)
    {
        EXPECT_FALSE(GuidUtils::IsValid(GuidUtils::GetInvalid()));
        const GUID a = {1, 0, 0, {0}};
        // Differs from a in the very last byte, so the ordering has to compare down to the end to
        // tell them apart.
        const GUID b = {1, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}};
        EXPECT_TRUE(GuidUtils::IsValid(a));
        EXPECT_TRUE(a < b);
        EXPECT_FALSE(b < a);
        EXPECT_FALSE(a < a);
        // The second a must count as equivalent to the first, which leaves two entries.
        std::set<GUID, GuidComparer> set{a, b, a};
        EXPECT_EQ(set.size(), 2u);
    }
}
