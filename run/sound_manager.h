#pragma once
// The app's sound manager: looping music and one-shot effects on pooled
// speakers, honouring the music and effects switches. Kept across scenes.
#include <memory>
#include <string>
#include <vector>

#include "platform/core/event.h"
#include "platform/core/game_object.h"
#include "run/object_pool.h"

namespace platform {
class AudioClip;
class AudioSource;
}  // namespace platform

namespace Mewlark {

struct SoundList {
    enum class SoundType : int {
        BGM = 0,
        Get_Fish = 1,
        Hit_Ground = 2,
        Hit_Blocker = 3,
        Destroy_Blocker = 4,
        Get_Box = 5,
        Game_Over = 6,
        Get_Coin = 7,
        Jumping = 8,
        Upgrade = 9,
    };
    struct Entry {
        SoundType type;
        std::shared_ptr<platform::AudioClip> clip;
    };
    std::vector<Entry> list;
    // Reads "Data/SoundList": one entry a line, "TypeName path/to/clip.wav";
    // '#' starts a comment. A bad line is logged and skipped.
    bool Load(const std::string& resourcePath);
    std::shared_ptr<platform::AudioClip> Find(SoundType type) const;
    static const char* TypeName(SoundType type);
};

class SoundManager : public platform::Component {
public:
    class Speaker : public platform::Component {
    public:
        platform::AudioSource* source = nullptr;
        void RemapReferences(const platform::Remapper& m) override;
    };

    static inline SoundManager* instance = nullptr;
    static SoundManager* GetInstance();

    SoundList soundList;
    ComponentObjectPool<Speaker> speakerPool;

    SoundManager() = default;
    SoundManager(const SoundManager&) : platform::Component() {}

    void Init();
    Speaker* PlaySound(SoundList::SoundType type, bool isLoop = false);
    Speaker* PlaySound(const std::shared_ptr<platform::AudioClip>& clip, bool isLoop = false);
    // Speakers playing now (tests and the music switch read it).
    int PlayingCount() const;
    void DisableSpeaker(Speaker* speaker);
    void OnDestroy() override;

private:
    platform::Routine WatchSpeaker(Speaker* s);
    platform::EventSubscription musicSub_;
};

}  // namespace Mewlark
