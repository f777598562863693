#pragma once
// Toggle: an on/off switch with a check-mark graphic shown while on.
// ToggleGroup: at most one of its toggles is on; without allowSwitchOff one
// stays on (clicking the one that is on does nothing, and it cannot be set
// off while it is the only one on).
#include <vector>

#include "platform/core/object.h"
#include "platform/ui/selectable.h"

namespace platform::ui {

class ToggleGroup;

class Toggle : public Selectable, public IPointerClickHandler {
public:
    Toggle() = default;
    Toggle(const Toggle& o);
    ~Toggle() override;

    Graphic* graphic = nullptr;  // shown while on
    UIEvent<bool> onValueChanged;

    bool isOn() const { return isOn_; }
    // Changes the state and runs onValueChanged if it changed.
    void SetIsOn(bool on);
    void SetIsOnWithoutNotify(bool on);

    ToggleGroup* group() const { return group_.get(); }
    void SetGroup(ToggleGroup* g);

    // A user click (primary button, or from code): only while interactable.
    bool Click();
    void OnPointerClick(PointerEventData& e) override;
    void OnEnable() override;
    void RemapReferences(const Remapper& m) override;

    // The check mark's visibility for the current state.
    void UpdateGraphic();

private:
    friend class ToggleGroup;
    void Set(bool on, bool notify);
    bool isOn_ = false;
    Weak<ToggleGroup> group_;
};

class ToggleGroup : public Component {
public:
    ToggleGroup() = default;
    // A copy starts with no toggles: the copied toggles register with it.
    ToggleGroup(const ToggleGroup& o) : Component(o), allowSwitchOff(o.allowSwitchOff) {}

    bool allowSwitchOff = false;

    bool AnyTogglesOn() const;
    std::vector<Toggle*> ActiveToggles() const;
    void SetAllTogglesOff();
    std::vector<Toggle*> toggles() const;

private:
    friend class Toggle;
    void Register(Toggle* t);
    void Unregister(Toggle* t);
    void NotifyToggleOn(Toggle* t, bool notify);
    std::vector<Weak<Toggle>> toggles_;
};

}  // namespace platform::ui
