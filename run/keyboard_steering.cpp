#include "run/keyboard_steering.h"

#include "platform/input/input.h"
#include "run/player_controller.h"

namespace Mewlark {
using platform::Input;
using platform::KeyCode;

void KeyboardSteering::Update() {
    if (!player) return;
    bool left = Input::GetKey(KeyCode::LeftArrow) || Input::GetKey(KeyCode::A);
    bool right = Input::GetKey(KeyCode::RightArrow) || Input::GetKey(KeyCode::D);
    // Only changes are passed on, so on-screen buttons held at the same time keep working.
    if (left != left_) player->OnPressCheckLeft(left);
    if (right != right_) player->OnPressCheckRight(right);
    left_ = left;
    right_ = right;
    if (Input::GetKeyDown(KeyCode::Space) || Input::GetKeyDown(KeyCode::UpArrow) || Input::GetKeyDown(KeyCode::W))
        player->OnJumpTrigger();
}

}  // namespace Mewlark
