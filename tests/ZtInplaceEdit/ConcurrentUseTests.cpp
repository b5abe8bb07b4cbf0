// Loads, stores and message data on eight threads at once, each with its own records and data
// objects, all sharing the class registry, the interned type texts and the engine's per-thread
// state. Built under the thread sanitizer, this shows that the engine has no hidden shared state.

#include "ICommunicationProtocolData.h"
#include "IDbObjectArchiveUtils.h"
#include "InplaceEditPayloadFixtures.h"
#include "ProtocolTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace varo::test
{
    namespace
    {
        TEST(ConcurrentUseTest, EightThreadsLoadStoreAndSendAtOnce)
        {
            constexpr int kThreads = 8;
            constexpr int kRounds = 20;
            std::atomic<int> faults{0};
            std::vector<std::thread> threads;
            for (int t = 0; t < kThreads; ++t)
            {
                threads.emplace_back(
                    [t, &faults]
                    {
                        OwnerPtr<InplaceEditSharedViewContent> content = MakeViewContent(8 + t, 2, 6, 3, 2);
                        OwnerPtr<InplaceEditSharedContent> shared = MakeContent();
                        std::vector<char> first;
                        std::wstring error;
                        if (!IDbObjectArchiveUtils::StoreDbObject(content.get(), first, error))
                            ++faults;
                        for (int round = 0; round < kRounds; ++round)
                        {
                            // Store and load.
                            bool ok = false;
                            OwnerPtr<IDbObject> loaded = IDbObjectArchiveUtils::LoadDbObject(first, ok, error);
                            std::vector<char> again;
                            if (!ok || !loaded || !IDbObjectArchiveUtils::StoreDbObject(loaded.get(), again, error) ||
                                again != first)
                                ++faults;
                            // A damaged copy is refused, with its error, on every thread alike.
                            std::vector<char> cut(first.begin(),
                                                  first.begin() + static_cast<std::ptrdiff_t>(first.size() / 2));
                            if (IDbObjectArchiveUtils::LoadDbObject(cut, ok, error) || ok || error.empty())
                                ++faults;
                            // Message data, object and text, from one side to the other.
                            OwnerPtr<ICommunicationProtocolData> sent =
                                ICommunicationProtocolData::Create(CommunicationIOMode::Store);
                            if (!sent)
                            {
                                ++faults;
                                continue;
                            }
                            if (!sent->SetData(shared.get()))
                                ++faults;
                            OwnerPtr<ICommunicationProtocolData> arrived =
                                ICommunicationProtocolData::Create(CommunicationIOMode::Load);
                            if (!arrived)
                            {
                                ++faults;
                                continue;
                            }
                            const std::vector<char> payload = PayloadOf(*sent);
                            if (!arrived->SetRawData(payload.data(), static_cast<int32_t>(payload.size())) ||
                                !arrived->GetDataAsNdbObject())
                                ++faults;
                            const std::wstring text = L"线程 " + std::to_wstring(t) + L" 第 " + std::to_wstring(round);
                            if (!sent->SetData(text) || sent->GetDataAsString() != text)
                                ++faults;
                        }
                    });
            }
            for (std::thread& thread : threads)
                thread.join();
            EXPECT_EQ(faults.load(), 0);
        }
    } // namespace
} // namespace varo::test
