/*
 * Turns settings and command-line flags into a running HTTPS service and keeps it up until a
 * signal comes. DonationMain gathers the configuration first, then checks the settings, the
 * certificate paths, the store and the certificate itself, in that order, before it listens.
 * Requests are served on the server's threads while the calling thread waits in sigwait. It
 * returns 2 for bad options or settings, 1 when the store, certificate or port cannot be used, and
 * 0 after the help text or a signal.
 */
#include "donation/donation_main.h"

#include <signal.h>

#include <atomic>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "donation/donation_server.h"
#include "donation/donation_settings.h"
#include "platform/base/config.h"
#include "platform/base/log.h"

namespace donation {
namespace {

using platform::Config;

const char* kUsage = R"(usage:
  mewlark-donation --cert FILE.crt --key FILE.key [--host 127.0.0.1] [--port 8443]
                   [--db sqlite:PATH | --db postgresql://...] [--pages DIR]
                   [--data-dir DIR] [--set key=value ...]
settings (data/config/settings.json, ~/.config/mewlark/settings.json, MEWLARK_* variables, --set):
  cipher.key                   required: the 16-character text cipher key the game uses
                               (MEWLARK_CIPHER_KEY, or --set cipher.key=...)
  donation.cert, donation.key  the TLS certificate and private key (PEM) unless given as flags
  donation.host, donation.port where to listen (default 127.0.0.1:8443)
  donation.db                  sqlite:PATH (default: donation.db in the data folder) or postgresql://...
  donation.food_per_donation   grams one donation adds (default 1000)
  donation.goal                the gauge's goal in grams (default 100000)
  donation.pages               the folder of the pages and pictures (default: data/web)
  donation.threads             requests served at once (default 16)
)";

}  // namespace

int DonationMain(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    // The loop below knows neither --data-dir nor --set and rejects what it does not know, so
    // these calls must take them out of args first.
    platform::TakeDataDirFlag(args);
    Config::Load(platform::ResourceDir());
    Config::ApplyArgs(args);
    // Each flag is stored under its settings key after the settings are loaded, so the code
    // further down reads Config alone and need not know where a value came from.
    const std::vector<std::pair<std::string, std::string>> flags = {
        {"--cert", "donation.cert"}, {"--key", "donation.key"}, {"--host", "donation.host"},
        {"--port", "donation.port"}, {"--db", "donation.db"},   {"--pages", "donation.pages"}};
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--help" || args[i] == "-h") {
            std::cout << kUsage;
            return 0;
        }
        bool known = false;
        for (auto& [flag, key] : flags) {
            // The value is consumed along with its flag: "--port 9000" stores "9000" and moves i
            // onto it. A flag that comes last, with no value, fails this test and is reported as
            // unknown.
            if (args[i] == flag && i + 1 < args.size()) {
                Config::Set(key, args[++i]);
                known = true;
                break;
            }
        }
        if (!known) {
            std::cerr << "mewlark-donation: unknown option " << args[i] << "\n" << kUsage;
            return 2;
        }
    }

    std::string error;
    std::optional<ServiceSettings> settings = ServiceSettingsFromConfig(error);
    if (!settings) {
        std::cerr << "mewlark-donation: " << error << "\n";
        return 2;
    }
    std::string cert = Config::Get("donation.cert"), key = Config::Get("donation.key");
    if (cert.empty() || key.empty()) {
        std::cerr << "mewlark-donation: give the TLS certificate and key: --cert FILE --key FILE "
                     "(or the settings donation.cert and donation.key)\n";
        return 2;
    }
    std::string db = Config::Get("donation.db", "sqlite:" + platform::DataDir() + "/donation.db");
    auto store = OpenFoodStore(db, error);
    if (!store) {
        std::cerr << "mewlark-donation: " << error << "\n";
        return 1;
    }
    auto service = std::make_shared<DonationService>(*settings, std::move(store));
    DonationServer server(service, cert, key, static_cast<int>(Config::GetInt("donation.threads", 16)));
    // Start also returns -1 for an unusable certificate, so without this check that failure would
    // be reported as a port that cannot be listened on.
    if (!server.Valid(error)) {
        std::cerr << "mewlark-donation: " << error << " (" << cert << ", " << key << ")\n";
        return 1;
    }
    std::string host = Config::Get("donation.host", "127.0.0.1");
    int port = static_cast<int>(Config::GetInt("donation.port", 8443));
    // Signals are taken by sigwait below; every server thread inherits the mask.
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    // Must come before Start: a thread keeps the mask it was created with, and one that left these
    // signals open could receive them and end the process without Stop.
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    int bound = server.Start(host, port);
    if (bound < 0) {
        std::cerr << "mewlark-donation: cannot listen on " << host << ":" << port << "\n";
        return 1;
    }
    // The line tests and scripts wait for.
    std::cout << "mewlark-donation: listening on https://" << host << ":" << bound << std::endl;
    platform::Log::Info("mewlark-donation: listening on " + host + ":" + std::to_string(bound));
    int sig = 0;
    // A signal that arrived during start-up is still pending because it was blocked, so it is
    // taken here at once rather than lost.
    sigwait(&set, &sig);
    server.Stop();
    return 0;
}

}  // namespace donation
