/*
 * Small value types for vectors, rotations and colours, with the arithmetic inline and no state
 * beyond their fields. A quaternion turns a vector through operator*, and a product of quaternions
 * applies its right factor first, which Euler builds on and eulerAngles undoes. Rotating a vector
 * expects unit length, which AngleAxis gives for a nonzero axis and LookRotation by normalising.
 * Where a direction or quaternion is normalised, a length near zero gives a zero vector or the
 * identity instead of a division by zero.
 */
#pragma once
// Vector, quaternion and colour types of the engine (left-handed, y up, z forward,
// rotations in degrees where Euler angles are used, as the game's data are).
#include <algorithm>
#include <cmath>

namespace platform {

constexpr float kDeg2Rad = 0.017453292519943295f;
constexpr float kRad2Deg = 57.29577951308232f;

struct Vector2 {
    float x = 0, y = 0;
    constexpr Vector2() = default;
    constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}
    constexpr Vector2 operator+(Vector2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vector2 operator-(Vector2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vector2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vector2 operator/(float s) const { return {x / s, y / s}; }
    constexpr Vector2 operator-() const { return {-x, -y}; }
    Vector2& operator+=(Vector2 o) { x += o.x; y += o.y; return *this; }
    Vector2& operator-=(Vector2 o) { x -= o.x; y -= o.y; return *this; }
    // Compares exactly, with no tolerance, so values reached by different arithmetic may differ in
    // the last bit.
    constexpr bool operator==(const Vector2&) const = default;
    float magnitude() const { return std::sqrt(x * x + y * y); }
    static constexpr Vector2 zero() { return {0, 0}; }
    static constexpr Vector2 one() { return {1, 1}; }
    static Vector2 Lerp(Vector2 a, Vector2 b, float t) {
        t = std::clamp(t, 0.f, 1.f);
        return a + (b - a) * t;
    }
    static float Distance(Vector2 a, Vector2 b) { return (a - b).magnitude(); }
};
constexpr Vector2 operator*(float s, Vector2 v) { return v * s; }

struct Vector3 {
    float x = 0, y = 0, z = 0;
    constexpr Vector3() = default;
    constexpr Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    constexpr Vector3 operator+(Vector3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vector3 operator-(Vector3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
    // Does not test for zero; normalized and MoveTowards check the length before they divide.
    constexpr Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
    constexpr Vector3 operator-() const { return {-x, -y, -z}; }
    Vector3& operator+=(Vector3 o) { x += o.x; y += o.y; z += o.z; return *this; }
    Vector3& operator-=(Vector3 o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
    Vector3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
    constexpr bool operator==(const Vector3&) const = default;
    float sqrMagnitude() const { return x * x + y * y + z * z; }
    float magnitude() const { return std::sqrt(sqrMagnitude()); }
    // (3, 0, 4) has length 5 and gives (0.6, 0, 0.8). Lengths up to 1e-6 give zero, which
    // LookRotation tests for.
    Vector3 normalized() const {
        float m = magnitude();
        return m > 1e-6f ? *this / m : Vector3{};
    }
    static constexpr Vector3 zero() { return {0, 0, 0}; }
    static constexpr Vector3 one() { return {1, 1, 1}; }
    static constexpr Vector3 up() { return {0, 1, 0}; }
    static constexpr Vector3 down() { return {0, -1, 0}; }
    static constexpr Vector3 forward() { return {0, 0, 1}; }
    static constexpr Vector3 back() { return {0, 0, -1}; }
    static constexpr Vector3 right() { return {1, 0, 0}; }
    static constexpr Vector3 left() { return {-1, 0, 0}; }
    static float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    // The order matters, as swapping a and b flips the sign. Cross(up, forward) is right, (1, 0,
    // 0), the order LookRotation uses.
    static Vector3 Cross(Vector3 a, Vector3 b) {
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    static float Distance(Vector3 a, Vector3 b) { return (a - b).magnitude(); }
    static Vector3 Lerp(Vector3 a, Vector3 b, float t) {
        t = std::clamp(t, 0.f, 1.f);
        return a + (b - a) * t;
    }
    static Vector3 LerpUnclamped(Vector3 a, Vector3 b, float t) { return a + (b - a) * t; }
    static Vector3 Scale(Vector3 a, Vector3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
    // Does not overshoot: from 0 towards 10 on x with maxDelta 3, repeated calls give 3, 6, 9, 10.
    // The 1e-6 test keeps the division below away from zero length; a negative maxDelta moves away
    // from the target.
    static Vector3 MoveTowards(Vector3 cur, Vector3 target, float maxDelta) {
        Vector3 d = target - cur;
        float m = d.magnitude();
        if (m <= maxDelta || m < 1e-6f) return target;
        return cur + d / m * maxDelta;
    }
};
constexpr Vector3 operator*(float s, Vector3 v) { return v * s; }

struct Vector4 {
    float x = 0, y = 0, z = 0, w = 0;
    constexpr bool operator==(const Vector4&) const = default;
};

struct Vector3Int {
    int x = 0, y = 0, z = 0;
    constexpr bool operator==(const Vector3Int&) const = default;
};

struct Quaternion {
    float x = 0, y = 0, z = 0, w = 1;
    constexpr Quaternion() = default;
    constexpr Quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    static constexpr Quaternion identity() { return {0, 0, 0, 1}; }

    // (a * b) * v equals a * (b * v), so b turns the vector first.
    Quaternion operator*(const Quaternion& q) const {
        return {w * q.x + x * q.w + y * q.z - z * q.y,
                w * q.y - x * q.z + y * q.w + z * q.x,
                w * q.z + x * q.y - y * q.x + z * q.w,
                w * q.w - x * q.x - y * q.y - z * q.z};
    }
    // The product q v q^-1 of a unit quaternion, reduced to two cross products. For 90 degrees
    // about y, q is (0, 0.707, 0, 0.707); with v = (0, 0, 1), t is (1.414, 0, 0), t * w adds (1,
    // 0, 0) and the last term (0, 0, -1), giving (1, 0, 0): forward turns to the right.
    Vector3 operator*(Vector3 v) const {
        Vector3 u{x, y, z};
        Vector3 t = Vector3::Cross(u, v) * 2.f;
        return v + t * w + Vector3::Cross(u, t);
    }
    Quaternion Inverse() const {
        // n is the squared length here, so the result is a true inverse for quaternions that are
        // not of unit length too.
        float n = x * x + y * y + z * z + w * w;
        if (n < 1e-12f) return identity();
        return {-x / n, -y / n, -z / n, w / n};
    }
    Quaternion Normalized() const {
        float n = std::sqrt(x * x + y * y + z * z + w * w);
        if (n < 1e-12f) return identity();
        return {x / n, y / n, z / n, w / n};
    }
    static Quaternion AngleAxis(float degrees, Vector3 axis) {
        Vector3 a = axis.normalized();
        // Half the angle, because the quaternion enters twice when a vector is rotated.
        float h = degrees * kDeg2Rad * 0.5f;
        float s = std::sin(h);
        return {a.x * s, a.y * s, a.z * s, std::cos(h)};
    }
    // Z, then X, then Y rotation (the engine's Euler order).
    static Quaternion Euler(float ex, float ey, float ez) {
        return AngleAxis(ey, {0, 1, 0}) * AngleAxis(ex, {1, 0, 0}) * AngleAxis(ez, {0, 0, 1});
    }
    static Quaternion Euler(Vector3 e) { return Euler(e.x, e.y, e.z); }
    // Euler angles in degrees, each in [0, 360).
    Vector3 eulerAngles() const {
        Quaternion q = Normalized();
        float sinx = 2.f * (q.w * q.x - q.y * q.z);
        float ex, ey, ez;
        // With x near 90 or -90 degrees, y and z turn about the same line and cannot be told
        // apart, so the whole turn goes to y and z is 0. The limit 0.9999 is reached at about 89.2
        // degrees, from where x is given as exactly 90. It also keeps rounding from passing asin a
        // value above 1.
        if (std::fabs(sinx) >= 0.9999f) {
            ex = std::copysign(90.f, sinx);
            ey = std::atan2(-2.f * (q.x * q.z - q.w * q.y), 1.f - 2.f * (q.y * q.y + q.z * q.z)) * kRad2Deg;
            ez = 0;
        } else {
            ex = std::asin(sinx) * kRad2Deg;
            ey = std::atan2(2.f * (q.x * q.z + q.w * q.y), 1.f - 2.f * (q.x * q.x + q.y * q.y)) * kRad2Deg;
            ez = std::atan2(2.f * (q.x * q.y + q.w * q.z), 1.f - 2.f * (q.x * q.x + q.z * q.z)) * kRad2Deg;
        }
        auto wrap = [](float a) {
            a = std::fmod(a, 360.f);
            if (a < 0) a += 360.f;
            // Rounding can leave a tiny negative angle: -0.0001 becomes 359.9999 and would read as
            // almost a full turn, so it is set to 0.
            if (a >= 359.9995f) a = 0;
            return a;
        };
        return {wrap(ex), wrap(ey), wrap(ez)};
    }
    static Quaternion LookRotation(Vector3 forward, Vector3 up = Vector3::up());
    static Quaternion Slerp(Quaternion a, Quaternion b, float t);
    static float Angle(Quaternion a, Quaternion b);
};

inline Quaternion Quaternion::LookRotation(Vector3 forward, Vector3 up) {
    Vector3 f = forward.normalized();
    if (f.sqrMagnitude() < 1e-12f) return identity();
    Vector3 r = Vector3::Cross(up, f).normalized();
    // Up and forward on one line have no cross product, as when looking straight up with the
    // default up. The z axis then takes the place of up: f = (0, 1, 0) gives r = (-1, 0, 0).
    if (r.sqrMagnitude() < 1e-12f) r = Vector3::Cross(Vector3{0, 0, 1}, f).normalized();
    // Needs no normalising, as f and r are of unit length and at right angles.
    Vector3 u = Vector3::Cross(f, r);
    // Rotation matrix columns r, u, f -> quaternion.
    float m00 = r.x, m01 = u.x, m02 = f.x;
    float m10 = r.y, m11 = u.y, m12 = f.y;
    float m20 = r.z, m21 = u.z, m22 = f.z;
    float tr = m00 + m11 + m22;
    Quaternion q;
    // s is four times the component found from the diagonal. The branches pick one whose s is
    // about 2 or more, so the divisions stay accurate. Looking back, (0, 0, -1), has the diagonal
    // -1, 1, -1 and trace -1; the m11 branch gets s = 4 and q = (0, 1, 0, 0), a half turn about y.
    if (tr > 0) {
        float s = std::sqrt(tr + 1.f) * 2.f;
        q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
    } else if (m00 > m11 && m00 > m22) {
        float s = std::sqrt(1.f + m00 - m11 - m22) * 2.f;
        q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
    } else if (m11 > m22) {
        float s = std::sqrt(1.f + m11 - m00 - m22) * 2.f;
        q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
    } else {
        float s = std::sqrt(1.f + m22 - m00 - m11) * 2.f;
        q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
    }
    return q.Normalized();
}

inline Quaternion Quaternion::Slerp(Quaternion a, Quaternion b, float t) {
    t = std::clamp(t, 0.f, 1.f);
    float d = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    // q and -q are the same rotation; flipping b makes the blend take the shorter way round.
    if (d < 0) {
        b = {-b.x, -b.y, -b.z, -b.w};
        d = -d;
    }
    // For nearly equal rotations (less than about 3.6 degrees apart) sin(th) nears zero, so a
    // straight blend, normalised, is used. This also catches a d that rounding put above 1, which
    // acos cannot take.
    if (d > 0.9995f) {
        return Quaternion{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t,
                          a.w + (b.w - a.w) * t}.Normalized();
    }
    float th = std::acos(d);
    float s = std::sin(th);
    // The weights keep unit length and an even turning speed: with th = 60 degrees and t = 0.5
    // both are 0.5 / 0.866 = 0.577.
    float wa = std::sin((1 - t) * th) / s, wb = std::sin(t * th) / s;
    return {a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb};
}

inline float Quaternion::Angle(Quaternion a, Quaternion b) {
    // The absolute value treats q and -q as equal, so the result lies in 0 to 180 degrees; the min
    // below stops rounding above 1 from making acos return NaN.
    float d = std::fabs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w);
    return 2.f * std::acos(std::min(d, 1.f)) * kRad2Deg;
}

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1.f) : r(r_), g(g_), b(b_), a(a_) {}
    constexpr bool operator==(const Color&) const = default;
    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
    static constexpr Color clear() { return {0, 0, 0, 0}; }
    // Bits above the low 24 are ignored and alpha comes from the argument alone. 0xFF8000 gives
    // (1, 0.502, 0).
    static constexpr Color FromRGB(unsigned rgb, float a = 1.f) {
        return {((rgb >> 16) & 0xff) / 255.f, ((rgb >> 8) & 0xff) / 255.f, (rgb & 0xff) / 255.f, a};
    }
    static Color Lerp(Color a, Color b, float t) {
        t = std::clamp(t, 0.f, 1.f);
        return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
    }
};

namespace Mathf {
// lo must not be greater than hi, which std::clamp leaves undefined.
inline float Clamp(float v, float lo, float hi) { return std::clamp(v, lo, hi); }
inline float Clamp01(float v) { return std::clamp(v, 0.f, 1.f); }
inline float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
// Also works downwards: a = 10, b = 0, v = 7.5 gives 0.25. An empty range gives 0 instead of
// dividing by zero.
inline float InverseLerp(float a, float b, float v) { return a == b ? 0.f : Clamp01((v - a) / (b - a)); }
inline float MoveTowards(float cur, float target, float maxDelta) {
    // Returns the target itself, so repeated steps end on it exactly and do not swing around it.
    if (std::fabs(target - cur) <= maxDelta) return target;
    return cur + (target > cur ? maxDelta : -maxDelta);
}
// The tolerance is 1e-5 for values up to 1 and grows with the larger one beyond that: near 1000 it
// is 0.01.
inline bool Approximately(float a, float b) { return std::fabs(a - b) < 1e-5f * std::max({1.f, std::fabs(a), std::fabs(b)}); }
}  // namespace Mathf

}  // namespace platform
