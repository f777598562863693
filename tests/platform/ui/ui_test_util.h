/*
 * Gives UI tests a fixture with known screen and event settings, and helpers that compare and
 * measure rects. The settings are static, so the fixture assigns them before each test body.
 * SetScreen lays the canvases out at once, so ExpectRect can check a worldRect straight after it.
 */
#pragma once
#include <gtest/gtest.h>

#include "platform/core/screen.h"
#include "platform/core/test_harness.h"
#include "platform/ui/ui_factory.h"

namespace platform::ui::testing {

// A fresh engine and a 720x1280 screen; restores the screen afterwards.
class UiTest : public ::testing::Test {
protected:
    UiTest() {
        Screen::width = 720;
        Screen::height = 1280;
        Screen::safeArea = Rect{0, 0, 720, 1280};
        EventSystem::readInput = true;
        EventSystem::dragThreshold = 10;
    }
    ~UiTest() override {
        Screen::width = 720;
        Screen::height = 1280;
        Screen::safeArea = Rect{0, 0, 720, 1280};
    }
    void SetScreen(int w, int h) {
        Screen::width = w;
        Screen::height = h;
        // Drops a safe area set earlier, so a test that wants margins must set them after this
        // call.
        Screen::safeArea = Rect{0, 0, static_cast<float>(w), static_cast<float>(h)};
        Canvas::ForceUpdateCanvases();
    }
    platform::TestHarness h;
};

inline void ExpectRect(const Rect& r, float x, float y, float w, float hgt, float tol = 0.01f) {
    EXPECT_NEAR(r.x, x, tol);
    EXPECT_NEAR(r.y, y, tol);
    EXPECT_NEAR(r.width, w, tol);
    EXPECT_NEAR(r.height, hgt, tol);
}

inline Vector2 Center(GameObject* g) {
    // Pending layout has to be settled first, or the centre would come from an outdated rect.
    Canvas::ForceUpdateCanvases();
    Rect r = RectTransform::Of(g)->worldRect();
    return {r.x + r.width / 2, r.y + r.height / 2};
}

}  // namespace platform::ui::testing
