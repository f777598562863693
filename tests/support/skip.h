#pragma once
// A test that needs something from outside (a PostgreSQL URL, an X display,
// an audio device) skips when it is missing and says why. Under scripts/test,
// which provides all of them (MEWLARK_TEST_NO_SKIP=1), the same test fails
// instead: nothing the suite claims to check goes unchecked there.
//
//   if (!display) MEWLARK_SKIP_OR_FAIL("DISPLAY is not set: no X display to render on");
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace testsupport {

inline bool SkipsAreFailures() {
    const char* v = std::getenv("MEWLARK_TEST_NO_SKIP");
    return v && *v && std::strcmp(v, "0") != 0;
}

// Records the skip (or, under scripts/test, a fatal failure) at file:line.
inline void SkipOrFail(const char* file, int line, const ::testing::Message& reason) {
    const bool fail = SkipsAreFailures();
    std::string text = reason.GetString() + (fail ? " (MEWLARK_TEST_NO_SKIP is set: scripts/test provides it)"
                                                  : " (scripts/test provides it)");
    ::testing::internal::AssertHelper(fail ? ::testing::TestPartResult::kFatalFailure : ::testing::TestPartResult::kSkip,
                                      file, line, text.c_str()) = ::testing::Message();
}

}  // namespace testsupport

// Returns from the test (or its SetUp) after recording the skip or failure.
#define MEWLARK_SKIP_OR_FAIL(reason) \
    return ::testsupport::SkipOrFail(__FILE__, __LINE__, ::testing::Message() << reason)
