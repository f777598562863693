#pragma once
// The SDL_mixer output of the windowed game (library platform_audio_sdl).
//
//   std::string why;
//   if (auto d = platform::OpenSdlAudioDevice(&why)) platform::Audio::SetDevice(std::move(d));
//   else platform::Log::Warning("no sound: " + why);   // the silent device stays
#include <memory>
#include <string>

#include "platform/audio/audio_device.h"

namespace platform {

// Opens the default sound output (44.1 kHz stereo). Null, with the reason in
// *error, when there is none (no sound card, no server): the game then keeps
// the silent device. Only one may be open at a time.
std::unique_ptr<AudioDevice> OpenSdlAudioDevice(std::string* error = nullptr);

}  // namespace platform
