#pragma once
// The base of every dialog: a UI component on the popup's root object,
// opened by class name through the PopupManager.
//
// Open() shows the object (with a short pop-in of its panel and a fade of its
// backdrop, in real time so that it also plays while the game is paused);
// Close() hides it and destroys it 2 s later; Destroy() destroys it at once.
// BasePopupSequence runs `next` after it closes, which is how the popup queue
// opens the following popup.
#include <functional>
#include <string>

#include "platform/core/game_object.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"

// Declares the class name a popup is opened by (the name of its template).
#define MEWLARK_POPUP_CLASS(Name)                          \
    static constexpr const char* kClassName = #Name;        \
    const char* ClassName() const override { return kClassName; }

namespace Mewlark {

class PopupBase : public platform::Component {
public:
    PopupBase() = default;
    PopupBase(const PopupBase&) = default;

    virtual const char* ClassName() const = 0;

    virtual void Open();
    virtual void Close();
    void Destroy();

    // Seconds from Close() to the destruction of the object.
    static constexpr float kDestroyDelay = 2.f;

    // Look (set by the template): the panel that pops in, the dimmed backdrop.
    platform::ui::RectTransform* panel = nullptr;
    platform::ui::Graphic* backdrop = nullptr;

    void RemapReferences(const platform::Remapper& m) override;
};

class BasePopupSequence : public PopupBase {
public:
    BasePopupSequence() = default;
    BasePopupSequence(const BasePopupSequence&) = default;

    // Runs once after the popup closes.
    std::function<void()> next;

    void Close() override;
};

}  // namespace Mewlark
