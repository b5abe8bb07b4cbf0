#pragma once
// ZT_TEST_SANITIZED is defined in a build with the address or thread sanitizer, whose shadow memory,
// quarantine and reserved address space make figures of a process's memory meaningless.

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ZT_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define ZT_TEST_SANITIZED 1
#endif
#endif
