#pragma once
// Drawing of the UI toolkit's canvases with Dear ImGui, for windowed programs.
//
// InstallImGuiDrawing() hooks the window: at ImGui set-up it adds the game's
// fonts (NanumGothic regular and bold from fonts-nanum, with the Korean
// syllables of KS X 1001 and every character found in the shipped data) and
// hands the glyph advances to TextMetrics, so layouts measure text as it is
// drawn; canvas texts are drawn with glyphs rasterised by FreeType at the
// pixel size they are shown at, outlines as hard-edged grown glyphs (see
// glyph_rasterizer.h); each frame it passes the window's text input to the focused input
// field and draws every canvas into ImGui's background draw list (over the 3D
// scene, under any ImGui debug window).
#include <vector>

struct ImDrawList;
struct ImFont;

namespace platform::ui {

struct DrawCommand;

void InstallImGuiDrawing();

// Adds the fonts to the current ImGui context (call before the atlas is
// built). False if the font files are missing (ImGui's default font is used).
bool AddGameFonts(float pixelSize = 30);
ImFont* RegularFont();
ImFont* BoldFont();

// Builds the draw list of every canvas and draws it.
void DrawAll(ImDrawList* dl);
// Draws commands; positions are screen pixels (origin bottom-left) and are
// mapped to ImGui's coordinates with the display's framebuffer scale.
void DrawCommands(ImDrawList* dl, const std::vector<DrawCommand>& cmds);

// Releases the textures of pictures (before the GL context goes away).
void ReleaseTextures();

}  // namespace platform::ui
