#pragma once
// MissionPopup: the lobby's mission dialog. One mission group at a time: a
// tab per group in play (locked until reached), the group's missions as rows
// with their progress and a reward button, the group's prize picture, and an
// event-entry button that opens once the whole group is completed.
//
// Claims are written straight to the player's row and paid only once the
// service has accepted them. Claims are sent one after another, each built on
// the list the one before it stored, so two quick claims both stay stored.
//
// Hook for the web view (unwired: no page opens, the entry button comes
// back): showJoinEvent(gid, onMessage) opens the group's event-join page;
// every page message is handed to onMessage; the returned function hides it.
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "lobby/popup_base.h"
#include "platform/core/routine.h"
#include "platform/ui/image.h"
#include "platform/ui/scroll_rect.h"
#include "platform/ui/selectable.h"
#include "platform/ui/sprite.h"
#include "platform/ui/text.h"
#include "progression/mission_data.h"

namespace Mewlark {

class UIBadge;

class MissionPopupItem : public platform::Component {
public:
    MissionPopupItem() = default;
    MissionPopupItem(const MissionPopupItem&) = default;

    platform::ui::Text* missionDescription = nullptr;
    platform::ui::Text* missionProgress = nullptr;
    platform::ui::Text* rewardCount = nullptr;
    platform::ui::Button* rewardButton = nullptr;
    platform::ui::Image* rewardIcon = nullptr;
    platform::GameObject* completedIcon = nullptr;
    platform::ui::Image* background = nullptr;
    platform::ui::SpritePtr completeBackground;
    platform::ui::SpritePtr normalBackground;
    platform::Color completeColor = platform::Color::white();
    platform::Color normalColor = platform::Color::white();
    // Reward icons by kind (fish, gold fish, ticket).
    std::vector<platform::ui::SpritePtr> rewardSprites;
    std::vector<platform::Color> rewardColors;

    GlobalData::MissionData data;

    void Init(const GlobalData::MissionData& d);
    void UpdateUI();
    void OnClickReward();

    void RemapReferences(const platform::Remapper& m) override;

private:
    void ShowClaimed();
};

class MissionDifficultyButton : public platform::Component {
public:
    MissionDifficultyButton() = default;
    MissionDifficultyButton(const MissionDifficultyButton&) = default;

    platform::ui::Button* button = nullptr;
    platform::GameObject* lockIcon = nullptr;
    UIBadge* badge = nullptr;
    platform::GameObject* focus = nullptr;

    void Lock(bool lock);
    void SetIDX(int idx);
    void SetFocus(bool f);

    void RemapReferences(const platform::Remapper& m) override;
};

// Overlapping claims: each waits for the one before it to be answered.
class MissionRewardClaims {
public:
    using Done = std::function<void(bool accepted)>;
    // Adds mid to the stored claimed list; done(true) once the service stored it.
    static void Claim(int mid, Done done);
    static bool IsPending(int mid);
    static void HookReset();

private:
    struct Pending {
        int mid;
        Done done;
    };
    static void StartNext();
    static inline std::deque<Pending> queue_;
    static inline bool inFlight_ = false;
};

class MissionPopup : public PopupBase {
public:
    MEWLARK_POPUP_CLASS(MissionPopup)

    MissionPopup() = default;
    MissionPopup(const MissionPopup&) = default;

    MissionPopupItem* itemTemplate = nullptr;
    platform::ui::ScrollRect* scrollRect = nullptr;
    platform::GameObject* indicator = nullptr;
    std::vector<MissionDifficultyButton*> missionDifficultyButtons;
    platform::ui::Image* downloadTexture = nullptr;
    platform::ui::Button* joinEvent = nullptr;
    platform::GameObject* joinEventComplete = nullptr;
    // Shown when a group has no picture or it has not arrived yet.
    platform::GameObject* prizePlaceholder = nullptr;

    int currentIDX = 0;
    GlobalData::MissionGroupData missionGroupData;

    using MessageHandler = std::function<void(const std::string& message)>;
    static inline std::function<std::function<void()>(int gid, MessageHandler onMessage)> showJoinEvent;
    static inline std::map<std::string, platform::ui::SpritePtr> textureCache;

    void Open() override;
    void UpdateMissionItem(int missionGroupIDX);
    void OnClickDifficulty(int missionGroupIDX);
    void SetFocus(int missionGroupIdx);
    int GetOpeningMissionGroupIDX();
    void OnClickEventJoin();
    void OnWebViewCallback(const std::string& message);
    platform::Routine Download(std::string url);

    // The rows shown now, in order.
    std::vector<MissionPopupItem*> Rows() const;

    void RemapReferences(const platform::Remapper& m) override;

private:
    std::function<void()> hideWebView_;
    platform::RoutineHandle download_ = 0;
};

// Greys a control out (or back) over `seconds` of real time.
void GreyOut(platform::GameObject* go, bool grey, float seconds = 0.3f);

}  // namespace Mewlark
