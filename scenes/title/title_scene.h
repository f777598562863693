#pragma once
// Scene 0 until the lobby takes its place: a plain title with the player's
// best distance and fish, and a start button that starts a run the way the
// lobby does: the loading cover fades in, and the game scene, loading in the
// background since the title opened, activates once it is built and the
// cover is up. Leaving a run (the game scene lets scene 0 activate) comes
// back here.
//
//   Scenes::RegisterTitleScene();           // scene 0
//   Scenes::RegisterGameScene({...});       // scene 1
//   platform::SceneManager::LoadScene(0);
#include <memory>

#include "platform/core/game_object.h"
#include "platform/core/scene_manager.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"

namespace Mewlark {

class TitleSceneUI : public platform::Component {
public:
    TitleSceneUI() = default;
    TitleSceneUI(const TitleSceneUI&) = default;

    static constexpr const char* kQuitQuestion = "게임을 종료하시겠습니까?";

    platform::Transform* popupParent = nullptr;
    platform::ui::Text* maxRecord = nullptr;
    platform::ui::Text* fishText = nullptr;
    platform::ui::Text* goldFishText = nullptr;
    platform::ui::Button* startBtn = nullptr;

    // The pending load of the game scene.
    std::shared_ptr<platform::AsyncOperation> gameScene;
    bool isStarting() const { return starting_; }

    void Start() override;
    void Update() override;
    void OnStartGame();

    void RemapReferences(const platform::Remapper& m) override;

private:
    bool starting_ = false;
};

namespace Scenes {

// Registers the title's builder under scene index 0.
void RegisterTitleScene();
void BuildTitleScene();

}  // namespace Scenes
}  // namespace Mewlark
