#pragma once
// A signed-in guest with the badge store loaded and the community popups'
// templates registered; operator commands go to the same database.
#include <gtest/gtest.h>

#include "community/badge_manager.h"
#include "lobby/popup_manager.h"
#include "platform/ui/ui_factory.h"
#include "scenes/community/community_templates.h"
#include "scenes/popups/popup_templates.h"
#include "server/service.h"
#include "server/sqlite_storage.h"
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
    // Operator commands on the same database, as the service's console would.
    platform::Json Admin(const std::string& op, const platform::Json& body) {
        server::SqliteOptions o;
        o.path = dir_.path() + "/backend.db";
        server::ServiceConfig c;
        c.adminKey = "test-admin";
        auto service = server::Service::Create(server::OpenSqliteStorage(o), c);
        server::CallContext ctx;
        ctx.adminKey = "test-admin";
        server::Reply r = service->Handle(op, body.dump(), ctx);
        EXPECT_EQ(r.status, 200) << op << " " << r.body.dump();
        return r.body;
    }
};

}  // namespace testsupport
