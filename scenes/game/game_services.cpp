#include "scenes/game/game_services.h"

#include <chrono>
#include <memory>
#include <thread>

#include "lobby/ask_popup.h"
#include "lobby/loading_ui.h"
#include "embedded/backend_factory.h"
#include "online/backend_server_behaviour.h"
#include "online/ranking_manager.h"
#include "platform/base/log.h"
#include "platform/core/app.h"
#include "platform/core/engine.h"
#include "platform/core/event.h"
#include "playerdata/player_data_run_services.h"
#include "run/run_services.h"
#include "scenes/community/community_templates.h"
#include "scenes/popups/popup_templates.h"
#include "scenes/popups/settings_popup_templates.h"
#include "scenes/upgrade/upgrade_popup_scene.h"
#include "scenes/progression/mission_templates.h"

namespace Mewlark::Scenes {
using namespace platform;

namespace {
// The process-wide loading cover fades to `alpha` (0 off, 1 on).
void TurnLoadingCover(float alpha, std::function<void()> done) {
    if (LoadingUI* l = LoadingUI::GetInstance()) l->TurnTo(alpha > 0.5f, std::move(done));
    else if (done) done();
}
}  // namespace

bool StartGameServices(double waitSeconds) {
    // Every popup the scenes may open, windowed or headless.
    RegisterPopupTemplates();
    RegisterSettingsPopupTemplates();
    RegisterUpgradePopupTemplate();
    WireProgression();
    WireCommunity();
    if (!Quillon::BackendServerBehaviour::backendFactory) Quillon::BackendServerBehaviour::backendFactory = platform::CreateBackend;
    // The account-linking questions of the session are the ask popup's.
    Quillon::BackendServerBehaviour::askPopup = [](const std::string& message, std::function<void()> yes,
                                                   std::function<void()> no) {
        if (!AskPopup::ShowQuestion(message, std::move(yes), no) && no) no();
    };
    GameObject* session = GameObject::Create("BackendServer");
    auto* s = session->AddComponent<Quillon::BackendServerBehaviour>();
    session->AddComponent<Quillon::RankingManager>();
    // With no sign-in kept from an earlier run the session asks for one; until
    // the lobby offers the choices, the game goes on as this device's guest
    // (signing the kept guest in again, or making a new one).
    // A guest login that could not reach the service keeps the guest and is
    // tried again every second while the start waits.
    bool retryGuest = false;
    EventSubscription ask(Quillon::BackendServerBehaviour::onRequestFederation,
                          [s, &retryGuest] { retryGuest = !s->LoginKeptGuest(); });
    auto lastTry = std::chrono::steady_clock::now();
    // The session signs in on the backend's worker thread; frames hand its
    // answers over. Each frame waits for the calls it queued, so signing in
    // takes the same frames however slow the backend is.
    auto start = std::chrono::steady_clock::now();
    Engine& e = Engine::Get();
    while (!Quillon::BackendServerBehaviour::IsInit()) {
        if (App::quitRequested() ||
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() > waitSeconds) {
            Log::Warning("game: no one could be signed in; this run's results are not stored");
            auto memory = std::make_shared<MemoryRunServices>();
            memory->loadingTurnTo = TurnLoadingCover;
            RunServices::Install(memory);
            return false;
        }
        e.Frame(1.0 / 60.0);
        if (s->backend()) s->backend()->WaitForQueue();
        if (retryGuest) {
            // Offline: the guest login is tried again once a second.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            if (std::chrono::steady_clock::now() - lastTry > std::chrono::seconds(1)) {
                lastTry = std::chrono::steady_clock::now();
                retryGuest = !s->LoginKeptGuest() && !Quillon::BackendServerBehaviour::IsInit();
            }
        }
    }
    auto services = std::make_shared<PlayerDataRunServices>();
    services->loadingTurnTo = TurnLoadingCover;
    RunServices::Install(services);
    return true;
}

}  // namespace Mewlark::Scenes
