#pragma once
// A camera: what is drawn and from where, and the conversions between world,
// viewport and screen coordinates.
//
// Viewport coordinates run from (0, 0) at the bottom-left to (1, 1) at the
// top-right of the camera's view; their z is the distance in front of the
// camera along its forward axis. Screen coordinates are pixels of the window
// (platform::Screen), origin bottom-left, z likewise a distance.
#include <vector>

#include "platform/core/game_object.h"
#include "platform/core/screen.h"
#include "platform/render/matrix.h"
#include "platform/render/ray.h"
#include "platform/render/render_list.h"

namespace platform {

enum class CameraClearFlags { Skybox, SolidColor, Depth, Nothing };

class Camera : public Component {
public:
    Camera();
    Camera(const Camera& o) = default;
    ~Camera() override;

    float fieldOfView = 60.f;  // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.f;
    bool orthographic = false;
    float orthographicSize = 5.f;  // half the view's height in units
    CameraClearFlags clearFlags = CameraClearFlags::Skybox;
    Color backgroundColor = Color::FromRGB(0xdcecf5);
    float depth = 0;             // cameras draw in increasing depth
    int cullingMask = ~0;        // layers drawn
    Rect rect{0, 0, 1, 1};       // part of the screen, in viewport units

    // The active camera tagged "MainCamera", else the active camera with the
    // lowest depth; null if none.
    static Camera* main();
    static const std::vector<Camera*>& allCameras() { return RenderList<Camera>::All(); }

    float aspect() const;
    float pixelWidth() const { return rect.width * float(Screen::width); }
    float pixelHeight() const { return rect.height * float(Screen::height); }

    // World to view space (left-handed: the camera looks along +z).
    Matrix4x4 worldToCameraMatrix() const;
    Matrix4x4 cameraToWorldMatrix() const;
    Matrix4x4 projectionMatrix() const;

    Vector3 WorldToViewportPoint(Vector3 world) const;
    Vector3 WorldToScreenPoint(Vector3 world) const;
    Vector3 ViewportToWorldPoint(Vector3 viewport) const;
    Vector3 ScreenToWorldPoint(Vector3 screen) const;
    Vector3 ViewportToScreenPoint(Vector3 viewport) const;
    Vector3 ScreenToViewportPoint(Vector3 screen) const;
    // From the near plane through the point, away from the camera.
    Ray ViewportPointToRay(Vector3 viewport) const;
    Ray ScreenPointToRay(Vector3 screen) const;
    Ray ScreenPointToRay(Vector2 screen) const { return ScreenPointToRay(Vector3{screen.x, screen.y, 0}); }

    void OnEnable() override;
    void OnDisable() override;

private:
    friend class RenderList<Camera>;
    RenderListLink renderLink_;
};

}  // namespace platform
