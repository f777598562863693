#pragma once
// Scripted input for headless runs and tests: a JSON lines file of timed
// events, fed to Input at the start of the frame they fall due in. The format
// is described in platform/input/README.md.
//
//   auto script = platform::InputScript::Load("run.jsonl");  // bad lines logged and skipped
//   script->Start();                                          // feeds from the next frame on
#include <memory>
#include <string>
#include <vector>

#include "platform/base/math.h"
#include "platform/core/event.h"
#include "platform/input/input.h"

namespace platform {

class InputScript {
public:
    struct Problem {
        int line = 0;  // 1-based line number in the file
        std::string message;
    };

    // Parses script text. name is used in the messages ("run.jsonl:3: ...").
    // Every bad line is reported as a warning in the log, with its line
    // number, and skipped; the good lines are kept.
    static std::unique_ptr<InputScript> Parse(const std::string& text, const std::string& name = "input");
    // Reads and parses a file; null (and an error in the log) if it cannot be read.
    static std::unique_ptr<InputScript> Load(const std::string& path);

    // Feeds the events as they fall due, from the frame-start hook of each frame.
    void Start();
    void Stop();

    const std::vector<Problem>& problems() const { return problems_; }
    size_t eventCount() const { return events_.size(); }
    size_t pending() const { return events_.size() - applied_; }
    bool finished() const { return applied_ == events_.size(); }

private:
    struct Step {
        int line = 0;
        bool byFrame = false;
        double t = 0;            // real seconds since start-up
        long long frame = 0;     // frame number (the first frame is 1)
        bool hasFocus = false, focus = false;
        bool hasAccel = false;
        Vector3 accel;
        bool hasPointer = false;
        Vector2 pointer;
        KeyCode key = KeyCode::None;
        int button = -1;
        bool down = false;
        bool quit = false;
    };
    bool Due(const Step& s) const;
    void Tick();
    void ApplyStep(const Step& s);

    std::vector<Step> events_;  // ordered by due time, file order among equals
    size_t applied_ = 0;
    std::vector<Problem> problems_;
    std::vector<size_t> byFrame_, byTime_;
    size_t nextFrame_ = 0, nextTime_ = 0;
    EventSubscription sub_;
    EventSubscription quitSub_;
    bool quitPending_ = false;
    long long startFrame_ = 0;  // the frame and time Start() was called at
    double startTime_ = 0;
};

}  // namespace platform
