#include "scenes/game/autopilot.h"

#include <chrono>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/time.h"
#include "platform/physics/physics.h"
#include "run/game_layers.h"
#include "run/game_manager.h"
#include "world/tile_coloring.h"
#include "world/tile_obj_in_game.h"

namespace Mewlark::Scenes {
using namespace platform;

namespace {
constexpr int kMinLane = -4, kMaxLane = 4;
bool Visible(const TileColoring* c) { return c && c->gameObject()->activeInHierarchy(); }
}  // namespace

Autopilot::Cell Autopilot::Look(int lane, int row, float refY) const {
    Cell c;
    float x = 2.f * static_cast<float>(lane), z = 2.f * static_cast<float>(row);
    RaycastHit hit;
    if (Physics::Raycast({x, refY + 9.f, z}, Vector3::down(), hit, 30.f, 1 << GameLayers::PlayerGroundCheck,
                         QueryTriggerInteraction::Ignore)) {
        c.ground = hit.point.y > -0.9f;
        c.top = hit.point.y;
        if (auto* tile = hit.gameObject()->GetComponentInParent<TileObj_InGame>()) {
            // A tile about to drop away is as good as a hole; one a rock is
            // about to land on is blocked.
            if (Visible(tile->warning_TileDrop) || (tile->isDestroyTriggered && tile->trapFlag == TrapFlag::DestroyTile_Drop))
                c.ground = false;
            if (Visible(tile->warning_DragonDrop)) c.blocker = true;
        }
    }
    float top = c.ground ? c.top : refY;
    Collider* found[8];
    int n = Physics::OverlapBoxNonAlloc({x, top + 1.2f, z}, {0.95f, 1.0f, 1.1f}, found);
    for (int i = 0; i < n; ++i) {
        GameObject* g = found[i]->gameObject();
        if (g->CompareTag("Blocker")) c.blocker = true;
        else if (g->CompareTag("Fish") || g->CompareTag("Box")) c.fish = true;
    }
    n = Physics::OverlapBoxNonAlloc({x, top + 3.5f, z}, {0.95f, 1.0f, 1.1f}, found);
    for (int i = 0; i < n; ++i)
        if (found[i]->gameObject()->CompareTag("Blocker")) c.airHazard = true;
    return c;
}

void Autopilot::See(int row0, float refY) {
    for (int r = 0; r < kRows; ++r)
        for (int l = kMinLane; l <= kMaxLane; ++l) grid_[static_cast<size_t>(r)][static_cast<size_t>(l + 4)] = Look(l, row0 + r, refY);
}

// Plans over the grid: value of a cell = how far a path from the cat's cell
// gets through it (rows, plus a little for fish). Moves: straight on, one lane
// over (taking `k` rows at this speed), a jump over a hole of up to four rows
// or onto a step one level up. Picks the first move of the best path.
void Autopilot::Plan(int lane0, int row0, float level, float speed, bool airborne) {
    constexpr float kNone = -1e9f;
    float value[kRows][kLanes];
    int from[kRows][kLanes];   // predecessor lane*100+row, -1 for the start
    bool jumped[kRows][kLanes];
    for (auto& r : value)
        for (float& v : r) v = kNone;
    // Rows passed while changing lane: 0.27 s of sideways travel plus the
    // time to react and settle.
    const int k = std::max(1, static_cast<int>(std::ceil(0.4f * speed / 2.f)));
    auto safe = [&](int l, int r, float lvl) {
        if (l < kMinLane || l > kMaxLane || r < 0 || r >= kRows) return false;
        const Cell& c = At(l, r);
        return c.ground && !c.blocker && c.top < lvl + 0.3f && c.top > lvl - 4.5f;
    };
    auto relax = [&](int l, int r, float v, int pl, int pr, bool jump) {
        if (r >= kRows || l < kMinLane || l > kMaxLane) return;
        size_t ri = static_cast<size_t>(r), li = static_cast<size_t>(l + 4);
        if (v > value[ri][li]) {
            value[ri][li] = v;
            from[ri][li] = (pl + 4) * 100 + pr;
            jumped[ri][li] = jump;
        }
    };
    value[0][lane0 + 4] = 0;
    from[0][lane0 + 4] = -1;
    jumped[0][lane0 + 4] = false;
    if (airborne) {
        // In the air the cat steers freely over what is below: it may come
        // down a lane or two over, a couple of rows on.
        for (int d = -2; d <= 2; ++d) {
            int l = lane0 + d;
            if (l < kMinLane || l > kMaxLane) continue;
            for (int r = 1; r <= 2; ++r) {
                const Cell& c = At(l, r);
                if (c.blocker) break;
                if (c.ground && c.top < level + 0.3f) relax(l, r, -0.2f * static_cast<float>(std::abs(d)), lane0, 0, false);
            }
        }
    }
    float bestV = kNone;
    int bestL = lane0, bestR = 0;
    for (int r = 0; r < kRows; ++r) {
        for (int l = kMinLane; l <= kMaxLane; ++l) {
            float v = value[static_cast<size_t>(r)][static_cast<size_t>(l + 4)];
            if (v == kNone) continue;
            float lvl = r == 0 ? level : At(l, r).top;
            float score = v + static_cast<float>(r);
            if (score > bestV || (score == bestV && l == targetLane)) {
                bestV = score;
                bestL = l;
                bestR = r;
            }
            auto gain = [&](int nl, int nr) { return At(nl, nr).fish ? 0.3f : 0.f; };
            // Straight on (also stepping down).
            if (safe(l, r + 1, lvl)) relax(l, r + 1, v + gain(l, r + 1), l, r, false);
            // One lane over: the cells passed on the way must be clear.
            for (int d : {-1, 1}) {
                int nl = l + d;
                bool ok = nl >= kMinLane && nl <= kMaxLane;
                for (int i = 1; ok && i <= k; ++i) ok = safe(l, r + i, lvl) || i == k;
                // ... from the row the cat is on now: it starts to move across at once.
                for (int i = 0; ok && i <= k; ++i) ok = safe(nl, r + i, i == 0 ? At(nl, r).top : lvl) || (i == 0 && !At(nl, r).blocker && r > 0);
                if (ok) relax(nl, r + k, v - 0.15f + gain(nl, r + k), l, r, false);
            }
            // Jumps: over holes (up to four rows) or onto a step one level up.
            if (r + 1 < kRows && !At(l, r + 1).airHazard) {
                const int maxG = speed >= 14.f ? 5 : 4;  // landing row: up to four holes at speed, three before
                for (int g = 1; g <= maxG && r + g < kRows; ++g) {
                    const Cell& c = At(l, r + g);
                    if (c.ground && !c.blocker && c.top < lvl + 2.3f && c.top > lvl - 4.5f) {
                        bool over = g > 1 || c.top > lvl + 0.5f;
                        if (over && !(c.top > lvl + 0.5f && g > 3)) relax(l, r + g, v - 0.3f + gain(l, r + g), l, r, true);
                        break;
                    }
                    if (c.ground && (c.blocker || c.top >= lvl + 2.3f)) break;  // a wall in the way
                }
            }
        }
    }
    // Walk back to the first move.
    int l = bestL, r = bestR;
    int firstL = lane0;
    bool firstJump = false;
    while (r > 0) {
        int f = from[static_cast<size_t>(r)][static_cast<size_t>(l + 4)];
        if (f < 0) break;
        int pl = f / 100 - 4, pr = f % 100;
        if (pr == 0) {
            firstL = l;
            firstJump = jumped[static_cast<size_t>(r)][static_cast<size_t>(l + 4)];
        }
        l = pl;
        r = pr;
    }
    targetLane = firstL;
    planJump_ = firstJump;
}

void Autopilot::Hold(KeyCode key, bool down) {
    bool& held = key == KeyCode::LeftArrow ? leftHeld_ : rightHeld_;
    if (held == down) return;
    held = down;
    pending_.push_back({key, down});
}

void Autopilot::OnEnable() {
    pending_.reserve(8);
    endOfFrame_ = EventSubscription(Engine::Get().onEndOfFrame, [this] { FeedPending(); });
}
void Autopilot::OnDisable() { endOfFrame_.Reset(); }

void Autopilot::FeedPending() {
    for (const KeyEvent& e : pending_) Input::FeedKey(e.key, e.down);
    pending_.clear();
}

void Autopilot::Update() {
    auto t0 = std::chrono::steady_clock::now();
    GameManager_InGame* gm = GameManager_InGame::instance;
    if (!cat || !gm || !gm->isGameStart) {
        Hold(KeyCode::LeftArrow, false);
        Hold(KeyCode::RightArrow, false);
        lastZ_ = cat ? cat->position().z : 0;
        return;
    }
    Vector3 p = cat->position();
    if (Time::deltaTime > 0) {
        float v = (p.z - lastZ_) / Time::deltaTime;
        if (v > 5.f && v < 20.f) speed_ = v;
    }
    lastZ_ = p.z;
    int lane = std::clamp(static_cast<int>(std::round(p.x / 2.f)), kMinLane, kMaxLane);
    // Plan from the row under the cat's tail, so that the row its nose is in
    // is looked at too.
    int row = static_cast<int>(std::round((p.z - 1.f) / 2.f));
    // The level the cat runs on (or will land on when in the air).
    float level = p.y - 0.035f;
    if (row != planRow0_ || Time::frameCount % 2 == 0) {
        See(row, level);
        planRow0_ = row;
        Cell under = At(lane, 0);
        bool airborne = !(under.ground && std::fabs(under.top - level) < 0.15f);
        if (under.ground && std::fabs(under.top - level) < 1.2f) level = under.top;
        Plan(lane, 0, level, speed_, airborne);
    }
    float dx = 2.f * static_cast<float>(targetLane) - p.x;
    Hold(KeyCode::LeftArrow, dx < -0.3f);
    Hold(KeyCode::RightArrow, dx > 0.3f);

    // Jump at the edge: when the cell just ahead of the cat's front is a hole
    // or a step up (and the plan goes over it), while standing.
    long long frame = Time::frameCount;
    if (frame - lastJumpFrame_ >= 20) {
        float front = p.z + 0.5f;
        // Input reaches the cat about 0.04 s after the decision.
        float reach = speed_ * 0.045f;
        int aheadRow = static_cast<int>(std::round((front + reach) / 2.f));
        int rel = aheadRow - row;
        if (rel >= 1 && rel < kRows && std::fabs(p.y - 0.035f - level) < 0.2f) {
            const Cell& ahead = At(lane, rel);
            bool stepUp = ahead.ground && ahead.top > level + 0.5f && ahead.top < level + 2.5f;
            bool hole = !ahead.ground;
            if (hole && rel + 1 < kRows) {
                const Cell& after = At(lane, rel + 1);
                if (after.ground && after.top < level - 0.5f && !after.blocker) hole = false;  // a drop: just run off
            }
            bool flier = ahead.airHazard || (rel + 1 < kRows && At(lane, rel + 1).airHazard);
            if ((hole || stepUp) && !flier && targetLane == lane) {
                pending_.push_back({KeyCode::Space, true});
                pending_.push_back({KeyCode::Space, false});
                lastJumpFrame_ = frame;
                ++jumps;
            }
        }
    }
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace Mewlark::Scenes
