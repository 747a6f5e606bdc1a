#pragma once
// The preference store: string and int values by key, kept in one JSON file. Saves are atomic
// (a crash mid-save leaves the previous file whole) and an unreadable file is kept aside under a
// new name instead of being overwritten. Not thread-safe.
//
// One store per folder at a time: a store takes an advisory lock on "<name>.lock" beside the
// file when it first loads or saves, and keeps it for its lifetime. A store that finds the lock
// taken (another process, or another store in this one) still reads the file, but never cleans
// up, moves aside or saves: it says so once at load and again at every refused save.
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <variant>

namespace strat {

class PreferenceStore {
public:
    using LogSink = std::function<void(const std::string&)>;

    // Nothing is read until Load(). An empty path gives a memory-only store: Load() empties it
    // and Save() succeeds without touching the disk.
    explicit PreferenceStore(std::filesystem::path file);
    ~PreferenceStore();
    PreferenceStore(PreferenceStore&& other) noexcept;
    PreferenceStore& operator=(PreferenceStore&&) = delete;
    PreferenceStore(const PreferenceStore&) = delete;
    PreferenceStore& operator=(const PreferenceStore&) = delete;

    const std::filesystem::path& path() const { return file_; }

    // Replaces the store's contents with the file's. A missing file gives an empty store and
    // true. An unreadable file (bad JSON, not an object of strings and ints) is renamed to
    // "<name>.unreadable-YYYYMMDD-HHMMSS[-N]" beside it, reported through the log sink; the
    // store starts empty and false is returned.
    bool Load();
    // Writes the whole store atomically, creating the directory if needed. On failure the old
    // file is untouched, the error is reported and false is returned.
    bool Save();

    // A key holding the other type reads as the default.
    std::string GetString(const std::string& key, const std::string& fallback = "") const;
    int GetInt(const std::string& key, int fallback = 0) const;
    // Setting replaces the key's value, whatever its type was.
    void SetString(const std::string& key, std::string value);
    void SetInt(const std::string& key, int value);
    bool HasKey(const std::string& key) const;
    void DeleteKey(const std::string& key);
    void DeleteAll();

    // Receives one line per error; null restores the default (the engine log, as an error).
    void SetLogSink(LogSink sink);

    // False once another store was found holding the folder: nothing will be written.
    bool ownsFolder() const { return lock_ != LockState::Busy; }

private:
    enum class LockState { None, Held, Busy };
    void Report(const std::string& line) const;
    void ReportWarning(const std::string& line) const;
    // Takes the folder's lock if it is free; Held or Busy afterwards, None when the folder is
    // missing or the lock file cannot be made (saving then fails on its own, with its reason).
    void TryLock(const std::filesystem::path& dir);
    void RemoveLeftoverTemporaries(const std::filesystem::path& dir) const;
    std::string BusyText() const;

    std::filesystem::path file_;
    std::map<std::string, std::variant<int, std::string>> values_;
    LogSink sink_;
    // Set when an unreadable file could not be moved aside: saving would destroy it.
    bool saveBlocked_ = false;
    LockState lock_ = LockState::None;
    int lockFd_ = -1;
    long holderPid_ = 0; // the process that held the lock when it was refused, if it said
};

} // namespace strat
