#include "server/server_main.h"

#include <httplib.h>
#include <signal.h>
#include <sys/resource.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <thread>

#include "platform/base/config.h"
#include "platform/base/json.h"
#include "platform/base/log.h"
#include "platform/base/strings.h"
#include "server/http_front.h"
#include "server/open_storage.h"
#include "server/service.h"

namespace server {
namespace {

using platform::Config;
using platform::Json;

const char* kUsage = R"(usage:
  mewlark-server [--db sqlite:PATH | --db postgresql://...] [--host 127.0.0.1] [--port 8080]
                 [--charts DIR] [--data-dir DIR] [--set key=value ...]
  mewlark-server admin [--db URL | --url http://HOST:PORT] [--set key=value ...] COMMAND ...
admin commands (the admin key is the setting server.admin.key, e.g. MEWLARK_SERVER_ADMIN_KEY):
  import-charts FILE.csv ...            chart name = file name without .csv
  add-notice --title T [--content C] [--image KEY] [--link URL] [--link-button NAME] [--author A] [--posting DATE]
  remove-notice IN_DATE
  add-event --title T [--content C] [--content-image KEY] [--popup-image KEY] [--link URL]
            [--link-button NAME] [--author A] [--start DATE] [--end DATE]
  remove-event IN_DATE
  set-version VERSION [TYPE]            TYPE 1: optional update, 2: forced
  create-ranking --table T --column C [--uuid U]
  list-rankings
)";

std::string DefaultDb() { return Config::Get("server.db", "sqlite:" + platform::DataDir() + "/server.db"); }

std::string ChartsDir(const std::string& flag) {
    if (!flag.empty()) return flag;
    return Config::Get("server.charts.dir", platform::ResourceDir() + "/charts");
}

// Reads "--name value" pairs into a JSON object under the given keys.
bool Options(const std::vector<std::string>& args, size_t from,
             const std::vector<std::pair<std::string, std::string>>& names, Json& out, std::string& err) {
    for (size_t i = from; i < args.size(); ++i) {
        bool known = false;
        for (auto& [flag, key] : names) {
            if (args[i] == flag) {
                if (i + 1 >= args.size()) {
                    err = flag + " needs a value";
                    return false;
                }
                out[key] = args[++i];
                known = true;
                break;
            }
        }
        if (!known) {
            err = "unknown option " + args[i];
            return false;
        }
    }
    return true;
}

int Admin(std::vector<std::string> args) {
    std::string db, url;
    std::vector<std::string> rest;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--db" && i + 1 < args.size()) {
            db = args[++i];
        } else if (args[i] == "--url" && i + 1 < args.size()) {
            url = args[++i];
        } else {
            rest.push_back(args[i]);
        }
    }
    if (rest.empty()) {
        std::cerr << kUsage;
        return 2;
    }
    const std::string& cmd = rest[0];
    std::vector<std::pair<std::string, Json>> calls;  // (op, body)
    std::string err;
    if (cmd == "import-charts") {
        if (rest.size() < 2) err = "import-charts needs at least one CSV file";
        for (size_t i = 1; i < rest.size() && err.empty(); ++i) {
            bool ok = false;
            std::string text = platform::ReadTextFile(rest[i], &ok);
            if (!ok) {
                err = "cannot read " + rest[i];
                break;
            }
            calls.push_back({"admin/chart/import",
                             Json{{"chartName", std::filesystem::path(rest[i]).stem().string()}, {"csv", text}}});
        }
    } else if (cmd == "add-notice" || cmd == "add-event") {
        Json body = Json::object();
        std::vector<std::pair<std::string, std::string>> names = {
            {"--title", "title"},        {"--content", "content"},          {"--link", "linkUrl"},
            {"--link-button", "linkButtonName"}, {"--author", "author"}, {"--posting", "postingDate"}};
        if (cmd == "add-notice") {
            names.push_back({"--image", "imageKey"});
        } else {
            names.push_back({"--content-image", "contentImageKey"});
            names.push_back({"--popup-image", "popUpImageKey"});
            names.push_back({"--start", "startDate"});
            names.push_back({"--end", "endDate"});
        }
        if (Options(rest, 1, names, body, err))
            calls.push_back({cmd == "add-notice" ? "admin/notice/add" : "admin/event/add", body});
    } else if (cmd == "remove-notice" || cmd == "remove-event") {
        if (rest.size() != 2)
            err = cmd + " needs the in-date";
        else
            calls.push_back({cmd == "remove-notice" ? "admin/notice/remove" : "admin/event/remove",
                             Json{{"inDate", rest[1]}}});
    } else if (cmd == "set-version") {
        if (rest.size() < 2 || rest.size() > 3) {
            err = "set-version needs VERSION [TYPE]";
        } else {
            Json body{{"version", rest[1]}};
            if (rest.size() == 3) body["type"] = rest[2];
            calls.push_back({"admin/version/set", body});
        }
    } else if (cmd == "create-ranking") {
        Json body = Json::object();
        if (Options(rest, 1, {{"--table", "table"}, {"--column", "column"}, {"--uuid", "uuid"}}, body, err))
            calls.push_back({"admin/ranking/create", body});
    } else if (cmd == "list-rankings") {
        calls.push_back({"admin/ranking/list", Json::object()});
    } else {
        err = "unknown admin command " + cmd;
    }
    if (!err.empty()) {
        std::cerr << "mewlark-server admin: " << err << "\n" << kUsage;
        return 2;
    }

    std::string key = Config::Get("server.admin.key");
    std::unique_ptr<Service> service;
    std::unique_ptr<httplib::Client> client;
    if (!url.empty()) {
        client = std::make_unique<httplib::Client>(url);
        client->set_read_timeout(60, 0);
    } else {
        service = Service::Create(OpenStorage(db.empty() ? DefaultDb() : db), ServiceConfig::FromSettings());
        if (!service) {
            std::cerr << "mewlark-server admin: cannot open the database\n";
            return 1;
        }
    }
    int failures = 0;
    for (auto& [op, body] : calls) {
        int status = 0;
        std::string text;
        if (service) {
            CallContext ctx;
            ctx.adminKey = key;
            Reply r = service->Handle(op, body.dump(), ctx);
            status = r.status;
            text = r.body.dump();
        } else {
            httplib::Headers headers{{"X-Admin-Key", key}};
            auto res = client->Post(("/v1/" + op).c_str(), headers, body.dump(), "application/json");
            if (!res) {
                std::cerr << "mewlark-server admin: cannot reach " << url << "\n";
                return 1;
            }
            status = res->status;
            text = res->body;
        }
        std::cout << text << "\n";
        if (status < 200 || status >= 300) {
            std::cerr << "mewlark-server admin: " << op << " refused (" << status << ")\n";
            ++failures;
        }
    }
    return failures ? 1 : 0;
}

HttpFrontOptions FrontOptionsFromSettings() {
    HttpFrontOptions f;
    auto num = [](const char* key, int fallback) { return static_cast<int>(Config::GetInt(key, fallback)); };
    f.host = Config::Get("server.host", "127.0.0.1");
    f.port = num("server.port", 8080);
    f.workers = num("server.threads", f.workers);
    f.ioThreads = num("server.io.threads", f.ioThreads);
    f.queue = num("server.queue", f.queue);
    f.requestSeconds = num("server.limits.request.seconds", f.requestSeconds);
    f.idleSeconds = num("server.limits.idle.seconds", f.idleSeconds);
    f.connectionsPerAddress = num("server.limits.connections.peraddress", f.connectionsPerAddress);
    f.connections = num("server.limits.connections", f.connections);
    for (auto& part : platform::Split(Config::Get("server.trustedproxies"), ',')) {
        std::string t = platform::Trim(part);
        if (!t.empty()) f.trustedProxies.push_back(t);
    }
    if (Config::GetBool("server.trustforwardedfor", false) && f.trustedProxies.empty())
        platform::Log::Warning(
            "settings: server.trustforwardedfor is replaced by server.trustedproxies (the proxies' addresses); "
            "X-Forwarded-For is ignored");
    f.accessLog = Config::Get("server.log.access");
    return f;
}

// Every connection is a descriptor: take as many as the hard limit allows.
void RaiseDescriptorLimit() {
    rlimit rl{};
    if (getrlimit(RLIMIT_NOFILE, &rl) == 0 && rl.rlim_cur < rl.rlim_max) {
        rl.rlim_cur = rl.rlim_max;
        setrlimit(RLIMIT_NOFILE, &rl);
    }
}

int Serve(std::vector<std::string> args) {
    std::string db, charts;
    HttpFrontOptions front = FrontOptionsFromSettings();
    for (size_t i = 0; i < args.size(); ++i) {
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) return false;
            out = args[++i];
            return true;
        };
        std::string v;
        if (args[i] == "--db" && value(db)) continue;
        if (args[i] == "--charts" && value(charts)) continue;
        if (args[i] == "--host" && value(front.host)) continue;
        if (args[i] == "--port" && value(v)) {
            auto p = platform::ParseInt(v);
            if (!p || *p < 0 || *p > 65535) {
                std::cerr << "mewlark-server: --port must be 0..65535\n";
                return 2;
            }
            front.port = static_cast<int>(*p);
            continue;
        }
        if (args[i] == "--help" || args[i] == "-h") {
            std::cout << kUsage;
            return 0;
        }
        std::cerr << "mewlark-server: unknown argument " << args[i] << "\n" << kUsage;
        return 2;
    }
    if (db.empty()) db = DefaultDb();

    // Signals are taken by one thread so that stopping is not done inside a
    // signal handler.
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    signal(SIGPIPE, SIG_IGN);

    RaiseDescriptorLimit();
    auto storage = OpenStorage(db);
    if (!storage) return 1;
    std::string engine = storage->EngineName();
    auto service = Service::Create(std::move(storage), ServiceConfig::FromSettings());
    if (!service) return 1;
    service->SeedCharts(ChartsDir(charts));
    service->SeedRankings(SeedRankingsFromSettings());

    HttpFront http(*service, front);
    int port = http.Bind();
    if (port < 0) {
        std::cerr << "mewlark-server: cannot listen on " << front.host << ":" << front.port << "\n";
        return 1;
    }
    std::thread signals([&] {
        int sig = 0;
        sigwait(&set, &sig);
        http.Stop();
    });
    signals.detach();
    std::cout << "mewlark-server listening on http://" << front.host << ":" << port << " (storage: " << engine << ")"
              << std::endl;
    bool ok = http.Run();
    std::cout << "mewlark-server stopped" << std::endl;
    return ok ? 0 : 1;
}

}  // namespace

int ServerMain(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    // --data-dir before settings, so the default database lands there.
    for (size_t i = 0; i + 1 < args.size(); ++i) {
        if (args[i] == "--data-dir") {
            platform::SetDataDir(args[i + 1]);
            args.erase(args.begin() + static_cast<long>(i), args.begin() + static_cast<long>(i) + 2);
            break;
        }
    }
    Config::Load(platform::ResourceDir());
    Config::ApplyArgs(args);
    if (!args.empty() && args[0] == "admin") return Admin(std::vector<std::string>(args.begin() + 1, args.end()));
    return Serve(args);
}

}  // namespace server
