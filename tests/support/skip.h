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

namespace testsupport {

inline bool SkipsAreFailures() {
    const char* v = std::getenv("MEWLARK_TEST_NO_SKIP");
    return v && *v && std::strcmp(v, "0") != 0;
}

}  // namespace testsupport

#define MEWLARK_SKIP_OR_FAIL(reason)                                                        \
    if (::testsupport::SkipsAreFailures())                                                  \
        GTEST_FAIL() << reason << " (MEWLARK_TEST_NO_SKIP is set: scripts/test provides it)"; \
    else                                                                                    \
        GTEST_SKIP() << reason << " (scripts/test provides it)"
