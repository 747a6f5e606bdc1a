/*
 * Turns a "group:bank" key into a clip and the clip into a playing emitter, then ages the playing
 * emitters each tick. The Create calls that pass their checks end in CreateEmitter, which takes an
 * object and a record from the world's SoundsState, sets them up and appends the record to
 * `sounds`. OnTick walks that same list and gives finished objects and records back for reuse. The
 * list, the cached manager and the cached camera belong to SoundsState, so the statics depend on
 * which world is current.
 */
#include "game/core/SoundsManager.h"

#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "game/core/Extensions.h"
#include "game/core/SoundsState.h"

#include <cctype>

namespace strat {

STRAT_REGISTER_COMPONENT(SoundsManager)

void SoundsManager::Reflect(Reflector& r) {
    r("Mixers", Mixers)("Groups", Groups)("soundEmitterTemplate", soundEmitterTemplate);
    r("MusicAudioSource", MusicAudioSource)("SoundVol", SoundVol);
}

namespace {
// No world, no sounds: the statics then act on an empty list that nothing fills.
SoundsState* State() {
    World* w = World::Current();
    return w ? &w->System<SoundsState>() : nullptr;
}
} // namespace

// Hands out the list itself, not a copy. Creating a sound can reallocate it, so hold no iterator
// across a Create call.
std::vector<SoundsManager::EmitterPtr>& SoundsManager::Sounds() {
    static std::vector<EmitterPtr> none;
    SoundsState* s = State();
    return s ? s->sounds : none;
}

Ref<SceneObject>& SoundsManager::LastCamera() {
    static Ref<SceneObject> none;
    SoundsState* s = State();
    return s ? s->lastCamera : none;
}

// A component or object queued for destruction can still be reached through the reference, hence
// both checks before the cached manager is trusted. Otherwise the world is searched and the result
// cached; while there is no manager, each call searches again.
SoundsManager* SoundsManager::Instance() {
    SoundsState* s = State();
    if (!s) return nullptr;
    if (SoundsManager* m = s->instance.get(); m && !m->destroyQueued() && !m->object().destroyQueued())
        return m;
    s->instance = s->world().FindComponent<SoundsManager>();
    return s->instance.get();
}

SceneObject* SoundsManager::SoundEmitterTemplate() {
    SoundsManager* m = Instance();
    return m ? m->soundEmitterTemplate.get() : nullptr;
}

namespace {
bool SameIgnoringCase(std::string_view a, std::string_view b) {
    // Settles the length first, which also keeps b[i] in range below.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        // std::tolower is undefined for negative values other than EOF, which a plain char can
        // hold, so the bytes are made unsigned first.
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (std::tolower(x) != std::tolower(y)) return false;
    }
    return true;
}
} // namespace

const SoundsManager::SoundClip* SoundsManager::RandomClipFromBank(std::string_view bak) {
    SoundsManager* m = Instance();
    if (!m) return nullptr;
    // "group:bank", anything after a second colon ignored.
    const size_t first = bak.find(':');
    if (first == std::string_view::npos) return nullptr;
    const std::string_view group = bak.substr(0, first);
    std::string_view bank = bak.substr(first + 1);
    // "fx:coin:3" has become "coin:3" here and is cut to "coin"; with no second colon find gives
    // npos and the whole rest is kept.
    bank = bank.substr(0, bank.find(':'));
    // One-letter names are refused along with empty ones: "f:coin" gives null even if the
    // catalogue has a group "f".
    if (group.size() < 2 || bank.size() < 2) return nullptr;
    for (const SoundBankGroup& g : m->Groups) {
        if (!SameIgnoringCase(g.Name, group)) continue;
        // Only the first group of that name is searched.
        for (const SoundBank& b : g.Banks)
            if (SameIgnoringCase(b.Name, bank)) return RandomClipFromList(b.Clips);
        return nullptr;
    }
    return nullptr;
}

// The result points into Arr, so it holds only while that vector is neither changed nor destroyed.
const SoundsManager::SoundClip* SoundsManager::RandomClipFromList(const std::vector<SoundClip>& Arr) {
    if (Arr.empty()) return nullptr;
    return &Arr[static_cast<size_t>(Extensions::Rng().Range(0, static_cast<int>(Arr.size())))];
}

SceneObject* SoundsManager::MainCamera(World& world) {
    Camera* cam = Camera::Main(world);
    return cam ? &cam->object() : nullptr;
}

SoundsManager::EmitterPtr SoundsManager::CreateSoundOnPos(std::string_view Name, float Lifespan,
                                                          bool KillOnSoundEnd, const Vec3& Pos) {
    return CreateSpatialSoundOnPos(RandomClipFromBank(Name), Lifespan, KillOnSoundEnd, Pos);
}

SoundsManager::EmitterPtr SoundsManager::CreateSoundOnObject(std::string_view Name, float Lifespan,
                                                             bool KillOnSoundEnd, SceneObject* Obj) {
    return CreateSpatialSoundOnObject(RandomClipFromBank(Name), Lifespan, KillOnSoundEnd, Obj);
}

SoundsManager::EmitterPtr SoundsManager::CreateSoundOnCamera(std::string_view Name, float Lifespan,
                                                             bool KillOnEnd) {
    const SoundClip* clip = RandomClipFromBank(Name);
    if (!clip) return nullptr;
    return CreateSoundOnCamera(clip, Lifespan, KillOnEnd);
}

SoundsManager::EmitterPtr SoundsManager::CreateSoundOnCamera(const SoundClip* AC, float Lifespan,
                                                             bool KillOnEnd) {
    if (!AC) return nullptr;
    Ref<SceneObject>& camera = LastCamera();
    // Looked up only while the cached reference is empty. With no camera, null goes on to
    // CreateSpatialSoundOnObject, which then plays nothing.
    if (!camera) {
        World* w = World::Current();
        camera = w ? MainCamera(*w) : nullptr;
    }
    return CreateSpatialSoundOnObject(AC, Lifespan, KillOnEnd, camera.get());
}

SoundsManager::EmitterPtr SoundsManager::CreateSpatialSoundOnPos(const SoundClip* AC, float Lifespan,
                                                                 bool KillOnSoundEnd, const Vec3& Pos) {
    return CreateEmitter(AC, Lifespan, KillOnSoundEnd, Pos, nullptr);
}

SoundsManager::EmitterPtr SoundsManager::CreateSpatialSoundOnObject(const SoundClip* AC, float Lifespan,
                                                                    bool KillOnSoundEnd, SceneObject* Obj) {
    // An emitter parented to an object on its way out would go with it, so none is made.
    if (!Obj || Obj->destroyQueued()) return nullptr;
    return CreateEmitter(AC, Lifespan, KillOnSoundEnd, Obj->position(), Obj);
}

SoundsManager::EmitterPtr SoundsManager::CreateEmitter(const SoundClip* AC, float Lifespan,
                                                       bool KillOnSoundEnd, const Vec3& pos,
                                                       SceneObject* follow) {
    SoundsManager* m = Instance();
    if (!AC || !m) return nullptr;
    SceneObject* tmpl = m->soundEmitterTemplate.get();
    if (!tmpl) {
        log::Error("{}: SoundsManager: soundEmitterTemplate is empty; nothing plays", m->object().Path());
        return nullptr;
    }
    World& world = m->world();
    SoundsState& state = world.System<SoundsState>();
    SceneObject* go = state.TakeEmitter(*tmpl);
    auto* source = go->GetComponent<AudioSource>();
    if (!source) {
        log::Error("SoundsManager: the emitter template \"{}\" has no AudioSource; nothing plays",
                   tmpl->name());
        // Destroyed, not released: a copy without a source must not reach the idle list. No record
        // has been taken yet, so none is left over.
        world.Destroy(go);
        return nullptr;
    }
    EmitterPtr e = state.TakeRecord();
    e->lifespan = Lifespan;
    e->KillOnSoundEnd = KillOnSoundEnd;
    e->AC = AC->Clip.empty() ? nullptr : world.System<AudioSystem>().Clip(AC->Clip);
    // Release files the idle object under this id, so a later TakeEmitter reuses it only for the
    // same template.
    e->templateId = tmpl->instanceId();

    // A reused emitter comes from under the holder; a null `follow` moves it to the root. Parent
    // and position are set before activation, so the sound starts in its place.
    go->SetParent(follow, false);
    go->SetPosition(pos);
    // A reused emitter can still carry the rotation of its last use, so the template's is put
    // back.
    go->SetLocalRotation(tmpl->localRotation());
    go->SetActive(true);
    source->SetClip(e->AC);
    // Worked out once per play: a ClipVolume of 0.5 with a SoundVol of 0.8 gives 0.4, and a later
    // change of SoundVol reaches only new sounds.
    source->Volume = AC->ClipVolume * m->SoundVol;
    source->Pitch = AC->BasePitch + Extensions::Rng().Range(0.0f, AC->PitchRandom);
    if (!m->Mixers.empty()) source->Mixer = m->Mixers[0];
    // Under an inactive parent the source is not active even after SetActive, so it isn't started;
    // the record is still listed and returned.
    if (source->activeAndEnabled()) source->Play();
    e->AS = source;
    e->GO = go;
    state.sounds.push_back(e);
    return e;
}

// Ages each emitter and compacts the list in place. `keep` is the next slot to write: with A, B, C
// and B finished, A stays, C moves to slot 1 and the list shrinks to two, so the order of the
// survivors is kept.
void SoundsManager::OnTick() {
    World& w = world();
    const float dt = w.time().deltaTime;
    if (AudioSource* music = MusicAudioSource.get())
        if (SceneObject* cam = MainCamera(w)) music->object().SetPosition(cam->position());

    SoundsState& state = w.System<SoundsState>();
    std::vector<EmitterPtr>& sounds = state.sounds;
    size_t keep = 0;
    for (size_t i = 0; i < sounds.size(); ++i) {
        SoundEmitter& e = *sounds[i];
        bool finished = false;
        // A destroyed object stays until the end of the frame, so it still counts as existing here.
        SceneObject* go = e.GO.get();
        if (!go) {
            finished = true;
        } else {
            // Only a positive lifespan counts down, on scaled time. 0.5 with steps of 0.2 goes to
            // 0.3, 0.1 and then below 0, ending on the third tick; one that starts at 0 or less
            // never ends here.
            if (e.lifespan > 0) {
                e.lifespan -= dt;
                if (e.lifespan <= 0) finished = true;
            }
            if (!finished && e.KillOnSoundEnd) {
                // Counted here, in clip seconds on the frame's unscaled clock, not read from the
                // voice: a sound card plays in real time, and what the game keeps must not depend
                // on how fast the machine ran (a replay reaches the same state). A slowed clip
                // plays to its end; a looping one until its lifespan or its object ends.
                AudioSource* source = e.AS.get();
                // A 1-second clip at pitch 1.25 reaches its length after 0.8 seconds. A negative
                // pitch counts as 0, so `played` never runs backwards.
                if (source) e.played += w.time().unscaledDeltaTime * std::max(source->Pitch, 0.0f);
                // A missing source or clip also counts as the end; otherwise an emitter with an
                // unknown clip and no lifespan would stay listed for good.
                if (!source || !e.AC || (!source->Loop && e.played >= e.AC->length())) finished = true;
            }
        }
        if (finished) {
            // Back to the idle emitters, unless it is going with an object being destroyed.
            if (go && !go->destroyQueued()) state.Release(e);
            // Release clears these too, but it is skipped when the object is gone or going. A
            // caller still holding the record must find them empty either way, and `e` must not be
            // touched once Recycle has the record.
            e.GO = nullptr;
            e.AS = nullptr;
            // Leaves a null pointer in this slot, which a later survivor overwrites or the resize
            // below cuts off.
            state.Recycle(std::move(sounds[i]));
        } else {
            if (keep != i) sounds[keep] = std::move(sounds[i]);
            ++keep;
        }
    }
    sounds.resize(keep);
}

} // namespace strat
