// noticeart: draws the pictures of the notices and events the game ships
// (pastel banners with the game's cats, fish and snow) into PNG files.
//   noticeart OUT_DIR        (the shipped ones: noticeart data/web/pictures)
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Channels run from 0 to 1; nothing limits them until Save clamps them.
struct Rgb {
    float r, g, b;
};
// Splits 0xRRGGBB into channels: 0xFF9AB0 gives r = 255/255 = 1, g = 154/255 = 0.60 and b =
// 176/255 = 0.69.
Rgb Hex(unsigned v) { return {((v >> 16) & 255) / 255.f, ((v >> 8) & 255) / 255.f, (v & 255) / 255.f}; }

// An opaque picture with y growing downwards. Each shape hands Fill a bounding box and a distance
// function, and Fill blends it over what is already there, so the order of the calls is the
// layering.
class Canvas {
public:
    Canvas(int w, int h) : w_(w), h_(h), px_(static_cast<size_t>(w) * static_cast<size_t>(h)) {}
    int w() const { return w_; }
    int h() const { return h_; }
    void Gradient(Rgb top, Rgb bottom) {
        for (int y = 0; y < h_; ++y) {
            // Dividing by h_ - 1 makes the last row exactly the bottom colour; it also means the
            // canvas needs at least two rows.
            float t = static_cast<float>(y) / static_cast<float>(h_ - 1);
            Rgb c{top.r + (bottom.r - top.r) * t, top.g + (bottom.g - top.g) * t, top.b + (bottom.b - top.b) * t};
            for (int x = 0; x < w_; ++x) px_[Idx(x, y)] = c;
        }
    }
    // Anti-aliased shapes by coverage: a signed distance, blended over 1 px.
    template <typename Sdf>
    void Fill(Rgb c, float alpha, int x0, int y0, int x1, int y1, Sdf sdf) {
        // The box includes both ends and is clipped here, so a shape may hang over the edge, as
        // the hills do; Idx itself checks nothing.
        x0 = std::max(0, x0), y0 = std::max(0, y0), x1 = std::min(w_ - 1, x1), y1 = std::min(h_ - 1, y1);
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                // Distances are taken at the pixel's centre: column 10 is sampled at x = 10.5.
                float d = sdf(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
                // Inside is negative. A distance of -0.5 or less covers the pixel fully, 0 covers
                // half and 0.5 nothing; d = 0.25 with alpha 0.6 gives 0.25 * 0.6 = 0.15.
                float a = std::clamp(0.5f - d, 0.f, 1.f) * alpha;
                if (a <= 0) continue;
                Rgb& p = px_[Idx(x, y)];
                p = {p.r + (c.r - p.r) * a, p.g + (c.g - p.g) * a, p.b + (c.b - p.b) * a};
            }
    }
    void Circle(float cx, float cy, float r, Rgb c, float alpha = 1) {
        // The 2 px margin leaves room for the soft edge, which reaches half a pixel past the
        // radius, and for the casts cutting off fractions.
        Fill(c, alpha, static_cast<int>(cx - r - 2), static_cast<int>(cy - r - 2), static_cast<int>(cx + r + 2),
             static_cast<int>(cy + r + 2), [=](float x, float y) { return std::hypot(x - cx, y - cy) - r; });
    }
    void Ellipse(float cx, float cy, float rx, float ry, Rgb c, float alpha = 1) {
        Fill(c, alpha, static_cast<int>(cx - rx - 2), static_cast<int>(cy - ry - 2), static_cast<int>(cx + rx + 2),
             static_cast<int>(cy + ry + 2), [=](float x, float y) {
                 // k is 1 on the outline. Scaling by the smaller radius turns it into rough
                 // pixels, exact along the short axis but too small along the long one: with radii
                 // 34 and 10, one pixel past the long end gives 10/34 = 0.29, so the edge is
                 // softer there.
                 float k = std::hypot((x - cx) / rx, (y - cy) / ry);
                 return (k - 1) * std::min(rx, ry);
             });
    }
    void Triangle(float ax, float ay, float bx, float by, float qx, float qy, Rgb c) {
        auto edge = [](float x0, float y0, float x1, float y1, float x, float y) {
            // Distance from the line through the two points, its sign telling the side. The points
            // must differ, because len is a divisor.
            float ex = x1 - x0, ey = y1 - y0, len = std::hypot(ex, ey);
            return ((x - x0) * ey - (y - y0) * ex) / len;
        };
        // The third corner shows which side is inside, so corners may be given in either turning
        // direction; the mirrored ears of Cat rely on this.
        float sign = edge(ax, ay, bx, by, qx, qy) > 0 ? 1.f : -1.f;
        Fill(c, 1, static_cast<int>(std::min({ax, bx, qx}) - 2), static_cast<int>(std::min({ay, by, qy}) - 2),
             static_cast<int>(std::max({ax, bx, qx}) + 2), static_cast<int>(std::max({ay, by, qy}) + 2),
             [=](float x, float y) {
                 float d0 = -sign * edge(ax, ay, bx, by, x, y), d1 = -sign * edge(bx, by, qx, qy, x, y),
                       d2 = -sign * edge(qx, qy, ax, ay, x, y);
                 // Each distance is negative on the inner side of its edge, so the largest is
                 // negative only when the point is inside all three.
                 return std::max({d0, d1, d2});
             });
    }
    void RoundRect(float x0, float y0, float x1, float y1, float rad, Rgb c, float alpha = 1) {
        Fill(c, alpha, static_cast<int>(x0 - 2), static_cast<int>(y0 - 2), static_cast<int>(x1 + 2),
             static_cast<int>(y1 + 2), [=](float x, float y) {
                 // Finds the nearest point of the rectangle shrunk by rad, then grows it back by
                 // rad, which rounds the corners. Both sides must be at least 2 * rad long or the
                 // clamp limits cross; the scarf, 14 high with rad 7, is right at that limit.
                 float cx = std::clamp(x, x0 + rad, x1 - rad), cy = std::clamp(y, y0 + rad, y1 - rad);
                 return std::hypot(x - cx, y - cy) - rad;
             });
    }
    bool Save(const std::string& path) const {
        std::vector<unsigned char> out(px_.size() * 3);
        for (size_t i = 0; i < px_.size(); ++i) {
            // Clamping first keeps the value within a byte; rounding maps 0.5 to 128 instead of
            // cutting it to 127.
            out[i * 3] = static_cast<unsigned char>(std::lround(std::clamp(px_[i].r, 0.f, 1.f) * 255));
            out[i * 3 + 1] = static_cast<unsigned char>(std::lround(std::clamp(px_[i].g, 0.f, 1.f) * 255));
            out[i * 3 + 2] = static_cast<unsigned char>(std::lround(std::clamp(px_[i].b, 0.f, 1.f) * 255));
        }
        // Rows are packed without padding, so the stride is w_ * 3; the library returns 0 on
        // failure.
        return stbi_write_png(path.c_str(), w_, h_, 3, out.data(), w_ * 3) != 0;
    }

private:
    size_t Idx(int x, int y) const { return static_cast<size_t>(y) * static_cast<size_t>(w_) + static_cast<size_t>(x); }
    int w_, h_;
    std::vector<Rgb> px_;
};

// A sitting cat seen from the front: body, head, ears, eyes, nose, tail.
void Cat(Canvas& c, float x, float y, float s, Rgb fur, Rgb accent) {
    // Every offset is scaled by s around (x, y). At s = 1 the cat reaches from y - 104 at the ear
    // tips to y + 58 at the bottom of the body.
    const Rgb ink = Hex(0x4A3B32);
    // Drawn first so that the body hides the tail's near end.
    c.Ellipse(x + 34 * s, y + 40 * s, 34 * s, 10 * s, accent);  // tail along the ground
    c.Ellipse(x, y + 10 * s, 42 * s, 48 * s, fur);                 // body
    c.Ellipse(x, y + 30 * s, 26 * s, 28 * s, accent);              // belly
    c.Circle(x, y - 48 * s, 40 * s, fur);                          // head
    c.Triangle(x - 38 * s, y - 60 * s, x - 30 * s, y - 104 * s, x - 6 * s, y - 82 * s, fur);
    c.Triangle(x + 38 * s, y - 60 * s, x + 30 * s, y - 104 * s, x + 6 * s, y - 82 * s, fur);
    // The pink inner ears are smaller and must follow the fur ones, or they would be covered.
    c.Triangle(x - 30 * s, y - 70 * s, x - 27 * s, y - 94 * s, x - 14 * s, y - 80 * s, Hex(0xFF9AB0));
    c.Triangle(x + 30 * s, y - 70 * s, x + 27 * s, y - 94 * s, x + 14 * s, y - 80 * s, Hex(0xFF9AB0));
    c.Circle(x - 15 * s, y - 50 * s, 5.5f * s, ink);
    c.Circle(x + 15 * s, y - 50 * s, 5.5f * s, ink);
    // Both glints are moved 2 right and 2 up from their eye rather than mirrored, so the light
    // seems to come from one side.
    c.Circle(x - 13 * s, y - 52 * s, 1.8f * s, Hex(0xFFFFFF));
    c.Circle(x + 17 * s, y - 52 * s, 1.8f * s, Hex(0xFFFFFF));
    c.Triangle(x - 5 * s, y - 38 * s, x + 5 * s, y - 38 * s, x, y - 32 * s, Hex(0xFF7A90));
    c.Ellipse(x - 25 * s, y - 34 * s, 8 * s, 5 * s, Hex(0xFFB3C1), 0.6f);
    c.Ellipse(x + 25 * s, y - 34 * s, 8 * s, 5 * s, Hex(0xFFB3C1), 0.6f);
}

void Fish(Canvas& c, float x, float y, float s, Rgb body) {
    c.Ellipse(x, y, 26 * s, 14 * s, body);
    // The tail starts at x + 20, inside the body's 26, so no gap shows; the fish faces left.
    c.Triangle(x + 20 * s, y, x + 40 * s, y - 14 * s, x + 40 * s, y + 14 * s, body);
    c.Circle(x - 12 * s, y - 3 * s, 3 * s, Hex(0x4A3B32));
}

void Paw(Canvas& c, float x, float y, float s, Rgb col, float alpha) {
    c.Ellipse(x, y, 16 * s, 13 * s, col, alpha);
    for (int i = 0; i < 4; ++i) {
        // Toes sit at -2.4, -1.85, -1.3 and -0.75 radians; the sines are negative, which is
        // upwards here, so they fan out above the pad.
        float a = -2.4f + 0.55f * static_cast<float>(i);
        c.Circle(x + std::cos(a) * 22 * s, y + std::sin(a) * 20 * s, 6.5f * s, col, alpha);
    }
}

bool NewCats(const std::string& path) {
    Canvas c(600, 280);
    c.Gradient(Hex(0xBFE6FA), Hex(0xFFF1D6));
    // The centre lies below the 280 px canvas, so only the cap from y = 210 down is seen.
    c.Ellipse(300, 300, 420, 90, Hex(0xA8DDA0));  // a grassy hill
    // i % 2 staggers the prints between y = 40 and y = 58.
    for (int i = 0; i < 6; ++i) Paw(c, 40.f + 110.f * static_cast<float>(i), 40.f + 18.f * static_cast<float>(i % 2), 0.7f, Hex(0xFFFFFF), 0.5f);
    Cat(c, 170, 190, 1.0f, Hex(0xF6B26B), Hex(0xFFE3C2));
    Cat(c, 300, 196, 1.1f, Hex(0x9E9E9E), Hex(0xE8E8E8));
    Cat(c, 430, 190, 1.0f, Hex(0x5C4033), Hex(0xC9A27E));
    return c.Save(path);
}

bool Winter(const std::string& path) {
    Canvas c(600, 280);
    c.Gradient(Hex(0x9FC9F3), Hex(0xE9F3FF));
    c.Ellipse(300, 310, 440, 100, Hex(0xFFFFFF));
    for (int i = 0; i < 40; ++i) {
        // Wrapping large steps scatters the flakes without a random generator, so each run draws
        // the same picture. Flake 3 lands at x = 810.3 - 600 = 210.3 and y = 492.9 - 400 = 92.9.
        float x = std::fmod(37.f * static_cast<float>(i) * 7.3f, 600.f), y = std::fmod(53.f * static_cast<float>(i) * 3.1f, 200.f);
        c.Circle(x, y, 3.f + static_cast<float>(i % 3), Hex(0xFFFFFF), 0.85f);
    }
    Cat(c, 230, 200, 1.05f, Hex(0xFFFFFF), Hex(0xF2E6DA));
    // The scarf has to come after the cat to lie on top of it.
    c.RoundRect(196, 184, 264, 198, 7, Hex(0xE8505B));  // a scarf round the neck
    c.RoundRect(244, 190, 258, 226, 6, Hex(0xE8505B));
    Fish(c, 400, 150, 1.6f, Hex(0x74C3F0));
    Fish(c, 470, 200, 1.2f, Hex(0xF2B632));
    return c.Save(path);
}

bool Ranking(const std::string& path) {
    Canvas c(600, 280);
    c.Gradient(Hex(0xFFD98E), Hex(0xFFF6E9));
    const Rgb gold = Hex(0xF2B632), silver = Hex(0xC9D3DC), bronze = Hex(0xD9935B);
    // Steps start at y = 170, 200 and 215, so gold stands highest; each cat below shares the x
    // centre of its step.
    c.RoundRect(250, 170, 350, 280, 10, gold);
    c.RoundRect(140, 200, 240, 280, 10, silver);
    c.RoundRect(360, 215, 460, 280, 10, bronze);
    Cat(c, 300, 120, 0.75f, Hex(0xF6B26B), Hex(0xFFE3C2));
    Cat(c, 190, 160, 0.6f, Hex(0x9E9E9E), Hex(0xE8E8E8));
    Cat(c, 410, 176, 0.55f, Hex(0x5C4033), Hex(0xC9A27E));
    // A small crown above the winner's ears.
    c.RoundRect(282, 26, 318, 36, 3, gold);
    // The spikes start at y = 28, inside the band that begins at 26, so they join it. The ear tips
    // are at 120 - 104 * 0.75 = 42, below the band's end at 36.
    c.Triangle(282, 28, 286, 8, 294, 28, gold);
    c.Triangle(293, 28, 300, 4, 307, 28, gold);
    c.Triangle(306, 28, 314, 8, 318, 28, gold);
    return c.Save(path);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: noticeart OUT_DIR\n", stderr);
        return 2;
    }
    std::filesystem::path dir(argv[1]);
    std::error_code ec;
    // With ec this does not throw; a folder that could not be made shows up as a failed write
    // below.
    std::filesystem::create_directories(dir, ec);
    struct Item {
        const char* name;
        bool (*draw)(const std::string&);
    } items[] = {{"notice_new_cats.png", NewCats}, {"notice_winter_event.png", Winter},
                 {"notice_ranking_event.png", Ranking}};
    for (const Item& it : items) {
        std::string p = (dir / it.name).string();
        // Stops at the first failure with exit code 1; pictures already written stay.
        if (!it.draw(p)) {
            std::fprintf(stderr, "noticeart: cannot write %s\n", p.c_str());
            return 1;
        }
        std::printf("%s\n", p.c_str());
    }
    return 0;
}
