#pragma once
// The preference store: string and int values by key, kept in one JSON file. Saves are atomic
// (a crash mid-save leaves the previous file whole) and an unreadable file is kept aside under a
// new name instead of being overwritten. Not thread-safe; one process per file.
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

private:
    void Report(const std::string& line) const;

    std::filesystem::path file_;
    std::map<std::string, std::variant<int, std::string>> values_;
    LogSink sink_;
    // Set when an unreadable file could not be moved aside: saving would destroy it.
    bool saveBlocked_ = false;
};

} // namespace strat
