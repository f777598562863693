// The settings popups without a server: the terms and the legal pages, the
// option popup's controls (steering, sensitivities, the tilt test ball, the
// jump button's place, sound switches, intro, account linking), the value
// sliders of the tuning panel, and the nickname checks made before asking
// the server.
#include <gtest/gtest.h>

#include <memory>

#include "lobby/agreement_popup.h"
#include "lobby/federation_popup.h"
#include "lobby/nick_name_popup.h"
#include "lobby/nickname_rule.h"
#include "lobby/option_popup.h"
#include "lobby/terms_popup.h"
#include "platform/audio/audio_source.h"
#include "platform/core/app.h"
#include "platform/core/prefs.h"
#include "platform/core/time.h"
#include "platform/ui/event_system.h"
#include "playerdata/player_data.h"
#include "playerdata/player_data_run_services.h"
#include "playerdata/player_settings.h"
#include "run/run_services.h"
#include "run/sound_manager.h"
#include "runui/debug_popup.h"
#include "runui/slider_keys.h"
#include "runui/value_slider.h"
#include "tests/lobby/settings/settings_fixture.h"

namespace Mewlark {
namespace {

using namespace platform::ui;
using platform::Input;
using platform::KeyCode;
using platform::Prefs;
using CT = PlayerSettings::ControlType;

class SettingsTest : public Testing::SettingsPopupTest {
protected:
    // A mouse click at the centre of a rectangle, through the input layer.
    void Tap(RectTransform* rt) {
        platform::Vector3 c[4];
        rt->GetWorldCorners(c);
        // Corners 0 and 2 are diagonally opposite, so their average is the centre.
        Input::FeedPointer({(c[0].x + c[2].x) / 2, (c[0].y + c[2].y) / 2});
        Input::FeedMouseButton(0, true);
        h.Frame();
        Input::FeedMouseButton(0, false);
        h.Frame();
    }
};

// ---------------------------------------------------------------- nickname

TEST(NicknameRule, LettersDigitsAndKoreanOnlyOverTheWholeText) {
    // Whole syllables and lone consonants pass, while lone vowels, full-width letters, emoji and
    // broken UTF-8 do not. The blank in front and the newline at the end must count as part of the
    // text and not be trimmed away.
    struct Case {
        const char* text;
        bool ok;
    } cases[] = {
        {"Neko1", true},          {"고양이", true},      {"냥냥Cat99", true},  {"ㄱㅎ", true},
        {"A", true},              {"", false},          {"neko_1", false},     {"ne ko", false},
        {" neko", false},         {"neko\n", false},    {"#Guest3#", false},  {"ㅏㅓ", false},
        {"ｎｅｋｏ", false},      {"😺cat", false},     {"\xff\xfe", false},   {"cat\xe3\x81", false},
        {"abc\0def", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string_view text = c.text;
        // A const char* ends at the first zero byte, so the last row arrives here as "abc". It is
        // rebuilt with its length of 7 to put the zero byte in front of the rule; no other row is
        // "abc".
        if (text == "abc") text = std::string_view("abc\0def", 7);
        EXPECT_EQ(MatchesNicknameRule(text), c.ok);
        EXPECT_EQ(NickNamePopup::ValidateString(std::string(text)), c.ok);
    }
}

TEST_F(SettingsTest, ANicknameOverTwentyCharactersIsWarnedWhileTyping) {
    auto* p = Open<NickNamePopup>();
    ASSERT_NE(p->inputField, nullptr);
    EXPECT_EQ(p->warningText->text, "");
    // 14 Korean syllables and 7 ASCII characters make 21 characters but 49 bytes in UTF-8, so a
    // limit counted in bytes would give other results here and for the 20 below.
    ASSERT_TRUE(p->inputField->Type("가나다라마바사아자차카타파하ABCDE12"));  // 21 characters
    EXPECT_EQ(p->nickName, "가나다라마바사아자차카타파하ABCDE12");
    EXPECT_EQ(p->warningText->text, NickNamePopup::kTooLong);
    p->inputField->Backspace();  // back to 20: the warning stays
    EXPECT_EQ(platform::ui::Utf8Length(p->nickName), 20u);
    EXPECT_EQ(p->warningText->text, NickNamePopup::kTooLong);

    // The first popup keeps its warning, so the text of exactly 20 needs a popup that has not
    // warned yet.
    auto* fresh = Open<NickNamePopup>();
    fresh->inputField->Type("가나다라마바사아자차카타파하ABCDE1");  // exactly 20
    EXPECT_EQ(fresh->warningText->text, "");
}

TEST_F(SettingsTest, SpecialCharactersAndInnerBlanksAreRefusedBeforeAskingTheServer) {
    // The third text is nothing but blanks; it gets the same warning as a forbidden character.
    for (const char* text : {"ne_ko", "ne ko", "   ", "neko!"}) {
        SCOPED_TRACE(text);
        auto* p = Open<NickNamePopup>();
        p->inputField->Type(text);
        // The check comes first in OnClickOK: a refused name sets the warning and leaves the popup
        // open for another try.
        p->OnClickOK();
        EXPECT_EQ(p->warningText->text, NickNamePopup::kBadCharacters);
        EXPECT_TRUE(p->gameObject()->activeSelf());
        p->Close();
    }
}

TEST_F(SettingsTest, TheBackKeyOnTheNicknamePopupStillCompletesIt) {
    auto* p = Open<NickNamePopup>();
    int completed = 0;
    p->onCompleted = [&] { ++completed; };
    // CloseAnyPopup is the path the back key takes. Closing this way must still run onCompleted,
    // and just once, or whoever waits for the popup would not go on.
    EXPECT_TRUE(PopupManager::GetInstance()->CloseAnyPopup());
    EXPECT_FALSE(p->gameObject()->activeSelf());
    EXPECT_EQ(completed, 1);
}

// ---------------------------------------------------------------- terms

TEST_F(SettingsTest, StartNeedsBothRequiredAgreements) {
    // Stored is true just where service and privacy both are. The two advertising choices vary
    // freely: the second row accepts one of them, and the last row shows that both together do not
    // make up for the required pair.
    struct Case {
        bool service, privacy, ad, night;
        bool stored;
    } cases[] = {
        {true, true, false, false, true},  {true, true, true, false, true}, {true, false, true, true, false},
        {false, true, false, false, false}, {false, false, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.service << c.privacy << c.ad << c.night);
        // An accepted row leaves its agreements in Prefs, which would make the HasKey checks of a
        // refused row fail.
        Prefs::DeleteAll();
        PlayerData::changeValueFlag.clear();
        auto* p = Open<TermsPopup>();
        int next = 0;
        p->next = [&] { ++next; };
        // Service is clicked on in every row and clicked off again where the row wants it off, so
        // a withdrawn agreement is tested as well as one that was never given.
        p->termsService->Click();
        if (!c.service) p->termsService->Click();
        if (c.privacy) p->termsPrivacy->Click();
        if (c.ad) p->termsAD->Click();
        if (c.night) p->termsNightAD->Click();
        ASSERT_NE(Find<Button>(p, "Panel/Start"), nullptr);
        Find<Button>(p, "Panel/Start")->Press();
        h.Frame();
        if (!c.stored) {
            AskPopup* msg = Top<AskPopup>();
            ASSERT_NE(msg, nullptr);
            EXPECT_EQ(msg->text->text, TermsPopup::kRequired);
            EXPECT_FALSE(Prefs::HasKey("TermsService"));
            // A refusal stores nothing at all, not even an optional agreement that was ticked.
            EXPECT_FALSE(Prefs::HasKey("TermsAD"));
            msg->Close();
            // An accepted popup is gone after about 0.6 seconds, so a full second is long enough
            // to show that a refused one has no delayed close pending.
            h.Seconds(1);
            EXPECT_TRUE(p->gameObject()->activeSelf());
            EXPECT_EQ(next, 0);
            p->GoClose();
            continue;
        }
        EXPECT_TRUE(PlayerData::TermsService());
        EXPECT_TRUE(PlayerData::TermsPrivacy());
        EXPECT_EQ(PlayerData::TermsAD(), c.ad);
        EXPECT_EQ(PlayerData::TermsNightAD(), c.night);
        // The default of -1 tells a stored refusal, which is 0, from a key that was not written.
        EXPECT_EQ(Prefs::GetInt("TermsAD", -1), c.ad ? 1 : 0);
        // Half a second later it closes and the queue goes on, once.
        h.Seconds(0.4);
        EXPECT_TRUE(p->gameObject()->activeSelf());
        // The checks at 0.4 and 0.6 seconds stand about a tenth on either side of the half second,
        // which leaves room for the frame already run after the press.
        h.Seconds(0.2);
        EXPECT_FALSE(p->gameObject()->activeSelf());
        EXPECT_EQ(next, 1);
    }
}

TEST_F(SettingsTest, AgreeingToAllStoresEveryAgreementAndLocksTheToggles) {
    auto* p = Open<TermsPopup>();
    // This button does the work of Start as well: the agreements are stored and the popup closes
    // without Start being pressed.
    Find<Button>(p, "Panel/AllAgreement")->Press();
    for (Toggle* t : {p->termsService, p->termsPrivacy, p->termsAD, p->termsNightAD}) {
        EXPECT_TRUE(t->isOn());
        EXPECT_FALSE(t->Click());  // no longer interactable
    }
    EXPECT_TRUE(PlayerData::TermsService() && PlayerData::TermsPrivacy() && PlayerData::TermsAD() &&
                PlayerData::TermsNightAD());
    h.Seconds(0.6);
    EXPECT_FALSE(p->gameObject()->activeSelf());
}

TEST_F(SettingsTest, TheBackKeyLeavesTheTermsPopupOpenAndOffersNoQuit) {
    auto* p = Open<TermsPopup>();
    // What the lobby does with the back key: a popup was "closed", so no quit prompt.
    EXPECT_TRUE(PopupManager::GetInstance()->CloseAnyPopup());
    EXPECT_TRUE(p->gameObject()->activeSelf());
    EXPECT_EQ(OpenCount(), 1);
    h.Seconds(3);  // and it is not destroyed later either
    EXPECT_EQ(Top<TermsPopup>(), p);
}

TEST_F(SettingsTest, TheTermsLinksOpenOurOwnPages) {
    auto* p = Open<TermsPopup>();
    struct Case {
        int index;
        const char* title;
        const char* words;
    } cases[] = {{0, "이용약관", "서비스 이용약관"}, {1, "개인정보 처리방침", "개인정보 처리방침"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        // Index 0 is the terms of service and 1 the privacy page; other numbers are covered after
        // the loop.
        p->OnClickTerms(c.index);
        auto* page = Top<AgreementPopup>();
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->pageTitle->text, c.title);
        EXPECT_NE(page->pageText->text.find(c.words), std::string::npos);
        // The fixture cleared the config, so there is no host to put in front and the url is the
        // bare path. That is also why the browser button is hidden.
        EXPECT_EQ(page->url, c.index == 0 ? "/terms" : "/personal");
        EXPECT_FALSE(page->openBrowserButton->activeSelf());  // no web address to hand on
        // The whole page scrolls: its text is taller than the view.
        h.Frame();
        platform::Vector3 view[4], content[4];
        RectTransform::Of(page->pageScroll->gameObject())->GetWorldCorners(view);
        page->pageScroll->content->GetWorldCorners(content);
        // Corners 0 and 1 share a vertical side, so the difference of their y is the height. The
        // content has to be more than one and a half views tall, which a merely stretched or empty
        // text would not reach.
        EXPECT_GT(content[1].y - content[0].y, 1.5f * (view[1].y - view[0].y));
        page->Close();
        EXPECT_EQ(Prefs::GetInt(AgreementPopup::kAgreementKey, 0), 1);
    }
    p->OnClickTerms(2);  // no such page: an empty one
    EXPECT_EQ(Top<AgreementPopup>()->pageText->text, "");
}

// Records each call as one line of text, so a single comparison of the list checks the calls,
// their arguments and their order together.
struct FakePageView : AgreementPageView {
    std::vector<std::string> calls;
    void LoadURL(const std::string& url) override { calls.push_back("load " + url); }
    void Show(bool fade, bool edge, float seconds) override {
        calls.push_back(::testing::PrintToString(std::make_tuple(fade, edge, seconds)));
    }
    void Hide() override { calls.push_back("hide"); }
};

TEST_F(SettingsTest, AConnectedWebViewShowsThePageAtTheConfiguredHost) {
    // The host ends in a slash and the page's path begins with one; the joined address expected
    // below has a single slash between them.
    platform::Config::Set("web.pages.host", "https://pages.mewlark.test/");
    auto view = std::make_shared<FakePageView>();
    // The lambda holds a shared pointer to the same view the test keeps, so its record can still
    // be read after the page has closed.
    AgreementPopup::makeWebView = [view] { return view; };
    std::vector<std::string> opened;
    platform::App::SetUrlOpener([&](const std::string& u) {
        opened.push_back(u);
        return true;
    });
    auto* page = PopupManager::GetInstance()->OpenPopup<AgreementPopup>();
    page->SetURL(AgreementPopup::PageURL(AgreementPopup::kPrivacyPath));
    EXPECT_TRUE(page->openBrowserButton->activeSelf());
    page->OnClickOpenBrowser();
    page->Close();
    // Both hooks outlive the test, and the opener refers to the local list, so they are taken out
    // before the checks and before that list goes away.
    AgreementPopup::makeWebView = nullptr;
    platform::App::SetUrlOpener(nullptr);
    // The page is loaded before it is shown, without a fade or an edge and with 0.4 seconds, and
    // closing the popup hides the view.
    EXPECT_EQ(view->calls, (std::vector<std::string>{"load https://pages.mewlark.test/personal",
                                                     ::testing::PrintToString(std::make_tuple(false, false, 0.4f)),
                                                     "hide"}));
    EXPECT_EQ(opened, std::vector<std::string>{"https://pages.mewlark.test/personal"});
}

// ---------------------------------------------------------------- options

TEST_F(SettingsTest, TheOptionPopupOpensOnTheStoredSettings) {
    // The sliders work in tenths of the stored sensitivity: 0.5 puts the tilt slider at 5 and 2.5
    // puts the joystick slider at 25. The last column is the height of the options area, 577 for
    // tilt and 580 for the other two.
    struct Case {
        CT type;
        float tilt, joystick;
        int buttonPos;
        bool music, fx, push;
        float tiltSlider, joystickSlider;
        const char* tiltText;
        float height;
    } cases[] = {
        {CT::Tilt, 0.5f, 1.0f, 1, true, true, true, 5, 10, "Sensitivity : 0.5", 577},
        {CT::Joystick, 1.2f, 2.5f, 0, false, true, false, 12, 25, "Sensitivity : 1.2", 580},
        {CT::Button, 0.1f, 0.3f, 2, true, false, true, 1, 3, "Sensitivity : 0.1", 580},
    };
    platform::App::SetVersion("1.4.2");
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        // The settings are written before the popup opens, because it takes its controls' state
        // from them on opening.
        PlayerSettings::SetPlayerControlType(c.type);
        PlayerSettings::SetTiltSensitivity(c.tilt);
        PlayerSettings::SetJoystickSensitivity(c.joystick);
        PlayerSettings::SetInputButtonPosition(c.buttonPos);
        PlayerSettings::SetIsMusicOn(c.music);
        PlayerSettings::SetIsFxOn(c.fx);
        PlayerSettings::SetIsPushOn(c.push);
        auto* p = Open<OptionPopup>();
        int type = static_cast<int>(c.type);
        for (int i = 0; i < 3; ++i) {
            // The control type's number is the index into both the choices and their extra option
            // panels, so exactly one of each may be on. The button position has an index of its
            // own.
            EXPECT_EQ(p->controlTypeList[static_cast<size_t>(i)]->isOn(), i == type);
            EXPECT_EQ(p->controlTypeMoreOptionList[static_cast<size_t>(i)]->activeSelf(), i == type);
            EXPECT_EQ(p->buttonPosList[static_cast<size_t>(i)]->isOn(), i == c.buttonPos);
        }
        EXPECT_FLOAT_EQ(p->controlTypeOptionArea->sizeDelta().y, c.height);
        EXPECT_FLOAT_EQ(p->tiltSensitivitySlider->value(), c.tiltSlider);
        EXPECT_FLOAT_EQ(p->joystickSensitivitySlider->value(), c.joystickSlider);
        EXPECT_FLOAT_EQ(p->tiltSensitivitySlider->minValue(), 1);
        EXPECT_FLOAT_EQ(p->tiltSensitivitySlider->maxValue(), 25);
        EXPECT_EQ(p->tiltSensitivityText->text, c.tiltText);
        EXPECT_FLOAT_EQ(p->musicSet->value(), c.music ? 1 : 0);
        EXPECT_FLOAT_EQ(p->fxSet->value(), c.fx ? 1 : 0);
        EXPECT_FLOAT_EQ(p->pushSet->value(), c.push ? 1 : 0);
        EXPECT_EQ(p->versionText->text, "Ver 1.4.2");
        // Opening stores nothing new.
        EXPECT_EQ(PlayerSettings::PlayerControlType(), c.type);
        EXPECT_FLOAT_EQ(PlayerSettings::TiltSensitivity(), c.tilt);
        EXPECT_EQ(PlayerSettings::InputButtonPosition(), c.buttonPos);
        EXPECT_EQ(PlayerSettings::IsMusicOn(), c.music);
        p->Close();
    }
}

TEST_F(SettingsTest, SteeringChoicesAreStoredAtOnce) {
    auto* p = Open<OptionPopup>();
    int typeEvents = 0, posEvents = 0;
    platform::EventSubscription a(PlayerSettings::OnControlTypeChanged, [&] { ++typeEvents; });
    platform::EventSubscription b(PlayerSettings::OnInputBtnPosChanged, [&] { ++posEvents; });

    // Index 1 is the joystick. Two toggles change here, the new one going on and the old one going
    // off, yet a listener must hear of a single change.
    ASSERT_TRUE(p->controlTypeList[1]->Click());
    EXPECT_EQ(PlayerSettings::PlayerControlType(), CT::Joystick);
    EXPECT_EQ(typeEvents, 1);
    EXPECT_FALSE(p->controlTypeList[0]->isOn());
    EXPECT_FALSE(p->controlTypeMoreOptionList[0]->activeSelf());
    EXPECT_TRUE(p->controlTypeMoreOptionList[1]->activeSelf());
    EXPECT_FLOAT_EQ(p->controlTypeOptionArea->sizeDelta().y, 580);
    // The choice is shown by swapping the sprite of the toggle's target graphic, so the old toggle
    // needs its sprite changed too, not just the new one.
    auto* on = dynamic_cast<Image*>(p->controlTypeList[1]->targetGraphic);
    auto* off = dynamic_cast<Image*>(p->controlTypeList[0]->targetGraphic);
    EXPECT_EQ(on->sprite, p->controlToggleEnableSprite);
    EXPECT_EQ(off->sprite, p->controlToggleDisableSprite);

    // Going back to tilt checks that the area shrinks again from 580 to 577, not just that it
    // grows.
    ASSERT_TRUE(p->controlTypeList[0]->Click());
    EXPECT_EQ(PlayerSettings::PlayerControlType(), CT::Tilt);
    EXPECT_FLOAT_EQ(p->controlTypeOptionArea->sizeDelta().y, 577);
    ASSERT_TRUE(p->controlTypeList[2]->Click());
    EXPECT_EQ(PlayerSettings::PlayerControlType(), CT::Button);
    p->controlTypeList[2]->Click();  // the one that is on stays on
    EXPECT_TRUE(p->controlTypeList[2]->isOn());
    EXPECT_EQ(PlayerSettings::PlayerControlType(), CT::Button);

    ASSERT_TRUE(p->buttonPosList[2]->Click());
    EXPECT_EQ(PlayerSettings::InputButtonPosition(), 2);
    // Again one event for the whole group: the position that goes off raises none.
    EXPECT_EQ(posEvents, 1);
    EXPECT_FALSE(p->buttonPosList[1]->isOn());
}

TEST_F(SettingsTest, SensitivitySlidersStoreATenthOfTheirValue) {
    auto* p = Open<OptionPopup>();
    // The slider runs from 1 to 25 in whole steps, and a tenth of its value is stored. So 40 is
    // held at 25 and gives 2.5, 0 is held at 1 and gives 0.1, and 7.4 rounds to 7 and gives 0.7.
    struct Case {
        float slideTo, stored;
        const char* text;
    } cases[] = {{12, 1.2f, "Sensitivity : 1.2"}, {25, 2.5f, "Sensitivity : 2.5"}, {40, 2.5f, "Sensitivity : 2.5"},
                 {0, 0.1f, "Sensitivity : 0.1"}, {7.4f, 0.7f, "Sensitivity : 0.7"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slideTo);
        EXPECT_TRUE(p->tiltSensitivitySlider->SlideTo(c.slideTo));
        EXPECT_NEAR(PlayerSettings::TiltSensitivity(), c.stored, 1e-6);
        EXPECT_EQ(p->tiltSensitivityText->text, c.text);
    }
    // The joystick's slider shows with the joystick steering.
    EXPECT_FALSE(p->joystickSensitivitySlider->SlideTo(12));
    p->controlTypeList[1]->Click();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slideTo);
        EXPECT_TRUE(p->joystickSensitivitySlider->SlideTo(c.slideTo));
        EXPECT_NEAR(PlayerSettings::JoystickSensitivity(), c.stored, 1e-6);
        EXPECT_EQ(p->joystickSensitivityText->text, c.text);
    }
}

TEST_F(SettingsTest, ArrowKeysMoveTheSliderLastPressed) {
    auto* p = Open<OptionPopup>();  // tilt sensitivity 0.5: slider at 5
    Slider* s = p->tiltSensitivitySlider;
    Key(KeyCode::RightArrow);  // nothing has the keys yet
    EXPECT_FLOAT_EQ(s->value(), 5);
    ASSERT_NE(s->handleRect, nullptr);
    Tap(s->handleRect);  // press on its handle
    EXPECT_EQ(SliderKeys::Focused(), s->gameObject()->GetComponent<SliderKeys>());
    // The steps are counted from wherever the tap left the slider, so the checks hold even if the
    // press itself moved it.
    float start = s->value();
    Key(KeyCode::RightArrow);
    EXPECT_FLOAT_EQ(s->value(), start + 1);
    Key(KeyCode::LeftArrow);
    Key(KeyCode::LeftArrow);
    // One step right and two left end one below the start. From 5 that is 4, stored as 0.4.
    EXPECT_FLOAT_EQ(s->value(), start - 1);
    EXPECT_NEAR(PlayerSettings::TiltSensitivity(), (start - 1) * 0.1f, 1e-6);
    // Held: one step, then repeats after the delay, up to the end of the range.
    Input::FeedKey(KeyCode::UpArrow, true);
    h.Frame();
    EXPECT_FLOAT_EQ(s->value(), start);
    h.Seconds(0.3);
    EXPECT_FLOAT_EQ(s->value(), start);
    h.Seconds(2);
    Input::FeedKey(KeyCode::UpArrow, false);
    h.Frame();
    EXPECT_FLOAT_EQ(s->value(), 25);
    // A switch takes the keys the same way.
    Tap(p->fxSet->handleRect);
    // A switch is a slider from 0 to 1, so one step left turns it off, and the setting is stored
    // at the same time.
    Key(KeyCode::LeftArrow);
    EXPECT_FALSE(PlayerSettings::IsFxOn());
    EXPECT_FLOAT_EQ(s->value(), 25);  // the first slider no longer has them
}

TEST_F(SettingsTest, SlidersFollowAMouseDrag) {
    auto* p = Open<OptionPopup>();
    platform::Vector3 c[4];
    RectTransform::Of(p->tiltSensitivitySlider->gameObject())->GetWorldCorners(c);
    float y = (c[0].y + c[1].y) / 2;
    // From the handle to the far right end: the top of the range.
    platform::Vector3 hc[4];
    p->tiltSensitivitySlider->handleRect->GetWorldCorners(hc);
    // The drag begins on the handle's centre and ends 40 past the right edge, so the value has to
    // stop at 25 and not run on.
    EventSystem::Drag({(hc[0].x + hc[2].x) / 2, y}, {c[2].x + 40, y});
    h.Frame();
    EXPECT_FLOAT_EQ(p->tiltSensitivitySlider->value(), 25);
    EXPECT_FLOAT_EQ(PlayerSettings::TiltSensitivity(), 2.5f);
    // Back to the middle of the track.
    p->tiltSensitivitySlider->handleRect->GetWorldCorners(hc);
    EventSystem::Drag({(hc[0].x + hc[2].x) / 2, y}, {(c[0].x + c[2].x) / 2, y});
    h.Frame();
    // Halfway between 1 and 25 is 13. One whole step of tolerance allows for rounding and for a
    // track that does not fill the slider's rectangle exactly.
    EXPECT_NEAR(p->tiltSensitivitySlider->value(), 13, 1);
    EXPECT_NEAR(PlayerSettings::TiltSensitivity(), p->tiltSensitivitySlider->value() * 0.1f, 1e-5);
}

TEST_F(SettingsTest, TheTestBallRollsWithTheTiltWhileTheGameIsPaused) {
    PlayerSettings::SetTiltSensitivity(0.5f);
    auto* p = Open<OptionPopup>();
    EXPECT_FLOAT_EQ(p->checkBall->anchoredPosition().x, 0);
    // With the time scale at 0 scaled time stands still, so the ball has to move by time that
    // ignores the pause.
    platform::Time::timeScale = 0;  // opened over the paused run
    Input::SetTiltSource(platform::TiltSource::Keys);
    Input::FeedKey(KeyCode::RightArrow, true);
    h.Seconds(0.2);  // about ten steps of 7.5 (the default left-right power, full tilt)
    float x = p->checkBall->anchoredPosition().x;
    // 0.2 seconds at 50 steps a second is 10 steps, and 10 times 7.5 is 75. The tolerance is just
    // over one step, for a frame more or less.
    EXPECT_NEAR(x, 75, 7.6);
    EXPECT_FLOAT_EQ(p->xMoveValue, 1);
    h.Seconds(1);
    // Another second would add about 375, far beyond the lane, so the ball must be held at 200.
    EXPECT_FLOAT_EQ(p->checkBall->anchoredPosition().x, 200);  // the lane's end
    Input::FeedKey(KeyCode::RightArrow, false);
    h.Frame();
    EXPECT_FLOAT_EQ(p->xMoveValue, 0);
    // Mouse tilt a quarter of the way right is half a g: with a sensitivity
    // of 2.5 the ball rolls at a fifth of the speed, leftwards with the pointer left.
    Prefs::SetFloat(DebugPopup::lrValStr, 10);
    PlayerSettings::SetTiltSensitivity(2.5f);
    Input::SetTiltSource(platform::TiltSource::Mouse);
    Input::FeedPointer({180, 640});
    h.Frame();
    // The screen is 720 wide, so 180 lies halfway from the centre at 360 to the left edge, a tilt
    // of -0.5. Divided by the sensitivity of 2.5 that is -0.2.
    EXPECT_NEAR(p->xMoveValue, -0.2f, 1e-5);
    float before = p->checkBall->anchoredPosition().x;
    h.Seconds(1);
    // 0.2 times 10 is 2 a step, so 50 steps carry the ball 100 to the left. Starting from 200 it
    // stays inside the lane, and the tolerance is a little over one step.
    EXPECT_NEAR(p->checkBall->anchoredPosition().x, before - 0.2f * 10 * 50, 2.5f);
    // The time scale and tilt source are shared by the whole program, so they are put back for the
    // tests that follow.
    platform::Time::timeScale = 1;
    Input::SetTiltSource(platform::TiltSource::Keys);
}

TEST_F(SettingsTest, SoundSwitchesActOnTheSoundAtOnce) {
    // Installed before the sound manager is asked for, so that the switches and the manager work
    // from the same player settings.
    RunServices::Install(std::make_shared<PlayerDataRunServices>());
    SoundManager* sound = SoundManager::GetInstance();
    auto bgm = sound->soundList.Find(SoundList::SoundType::BGM);
    // Counts the active speakers that hold the music clip. Effects are left out, and music started
    // a second time would show up as 2.
    auto playingMusic = [&] {
        int n = 0;
        for (platform::GameObject* g : sound->speakerPool.activeList())
            n += g->GetComponent<SoundManager::Speaker>()->source->clip() == bgm ? 1 : 0;
        return n;
    };
    ASSERT_EQ(playingMusic(), 1);
    auto* p = Open<OptionPopup>();
    EXPECT_EQ(playingMusic(), 1);  // opening does not start the music again
    p->musicSet->SlideTo(0);
    EXPECT_FALSE(PlayerSettings::IsMusicOn());
    // No frame is run between moving the switch and this check, so the music has to stop within
    // the slider's own callback.
    EXPECT_EQ(playingMusic(), 0);
    p->musicSet->SlideTo(1);
    EXPECT_TRUE(PlayerSettings::IsMusicOn());
    EXPECT_EQ(playingMusic(), 1);
    p->musicSet->SlideTo(1);  // no change: still one track
    EXPECT_EQ(playingMusic(), 1);

    p->fxSet->SlideTo(0);
    EXPECT_FALSE(PlayerSettings::IsFxOn());
    // With effects off PlaySound returns null instead of a speaker, so callers have to be ready
    // for that.
    EXPECT_EQ(sound->PlaySound(SoundList::SoundType::Get_Fish), nullptr);
    p->fxSet->SlideTo(1);
    EXPECT_NE(sound->PlaySound(SoundList::SoundType::Get_Fish), nullptr);

    p->pushSet->SlideTo(0);
    EXPECT_FALSE(PlayerSettings::IsPushOn());
    // Removes the services so that later tests do not run with them still installed.
    RunServices::Install(nullptr);
}

TEST_F(SettingsTest, IntroAgreementAndAccountButtons) {
    auto* p = Open<OptionPopup>();
    int intro = 0, raised = 0;
    OptionPopup::playIntro = [&] { ++intro; };
    platform::EventSubscription sub(OptionPopup::onPlayIntro, [&] { ++raised; });
    // One press must do both: call the single playIntro hook and raise the onPlayIntro event for
    // its subscribers.
    Find<Button>(p, "Panel/OptionList/Viewport/Content/Intro/Card/IntroButton")->Press();
    // The hook is static and refers to a local counter, so it is cleared as soon as the press is
    // done.
    OptionPopup::playIntro = nullptr;
    EXPECT_EQ(intro, 1);
    EXPECT_EQ(raised, 1);

    Find<Button>(p, "Panel/OptionList/Viewport/Content/Terms/Card/TermsButton")->Press();
    auto* page = Top<AgreementPopup>();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->url, "/terms");
    // Closes the page on top and leaves the option popup beneath it open for the next button.
    PopupManager::GetInstance()->CloseAnyPopup();

    // Opened from the options, account linking can be left again: it has its close button and
    // obeys the back key. Opened directly, as in the next test, it has neither.
    ASSERT_TRUE(p->federation->Press());
    auto* fed = Top<FederationPopup>();
    ASSERT_NE(fed, nullptr);
    EXPECT_TRUE(fed->closeButton->gameObject()->activeSelf());
    EXPECT_TRUE(fed->isBackeyEnable);
    EXPECT_TRUE(fed->facebook->gameObject()->activeSelf());
    EXPECT_FALSE(fed->googlePlayGameService->gameObject()->activeSelf());  // desktop: no Google
    EXPECT_FALSE(fed->appleGameCenter->gameObject()->activeSelf());        // nor Apple
    EXPECT_TRUE(PopupManager::GetInstance()->CloseAnyPopup());  // the back key closes it
    EXPECT_FALSE(fed->gameObject()->activeSelf());
    EXPECT_EQ(Top<OptionPopup>(), p);
}

TEST_F(SettingsTest, TheFederationPopupShowsThePlatformsProvider) {
    struct Case {
        platform::RuntimePlatform platform;
        bool google, apple;
    } cases[] = {{platform::RuntimePlatform::Android, true, false},
                 {platform::RuntimePlatform::IPhonePlayer, false, true},
                 {platform::RuntimePlatform::LinuxPlayer, false, false}};
    for (const Case& c : cases) {
        // Set before opening, because the popup picks which provider buttons to show when it
        // opens.
        platform::App::SetPlatform(c.platform);
        auto* fed = Open<FederationPopup>();
        EXPECT_EQ(fed->googlePlayGameService->gameObject()->activeSelf(), c.google);
        EXPECT_EQ(fed->appleGameCenter->gameObject()->activeSelf(), c.apple);
        EXPECT_TRUE(fed->facebook->gameObject()->activeSelf());
        // Opened by the lobby without a close button, the back key cannot close it.
        EXPECT_FALSE(fed->closeButton->gameObject()->activeSelf());
        EXPECT_TRUE(PopupManager::GetInstance()->CloseAnyPopup());
        EXPECT_TRUE(fed->gameObject()->activeSelf());
        // The back key is allowed again first, since the popup has just refused to close while it
        // was off. Without closing, the popups of earlier rows would pile up.
        fed->SetBackkeyEnable(true);
        fed->Close();
    }
    // The platform is global, so the desktop value goes back in for later tests.
    platform::App::SetPlatform(platform::RuntimePlatform::LinuxPlayer);
}

// ---------------------------------------------------------------- tuning panel

TEST_F(SettingsTest, TuningGettersReadTheirKeysWithTheirDefaults) {
    EXPECT_FLOAT_EQ(DebugPopup::GetLRPower(), 7.5f);
    EXPECT_FLOAT_EQ(DebugPopup::GetSpeed(), 12);
    EXPECT_FLOAT_EQ(DebugPopup::GetJump(), 10);
    EXPECT_FLOAT_EQ(DebugPopup::GetGravity(), 25);
    // The keys are written out as text on purpose of the check: they are the names under which
    // values are saved, the jump key being spelled "jumo". Changing one would cut the getter off
    // from values already stored.
    Prefs::SetFloat("leftRightMovePower", 3);
    Prefs::SetFloat("speed", 40);
    Prefs::SetFloat("jumo", 2);
    Prefs::SetFloat("gravity", 99);
    EXPECT_FLOAT_EQ(DebugPopup::GetLRPower(), 3);
    EXPECT_FLOAT_EQ(DebugPopup::GetSpeed(), 40);
    EXPECT_FLOAT_EQ(DebugPopup::GetJump(), 2);
    EXPECT_FLOAT_EQ(DebugPopup::GetGravity(), 99);
}

// A value slider on a bare slider and texts.
struct Bench {
    ValueSlider* vs;
    explicit Bench(platform::Transform* parent) {
        platform::GameObject* g = CreateUIObject("ValueSlider", parent);
        vs = g->AddComponent<ValueSlider>();
        // The range of 0 to 1 is a placeholder that Init replaces with its own limits.
        vs->slider = CreateSlider(g->transform(), "Slider", 0, 1, 0);
        // Connected by hand, as no template does it here. Without it a moved slider would neither
        // store its value nor update the text.
        vs->slider->onValueChanged.AddBound(vs, &ValueSlider::OnSlideChanged);
        vs->minValText = CreateText(g->transform(), "Min", "");
        vs->maxValText = CreateText(g->transform(), "Max", "");
        vs->nowValText = CreateText(g->transform(), "Now", "");
        vs->explainText = CreateText(g->transform(), "Explain", "");
    }
};

TEST_F(SettingsTest, ValueSlidersShowTheirRangeStoreChangesAndReset) {
    // Stored before Init, so the slider must start at this 40 and not at the default of 10 passed
    // below.
    Prefs::SetFloat("speed", 40);
    Bench f(container);
    // Float arguments make a slider with fractions, so 123.5 can be set and stored as it is. The
    // whole numbers passed for the second slider make it move in whole steps instead.
    f.vs->Init("speed", "전진속도", 5.f, 500.f, 10.f);
    EXPECT_FLOAT_EQ(f.vs->slider->value(), 40);
    EXPECT_EQ(f.vs->minValText->text, "5");
    EXPECT_EQ(f.vs->maxValText->text, "500");
    EXPECT_EQ(f.vs->nowValText->text, "40");
    EXPECT_EQ(f.vs->explainText->text, "전진속도");
    EXPECT_FALSE(f.vs->slider->wholeNumbers());
    f.vs->slider->SlideTo(123.5f);
    EXPECT_FLOAT_EQ(Prefs::GetFloat("speed", 0), 123.5f);
    EXPECT_EQ(f.vs->nowValText->text, "123.5");
    EXPECT_FLOAT_EQ(DebugPopup::GetSpeed(), 123.5f);
    // A reset goes back to Init's default of 10, not to the 40 found at the start, and stores it
    // as well.
    f.vs->OnReset();
    EXPECT_FLOAT_EQ(f.vs->slider->value(), 10);
    EXPECT_FLOAT_EQ(Prefs::GetFloat("speed", 0), 10);

    Bench g(container);
    g.vs->Init("laps", "바퀴", 1, 9, 4);
    EXPECT_TRUE(g.vs->slider->wholeNumbers());
    // Nothing is stored under this key yet, so the default of 4 is shown.
    EXPECT_FLOAT_EQ(g.vs->slider->value(), 4);
    // 6.6 rounds to 7, and the value is stored as an int, so it is read back with GetInt.
    g.vs->slider->SlideTo(6.6f);
    EXPECT_EQ(Prefs::GetInt("laps", 0), 7);
    EXPECT_EQ(g.vs->nowValText->text, "7");
    EXPECT_EQ(g.vs->minValText->text, "1");
}

}  // namespace
}  // namespace Mewlark
