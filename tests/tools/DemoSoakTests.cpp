// A long in-place edit as the family editor side lives it: one family document takes 2,000 view
// contents in a row off the channel, of different sizes, some of them damaged on the way or from
// the start. Each damaged one is refused, the edit goes on with the next, and the process's
// resident memory stays flat once the document holds the project's elements.

#include "DemoChannel.h"
#include "DemoFiles.h"
#include "DemoMessages.h"
#include "FamilyDocument.h"
#include "SampleProject.h"

#include "NonFiniteShapes.h"
#include "ReportRecorder.h"
#include "SanitizerBuild.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace
{
    using namespace ztdemo;
    using namespace varo;

    // Resident memory of this process in bytes; 0 when the system does not say.
    uint64_t ResidentBytes()
    {
        unsigned long long pages = 0;
        unsigned long long resident = 0;
        FILE* statm = std::fopen("/proc/self/statm", "r");
        if (!statm)
            return 0;
        const int read = std::fscanf(statm, "%llu %llu", &pages, &resident);
        std::fclose(statm);
        return read == 2 ? resident * static_cast<uint64_t>(sysconf(_SC_PAGESIZE)) : 0;
    }

    enum class Sent
    {
        Whole,          // a sound view content
        BrokenOnTheWay, // a data byte flipped after the frame's check was taken
        NoRecord,       // a sound frame whose data is no stored record
        NonFinite,      // a sound record with one shape holding a NaN point
    };

    std::vector<char> ViewContentFrame(const InplaceEditSharedViewContent& content)
    {
        std::string error;
        OwnerPtr<ICommunicationProtocol> message =
            MakeMessage(DemoFunction::ViewContent, DemoOperation::Request, content, error);
        Frame frame;
        EXPECT_TRUE(message && ToFrame(*message, frame, error)) << error;
        return EncodeFrame(frame);
    }

    TEST(DemoSoak, TwoThousandViewContentsInOneEditKeepMemoryFlatAndRefuseEveryDamagedOne)
    {
        constexpr size_t kViewContents = 2000;
        constexpr size_t kSettled = 100;
        const SampleProject largest(400);
        std::string error;
        std::unique_ptr<FamilyDocument> family = FamilyDocument::Create(*largest.MakeContent(), error);
        ASSERT_TRUE(family && family->StartInplaceEdit(*largest.MakeContent(), error)) << error;

        // The frames on offer: each view of buildings of three sizes, whole and damaged.
        struct Offer
        {
            Sent kind;
            std::vector<char> bytes;
        };
        std::vector<Offer> offers;
        std::set<int64_t> projectElements;
        for (int elements : {20, 100, 400})
        {
            const SampleProject project(elements);
            for (size_t v = 0; v < project.GetViews().size(); ++v)
            {
                OwnerPtr<InplaceEditSharedViewContent> content = project.MakeViewContent(v);
                for (const auto& info : content->GetSharedElementInfos())
                    projectElements.insert(info->GetGRep()->GetElementId().AsInt64());
                const std::vector<char> whole = ViewContentFrame(*content);
                offers.push_back({Sent::Whole, whole});

                std::vector<char> broken = whole;
                broken[broken.size() / 2] ^= 0x10;
                offers.push_back({Sent::BrokenOnTheWay, broken});

                Frame noRecord;
                noRecord.functionType = static_cast<int32_t>(DemoFunction::ViewContent);
                noRecord.version = L"1.0";
                noRecord.data.assign(whole.size() / 2, '\x7F');
                noRecord.data[0] = 2; // the type code of a stored record, then no record at all
                noRecord.data[1] = noRecord.data[2] = noRecord.data[3] = 0;
                offers.push_back({Sent::NoRecord, EncodeFrame(noRecord)});

                ASSERT_FALSE(content->GetSharedElementInfos().empty());
                const int64_t id = content->GetSharedElementInfos().front()->GetGRep()->GetElementId().AsInt64();
                content->GetSharedElementInfosFW().front()->SetGRep(
                    varo::test::NonFiniteShape(varo::test::NonFiniteCases()[1 + v % 3], id));
                offers.push_back({Sent::NonFinite, ViewContentFrame(*content)});
            }
        }
        // Mostly whole ones, in a fixed order that mixes sizes and kinds.
        std::vector<size_t> order;
        for (size_t i = 0; i < kViewContents; ++i)
        {
            const size_t view = (i * 7) % (offers.size() / 4);
            const size_t kind = i % 10 < 7 ? 0 : i % 10 - 6;
            order.push_back(view * 4 + kind);
        }

        int fds[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
        std::thread sender(
            [&]
            {
                for (size_t index : order)
                {
                    const std::vector<char>& bytes = offers[index].bytes;
                    for (size_t at = 0; at < bytes.size();)
                    {
                        const ssize_t n = write(fds[1], bytes.data() + at, bytes.size() - at);
                        if (n <= 0)
                            break;
                        at += static_cast<size_t>(n);
                    }
                }
                close(fds[1]);
            });

        ChannelLimits limits;
        limits.timeoutMs = 20000;
        Channel channel(fds[0], limits);
        size_t filed = 0;
        size_t refused = 0;
        uint64_t settledBytes = 0;
        uint64_t highestBytes = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (size_t i = 0; i < order.size() && std::chrono::steady_clock::now() < deadline; ++i)
        {
            const Sent kind = offers[order[i]].kind;
            SCOPED_TRACE("view content " + std::to_string(i + 1));
            varo::test::ReportRecorder reports;
            Frame frame;
            const Channel::ReadResult got = channel.Receive(frame, error);
            if (kind == Sent::BrokenOnTheWay)
            {
                EXPECT_EQ(got, Channel::ReadResult::Error);
                EXPECT_NE(error.find("does not match"), std::string::npos) << error;
                ++refused;
                continue;
            }
            ASSERT_EQ(got, Channel::ReadResult::Frame) << error;
            OwnerPtr<ICommunicationProtocol> message = FromFrame(frame, error);
            ASSERT_TRUE(message) << error;
            OwnerPtr<InplaceEditSharedViewContent> content = RecordOf<InplaceEditSharedViewContent>(*message, error);
            if (kind == Sent::NoRecord)
            {
                EXPECT_FALSE(content);
                ++refused;
                continue;
            }
            ASSERT_TRUE(content) << error;
            EXPECT_TRUE(family->File(*content, error)) << error;
            ++filed;
            const std::vector<std::wstring> warnings = reports.Warnings();
            if (kind == Sent::NonFinite)
            {
                ++refused;
                ASSERT_EQ(warnings.size(), 1u);
                EXPECT_NE(warnings.front().find(L"非有限坐标"), std::wstring::npos);
            }
            else
                EXPECT_TRUE(warnings.empty());

            if (i + 1 == kSettled)
                settledBytes = ResidentBytes();
            else if (i + 1 > kSettled && (i + 1) % 50 == 0)
                highestBytes = std::max(highestBytes, ResidentBytes());
        }
        sender.join();
        Frame after;
        EXPECT_EQ(channel.Receive(after, error), Channel::ReadResult::Closed) << "not every view content was taken";
        EXPECT_EQ(refused, kViewContents * 3 / 10);
        EXPECT_EQ(filed, kViewContents * 8 / 10);

        // The edit is still whole: the document holds one reference per project element sent, and
        // can still be saved.
        FilingCounts counts;
        EXPECT_TRUE(family->FinishFiling({}, {}, counts, error)) << error;
        EXPECT_EQ(counts.referenceElements, projectElements.size());
        const zttest::TempDir folder("zt-soak");
        ASSERT_FALSE(folder.Path().empty());
        uint64_t savedBytes = 0;
        EXPECT_TRUE(family->Save((folder.Path() / "window.zfam").string(), savedBytes, error)) << error;
        EXPECT_GT(savedBytes, 0u);
        // Saving again, to a new file and over the file just written, saves the same bytes.
        for (int round = 0; round < 2; ++round)
        {
            uint64_t again = 0;
            EXPECT_TRUE(family->Save((folder.Path() / "again.zfam").string(), again, error)) << error;
            EXPECT_EQ(again, savedBytes);
            std::vector<char> first;
            std::vector<char> second;
            EXPECT_TRUE(ReadInputFile(folder.Path() / "window.zfam", 1u << 30, first, error)) << error;
            EXPECT_TRUE(ReadInputFile(folder.Path() / "again.zfam", 1u << 30, second, error)) << error;
            EXPECT_TRUE(first == second);
        }

#ifdef ZT_TEST_SANITIZED
        GTEST_SKIP() << "a sanitizer's quarantine and shadow memory make resident memory grow by design";
#endif
        if (settledBytes == 0)
            GTEST_SKIP() << "the system does not tell this process's resident memory";
        std::printf("resident memory after %zu view contents: %.1f MiB; highest after that: %.1f MiB (%.1f%%)\n",
                    kSettled, static_cast<double>(settledBytes) / (1 << 20),
                    static_cast<double>(highestBytes) / (1 << 20),
                    100.0 * static_cast<double>(highestBytes) / static_cast<double>(settledBytes));
        EXPECT_LE(static_cast<double>(highestBytes), 1.10 * static_cast<double>(settledBytes));
    }
} // namespace
