#pragma once
// NewRecordUI: the panel shown at a game over that beat the best distance.
// The score counts up from 0 over one second ("1,234m"); only then does its
// close button appear. Closing runs the close action once (the HUD opens the
// game-over panel with it).
#include <functional>

#include "platform/core/game_object.h"
#include "platform/ui/text.h"

namespace Mewlark {

class NewRecordUI : public platform::Component {
public:
    NewRecordUI() = default;
    NewRecordUI(const NewRecordUI&) = default;

    static constexpr float kCountSeconds = 1.f;

    platform::ui::Text* scoreText = nullptr;
    platform::GameObject* closeBtn = nullptr;
    std::function<void()> closeCallback;

    // score: whole metres.
    void Open(int score, std::function<void()> callback);
    void Close();

    void RemapReferences(const platform::Remapper& m) override;
};

}  // namespace Mewlark
