/*
 * Plays music and effects through speakers taken from a pool. PlaySound checks the matching
 * switch, gives a speaker the clip that SoundList read from the data file, and starts
 * WatchSpeaker, which gives the speaker back once its source stops. GetInstance creates the
 * manager on first use and runs Init, which must load the list and set up the pool before the
 * first sound. Later, the music switch event starts the looping music or gives back the active
 * speakers.
 */
#include "run/sound_manager.h"

#include <sstream>

#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_source.h"
#include "platform/base/log.h"
#include "platform/base/strings.h"
#include "platform/core/resources.h"
#include "run/map_tool_manager.h"
#include "run/run_services.h"

namespace Mewlark {
using platform::GameObject;

namespace {
// Indexed by SoundType's number, so the order must follow the enum. A new type also needs the two
// bounds of 10 below raised.
constexpr const char* kTypeNames[] = {"BGM",      "Get_Fish",  "Hit_Ground", "Hit_Blocker", "Destroy_Blocker",
                                      "Get_Box",  "Game_Over", "Get_Coin",   "Jumping",     "Upgrade"};
}

const char* SoundList::TypeName(SoundType type) {
    int i = static_cast<int>(type);
    return (i >= 0 && i < 10) ? kTypeNames[i] : "?";
}

// Clears the old entries first, so a missing file leaves the list empty. Skipped lines do not
// change the result: true means that the file was read, not that it held good entries.
bool SoundList::Load(const std::string& resourcePath) {
    list.clear();
    auto text = platform::Resources::LoadText(resourcePath);
    if (!text) {
        platform::Log::Error("SoundList: " + resourcePath + " not found; the game plays no sound");
        return false;
    }
    std::istringstream in(*text);
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        std::string t = platform::Trim(line);
        if (t.empty() || t[0] == '#') continue;
        // Splits at the first blank: "Jumping a/b.wav" gives the name Jumping and the path
        // a/b.wav. A lone "Jumping" has no blank, so its path is empty and the line is rejected
        // below.
        auto sp = t.find_first_of(" \t");
        std::string name = t.substr(0, sp);
        std::string clipPath = sp == std::string::npos ? "" : platform::Trim(t.substr(sp));
        int type = -1;
        for (int i = 0; i < 10; ++i)
            if (name == kTypeNames[i]) type = i;
        if (type < 0 || clipPath.empty()) {
            platform::Log::Error(platform::Format("SoundList: {0} line {1}: expected \"SoundType clip\"", resourcePath, lineNo));
            continue;
        }
        auto clip = platform::AudioClip::Load(clipPath);
        if (!clip) continue;  // the clip loader has said why
        list.push_back(Entry{static_cast<SoundType>(type), clip});
    }
    return true;
}

// The first entry wins when a type is listed twice; null when it is not listed.
std::shared_ptr<platform::AudioClip> SoundList::Find(SoundType type) const {
    for (auto& e : list)
        if (e.type == type) return e.clip;
    return nullptr;
}

void SoundManager::Speaker::RemapReferences(const platform::Remapper& m) { m.Remap(source); }

SoundManager* SoundManager::GetInstance() {
    if (!instance) {
        GameObject* g = GameObject::Create("SoundManager");
        platform::DontDestroyOnLoad(g);
        instance = g->AddComponent<SoundManager>();
        instance->Init();
    }
    return instance;
}

void SoundManager::OnDestroy() {
    // The end of some other instance must not clear the pointer to the current one.
    if (instance == this) instance = nullptr;
}

void SoundManager::Init() {
    soundList.Load("Data/SoundList");
    GameObject* speaker = GameObject::Create("Speaker", transform());
    auto* sp = speaker->AddComponent<Speaker>();
    sp->source = speaker->AddComponent<platform::AudioSource>();
    speaker->SetActive(false);
    speakerPool.Init(speaker, transform(), 5);
    speakerPool.AddIdle(speaker);
    musicSub_ = platform::EventSubscription(RunServices::onMusicChanged, [this](bool on) {
        if (on) {
            PlaySound(SoundList::SoundType::BGM, true);
        } else {
            // Works on a copy, so the loop does not walk the pool's active list while
            // DeactiveObject gives speakers back. Speakers busy with effects are given back too.
            std::vector<GameObject*> playing(speakerPool.activeList().begin(), speakerPool.activeList().end());
            for (GameObject* g : playing) speakerPool.DeactiveObject(g);
        }
    });
    if (!MapToolManager::IsMapTool) PlaySound(SoundList::SoundType::BGM, true);
}

SoundManager::Speaker* SoundManager::PlaySound(SoundList::SoundType type, bool isLoop) {
    return PlaySound(soundList.Find(type), isLoop);
}

SoundManager::Speaker* SoundManager::PlaySound(const std::shared_ptr<platform::AudioClip>& clip, bool isLoop) {
    RunServices& rs = RunServices::Get();
    // Looping sounds obey the music switch and one-shots the effects switch, whatever their type.
    // The check comes before a speaker is taken.
    if (isLoop ? !rs.IsMusicOn() : !rs.IsEffectOn()) return nullptr;
    Speaker* s = speakerPool.GetComponentObject();
    if (!s || !s->source) return nullptr;
    s->source->SetClip(clip);
    s->source->SetLoop(isLoop);
    s->source->Play();
    StartRoutine(WatchSpeaker(s));
    return s;
}

platform::Routine SoundManager::WatchSpeaker(Speaker* s) {
    // Held weakly because the speaker may be destroyed while the routine waits. A looping sound
    // keeps it waiting until the speaker is stopped or switched off elsewhere.
    platform::Weak<Speaker> w(s);
    while (true) {
        co_await platform::NextFrame();
        Speaker* sp = w.get();
        if (!sp || !sp->gameObject()->activeSelf()) co_return;  // already given back
        if (!sp->source->isPlaying()) {
            DisableSpeaker(sp);
            co_return;
        }
    }
}

void SoundManager::DisableSpeaker(Speaker* speaker) {
    if (!speaker) return;
    if (speaker->source) speaker->source->Stop();
    speakerPool.DeactiveObject(speaker->gameObject());
}

int SoundManager::PlayingCount() const {
    int n = 0;
    for (GameObject* g : speakerPool.activeList()) {
        auto* s = g->GetComponent<Speaker>();
        if (s && s->source && s->source->isPlaying()) ++n;
    }
    return n;
}

}  // namespace Mewlark
