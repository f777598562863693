// Index of this file:
// [SECTION] the allocator
// [SECTION] naming the callers
// [SECTION] memory over a long run
// [SECTION] the command line
//
// bench_autopilot: the autopilot plays the headless game (in this process, as
// `mewlark --headless --autopilot` does) on seeds 1 to 5 for up to 5,000 m
// each, once with each steering type's HUD (tilt, joystick, buttons) and a
// stored record the run does not reach (so the best-score row stays shown),
// then with the buttons and no record (the new-record marker from the
// start). Prints, per seed and over all seeds, the distance reached, the cost
// of game logic and physics per frame (mean, p50, p99, max in ms, the
// autopilot's thinking left out) and the heap allocations per frame after
// the warm-up, in all frames and in the frames that place nothing (the world
// hands out and takes back no tile, fish or box, and begins no map). Then,
// per HUD, one more run on the first seed in which the counting allocator
// takes the call stacks of the quiet frames' allocations (every
// --sample-every'th frame; 0 --sites leaves these runs out), and where they
// come from.
//
//   bench_autopilot [--seeds 1,2,3,4,5] [--max-distance 5000] [--sites 12]
//                   [--huds tilt,joystick,buttons,new-record] [--sample-every 1]
//   bench_autopilot --memory HOURS [--seeds 1] [--sites 12]
//     plays HOURS of game time on the first seed and prints the heap in use
//     (malloc's count of bytes handed out) every ten game minutes and its
//     growth per game hour; from the 20-minute mark on, it follows every
//     heap block made (heap_tracker.h) and prints, at each point, how much
//     of what was made since is still held, and at the end, by call stack,
//     the blocks made from 20 minutes to ten minutes before the end that
//     are still held: what the run has grown by.
//
// Run it on an idle machine from a RelWithDebInfo or Release build; the
// figures are one core's (the game runs on the main thread).
#include <cxxabi.h>
#include <malloc.h>
#include <dlfcn.h>
#include <execinfo.h>

#include <algorithm>
#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <new>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/base/config.h"
#include "platform/base/json.h"
#include "platform/base/log.h"
#include "platform/base/strings.h"
#include "platform/core/engine.h"
#include "platform/core/event.h"
#include "platform/core/prefs.h"
#include "headless/headless_game.h"
#include "run/run_services.h"
#include "bench/autopilot/heap_tracker.h"
#include "bench/bench_data_dir.h"

// [SECTION] the allocator
// Counts every allocation; while `g_sampling` is on (some frames of a run),
// keeps the call stack of the main thread's allocations too.
namespace {
constexpr int kDepth = 16;
constexpr int kMaxSamples = 40000;
struct Sample {
    long long frame;
    int depth;
    void* pc[kDepth];
};
std::atomic<long long> g_allocations{0};
Sample g_samples[kMaxSamples];
int g_sampleCount = 0;
bool g_sampling = false;
long long g_frame = -1;
std::thread::id g_mainThread;
thread_local bool t_inSample = false;

void Record() {
    if (!g_sampling || t_inSample || g_sampleCount >= kMaxSamples || std::this_thread::get_id() != g_mainThread) return;
    t_inSample = true;
    Sample& s = g_samples[g_sampleCount++];
    s.frame = g_frame;
    s.depth = backtrace(s.pc, kDepth);
    t_inSample = false;
}
void* Allocate(std::size_t n) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    Record();
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t n) { return Allocate(n); }
void* operator new[](std::size_t n) { return Allocate(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {
using namespace platform;
using Mewlark::Scenes::HeadlessFrameLog;

// Frames before this are the warm-up (scene start, pools, the base of the
// run): the same two seconds the game's report leaves out.
constexpr size_t kWarmUp = 120;
// In the runs that find where quiet frames allocate, call stacks are taken
// in every g_sampleEvery-th frame from kSampleFrom on, and kept for the
// frames that turn out to place nothing and to make no new object.
constexpr long long kSampleFrom = 600;
long long g_sampleEvery = 1;
bool g_attributing = false;
const HeadlessFrameLog* g_log = nullptr;  // the log of the run being played
int g_frameSamplesFrom = 0;               // where the current frame's samples begin
long long g_quietSampledFrames = 0;       // frames sampled that placed nothing

// Per frame of the run being played: whether the engine holds more objects
// at its end than at its start (a pool grew: an icon, a speaker made).
std::vector<unsigned char> g_madeObject;
size_t g_objectsAtStart = 0;

// At the start of a frame (and after a run's last): drops the samples of
// the frame before if it placed something, and counts it if it did not.
void SettleSampledFrame() {
    if (!g_attributing || !g_log || g_frame < kSampleFrom || g_frame % g_sampleEvery != 0) return;
    const size_t f = static_cast<size_t>(g_frame);
    const bool quiet = f < g_log->worldChanged.size() && !g_log->worldChanged[f] && f < g_madeObject.size() && !g_madeObject[f];
    if (quiet) ++g_quietSampledFrames;
    else g_sampleCount = g_frameSamplesFrom;
}

struct Figures {
    std::vector<double> cost;        // ms, frames after the warm-up
    std::vector<long long> allocs;   // all frames after the warm-up
    std::vector<long long> quiet;    // frames after the warm-up that place (or take back) nothing
    std::vector<long long> quietNoNewObject;  // those of them that make no new object either (no pool grows)
};


double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    size_t i = static_cast<size_t>(std::min<double>(static_cast<double>(v.size() - 1), p * static_cast<double>(v.size() - 1) + 0.5));
    return v[i];
}
double Mean(const std::vector<long long>& v) {
    double s = 0;
    for (long long x : v) s += static_cast<double>(x);
    return v.empty() ? 0 : s / static_cast<double>(v.size());
}
long long Zeros(const std::vector<long long>& v) { return std::count(v.begin(), v.end(), 0LL); }

void PrintRow(const char* name, double distance, const Figures& f, double thinkingMs) {
    double sum = 0, mx = 0;
    for (double c : f.cost) {
        sum += c;
        mx = std::max(mx, c);
    }
    double mean = f.cost.empty() ? 0 : sum / static_cast<double>(f.cost.size());
    std::printf("%-8s %9.1f %8zu %7.3f %7.3f %7.3f %7.2f %9.1f %8zu %9.1f %7.1f%% %9.3f\n", name, distance, f.cost.size(), mean,
                Percentile(f.cost, 0.5), Percentile(f.cost, 0.99), mx, Mean(f.allocs), f.quiet.size(), Mean(f.quiet),
                f.quiet.empty() ? 0.0 : 100.0 * static_cast<double>(Zeros(f.quiet)) / static_cast<double>(f.quiet.size()),
                thinkingMs);
}

// [SECTION] naming the callers

struct Symbol {
    std::string function;
    std::string where;    // file:line
    bool library = false; // in a shared library (the C++ or C runtime)
};

// Names code addresses: addr2line for the program itself (with the
// functions inlined at the address, innermost first), the dynamic symbol
// table for shared libraries.
using Names = std::map<void*, std::vector<Symbol>>;
Names Symbolize(const std::vector<void*>& pcs) {
    Names out;
    std::vector<std::pair<void*, std::uintptr_t>> own;
    char self[4096] = {0};
    ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
    std::string exe = n > 0 ? std::string(self, static_cast<size_t>(n)) : std::string();
    for (void* pc : pcs) {
        Dl_info info{};
        // A return address points after its call: look up the call itself.
        void* call = static_cast<char*>(pc) - 1;
        bool found = dladdr(call, &info) != 0;
        std::error_code ec;
        bool mine = found && (!info.dli_fname || !*info.dli_fname ||
                              std::filesystem::weakly_canonical(info.dli_fname, ec).string() == exe);
        if (mine) {
            own.emplace_back(pc, reinterpret_cast<std::uintptr_t>(call) - reinterpret_cast<std::uintptr_t>(info.dli_fbase));
        } else {
            Symbol s;
            s.library = true;
            s.function = "?";
            if (found && info.dli_sname) {
                int status = 0;
                char* d = abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status);
                s.function = status == 0 && d ? d : info.dli_sname;
                std::free(d);
            }
            s.where = found && info.dli_fname ? std::filesystem::path(info.dli_fname).filename().string() : "?";
            out[pc] = {s};
        }
    }
    const std::string source = std::string(MEWLARK_SOURCE_DIR) + "/";
    for (size_t i = 0; i < own.size(); i += 400) {
        // -a starts each address's answer with the address itself.
        std::string cmd = "addr2line -a -i -f -C -e '" + exe + "'";
        const size_t last = std::min(own.size(), i + 400);
        for (size_t j = i; j < last; ++j) {
            char hex[32];
            std::snprintf(hex, sizeof(hex), " 0x%" PRIxPTR, own[j].second);
            cmd += hex;
        }
        FILE* p = popen(cmd.c_str(), "r");
        if (!p) break;
        char line[8192];
        size_t j = i - 1;
        std::vector<Symbol>* frames = nullptr;
        while (std::fgets(line, sizeof(line), p)) {
            std::string l = Trim(line);
            if (l.rfind("0x", 0) == 0 && l.size() == 18 && j + 1 < last) {
                frames = &out[own[++j].first];
                continue;
            }
            if (!frames) continue;
            Symbol s;
            s.function = l;
            if (std::fgets(line, sizeof(line), p)) {
                std::string w = Trim(line);
                s.where = w.rfind(source, 0) == 0 ? w.substr(source.size()) : std::filesystem::path(w).filename().string();
            }
            frames->push_back(s);
        }
        pclose(p);
    }
    return out;
}

// A call stack's frames, inlined ones included, innermost first.
std::vector<Symbol> Frames(Names& names, void* const* pc, int depth) {
    std::vector<Symbol> out;
    for (int d = 0; d < depth; ++d) {
        const std::vector<Symbol>& f = names[pc[d]];
        if (f.empty()) out.push_back(Symbol{"?", "?", true});
        out.insert(out.end(), f.begin(), f.end());
    }
    return out;
}

// The qualified name of a demangled function, without its return type and
// arguments: "void std::vector<int>::push_back(int const&)" gives
// "std::vector<int>::push_back".
std::string QualifiedName(std::string f) {
    for (const char* anon : {"(anonymous namespace)", "operator()"}) {
        for (size_t at; (at = f.find(anon)) != std::string::npos;)
            f.replace(at, std::strlen(anon), anon[0] == '(' ? "{anonymous}" : "operator{call}");
    }
    int depth = 0;
    size_t start = 0, end = f.size();
    for (size_t i = 0; i < f.size(); ++i) {
        char c = f[i];
        if (c == '<') ++depth;
        else if (c == '>') --depth;
        else if (depth == 0 && c == ' ' && f.compare(start, 8, "operator") != 0) start = i + 1;
        else if (depth == 0 && c == '(') {
            end = i;
            break;
        }
    }
    return f.substr(start, end - start);
}

// Frames of the allocator, the standard library and the JSON library: the
// sites are their callers.
bool Plumbing(const Symbol& s) {
    if (s.library) return true;
    const std::string name = QualifiedName(s.function);
    static const char* kPrefixes[] = {"operator new", "std::", "__gnu_cxx::", "nlohmann::", "{anonymous}::Allocate",
                                      "{anonymous}::Record", "heaptracker::", "malloc", "calloc", "realloc",
                                      "memalign", "aligned_alloc", "posix_memalign", "?"};
    for (const char* p : kPrefixes)
        if (name.rfind(p, 0) == 0) return true;
    return false;
}

// Groups the samples (all from frames that place nothing) by the first
// caller outside the allocator and the standard library, and prints the
// biggest, as allocations a quiet frame.
void PrintSites(const std::string& title, long long frames, int top) {
    std::vector<void*> pcs;
    for (int i = 0; i < g_sampleCount; ++i)
        for (int d = 0; d < g_samples[i].depth; ++d) pcs.push_back(g_samples[i].pc[d]);
    std::sort(pcs.begin(), pcs.end());
    pcs.erase(std::unique(pcs.begin(), pcs.end()), pcs.end());
    Names names = Symbolize(pcs);
    struct Site {
        long long count = 0;
        std::string chain;
    };
    std::map<std::string, Site> sites;
    std::map<long long, bool> framesWithSome;
    int quietSamples = 0;
    for (int i = 0; i < g_sampleCount; ++i) {
        const Sample& s = g_samples[i];
        std::vector<Symbol> frames = Frames(names, s.pc + 1, s.depth - 1);  // 0 is the recorder itself
        if (frames.empty()) continue;
        size_t d = 0;
        while (d < frames.size() && Plumbing(frames[d])) ++d;
        if (d >= frames.size()) d = frames.size() - 1;
        const Symbol& at = frames[d];
        // The headless loop's own bookkeeping between frames is no frame's.
        if (QualifiedName(at.function).rfind("Mewlark::Scenes::RunHeadless", 0) == 0) continue;
        ++quietSamples;
        framesWithSome[s.frame] = true;
        std::string key = at.function + "  (" + at.where + ")";
        Site& site = sites[key];
        if (site.count++ == 0) {
            for (size_t k = d + 1; k < std::min(frames.size(), d + 4); ++k) site.chain += "\n        <- " + frames[k].function;
        }
    }
    std::printf("\n%s: %d allocations in %lld frames that place nothing and make no new object (%zu of them\n"
                "allocate), by first caller outside the standard library:\n",
                title.c_str(), quietSamples, frames, framesWithSome.size());
    if (frames == 0) return;
    std::vector<std::pair<std::string, Site>> sorted(sites.begin(), sites.end());
    std::sort(sorted.begin(), sorted.end(), [](auto& a, auto& b) { return a.second.count > b.second.count; });
    for (int i = 0; i < std::min<int>(top, static_cast<int>(sorted.size())); ++i)
        std::printf("  %7.4f a frame  %s%s\n", static_cast<double>(sorted[static_cast<size_t>(i)].second.count) / static_cast<double>(frames),
                    sorted[static_cast<size_t>(i)].first.c_str(), sorted[static_cast<size_t>(i)].second.chain.c_str());
}

// [SECTION] memory over a long run

// The heap in use over a long run, every ten game minutes. The headless
// runner's per-frame records for its report (cost and allocations) take
// their room at the start, so they are in every figure alike.
// Blocks still held that were made from the 20-minute mark to ten minutes
// before the end, by the first caller outside the allocator and the
// standard library (their call stacks merged), most bytes first.
void PrintHeldSites(const std::vector<heaptracker::Site>& sites, int top, double fromMin, double toMin, double atMin) {
    std::vector<void*> pcs;
    for (const heaptracker::Site& s : sites)
        for (int d = 0; d < s.depth; ++d) pcs.push_back(s.pc[d]);
    std::sort(pcs.begin(), pcs.end());
    pcs.erase(std::unique(pcs.begin(), pcs.end()), pcs.end());
    Names names = Symbolize(pcs);
    struct Group {
        heaptracker::Held held;
        std::string chain;
    };
    std::map<std::string, Group> groups;
    heaptracker::Held total;
    for (const heaptracker::Site& s : sites) {
        std::vector<Symbol> frames = Frames(names, s.pc, s.depth);
        if (frames.empty()) continue;
        size_t d = 0;
        while (d < frames.size() && Plumbing(frames[d])) ++d;
        if (d >= frames.size()) d = frames.size() - 1;
        const Symbol& at = frames[d];
        std::string key = at.function + "  (" + at.where + ")";
        Group& g = groups[key];
        if (g.held.blocks == 0)
            for (size_t k = d + 1; k < std::min(frames.size(), d + 4); ++k) g.chain += "\n        <- " + frames[k].function;
        g.held.blocks += s.held.blocks;
        g.held.bytes += s.held.bytes;
        total.blocks += s.held.blocks;
        total.bytes += s.held.bytes;
    }
    std::printf("\nBlocks made from %.0f to %.0f min and still held at %.0f min: %lld blocks, %.3f MB, by first caller\n"
                "outside the allocator and the standard library:\n",
                fromMin, toMin, atMin, total.blocks, static_cast<double>(total.bytes) / (1024.0 * 1024.0));
    std::vector<std::pair<std::string, Group>> sorted(groups.begin(), groups.end());
    std::sort(sorted.begin(), sorted.end(), [](auto& a, auto& b) { return a.second.held.bytes > b.second.held.bytes; });
    for (int i = 0; i < std::min<int>(top, static_cast<int>(sorted.size())); ++i) {
        const auto& [key, g] = sorted[static_cast<size_t>(i)];
        std::printf("  %10lld bytes in %7lld blocks  %s%s\n", g.held.bytes, g.held.blocks, key.c_str(), g.chain.c_str());
    }
}

int MemoryRun(std::uint64_t seed, double hours, const std::filesystem::path& dir, int topSites) {
    constexpr long long kEvery = 60LL * 60 * 10;  // frames in ten game minutes
    struct Point {
        long long frame;
        double mb;
        heaptracker::Held made;  // of the blocks made since the 20-minute mark, those still held
    };
    std::vector<Point> points;
    points.reserve(static_cast<size_t>(hours * 6) + 2);
    // Blocks are followed from the 20-minute mark; those made in the last
    // ten minutes are left out (a tile or sound made just before the end
    // is not growth).
    const long long lastPoint = static_cast<long long>(hours * 216000.0 + 0.5) / kEvery * kEvery;
    const long long followFrom = 2 * kEvery, followTo = lastPoint - kEvery;
    const bool follow = followTo > followFrom;
    std::vector<heaptracker::Site> held;
    long long frame = 0;
    EventSubscription each(Engine::Get().onEndOfFrame, [&] {
        ++frame;
        if (follow && frame == followFrom) heaptracker::Start();
        if (follow && frame == followTo) heaptracker::StopMaking();
        if (frame % kEvery != 0 || points.size() == points.capacity()) return;
        Point p{frame, static_cast<double>(mallinfo2().uordblks) / (1024.0 * 1024.0), {}};
        if (follow && frame >= followFrom) p.made = heaptracker::StillHeld();
        points.push_back(p);
        if (follow && frame == lastPoint) held = heaptracker::StillHeldBySite();
    });
    Engine::Get().Reset();
    Mewlark::RunServices::Install(std::make_shared<Mewlark::MemoryRunServices>());
    Mewlark::Scenes::HeadlessOptions o;
    o.seed = seed;
    o.autopilot = true;
    o.seconds = hours * 3600.0;
    o.reportFile = (dir / "report_memory.json").string();
    std::printf("Heap in use over %.1f game hours on seed %" PRIu64 " (MB):\n", hours, seed);
    const int rc = Mewlark::Scenes::RunHeadless(o);
    each.Reset();
    bool ok = false;
    Json report = Json::parse(ReadTextFile(o.reportFile, &ok), nullptr, false);
    for (const Point& p : points) {
        std::printf("  %6.1f min  %8.2f MB", static_cast<double>(p.frame) / 3600.0, p.mb);
        if (follow && p.frame >= followFrom)
            std::printf("   made since 20 min and held: %8.3f MB in %7lld blocks", static_cast<double>(p.made.bytes) / (1024.0 * 1024.0),
                        p.made.blocks);
        std::printf("\n");
    }
    if (ok && report.is_object() && report["gameOver"].is_object())
        std::printf("  (the run ended at %.0f m, frame %lld: %s)\n", report["gameOver"].value("distance", 0.0),
                    report["gameOver"].value("frame", 0LL), report["gameOver"].value("cause", std::string()).c_str());
    // Growth per game hour from the 20-minute mark (past the pools' warm-up) to the last point.
    if (points.size() >= 3) {
        const Point& a = points[1];
        const Point& b = points.back();
        const double h = static_cast<double>(b.frame - a.frame) / 216000.0;
        if (h > 0) std::printf("  growth from %.0f to %.0f min: %.3f MB a game hour\n", a.frame / 3600.0, b.frame / 3600.0, (b.mb - a.mb) / h);
    }
    if (follow && !held.empty())
        PrintHeldSites(held, topSites, static_cast<double>(followFrom) / 3600.0, static_cast<double>(followTo) / 3600.0,
                       static_cast<double>(lastPoint) / 3600.0);
    Mewlark::RunServices::Install(nullptr);
    std::filesystem::remove_all(dir);
    return rc == 0 ? 0 : 1;
}

// [SECTION] the command line
void Usage() {
    std::fputs("usage: bench_autopilot [--seeds 1,2,3,4,5] [--max-distance 5000] [--sites 12]\n"
               "                       [--huds tilt,joystick,buttons,new-record] [--sample-every 1]\n"
               "       bench_autopilot --memory HOURS [--seeds N] [--sites 12]\n",
               stderr);
}
}  // namespace

int main(int argc, char** argv) {
    std::vector<std::uint64_t> seeds{1, 2, 3, 4, 5};
    double maxDistance = 5000;
    int topSites = 12;
    double memoryHours = 0;
    // The HUDs measured: a steering type, and whether a record the run does
    // not reach is stored (the best-score row) or none (the new-record marker).
    struct Hud {
        std::string name;
        Mewlark::RunControlType control;
        bool record;
    };
    const std::vector<Hud> knownHuds{{"tilt", Mewlark::RunControlType::Tilt, true},
                                     {"joystick", Mewlark::RunControlType::Joystick, true},
                                     {"buttons", Mewlark::RunControlType::Button, true},
                                     {"new-record", Mewlark::RunControlType::Button, false}};
    std::vector<Hud> huds = knownHuds;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        bool more = i + 1 < argc;
        if (a == "--seeds" && more) {
            seeds.clear();
            for (const std::string& s : Split(argv[++i], ','))
                if (auto v = ParseInt(s); v && *v >= 0) seeds.push_back(static_cast<std::uint64_t>(*v));
            if (seeds.empty()) {
                std::fprintf(stderr, "bench_autopilot: --seeds expects numbers such as 1,2,3\n");
                return 2;
            }
        } else if (a == "--max-distance" && more) {
            auto v = ParseDouble(argv[++i]);
            if (!v || *v <= 0) {
                std::fprintf(stderr, "bench_autopilot: --max-distance expects a positive number\n");
                return 2;
            }
            maxDistance = *v;
        } else if (a == "--huds" && more) {
            huds.clear();
            for (const std::string& name : Split(argv[++i], ',')) {
                auto it = std::find_if(knownHuds.begin(), knownHuds.end(), [&](const Hud& h) { return h.name == name; });
                if (it == knownHuds.end()) {
                    std::fprintf(stderr, "bench_autopilot: --huds takes tilt, joystick, buttons, new-record\n");
                    return 2;
                }
                huds.push_back(*it);
            }
        } else if (a == "--memory" && more) {
            auto v = ParseDouble(argv[++i]);
            if (!v || *v <= 0) {
                std::fprintf(stderr, "bench_autopilot: --memory expects game hours, such as 2\n");
                return 2;
            }
            memoryHours = *v;
        } else if (a == "--sample-every" && more) {
            auto v = ParseInt(argv[++i]);
            if (!v || *v < 1) {
                std::fprintf(stderr, "bench_autopilot: --sample-every expects a whole number from 1\n");
                return 2;
            }
            g_sampleEvery = *v;
        } else if (a == "--sites" && more) {
            auto v = ParseInt(argv[++i]);
            topSites = v ? static_cast<int>(*v) : topSites;
        } else {
            Usage();
            return a == "--help" || a == "-h" ? 0 : 2;
        }
    }

    g_mainThread = std::this_thread::get_id();
    void* warm[2];
    backtrace(warm, 2);  // loads the unwinder now, not inside a sampled frame

    auto opened = bench::OpenThrowAwayDataDir("bench_autopilot");
    if (!opened) return 1;
    const std::filesystem::path dir = *opened;
    Mewlark::Scenes::g_allocationCounter = &g_allocations;
    if (memoryHours > 0) return MemoryRun(seeds.front(), memoryHours, dir, topSites);

    // Frames are counted from each run's first. In the runs that find where
    // quiet frames allocate, frames take call stacks from their start to the
    // start of the next (what the headless loop does in between is left out
    // by its call stack).
    Engine& engine = Engine::Get();
    g_madeObject.reserve(4'000'000);  // room for every frame of a run, taken before any
    EventSubscription frameStart(engine.onFrameStart, [&engine] {
        g_objectsAtStart = engine.objects().size();
        SettleSampledFrame();
        ++g_frame;
        g_frameSamplesFrom = g_sampleCount;
        // A frame is sampled only while the buffer has room for all of it.
        g_sampling = g_attributing && g_frame >= kSampleFrom && g_frame % g_sampleEvery == 0 && g_sampleCount + 1000 < kMaxSamples;
    });
    EventSubscription frameEnd(engine.onEndOfFrame, [&engine] {
        if (g_madeObject.size() < g_madeObject.capacity()) g_madeObject.push_back(engine.objects().size() > g_objectsAtStart);
    });
    // One run of the game with `hud`; false when the headless game failed.
    auto play = [&](const Hud& hud, std::uint64_t seed, HeadlessFrameLog& log, Json& report) {
        engine.Reset();
        g_frame = -1;
        g_madeObject.clear();
        auto services = std::make_shared<Mewlark::MemoryRunServices>();
        services->controlType = hud.control;
        services->maxMoveRecord = hud.record ? static_cast<float>(maxDistance * 10 + 1000) : 0.f;
        Mewlark::RunServices::Install(services);
        Mewlark::Scenes::HeadlessOptions o;
        o.seed = seed;
        o.autopilot = true;
        o.maxDistance = maxDistance;
        o.seconds = maxDistance * 2.0 / 12.0 + 120;  // more than the run needs at the slowest speed (a metre is 2 units)
        o.reportFile = (dir / ("report_" + std::to_string(seed) + ".json")).string();
        o.frameLog = &log;
        g_log = &log;
        const int rc = Mewlark::Scenes::RunHeadless(o);
        SettleSampledFrame();
        g_sampling = false;
        g_log = nullptr;
        if (rc != 0) return false;
        bool ok = false;
        report = Json::parse(ReadTextFile(o.reportFile, &ok), nullptr, false);
        if (!ok || !report.is_object()) report = Json::object();
        return true;
    };

    std::printf("Autopilot, headless, up to %.0f m a seed; frame figures after the first %zu frames.\n", maxDistance, kWarmUp);
    std::printf("cost: game logic and physics per frame (ms), the autopilot's thinking left out\n");
    std::printf("allocs: heap allocations per frame, in all frames and in the quiet frames (those that place nothing)\n\n");
    std::printf("%-8s %9s %8s %7s %7s %7s %7s %9s %8s %9s %8s %9s\n", "seed", "distance", "frames", "mean", "p50", "p99", "max",
                "allocs", "quiet", "allocs", "none", "think ms");
    int failures = 0;
    struct HudRow {
        std::string name;
        Figures all;
    };
    std::vector<HudRow> hudRows;
    for (const Hud& hud : huds) {
    std::printf("-- HUD: %s%s\n", hud.name.c_str(), hud.record ? " (best-score row shown)" : "");
    Figures all;
    double distanceSum = 0, thinkingSum = 0;
    int hudFailures = 0;
    for (std::uint64_t seed : seeds) {
        HeadlessFrameLog log;
        Json report;
        if (!play(hud, seed, log, report)) {
            std::fprintf(stderr, "bench_autopilot: seed %" PRIu64 ": the headless game failed\n", seed);
            ++failures;
            ++hudFailures;
            continue;
        }
        double distance = report.value("distance", 0.0);
        double thinking = report.contains("autopilot") ? report["autopilot"].value("thinkingMsPerFrame", 0.0) : 0.0;
        Figures f;
        for (size_t i = kWarmUp; i < log.costMs.size(); ++i) {
            f.cost.push_back(log.costMs[i]);
            f.allocs.push_back(log.allocations[i]);
            if (log.worldChanged[i]) continue;
            f.quiet.push_back(log.allocations[i]);
            if (i < g_madeObject.size() && !g_madeObject[i]) f.quietNoNewObject.push_back(log.allocations[i]);
        }
        std::string name = std::to_string(seed);
        if (report.contains("gameOver") && report["gameOver"].is_object())
            name += "*";  // the run ended before the distance
        PrintRow(name.c_str(), distance, f, thinking);
        std::fflush(stdout);
        all.cost.insert(all.cost.end(), f.cost.begin(), f.cost.end());
        all.allocs.insert(all.allocs.end(), f.allocs.begin(), f.allocs.end());
        all.quiet.insert(all.quiet.end(), f.quiet.begin(), f.quiet.end());
        all.quietNoNewObject.insert(all.quietNoNewObject.end(), f.quietNoNewObject.begin(), f.quietNoNewObject.end());
        distanceSum += distance;
        thinkingSum += thinking;
    }
    size_t runs = seeds.size() - static_cast<size_t>(hudFailures);
    if (runs > 0) PrintRow("all", distanceSum / static_cast<double>(runs), all, thinkingSum / static_cast<double>(runs));
    hudRows.push_back({hud.name, std::move(all)});
    }
    std::printf("\nQuiet frames (that place nothing) by HUD: allocations a frame, and the share with none\n");
    for (const HudRow& r : hudRows)
        std::printf("  %-11s %8zu quiet frames  %7.3f allocations a frame  %6.2f%% with none  max %lld\n", r.name.c_str(),
                    r.all.quiet.size(), Mean(r.all.quiet),
                    r.all.quiet.empty() ? 0.0 : 100.0 * static_cast<double>(Zeros(r.all.quiet)) / static_cast<double>(r.all.quiet.size()),
                    r.all.quiet.empty() ? 0LL : *std::max_element(r.all.quiet.begin(), r.all.quiet.end()));
    std::printf("Of them, those that make no new object either (no pool grows: no flying icon, speaker or effect made)\n");
    for (const HudRow& r : hudRows)
        std::printf("  %-11s %8zu quiet frames  %7.3f allocations a frame  %6.2f%% with none  max %lld\n", r.name.c_str(),
                    r.all.quietNoNewObject.size(), Mean(r.all.quietNoNewObject),
                    r.all.quietNoNewObject.empty() ? 0.0
                                                   : 100.0 * static_cast<double>(Zeros(r.all.quietNoNewObject)) /
                                                         static_cast<double>(r.all.quietNoNewObject.size()),
                    r.all.quietNoNewObject.empty() ? 0LL : *std::max_element(r.all.quietNoNewObject.begin(), r.all.quietNoNewObject.end()));
    std::printf("(* the run ended before the distance; distance of 'all' is the mean; none: share of the quiet\n"
                " frames that allocate nothing; think ms: the autopilot's own time per frame)\n");
    // Where the quiet frames' allocations come from: each HUD once more on
    // the first seed, with call stacks (kept apart from the figures above,
    // which taking them would slow).
    if (topSites > 0) {
        for (const Hud& hud : huds) {
            g_sampleCount = 0;
            g_quietSampledFrames = 0;
            g_attributing = true;
            HeadlessFrameLog log;
            Json report;
            const bool ok = play(hud, seeds.front(), log, report);
            g_attributing = false;
            if (!ok) continue;
            PrintSites("HUD " + hud.name + ", seed " + std::to_string(seeds.front()), g_quietSampledFrames, topSites);
        }
    }
    Mewlark::RunServices::Install(nullptr);
    std::filesystem::remove_all(dir);
    return failures ? 1 : 0;
}
