/*
 * Keeps the time and the outcome of one showing. Advance adds up watched seconds, from which
 * countdown, progress and the close offer are worked out; Close then fixes the outcome that
 * TakeReward depends on.
 */
#include "platform/ads/ad_showing.h"

#include <algorithm>
#include <cmath>

namespace platform::ads {
namespace {
// Real-time steps come in as sums of frame lengths; a hair of slack keeps a
// 5 s showing from reading "1" at exactly 5 s of 1/60 s frames.
constexpr double kSlack = 1e-6;
}  // namespace

AdShowing::AdShowing(Format format, double lengthSeconds, double now)
    : format_(format), length_(std::max(0.0, lengthSeconds)), last_(now) {}

void AdShowing::Advance(double now, bool focused) {
    if (closed()) return;
    double dt = now - last_;
    // Moves on without focus too, so time spent away is dropped instead of being added in one jump
    // on return.
    last_ = now;
    if (focused && dt > 0) elapsed_ += dt;
}

double AdShowing::secondsLeft() const { return std::max(0.0, length_ - elapsed_); }

int AdShowing::countdown() const {
    double left = secondsLeft();
    if (left <= kSlack) return 0;
    // Rounds up: 4.2 s left reads 5.
    return static_cast<int>(std::ceil(left - kSlack));
}

float AdShowing::progress() const {
    // A zero length counts as finished, which also avoids dividing by zero.
    if (length_ <= 0) return 1;
    return static_cast<float>(std::clamp(elapsed_ / length_, 0.0, 1.0));
}

bool AdShowing::closeOffered() const { return elapsed_ + kSlack >= length_; }

AdShowing::Outcome AdShowing::Close() {
    // The first outcome stands: a second call cannot turn ClosedEarly into Watched.
    if (outcome_ == Outcome::None) outcome_ = closeOffered() ? Outcome::Watched : Outcome::ClosedEarly;
    return outcome_;
}

bool AdShowing::TakeReward() {
    if (format_ != Format::Rewarded || outcome_ != Outcome::Watched || rewardTaken_) return false;
    rewardTaken_ = true;
    return true;
}

const char* AdShowingFormatName(AdShowing::Format f) {
    return f == AdShowing::Format::Rewarded ? "rewarded" : "interstitial";
}

}  // namespace platform::ads
