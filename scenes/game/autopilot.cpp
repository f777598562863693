#include "scenes/game/autopilot.h"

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

Autopilot::Cell Autopilot::Look(int lane, int row, float catY) const {
    Cell c;
    float x = 2.f * static_cast<float>(lane), z = 2.f * static_cast<float>(row);
    RaycastHit hit;
    if (Physics::Raycast({x, catY + 9.f, z}, Vector3::down(), hit, 30.f, 1 << GameLayers::PlayerGroundCheck,
                         QueryTriggerInteraction::Ignore)) {
        c.ground = hit.point.y > -0.9f;
        c.top = hit.point.y;
        if (auto* tile = hit.gameObject()->GetComponentInParent<TileObj_InGame>()) {
            // A tile that is about to drop away is as good as a hole; a tile a
            // rock is about to land on is blocked.
            if (Visible(tile->warning_TileDrop) || tile->isDestroyTriggered && tile->trapFlag == TrapFlag::DestroyTile_Drop)
                c.ground = false;
            if (Visible(tile->warning_DragonDrop)) c.blocker = true;
        }
    }
    float top = c.ground ? c.top : catY;
    Collider* found[8];
    int n = Physics::OverlapBoxNonAlloc({x, top + 1.2f, z}, {0.95f, 1.0f, 1.05f}, found);
    for (int i = 0; i < n; ++i) {
        GameObject* g = found[i]->gameObject();
        if (g->CompareTag("Blocker")) c.blocker = true;
        else if (g->CompareTag("Fish") || g->CompareTag("Box")) c.fish = true;
    }
    n = Physics::OverlapBoxNonAlloc({x, top + 3.5f, z}, {0.95f, 1.0f, 1.05f}, found);
    for (int i = 0; i < n; ++i)
        if (found[i]->gameObject()->CompareTag("Blocker")) c.airHazard = true;
    return c;
}

// How far the cat can run in `lane` (rows, with small penalties for jumps),
// coming over from `fromLane`.
float Autopilot::ScoreLane(int lane, int fromLane, int row, float catY, float speed) const {
    int shift = std::abs(lane - fromLane);
    // Rows passed while crossing: about 0.27 s a lane.
    int crossRows = static_cast<int>(std::ceil(shift * 0.27f * speed / 2.f));
    // Lanes crossed must be clear while the cat passes over them.
    for (int k = 1; k <= shift; ++k) {
        int l = fromLane + (lane > fromLane ? k : -k);
        int r = row + static_cast<int>(std::round(static_cast<float>(k) * crossRows / std::max(1, shift)));
        for (int rr = r - 1; rr <= r; ++rr) {
            Cell c = Look(l, rr, catY);
            if (c.blocker || (c.ground && c.top > catY + 0.3f)) return -100.f + static_cast<float>(k);
        }
    }
    float score = -0.6f * static_cast<float>(shift);
    float level = catY;
    int gapRun = 0;
    for (int r = row + 1; r <= row + lookAheadRows; ++r) {
        Cell c = Look(lane, r, level);
        if (!c.ground) {
            ++gapRun;
            if (gapRun > 4) return score;  // too long to jump
            continue;
        }
        if (c.blocker) return score - (gapRun ? 2.f : 0.f);
        if (c.top > level + 2.5f) return score;      // two levels up: a wall
        if (gapRun > 0 && c.airHazard) return score; // landing under a flier after a jump
        if (gapRun > 0 || c.top > level + 0.3f) score -= 0.4f;  // needs a jump
        gapRun = 0;
        level = c.top;
        score += 1.f + (c.fish ? 0.3f : 0.f);
    }
    return score + 3.f;  // clear all the way
}

void Autopilot::Hold(KeyCode key, bool down) {
    bool& held = key == KeyCode::LeftArrow ? leftHeld_ : rightHeld_;
    if (held == down) return;
    held = down;
    pending_.push_back({key, down});
}

void Autopilot::OnEnable() {
    pending_.reserve(8);
    endOfFrame_ = EventSubscription(platform::Engine::Get().onEndOfFrame, [this] { FeedPending(); });
}
void Autopilot::OnDisable() { endOfFrame_.Reset(); }

void Autopilot::FeedPending() {
    for (const KeyEvent& k : pending_) Input::FeedKey(k.key, k.down);
    pending_.clear();
}

void Autopilot::Update() {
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
    int curLane = std::clamp(static_cast<int>(std::round(p.x / 2.f)), kMinLane, kMaxLane);
    int row = static_cast<int>(std::round(p.z / 2.f));
    // The level the cat runs on: the top under it, or the one it will land on.
    Cell under = Look(curLane, row, p.y);
    float level = under.ground && std::fabs(under.top - p.y) < 1.5f ? under.top : p.y;

    // Lane choice, sticky: a new lane must be clearly better.
    float best = -1e9f;
    int bestLane = targetLane;
    for (int l = kMinLane; l <= kMaxLane; ++l) {
        float s = ScoreLane(l, curLane, row, level, speed_) + (l == targetLane ? 0.8f : 0.f);
        if (s > best) {
            best = s;
            bestLane = l;
        }
    }
    targetLane = bestLane;
    float dx = 2.f * static_cast<float>(targetLane) - p.x;
    Hold(KeyCode::LeftArrow, dx < -0.2f);
    Hold(KeyCode::RightArrow, dx > 0.2f);

    // Jump at an edge: a hole or a step up just ahead in the lane under the cat.
    long long frame = Time::frameCount;
    if (frame - lastJumpFrame_ < 20) return;
    float front = p.z + 0.5f;
    float reach = 0.9f + speed_ * 0.04f;
    int aheadRow = static_cast<int>(std::round((front + reach) / 2.f));
    if (aheadRow <= row) return;
    Cell ahead = Look(curLane, aheadRow, level);
    bool stepUp = ahead.ground && ahead.top > level + 0.5f && ahead.top < level + 2.5f;
    bool hole = !ahead.ground;
    if (hole) {
        // Not needed when the hole ends one level down right after (a drop).
        Cell after = Look(curLane, aheadRow + 1, level);
        if (after.ground && after.top < level - 0.5f) hole = false;
    }
    if ((hole || stepUp) && std::fabs(p.y - level) < 0.3f) {
        // Do not jump up into a flier.
        Cell c1 = Look(curLane, aheadRow, level), c2 = Look(curLane, aheadRow + 1, level);
        if (!c1.airHazard && !c2.airHazard) {
            pending_.push_back({KeyCode::Space, true});
            pending_.push_back({KeyCode::Space, false});
            lastJumpFrame_ = static_cast<int>(frame);
            ++jumps;
        }
    }
}

}  // namespace Mewlark::Scenes
