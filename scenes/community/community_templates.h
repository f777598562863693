#pragma once
// The ranking and notice popups' templates ("Popup/RankingPopup",
// "Popup/NoticePopup") with the cat-rescue ones (rescue_templates.h), and WireCommunity: the analytics records, the
// analytics and push SDK (its device token is the one the session registers
// for pushes) and the popups' templates. Call once after the engine starts.
#include "scenes/community/rescue_templates.h"

namespace platform {
class GameObject;
}

namespace Mewlark::Scenes {

void WireCommunity();
void RegisterCommunityTemplates();
void BuildRankingPopup(platform::GameObject* root);
void BuildNoticePopup(platform::GameObject* root);

}  // namespace Mewlark::Scenes
