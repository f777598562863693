#pragma once
// Pictures the lobby shows from the image host (notice and event pictures,
// mission prizes): fetched on a thread of their own, decoded and handed back
// on the main thread through the dispatcher.
//
//   FetchPicture(url, caFile, [](platform::ui::SpritePtr s, const std::string& error) { ... });
//
// `done` always runs once, on the main thread: with the picture, or with a
// null sprite and why ("HTTP 404", the transport's error, "not a picture").
#include <functional>
#include <string>

#include "platform/ui/sprite.h"

namespace Mewlark {

using PictureDone = std::function<void(platform::ui::SpritePtr sprite, const std::string& error)>;

void FetchPicture(const std::string& url, const std::string& caFile, PictureDone done);

}  // namespace Mewlark
