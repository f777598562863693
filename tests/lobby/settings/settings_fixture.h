/*
 * Puts config, screen size, input and templates into a known state for each test, then gives
 * PopupManager an empty parent to open popups in. Open goes through the manager and runs a frame,
 * while Top and OpenCount look straight at the parent's children, so a test can compare what the
 * manager reports with what is really showing. The templates are registered before a test body can
 * open a popup.
 */
#pragma once
// A canvas with a popup parent, the popup framework's and the settings
// popups' templates, and helpers to open popups, find the top ask popup and
// press the back key.
#include <gtest/gtest.h>

#include "lobby/ask_popup.h"
#include "lobby/popup_manager.h"
#include "platform/base/config.h"
#include "platform/core/resources.h"
#include "platform/core/screen.h"
#include "platform/core/test_harness.h"
#include "platform/input/input.h"
#include "platform/ui/ui_factory.h"
#include "scenes/popups/popup_templates.h"
#include "scenes/popups/settings_popup_templates.h"

namespace Mewlark::Testing {

class SettingsPopupTest : public ::testing::Test {
protected:
    SettingsPopupTest() {
        platform::Config::Clear();
        platform::SetResourceDir(MEWLARK_SOURCE_DIR "/data");
        platform::Screen::width = 720;
        platform::Screen::height = 1280;
        platform::Input::Install();
        platform::Resources::ClearTemplates();
        Scenes::RegisterPopupTemplates();
        Scenes::RegisterSettingsPopupTemplates();
        MakeContainer();
    }
    void MakeContainer() {
        platform::ui::Canvas* canvas = platform::ui::CreateCanvas("Canvas");
        platform::GameObject* parent = platform::ui::CreateUIObject("PopupParent", canvas->transform());
        platform::ui::RectTransform::Of(parent)->Stretch();
        container = parent->transform();
        PopupManager::GetInstance()->InitPopupParent(container);
    }
    template <typename T>
    T* Open() {
        // EXPECT rather than ASSERT, since gtest's ASSERT cannot be used in a function that
        // returns a value.
        T* p = PopupManager::GetInstance()->OpenPopup<T>();
        EXPECT_NE(p, nullptr) << T::kClassName;
        h.Frame();
        return p;
    }
    // The top-most open popup's component of type T, or null.
    template <typename T>
    T* Top() {
        // Stops at the first active child from the end, even if it has no T, so a non-null result
        // also proves that nothing covers that popup.
        for (int i = container->childCount() - 1; i >= 0; --i) {
            platform::GameObject* g = container->GetChild(i)->gameObject();
            if (g->activeSelf()) return g->GetComponent<T>();
        }
        return nullptr;
    }
    int OpenCount() const {
        int n = 0;
        for (auto* c : container->children()) n += c->gameObject()->activeSelf() ? 1 : 0;
        return n;
    }
    void Key(platform::KeyCode k) {
        // Down and up get a frame each, so the press is seen before the release.
        platform::Input::FeedKey(k, true);
        h.Frame();
        platform::Input::FeedKey(k, false);
        h.Frame();
    }
    template <typename W>
    static W* Find(platform::Component* root, const char* path) {
        platform::Transform* t = root->transform()->Find(path);
        return t ? t->gameObject()->GetComponent<W>() : nullptr;
    }

    // Constructed before the constructor's body runs, so the harness exists by the time the state
    // is set up.
    platform::TestHarness h;
    platform::Transform* container = nullptr;
};

}  // namespace Mewlark::Testing
