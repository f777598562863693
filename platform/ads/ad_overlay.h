#pragma once
// What the desktop ad network's advertisements look like: a full-screen UI
// overlay over everything (the game below gets no pointer input while it is
// up) and a banner strip at the top of the safe area. A thin layer on the UI
// toolkit: the timing, the countdown, when close is offered and the reward
// are the network's (desktop_ad_network.h, ad_showing.h); this only draws
// them and turns the close button into DesktopAdNetwork::Close().
//
//   platform::ads::AdOverlay::Install();   // once, at start (window or headless)
//
// The full-screen overlay: an "AD" tag, our own advertisement (a cat, a
// headline, a line of text), a round countdown at the top right that becomes
// the close button when the countdown has run out, a line saying what the
// player gets, and a progress bar at the bottom.
#include <memory>

#include "platform/ads/desktop_ad_network.h"
#include "platform/core/game_object.h"
#include "platform/core/object.h"

namespace platform::ui {
class Button;
class Canvas;
class Image;
class Text;
}  // namespace platform::ui

namespace platform::ads {

class AdOverlay : public AdPresenter {
public:
    // Drawn above every game canvas.
    static constexpr int kSortingOrder = 30000;

    // Makes a new overlay the presenter of the desktop networks; returns it.
    static std::shared_ptr<AdOverlay> Install();

    void ShowingStarted(DesktopAdNetwork& network, const AdShowing& showing) override;
    void ShowingEnded() override;
    void BannerChanged(const BannerView* banner) override;

    // What is on screen (null when nothing is), for tests and screenshots.
    GameObject* fullScreen() const { return fullScreen_.get(); }
    GameObject* banner() const { return banner_.get(); }
    ui::Button* closeButton() const;
    ui::Text* countdownText() const;
    ui::Text* statusText() const;

private:
    Weak<GameObject> fullScreen_;
    Weak<GameObject> banner_;
};

}  // namespace platform::ads
