#pragma once
// Sound data shared by the game and the mixer: clips of mono PCM, and mixer groups that scale
// everything routed through them.
#include <string>
#include <vector>

namespace strat {

// Mono float PCM in [-1, 1]. Once a clip is handed to a source its samples must not change:
// the mixer thread reads them while it plays.
struct AudioClip {
    std::string name;
    int sampleRate = 44100;     // samples per second
    std::vector<float> samples; // one channel

    // Seconds at pitch 1.
    float length() const { return sampleRate > 0 ? float(samples.size()) / float(sampleRate) : 0.0f; }
};

// A volume stage. A source routed to a group is scaled by the group's volume and by the volume
// of every group above it. Groups are edited on the main thread only.
struct MixerGroup {
    std::string name;
    float volume = 1;             // linear gain, >= 0
    MixerGroup* parent = nullptr; // may be null (a top group)

    // Own volume times every parent's; a parent loop (a broken set-up) is cut after 16 steps.
    float effectiveVolume() const {
        float v = 1;
        int depth = 0;
        for (const MixerGroup* g = this; g && depth < 16; g = g->parent, ++depth)
            v *= g->volume > 0 ? g->volume : 0;
        return v;
    }
};

} // namespace strat
