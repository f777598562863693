#pragma once
// The title panel and the sliding panels of the lobby screens.
//
// UIMove slides a panel off the screen to one side (moveDir) and back: shown
// means local offset 0, hidden the screen's height or width towards moveDir.
// A toggle always starts from the fully shown or fully hidden place, with an
// exponential ease-out.
//
// TitleUI bobs the logo and pulses the "touch" invitation for as long as it
// lives; MoveUI slides its panels.
#include <vector>

#include "platform/core/game_object.h"
#include "platform/ui/image.h"

namespace Mewlark {

class UIMove : public platform::Component {
public:
    enum class MoveTo { Up = 0, Down = 1, Left = 2, Right = 3 };

    UIMove() = default;
    UIMove(const UIMove&) = default;

    MoveTo moveDir = MoveTo::Up;

    void ToggleTo(bool to, float time);
    // The local offset of the hidden place.
    platform::Vector2 HiddenOffset() const;
    void Awake() override;

private:
    platform::Vector2 home_;
    bool homeKnown_ = false;
};

class TitleUI : public platform::Component {
public:
    TitleUI() = default;
    TitleUI(const TitleUI&) = default;

    platform::ui::Image* titleImg = nullptr;
    platform::ui::Image* touchImg = nullptr;
    std::vector<UIMove*> moveList;

    void Start() override;
    void MoveUI(bool to, float time);

    void RemapReferences(const platform::Remapper& m) override;
};

}  // namespace Mewlark
