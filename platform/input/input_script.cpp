/*
 * Turns JSON lines text into timed input steps and plays them into Input as frames pass. Parse
 * checks each line, stores the good steps in file order and builds two index lists over them, one
 * sorted by frame and one by time. Start notes the current frame and time as the origin and hooks
 * the end of each frame, where Tick merges the two lists and ApplyStep feeds what falls due in the
 * coming frame. A quit is only flagged there, and a second hook carries it out at the next frame
 * start.
 */
#include "platform/input/input_script.h"

#include <algorithm>
#include <cmath>

#include "platform/base/json.h"
#include "platform/base/log.h"
#include "platform/base/strings.h"
#include "platform/core/app.h"
#include "platform/core/engine.h"
#include "platform/core/time.h"

namespace platform {
namespace {

// The type test comes first because reading a double from a non-number would throw.
bool IsFiniteNumber(const Json& j) { return j.is_number() && std::isfinite(j.get<double>()); }

// On false, out may be partly written. The callers pass zeroed arrays and drop the whole step in
// that case.
bool ReadVector(const Json& j, size_t n, float* out) {
    if (!j.is_array() || j.size() != n) return false;
    for (size_t i = 0; i < n; ++i) {
        if (!IsFiniteNumber(j[i])) return false;
        out[i] = j[i].get<float>();
    }
    return true;
}

}  // namespace

// Bad lines do not make this fail: text with no good line still gives a script, one with no events
// that counts as finished from the outset.
std::unique_ptr<InputScript> InputScript::Parse(const std::string& text, const std::string& name) {
    auto script = std::unique_ptr<InputScript>(new InputScript());
    auto bad = [&](int line, const std::string& msg) {
        script->problems_.push_back(Problem{line, msg});
        Log::Warning(Format("{0}:{1}: {2}; line skipped", name, line, msg));
    };

    std::vector<std::string> lines = Split(text, '\n');
    for (size_t i = 0; i < lines.size(); ++i) {
        const int lineNo = static_cast<int>(i) + 1;
        std::string raw = Trim(lines[i]);
        if (raw.empty() || raw[0] == '#') continue;

        // With exceptions turned off by the last argument, malformed text comes back as a
        // discarded value, so one broken line cannot end the parse.
        Json j = Json::parse(raw, nullptr, false);
        if (j.is_discarded() || !j.is_object()) {
            bad(lineNo, "not a JSON object");
            continue;
        }
        Step s;
        s.line = lineNo;
        std::string problem;
        bool hasWhen = false;
        bool hasDown = false;
        // Stops at the first problem, so a line yields one message at most.
        for (auto it = j.begin(); it != j.end() && problem.empty(); ++it) {
            const std::string& k = it.key();
            const Json& v = it.value();
            if (k == "t") {
                if (!IsFiniteNumber(v) || v.get<double>() < 0)
                    problem = "\"t\" must be a number of seconds, 0 or more";
                else if (hasWhen)
                    problem = "give either \"t\" or \"frame\", not both";
                // Runs even when a problem was just found, hence the second type check before the
                // read.
                s.t = IsFiniteNumber(v) ? v.get<double>() : 0;
                hasWhen = true;
            } else if (k == "frame") {
                if (!v.is_number_integer() || v.get<long long>() < 1)
                    problem = "\"frame\" must be a whole number, 1 or more";
                else if (hasWhen)
                    problem = "give either \"t\" or \"frame\", not both";
                else
                    s.frame = v.get<long long>();
                s.byFrame = true;
                hasWhen = true;
            } else if (k == "key") {
                if (!v.is_string()) {
                    // KeyCode::None is refused too, because in a Step it means that no key was
                    // given.
                    problem = "\"key\" must be a key name";
                } else if (auto key = Input::ParseKey(v.get<std::string>()); key && *key != KeyCode::None) {
                    s.key = *key;
                } else {
                    problem = "unknown key \"" + v.get<std::string>() + "\"";
                }
            } else if (k == "button") {
                // The range is checked on the wide value before narrowing to int; 4294967296 cut
                // to 32 bits would otherwise pass as button 0.
                if (!v.is_number_integer() || v.get<long long>() < 0 || v.get<long long>() >= kMouseButtonCount)
                    problem = "\"button\" must be 0, 1 or 2";
                else
                    s.button = v.get<int>();
            } else if (k == "down") {
                if (!v.is_boolean())
                    problem = "\"down\" must be true or false";
                else
                    s.down = v.get<bool>();
                hasDown = true;
            } else if (k == "pointer") {
                float p[2] = {0, 0};
                if (!ReadVector(v, 2, p))
                    problem = "\"pointer\" must be [x, y]";
                s.pointer = Vector2{p[0], p[1]};
                s.hasPointer = true;
            } else if (k == "accel") {
                float a[3] = {0, 0, 0};
                if (!ReadVector(v, 3, a))
                    problem = "\"accel\" must be [x, y, z]";
                s.accel = Vector3{a[0], a[1], a[2]};
                s.hasAccel = true;
            } else if (k == "focus") {
                if (!v.is_boolean())
                    problem = "\"focus\" must be true or false";
                else
                    s.focus = v.get<bool>();
                s.hasFocus = true;
            } else if (k == "quit") {
                if (!v.is_boolean())
                    problem = "\"quit\" must be true or false";
                else
                    s.quit = v.get<bool>();
            } else {
                problem = "unknown field \"" + k + "\"";
            }
        }
        // Fields may come in any order, so the rules that combine them wait until the whole line
        // is read.
        if (problem.empty() && !hasWhen) problem = "needs \"t\" or \"frame\"";
        if (problem.empty() && s.key != KeyCode::None && s.button >= 0)
            problem = "give either \"key\" or \"button\", not both";
        if (problem.empty() && (s.key != KeyCode::None || s.button >= 0) && !hasDown)
            problem = "\"key\" and \"button\" need \"down\"";
        if (problem.empty() && hasDown && s.key == KeyCode::None && s.button < 0)
            problem = "\"down\" without \"key\" or \"button\"";
        if (problem.empty() && s.key == KeyCode::None && s.button < 0 && !s.hasPointer && !s.hasAccel &&
            !s.hasFocus && !s.quit)
            problem = "no event on the line";
        if (!problem.empty()) {
            bad(lineNo, problem);
            continue;
        }
        script->events_.push_back(s);
    }

    // Every event goes into exactly one list, as an index into events_, which stays in file order
    // and no longer grows.
    for (size_t i = 0; i < script->events_.size(); ++i)
        (script->events_[i].byFrame ? script->byFrame_ : script->byTime_).push_back(i);
    const auto& ev = script->events_;
    // The sort must be stable: steps due in the same frame keep their file order, such as a key
    // press followed by its release.
    std::stable_sort(script->byFrame_.begin(), script->byFrame_.end(),
                     [&](size_t a, size_t b) { return ev[a].frame < ev[b].frame; });
    std::stable_sort(script->byTime_.begin(), script->byTime_.end(),
                     [&](size_t a, size_t b) { return ev[a].t < ev[b].t; });
    return script;
}

std::unique_ptr<InputScript> InputScript::Load(const std::string& path) {
    bool ok = false;
    std::string text = ReadTextFile(path, &ok);
    if (!ok) {
        Log::Error("input script: cannot read " + path);
        return nullptr;
    }
    return Parse(text, path);
}

// The list positions are not rewound, so starting again after Stop goes on with the steps still
// pending, counted from the new origin.
void InputScript::Start() {
    // Events are fed at the end of the frame before the one they fall due in,
    // as a device's are, so they wait in the input queue and every reader of
    // that frame (the UI's event system at frame start included) sees them.
    Input::Install();
    // Times count from here, so a script plays the same whatever ran before
    // it (a sign-in at start-up, a title screen).
    startFrame_ = Time::frameCount;
    startTime_ = Time::realtimeSinceStartup;
    sub_ = EventSubscription(Engine::Get().onEndOfFrame, [this] { Tick(); });
    quitSub_ = EventSubscription(Engine::Get().onFrameStart, [this] {
        if (quitPending_) App::Quit();
        // Cleared so that one quit step asks for one quit.
        quitPending_ = false;
    });
    Tick();  // what falls due in the first frame
}

void InputScript::Stop() {
    sub_.Reset();
    quitSub_.Reset();
}

// Due in the coming frame: the frame after the current one, at the time it
// will have (one headless step on).
bool InputScript::Due(const Step& s) const {
    // Started in frame 10, a step for frame 1 is due at once, since 10 + 1 - 10 = 1, and is
    // applied in frame 11.
    if (s.byFrame) return Time::frameCount + 1 - startFrame_ >= s.frame;
    double next = Time::realtimeSinceStartup + Engine::Get().headlessStep();
    // The small slack absorbs rounding in summed frame times, so a step at 0.5 is not put off a
    // frame when the sum comes to 0.49999999.
    return next - startTime_ + 1e-6 >= s.t;
}

void InputScript::Tick() {
    // Everything due this frame, in file order.
    while (true) {
        // Only the head of each list is looked at. Both lists are sorted by due time, so if a head
        // is not due, nothing behind it is.
        const Step* f = nextFrame_ < byFrame_.size() && Due(events_[byFrame_[nextFrame_]])
                            ? &events_[byFrame_[nextFrame_]]
                            : nullptr;
        const Step* t = nextTime_ < byTime_.size() && Due(events_[byTime_[nextTime_]])
                            ? &events_[byTime_[nextTime_]]
                            : nullptr;
        if (!f && !t) break;
        if (f && (!t || f->line < t->line)) {
            ++nextFrame_;
            ApplyStep(*f);
        } else {
            ++nextTime_;
            ApplyStep(*t);
        }
        ++applied_;
    }
}

// The order within a step is fixed, whatever the order of the fields: the pointer moves before the
// button changes, so a click written on one line lands at its new position.
void InputScript::ApplyStep(const Step& s) {
    if (s.hasFocus) Input::FeedFocus(s.focus);
    if (s.hasAccel) Input::FeedAcceleration(s.accel);
    if (s.hasPointer) Input::FeedPointer(s.pointer);
    if (s.key != KeyCode::None) Input::FeedKey(s.key, s.down);
    if (s.button >= 0) Input::FeedMouseButton(s.button, s.down);
    if (s.quit) quitPending_ = true;  // at the start of the frame it falls due in
}

}  // namespace platform
