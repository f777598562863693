/*
 * Assembles small low-poly models by adding coloured primitive meshes to a ModelBuilder, each with
 * a position, a rotation in degrees, a scale and a part name. The functions share no state and
 * return the builder by value, so a caller can still add parts. Ground-standing models have their
 * base near y 0.
 */
#include "scenes/art/sample_models.h"

namespace platform::SampleModels {

ModelBuilder Tile(Color top, Color side) {
    ModelBuilder b;
    // The slab is 0.4 high and centred at -0.2, so it spans 0 to -0.4; the 1.6 high base centred
    // at -1.2 carries on from there to -2. A width of 1.96 leaves a seam of 0.04 between tiles set
    // 2 apart.
    b.Add(Mesh::RoundedBox({1.96f, 0.4f, 1.96f}, 0.12f, 2), top, {0, -0.2f, 0}, {}, {1, 1, 1}, "Top");
    b.Add(Mesh::Box({1.8f, 1.6f, 1.8f}), side, {0, -1.2f, 0}, {}, {1, 1, 1}, "Base");
    return b;
}

ModelBuilder Tree(int variant) {
    ModelBuilder b;
    // Variants wrap, so 3 gives the same tree as 0 and 4 the same as 1. A negative remainder, as
    // for -1, lands in the default case.
    switch (variant % 3) {
        case 0:
            b.Add(Mesh::Cylinder(0.12f, 0.8f, 6), Palette::Bark, {0, 0.4f, 0}, {}, {1, 1, 1}, "Trunk");
            b.Add(Mesh::Cone(0.7f, 1.3f, 7), Palette::Leaf, {0, 1.25f, 0}, {}, {1, 1, 1}, "Crown");
            b.Add(Mesh::Cone(0.5f, 1.0f, 7), Palette::Soften(Palette::Leaf, 0.15f), {0, 1.85f, 0}, {0, 20, 0},
                  {1, 1, 1}, "Top");
            break;
        case 1:
            b.Add(Mesh::Cylinder(0.13f, 0.9f, 6), Palette::Bark, {0, 0.45f, 0}, {}, {1, 1, 1}, "Trunk");
            b.Add(Mesh::Sphere(0.62f, 7, 5), Palette::Moss, {0, 1.3f, 0}, {}, {1, 0.9f, 1}, "Crown");
            b.Add(Mesh::Sphere(0.38f, 6, 4), Palette::Soften(Palette::Moss, 0.2f), {0.3f, 1.65f, -0.1f}, {}, {1, 1, 1},
                  "Puff");
            break;
        default:
            b.Add(Mesh::Cylinder(0.1f, 0.7f, 6), Palette::Bark, {0, 0.35f, 0}, {}, {1, 1, 1}, "Trunk");
            for (int i = 0; i < 3; ++i) {
                // Each layer is narrower, higher and turned further than the last: radii 0.62,
                // 0.47 and 0.32 at heights 0.95, 1.4 and 1.85, turned by 0, 25 and 50 degrees.
                float r = 0.62f - 0.15f * float(i);
                b.Add(Mesh::Cone(r, 0.85f, 6), Palette::Soften(Palette::LeafDark, 0.12f * float(i)),
                      {0, 0.95f + 0.45f * float(i), 0}, {0, 25.f * float(i), 0}, {1, 1, 1}, "Layer");
            }
            break;
    }
    return b;
}

ModelBuilder Stone(Color c) {
    ModelBuilder b;
    // Squashed to 0.7, the sphere reaches about 0.35 down from its centre at 0.22, so it sits a
    // little sunk in the ground.
    b.Add(Mesh::Sphere(0.5f, 6, 4), c, {0, 0.22f, 0}, {8, 30, 0}, {1.2f, 0.7f, 1.0f}, "Stone");
    b.Add(Mesh::Sphere(0.28f, 5, 4), Palette::Soften(c, 0.15f), {0.45f, 0.12f, 0.2f}, {0, 10, 12}, {1, 0.7f, 1},
          "Pebble");
    return b;
}

ModelBuilder Fish(Color body, Color fin) {
    ModelBuilder b;
    b.Add(Mesh::Sphere(0.3f, 8, 5), body, {0, 0, 0}, {}, {0.55f, 0.8f, 1.3f}, "Body");
    b.Add(Mesh::Cone(0.22f, 0.3f, 4), fin, {0, 0, -0.45f}, {-90, 0, 0}, {0.35f, 1, 1}, "Tail");
    b.Add(Mesh::Cone(0.1f, 0.18f, 4), fin, {0, 0.25f, 0}, {0, 0, 0}, {0.3f, 1, 1.6f}, "Fin");
    b.Add(Mesh::Sphere(0.045f, 5, 4), Palette::Charcoal, {0.13f, 0.07f, 0.22f}, {}, {1, 1, 1}, "EyeR");
    b.Add(Mesh::Sphere(0.045f, 5, 4), Palette::Charcoal, {-0.13f, 0.07f, 0.22f}, {}, {1, 1, 1}, "EyeL");
    return b;
}

ModelBuilder Cat(Color body, Color accent) {
    ModelBuilder b;
    b.Add(Mesh::Capsule(0.28f, 0.8f, 8, 6), body, {0, 0.4f, 0}, {-12, 0, 0}, {1, 1, 0.9f}, "Body");
    b.Add(Mesh::Sphere(0.24f, 8, 6), accent, {0, 0.38f, 0.16f}, {}, {0.9f, 1.1f, 0.6f}, "Belly");
    b.Add(Mesh::RoundedBox({0.56f, 0.46f, 0.48f}, 0.16f, 2), body, {0, 0.92f, 0.08f}, {}, {1, 1, 1}, "Head");
    // Left and right parts mirror each other: x changes sign, and for the ears so does the roll
    // about z. Change both sides together.
    b.Add(Mesh::Cone(0.11f, 0.22f, 4), body, {0.17f, 1.2f, 0.06f}, {0, 45, -12}, {1, 1, 0.6f}, "EarR");
    b.Add(Mesh::Cone(0.11f, 0.22f, 4), body, {-0.17f, 1.2f, 0.06f}, {0, 45, 12}, {1, 1, 0.6f}, "EarL");
    // The head's front face is at z 0.32 (0.08 + 0.24). The muzzle and eyes are centred just
    // beyond it and the nose further out at 0.39, so none is buried.
    b.Add(Mesh::RoundedBox({0.26f, 0.16f, 0.1f}, 0.05f, 1), accent, {0, 0.84f, 0.33f}, {}, {1, 1, 1}, "Muzzle");
    b.Add(Mesh::Sphere(0.04f, 5, 4), Palette::Charcoal, {0.12f, 0.97f, 0.33f}, {}, {1, 1.3f, 0.6f}, "EyeR");
    b.Add(Mesh::Sphere(0.04f, 5, 4), Palette::Charcoal, {-0.12f, 0.97f, 0.33f}, {}, {1, 1.3f, 0.6f}, "EyeL");
    b.Add(Mesh::Sphere(0.03f, 4, 3), Palette::Coral, {0, 0.9f, 0.39f}, {}, {1.3f, 1, 0.8f}, "Nose");
    b.Add(Mesh::Capsule(0.07f, 0.2f, 6, 4), accent, {0.12f, 0.08f, 0.2f}, {90, 0, 0}, {1, 1, 1}, "PawR");
    b.Add(Mesh::Capsule(0.07f, 0.2f, 6, 4), accent, {-0.12f, 0.08f, 0.2f}, {90, 0, 0}, {1, 1, 1}, "PawL");
    b.Add(Mesh::Capsule(0.06f, 0.62f, 6, 4), body, {0.25f, 0.25f, -0.3f}, {60, 30, 0}, {1, 1, 1}, "Tail");
    return b;
}

}  // namespace platform::SampleModels
