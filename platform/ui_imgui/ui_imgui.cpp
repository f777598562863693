// Index of this file:
// [SECTION] glyph set
// [SECTION] textures
// [SECTION] glyph atlas
// [SECTION] geometry
// [SECTION] texts
// [SECTION] fonts, drawing and set-up

#include "platform/ui_imgui/ui_imgui.h"

#include <epoxy/gl.h>
#include <iconv.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/base/config.h"
#include "platform/base/log.h"
#include "platform/base/strings.h"
#include "platform/base/utf8.h"
#include "platform/core/screen.h"
#include "platform/render_gl/window.h"
#include "platform/ui/canvas.h"
#include "platform/ui/draw_list.h"
#include "platform/ui/event_system.h"
#include "platform/ui/icons.h"
#include "platform/ui/text.h"
#include "platform/ui_imgui/glyph_rasterizer.h"

namespace platform::ui {
namespace {

constexpr const char* kRegularFont = "/usr/share/fonts/truetype/nanum/NanumGothic.ttf";
constexpr const char* kBoldFont = "/usr/share/fonts/truetype/nanum/NanumGothicBold.ttf";

// Owned by ImGui's font atlas, so DrawText and the advance function use them only while
// g_fontContext is the current context.
ImFont* g_regular = nullptr;
ImFont* g_bold = nullptr;
// The ImGui context the fonts and picture textures belong to: when it goes
// away (the window closed) they are forgotten.
ImGuiContext* g_fontContext = nullptr;
// Set back to null when the window shuts down, so a new context at the same address still counts
// as changed.
ImGuiContext* g_textureContext = nullptr;

// [SECTION] glyph set

// The 2,350 Hangul syllables of KS X 1001 (everyday Korean), through the
// EUC-KR code table.
std::string KsHangul() {
    std::string out;
    iconv_t cd = iconv_open("UTF-8", "EUC-KR");
    // Without the converter the set is empty and the other glyph ranges still get built.
    if (cd == reinterpret_cast<iconv_t>(-1)) return out;
    // 25 lead bytes times 94 trail bytes give the 2,350 syllables.
    for (int lead = 0xB0; lead <= 0xC8; ++lead) {
        for (int trail = 0xA1; trail <= 0xFE; ++trail) {
            char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
            char buf[8];
            char* ip = in;
            char* op = buf;
            size_t il = 2, ol = sizeof buf;
            // iconv moves op past what it wrote, so op - buf is the length of the UTF-8 sequence;
            // pairs that fail to convert are skipped.
            if (iconv(cd, &ip, &il, &op, &ol) != static_cast<size_t>(-1)) out.append(buf, static_cast<size_t>(op - buf));
        }
    }
    iconv_close(cd);
    return out;
}

// Every non-ASCII character of the shipped texts (tables, charts, pages).
std::string DataCharacters() {
    std::string out;
    std::error_code ec;
    std::filesystem::path root(ResourceDir());
    if (!std::filesystem::is_directory(root, ec)) return out;
    // A total of 16 MiB for all files together. A file larger than what is left is passed over,
    // and smaller ones after it can still be read.
    size_t budget = 16u << 20;
    for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        auto ext = it->path().extension().string();
        if (ext != ".txt" && ext != ".json" && ext != ".html" && ext != ".csv") continue;
        auto size = it->file_size(ec);
        if (ec || size > budget) continue;
        budget -= size;
        std::ifstream f(it->path(), std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        for (size_t i = 0; i < text.size(); ++i)
            if (static_cast<unsigned char>(text[i]) >= 0x80) {
                // Takes the rest of the text from its first non-ASCII byte, up to 1 MiB. The ASCII
                // in between adds nothing new, as the default ranges cover it.
                out.append(text, i, std::min<size_t>(text.size() - i, 1 << 20));
                break;
            }
    }
    return out;
}

const ImWchar* GlyphRanges() {
    // Static because ImGui keeps the pointer until the atlas is built; later windows reuse the
    // result without scanning the files again.
    static ImVector<ImWchar> ranges;
    if (!ranges.empty()) return ranges.Data;
    ImFontGlyphRangesBuilder b;
    b.AddRanges(ImGui::GetIO().Fonts->GetGlyphRangesDefault());  // Latin and Latin-1
    static const ImWchar extra[] = {
        0x2000, 0x206F,  // punctuation
        0x2190, 0x21FF,  // arrows
        0x2460, 0x24FF,  // enclosed numbers
        0x25A0, 0x25FF,  // shapes
        0x2600, 0x26FF,  // symbols
        0x3000, 0x303F,  // CJK punctuation
        0x3130, 0x318F,  // Hangul compatibility jamo
        0xFF00, 0xFFEF,  // full-width forms
        0,
    };
    b.AddRanges(extra);
    b.AddText(KsHangul().c_str());
    b.AddText("냥냥 런 고양이 달리기 설정 배경 음악 켜기 기울이기 조이스틱 버튼 물고기 모아 구해 주세요 게임 시작 알림 예 아니오 확인 로딩 중");
    std::string data = DataCharacters();
    if (!data.empty()) b.AddText(data.c_str(), data.c_str() + data.size());
    b.BuildRanges(&ranges);
    return ranges.Data;
}

// [SECTION] textures

struct PictureTexture {
    // Weak, so the cache doesn't keep a sprite alive; PurgeTextures frees the textures once it has
    // expired.
    std::weak_ptr<const Sprite> sprite;
    GLuint color = 0, gray = 0;
};
std::map<std::uint64_t, PictureTexture>& Textures() {
    static std::map<std::uint64_t, PictureTexture> t;
    return t;
}

// Leaves the new texture bound, so callers save and restore the previous binding.
GLuint Upload(int w, int h, const std::uint8_t* px) {
    GLuint tex = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
    return tex;
}

// Uploads a sprite's colour and gray textures on first use and finds them by id afterwards. Map
// entries don't move when others are added, so the pointer holds until the entry is erased.
const PictureTexture* TextureFor(const SpritePtr& s) {
    auto& all = Textures();
    auto it = all.find(s->id());
    if (it != all.end()) return &it->second;
    PictureTexture t;
    t.sprite = s;
    const auto& px = s->pixels();
    GLint prev = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &prev);
    t.color = Upload(s->pixelWidth(), s->pixelHeight(), px.data());
    std::vector<std::uint8_t> g(px);
    for (size_t i = 0; i + 3 < g.size(); i += 4) {
        // The weights add up to 1, so the sum fits a byte: pure red 255 becomes 76. Alpha is left
        // as it was.
        auto l = static_cast<std::uint8_t>(0.299f * g[i] + 0.587f * g[i + 1] + 0.114f * g[i + 2]);
        g[i] = g[i + 1] = g[i + 2] = l;
    }
    t.gray = Upload(s->pixelWidth(), s->pixelHeight(), g.data());
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(prev));
    return &(all[s->id()] = t);
}

void PurgeTextures() {
    auto& all = Textures();
    for (auto it = all.begin(); it != all.end();) {
        if (it->second.sprite.expired()) {
            GLuint ids[2] = {it->second.color, it->second.gray};
            glDeleteTextures(2, ids);
            // Erasing returns the next entry, so the iterator advances only in the other branch.
            it = all.erase(it);
        } else {
            ++it;
        }
    }
}

// [SECTION] glyph atlas

// Glyphs rasterised at the size they are drawn at, packed on shelves into
// pages of one texture each. Sizes are kept to a quarter pixel up to 64 px and
// to whole pixels above, so a text that grows frame by frame (a countdown
// digit popping in) makes a bounded number of glyphs; when more pages than
// kMaxPages fill up, the next frame starts the pages over.
class GlyphAtlas {
public:
    static constexpr int kPageSize = 2048;
    static constexpr size_t kMaxPages = 2;
    struct Glyph {
        GLuint texture = 0;
        int width = 0, height = 0, left = 0, top = 0;
        ImVec2 uv0, uv1;
    };

    GlyphRasterizer& rasterizer() { return raster_; }

    // 30.1 becomes 30, 30.2 becomes 30.25 and 70.4 becomes 70, so nearby sizes share glyphs.
    static float QuantizePx(float px) {
        px = std::min(px, GlyphRasterizer::kMaxPx);
        return px <= 64 ? std::round(px * 4) / 4 : std::round(px);
    }

    // Called before a frame's texts: starts over when the pages overflowed,
    // or forgets everything when the GL context changed.
    void BeginFrame(bool contextChanged) {
        if (contextChanged) {
            pages_.clear();  // the textures went with their context
            glyphs_.clear();
            overflow_ = false;
        }
        if (!overflow_) return;
        glyphs_.clear();
        // The first kMaxPages textures are kept and refilled; only the extra ones are deleted.
        while (pages_.size() > kMaxPages) {
            glDeleteTextures(1, &pages_.back().texture);
            pages_.pop_back();
        }
        for (Page& p : pages_) p.x = p.y = p.shelf = 0;
        overflow_ = false;
    }

    void Release() {
        // Needs the GL context that made the pages to be current.
        for (Page& p : pages_) glDeleteTextures(1, &p.texture);
        pages_.clear();
        glyphs_.clear();
    }

    // Returns the cached glyph or rasterises, packs and uploads it. The pointer outlasts further
    // Get calls, as map elements don't move, but not BeginFrame or Release when they clear the
    // glyphs.
    const Glyph* Get(char32_t cp, float px, bool bold, float outlinePx) {
        auto sizeQ = static_cast<std::uint64_t>(std::lround(px * 4));
        auto outlineQ = static_cast<std::uint64_t>(std::clamp(std::lround(outlinePx * 4), 0L, 1023L));
        // Key layout: code point in bits 0 to 20, bold in bit 21, size in quarter pixels from bit
        // 22, outline from bit 36. The largest size, 1024 px, is 4096 and fits the 14 bits below
        // the outline.
        std::uint64_t key = (static_cast<std::uint64_t>(cp) & 0x1FFFFF) | (bold ? 1ull << 21 : 0) | sizeQ << 22 |
                            outlineQ << 36;
        auto it = glyphs_.find(key);
        if (it != glyphs_.end()) return &it->second;
        GlyphBitmap bmp;
        Glyph g;
        // Rendered with the rounded outline the key stands for, so 2.1 px is drawn as 2 px and the
        // cached bitmap doesn't depend on which request came first.
        if (raster_.Render(cp, px, bold, static_cast<float>(outlineQ) / 4, bmp) && bmp.width > 0 && bmp.height > 0 &&
            bmp.width + 2 <= kPageSize && bmp.height + 2 <= kPageSize) {
            // The two extra pixels leave a one-pixel gap on each side, which keeps linear
            // filtering from picking up a neighbouring glyph.
            auto [page, x, y] = Place(bmp.width + 2, bmp.height + 2);
            Upload(page, x + 1, y + 1, bmp);
            g.texture = page.texture;
            g.width = bmp.width;
            g.height = bmp.height;
            g.left = bmp.left;
            g.top = bmp.top;
            float inv = 1.f / kPageSize;
            g.uv0 = ImVec2(static_cast<float>(x + 1) * inv, static_cast<float>(y + 1) * inv);
            g.uv1 = ImVec2(static_cast<float>(x + 1 + bmp.width) * inv, static_cast<float>(y + 1 + bmp.height) * inv);
        }
        // Blank, failed and oversized glyphs are stored too, with texture 0, so they aren't
        // rasterised again at each draw.
        return &(glyphs_[key] = g);
    }

private:
    struct Page {
        GLuint texture = 0;
        int x = 0, y = 0, shelf = 0;  // the open shelf: its top, height and the next free column
    };
    // Holds a reference into pages_, so it must be used up before another Place call, which may
    // add a page and move the vector.
    struct Spot {
        Page& page;
        int x, y;
    };

    // Finds room for a w by h box on the first page that has it, or adds a page. Get has already
    // checked that the box fits an empty page.
    Spot Place(int w, int h) {
        for (Page& p : pages_) {
            // The row is full, so a new shelf opens below its tallest glyph: at x = 2000 a 60-wide
            // box would end at 2060, past 2048.
            if (p.x + w > kPageSize) {
                p.y += p.shelf;
                p.x = p.shelf = 0;
            }
            if (p.y + h <= kPageSize) {
                Spot s{p, p.x, p.y};
                p.x += w;
                p.shelf = std::max(p.shelf, h);
                return s;
            }
        }
        Page p;
        GLint prev = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &prev);
        glGenTextures(1, &p.texture);
        glBindTexture(GL_TEXTURE_2D, p.texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // Starts the page fully transparent, since Upload writes only the glyph and not the gap
        // around it.
        std::vector<std::uint8_t> clear(static_cast<size_t>(kPageSize) * kPageSize * 4, 0);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kPageSize, kPageSize, 0, GL_RGBA, GL_UNSIGNED_BYTE, clear.data());
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(prev));
        pages_.push_back(p);
        // Only marks the overflow. Quads already recorded this frame refer to these pages, so
        // clearing them has to wait for the next BeginFrame.
        if (pages_.size() > kMaxPages) overflow_ = true;
        Page& np = pages_.back();
        np.x = w;
        np.shelf = h;
        return Spot{np, 0, 0};
    }

    void Upload(Page& p, int x, int y, const GlyphBitmap& b) {
        rgba_.resize(static_cast<size_t>(b.width) * static_cast<size_t>(b.height) * 4);
        for (size_t i = 0; i < b.coverage.size(); ++i) {
            // White with coverage as alpha, so the vertex colour given when drawing sets the final
            // colour.
            rgba_[i * 4] = rgba_[i * 4 + 1] = rgba_[i * 4 + 2] = 255;
            rgba_[i * 4 + 3] = b.coverage[i];
        }
        GLint prev = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &prev);
        glBindTexture(GL_TEXTURE_2D, p.texture);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, b.width, b.height, GL_RGBA, GL_UNSIGNED_BYTE, rgba_.data());
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(prev));
    }

    GlyphRasterizer raster_;
    std::vector<Page> pages_;
    std::unordered_map<std::uint64_t, Glyph> glyphs_;
    std::vector<std::uint8_t> rgba_;
    bool overflow_ = false;
};

GlyphAtlas& Atlas() {
    // One atlas for the program's lifetime; its font faces use no GL and so survive a change of
    // window.
    static GlyphAtlas atlas;
    return atlas;
}

// [SECTION] geometry

struct Mapper {
    float fsx = 1, fsy = 1, height = 0;
    // With height 1280 and scale 2, the point (100, 1180) maps to (50, 50).
    ImVec2 operator()(Vector2 p) const { return ImVec2(p.x / fsx, (height - p.y) / fsy); }
};

using Poly = std::vector<Vector2>;  // in the quad's unit space (s, t)

// Keeps the part of a convex polygon where a*s + b*t + c >= 0.
Poly ClipHalf(const Poly& in, float a, float b, float c) {
    Poly out;
    size_t n = in.size();
    for (size_t i = 0; i < n; ++i) {
        // Walks the edges in order, keeping inside corners and adding a point where an edge
        // crosses the line. The result stays convex, and it is empty when nothing is inside.
        Vector2 p = in[i], q = in[(i + 1) % n];
        float fp = a * p.x + b * p.y + c, fq = a * q.x + b * q.y + c;
        if (fp >= 0) out.push_back(p);
        if ((fp >= 0) != (fq >= 0)) {
            // The ends lie on different sides, so the divisor can't be zero: fp = 1 and fq = -3
            // give t = 0.25.
            float t = fp / (fp - fq);
            out.push_back(p + (q - p) * t);
        }
    }
    return out;
}

Poly RectPoly() { return {{0, 0}, {1, 0}, {1, 1}, {0, 1}}; }

Poly EllipsePoly(Vector2 c, Vector2 r, int n) {
    Poly p;
    p.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(n);
        p.push_back({c.x + r.x * std::cos(a), c.y + r.y * std::sin(a)});
    }
    return p;
}

Poly RoundedPoly(float w, float h, float r) {
    if (w <= 0 || h <= 0) return RectPoly();
    // Limits the radius to half the shorter side: 200 by 40 with radius 36 uses 20, which gives 8
    // segments per corner.
    r = std::min({r, w * 0.5f, h * 0.5f});
    if (r < 0.5f) return RectPoly();
    int segs = std::clamp(static_cast<int>(r / 2.5f), 3, 14);
    Poly p;
    // Corners run counterclockwise from the bottom right, and each arc ends where the next
    // straight side begins, so joining the points in order closes the shape.
    const Vector2 centres[4] = {{w - r, r}, {w - r, h - r}, {r, h - r}, {r, r}};
    const float starts[4] = {-90, 0, 90, 180};
    for (int k = 0; k < 4; ++k)
        for (int i = 0; i <= segs; ++i) {
            float a = (starts[k] + 90.f * static_cast<float>(i) / static_cast<float>(segs)) * kDeg2Rad;
            // Dividing by the size turns pixels into unit space; the quad scales them back, so
            // corners stay round on oblong shapes.
            p.push_back({(centres[k].x + r * std::cos(a)) / w, (centres[k].y + r * std::sin(a)) / h});
        }
    return p;
}

struct Quad {
    Vector2 o, u, v;  // P(s, t) = o + u s + v t, in screen pixels
    // Uses the two edge vectors, so rotated and skewed rectangles need no special handling.
    Vector2 At(Vector2 st) const { return o + u * st.x + v * st.y; }
    float width() const { return u.magnitude(); }
    float height() const { return v.magnitude(); }
};

// The polygons a fill keeps, each convex.
std::vector<Poly> ApplyFill(const Poly& shape, const DrawCommand& c) {
    if (!c.filled || c.fillAmount >= 1) return {shape};
    float f = c.fillAmount;
    switch (c.fillMethod) {
        case FillMethod::Horizontal:
            // With f = 0.25, origin 1 keeps s >= 0.75 and any other origin keeps s <= 0.25. The
            // vertical case does the same with t.
            return {c.fillOrigin == 1 ? ClipHalf(shape, 1, 0, -(1 - f)) : ClipHalf(shape, -1, 0, f)};
        case FillMethod::Vertical:
            return {c.fillOrigin == 1 ? ClipHalf(shape, 0, 1, -(1 - f)) : ClipHalf(shape, 0, -1, f)};
        case FillMethod::Radial360: {
            const float startDeg[4] = {-90, 0, 90, 180};
            // Origins 0 to 3 start at the bottom, right, top and left; values outside are clamped.
            float start = startDeg[std::clamp(c.fillOrigin, 0, 3)];
            float sweep = 360.f * f;
            // Angles grow counterclockwise, so a clockwise fill ends at the start angle: from the
            // top with f = 0.25 it covers 0 to 90 degrees, the top right quarter.
            float lo = c.fillClockwise ? start - sweep : start, hi = c.fillClockwise ? start : start + sweep;
            std::vector<Poly> out;
            const float cx = 0.5f, cy = 0.5f;
            // Split into wedges of at most 90 degrees, since a sweep over 180 isn't convex and two
            // half planes can't describe it. f = 0.6 is 216 degrees, cut into 90, 90 and 36. The
            // small tolerance avoids a sliver from rounding.
            for (float a0 = lo; a0 < hi - 1e-3f; a0 += 90.f) {
                float a1 = std::min(hi, a0 + 90.f);
                float r0 = a0 * kDeg2Rad, r1 = a1 * kDeg2Rad;
                // Keeps what lies counterclockwise of the ray at a0; the next clip keeps what lies
                // clockwise of the ray at a1. Both rays start at the centre.
                Poly p = ClipHalf(shape, -std::sin(r0), std::cos(r0), std::sin(r0) * cx - std::cos(r0) * cy);
                p = ClipHalf(p, std::sin(r1), -std::cos(r1), -std::sin(r1) * cx + std::cos(r1) * cy);
                if (p.size() >= 3) out.push_back(std::move(p));
            }
            return out;
        }
    }
    return {shape};
}

ImU32 ToU32(Color c) {
    // Adding 0.5 before truncating rounds to nearest, so 0.5 becomes 128.
    auto ch = [](float v) { return static_cast<int>(std::clamp(v, 0.f, 1.f) * 255.f + 0.5f); };
    return IM_COL32(ch(c.r), ch(c.g), ch(c.b), ch(c.a));
}

void FillPoly(ImDrawList* dl, const Mapper& m, const Quad& q, const Poly& p, ImU32 col) {
    // Clipping can leave nothing or a degenerate piece.
    if (p.size() < 3) return;
    std::vector<ImVec2> pts(p.size());
    for (size_t i = 0; i < p.size(); ++i) pts[i] = m(q.At(p[i]));
    // ImGui's anti-aliased fill wants clockwise points on screen.
    float area = 0;
    // Twice the signed area, which is positive for clockwise points when y runs down. Measuring it
    // also covers mirrored quads, whose winding is flipped.
    for (size_t i = 0; i < pts.size(); ++i) {
        const ImVec2 &a = pts[i], &b = pts[(i + 1) % pts.size()];
        area += a.x * b.y - b.x * a.y;
    }
    if (area < 0) std::reverse(pts.begin(), pts.end());
    dl->AddConvexPolyFilled(pts.data(), static_cast<int>(pts.size()), col);
}

void StrokePoly(ImDrawList* dl, const Mapper& m, const Quad& q, const Poly& p, ImU32 col, float thickness, bool closed) {
    std::vector<ImVec2> pts(p.size());
    for (size_t i = 0; i < p.size(); ++i) pts[i] = m(q.At(p[i]));
    dl->AddPolyline(pts.data(), static_cast<int>(pts.size()), col, closed ? ImDrawFlags_Closed : ImDrawFlags_None,
                    thickness);
}

void DrawIcon(ImDrawList* dl, const Mapper& m, const Quad& q, const DrawCommand& c, const std::vector<IconPart>& parts) {
    // The shorter side in ImGui units. Line widths are fractions of it: a 64 px icon at scale 2
    // has unit 32, so thickness 0.1 draws 3.2.
    float unit = std::min(q.width(), q.height()) / m.fsx;
    for (const IconPart& part : parts) {
        ImU32 col = ToU32(c.Final(part.color));
        switch (part.kind) {
            case IconPart::Kind::Polygon:
                for (auto& p : ApplyFill(part.points, c)) FillPoly(dl, m, q, p, col);
                break;
            case IconPart::Kind::Ellipse: {
                // More segments for larger ellipses: unit 100 with radius 0.5 gives 40, within
                // limits of 12 and 48.
                int n = std::clamp(static_cast<int>(unit * std::max(part.radii.x, part.radii.y) * 0.8f), 12, 48);
                for (auto& p : ApplyFill(EllipsePoly(part.center, part.radii, n), c)) FillPoly(dl, m, q, p, col);
                break;
            }
            case IconPart::Kind::Ring: {
                int n = std::clamp(static_cast<int>(unit * part.radii.x * 0.8f), 16, 48);
                StrokePoly(dl, m, q, EllipsePoly(part.center, part.radii, n), col, part.thickness * unit, true);
                break;
            }
            case IconPart::Kind::Stroke:
                StrokePoly(dl, m, q, part.points, col, part.thickness * unit, false);
                break;
        }
    }
}

void DrawPicture(ImDrawList* dl, const Mapper& m, const Quad& q, const DrawCommand& c) {
    const PictureTexture* t = TextureFor(c.sprite);
    float s0 = 0, s1 = 1, t0 = 0, t1 = 1;
    if (c.filled && c.fillAmount < 1) {
        if (c.fillMethod == FillMethod::Horizontal) {
            // Moves the quad's edge and the texture coordinate together, so the picture is cut off
            // and not squeezed: 0.3 from origin 1 shows s from 0.7 to 1.
            if (c.fillOrigin == 1) s0 = 1 - c.fillAmount; else s1 = c.fillAmount;
        } else if (c.fillMethod == FillMethod::Vertical) {
            if (c.fillOrigin == 1) t0 = 1 - c.fillAmount; else t1 = c.fillAmount;
        }
    }
    // t runs up while texture rows run down from the top, hence 1 - t for the vertical coordinate.
    auto quad = [&](GLuint tex, Color col) {
        dl->AddImageQuad(reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(tex)), m(q.At({s0, t1})),
                         m(q.At({s1, t1})), m(q.At({s1, t0})), m(q.At({s0, t0})), ImVec2(s0, 1 - t1),
                         ImVec2(s1, 1 - t1), ImVec2(s1, 1 - t0), ImVec2(s0, 1 - t0), ToU32(col));
    };
    Color tint = c.color;
    quad(t->color, tint);
    // The gray copy is blended over the coloured one with its alpha scaled, so grayscale 0.5 on an
    // opaque picture mixes the two half and half.
    if (c.grayscale > 0) {
        Color g = Grayed(tint, 1);
        g.a *= c.grayscale;
        quad(t->gray, g);
    }
}

void DrawShape(ImDrawList* dl, const Mapper& m, const DrawCommand& c) {
    // Corner 0 is the origin, corner 3 ends the s axis and corner 1 ends the t axis.
    Quad q{c.corners[0], c.corners[3] - c.corners[0], c.corners[1] - c.corners[0]};
    ImU32 col = ToU32(c.Final());
    // A command without a sprite is a plain rectangle.
    Sprite::Kind kind = c.sprite ? c.sprite->kind() : Sprite::Kind::Rect;
    switch (kind) {
        case Sprite::Kind::Rect:
            for (auto& p : ApplyFill(RectPoly(), c)) FillPoly(dl, m, q, p, col);
            break;
        case Sprite::Kind::RoundedRect:
            for (auto& p : ApplyFill(RoundedPoly(q.width(), q.height(), c.cornerRadius), c)) FillPoly(dl, m, q, p, col);
            break;
        case Sprite::Kind::Circle: {
            // A circle 100 px across at scale 1 gets 70 segments, within limits of 16 and 72.
            int n = std::clamp(static_cast<int>((q.width() + q.height()) / m.fsx * 0.35f), 16, 72);
            for (auto& p : ApplyFill(EllipsePoly({0.5f, 0.5f}, {0.5f, 0.5f}, n), c)) FillPoly(dl, m, q, p, col);
            break;
        }
        case Sprite::Kind::Icon:
            // An icon name that isn't found is drawn as a plain rectangle.
            if (const auto* parts = FindIcon(c.sprite->icon())) DrawIcon(dl, m, q, c, *parts);
            else for (auto& p : ApplyFill(RectPoly(), c)) FillPoly(dl, m, q, p, col);
            break;
        case Sprite::Kind::Pixels: DrawPicture(dl, m, q, c); break;
    }
}

// [SECTION] texts

// A line drawn with glyphs rasterised at its pixel size, each on whole
// pixels: the outline pass (every glyph grown by the outline width) first,
// then the fill over it. False when the fonts are not there.
bool DrawCrispText(ImDrawList* dl, const Mapper& m, const DrawCommand& c) {
    GlyphAtlas& atlas = Atlas();
    GlyphRasterizer& raster = atlas.rasterizer();
    // Returning false sends DrawText to its path with ImGui's own fonts.
    if (!raster.ready() || g_fontContext != ImGui::GetCurrentContext()) return false;
    float px = GlyphAtlas::QuantizePx(c.fontPx);
    // Too small to draw, but reported as done so that the other path isn't tried.
    if (px < 1) return true;
    bool outlined = c.outlinePx > 0 && c.outlineColor.a > 0;
    // Top and ascent are both rounded, which puts the baseline on a whole pixel.
    float top = std::round(m.height - c.textPos.y);
    float baseline = top + raster.Ascent(px, c.bold);
    ImU32 fill = ToU32(c.Final());
    ImU32 ring = 0;
    if (outlined) {
        Color oc = c.outlineColor;
        // The outline fades together with the text.
        oc.a *= c.color.a;
        ring = ToU32(Grayed(oc, c.grayscale));
    }
    // The outline of the whole line comes first; drawn glyph by glyph, it would cover the fill of
    // the letter before.
    for (int pass = outlined ? 0 : 1; pass < 2; ++pass) {
        float pen = c.textPos.x;
        for (size_t i = 0; i < c.text.size();) {
            char32_t cp = Utf8Next(c.text, i);
            const GlyphAtlas::Glyph* g = atlas.Get(cp, px, c.bold, pass == 0 ? c.outlinePx : 0);
            if (g && g->texture) {
                // Only the drawn position is rounded while the pen keeps its fraction, so errors
                // don't add up: an advance of 10.4 draws at 0, 10 and 21.
                float x = std::round(pen) + static_cast<float>(g->left);
                float y = baseline - static_cast<float>(g->top);
                dl->AddImage(reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(g->texture)),
                             ImVec2(x / m.fsx, y / m.fsy),
                             ImVec2((x + static_cast<float>(g->width)) / m.fsx, (y + static_cast<float>(g->height)) / m.fsy),
                             g->uv0, g->uv1, pass == 0 ? ring : fill);
            }
            // Advances with the exact font size, not the rounded glyph size, so the line is as
            // wide as the layout measured. Blanks draw nothing but still move the pen.
            pen += raster.Advance(cp, c.fontPx, c.bold);
        }
    }
    return true;
}

void DrawText(ImDrawList* dl, const Mapper& m, const DrawCommand& c) {
    // An empty text skips this branch, so an empty field gets its caret from the code at the end.
    if (!c.text.empty() && DrawCrispText(dl, m, c)) {
        // The caret blinks, shown for 0.55 of each second.
        if (c.caret && std::fmod(ImGui::GetTime(), 1.0) < 0.55) {
            float px = c.fontPx / m.fsy;
            ImVec2 top = m(c.caretPos);
            dl->AddLine(ImVec2(top.x + 2, top.y), ImVec2(top.x + 2, top.y + px), ToU32(c.Final()), std::max(1.f, px / 16));
        }
        return;
    }
    bool ours = g_fontContext == ImGui::GetCurrentContext();
    ImFont* font = ours && c.bold && g_bold ? g_bold : (ours && g_regular ? g_regular : ImGui::GetFont());
    float px = c.fontPx / m.fsy;
    if (px < 1) return;
    ImVec2 pos = m(c.textPos);
    const char* b = c.text.data();
    const char* e = b + c.text.size();
    if (c.outlinePx > 0 && c.outlineColor.a > 0 && !c.text.empty()) {
        Color oc = c.outlineColor;
        oc.a *= c.color.a;
        ImU32 ocol = ToU32(Grayed(oc, c.grayscale));
        float r = c.outlinePx / m.fsy;
        // Without the stroker the outline is approximated by eight copies around a circle, 45
        // degrees apart, with the text drawn on top.
        for (int i = 0; i < 8; ++i) {
            float a = 0.785398f * static_cast<float>(i);
            dl->AddText(font, px, ImVec2(pos.x + r * std::cos(a), pos.y + r * std::sin(a)), ocol, b, e);
        }
    }
    if (!c.text.empty()) dl->AddText(font, px, pos, ToU32(c.Final()), b, e);
    if (c.caret && std::fmod(ImGui::GetTime(), 1.0) < 0.55) {
        ImVec2 top = m(c.caretPos);
        dl->AddLine(ImVec2(top.x + 2, top.y), ImVec2(top.x + 2, top.y + px), ToU32(c.Final()), std::max(1.f, px / 16));
    }
}

}  // namespace

// [SECTION] fonts, drawing and set-up

ImFont* RegularFont() { return g_regular; }
ImFont* BoldFont() { return g_bold; }

bool AddGameFonts(float pixelSize) {
    ImGuiIO& io = ImGui::GetIO();
    std::error_code ec;
    if (!std::filesystem::exists(kRegularFont, ec)) {
        Log::Warning(Format("UI: {0} not found (fonts-nanum); Korean texts will not show", kRegularFont));
        return false;
    }
    ImFontConfig cfg;
    // No oversampling, since thousands of Hangul glyphs in two weights would otherwise make the
    // atlas several times larger.
    cfg.OversampleH = 1;
    cfg.OversampleV = 1;
    cfg.PixelSnapH = true;
    const ImWchar* ranges = GlyphRanges();
    io.Fonts->Flags |= ImFontAtlasFlags_NoPowerOfTwoHeight;
    io.Fonts->TexDesiredWidth = 4096;
    g_regular = io.Fonts->AddFontFromFileTTF(kRegularFont, pixelSize, &cfg, ranges);
    g_bold = std::filesystem::exists(kBoldFont, ec) ? io.Fonts->AddFontFromFileTTF(kBoldFont, pixelSize, &cfg, ranges)
                                                   : g_regular;
    if (!g_regular) return false;
    if (!g_bold) g_bold = g_regular;
    io.FontDefault = g_regular;
    // Built at once, because the advance function below may read glyph widths from these fonts.
    io.Fonts->Build();
    // Layouts measure with the glyphs that will be drawn.
    g_fontContext = ImGui::GetCurrentContext();
    // The result isn't needed: if opening fails, ready() stays false, and both measuring and
    // drawing use the ImGui fonts.
    Atlas().rasterizer().Open(kRegularFont, kBoldFont);
    // The function stays installed after a window closes, so each call checks the context again
    // and uses the estimate when the fonts' context isn't current.
    TextMetrics::SetAdvanceFunction([](char32_t cp, float size, bool bold) {
        if (!g_fontContext || ImGui::GetCurrentContext() != g_fontContext)
            return TextMetrics::EstimatedAdvance(cp, size, bold);
        if (Atlas().rasterizer().ready()) return Atlas().rasterizer().Advance(cp, size, bold);
        ImFont* f = bold ? g_bold : g_regular;
        // Code points above 0xFFFF are not narrowed to ImWchar, which would measure a different
        // character.
        float adv = cp <= 0xFFFF ? f->GetCharAdvance(static_cast<ImWchar>(cp)) : f->FallbackAdvanceX;
        // Scales from the size the font was loaded at: an advance of 20 at 40 gives 15 at size 30.
        return adv * size / f->FontSize;
    });
    return true;
}

void DrawCommands(ImDrawList* dl, const std::vector<DrawCommand>& cmds) {
    ImGuiIO& io = ImGui::GetIO();
    Mapper m;
    // A scale of zero would break the divisions in Mapper, so it counts as 1.
    m.fsx = io.DisplayFramebufferScale.x > 0 ? io.DisplayFramebufferScale.x : 1.f;
    m.fsy = io.DisplayFramebufferScale.y > 0 ? io.DisplayFramebufferScale.y : 1.f;
    m.height = static_cast<float>(Screen::height);
    for (const DrawCommand& c : cmds) {
        if (c.clipped) {
            // Flipping y swaps top and bottom, so ImGui's upper left corner comes from the clip's
            // yMax.
            ImVec2 a = m({c.clip.x, c.clip.yMax()}), b = m({c.clip.xMax(), c.clip.y});
            // The last argument intersects the rectangle with the clip already in force, and the
            // pop after drawing restores it.
            dl->PushClipRect(a, b, true);
        }
        if (c.kind == DrawCommand::Kind::Text)
            DrawText(dl, m, c);
        else
            DrawShape(dl, m, c);
        if (c.clipped) dl->PopClipRect();
    }
}

void DrawAll(ImDrawList* dl) {
    bool contextChanged = ImGui::GetCurrentContext() != g_textureContext;
    if (contextChanged) {
        // The entries are dropped without deleting, since in the new context the same numbers
        // could name other textures.
        Textures().clear();  // made in a GL context that is gone
        g_textureContext = ImGui::GetCurrentContext();
    }
    // Has to come before the first glyph lookup, as it may drop cached glyphs and reuse their
    // pages.
    Atlas().BeginFrame(contextChanged);
    // Brings layouts up to date before the commands are built from them.
    Canvas::ForceUpdateCanvases();
    DrawBuilder b;
    BuildDrawList(b);
    DrawCommands(dl, b.commands);
    // The builder is still alive here, so its commands keep this frame's sprites from expiring,
    // and the textures just recorded in the draw list are not deleted.
    PurgeTextures();
}

void ReleaseTextures() {
    // Must run while the GL context that made the textures is still current.
    for (auto& [id, t] : Textures()) {
        GLuint ids[2] = {t.color, t.gray};
        glDeleteTextures(2, ids);
    }
    Textures().clear();
    Atlas().Release();
}

void InstallImGuiDrawing() {
    static bool done = false;
    // A second call would subscribe the handlers again and draw the UI twice per frame.
    if (done) return;
    done = true;
    Canvas::updateOnRender = false;  // DrawAll updates them just before drawing
    Window::onImGuiSetup.Subscribe([] { AddGameFonts(); });
    // Textures go with the window's GL context: free them while it exists,
    // and start over in the next window (its context may reuse the address).
    Window::onImGuiShutdown.Subscribe([] {
        ReleaseTextures();
        g_textureContext = nullptr;
    });
    Window::onImGuiDraw.Subscribe([] {
        ImGuiIO& io = ImGui::GetIO();
        // Reads this frame's typed characters without removing them, so ImGui's own widgets still
        // receive them, and feeds them before drawing.
        if (!io.InputQueueCharacters.empty()) {
            std::string typed;
            for (ImWchar ch : io.InputQueueCharacters) Utf8Append(typed, ch);
            EventSystem::FeedText(typed);
        }
        // The background list puts the game's UI behind ImGui windows.
        DrawAll(ImGui::GetBackgroundDrawList());
    });
}

}  // namespace platform::ui
