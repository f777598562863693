#pragma once
// Base of the parts of a tile that stop the cat (trees, stones and rocks,
// dragons): from their first activation they follow the session's
// invincibility, turning their collider into a trigger while the cat is
// invincible (the cat then runs through and breaks them) and back to solid.
#include "platform/core/event.h"
#include "platform/core/game_object.h"
#include "platform/core/object.h"

namespace Mewlark {

class GameManager_InGame;

class InvincibleBlocker : public platform::Component {
public:
    InvincibleBlocker() { ++alive_; }
    // A copy is not subscribed; it subscribes at its own Start.
    InvincibleBlocker(const InvincibleBlocker& o) : platform::Component(o) { ++alive_; }
    ~InvincibleBlocker() override { --alive_; }

    void Start() override;
    void OnDestroy() override;

protected:
    virtual void OnInvincibleSet(bool invincible) = 0;

private:
    void Unsubscribe();
    platform::Weak<GameManager_InGame> session_;
    platform::EventHandle handle_ = 0;
    // Blockers that exist (pooled ones included, shown or not).
    static inline size_t alive_ = 0;
};

}  // namespace Mewlark
