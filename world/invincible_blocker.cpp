#include "world/invincible_blocker.h"

#include "run/game_manager.h"

namespace Mewlark {

void InvincibleBlocker::Start() {
    GameManager_InGame* session = GameManager_InGame::instance;
    if (!session || handle_) return;
    session_ = platform::Weak<GameManager_InGame>(session);
    // Room for every blocker there is (and the session's own listener): the
    // pooled tiles' blockers start one by one as they are first shown, hours
    // into a run, and must not grow the listener list then.
    session->onPlayerInvincibleSet.Reserve(alive_ + 1);
    handle_ = session->onPlayerInvincibleSet.Subscribe([this](bool on) { OnInvincibleSet(on); });
}

void InvincibleBlocker::OnDestroy() { Unsubscribe(); }

void InvincibleBlocker::Unsubscribe() {
    // The session may go first when the scene is torn down.
    if (GameManager_InGame* session = session_.get()) session->onPlayerInvincibleSet.Unsubscribe(handle_);
    handle_ = 0;
    session_ = {};
}

}  // namespace Mewlark
