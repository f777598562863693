// Camera conversions between world, viewport and screen, for perspective and
// orthographic cameras placed and turned in several ways.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/screen.h"
#include "platform/core/test_harness.h"
#include "platform/render/camera.h"

using namespace platform;

namespace {

// Each axis is checked on its own, so one call can report up to three failures. They point at
// lines in this helper, and the text in what tells which check of the calling test failed.
void ExpectNear(Vector3 a, Vector3 b, float tol, const char* what) {
    EXPECT_NEAR(a.x, b.x, tol) << what;
    EXPECT_NEAR(a.y, b.y, tol) << what;
    EXPECT_NEAR(a.z, b.z, tol) << what;
}

// The cases below fill this by position, so a reordered or inserted field shifts the values of
// every case.
struct CameraCase {
    const char* name;
    Vector3 position;
    Vector3 euler;
    float fov;
    bool ortho;
    int screenW, screenH;
};

class CameraTest : public ::testing::TestWithParam<CameraCase> {
protected:
    void SetUp() override {
        // The screen size is static state that outlives the fixture. It is saved here and put back
        // in TearDown, so a case's size does not leak into later tests.
        savedW_ = Screen::width;
        savedH_ = Screen::height;
        const CameraCase& c = GetParam();
        Screen::width = c.screenW;
        Screen::height = c.screenH;
        GameObject* go = GameObject::Create("cam");
        go->transform()->SetPosition(c.position);
        go->transform()->SetEulerAngles(c.euler);
        cam_ = go->AddComponent<Camera>();
        cam_->fieldOfView = c.fov;
        cam_->orthographic = c.ortho;
        // Half the height of the view in world units: 6 gives the 12 units the corner test
        // expects. Set for perspective cases too, which are measured by their field of view
        // instead.
        cam_->orthographicSize = 6;
    }
    void TearDown() override {
        Screen::width = savedW_;
        Screen::height = savedH_;
    }
    TestHarness h_;
    Camera* cam_ = nullptr;
    int savedW_ = 0, savedH_ = 0;
};

TEST_P(CameraTest, PointStraightAheadIsAtTheViewportCentreAndOnTheCentreRay) {
    const Transform* t = cam_->transform();
    Vector3 ahead = t->position() + t->forward() * 17.f;
    ExpectNear(cam_->WorldToViewportPoint(ahead), {0.5f, 0.5f, 17.f}, 1e-3f, "viewport");
    ExpectNear(cam_->WorldToScreenPoint(ahead), {Screen::width * 0.5f, Screen::height * 0.5f, 17.f}, 0.05f, "screen");

    Ray ray = cam_->ScreenPointToRay(Vector2{Screen::width * 0.5f, Screen::height * 0.5f});
    ExpectNear(ray.direction, t->forward(), 1e-4f, "ray direction");
    // The ray starts on the near plane and passes through the point ahead.
    EXPECT_NEAR(Vector3::Dot(ray.origin - t->position(), t->forward()), cam_->nearClipPlane, 1e-3f);
    // Projecting onto the ray gives the distance to its closest point, which works only because
    // the direction has unit length. Comparing that point with the target then measures how far
    // the ray misses it sideways.
    float along = Vector3::Dot(ahead - ray.origin, ray.direction);
    ExpectNear(ray.GetPoint(along), ahead, 1e-3f, "ray through the point");
}

// Only the side is checked for the shifted axis, since the amount depends on the field of view and
// aspect. The other axis has to stay at 0.5, which would catch a rolled or swapped basis.
TEST_P(CameraTest, RightAndUpInTheWorldAreRightAndUpOnTheScreen) {
    const Transform* t = cam_->transform();
    Vector3 ahead = t->position() + t->forward() * 10.f;
    Vector3 right = cam_->WorldToViewportPoint(ahead + t->right());
    Vector3 up = cam_->WorldToViewportPoint(ahead + t->up());
    EXPECT_GT(right.x, 0.5f);
    EXPECT_NEAR(right.y, 0.5f, 1e-3f);
    EXPECT_GT(up.y, 0.5f);
    EXPECT_NEAR(up.x, 0.5f, 1e-3f);
}

TEST_P(CameraTest, ViewportAndWorldConversionsRoundTrip) {
    // The z of a viewport point is its distance in front of the camera in world units, not a 0 to
    // 1 depth.
    const Vector3 points[] = {{0, 0, 5}, {1, 1, 5}, {0.25f, 0.8f, 12}, {0.9f, 0.1f, 40}};
    for (Vector3 vp : points) {
        Vector3 w = cam_->ViewportToWorldPoint(vp);
        ExpectNear(cam_->WorldToViewportPoint(w), vp, 1e-3f, "round trip");
        // A ray through the same viewport point passes through that world point.
        Ray r = cam_->ViewportPointToRay(vp);
        float along = Vector3::Dot(w - r.origin, r.direction);
        ExpectNear(r.GetPoint(along), w, 2e-3f, "ray");
        // The screen point keeps that distance in z, and without it the way back to a world point
        // would be ambiguous.
        Vector3 s = cam_->WorldToScreenPoint(w);
        ExpectNear(cam_->ScreenToWorldPoint(s), w, 2e-3f, "screen round trip");
    }
}

TEST_P(CameraTest, ViewportCornersMatchTheFieldOfView) {
    if (GetParam().ortho) {
        // An orthographic view has the same height at every depth, so 10 is arbitrary here. The
        // angle check below needs rays that fan out, hence the early return.
        Vector3 top = cam_->ViewportToWorldPoint({0.5f, 1.f, 10});
        Vector3 bottom = cam_->ViewportToWorldPoint({0.5f, 0.f, 10});
        EXPECT_NEAR(Vector3::Distance(top, bottom), 12.f, 1e-3f);
        return;
    }
    // The top and bottom edges of the view are fov/2 above and below forward.
    Ray top = cam_->ViewportPointToRay({0.5f, 1.f, 0});
    // Rounding can push the dot product just past 1, where acos returns NaN. For a field of view
    // of 60 the angle comes to 30.
    float angle = std::acos(std::clamp(Vector3::Dot(top.direction, cam_->transform()->forward()), -1.f, 1.f)) * kRad2Deg;
    EXPECT_NEAR(angle, cam_->fieldOfView * 0.5f, 0.05f);
    // Left and right edges follow the aspect of the screen.
    Vector3 l = cam_->ViewportToWorldPoint({0, 0.5f, 10}), r = cam_->ViewportToWorldPoint({1, 0.5f, 10});
    Vector3 tp = cam_->ViewportToWorldPoint({0.5f, 1, 10}), bt = cam_->ViewportToWorldPoint({0.5f, 0, 10});
    // All four points share depth 10, so the depth cancels out: 720 by 1280 gives 0.5625.
    EXPECT_NEAR(Vector3::Distance(l, r) / Vector3::Distance(tp, bt), float(Screen::width) / float(Screen::height), 1e-3f);
}

// The last argument turns each case's name into the test's suffix, so names must be unique and
// hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cameras, CameraTest,
    ::testing::Values(CameraCase{"origin", {0, 0, 0}, {0, 0, 0}, 60, false, 720, 1280},
                      CameraCase{"run_camera", {2, 12, -5}, {20, 0, 0}, 60, false, 720, 1280},
                      CameraCase{"turned", {-3, 2, 40}, {10, -90, 0}, 70, false, 450, 800},
                      CameraCase{"lobby", {0, 10, 10}, {37.5f, 180, 0}, 55, false, 1080, 1920},
                      CameraCase{"landscape", {5, 1, 5}, {-15, 45, 0}, 90, false, 1280, 720},
                      CameraCase{"top_ortho", {0, 80, 40}, {90, 0, 0}, 60, true, 720, 1280}),
    [](const ::testing::TestParamInfo<CameraCase>& i) { return std::string(i.param.name); });

TEST(CameraMain, PrefersTheMainCameraTagElseTheLowestDepth) {
    TestHarness h;
    EXPECT_EQ(Camera::main(), nullptr);
    auto* a = GameObject::Create("a")->AddComponent<Camera>();
    auto* b = GameObject::Create("b")->AddComponent<Camera>();
    a->depth = 3;
    b->depth = 1;
    EXPECT_EQ(Camera::main(), b);
    // The tag outranks depth: a wins with depth 3 against 1.
    a->gameObject()->tag = "MainCamera";
    EXPECT_EQ(Camera::main(), a);
    a->gameObject()->SetActive(false);
    EXPECT_EQ(Camera::main(), b);
    b->SetEnabled(false);
    EXPECT_EQ(Camera::main(), nullptr);
}

}  // namespace
