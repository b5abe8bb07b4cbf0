// A store whose buffer cannot grow fails cleanly: false, an error, no bytes, and no assertion
// from the blocks that were still open when the buffer stopped growing.

#include "ReportRecorder.h"
#include "StorageTestClasses.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

// The replacements below pair malloc with free on purpose; GCC cannot see that across inlining.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

namespace
{
    // While set, operator new refuses every request of at least this many bytes.
    std::atomic<size_t> g_refuseFrom{0};
} // namespace

void* operator new(size_t size)
{
    const size_t refuseFrom = g_refuseFrom.load(std::memory_order_relaxed);
    if (refuseFrom && size >= refuseFrom)
        throw std::bad_alloc();
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, size_t) noexcept
{
    std::free(p);
}
// The no-throw forms must pair with the replacements above, or the sanitizer sees memory from
// its own operator new released through ours.
void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return ::operator new(size);
    }
    catch (...)
    {
        return nullptr;
    }
}
void operator delete(void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}

namespace varo::test
{
    namespace
    {
        TEST(StoreFailureTest, BufferThatCannotGrowFailsTheStoreWithoutAssertion)
        {
            // Streams around the size from which the memory for the caller's bytes is refused.
            bool anyFailed = false;
            for (size_t length = 8000; length < 8400; length += 7)
            {
                SCOPED_TRACE(length);
                AllKinds record;
                Member<std::wstring>(record, L"Text") = std::wstring(length, L'a');
                ReportRecorder reports;
                std::vector<char> bytes;
                std::wstring error;
                g_refuseFrom = 8192;
                const bool ok = IDbObjectArchiveUtils::StoreDbObject(&record, bytes, error);
                g_refuseFrom = 0;
                EXPECT_TRUE(reports.Assertions().empty()) << Utf8::Narrow(reports.Assertions().front());
                if (ok)
                    continue;
                anyFailed = true;
                EXPECT_TRUE(bytes.empty());
                EXPECT_NE(error.find(L"out of memory while storing"), std::wstring::npos) << Utf8::Narrow(error);
            }
            EXPECT_TRUE(anyFailed);
        }
    } // namespace
} // namespace varo::test
