#pragma once
// Screen geometry in pixels. Headless runs keep the 720x1280 reference size;
// the window layer writes the real size (and the safe area) when it changes.
// Screen coordinates have their origin at the bottom-left corner, y up.
namespace platform {

struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
    float xMax() const { return x + width; }
    float yMax() const { return y + height; }
    bool Contains(float px, float py) const { return px >= x && px <= x + width && py >= y && py <= y + height; }
    bool operator==(const Rect&) const = default;
};

struct Screen {
    static inline int width = 720;
    static inline int height = 1280;
    static inline float dpi = 160;
    static inline bool fullScreen = false;
    static inline Rect safeArea{0, 0, 720, 1280};
    static inline bool neverSleep = false;
};

}  // namespace platform
