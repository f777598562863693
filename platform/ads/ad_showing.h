#pragma once
// One showing of a full-screen advertisement of our own: a countdown of real
// seconds, a close button offered only when the countdown has run out, and the
// outcome when the player closes it. Plain logic with no engine or UI: the
// desktop network feeds it the clock, the overlay draws what it says.
//
// The countdown counts real time while the application has focus; time spent
// in the background does not count towards watching.
namespace platform::ads {

class AdShowing {
public:
    enum class Format { Interstitial, Rewarded };
    enum class Outcome { None, Watched, ClosedEarly };

    // A showing of lengthSeconds that starts at real time now.
    AdShowing(Format format, double lengthSeconds, double now);

    // Moves the clock to now (real seconds). With focused false the interval
    // since the last call does not count.
    void Advance(double now, bool focused);

    Format format() const { return format_; }
    double length() const { return length_; }
    double elapsed() const { return elapsed_; }
    double secondsLeft() const;
    // Whole seconds left, rounded up: 5, 4, 3, 2, 1 over a 5 s showing, then 0.
    int countdown() const;
    // 0 at the start, 1 when the countdown has run out.
    float progress() const;
    // The close button is offered once the countdown has run out.
    bool closeOffered() const;

    // The player closes the showing: Watched when the close button was on
    // offer, ClosedEarly before (the back key). Later calls return the first
    // outcome.
    Outcome Close();
    bool closed() const { return outcome_ != Outcome::None; }
    Outcome outcome() const { return outcome_; }

    // True exactly once, for a rewarded showing closed after it was watched
    // to the end.
    bool TakeReward();

private:
    Format format_;
    double length_;
    double elapsed_ = 0;
    double last_;
    Outcome outcome_ = Outcome::None;
    bool rewardTaken_ = false;
};

const char* AdShowingFormatName(AdShowing::Format f);

}  // namespace platform::ads
