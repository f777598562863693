#pragma once
// The process-wide services the game runs with: the server session (signed
// in with the stored token, or as a guest), the player data behind the run,
// and the rankings that follow the player's records.
namespace Mewlark::Scenes {

// Creates the session object (kept across scenes), waits up to `waitSeconds`
// of real time for a user to be signed in, then installs the player data as
// the run's services. Returns false (and the run keeps its in-memory values,
// which are not stored) when no one could be signed in.
bool StartGameServices(double waitSeconds);

}  // namespace Mewlark::Scenes
