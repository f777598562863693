#pragma once
// A few ready-made models in the house style, for demos, benchmarks and
// placeholders: a grass tile, trees, a stone, a fish and a sitting cat. Each
// returns a builder, so callers can merge it (BuildMesh) or keep its parts.
#include "platform/render/model_builder.h"

namespace platform::SampleModels {

// A 2 x 2 grass tile: rounded top slab over a soil block, top surface at y 0.
ModelBuilder Tile(Color top = Palette::Grass, Color side = Palette::Soil);
// variant 0: cone pine, 1: round bush tree, 2: tall layered pine.
ModelBuilder Tree(int variant = 0);
ModelBuilder Stone(Color c = Palette::Stone);
// Facing +z, about 0.8 long.
ModelBuilder Fish(Color body = Palette::Sky, Color fin = Palette::Lavender);
// Sitting, facing +z, about 1 tall.
ModelBuilder Cat(Color body = Palette::Peach, Color accent = Palette::Cream);

}  // namespace platform::SampleModels
