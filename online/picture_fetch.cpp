/*
 * Downloads an encoded picture on a detached thread and turns it into a sprite on the main thread.
 * The worker does just the blocking transfer; the response and the callback then move into a
 * dispatcher task, which settles the error text, decodes and calls back.
 */
#include "online/picture_fetch.h"

#include <memory>
#include <thread>

#include "platform/base/dispatcher.h"
#include "platform/http/http_client.h"

namespace Mewlark {

namespace {
constexpr std::size_t kMaxPictureBytes = 8 * 1024 * 1024;
}

void FetchPicture(const std::string& url, const std::string& caFile, PictureDone done) {
    // One client for every picture (it is thread-safe); each request thread
    // holds it, so it outlives the last of them.
    static const std::shared_ptr<platform::HttpClient> client = std::make_shared<platform::HttpClient>();
    std::thread([url, caFile, done = std::move(done), c = client]() mutable {
        platform::HttpRequest req;
        req.url = url;
        req.caFile = caFile;
        req.maxResponseBytes = kMaxPictureBytes;
        platform::HttpResponse r = c->Send(req);
        platform::MainThreadDispatcher::Post([r = std::move(r), url, done = std::move(done)]() mutable {
            // Empty means no failure so far: a 200 goes on to decoding, while a 204 gives "HTTP
            // 204" and skips it.
            std::string error = r.ok ? (r.status == 200 ? "" : "HTTP " + std::to_string(r.status)) : r.error;
            platform::ui::SpritePtr sprite;
            if (error.empty()) {
                sprite = platform::ui::Sprite::FromEncoded(r.body, url, &error);
                if (!sprite && error.empty()) error = "not a picture";
            }
            done(sprite, error);
        });
    }).detach();
}

}  // namespace Mewlark
