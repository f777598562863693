// The popup framework: opening by class name, stacking and closing, the ask
// popup's callbacks, the queue, missing templates, the loading cover.
#include <gtest/gtest.h>

#include "lobby/ask_popup.h"
#include "lobby/loading_ui.h"
#include "lobby/popup_manager.h"
#include "platform/base/log.h"
#include "platform/core/resources.h"
#include "platform/core/screen.h"
#include "platform/core/test_harness.h"
#include "platform/input/input.h"
#include "platform/ui/draw_list.h"
#include "platform/ui/ui_factory.h"
#include "scenes/popups/popup_look.h"
#include "scenes/popups/popup_templates.h"

namespace Mewlark {
namespace {

using namespace platform::ui;
using platform::GameObject;
using platform::Weak;

// A sequence popup with a counter, used by the queue tests and as a component that does not match
// the name it is opened by.
class TestSequencePopup : public BasePopupSequence {
public:
    MEWLARK_POPUP_CLASS(TestSequencePopup)
    int inits = 0;
};

// The component is added first because the frame builder needs it to wire the popup to its parts.
void BuildTestSequencePopup(GameObject* root) {
    auto* p = root->AddComponent<TestSequencePopup>();
    Scenes::BuildPopupFrame(root, p, {500, 400}, "테스트");
}

// What a scene does with the back key.
struct BackKeyHandler : platform::Component {
    void Update() override {
        if (platform::Input::GetKeyDown(platform::KeyCode::Escape)) PopupManager::GetInstance()->CloseAnyPopup();
    }
};

// Builds a canvas with a popup container and hands it to the shared manager. The tests then open
// popups through the manager and look at the container's children.
class PopupTest : public ::testing::Test {
protected:
    PopupTest() {
        // The screen size is set before the canvas is made, so that a full-screen backdrop
        // measures 720 by 1280 as the drawing test expects.
        platform::Screen::width = 720;
        platform::Screen::height = 1280;
        platform::Input::Install();
        // The template registry outlives a single test. Clearing it first means that what a test
        // finds was registered here or by the test itself.
        platform::Resources::ClearTemplates();
        Scenes::RegisterPopupTemplates();
        platform::Resources::RegisterTemplate("Popup/TestSequencePopup", BuildTestSequencePopup);
        canvas = CreateCanvas("Canvas");
        GameObject* parent = CreateUIObject("PopupParent", canvas->transform());
        // The container fills the canvas, so a popup stretched inside it covers the whole screen.
        RectTransform::Of(parent)->Stretch();
        container = parent->transform();
        manager = PopupManager::GetInstance();
        // This also starts loading the templates in the background, which some tests below have to
        // wait for or get ahead of.
        manager->InitPopupParent(container);
    }
    // A closed popup stays in the container as an inactive child until it is destroyed, so the
    // active ones are counted here and not the children.
    int OpenCount() const {
        int n = 0;
        for (auto* c : container->children()) n += c->gameObject()->activeSelf() ? 1 : 0;
        return n;
    }
    // The key goes down for one frame and up in the next. Without the release a second call would
    // not register as a new press.
    void PressBack() {
        platform::Input::FeedKey(platform::KeyCode::Escape, true);
        h.Frame();
        platform::Input::FeedKey(platform::KeyCode::Escape, false);
        h.Frame();
    }
    // Looks the button up by its path below the popup's root; a path that does not exist gives
    // null.
    static Button* ButtonIn(PopupBase* p, const char* path) {
        platform::Transform* t = p->transform()->Find(path);
        return t ? t->gameObject()->GetComponent<Button>() : nullptr;
    }

    // As a member the harness is ready before the constructor body runs, which already creates
    // objects in it. The pointers below it own nothing.
    platform::TestHarness h;
    Canvas* canvas = nullptr;
    platform::Transform* container = nullptr;
    PopupManager* manager = nullptr;
};

TEST_F(PopupTest, TwoInstancesOfOneClassCloseNewestFirst) {
    std::vector<std::string> closed;
    AskPopup* a = manager->OpenPopup<AskPopup>();
    ASSERT_NE(a, nullptr);
    a->Init("A", [&] { closed.push_back("A"); });
    AskPopup* b = manager->OpenPopup<AskPopup>();
    ASSERT_NE(b, nullptr);
    b->Init("B", [&] { closed.push_back("B"); });
    EXPECT_NE(a, b);
    EXPECT_EQ(container->GetChild(1)->gameObject(), b->gameObject());  // drawn on top
    EXPECT_TRUE(manager->CloseAnyPopup());
    EXPECT_EQ(closed, (std::vector<std::string>{"B"}));
    EXPECT_TRUE(manager->CloseAnyPopup());
    EXPECT_EQ(closed, (std::vector<std::string>{"B", "A"}));
    // With nothing left open the call reports false, so a caller can tell that the back key was
    // not used up.
    EXPECT_FALSE(manager->CloseAnyPopup());
    EXPECT_EQ(container->childCount(), 2);  // closed, not yet destroyed
}

// One row of the table: which form of the popup to open, how to dismiss it and how often each
// callback must have run.
struct Dismissal {
    const char* name;
    bool yesNo;
    bool withCallback;
    enum { YesButton, NoButton, OkButton, BackKey } action;
    int expectYes, expectNo;
};

TEST_F(PopupTest, AskPopupRunsExactlyTheCallbackOfHowItWasDismissed) {
    const Dismissal cases[] = {
        {"yes button", true, true, Dismissal::YesButton, 1, 0},
        {"no button", true, true, Dismissal::NoButton, 0, 1},
        {"back key on yes/no", true, true, Dismissal::BackKey, 0, 1},
        {"ok button", false, true, Dismissal::OkButton, 0, 1},
        {"back key on ok", false, true, Dismissal::BackKey, 0, 1},
        {"ok without callback", false, false, Dismissal::OkButton, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own handler and destroys it afterwards. Handlers left over from
        // earlier cases would each react to the key, so one press could close several popups.
        GameObject* backKey = GameObject::Create("BackKey");
        backKey->AddComponent<BackKeyHandler>();
        int yes = 0, no = 0;
        AskPopup* p = manager->OpenPopup<AskPopup>();
        ASSERT_NE(p, nullptr);
        // The OK form has a single callback, which is counted under no; that is why its rows
        // expect 0 and 1. The last row passes an empty function, which has to be skipped, because
        // calling one throws.
        if (c.yesNo)
            p->Init("게임을 종료하시겠습니까?", [&] { ++yes; }, [&] { ++no; });
        else if (c.withCallback)
            p->Init("물고기가 부족합니다.", [&] { ++no; });
        else
            p->Init("물고기가 부족합니다.", std::function<void()>{});
        EXPECT_EQ(p->yesNoObj->activeSelf(), c.yesNo);
        EXPECT_EQ(p->okObj->activeSelf(), !c.yesNo);
        EXPECT_EQ(p->text->text, c.yesNo ? "게임을 종료하시겠습니까?" : "물고기가 부족합니다.");
        h.Frame();
        switch (c.action) {
            case Dismissal::YesButton: EventSystem::ClickObject(ButtonIn(p, "Panel/YesNo/Yes")->gameObject()); break;
            case Dismissal::NoButton: EventSystem::ClickObject(ButtonIn(p, "Panel/YesNo/No")->gameObject()); break;
            case Dismissal::OkButton: EventSystem::ClickObject(ButtonIn(p, "Panel/Ok/OkButton")->gameObject()); break;
            case Dismissal::BackKey: PressBack(); break;
        }
        EXPECT_FALSE(p->gameObject()->activeSelf());
        EXPECT_EQ(yes, c.expectYes);
        EXPECT_EQ(no, c.expectNo);
        // Closing again (another back key, code) runs nothing more.
        p->Close();
        // Here nothing is open any more, so neither the second close nor the key may run a
        // callback twice.
        PressBack();
        EXPECT_EQ(yes, c.expectYes);
        EXPECT_EQ(no, c.expectNo);
        platform::Destroy(backKey);
        // Closed popups go after two seconds, so this wait empties the container before the next
        // case. The check after the loop relies on it.
        h.Seconds(2.5);
    }
    EXPECT_EQ(container->childCount(), 0);
}

TEST_F(PopupTest, ClosedPopupIsDestroyedTwoSecondsLaterEvenIfReopened) {
    AskPopup* first = manager->OpenPopup<AskPopup>();
    // The weak reference turns null when the object is destroyed. The plain pointer could not be
    // asked about that.
    Weak<GameObject> firstObj(first->gameObject());
    h.Seconds(0.5);
    first->Close();
    h.Seconds(1.0);
    AskPopup* second = manager->OpenPopup<AskPopup>();
    // Opening again makes a new instance and does not revive the closed one, so the pending
    // destruction affects the first popup alone. It was closed 1 s earlier and has 1 s left.
    EXPECT_NE(second, first);
    Weak<GameObject> secondObj(second->gameObject());
    h.Seconds(0.95);  // 1.95 s after the close
    EXPECT_TRUE(firstObj.get());
    EXPECT_FALSE(firstObj->activeSelf());
    h.Seconds(0.1);
    EXPECT_FALSE(firstObj.get());
    EXPECT_TRUE(secondObj.get());
    EXPECT_TRUE(secondObj->activeSelf());
    // Destroy() removes a popup at the end of the frame.
    second->Destroy();
    h.Frame();
    EXPECT_FALSE(secondObj.get());
}

TEST_F(PopupTest, QueueDropsFailedConditionsAndChainsSequences) {
    // Starting an empty queue is allowed and opens nothing.
    manager->StartQueuePopup();  // empty: nothing
    EXPECT_EQ(container->childCount(), 0);

    std::vector<std::string> inits;
    bool gateB = true;
    manager->EnqueueOpenPopup<TestSequencePopup>([&](BasePopupSequence*) { inits.push_back("A"); }, [] { return false; });
    manager->EnqueueOpenPopup<TestSequencePopup>(
        [&](BasePopupSequence* p) {
            inits.push_back("B");
            static_cast<TestSequencePopup*>(p)->inits++;
        },
        [&] { return gateB; });
    // Queued with neither a set-up function nor a condition, so it opens whenever its turn comes.
    manager->EnqueueOpenPopup<AskPopup>();
    manager->EnqueueOpenPopup<TestSequencePopup>([&](BasePopupSequence*) { inits.push_back("D"); });

    manager->StartQueuePopup();
    EXPECT_EQ(inits, (std::vector<std::string>{"B"}));  // A was dropped
    // Starting the queue opens one popup, not the whole list; the rest wait for it to close.
    ASSERT_EQ(OpenCount(), 1);
    auto* b = container->GetChild(0)->gameObject()->GetComponent<TestSequencePopup>();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->inits, 1);
    // Closing the sequence popup opens the next entry: the ask popup.
    b->Close();
    ASSERT_EQ(OpenCount(), 1);
    // The closed popup B is still child 0, inactive, so the ask popup is child 1.
    AskPopup* ask = container->GetChild(1)->gameObject()->GetComponent<AskPopup>();
    ASSERT_NE(ask, nullptr);
    // The ask popup is no sequence: closing it stops the chain.
    ask->Close();
    EXPECT_EQ(OpenCount(), 0);
    // D is still waiting. The queue keeps its entries when the chain stops, and starting it again
    // goes on from there.
    EXPECT_EQ(manager->queueOpenPopup.size(), 1u);
    manager->StartQueuePopup();
    EXPECT_EQ(inits, (std::vector<std::string>{"B", "D"}));
    EXPECT_TRUE(manager->queueOpenPopup.empty());
}

TEST_F(PopupTest, MissingTemplateOpensNothingAndIsRetriedLater) {
    h.Frames(2);  // the start-up preloads of popups this test does not have are done
    // The log's count runs on from earlier messages, so the checks compare with this starting
    // value.
    long errors = platform::Log::Count(platform::LogLevel::Error);
    EXPECT_EQ(manager->OpenPopup("WhyDonatePopup"), nullptr);
    EXPECT_EQ(platform::Log::Count(platform::LogLevel::Error), errors + 1);
    // The message names the full resource path, which tells the reader which template to add.
    EXPECT_NE(platform::Log::LastMessage(platform::LogLevel::Error).find("Popup/WhyDonatePopup"), std::string::npos);
    EXPECT_EQ(container->childCount(), 0);

    // A preload that fails stores nothing; once the resource exists, opening loads it.
    manager->LoadTemplateAsync("LatePopup");
    h.Frames(3);
    EXPECT_FALSE(manager->HasTemplate("LatePopup"));
    EXPECT_EQ(platform::Log::Count(platform::LogLevel::Error), errors + 2);
    platform::Resources::RegisterTemplate("Popup/LatePopup", [](GameObject* root) {
        auto* p = root->AddComponent<TestSequencePopup>();
        Scenes::BuildPopupFrame(root, p, {400, 300});
    });
    // The template's component is a TestSequencePopup, not a "LatePopup".
    EXPECT_EQ(manager->OpenPopup("LatePopup"), nullptr);
    EXPECT_TRUE(manager->HasTemplate("LatePopup"));
    EXPECT_EQ(container->childCount(), 0);
}

TEST_F(PopupTest, OpeningDuringThePreloadKeepsOneTemplate) {
    // The fixture's InitPopupParent started the preloads this frame.
    EXPECT_TRUE(manager->isInit);
    // The background load has not delivered yet, so the open below must fetch the template itself
    // and not wait.
    EXPECT_FALSE(manager->HasTemplate("AskPopup"));
    std::vector<std::string> shown;
    platform::EventSubscription sub(PopupManager::onShowPopup, [&](const std::string& s) { shown.push_back(s); });
    AskPopup* p = manager->OpenPopup<AskPopup>();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(shown, (std::vector<std::string>{"AskPopup"}));
    EXPECT_EQ(platform::Log::LastMessage(platform::LogLevel::Info), "OpenPopup AskPopup end");
    // Remembers the template fetched by the open. When the background load finishes during the
    // next frames it must keep this one, and comparing the two pointers shows that.
    GameObject* tpl = manager->popupTemplateList["AskPopup"].get();
    h.Frames(5);
    EXPECT_EQ(manager->popupTemplateList["AskPopup"].get(), tpl);
    // A second scene's container takes over; the preload is not repeated.
    GameObject* other = CreateUIObject("OtherParent", canvas->transform());
    // Later popups go under the container given last, while the manager and its templates carry
    // on.
    manager->InitPopupParent(other->transform());
    EXPECT_EQ(manager->OpenPopup<AskPopup>()->transform()->parent(), other->transform());
}

TEST_F(PopupTest, ManagerIsOneObjectThatSurvivesScenes) {
    EXPECT_EQ(PopupManager::GetInstance(), manager);
    EXPECT_EQ(manager->gameObject()->name, "PopupManager");
    // Scene -1 means that the object belongs to no loaded scene, so unloading one does not take it
    // along.
    EXPECT_EQ(manager->gameObject()->scene(), -1);
    GameObject* second = GameObject::Create("Another");
    // A second manager gives way to the first: after a frame its whole object is gone, not just
    // the component.
    second->AddComponent<PopupManager>();
    h.Frame();
    EXPECT_EQ(GameObject::Find("Another"), nullptr);
    EXPECT_EQ(PopupManager::GetInstance(), manager);
}

TEST_F(PopupTest, OpenPopupDimsTheScreenAndTakesThePresses) {
    int behind = 0;
    Button* sceneButton = CreateButton(canvas->transform(), "SceneButton", "시작");
    sceneButton->transform()->SetAsFirstSibling();  // under the popup container
    sceneButton->onClick.AddListener([&] { ++behind; });
    AskPopup* p = manager->OpenPopup<AskPopup>();
    p->Init("광고가 준비되지 않았습니다.", std::function<void()>{});
    h.Seconds(0.5);  // pop-in done
    // This point lies well below the middle of the screen, clear of the panel, so the press lands
    // on the dimmed backdrop.
    EventSystem::Click({360, 640 - 400});  // on the backdrop, over the scene button's column
    // Even a click aimed at the button itself must not get through while the popup covers it.
    EventSystem::ClickObject(sceneButton->gameObject());
    EXPECT_EQ(behind, 0);
    EXPECT_TRUE(p->gameObject()->activeSelf());  // the backdrop does not close it

    // Brings the layout up to date first, since the draw list is checked for exact corner
    // positions.
    Canvas::ForceUpdateCanvases();
    DrawBuilder b;
    BuildDrawList(b);
    bool dim = false, message = false;
    for (auto& c : b.commands) {
        // The backdrop must reach from one corner of the screen to the opposite one and be more
        // than half opaque.
        if (c.source == p->backdrop && c.corners[0] == platform::Vector2{0, 0} && c.corners[2] == platform::Vector2{720, 1280} &&
            c.color.a > 0.5f)
            dim = true;
        if (c.kind == DrawCommand::Kind::Text && c.text == "광고가 준비되지 않았습니다.") message = true;
    }
    EXPECT_TRUE(dim);
    EXPECT_TRUE(message);
    // The pop-in has to end at exactly full size, not close to it.
    EXPECT_EQ(p->panel->transform()->localScale().x, 1.f);
}

TEST_F(PopupTest, LoadingCoverFadesInAndOutOnTime) {
    LoadingUI* l = LoadingUI::GetInstance();
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(LoadingUI::GetInstance(), l);
    EXPECT_EQ(l->gameObject()->scene(), -1);
    EXPECT_FALSE(l->gameObject()->activeSelf());

    // Durations are measured in frames, since the harness advances by frames.
    long long start = platform::Time::frameCount;
    // A frame count is never negative, so -1 can stand for not called yet.
    long long upAt = -1;
    l->TurnTo(true, [&] { upAt = platform::Time::frameCount; });
    EXPECT_TRUE(l->gameObject()->activeSelf());
    // Turning on activates the object at once but starts fully transparent, so the cover does not
    // flash up.
    EXPECT_EQ(l->cg->alpha, 0);
    ASSERT_TRUE(h.FramesUntil([&] { return upAt >= 0; }, 60));
    // onEnd with the graphic's fade: 0.1 s delay + 0.2 s.
    EXPECT_NEAR(static_cast<double>(upAt - start), 18, 1);
    // The callback comes slightly before the group's own fade is done; the next three frames
    // complete it.
    EXPECT_LT(l->cg->alpha, 1);
    h.Frames(3);
    EXPECT_EQ(l->cg->alpha, 1);
    EXPECT_EQ(l->tmp->alpha(), 1);

    start = platform::Time::frameCount;
    long long downAt = -1;
    bool activeAtEnd = true;
    l->TurnTo(false, [&] {
        downAt = platform::Time::frameCount;
        // The state is taken inside the callback, because by the time the wait below returns the
        // cover is already hidden.
        activeAtEnd = l->gameObject()->activeSelf();
    });
    // The fade-out has a delay too, so the cover is still opaque right after the call.
    EXPECT_EQ(l->cg->alpha, 1);
    ASSERT_TRUE(h.FramesUntil([&] { return downAt >= 0; }, 60));
    // 0.43 s times 60 is 25.8, so about 26 frames.
    EXPECT_NEAR(static_cast<double>(downAt - start), 26, 1);  // 0.1 s + 0.33 s
    EXPECT_TRUE(activeAtEnd);  // onEnd first, then the cover hides
    EXPECT_FALSE(l->gameObject()->activeSelf());
    EXPECT_EQ(l->sg->alpha(), 0);

    // Turning it on again before an earlier fade-out ends keeps it up.
    l->TurnTo(false);
    // Five frames are about 0.08 s, so the fade-out is still in its delay when the cover is turned
    // on again.
    h.Frames(5);
    l->TurnTo(true);
    // A full second is longer than the 0.43 s the abandoned fade-out would have taken, so a hide
    // left over from it would show up here.
    h.Seconds(1);
    EXPECT_TRUE(l->gameObject()->activeSelf());
    EXPECT_EQ(l->cg->alpha, 1);
}

}  // namespace
}  // namespace Mewlark
