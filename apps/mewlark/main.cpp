// mewlark: the game.
//   mewlark [--data-dir DIR] [--set key=value ...]            play in a window
//   mewlark --headless [--seed N] [--frames N | --seconds S] [--input FILE]
//           [--maps FILE] [--report FILE] [--autopilot] [--max-distance M]
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "scenes/game/game_app.h"
#ifdef MEWLARK_HAS_WINDOW
#include "scenes/game/game_window.h"
#endif

namespace {
std::atomic<long long> g_allocs{0};
}
void* operator new(std::size_t n) {
    g_allocs.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
#ifdef MEWLARK_HAS_WINDOW
    return Mewlark::Scenes::GameMain(args, &g_allocs, &Mewlark::Scenes::RunWindowedGame);
#else
    return Mewlark::Scenes::GameMain(args, &g_allocs, nullptr);
#endif
}
