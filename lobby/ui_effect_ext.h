#pragma once
// UI helpers shared by the lobby's screens and popups.
//
// SafeAreaController: fits its rectangle to the device's safe area each time
// it is enabled (anchors from the safe area over the screen size), and again
// when the window changes size.
// MenuBottomSetter: when it starts, moves its object down to a marker at the
// screen's bottom and stretches its height by the distance moved plus 150.
// Indicator: a spinning busy sign, shown and hidden by SetEnable; it turns by
// `speed` degrees a frame about its forward axis.
// UIEffectEXT::GrayScale: greys out (or restores) every grey-scale effect under
// a button over `duration` seconds; a reversal continues from where the
// previous change had got to.
#include "platform/core/game_object.h"
#include "platform/core/screen.h"
#include "platform/core/routine.h"
#include "platform/ui/graphic.h"

namespace Mewlark {

class SafeAreaController : public platform::Component {
public:
    SafeAreaController() = default;
    SafeAreaController(const SafeAreaController&) = default;
    void OnEnable() override;
    void Update() override;

private:
    platform::Rect applied_{-1, -1, -1, -1};
    int w_ = 0, h_ = 0;
};

class MenuBottomSetter : public platform::Component {
public:
    MenuBottomSetter() = default;
    MenuBottomSetter(const MenuBottomSetter&) = default;

    platform::Transform* bottomPos = nullptr;

    void Start() override;
    void RemapReferences(const platform::Remapper& m) override { m.Remap(bottomPos); }
};

class Indicator : public platform::Component {
public:
    Indicator() = default;
    Indicator(const Indicator&) = default;

    float speed = 6;

    void SetEnable(bool to) { gameObject()->SetActive(to); }
    void Update() override;
};

class UIEffectEXT {
public:
    static void GrayScale(platform::Component* button, bool grayScale, float duration);

private:
    static platform::Routine GrayRoutine(platform::Component* button, bool grayScale, float duration, float t0);
};

}  // namespace Mewlark
