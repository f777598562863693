/*
 * Builds the view and projection matrices from the camera's transform and lens fields, and
 * converts points between world, viewport and screen space with them. The matrices are worked out
 * afresh on each call, so nothing has to be told when the transform moves. World to screen goes
 * through viewport space, and so does the way back; a ray comes from one or two such conversions.
 * Enabling and disabling keep up the shared list that main() searches.
 */
#include "platform/render/camera.h"

#include <cmath>

#include "platform/render/render_system.h"

namespace platform {

Camera::Camera() { RenderSystem::Install(); }
// The list holds raw pointers, so a destroyed camera must not stay in it.
Camera::~Camera() { RenderList<Camera>::Remove(this); }

void Camera::OnEnable() { RenderList<Camera>::Add(this); }
void Camera::OnDisable() { RenderList<Camera>::Remove(this); }

Camera* Camera::main() {
    Camera* first = nullptr;
    for (Camera* c : allCameras()) {
        if (c->gameObject()->CompareTag("MainCamera")) return c;
        // Strictly less, so of several cameras at the same depth the first in the list wins.
        if (!first || c->depth < first->depth) first = c;
    }
    return first;
}

float Camera::aspect() const {
    float w = pixelWidth(), h = pixelHeight();
    // Without a positive width and height the ratio is taken as 0.5625, which avoids a division by
    // zero.
    return (w > 0 && h > 0) ? w / h : 720.f / 1280.f;
}

Matrix4x4 Camera::cameraToWorldMatrix() const {
    const Transform* t = transform();
    return Matrix4x4::TRS(t->position(), t->rotation(), Vector3::one());
}

Matrix4x4 Camera::worldToCameraMatrix() const {
    const Transform* t = transform();
    // Inverse of a rotation and translation: R^T * (p - pos).
    Matrix4x4 r = Matrix4x4::Rotate(t->rotation().Inverse());
    Vector3 p = t->position();
    Vector3 tr = r.MultiplyVector(-p);
    r.at(0, 3) = tr.x;
    r.at(1, 3) = tr.y;
    r.at(2, 3) = tr.z;
    return r;
}

Matrix4x4 Camera::projectionMatrix() const {
    if (orthographic) return Matrix4x4::Orthographic(orthographicSize, aspect(), nearClipPlane, farClipPlane);
    return Matrix4x4::Perspective(fieldOfView, aspect(), nearClipPlane, farClipPlane);
}

Vector3 Camera::WorldToViewportPoint(Vector3 world) const {
    Vector3 v = worldToCameraMatrix().MultiplyPoint3x4(world);
    Vector4 clip = projectionMatrix().Multiply(Vector4{v.x, v.y, v.z, 1});
    float w = std::fabs(clip.w) < 1e-9f ? 1e-9f : clip.w;
    // z is the view-space distance, not the clip depth, so ViewportToWorldPoint can take the
    // result straight back.
    return {(clip.x / w) * 0.5f + 0.5f, (clip.y / w) * 0.5f + 0.5f, v.z};
}

Vector3 Camera::ViewportToScreenPoint(Vector3 vp) const {
    return {(rect.x + vp.x * rect.width) * float(Screen::width), (rect.y + vp.y * rect.height) * float(Screen::height),
            vp.z};
}

Vector3 Camera::ScreenToViewportPoint(Vector3 s) const {
    float w = pixelWidth(), h = pixelHeight();
    return {w > 0 ? (s.x - rect.x * float(Screen::width)) / w : 0.f,
            h > 0 ? (s.y - rect.y * float(Screen::height)) / h : 0.f, s.z};
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const { return ViewportToScreenPoint(WorldToViewportPoint(world)); }

Vector3 Camera::ViewportToWorldPoint(Vector3 vp) const {
    float nx = vp.x * 2.f - 1.f, ny = vp.y * 2.f - 1.f;
    Vector3 view;
    if (orthographic) {
        view = {nx * orthographicSize * aspect(), ny * orthographicSize, vp.z};
    } else {
        float t = std::tan(fieldOfView * kDeg2Rad * 0.5f);
        // Half the view's height grows with the distance: at 60 degrees t is about 0.577, so at z
        // = 10 it is 5.77 units.
        view = {nx * t * aspect() * vp.z, ny * t * vp.z, vp.z};
    }
    return cameraToWorldMatrix().MultiplyPoint3x4(view);
}

Vector3 Camera::ScreenToWorldPoint(Vector3 s) const { return ViewportToWorldPoint(ScreenToViewportPoint(s)); }

// The z passed in is ignored: the ray starts on the near plane, and in perspective a second point
// one unit deeper gives its direction.
Ray Camera::ViewportPointToRay(Vector3 vp) const {
    Vector3 nearP = ViewportToWorldPoint({vp.x, vp.y, nearClipPlane});
    if (orthographic) return Ray(nearP, transform()->forward());
    Vector3 farP = ViewportToWorldPoint({vp.x, vp.y, nearClipPlane + 1.f});
    return Ray(nearP, farP - nearP);
}

Ray Camera::ScreenPointToRay(Vector3 s) const { return ViewportPointToRay(ScreenToViewportPoint(s)); }

}  // namespace platform
