/*
 * Implements on/off switches and the groups that make them exclusive. Clicks and setters all pass
 * through Set, which may refuse a change, then stores the state, updates the check mark and has
 * the group switch the other toggles off. Toggle and group hold each other weakly, so either can
 * be destroyed first.
 */
#include "platform/ui/toggle.h"

#include <algorithm>

namespace platform::ui {

// The copy keeps pointing at the original's graphic and group until RemapReferences; it does not
// register itself here.
Toggle::Toggle(const Toggle& o)
    : Selectable(o), graphic(o.graphic), onValueChanged(o.onValueChanged), isOn_(o.isOn_), group_(o.group_) {}

Toggle::~Toggle() {
    if (ToggleGroup* g = group_.get()) g->Unregister(this);
}

void Toggle::SetGroup(ToggleGroup* g) {
    if (ToggleGroup* old = group_.get()) old->Unregister(this);
    group_ = Weak<ToggleGroup>(g);
    if (g) {
        g->Register(this);
        // A toggle that joins while on wins: the others are switched off.
        if (isOn_) g->NotifyToggleOn(this, true);
    }
}

void Toggle::OnEnable() {
    if (ToggleGroup* g = group_.get()) g->Register(this);
    UpdateGraphic();
}

void Toggle::RemapReferences(const Remapper& m) {
    Selectable::RemapReferences(m);
    m.Remap(graphic);
    m.Remap(group_);
    onValueChanged.Remap(m);
    // The remapped group may be a fresh copy with an empty list.
    if (ToggleGroup* g = group_.get()) g->Register(this);
}

void Toggle::UpdateGraphic() {
    if (graphic) graphic->visibility = isOn_ ? 1.f : 0.f;
}

void Toggle::Set(bool on, bool notify) {
    if (on == isOn_) return;
    ToggleGroup* g = group_.get();
    // The last toggle on in a group that does not allow all off stays on.
    if (!on && g && g->isActiveAndEnabled() && isActiveAndEnabled() && !g->allowSwitchOff) {
        bool another = false;
        for (Toggle* t : g->toggles())
            if (t != this && t->isOn_) another = true;
        if (!another) return;
    }
    isOn_ = on;
    UpdateGraphic();
    // The others go off first, so their events run before this toggle's own.
    if (on && g && g->isActiveAndEnabled()) g->NotifyToggleOn(this, notify);
    if (notify) onValueChanged.Invoke(isOn_);
}

void Toggle::SetIsOn(bool on) { Set(on, true); }
void Toggle::SetIsOnWithoutNotify(bool on) { Set(on, false); }

bool Toggle::Click() {
    if (!IsInteractable()) return false;
    Set(!isOn_, true);
    return true;
}

void Toggle::OnPointerClick(PointerEventData& e) {
    if (e.button != 0) return;
    Click();
}

// ------------------------------------------------------------ ToggleGroup

void ToggleGroup::Register(Toggle* t) {
    for (auto& w : toggles_)
        if (w.get() == t) return;
    // Entries of destroyed toggles are cleared out whenever a new one is added.
    std::erase_if(toggles_, [](const Weak<Toggle>& w) { return !w.get(); });
    toggles_.push_back(Weak<Toggle>(t));
}

void ToggleGroup::Unregister(Toggle* t) {
    std::erase_if(toggles_, [t](const Weak<Toggle>& w) { return !w.get() || w.get() == t; });
}

std::vector<Toggle*> ToggleGroup::toggles() const {
    std::vector<Toggle*> out;
    for (auto& w : toggles_)
        if (Toggle* t = w.get(); t && t->group() == this) out.push_back(t);
    return out;
}

void ToggleGroup::NotifyToggleOn(Toggle* on, bool notify) {
    for (Toggle* t : toggles())
        if (t != on && t->isOn_) {
            // Written directly, bypassing Set and its last-one-on rule.
            t->isOn_ = false;
            t->UpdateGraphic();
            if (notify) t->onValueChanged.Invoke(false);
        }
}

bool ToggleGroup::AnyTogglesOn() const {
    for (Toggle* t : toggles())
        if (t->isOn()) return true;
    return false;
}

std::vector<Toggle*> ToggleGroup::ActiveToggles() const {
    std::vector<Toggle*> out;
    for (Toggle* t : toggles())
        if (t->isOn()) out.push_back(t);
    return out;
}

void ToggleGroup::SetAllTogglesOff() {
    bool keep = allowSwitchOff;
    // Lifted for the loop, since Set would otherwise refuse the last toggle.
    allowSwitchOff = true;
    for (Toggle* t : toggles()) t->SetIsOn(false);
    allowSwitchOff = keep;
}


}  // namespace platform::ui
