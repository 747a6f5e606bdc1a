/*
 * Writes a run's inputs to text and reads them back. InputRecorder prints a line for each input as
 * it arrives, stamped with next_, which SetFramesDone has to move on after each completed frame.
 * InputReplay::Load checks the text line by line and fills events_ in frame order; FrameTime
 * searches that list for a frame's length, and Apply walks it with a cursor of its own and hands
 * the inputs to the world. A change to a printed line needs the matching branch in Load.
 */
#include "app/InputRecording.h"

#include "engine/core/Reflect.h"
#include "engine/core/Screen.h"
#include "engine/core/World.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/UiSystem.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>

namespace strat::app {

namespace {

constexpr const char* kMagic = "strat-input";
// Load accepts this number alone, so a change to the line format needs a new one, or older
// recordings would be misread instead of refused.
constexpr int kVersion = 1;
// A recording longer than a day of play at 60 frames a second is not one of ours.
constexpr int64_t kMaxFrames = int64_t(60) * 60 * 60 * 24;

const char* KeyName(Key k) {
    const auto names = EnumNames(Key{});
    const size_t i = size_t(k);
    return i < names.size() ? names[i] : "None";
}

bool KeyFromName(std::string_view name, Key& out) {
    const auto names = EnumNames(Key{});
    for (size_t i = 1; i < names.size() && i < size_t(Key::Count); ++i)
        if (name == names[i]) {
            out = Key(i);
            return true;
        }
    return false;
}

// Shortest text that reads back as the same float.
std::string Num(float v) {
    // to_chars writes no closing zero, so the string is cut at r.ptr. The shortest form of a float
    // fits easily: -1.17549435e-38 takes 15 of the 32 characters.
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

bool ReadFloat(const std::string& s, float& out) {
    auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    // from_chars also reads inf and nan, which isfinite refuses. It stops quietly at the first
    // foreign character: for 0.5x r.ptr points at the x, not the end, so the word is refused.
    return r.ec == std::errc() && r.ptr == s.data() + s.size() && std::isfinite(out);
}

template <class I>
bool ReadInt(const std::string& s, I& out) {
    auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

bool ReadBool(const std::string& s, bool& out) {
    if (s != "0" && s != "1") return false;
    out = s == "1";
    return true;
}

} // namespace

// ---- recording ----

bool InputRecorder::Open(const std::filesystem::path& file, uint64_t seed, const std::string& scene,
                         int width, int height, std::string& error) {
    // Mode w empties a file that is already there. On failure file_ is null, and the On calls then
    // write nothing.
    file_ = std::fopen(file.c_str(), "w");
    if (!file_) {
        error = fmt::format("cannot write the recording {}: {}", file.string(), std::strerror(errno));
        return false;
    }
    // A failed write is not noticed here: the stream keeps its error flag, and Finish reads it.
    std::fprintf(file_, "%s %d\nseed %llu\nscene %s\nscreen %d %d\n", kMagic, kVersion,
                 static_cast<unsigned long long>(seed), scene.c_str(), width, height);
    return true;
}

// Closes a recording that never reached Finish. It has no end line then, and Load takes the frame
// of the last event as the length.
InputRecorder::~InputRecorder() {
    if (file_) std::fclose(file_);
}

// next_ is one more than the frames done: a key handed in after 12 frames is written as 13 key N
// 1.
void InputRecorder::OnKey(Key k, bool held) {
    if (file_)
        std::fprintf(file_, "%lld key %s %d\n", static_cast<long long>(next_), KeyName(k), held ? 1 : 0);
}

void InputRecorder::OnDeviceAxis(std::string_view name, float value) {
    // A string_view need not end in a zero, so its length is passed for %.*s. The name has to be
    // one word, as Load splits at blanks and wants exactly four words.
    if (file_)
        std::fprintf(file_, "%lld axis %.*s %s\n", static_cast<long long>(next_), int(name.size()),
                     name.data(), Num(value).c_str());
}

void InputRecorder::OnPointer(int id, Vec2 p, bool down) {
    if (file_)
        std::fprintf(file_, "%lld ptr %d %s %s %d\n", static_cast<long long>(next_), id, Num(p.x).c_str(),
                     Num(p.y).c_str(), down ? 1 : 0);
}

void InputRecorder::OnPause(bool paused) {
    if (file_) std::fprintf(file_, "%lld pause %d\n", static_cast<long long>(next_), paused ? 1 : 0);
}

void InputRecorder::OnScreen(int width, int height) {
    if (file_) std::fprintf(file_, "%lld screen %d %d\n", static_cast<long long>(next_), width, height);
}

void InputRecorder::OnFrameTime(float dt) {
    if (file_) std::fprintf(file_, "%lld dt %s\n", static_cast<long long>(next_), Num(dt).c_str());
}

bool InputRecorder::Finish(int64_t frames, std::string& error) {
    if (!file_) return false;
    std::fprintf(file_, "end %lld\n", static_cast<long long>(frames));
    // ferror must be asked before fclose, which ends the stream. fclose has to be checked too,
    // because buffered text is written out there and a full disk may show only then.
    const bool ok = std::ferror(file_) == 0;
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    if (!ok || !closed) {
        error = "the recording could not be written completely";
        return false;
    }
    return true;
}

// ---- replay ----

bool InputReplay::Load(const std::filesystem::path& file, std::string& error) {
    std::ifstream in(file);
    if (!in) {
        error = fmt::format("cannot read the recording {}", file.string());
        return false;
    }
    events_.clear();
    next_ = 0;
    int lineNo = 0;
    bool ended = false;
    auto fail = [&](const std::string& what) {
        error = fmt::format("{}:{}: {}", file.string(), lineNo, what);
        return false;
    };
    std::string line;
    std::vector<std::string> w;
    while (std::getline(in, line)) {
        ++lineNo;
        if (line.size() > 4096) return fail("line too long");
        w.clear();
        std::istringstream words(line);
        for (std::string s; words >> s;) w.push_back(s);
        if (w.empty()) continue;
        if (ended) return fail("input after the end line");
        if (lineNo == 1) {
            int version = 0;
            if (w.size() != 2 || w[0] != kMagic || !ReadInt(w[1], version))
                return fail("not a recording (it starts with \"strat-input 1\")");
            if (version != kVersion)
                return fail(fmt::format("recording version {} is not {}", version, kVersion));
            continue;
        }
        if (w[0] == "seed") {
            if (w.size() != 2 || !ReadInt(w[1], seed_)) return fail("seed: a whole number expected");
            continue;
        }
        if (w[0] == "scene") {
            if (w.size() != 2) return fail("scene: one name expected");
            scene_ = w[1];
            continue;
        }
        // This is the starting size; a size change during the run begins with its frame number and
        // is read below. Any other word count falls through and fails as a bad frame number.
        if (w[0] == "screen" && w.size() == 3) {
            if (!ReadInt(w[1], width_) || !ReadInt(w[2], height_) || width_ < 1 || height_ < 1 ||
                width_ > 16384 || height_ > 16384)
                return fail("screen: two sizes from 1 to 16384 expected");
            continue;
        }
        if (w[0] == "end") {
            if (w.size() != 2 || !ReadInt(w[1], frames_) || frames_ < 0 || frames_ > kMaxFrames)
                return fail("end: a frame count expected");
            ended = true;
            continue;
        }
        RecordedEvent e;
        if (!ReadInt(w[0], e.frame) || e.frame < 1 || e.frame > kMaxFrames)
            return fail(fmt::format("\"{}\": a frame number, seed, scene, screen or end expected", w[0]));
        // Equal frames are fine, as one frame can take several inputs. Falling ones would break
        // the binary search in FrameTime and the cursor in Apply.
        if (!events_.empty() && e.frame < events_.back().frame) return fail("frames out of order");
        const std::string& kind = w.size() > 1 ? w[1] : std::string();
        if (kind == "key") {
            e.kind = RecordedEvent::Kind::Key;
            if (w.size() != 4 || !KeyFromName(w[2], e.key) || !ReadBool(w[3], e.on))
                return fail("key: a key name and 0 or 1 expected");
        } else if (kind == "axis") {
            e.kind = RecordedEvent::Kind::Axis;
            if (w.size() != 4 || !ReadFloat(w[3], e.value) || std::abs(e.value) > 1)
                return fail("axis: a name and a value in -1..1 expected");
            e.axis = w[2];
        } else if (kind == "ptr") {
            e.kind = RecordedEvent::Kind::Pointer;
            if (w.size() != 6 || !ReadInt(w[2], e.id) || !ReadFloat(w[3], e.at.x) ||
                !ReadFloat(w[4], e.at.y) || !ReadBool(w[5], e.on))
                return fail("ptr: an id, two coordinates and 0 or 1 expected");
        } else if (kind == "pause") {
            e.kind = RecordedEvent::Kind::Pause;
            if (w.size() != 3 || !ReadBool(w[2], e.on)) return fail("pause: 0 or 1 expected");
        } else if (kind == "screen") {
            e.kind = RecordedEvent::Kind::Screen;
            if (w.size() != 4 || !ReadInt(w[2], e.width) || !ReadInt(w[3], e.height) || e.width < 1 ||
                e.height < 1 || e.width > 16384 || e.height > 16384)
                return fail("screen: two sizes from 1 to 16384 expected");
        } else if (kind == "dt") {
            e.kind = RecordedEvent::Kind::Dt;
            if (w.size() != 3 || !ReadFloat(w[2], e.value) || e.value < 0 || e.value > 10)
                return fail("dt: seconds from 0 to 10 expected");
        } else {
            return fail(fmt::format("unknown input \"{}\"", kind));
        }
        events_.push_back(std::move(e));
    }
    if (lineNo == 0) return fail("empty file");
    if (scene_.empty()) return fail("no scene line");
    // A recording cut short (the game was killed) replays up to its last input.
    if (!ended) frames_ = events_.empty() ? 0 : events_.back().frame;
    return true;
}

float InputReplay::FrameTime(int64_t frame, float fixedStep) const {
    // Few frames carry a time: a binary search over the frame-ordered list.
    auto it = std::lower_bound(events_.begin(), events_.end(), frame,
                               [](const RecordedEvent& e, int64_t f) { return e.frame < f; });
    // With events at 12, 13 and 91, frames 50 and 91 both land on the third. For 50 the loop ends
    // at once and fixedStep is returned. next_ is left alone, so a frame's time can be asked
    // before Apply runs for it.
    for (; it != events_.end() && it->frame == frame; ++it)
        if (it->kind == RecordedEvent::Kind::Dt) return it->value;
    return fixedStep;
}

// frame has to rise from call to call: next_ only moves forward, so a second call for the same
// frame hands over nothing. With events at 12, 12 and 40, frame 12 takes two and leaves next_ at
// 2.
void InputReplay::Apply(World& world, int64_t frame) {
    while (next_ < events_.size() && events_[next_].frame < frame) ++next_; // missed: not handed late
    for (; next_ < events_.size() && events_[next_].frame == frame; ++next_) {
        const RecordedEvent& e = events_[next_];
        switch (e.kind) {
        case RecordedEvent::Kind::Key:
            world.input().SetKey(e.key, e.on);
            break;
        case RecordedEvent::Kind::Axis:
            world.input().SetDeviceAxis(e.axis, e.value);
            break;
        case RecordedEvent::Kind::Pointer:
            world.System<UiSystem>().InjectPointer(e.id, e.at, e.on);
            break;
        case RecordedEvent::Kind::Pause:
            world.NotifyPause(e.on);
            break;
        case RecordedEvent::Kind::Screen:
            world.System<RenderSystem>().SetScreenSize(e.width, e.height);
            break;
        case RecordedEvent::Kind::Dt:
            break; // read before the frame by FrameTime
        }
    }
}

} // namespace strat::app
