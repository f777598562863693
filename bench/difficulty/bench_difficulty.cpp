// bench_difficulty: how far the autopilot runs on the shipped maps, with the
// perfect planner and with the human model (Autopilot::Skill), on seeds 1 to
// 20. Each run is one headless game in a child process of its own (several at
// once), until the first game over or the time limit. Prints per skill the
// median and quartiles of the distance, the share of runs past 3,000 m and
// 10,000 m, and every game over by cause, map, row and what stood there; then
// the deaths counted by cause and by map.
//
//   bench_difficulty [--seeds 1-20 | --seeds 1,2,3] [--skills perfect,human]
//                    [--minutes 30] [--jobs N] [--trace N] [--set key=value ...]
//
// --minutes is game time at 60 frames a second (2 hours: --minutes 120).
// --set passes settings to the runs (the human model's autopilot.human.*).
// --trace N lets each run print the autopilot's view every N frames to the
// standard error (one seed at a time: the runs' lines would mix).
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/config.h"
#include "platform/base/json.h"
#include "platform/base/log.h"
#include "platform/base/strings.h"
#include "platform/core/prefs.h"
#include "headless/autopilot.h"
#include "headless/headless_game.h"

using namespace platform;

namespace {
void Usage() {
    std::fputs(
        "usage: bench_difficulty [--seeds 1-20 | --seeds 1,2,3] [--skills perfect,human] [--minutes 30]\n"
        "                        [--jobs N] [--trace N] [--set key=value ...]\n",
        stderr);
}

bool ParseSeeds(const std::string& text, std::vector<std::uint64_t>& out) {
    out.clear();
    auto dash = text.find('-');
    if (dash != std::string::npos) {
        auto a = ParseInt(text.substr(0, dash)), b = ParseInt(text.substr(dash + 1));
        if (!a || !b || *a < 0 || *b < *a) return false;
        for (long long s = *a; s <= *b; ++s) out.push_back(static_cast<std::uint64_t>(s));
        return true;
    }
    for (const std::string& part : Split(text, ',')) {
        auto v = ParseInt(part);
        if (!v || *v < 0) return false;
        out.push_back(static_cast<std::uint64_t>(*v));
    }
    return !out.empty();
}

struct Run {
    std::string skill;
    std::uint64_t seed = 0;
    std::string report;
    double distance = 0;
    double minutes = 0;  // game time played
    bool died = false;
    std::string cause, cell;
    int map = 0, row = 0, lane = 0;
    bool ok = false;
};

// The child: one headless game, its report in a file; never returns.
[[noreturn]] void PlayInChild(const Run& run, double minutes, int traceEvery, const std::filesystem::path& dir) {
    std::filesystem::create_directories(dir);
    SetDataDir(dir.string());
    Log::SetStderrLevel(LogLevel::Error);
    if (!Prefs::Open((dir / "prefs.sqlite").string())) std::_Exit(3);
    Mewlark::Scenes::HeadlessOptions o;
    o.seed = run.seed;
    o.autopilot = true;
    o.autopilotSkill = run.skill;
    o.seconds = minutes * 60.0;
    o.reportFile = run.report;
    o.traceEvery = traceEvery;
    int rc = Mewlark::Scenes::RunHeadless(o);
    std::fflush(nullptr);
    std::_Exit(rc);
}

void ReadReport(Run& run) {
    bool ok = false;
    Json r = Json::parse(ReadTextFile(run.report, &ok), nullptr, false);
    if (!ok || !r.is_object()) return;
    run.ok = true;
    run.distance = r.value("distance", 0.0);
    run.minutes = static_cast<double>(r.value("frames", 0LL)) / 3600.0;
    const Json& g = r["gameOver"];
    if (g.is_object()) {
        run.died = true;
        run.distance = g.value("distance", run.distance);
        run.cause = g.value("cause", std::string("?"));
        const Json& p = g.contains("place") ? g["place"] : Json::object();
        run.map = p.value("map", 0);
        run.row = p.value("row", 0);
        run.lane = p.value("lane", 0);
        run.cell = p.value("cell", std::string("?"));
    }
}

double Quantile(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    double pos = q * static_cast<double>(v.size() - 1);
    size_t i = static_cast<size_t>(pos);
    double f = pos - static_cast<double>(i);
    return i + 1 < v.size() ? v[i] * (1 - f) + v[i + 1] * f : v[i];
}
}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    Config::ApplyArgs(args);  // --set key=value (taken out of args)
    std::vector<std::uint64_t> seeds;
    ParseSeeds("1-20", seeds);
    std::vector<std::string> skills{"perfect", "human"};
    double minutes = 30;
    int jobs = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    int traceEvery = 0;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        bool more = i + 1 < args.size();
        if (a == "--seeds" && more) {
            if (!ParseSeeds(args[++i], seeds)) {
                std::fprintf(stderr, "bench_difficulty: --seeds expects 1-20 or 1,2,3\n");
                return 2;
            }
        } else if (a == "--skills" && more) {
            skills = Split(args[++i], ',');
            for (const std::string& s : skills)
                if (s != "perfect" && s != "human") {
                    std::fprintf(stderr, "bench_difficulty: unknown skill '%s'\n", s.c_str());
                    return 2;
                }
        } else if (a == "--minutes" && more) {
            auto v = ParseDouble(args[++i]);
            if (!v || *v <= 0) {
                std::fprintf(stderr, "bench_difficulty: --minutes expects a positive number\n");
                return 2;
            }
            minutes = *v;
        } else if (a == "--jobs" && more) {
            auto v = ParseInt(args[++i]);
            if (!v || *v < 1) {
                std::fprintf(stderr, "bench_difficulty: --jobs expects a whole number above 0\n");
                return 2;
            }
            jobs = static_cast<int>(*v);
        } else if (a == "--trace" && more) {
            auto v = ParseInt(args[++i]);
            if (!v || *v < 1) {
                std::fprintf(stderr, "bench_difficulty: --trace expects a whole number above 0\n");
                return 2;
            }
            traceEvery = static_cast<int>(*v);
        } else {
            Usage();
            return a == "--help" || a == "-h" ? 0 : 2;
        }
    }

    auto dir = std::filesystem::temp_directory_path() / ("mewlark_bench_difficulty_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    SetResourceDir(MEWLARK_SOURCE_DIR "/data");
    Config::Load(ResourceDir());

    std::vector<Run> runs;
    for (const std::string& skill : skills)
        for (std::uint64_t seed : seeds) {
            Run r;
            r.skill = skill;
            r.seed = seed;
            r.report = (dir / (skill + "_" + std::to_string(seed) + ".json")).string();
            runs.push_back(r);
        }

    // Children, at most `jobs` at once.
    std::map<pid_t, size_t> running;
    size_t next = 0;
    int failures = 0;
    while (next < runs.size() || !running.empty()) {
        while (next < runs.size() && static_cast<int>(running.size()) < jobs) {
            std::fflush(nullptr);
            pid_t pid = ::fork();
            if (pid < 0) {
                std::perror("bench_difficulty: fork");
                return 1;
            }
            if (pid == 0) PlayInChild(runs[next], minutes, traceEvery, dir / (runs[next].skill + "_" + std::to_string(runs[next].seed)));
            running[pid] = next++;
        }
        int status = 0;
        pid_t done = ::wait(&status);
        if (done < 0) break;
        auto it = running.find(done);
        if (it == running.end()) continue;
        Run& r = runs[it->second];
        running.erase(it);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::fprintf(stderr, "bench_difficulty: %s seed %" PRIu64 ": the headless game failed\n", r.skill.c_str(), r.seed);
            ++failures;
            continue;
        }
        ReadReport(r);
        if (!r.ok) ++failures;
    }

    std::printf("Autopilot on the shipped maps, one run a seed until the first game over or %.0f minutes of play.\n\n",
                minutes);
    for (const std::string& skill : skills) {
        std::vector<double> d;
        std::map<std::string, int> byCause;
        std::map<int, int> byMap;
        double played = 0;
        int past3k = 0, past10k = 0, deaths = 0;
        std::printf("%s: run by run\n", skill.c_str());
        if (skill == "human") {
            // What the human model can know of a trap before it reaches it:
            // its view less the distance run while it takes a row in.
            Mewlark::Scenes::Autopilot::HumanSkill h = Mewlark::Scenes::Autopilot::HumanFromSettings();
            for (double speed : {12.0, 16.0}) {
                int lost = static_cast<int>(std::ceil(speed * h.reactionSeconds / 2.0));
                int rows = std::clamp(h.lookRows - lost, 3, Mewlark::Scenes::Autopilot::kLookRows);
                std::printf("  at %.0f units/s it sees %d rows ahead, %.0f ms to take a row in: every trap is known "
                            "%.2f s before the cat reaches its row\n",
                            speed, h.lookRows, 1000.0 * h.reactionSeconds, 2.0 * rows / speed);
            }
        }
        std::printf("  %5s %9s %8s  %s\n", "seed", "distance", "minutes", "end");
        for (const Run& r : runs) {
            if (r.skill != skill || !r.ok) continue;
            d.push_back(r.distance);
            played += r.minutes;
            if (r.distance > 3000) ++past3k;
            if (r.distance > 10000) ++past10k;
            std::string end = "alive at the time limit";
            if (r.died) {
                ++deaths;
                ++byCause[r.cause];
                ++byMap[r.map];
                end = Format("{0} on map {1} row {2} lane {3} ({4})", r.cause, r.map, r.row, r.lane, r.cell);
            }
            std::printf("  %5" PRIu64 " %9.0f %8.1f  %s\n", r.seed, r.distance, r.minutes, end.c_str());
        }
        if (d.empty()) continue;
        double n = static_cast<double>(d.size());
        std::printf("%s: %zu runs, %.1f minutes of play in all\n", skill.c_str(), d.size(), played);
        std::printf("  distance  median %.0f m, quartiles %.0f / %.0f m, min %.0f, max %.0f\n", Quantile(d, 0.5),
                    Quantile(d, 0.25), Quantile(d, 0.75), Quantile(d, 0), Quantile(d, 1));
        std::printf("  past 3,000 m: %.0f %%   past 10,000 m: %.0f %%   game overs: %d\n", 100.0 * past3k / n,
                    100.0 * past10k / n, deaths);
        std::printf("  by cause:");
        for (const auto& [c, k] : byCause) std::printf(" %s %d", c.c_str(), k);
        std::printf("\n  by map:");
        for (const auto& [m, k] : byMap) std::printf(" %d:%d", m, k);
        std::printf("\n\n");
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return failures ? 1 : 0;
}
