// mewlark-webview: the game's web view window (WebKitGTK), run as a helper
// process by ProcessWebView. Commands arrive as JSON lines on standard input:
//   {"cmd":"trust","host":H,"cert":PEM}   trust this certificate for host H only
//   {"cmd":"load","url":U,"headers":{..}} load U with these request header fields
//   {"cmd":"eval","js":S}                 run a script in the page
//   {"cmd":"snapshot","path":P}           write a PNG of the visible page
// Events go out as JSON lines on standard output:
//   {"type":"loaded","url":U} {"type":"message","text":T}
//   {"type":"error","code":N,"message":M} {"type":"snapshot","path":P,"ok":B}
// The helper quits when its input ends (the game hid the view or went
// away) or when the reader closes the window ({"type":"closed"} first).
//
// Run by hand: echo '{"cmd":"load","url":"https://example.org/","headers":{}}' | mewlark-webview
#include <cairo.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <nlohmann/json.hpp>

namespace {

using Json = nlohmann::json;

// Set in main before the main loop starts; the callbacks run on that loop's thread and use it
// without a lock.
WebKitWebView* view = nullptr;
GtkWidget* window = nullptr;
// Bytes after the last newline read so far, kept until the rest of their line arrives.
std::string pending;

// dump escapes newlines inside strings, so one event stays one line. The flush is needed because
// stdout is fully buffered on a pipe, and events would otherwise sit here unseen.
void Emit(const Json& ev) {
    std::string line = ev.dump() + "\n";
    fwrite(line.data(), 1, line.size(), stdout);
    fflush(stdout);
}

void OnScriptMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer) {
    JSCValue* v = webkit_javascript_result_get_js_value(result);
    // Converts whatever the page posted to text, so the number 5 arrives as "5". The string is
    // newly allocated and must be freed with g_free.
    char* text = jsc_value_to_string(v);
    Emit(Json{{"type", "message"}, {"text", text ? text : ""}});
    g_free(text);
}

void OnLoadChanged(WebKitWebView* v, WebKitLoadEvent event, gpointer) {
    // The signal also fires when a load starts, is redirected or is committed; the page is
    // complete at the last stage only.
    if (event != WEBKIT_LOAD_FINISHED) return;
    WebKitWebResource* res = webkit_web_view_get_main_resource(v);
    WebKitURIResponse* resp = res ? webkit_web_resource_get_response(res) : nullptr;
    guint status = resp ? webkit_uri_response_get_status_code(resp) : 0;
    const char* uri = webkit_web_view_get_uri(v);
    // A page the service refused (404, 401, 503) is a page error to the game.
    if (status >= 400)
        Emit(Json{{"type", "error"}, {"code", static_cast<int>(status)}, {"message", "HTTP " + std::to_string(status)}});
    // Sent after the error as well: a 404 gives an error event with code 404, then a loaded event
    // with status 404. Without a response the status is 0.
    Emit(Json{{"type", "loaded"}, {"url", uri ? uri : ""}, {"status", status}});
}

gboolean OnLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer) {
    Emit(Json{{"type", "error"}, {"code", error ? error->code : -1}, {"message", error ? error->message : "load failed"}});
    // TRUE marks the failure as handled, which keeps WebKit from showing its own error page.
    return TRUE;
}

// Returning TRUE here keeps WebKit from going on to emit load-failed for the same failure, so the
// game gets one error event for it.
gboolean OnTlsFailed(WebKitWebView*, gchar* uri, GTlsCertificate*, GTlsCertificateFlags flags, gpointer) {
    Emit(Json{{"type", "error"}, {"code", -1202}, {"message", std::string("the certificate of ") + uri +
                                                                  " is not trusted (flags " +
                                                                  std::to_string(static_cast<int>(flags)) + ")"}});
    return TRUE;
}

// Owns the path string that Command allocated and frees it at the end. A failed snapshot leaves
// the surface null, which makes ok false; the event still goes out, so the game hears of the
// failure too.
void OnSnapshot(GObject* source, GAsyncResult* result, gpointer data) {
    std::string* path = static_cast<std::string*>(data);
    GError* err = nullptr;
    cairo_surface_t* s = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, &err);
    bool ok = s && cairo_surface_write_to_png(s, path->c_str()) == CAIRO_STATUS_SUCCESS;
    if (s) cairo_surface_destroy(s);
    if (err) g_error_free(err);
    Emit(Json{{"type", "snapshot"}, {"path", *path}, {"ok", ok}});
    delete path;
}

void Command(const std::string& line) {
    // With exceptions turned off, a malformed line parses to a discarded value, which is not an
    // object and is dropped. An unknown cmd matches no branch below and does nothing.
    Json c = Json::parse(line, nullptr, false);
    if (!c.is_object()) return;
    std::string cmd = c.value("cmd", "");
    if (cmd == "trust") {
        GError* err = nullptr;
        // The cert field is the path of a PEM file, not the PEM text itself. Commands run in the
        // order received, so trust has to come before the load that relies on it.
        GTlsCertificate* cert = g_tls_certificate_new_from_file(c.value("cert", "").c_str(), &err);
        if (cert) {
            webkit_web_context_allow_tls_certificate_for_host(webkit_web_view_get_context(view), cert,
                                                              c.value("host", "").c_str());
            g_object_unref(cert);
        } else {
            Emit(Json{{"type", "error"}, {"code", -1}, {"message", std::string("cannot read the certificate: ") +
                                                                       (err ? err->message : "?")}});
            if (err) g_error_free(err);
        }
    } else if (cmd == "load") {
        // Searching backwards from position 0 can match only at the very start, so this is a
        // prefix test.
        std::string url = c.value("url", "");
        // Web pages only: no file:, data: or other schemes from the game's side either.
        if (url.rfind("https://", 0) != 0 && url.rfind("http://", 0) != 0) {
            Emit(Json{{"type", "error"}, {"code", -1}, {"message", "not a web address: " + url}});
            return;
        }
        WebKitURIRequest* req = webkit_uri_request_new(url.c_str());
        // Replace, rather than append, leaves one value for each field name. Header values that
        // are not strings are skipped.
        SoupMessageHeaders* h = webkit_uri_request_get_http_headers(req);
        if (h && c.contains("headers") && c["headers"].is_object())
            for (auto& [k, v] : c["headers"].items())
                if (v.is_string()) soup_message_headers_replace(h, k.c_str(), v.get<std::string>().c_str());
        webkit_web_view_load_request(view, req);
        g_object_unref(req);
    } else if (cmd == "eval") {
        // The length -1 means the script ends at its null byte. No callback is given, so the
        // script's result and its errors are not reported.
        webkit_web_view_evaluate_javascript(view, c.value("js", "").c_str(), -1, nullptr, nullptr, nullptr, nullptr,
                                            nullptr);
    } else if (cmd == "snapshot") {
        // The snapshot finishes later on the main loop, so the path must outlive this call;
        // OnSnapshot deletes it.
        webkit_web_view_get_snapshot(view, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
                                     OnSnapshot, new std::string(c.value("path", "")));
    }
}

// Reads at most 4096 bytes each time it is woken, then runs the complete lines. If more input
// waits, the watch fires again.
gboolean OnInput(GIOChannel* ch, GIOCondition cond, gpointer) {
    char buf[4096];
    gsize n = 0;
    // A hang-up without readable data counts as the end of input.
    GIOStatus st = (cond & G_IO_IN) ? g_io_channel_read_chars(ch, buf, sizeof buf, &n, nullptr) : G_IO_STATUS_EOF;
    if (n > 0) {
        pending.append(buf, n);
        // With "A\nB\nC" pending, A and B run and C stays until its newline comes.
        for (size_t nl; (nl = pending.find('\n')) != std::string::npos;) {
            std::string line = pending.substr(0, nl);
            pending.erase(0, nl + 1);
            Command(line);
        }
    }
    if (st == G_IO_STATUS_EOF || st == G_IO_STATUS_ERROR || (cond & (G_IO_HUP | G_IO_ERR))) {
        // A hang-up can arrive while commands are still in the pipe. Quitting only after a read
        // that brought nothing lets those run first; FALSE then removes the watch.
        if (n == 0) {
            gtk_main_quit();
            return FALSE;
        }
    }
    return TRUE;
}

// The event must go out before the loop ends, as it tells the game that the reader closed the
// window. FALSE lets GTK destroy the window.
gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer) {
    Emit(Json{{"type", "closed"}});
    gtk_main_quit();
    return FALSE;
}

}  // namespace

int main(int argc, char** argv) {
    // The size stays 540x960 unless --size is followed by a value such as 800x600; a --size as
    // last argument is ignored.
    int w = 540, h = 960;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--size") == 0) std::sscanf(argv[i + 1], "%dx%d", &w, &h);
    // Software drawing: the game's machines include virtual displays.
    setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 0);
    // The final 0 keeps a value already set in the environment. Both variables must be set before
    // WebKit starts its own processes, which inherit them.
    setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", 0);
    gtk_init(&argc, &argv);

    WebKitUserContentManager* ucm = webkit_user_content_manager_new();
    // Connected before the handler is registered, so that no early message is missed.
    g_signal_connect(ucm, "script-message-received::mewlark", G_CALLBACK(OnScriptMessage), nullptr);
    webkit_user_content_manager_register_script_message_handler(ucm, "mewlark");
    view = WEBKIT_WEB_VIEW(webkit_web_view_new_with_user_content_manager(ucm));
    WebKitSettings* settings = webkit_web_view_get_settings(view);
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    g_signal_connect(view, "load-changed", G_CALLBACK(OnLoadChanged), nullptr);
    g_signal_connect(view, "load-failed", G_CALLBACK(OnLoadFailed), nullptr);
    g_signal_connect(view, "load-failed-with-tls-errors", G_CALLBACK(OnTlsFailed), nullptr);

    window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "Mewlark");
    gtk_window_set_default_size(GTK_WINDOW(window), w, h);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    g_signal_connect(window, "delete-event", G_CALLBACK(OnDelete), nullptr);
    gtk_widget_show_all(window);

    GIOChannel* in = g_io_channel_unix_new(0);
    // A null encoding passes raw bytes through, so a UTF-8 character split between two reads does
    // no harm.
    g_io_channel_set_encoding(in, nullptr, nullptr);
    // A read with nothing waiting returns at once instead of freezing the window.
    g_io_channel_set_flags(in, G_IO_FLAG_NONBLOCK, nullptr);
    g_io_add_watch(in, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), OnInput, nullptr);
    gtk_main();
    return 0;
}
