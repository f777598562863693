/*
 * Runs either the HTTP server or one admin command, as the command line says. ServerMain loads the
 * settings, which the other functions read through Config, and chooses between Serve and Admin.
 * Serve checks the keys, opens the storage, builds and seeds the service and puts the HTTP front
 * before it; two helper threads wait for stop signals and purge sessions. Admin turns a command
 * into API calls and passes them to a service in this process or to a running server over HTTP.
 * Exit codes are 0 for success, 1 for failure and 2 for wrong usage or refused keys.
 */
#include "server/server_main.h"

#include <httplib.h>
#include <signal.h>
#include <sys/resource.h>

#include <condition_variable>
#include <cstdio>
#include <functional>
#include <mutex>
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
#include "server/sqlite_backup.h"

namespace server {
namespace {

using platform::Config;
using platform::Json;

// Printed to stdout for --help and to stderr after a usage error. The flags are parsed by hand in
// Serve, Admin and Options, so a new one has to be added here as well.
const char* kUsage = R"(usage:
  mewlark-server [--db sqlite:PATH | --db postgresql://...] [--host 127.0.0.1] [--port 8080]
                 [--charts DIR] [--data-dir DIR] [--dev] [--set key=value ...]
      --dev  allow the shipped development keys (or none); never on a reachable server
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
  ban --player IN_DATE [--reason R]     the player cannot sign in; every session ends
  unban --player IN_DATE
  end-sessions --player IN_DATE         signs the player out everywhere
  backup PATH                           SQLite (--db): an online copy into the new file PATH
  restore PATH                          SQLite (--db): replaces the database with the backup
                                        (stop every server on it first)
)";

// Values data/config/settings.json has shipped: known to everyone, so no
// key a reachable server uses may equal one of them.
const char* kShippedKeys[] = {"mewlark-dev-local-identity-key-not-for-production", "ax9Orudp9SM9aSEL"};

bool IsShipped(const std::string& key) {
    for (const char* k : kShippedKeys)
        if (key == k) return true;
    return false;
}

// What is wrong with the keys for a server others can reach; empty when
// nothing is.
std::vector<std::string> KeyProblems(const ServiceConfig& c) {
    // The admin key gives at most one message, as the tests form one else-if chain: missing, then
    // shipped, then too short. The length test asks for 32 bytes, so 31 is reported and 32 is not.
    std::vector<std::string> out;
    if (c.adminKey.empty())
        out.push_back("no admin key: set server.admin.key (e.g. MEWLARK_SERVER_ADMIN_KEY) to a random text of 32 "
                      "or more characters");
    else if (IsShipped(c.adminKey))
        out.push_back("server.admin.key is a shipped development value: set a random text of 32 or more characters");
    else if (c.adminKey.size() < 32)
        out.push_back("server.admin.key is shorter than 32 characters: set a longer random text");
    for (const char* type : {"google", "facebook", "apple"}) {
        std::string base = std::string("server.idp.") + type + ".";
        // An issuer set to nothing takes the provider out of the check, so it needs no key.
        if (Config::Get(base + "issuer").empty()) continue;  // provider switched off
        // A provider missing from the map has an issuer but no key and is reported. One with a
        // public key passes whatever its hmacKey is; the comparison with the shipped values
        // matters when tokens are verified with the shared key.
        auto it = c.providers.find(type);
        bool hasKey = it != c.providers.end();
        if (!hasKey)
            out.push_back(std::string("sign-in with ") + type + " has no token-verification key: set " + base +
                          "publickeyfile (RS256) or " + base + "key, or set " + base + "issuer to \"\" to switch it off");
        else if (it->second.publicKeyPem.empty() && IsShipped(it->second.hmacKey))
            out.push_back(std::string("sign-in with ") + type + " verifies tokens with a shipped development key: set " +
                          base + "publickeyfile (RS256) or " + base + "key (or signin.local.key) to a secret of your own");
    }
    return out;
}

// The admin audit log: one JSON line per admin call, appended.
std::function<void(const std::string&)> AuditSink() {
    std::string path = Config::Get("server.log.audit", platform::DataDir() + "/admin_audit.log");
    // An empty function means no audit log; whoever holds the sink has to test it before calling,
    // as BackupOrRestore does.
    if (path.empty()) return {};
    // std::function needs a copyable target and a mutex cannot be copied, so it is shared: copies
    // of the sink lock the same one and lines from several threads do not mix.
    auto mu = std::make_shared<std::mutex>();
    return [path, mu](const std::string& line) {
        std::lock_guard<std::mutex> lock(*mu);
        // The file is opened and closed for each line, so a line has left the process's buffer
        // when the call returns, and after the log is renamed the next line starts a new file.
        if (FILE* f = std::fopen(path.c_str(), "a")) {
            std::fprintf(f, "%s\n", line.c_str());
            std::fclose(f);
        }
    };
}

ServiceConfig ConfigWithAudit() {
    ServiceConfig c = ServiceConfig::FromSettings();
    c.audit = AuditSink();
    return c;
}

// Serve and Admin both fall back to this, so an admin command without --db works on the database
// the server uses under the same settings.
std::string DefaultDb() { return Config::Get("server.db", "sqlite:" + platform::DataDir() + "/server.db"); }

std::string ChartsDir(const std::string& flag) {
    // The command-line flag wins over the setting, and the setting over the charts shipped with
    // the program.
    if (!flag.empty()) return flag;
    return Config::Get("server.charts.dir", platform::ResourceDir() + "/charts");
}

// Reads "--name value" pairs into a JSON object under the given keys.
bool Options(const std::vector<std::string>& args, size_t from,
             const std::vector<std::pair<std::string, std::string>>& names, Json& out, std::string& err) {
    // Steps through flag and value together. With --title given twice the last value stands, and
    // the word after a flag is taken as its value even when it starts with dashes.
    for (size_t i = from; i < args.size(); ++i) {
        bool known = false;
        for (auto& [flag, key] : names) {
            if (args[i] == flag) {
                // A flag in last place has nothing behind it; without this test the read below
                // would pass the end of args.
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

int BackupOrRestore(const std::string& cmd, const std::vector<std::string>& rest, const std::string& db, bool viaUrl) {
    // rest still holds the command itself in front, so 2 means exactly one path.
    if (rest.size() != 2) {
        std::cerr << "mewlark-server admin: " << cmd << " needs PATH\n";
        return 2;
    }
    // Both commands work on the database file directly, so neither a server address nor another
    // engine will do.
    if (viaUrl || !platform::StartsWith(db, "sqlite:")) {
        std::cerr << "mewlark-server admin: " << cmd << " works on a SQLite database given with --db sqlite:PATH.\n"
                  << "For PostgreSQL use its own tools, e.g.\n"
                  << "  pg_dump --format=custom --file=mewlark.dump 'postgresql://...'\n"
                  << "  pg_restore --clean --if-exists --dbname='postgresql://...' mewlark.dump\n";
        return 2;
    }
    std::string path = db.substr(7), err;
    // Source and target change places: backup copies from the database to the given path, restore
    // from the given path to the database.
    bool ok = cmd == "backup" ? BackupSqlite(path, rest[1], err) : RestoreSqlite(rest[1], path, err);
    // No Service takes part in these two commands, so the audit line is written here, for failures
    // as well, with 200 or 500 standing for the outcome.
    if (auto audit = AuditSink()) {
        Json line{{"op", "admin/" + cmd}, {"address", "local"}, {"file", rest[1]}, {"status", ok ? 200 : 500}};
        // The path comes from the command line and may not be valid UTF-8. With the default
        // handler dump would throw on it; replace puts a substitute character in.
        audit(line.dump(-1, ' ', false, Json::error_handler_t::replace));
    }
    if (!ok) {
        std::cerr << "mewlark-server admin: " << cmd << " failed: " << err << "\n";
        return 1;
    }
    std::cout << (cmd == "backup" ? "backed up " + path + " to " + rest[1] : "restored " + path + " from " + rest[1])
              << "\n";
    return 0;
}

// Works in two stages: the command is first turned into a list of calls, then the list is carried
// out. A usage error found in the first stage ends the command before a database is opened or a
// server contacted.
int Admin(std::vector<std::string> args) {
    std::string db, url;
    std::vector<std::string> rest;
    for (size_t i = 0; i < args.size(); ++i) {
        // --db and --url may stand anywhere among the words. One without a value behind it falls
        // through to rest and is treated as part of the command.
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
        // All files are read before the first call is made, so when the second of three cannot be
        // read, none is imported.
        for (size_t i = 1; i < rest.size() && err.empty(); ++i) {
            bool ok = false;
            std::string text = platform::ReadTextFile(rest[i], &ok);
            if (!ok) {
                err = "cannot read " + rest[i];
                break;
            }
            // The chart name is the file name without folder and last extension: "data/items.csv"
            // becomes "items".
            calls.push_back({"admin/chart/import",
                             Json{{"chartName", std::filesystem::path(rest[i]).stem().string()}, {"csv", text}}});
        }
    } else if (cmd == "add-notice" || cmd == "add-event") {
        Json body = Json::object();
        std::vector<std::pair<std::string, std::string>> names = {
            {"--title", "title"},        {"--content", "content"},          {"--link", "linkUrl"},
            {"--link-button", "linkButtonName"}, {"--author", "author"}, {"--posting", "postingDate"}};
        // The names both commands share are listed above; what is added here is accepted for one
        // of them alone, so --start with add-notice ends as an unknown option.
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
            // Without TYPE the field is left out of the body instead of being sent empty. When
            // given, it is passed on as text.
            if (rest.size() == 3) body["type"] = rest[2];
            calls.push_back({"admin/version/set", body});
        }
    } else if (cmd == "create-ranking") {
        Json body = Json::object();
        if (Options(rest, 1, {{"--table", "table"}, {"--column", "column"}, {"--uuid", "uuid"}}, body, err))
            calls.push_back({"admin/ranking/create", body});
    } else if (cmd == "list-rankings") {
        calls.push_back({"admin/ranking/list", Json::object()});
    } else if (cmd == "ban" || cmd == "unban" || cmd == "end-sessions") {
        Json body = Json::object();
        std::vector<std::pair<std::string, std::string>> names = {{"--player", "inDate"}};
        // --reason belongs to ban; with unban or end-sessions Options refuses it.
        if (cmd == "ban") names.push_back({"--reason", "reason"});
        if (Options(rest, 1, names, body, err)) {
            // Options accepts an empty list of flags, so the one flag these commands cannot do
            // without is checked here.
            if (!body.contains("inDate"))
                err = cmd + " needs --player IN_DATE";
            else
                calls.push_back({cmd == "ban"     ? "admin/account/ban"
                                 : cmd == "unban" ? "admin/account/unban"
                                                  : "admin/account/endsessions",
                                 body});
        }
    } else if (cmd == "backup" || cmd == "restore") {
        // Returns before the service part below, so no storage is opened on a file that is about
        // to be copied or replaced.
        return BackupOrRestore(cmd, rest, db.empty() ? DefaultDb() : db, !url.empty());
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
    // When both --url and --db are given, --url decides and the database is not opened from here.
    if (!url.empty()) {
        client = std::make_unique<httplib::Client>(url);
        client->set_read_timeout(60, 0);
    } else {
        service = Service::Create(OpenStorage(db.empty() ? DefaultDb() : db), ConfigWithAudit());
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
            // The call in this process carries the same key that the HTTP route sends in
            // X-Admin-Key, so a command needs the setting either way.
            ctx.adminKey = key;
            Reply r = service->Handle(op, body.dump(), ctx);
            status = r.status;
            text = r.body.dump();
        } else {
            httplib::Headers headers{{"X-Admin-Key", key}};
            // The op is also the path: "admin/notice/add" is posted to /v1/admin/notice/add.
            auto res = client->Post(("/v1/" + op).c_str(), headers, body.dump(), "application/json");
            if (!res) {
                std::cerr << "mewlark-server admin: cannot reach " << url << "\n";
                // Without an answer the remaining calls are given up; those already answered stay
                // done.
                return 1;
            }
            status = res->status;
            text = res->body;
        }
        std::cout << text << "\n";
        // A refusal does not stop the list: with three charts and the second refused, the third is
        // still sent and the exit code is 1.
        if (status < 200 || status >= 300) {
            std::cerr << "mewlark-server admin: " << op << " refused (" << status << ")\n";
            ++failures;
        }
    }
    return failures ? 1 : 0;
}

HttpFrontOptions FrontOptionsFromSettings() {
    HttpFrontOptions f;
    // The fallback passed in is mostly the value HttpFrontOptions already has, so a missing
    // setting keeps that default.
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
    // A process may raise its soft limit up to the hard one without privileges: with 1024 and 4096
    // it gets 4096. When this fails the server runs on with the limit it has.
    if (getrlimit(RLIMIT_NOFILE, &rl) == 0 && rl.rlim_cur < rl.rlim_max) {
        rl.rlim_cur = rl.rlim_max;
        setrlimit(RLIMIT_NOFILE, &rl);
    }
}

int Serve(std::vector<std::string> args) {
    std::string db, charts;
    bool dev = false;
    // Settings come first and the flags parsed below overwrite them, so --port wins over
    // server.port.
    HttpFrontOptions front = FrontOptionsFromSettings();
    for (size_t i = 0; i < args.size(); ++i) {
        // Takes the next word as the value and moves i past it. On the last word it returns false,
        // so a flag without its value runs on to the unknown-argument message.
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
            // 0 is allowed and asks the system for a free port; the start message therefore prints
            // what Bind returned, not front.port.
            if (!p || *p < 0 || *p > 65535) {
                std::cerr << "mewlark-server: --port must be 0..65535\n";
                return 2;
            }
            front.port = static_cast<int>(*p);
            continue;
        }
        if (args[i] == "--dev") {
            dev = true;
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
    ServiceConfig config = ConfigWithAudit();
    // Other processes may share the database: sessions are checked on every call.
    config.sessionCacheSeconds = Config::GetInt("server.sessions.cache.seconds", 0);
    // Checked before the storage is opened, so a refused start neither creates nor migrates a
    // database. With --dev the same findings become warnings.
    auto problems = KeyProblems(config);
    if (!problems.empty()) {
        if (!dev) {
            for (auto& p : problems) std::cerr << "mewlark-server: " << p << "\n";
            std::cerr << "mewlark-server: refusing to start (--dev allows this on a development machine)\n";
            return 2;
        }
        for (auto& p : problems) platform::Log::Warning("development mode: " + p);
    }

    // Signals are taken by one thread so that stopping is not done inside a
    // signal handler.
    sigset_t set;
    // The signals are blocked before this function starts its threads, because a new thread
    // inherits the mask. A thread left with them unblocked could receive SIGTERM and end the
    // process without an orderly stop.
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    // Writing to a connection the client has closed then fails with an error instead of ending the
    // process.
    signal(SIGPIPE, SIG_IGN);

    RaiseDescriptorLimit();
    auto storage = OpenStorage(db);
    if (!storage) return 1;
    // Read now, because storage is moved into the service on the next line and the start message
    // needs the name.
    std::string engine = storage->EngineName();
    auto service = Service::Create(std::move(storage), std::move(config));
    if (!service) return 1;
    // Seeding comes before Bind, so the port is not yet open while charts and rankings are being
    // put in place.
    service->SeedCharts(ChartsDir(charts));
    service->SeedRankings(SeedRankingsFromSettings());

    HttpFront http(*service, front);
    // Binding is kept apart from Run so that a port already taken is found before the threads
    // start; returning past a std::thread that was not joined would terminate the process.
    int port = http.Bind();
    if (port < 0) {
        std::cerr << "mewlark-server: cannot listen on " << front.host << ":" << front.port << "\n";
        return 1;
    }
    std::thread signals([&] {
        int sig = 0;
        // sigwait takes a signal that is blocked and pending, which is why the mask above must
        // cover the same set. Stop then runs on an ordinary thread, where locks and memory may be
        // used.
        sigwait(&set, &sig);
        http.Stop();
    });
    // Not joined, because when Run ends without a signal this thread is still in sigwait and a
    // join would not return.
    signals.detach();
    // Expired and ended sessions are deleted now and then.
    std::mutex purgeMu;
    std::condition_variable purgeCv;
    bool stopping = false;
    // At least one minute: with 0 the wait below would time out at once and the purge would run
    // without a pause.
    int64_t purgeMinutes = std::max<long long>(1, Config::GetInt("server.sessions.purge.minutes", 10));
    std::thread purger([&] {
        std::unique_lock<std::mutex> lock(purgeMu);
        // wait_for gives false when the time is up, which runs a purge, and true when stopping is
        // set, which ends the loop. The first purge comes after one full interval.
        while (!purgeCv.wait_for(lock, std::chrono::minutes(purgeMinutes), [&] { return stopping; })) {
            // The lock is released during the purge so that shutdown can set stopping meanwhile;
            // the next wait_for tests the flag before sleeping and returns at once.
            lock.unlock();
            int64_t n = service->PurgeSessions();
            if (n > 0) platform::Log::Info("service: " + std::to_string(n) + " ended or expired sessions deleted");
            lock.lock();
        }
    });
    std::cout << "mewlark-server listening on http://" << front.host << ":" << port << " (storage: " << engine << ")"
              << std::endl;
    // Blocks while the server is serving; Stop, called from the signal thread, is what ends it.
    bool ok = http.Run();
    {
        // Set under the lock, so the change cannot fall between the purger's test of the flag and
        // its going to sleep, where the wake-up would be lost.
        std::lock_guard<std::mutex> lock(purgeMu);
        stopping = true;
    }
    purgeCv.notify_all();
    // The purger uses service, purgeMu and purgeCv by reference, so it must have ended before
    // these locals are destroyed.
    purger.join();
    std::cout << "mewlark-server stopped" << std::endl;
    return ok ? 0 : 1;
}

}  // namespace

int ServerMain(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    // --data-dir before settings, so the default database lands there.
    platform::TakeDataDirFlag(args);
    Config::Load(platform::ResourceDir());
    // Serve knows neither --data-dir nor --set and would refuse them, so both have to be taken out
    // of args before it runs. This also lets them stand in front of the word admin.
    Config::ApplyArgs(args);
    if (!args.empty() && args[0] == "admin") return Admin(std::vector<std::string>(args.begin() + 1, args.end()));
    return Serve(args);
}

}  // namespace server
