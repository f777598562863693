#pragma once
// The score record of a run. Its three change events are static: a change on
// any record (the session's score or its continue snapshot) raises them.
#include "platform/core/event.h"

namespace Mewlark {

class PlayerScore {
public:
    static inline platform::Event<float, float> onChangeMoveDistance;     // (old, new)
    static inline platform::Event<int, int> onChangeCatchFishCount;       // (old, new)
    static inline platform::Event<int> onChangeCatchGoldFishCount;        // (new)

    float MoveDistance() const { return moveDistance_; }
    void SetMoveDistance(float v) {
        if (v == moveDistance_) return;
        onChangeMoveDistance.Invoke(moveDistance_, v);
        moveDistance_ = v;
    }
    int CatchFishCount() const { return catchFishCount_; }
    void SetCatchFishCount(int v) {
        if (v == catchFishCount_) return;
        onChangeCatchFishCount.Invoke(catchFishCount_, v);
        catchFishCount_ = v;
    }
    int CatchGoldFishCount() const { return catchGoldFishCount_; }
    void SetCatchGoldFishCount(int v) {
        if (v == catchGoldFishCount_) return;
        catchGoldFishCount_ = v;
        onChangeCatchGoldFishCount.Invoke(v);
    }
    int CatRescueCount() const { return catRescueCount_; }
    void SetCatRescueCount(int v) { catRescueCount_ = v; }

    // Sets all four values directly, raising no events.
    void ResetSilently() { moveDistance_ = 0, catchFishCount_ = 0, catchGoldFishCount_ = 0, catRescueCount_ = 0; }
    // A copy of another record's values, raising no events (a snapshot is not
    // a change of the run's score).
    void CopySilently(const PlayerScore& o) {
        moveDistance_ = o.moveDistance_, catchFishCount_ = o.catchFishCount_;
        catchGoldFishCount_ = o.catchGoldFishCount_, catRescueCount_ = o.catRescueCount_;
    }

private:
    float moveDistance_ = 0;
    int catchFishCount_ = 0;
    int catchGoldFishCount_ = 0;
    int catRescueCount_ = 0;
};

}  // namespace Mewlark
