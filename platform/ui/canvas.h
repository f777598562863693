#pragma once
// Canvas: the root of a UI tree, drawn over the 3D scene. A root canvas lays
// out a reference resolution (720x1280, portrait) scaled to the screen: its
// object sits at the screen centre with the scale factor as its scale, so
// positions in UI world space are screen pixels.
//
// Scale modes, as the portrait layout needs them:
//   Expand (default): the reference rectangle fits inside the screen
//                     (scale = min(w / 720, h / 1280)); the spare length of
//                     the other side widens the canvas.
//   MatchWidthOrHeight: scale = 2^lerp(log2(w / 720), log2(h / 1280), match).
//   ConstantPixelSize: scale = scaleFactor as set.
//
// Canvases draw in ascending sortingOrder (creation order among equals);
// within one canvas objects draw in hierarchy order, later siblings on top.
//
// CanvasGroup multiplies the alpha of everything below it and can make its
// subtree non-interactable or transparent to pointer raycasts.
#include <vector>

#include "platform/base/math.h"
#include "platform/core/game_object.h"
#include "platform/ui/rect_transform.h"

namespace platform::ui {

class Canvas : public Component {
public:
    enum class ScaleMode { Expand, MatchWidthOrHeight, ConstantPixelSize };

    Vector2 referenceResolution{720, 1280};
    ScaleMode scaleMode = ScaleMode::Expand;
    float matchWidthOrHeight = 0;  // 0 width, 1 height
    float constantScaleFactor = 1;
    int sortingOrder = 0;

    // The scale factor for the current screen size.
    float scaleFactor() const;
    bool isRootCanvas() const;
    // Places a root canvas for the current screen (done every update).
    void UpdateRoot();

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    // Enabled canvases in drawing order (lowest sortingOrder first).
    static std::vector<Canvas*> ActiveCanvases();
    // The canvas an object belongs to (the nearest above it), or null.
    static Canvas* Of(const GameObject* go);
    static Canvas* RootOf(const GameObject* go);

    // Places every root canvas, rebuilds every layout and brings every
    // RectTransform into place. Runs before pointer handling and before
    // drawing; call it when a test needs positions right now.
    static void ForceUpdateCanvases();

    // Engine hooks (input handling, canvas updates, reset). Idempotent.
    static void Install();
    // Whether the render hook updates the canvases (a drawing layer that
    // updates them itself before drawing turns it off).
    static inline bool updateOnRender = true;

private:
    long long order_ = 0;
};

class CanvasGroup : public Component {
public:
    float alpha = 1;
    bool interactable = true;
    bool blocksRaycasts = true;
    bool ignoreParentGroups = false;

    // Product of the alphas of the enabled groups on the object and above it
    // (up to a group that ignores its parents).
    static float EffectiveAlpha(const GameObject* go);
    static bool AllowsInteraction(const GameObject* go);
    static bool AllowsRaycasts(const GameObject* go);
};

// Calls fn(GameObject*) for each active object of a subtree, parents first.
template <typename F>
void ForEachActive(GameObject* root, F&& fn) {
    if (!root || !root->activeInHierarchy()) return;
    fn(root);
    const auto& ch = root->transform()->children();
    for (size_t i = 0; i < ch.size(); ++i) ForEachActive(ch[i]->gameObject(), fn);
}

}  // namespace platform::ui
