#include "scenes/lobby/title_logo.h"

#include "platform/ui/rect_transform.h"
#include "platform/ui/sprite.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_factory.h"

namespace Mewlark::Scenes {
using namespace platform;
using namespace platform::ui;

namespace {
Image* Shape(Transform* parent, const char* name, SpritePtr sprite, Color c, Vector2 pos, Vector2 size) {
    Image* img = CreateImage(parent, name, std::move(sprite), c, size);
    img->raycastTarget = false;
    RectTransform::Of(img->gameObject())->Place({0.5f, 0.5f}, pos, size);
    return img;
}
}  // namespace

Image* BuildTitleLogo(Transform* parent, const char* subtitle) {
    using L = TitleLogoLook;
    // The root holds the parts (a clear image, so it can be moved and faded as one).
    Image* root = Shape(parent, "TitleLogo", nullptr, Color{1, 1, 1, 0}, {0, 0}, {600, 330});
    Transform* t = root->transform();
    // Plate: a soft drop shadow, the dark rim, the orange face and a flat
    // highlight band across its top.
    Shape(t, "Shadow", Sprite::RoundedRect(64), Color{0.23f, 0.14f, 0.09f, 0.35f}, {0, -26}, {584, 224});
    Image* rim = Shape(t, "Rim", Sprite::RoundedRect(64), L::Rim, {0, -14}, {584, 224});
    Shape(rim->transform(), "Plate", Sprite::RoundedRect(54), L::Plate, {0, 0}, {560, 200});
    Shape(rim->transform(), "Shine", Sprite::RoundedRect(30), Color::Lerp(L::Plate, Color::white(), 0.16f), {0, 62}, {510, 52});
    // The cat's face on a round badge over the plate's top edge.
    Image* badgeRim = Shape(t, "BadgeRim", Sprite::Circle(), L::Rim, {0, 118}, {168, 168});
    Shape(badgeRim->transform(), "Badge", Sprite::Circle(), L::Badge, {0, 0}, {146, 146});
    Shape(badgeRim->transform(), "Cat", Sprite::Icon("cat"), Color::white(), {0, -2}, {118, 118});
    // The name.
    Text* name = CreateText(rim->transform(), "Name", "Mewlark", 112, Color::white(), TextAlignment::Center, {560, 140});
    name->bold = true;
    name->wordWrap = false;
    name->outlineColor = L::Rim;
    name->outlineWidth = 9;
    name->raycastTarget = false;
    RectTransform::Of(name->gameObject())->Place({0.5f, 0.5f}, {0, -6}, {560, 140});
    // The subtitle on a ribbon across the plate's foot.
    Image* ribbonRim = Shape(t, "RibbonRim", Sprite::RoundedRect(34), L::Rim, {0, -128}, {452, 68});
    Shape(ribbonRim->transform(), "Ribbon", Sprite::RoundedRect(28), L::Ribbon, {0, 0}, {436, 52});
    Text* sub = CreateText(ribbonRim->transform(), "Subtitle", subtitle, 34, L::Rim, TextAlignment::Center, {430, 52});
    sub->bold = true;
    sub->wordWrap = false;
    sub->raycastTarget = false;
    RectTransform::Of(sub->gameObject())->Place({0.5f, 0.5f}, {0, 0}, {430, 52});
    return root;
}

}  // namespace Mewlark::Scenes
