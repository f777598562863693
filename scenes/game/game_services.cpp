#include "scenes/game/game_services.h"

#include <chrono>
#include <memory>
#include <thread>

#include "lobby/ask_popup.h"
#include "lobby/loading_ui.h"
#include "online/backend_server_behaviour.h"
#include "online/ranking_manager.h"
#include "platform/base/log.h"
#include "platform/core/engine.h"
#include "platform/core/event.h"
#include "playerdata/player_data_run_services.h"
#include "run/run_services.h"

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
    EventSubscription ask(Quillon::BackendServerBehaviour::onRequestFederation, [s] {
        if (s->IsGuest() && s->backend() && s->backend()->GuestLogin("Guest Login").IsSuccess()) s->OnSuccessLogin();
        else s->JoinGuest();
    });
    // The session signs in on its worker thread; frames hand its answers over.
    auto start = std::chrono::steady_clock::now();
    Engine& e = Engine::Get();
    while (!Quillon::BackendServerBehaviour::IsInit()) {
        if (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() > waitSeconds) {
            Log::Warning("game: no one could be signed in; this run's results are not stored");
            auto memory = std::make_shared<MemoryRunServices>();
            memory->loadingTurnTo = TurnLoadingCover;
            RunServices::Install(memory);
            return false;
        }
        e.Frame(1.0 / 60.0);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    auto services = std::make_shared<PlayerDataRunServices>();
    services->loadingTurnTo = TurnLoadingCover;
    RunServices::Install(services);
    return true;
}

}  // namespace Mewlark::Scenes
