#pragma once
// A signed-in guest with the badge store loaded and the community popups'
// templates registered; operator commands go to the same database.
#include <gtest/gtest.h>

#include "community/badge_manager.h"
#include "lobby/popup_manager.h"
#include "platform/ui/ui_factory.h"
#include "scenes/community/community_templates.h"
#include "scenes/popups/popup_templates.h"
#include "tests/online/session_fixture.h"

namespace testsupport {

class CommunityTest : public SessionTest {
protected:
    Session* s = nullptr;
    platform::ui::Canvas* canvas = nullptr;

    void SignIn() {
        Mewlark::Scenes::RegisterPopupTemplates();
        Mewlark::Scenes::RegisterCommunityTemplates();
        Mewlark::BadgeManager::RegisterAtStartup();
        s = GuestSession();
        h_.Frames(2);
        canvas = platform::ui::CreateCanvas("Popups", 10);
        Mewlark::PopupManager::GetInstance()->InitPopupParent(canvas->transform());
    }
};

}  // namespace testsupport
