#pragma once
// The loading cover's animated graphic: a paw that hops and sways, with three
// dots after the loading text cycling, in real time (it plays while the game
// is paused or slowed).
#include "platform/core/game_object.h"
#include "platform/ui/text.h"

namespace Mewlark::Scenes {

class LoadingSpinner : public platform::Component {
public:
    LoadingSpinner() = default;
    LoadingSpinner(const LoadingSpinner&) = default;

    platform::ui::Text* label = nullptr;
    std::string baseText;

    void OnEnable() override;
    void Update() override;
    void RemapReferences(const platform::Remapper& m) override { m.Remap(label); }

private:
    double start_ = 0;
};

}  // namespace Mewlark::Scenes
