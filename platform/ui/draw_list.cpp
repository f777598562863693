/*
 * Walks each root canvas depth first and flattens its active graphics into one list of draw
 * commands, parents before children. Group alpha and the clip rectangle travel down the recursion
 * by value, so siblings do not affect each other. Before a graphic populates, they are copied into
 * the builder, whose Add stamps them on each command. Commands left with no alpha are removed
 * after each canvas.
 */
#include "platform/ui/draw_list.h"

#include <algorithm>

#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/image.h"

namespace platform::ui {

Color DrawCommand::Final(Color art) const { return Grayed(Multiply(art, color), grayscale); }

namespace {
// The axis-aligned box around all four corners, so it also holds for a rotated quad.
Rect Bounds(const DrawCommand& c) {
    float x0 = c.corners[0].x, x1 = x0, y0 = c.corners[0].y, y1 = y0;
    for (int i = 1; i < 4; ++i) {
        x0 = std::min(x0, c.corners[i].x);
        x1 = std::max(x1, c.corners[i].x);
        y0 = std::min(y0, c.corners[i].y);
        y1 = std::max(y1, c.corners[i].y);
    }
    return Rect{x0, y0, x1 - x0, y1 - y0};
}
bool Overlaps(const Rect& a, const Rect& b) {
    return a.x < b.xMax() && b.x < a.xMax() && a.y < b.yMax() && b.y < a.yMax();
}
Rect Intersect(const Rect& a, const Rect& b) {
    float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    float x1 = std::min(a.xMax(), b.xMax()), y1 = std::min(a.yMax(), b.yMax());
    // Disjoint rectangles give zero size instead of a negative one: spans 0 to 10 and 20 to 30
    // give x0 = 20, x1 = 10 and width 0.
    return Rect{x0, y0, std::max(0.f, x1 - x0), std::max(0.f, y1 - y0)};
}

void Visit(GameObject* go, DrawBuilder& out, float alpha, bool clipped, Rect clip) {
    if (!go->activeInHierarchy()) return;
    const UiNode& node = NodeOf(go);
    if (auto* cg = node.group; cg && cg->enabled()) {
        alpha = cg->ignoreParentGroups ? std::clamp(cg->alpha, 0.f, 1.f) : alpha * std::clamp(cg->alpha, 0.f, 1.f);
    }
    if (alpha <= 0.001f) return;
    Graphic* g = node.graphic;
    if (g && g->enabled() && g->rectTransform()) {
        out.groupAlpha = alpha;
        out.clipped = clipped;
        out.clip = clip;
        out.current = g;
        // An index, not a pointer, because the vector may reallocate while the graphic adds
        // commands.
        size_t before = out.commands.size();
        g->Populate(out);
        if (auto* sh = node.shadow; sh && sh->enabled() && out.commands.size() > before) {
            // Brings the shadow distance to the object's world scale: (2, -2) at scale 1.5 becomes
            // (3, -3).
            float s = std::fabs(go->transform()->lossyScale().x);
            Vector2 off = sh->effectDistance * s;
            // A separate copy is needed, since a vector cannot insert a range of its own elements
            // into itself.
            std::vector<DrawCommand> shadows(out.commands.begin() + static_cast<long>(before), out.commands.end());
            for (auto& c : shadows) {
                for (auto& p : c.corners) p = p + off;
                c.textPos = c.textPos + off;
                c.caretPos = c.caretPos + off;
                c.caret = false;
                float a = c.color.a * sh->effectColor.a;
                c.color = Color{sh->effectColor.r, sh->effectColor.g, sh->effectColor.b, a};
                c.grayscale = 0;
                c.outlinePx = 0;
                // Pictures and icons cast a flat shadow of their outline.
                if (c.sprite && (c.sprite->kind() == Sprite::Kind::Pixels || c.sprite->kind() == Sprite::Kind::Icon))
                    c.sprite = Sprite::Rect();
            }
            // Inserted ahead of the graphic's own commands, so the shadow lies under it but over
            // everything drawn earlier.
            out.commands.insert(out.commands.begin() + static_cast<long>(before), shadows.begin(), shadows.end());
        }
        out.current = nullptr;
    }
    // Applied after the object's own graphic, so the mask clips its descendants and not itself.
    if (auto* m = node.mask; m && m->enabled()) {
        if (auto* rt = go->GetComponent<RectTransform>()) {
            Rect r = rt->worldRect();
            clip = clipped ? Intersect(clip, r) : r;
            clipped = true;
        }
    }
    const auto& ch = go->transform()->children();
    for (size_t i = 0; i < ch.size(); ++i) Visit(ch[i]->gameObject(), out, alpha, clipped, clip);
}
}  // namespace

// The returned reference holds only until the next Add, which may move the vector's storage.
DrawCommand& DrawBuilder::Add(DrawCommand cmd) {
    cmd.color.a *= groupAlpha;
    cmd.clipped = clipped;
    cmd.clip = clip;
    cmd.source = current;
    commands.push_back(std::move(cmd));
    DrawCommand& c = commands.back();
    if (c.clipped && !Overlaps(Bounds(c), c.clip)) {
        // Outside its mask (a scrolled-away row): keep a hidden command so the
        // caller's reference stays valid, then drop it on the next add.
        c.color.a = 0;
    }
    return c;
}

// Appends to the commands already in the builder, so a caller reusing one must clear it first.
void BuildDrawList(Canvas* canvas, DrawBuilder& out) {
    if (!canvas || !canvas->isActiveAndEnabled()) return;
    out.canvasScale = canvas->scaleFactor();
    Visit(canvas->gameObject(), out, 1.f, false, Rect{});
    std::erase_if(out.commands, [](const DrawCommand& c) { return c.color.a <= 0.f; });
}

void BuildDrawList(DrawBuilder& out) {
    // Nested canvases are reached by the walk from their root; starting from them too would draw
    // them twice.
    for (Canvas* c : Canvas::ActiveCanvases())
        if (c->isRootCanvas()) BuildDrawList(c, out);
}

}  // namespace platform::ui
