/*
 * Builds placement and projection matrices, chains them, applies them to points and vectors, and
 * inverts them. Vectors are columns on the right of the matrix, so a chain reads right to left:
 * projection * view * model applies the model placement first. MultiplyPoint is where the divide
 * by w happens; the other transforms leave it out. Results come back by value, so a matrix changes
 * only through at(), m or assignment.
 */
#pragma once
// 4x4 matrices for placing and projecting: column-major (m[column * 4 + row]),
// so they upload to GL as they are. The engine's space is left-handed (x right,
// y up, z forward); view space keeps that convention: a camera looks along its
// own +z, and the projection maps view depth near..far to clip depth -1..1.
#include <cmath>

#include "platform/base/math.h"

namespace platform {

struct Matrix4x4 {
    // The default is the identity, which the builders below rely on: they write only the entries
    // that differ from it. Translation sits in m[12], m[13] and m[14], so at(0, 3) is m[12].
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    static Matrix4x4 identity() { return {}; }
    float& at(int row, int col) { return m[col * 4 + row]; }
    float at(int row, int col) const { return m[col * 4 + row]; }

    // The result applies o first, then this matrix. Order matters: Translate * Scale scales about
    // the origin and then moves, while Scale * Translate scales the offset too.
    Matrix4x4 operator*(const Matrix4x4& o) const {
        Matrix4x4 r;
        for (int c = 0; c < 4; ++c)
            for (int rr = 0; rr < 4; ++rr) {
                float s = 0;
                for (int k = 0; k < 4; ++k) s += at(rr, k) * o.at(k, c);
                r.at(rr, c) = s;
            }
        return r;
    }
    // Full transform of a point with the perspective divide.
    Vector3 MultiplyPoint(Vector3 p) const {
        float x = at(0, 0) * p.x + at(0, 1) * p.y + at(0, 2) * p.z + at(0, 3);
        float y = at(1, 0) * p.x + at(1, 1) * p.y + at(1, 2) * p.z + at(1, 3);
        float z = at(2, 0) * p.x + at(2, 1) * p.y + at(2, 2) * p.z + at(2, 3);
        float w = at(3, 0) * p.x + at(3, 1) * p.y + at(3, 2) * p.z + at(3, 3);
        if (std::fabs(w) < 1e-12f) w = 1e-12f;
        return {x / w, y / w, z / w};
    }
    // Affine transform of a point (no divide).
    Vector3 MultiplyPoint3x4(Vector3 p) const {
        // The bottom row is ignored, which is right for Translate, Rotate, Scale and TRS results,
        // where it is 0, 0, 0, 1. A perspective matrix needs MultiplyPoint.
        return {at(0, 0) * p.x + at(0, 1) * p.y + at(0, 2) * p.z + at(0, 3),
                at(1, 0) * p.x + at(1, 1) * p.y + at(1, 2) * p.z + at(1, 3),
                at(2, 0) * p.x + at(2, 1) * p.y + at(2, 2) * p.z + at(2, 3)};
    }
    // Translation is left out, so this suits directions and offsets. Length changes with scale,
    // and under uneven scale a surface normal put through here no longer stays perpendicular to
    // its surface.
    Vector3 MultiplyVector(Vector3 v) const {
        return {at(0, 0) * v.x + at(0, 1) * v.y + at(0, 2) * v.z,
                at(1, 0) * v.x + at(1, 1) * v.y + at(1, 2) * v.z,
                at(2, 0) * v.x + at(2, 1) * v.y + at(2, 2) * v.z};
    }
    // Returns w undivided. With v.w = 1 translation applies in full, with v.w = 0 not at all.
    Vector4 Multiply(Vector4 v) const {
        return {at(0, 0) * v.x + at(0, 1) * v.y + at(0, 2) * v.z + at(0, 3) * v.w,
                at(1, 0) * v.x + at(1, 1) * v.y + at(1, 2) * v.z + at(1, 3) * v.w,
                at(2, 0) * v.x + at(2, 1) * v.y + at(2, 2) * v.z + at(2, 3) * v.w,
                at(3, 0) * v.x + at(3, 1) * v.y + at(3, 2) * v.z + at(3, 3) * v.w};
    }

    static Matrix4x4 Translate(Vector3 t) {
        Matrix4x4 r;
        r.at(0, 3) = t.x;
        r.at(1, 3) = t.y;
        r.at(2, 3) = t.z;
        return r;
    }
    static Matrix4x4 Scale(Vector3 s) {
        Matrix4x4 r;
        r.at(0, 0) = s.x;
        r.at(1, 1) = s.y;
        r.at(2, 2) = s.z;
        return r;
    }
    static Matrix4x4 Rotate(Quaternion q) {
        // The formulas below hold only for a unit quaternion; any other length would mix scale
        // into the rotation. For a quarter turn about y (y = w = 0.7071), column 2 comes out as
        // (1, 0, 0), so forward turns to the right.
        q = q.Normalized();
        const float x = q.x, y = q.y, z = q.z, w = q.w;
        Matrix4x4 r;
        r.at(0, 0) = 1 - 2 * (y * y + z * z);
        r.at(0, 1) = 2 * (x * y - w * z);
        r.at(0, 2) = 2 * (x * z + w * y);
        r.at(1, 0) = 2 * (x * y + w * z);
        r.at(1, 1) = 1 - 2 * (x * x + z * z);
        r.at(1, 2) = 2 * (y * z - w * x);
        r.at(2, 0) = 2 * (x * z - w * y);
        r.at(2, 1) = 2 * (y * z + w * x);
        r.at(2, 2) = 1 - 2 * (x * x + y * y);
        return r;
    }
    // Translation * rotation * scale.
    static Matrix4x4 TRS(Vector3 t, Quaternion q, Vector3 s) {
        Matrix4x4 r = Rotate(q);
        // Scaling the rotation's columns gives the same result as Rotate(q) * Scale(s) without a
        // full multiply. Each column is where one local axis lands, so scale acts along the
        // object's own axes, before rotation.
        for (int row = 0; row < 3; ++row) {
            r.at(row, 0) *= s.x;
            r.at(row, 1) *= s.y;
            r.at(row, 2) *= s.z;
        }
        r.at(0, 3) = t.x;
        r.at(1, 3) = t.y;
        r.at(2, 3) = t.z;
        return r;
    }
    // Perspective projection of the left-handed view space (vertical field of
    // view in degrees).
    static Matrix4x4 Perspective(float fovYDegrees, float aspect, float nearZ, float farZ) {
        Matrix4x4 r;
        // A 90 degree field of view gives f = 1, so a point as high as it is deep lands on the top
        // edge. The angle must lie strictly between 0 and 180, aspect must not be 0 and nearZ must
        // differ from farZ.
        float f = 1.f / std::tan(fovYDegrees * kDeg2Rad * 0.5f);
        r.at(0, 0) = f / aspect;
        r.at(1, 1) = f;
        // With near 1 and far 3 these two entries are 2 and -3. Depth 1 gives z = -1 over w = 1,
        // so -1; depth 3 gives z = 3 over w = 3, so 1.
        r.at(2, 2) = (farZ + nearZ) / (farZ - nearZ);
        r.at(2, 3) = -2.f * farZ * nearZ / (farZ - nearZ);
        // Copies view depth into w, so the later divide shrinks distant things. The identity's 1
        // at (3, 3) has to be cleared as well, or w would be depth + 1.
        r.at(3, 2) = 1.f;
        r.at(3, 3) = 0.f;
        return r;
    }
    // Orthographic projection; halfHeight is half the view's height in units.
    static Matrix4x4 Orthographic(float halfHeight, float aspect, float nearZ, float farZ) {
        Matrix4x4 r;
        // w stays 1, so size doesn't depend on depth. A halfHeight of 5 at aspect 2 shows x from
        // -10 to 10; with near 0 and far 10, depth 5 maps to 0.2 * 5 - 1 = 0.
        r.at(0, 0) = 1.f / (halfHeight * aspect);
        r.at(1, 1) = 1.f / halfHeight;
        r.at(2, 2) = 2.f / (farZ - nearZ);
        r.at(2, 3) = -(farZ + nearZ) / (farZ - nearZ);
        return r;
    }

    // General inverse (cofactors); the identity for a singular matrix.
    Matrix4x4 Inverse() const {
        const float* a = m;
        float inv[16];
        // inv collects the cofactors already transposed, in the same layout as m, so dividing by
        // the determinant is all that remains. The signs alternate like a chessboard; a slip in
        // one term spoils the inverse without any error.
        inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] +
                 a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
        inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] -
                 a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
        inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] +
                 a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
        inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] -
                  a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
        inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] -
                 a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
        inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] +
                 a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
        inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] -
                 a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
        inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] +
                  a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
        inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] +
                 a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
        inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] -
                 a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
        inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] +
                  a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
        inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] -
                  a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
        inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] -
                 a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
        inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] +
                 a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
        inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] -
                  a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
        inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] +
                  a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
        // Reuses four finished cofactors, paired with a[0] to a[3], so inv must be filled first.
        float det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
        Matrix4x4 r;
        // The limit is absolute, so very small scales count as singular: a uniform scale of 1e-7
        // has determinant 1e-21 and yields the identity. Callers get no other sign that inversion
        // failed.
        if (std::fabs(det) < 1e-20f) return r;
        float id = 1.f / det;
        for (int i = 0; i < 16; ++i) r.m[i] = inv[i] * id;
        return r;
    }
};

}  // namespace platform
