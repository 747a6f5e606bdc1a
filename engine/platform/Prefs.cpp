/*
 * Keeps string and int preferences in memory and stores them as one flat JSON object. Load locks
 * the folder through a file beside the preferences, then parses them; contents it cannot read are
 * moved aside so that a later Save does not replace them. Save writes a temporary file, syncs it
 * and renames it over the real one. A lock once taken is held until the store is destroyed, and a
 * store that finds it taken may read but not save. Setters change memory alone, so nothing reaches
 * the disk without Save.
 */
#include "engine/platform/Prefs.h"

#include "engine/core/Log.h"
#include "engine/core/Reflect.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace strat {

namespace fs = std::filesystem;
using PlainJson = nlohmann::json; // stored order does not matter here

namespace {

std::string ErrnoText(int err) { return std::strerror(err); }

// Reads the whole file; returns false with errno-style code in err (ENOENT for a missing file).
bool ReadAll(const fs::path& file, std::string& out, int& err) {
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        err = errno;
        return false;
    }
    out.clear();
    char buf[16384];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // Taken before close, which may change errno.
            err = errno;
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        out.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return true;
}

bool WriteAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        // write may accept less than it was given: if 4096 of 10000 bytes went out, the next call
        // starts at offset 4096 with 5904 left.
        done += static_cast<size_t>(n);
    }
    return true;
}

std::string Timestamp() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &local);
    return buf;
}

// Renames without ever replacing an existing file. Returns 0, or an errno value (EEXIST when
// the name is taken).
int RenameNoReplace(const fs::path& from, const fs::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    int err = errno;
    // These codes mean that the flag is not supported here. Any other, EEXIST included, is a real
    // answer and goes to the caller.
    if (err != EINVAL && err != ENOSYS && err != ENOTSUP) return err;
    // The file system cannot rename without replacing: a hard link fails on an existing name.
    if (::link(from.c_str(), to.c_str()) == 0) {
        ::unlink(from.c_str());
        return 0;
    }
    err = errno;
    if (err == EEXIST) return err;
    // No hard links either: check, then rename (a race here needs a second writer in the directory).
    std::error_code ec;
    if (fs::exists(to, ec)) return EEXIST;
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

// Moves an unreadable file to a new, unused name beside it; returns that name, or empty with
// err set.
fs::path KeepAside(const fs::path& file, int& err) {
    const std::string base = file.filename().string() + ".unreadable-" + Timestamp();
    // Files set aside within the same second share a timestamp, so the plain name is followed by
    // -1, -2 and on to -999. Only EEXIST leads to the next name; if all are taken, err still holds
    // it.
    for (int n = 0; n < 1000; ++n) {
        fs::path target = file.parent_path() / (n == 0 ? base : fmt::format("{}-{}", base, n));
        err = RenameNoReplace(file, target);
        if (err == 0) return target;
        if (err != EEXIST) return {};
    }
    return {};
}

} // namespace

PreferenceStore::PreferenceStore(fs::path file) : file_(std::move(file)) {}

PreferenceStore::~PreferenceStore() {
    if (lockFd_ >= 0) ::close(lockFd_); // closing releases the lock
}

PreferenceStore::PreferenceStore(PreferenceStore&& other) noexcept
    : file_(std::move(other.file_)), values_(std::move(other.values_)), sink_(std::move(other.sink_)),
      saveBlocked_(other.saveBlocked_), lock_(other.lock_), lockFd_(other.lockFd_),
      holderPid_(other.holderPid_) {
    // One object alone may own the descriptor. If the moved-from store closed it too, the lock
    // would be lost while this one still counts it as held.
    other.lockFd_ = -1;
    other.lock_ = LockState::None;
}

void PreferenceStore::SetLogSink(LogSink sink) { sink_ = std::move(sink); }

void PreferenceStore::Report(const std::string& line) const {
    if (sink_)
        sink_(line);
    else
        log::Error("{}", line);
}

// A sink receives warnings and errors alike, with no level attached; the two methods differ only
// in the log.
void PreferenceStore::ReportWarning(const std::string& line) const {
    if (sink_)
        sink_(line);
    else
        log::Warning("{}", line);
}

// The first definite answer stands: Held keeps the lock, and Busy lasts for this store's life even
// if the other game ends. When the lock file cannot be opened the state stays None, so Save tries
// again and, failing that, goes on without a lock.
void PreferenceStore::TryLock(const fs::path& dir) {
    if (lock_ != LockState::None) return;
    const fs::path lockFile = dir / (file_.filename().string() + ".lock");
    // O_CLOEXEC keeps the descriptor out of spawned programs, such as a link opener, which could
    // otherwise hold the lock after the game has ended.
    int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return;
    // LOCK_NB answers at once instead of waiting. The lock goes with this open of the file, so a
    // second store in the same process is refused as well.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // The holder writes its process id for this message.
        char buf[32];
        ssize_t n = ::pread(fd, buf, sizeof buf - 1, 0);
        // strtol stops at the newline, so "1234\n" gives 1234. An empty or unreadable file gives
        // 0, and BusyText then leaves the process out.
        holderPid_ = n > 0 ? std::strtol(std::string(buf, size_t(n)).c_str(), nullptr, 10) : 0;
        ::close(fd);
        lock_ = LockState::Busy;
        return;
    }
    // The id only serves the message of a refused store; failing to write it is harmless.
    const std::string pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd, 0) == 0) {
        [[maybe_unused]] const ssize_t written = ::pwrite(fd, pid.data(), pid.size(), 0);
    }
    lockFd_ = fd;
    lock_ = LockState::Held;
    RemoveLeftoverTemporaries(dir);
}

std::string PreferenceStore::BusyText() const {
    const fs::path dir = file_.parent_path().empty() ? fs::path(".") : file_.parent_path();
    return holderPid_ > 0
               ? fmt::format("{} is in use by another running game (process {})", dir.string(), holderPid_)
               : fmt::format("{} is in use by another running game", dir.string());
}

// Temporary files of a save that was killed before its rename. Only the folder's holder may
// remove them: another process's may be a save in progress.
void PreferenceStore::RemoveLeftoverTemporaries(const fs::path& dir) const {
    const std::string tmpPrefix = file_.filename().string() + ".tmp-";
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        // mkostemp replaces six X characters in Save's template, hence the exact length: for
        // prefs.json the prefix has 15 characters and a leftover name 21. Other names are not
        // touched.
        if (name.size() == tmpPrefix.size() + 6 && name.compare(0, tmpPrefix.size(), tmpPrefix) == 0) {
            std::error_code ignored;
            fs::remove(it->path(), ignored);
        }
    }
}

// True means that the values match the file, or that there is no file yet; a Busy store can return
// true as well. False means that the contents were unreadable and the store is empty.
bool PreferenceStore::Load() {
    values_.clear();
    saveBlocked_ = false;
    if (file_.empty()) return true; // memory only

    const fs::path dir = file_.parent_path().empty() ? fs::path(".") : file_.parent_path();
    std::error_code ec;
    // Locking comes before reading, so that this store knows whether it may move a bad file aside.
    // A missing folder is not created here; Save makes it and takes the lock then. A repeated Load
    // finds Busy already set and does not warn again.
    if (lock_ == LockState::None && fs::is_directory(dir, ec)) {
        TryLock(dir);
        if (lock_ == LockState::Busy)
            ReportWarning(
                fmt::format("preferences: {}; reading {} but not saving", BusyText(), file_.string()));
    }

    std::string text;
    int err = 0;
    std::string reason;
    if (!ReadAll(file_, text, err)) {
        // No file is the normal state before the first save, not an error.
        if (err == ENOENT) return true;
        reason = ErrnoText(err);
    } else {
        try {
            // A flat object: anything nested is unreadable, and deep nesting is refused unparsed.
            if (!JsonDepthWithin(text, kSaveJsonDepth)) throw std::runtime_error("nested too deep");
            PlainJson j = PlainJson::parse(text);
            if (!j.is_object()) throw std::runtime_error("not a JSON object");
            for (auto& [key, value] : j.items()) {
                if (value.is_string()) {
                    values_[key] = value.get<std::string>();
                } else if (value.is_number_integer()) {
                    // The parser keeps non-negative integers as unsigned, and these are compared
                    // as such: read as int64_t, a value near the top of uint64_t would turn
                    // negative and could pass. 3000000000 is above INT_MAX and makes the whole
                    // file unreadable.
                    bool fits = value.is_number_unsigned()
                                    ? value.get<uint64_t>() <= uint64_t(INT_MAX)
                                    : value.get<int64_t>() >= INT_MIN && value.get<int64_t>() <= INT_MAX;
                    if (!fits) throw std::runtime_error(fmt::format("\"{}\" is out of the int range", key));
                    values_[key] = static_cast<int>(value.get<int64_t>());
                } else {
                    throw std::runtime_error(fmt::format("\"{}\" is neither a string nor an int", key));
                }
            }
            return true;
        } catch (const std::exception& e) { reason = e.what(); }
    }

    // Entries read before the bad one are already stored: with {"a": 1, "b": 2.5}, a is in values_
    // when b throws. Clearing avoids a half-loaded store.
    values_.clear();
    if (lock_ == LockState::Busy) {
        saveBlocked_ = true;
        Report(fmt::format("preferences: {} is unreadable ({}); left in place for the game that holds "
                           "the folder, starting empty",
                           file_.string(), reason));
        return false;
    }
    int asideErr = 0;
    fs::path aside = KeepAside(file_, asideErr);
    if (aside.empty()) {
        // The old contents still have the real name, and Save's rename would destroy them. The
        // block lasts until another Load resets it.
        saveBlocked_ = true;
        Report(fmt::format("preferences: {} is unreadable ({}) and could not be moved aside ({}); "
                           "starting empty and not saving over it",
                           file_.string(), reason, ErrnoText(asideErr)));
    } else {
        Report(fmt::format("preferences: {} is unreadable ({}); kept it as {} and started empty",
                           file_.string(), reason, aside.filename().string()));
    }
    return false;
}

bool PreferenceStore::Save() {
    if (file_.empty()) return true; // memory only
    if (lock_ == LockState::Busy) {
        Report(fmt::format("preferences: not saving {}: {}", file_.string(), BusyText()));
        return false;
    }
    if (saveBlocked_) {
        Report(fmt::format("preferences: not saving {}: its unreadable contents could not be moved aside",
                           file_.string()));
        return false;
    }
    fs::path dir = file_.parent_path().empty() ? fs::path(".") : file_.parent_path();
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) {
        Report(fmt::format("preferences: cannot create {}: {}", dir.string(), ec.message()));
        return false;
    }
    // Load could not lock a folder that did not exist yet. If the lock is already settled, this
    // does nothing.
    TryLock(dir);
    if (lock_ == LockState::Busy) {
        Report(fmt::format("preferences: not saving {}: {}", file_.string(), BusyText()));
        return false;
    }

    PlainJson j = PlainJson::object();
    for (const auto& [key, value] : values_) {
        if (const int* i = std::get_if<int>(&value))
            j[key] = *i;
        else
            j[key] = std::get<std::string>(value);
    }
    // Invalid UTF-8 in a value is written as U+FFFD rather than failing the whole save.
    std::string text = j.dump(2, ' ', false, PlainJson::error_handler_t::replace) + "\n";

    // A unique temporary name in the same directory, so the rename is atomic and two savers
    // never write into the same temporary file.
    std::string tmpl = (dir / (file_.filename().string() + ".tmp-XXXXXX")).string();
    // The chosen name is written into tmpl itself, which the rename and the cleanup below then
    // use.
    int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
    if (fd < 0) {
        Report(fmt::format("preferences: cannot create a temporary file in {}: {}", dir.string(),
                           ErrnoText(errno)));
        return false;
    }
    // Every caller comes before a successful rename, so the previous file is still whole and only
    // the temporary one is removed. errno is saved first because close and unlink may overwrite
    // it.
    auto fail = [&](const char* what) {
        int err = errno;
        if (fd >= 0) ::close(fd);
        ::unlink(tmpl.c_str());
        Report(
            fmt::format("preferences: cannot save {}: {} failed: {}", file_.string(), what, ErrnoText(err)));
        return false;
    };
    if (!WriteAll(fd, text)) return fail("write");
    // The data must be on disk before the rename; otherwise a crash could leave the real name
    // pointing at incomplete contents.
    if (::fsync(fd) != 0) return fail("fsync");
    int closed = ::close(fd);
    // The descriptor is given up even when close reports an error, so fail must not close it a
    // second time: the number might by then belong to another file.
    fd = -1;
    if (closed != 0) return fail("close");
    if (::rename(tmpl.c_str(), file_.c_str()) != 0) return fail("rename");

    // Make the rename itself durable.
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        int rc = ::fsync(dfd);
        int err = errno;
        ::close(dfd);
        // EINVAL means that this file system cannot sync a directory, which does not count as a
        // failure. On other errors the result is false although the new file is already in place.
        if (rc != 0 && err != EINVAL) {
            Report(fmt::format("preferences: saved {} but could not sync its directory: {}", file_.string(),
                               ErrnoText(err)));
            return false;
        }
    }
    return true;
}

std::string PreferenceStore::GetString(const std::string& key, const std::string& fallback) const {
    auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    const std::string* s = std::get_if<std::string>(&it->second);
    return s ? *s : fallback;
}

// Types are not converted: after SetString("n", "5"), GetInt("n", 0) returns 0 even though
// HasKey("n") is true.
int PreferenceStore::GetInt(const std::string& key, int fallback) const {
    auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    const int* i = std::get_if<int>(&it->second);
    return i ? *i : fallback;
}

// Replaces whatever the key held, an int included, so a key has one value of one type.
void PreferenceStore::SetString(const std::string& key, std::string value) {
    values_[key] = std::move(value);
}
void PreferenceStore::SetInt(const std::string& key, int value) { values_[key] = value; }
bool PreferenceStore::HasKey(const std::string& key) const { return values_.count(key) != 0; }
void PreferenceStore::DeleteKey(const std::string& key) { values_.erase(key); }
// The file stays as it is until the next Save, which then writes an empty object rather than
// deleting it.
void PreferenceStore::DeleteAll() { values_.clear(); }

} // namespace strat
