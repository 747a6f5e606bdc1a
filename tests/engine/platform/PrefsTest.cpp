#include "engine/platform/Prefs.h"

#include "engine/core/Random.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cctype>
#include <chrono>
#include <climits>
#include <csignal>
#include <ctime>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace strat {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void WriteFile(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// The folder's files, without the lock file (it stays once made).
std::vector<std::string> FilesIn(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename() != "prefs.json.lock") names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// "prefs.json.unreadable-YYYYMMDD-HHMMSS" with an optional "-N".
bool IsAsideName(const std::string& name) {
    const std::string prefix = "prefs.json.unreadable-";
    if (name.compare(0, prefix.size(), prefix) != 0) return false;
    std::string rest = name.substr(prefix.size());
    if (rest.size() < 15 || rest[8] != '-') return false;
    for (size_t i = 0; i < rest.size(); ++i) {
        if (i == 8) continue;
        if (i == 15) {
            if (rest[i] != '-' || rest.size() == 16) return false;
            continue;
        }
        if (!std::isdigit(static_cast<unsigned char>(rest[i]))) return false;
    }
    return true;
}

class PrefsTest : public testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "strat-prefs-XXXXXX").string();
        ASSERT_NE(nullptr, mkdtemp(tmpl.data()));
        dir_ = tmpl;
        file_ = dir_ / "prefs.json";
    }
    void TearDown() override { fs::remove_all(dir_); }

    // A store whose errors are collected instead of printed.
    PreferenceStore Store(const fs::path& file) {
        PreferenceStore s(file);
        s.SetLogSink([this](const std::string& line) { errors_.push_back(line); });
        return s;
    }

    fs::path dir_, file_;
    std::vector<std::string> errors_;
};

TEST_F(PrefsTest, RoundTripKeepsTypesAndValues) {
    {
        PreferenceStore s = Store(dir_ / "nested" / "deeper" / "prefs.json"); // directories created
        EXPECT_TRUE(s.Load());
        s.SetString("name", "Zoë \"the\" builder\n\\");
        s.SetString("empty", "");
        s.SetInt("gold", 1234);
        s.SetInt("min", INT_MIN);
        s.SetInt("max", INT_MAX);
        s.SetString("", "empty key");
        ASSERT_TRUE(s.Save());
    }
    PreferenceStore s = Store(dir_ / "nested" / "deeper" / "prefs.json");
    ASSERT_TRUE(s.Load());
    EXPECT_EQ("Zoë \"the\" builder\n\\", s.GetString("name"));
    EXPECT_TRUE(s.HasKey("empty"));
    EXPECT_EQ("", s.GetString("empty", "x"));
    EXPECT_EQ(1234, s.GetInt("gold"));
    EXPECT_EQ(INT_MIN, s.GetInt("min"));
    EXPECT_EQ(INT_MAX, s.GetInt("max"));
    EXPECT_EQ("empty key", s.GetString(""));
    EXPECT_TRUE(errors_.empty());

    // On disk: one JSON object, ints as numbers and strings as strings.
    auto j = nlohmann::json::parse(ReadFile(dir_ / "nested" / "deeper" / "prefs.json"));
    ASSERT_TRUE(j.is_object());
    EXPECT_TRUE(j["gold"].is_number_integer());
    EXPECT_TRUE(j["name"].is_string());
    EXPECT_EQ(6u, j.size());
}

TEST_F(PrefsTest, KeysAreTypedAndEditable) {
    PreferenceStore s = Store(file_);
    EXPECT_TRUE(s.Load()); // missing file: empty store
    EXPECT_FALSE(s.HasKey("a"));
    EXPECT_EQ(7, s.GetInt("a", 7));
    EXPECT_EQ("dflt", s.GetString("a", "dflt"));

    s.SetString("a", "12");
    EXPECT_EQ(-1, s.GetInt("a", -1)); // a string is not read as an int
    s.SetInt("a", 12);
    EXPECT_EQ("none", s.GetString("a", "none")); // and the other way round
    EXPECT_EQ(12, s.GetInt("a"));

    s.SetInt("b", 1);
    s.DeleteKey("a");
    EXPECT_FALSE(s.HasKey("a"));
    EXPECT_TRUE(s.HasKey("b"));
    s.DeleteKey("missing");
    s.DeleteAll();
    EXPECT_FALSE(s.HasKey("b"));

    // Load replaces what was in memory.
    s.SetInt("kept", 1);
    ASSERT_TRUE(s.Save());
    s.SetInt("unsaved", 2);
    ASSERT_TRUE(s.Load());
    EXPECT_TRUE(s.HasKey("kept"));
    EXPECT_FALSE(s.HasKey("unsaved"));
    fs::remove(file_);
    ASSERT_TRUE(s.Load());
    EXPECT_FALSE(s.HasKey("kept"));
}

TEST_F(PrefsTest, EmptyPathIsMemoryOnly) {
    // Run in the temporary directory: nothing may appear in (or vanish from) the working directory.
    fs::path oldCwd = fs::current_path();
    fs::current_path(dir_);
    WriteFile(".tmp-Ab12Cd", "someone else's");
    PreferenceStore s = Store(fs::path());
    EXPECT_TRUE(s.Load());
    s.SetInt("a", 1);
    EXPECT_TRUE(s.Save());
    EXPECT_EQ(1, s.GetInt("a"));
    EXPECT_TRUE(s.Load());
    EXPECT_FALSE(s.HasKey("a"));
    EXPECT_EQ((std::vector<std::string>{".tmp-Ab12Cd"}), FilesIn(dir_));
    EXPECT_TRUE(errors_.empty());
    fs::current_path(oldCwd);
}

TEST_F(PrefsTest, UnreadableFileIsKeptAsideByteForByte) {
    const std::string bad[] = {
        "not json at all",
        "",
        "[1, 2, 3]",
        "{\"volume\": 0.5}",
        "{\"a\": [1]}",
        "{\"a\": true}",
        "{\"big\": 99999999999}",
        "{\"a\": \"unterminated",
        std::string("{\"a\": \"\xff\xfe\"}"),
        std::string("\0\x01\x02 binary", 10),
        "{\"a\": 1e309}",
        "{\"a\": \"x\", \"b\": " + std::string(100000, '[') + std::string(100000, ']') + "}",
    };
    for (const std::string& content : bad) {
        SCOPED_TRACE(content);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        WriteFile(file_, content);
        errors_.clear();

        PreferenceStore s = Store(file_);
        s.SetInt("stale", 1);
        EXPECT_FALSE(s.Load());
        EXPECT_FALSE(s.HasKey("stale"));
        ASSERT_EQ(1u, errors_.size());
        EXPECT_FALSE(fs::exists(file_));

        std::vector<std::string> files = FilesIn(dir_);
        ASSERT_EQ(1u, files.size());
        EXPECT_TRUE(IsAsideName(files[0])) << files[0];
        EXPECT_NE(std::string::npos, errors_[0].find(files[0])) << errors_[0];
        EXPECT_EQ(content, ReadFile(dir_ / files[0]));

        // Saving afterwards writes a fresh file and leaves the kept copy alone.
        s.SetInt("fresh", 1);
        ASSERT_TRUE(s.Save());
        EXPECT_EQ(content, ReadFile(dir_ / files[0]));
        EXPECT_EQ(2u, FilesIn(dir_).size());
    }
}

TEST_F(PrefsTest, SecondUnreadableFileNeverReplacesAKeptCopy) {
    // Occupy the names the next loads would pick this second and the next two, so a suffix is
    // needed whatever the clock does meanwhile.
    std::map<std::string, std::string> decoys;
    std::time_t now = std::time(nullptr);
    for (int dt = 0; dt < 3; ++dt) {
        std::time_t t = now + dt;
        std::tm local{};
        localtime_r(&t, &local);
        char buf[32];
        std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &local);
        std::string name = std::string("prefs.json.unreadable-") + buf;
        decoys[name] = "decoy " + name;
        WriteFile(dir_ / name, decoys[name]);
    }

    WriteFile(file_, "first broken");
    EXPECT_FALSE(Store(file_).Load());
    WriteFile(file_, "second broken");
    EXPECT_FALSE(Store(file_).Load());

    for (const auto& [name, content] : decoys) EXPECT_EQ(content, ReadFile(dir_ / name)) << name;
    std::vector<std::string> kept;
    for (const std::string& name : FilesIn(dir_))
        if (!decoys.count(name)) kept.push_back(ReadFile(dir_ / name));

    std::sort(kept.begin(), kept.end());
    EXPECT_EQ((std::vector<std::string>{"first broken", "second broken"}), kept);
    EXPECT_EQ(2u, errors_.size());
}

TEST_F(PrefsTest, FailedSaveReportsAndLeavesNoTemporaryFile) {
    // The target is a directory: the final rename fails.
    fs::create_directories(file_);
    PreferenceStore s = Store(file_);
    s.SetInt("a", 1);
    EXPECT_FALSE(s.Save());
    EXPECT_EQ(1u, errors_.size());
    EXPECT_EQ((std::vector<std::string>{"prefs.json"}), FilesIn(dir_));

    // The directory cannot be created: a regular file is in the way.
    WriteFile(dir_ / "blocker", "x");
    PreferenceStore t = Store(dir_ / "blocker" / "prefs.json");
    EXPECT_FALSE(t.Save());
    EXPECT_EQ(2u, errors_.size());
    EXPECT_EQ("x", ReadFile(dir_ / "blocker"));
}

TEST_F(PrefsTest, LoadRemovesOnlyItsOwnLeftoverTemporaryFiles) {
    WriteFile(dir_ / "prefs.json.tmp-Ab12Cd", "partial"); // left by a killed save
    WriteFile(dir_ / "prefs.json.tmp-notours", "keep");   // wrong shape
    WriteFile(dir_ / "other.json.tmp-Ab12Cd", "keep");    // another file's
    WriteFile(dir_ / "prefs.json.unreadable-x", "keep");
    EXPECT_TRUE(Store(file_).Load());
    EXPECT_EQ((std::vector<std::string>{"other.json.tmp-Ab12Cd", "prefs.json.tmp-notours",
                                        "prefs.json.unreadable-x"}),
              FilesIn(dir_));
}

// Two stores on one folder, in this process or another: the later one reads but never cleans
// up, moves aside or saves, and says so; the holder's files are untouched.
TEST_F(PrefsTest, SecondStoreOnAFolderReadsButNeverWrites) {
    auto firstStore = std::make_unique<PreferenceStore>(Store(file_));
    PreferenceStore& first = *firstStore;
    ASSERT_TRUE(first.Load());
    first.SetInt("coins", 5);
    ASSERT_TRUE(first.Save());
    WriteFile(dir_ / "prefs.json.tmp-Ab12Cd", "a save in progress");

    {
        PreferenceStore second = Store(file_);
        EXPECT_TRUE(second.Load());
        EXPECT_EQ(second.GetInt("coins"), 5);
        EXPECT_FALSE(second.ownsFolder());
        second.SetInt("coins", 1);
        EXPECT_FALSE(second.Save());
        const std::string busy =
            dir_.string() + " is in use by another running game (process " + std::to_string(getpid()) + ")";
        EXPECT_EQ(errors_, (std::vector<std::string>{
                               "preferences: " + busy + "; reading " + file_.string() + " but not saving",
                               "preferences: not saving " + file_.string() + ": " + busy,
                           }));
        // An unreadable file stays where it is for the holder to deal with.
        WriteFile(file_, "broken");
        EXPECT_FALSE(second.Load());
        EXPECT_EQ(FilesIn(dir_), (std::vector<std::string>{"prefs.json", "prefs.json.tmp-Ab12Cd"}));
        EXPECT_EQ(ReadFile(file_), "broken");
    }
    ASSERT_TRUE(first.Save()); // the holder saves as before
    EXPECT_EQ(FilesIn(dir_), (std::vector<std::string>{"prefs.json", "prefs.json.tmp-Ab12Cd"}));

    // A child process holds the folder until it exits; then a new store takes it over and
    // clears the leftover.
    firstStore.reset(); // releases the folder
    int ready[2], done[2];
    ASSERT_EQ(0, pipe(ready));
    ASSERT_EQ(0, pipe(done));
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        PreferenceStore child(file_);
        child.SetLogSink([](const std::string&) {});
        child.SetInt("child", 1);
        const bool saved = child.Save();
        char byte = saved ? 'y' : 'n';
        if (write(ready[1], &byte, 1) != 1 || read(done[0], &byte, 1) != 1) _exit(4);
        _exit(0);
    }
    char byte = 0;
    ASSERT_EQ(1, read(ready[0], &byte, 1));
    EXPECT_EQ(byte, 'y');
    {
        errors_.clear();
        PreferenceStore blocked = Store(file_);
        EXPECT_TRUE(blocked.Load());
        EXPECT_EQ(blocked.GetInt("child"), 1);
        EXPECT_FALSE(blocked.Save());
        ASSERT_EQ(errors_.size(), 2u);
        EXPECT_NE(errors_[1].find("(process " + std::to_string(pid) + ")"), std::string::npos) << errors_[1];
    }
    ASSERT_EQ(1, write(done[1], "x", 1));
    int status = 0;
    ASSERT_EQ(pid, waitpid(pid, &status, 0));
    for (int fd : {ready[0], ready[1], done[0], done[1]}) close(fd);
    PreferenceStore after = Store(file_);
    EXPECT_TRUE(after.Load());
    EXPECT_TRUE(after.Save());
    EXPECT_EQ(FilesIn(dir_), (std::vector<std::string>{"prefs.json"}));
}

// A save killed at any moment leaves either the old file or the new one, whole.
TEST_F(PrefsTest, KilledSaveLeavesOldOrNewFileWhole) {
    auto fill = [](PreferenceStore& s, char letter) {
        s.DeleteAll();
        for (int i = 0; i < 200; ++i) {
            std::string key = std::string(1, letter) + std::to_string(i);
            if (i % 2)
                s.SetInt(key, i * (letter == 'a' ? 1 : -1));
            else
                s.SetString(key, std::string(120, static_cast<char>(letter - 32)));
        }
    };
    std::string bytesA, bytesB;
    {
        PreferenceStore s = Store(file_);
        fill(s, 'b');
        ASSERT_TRUE(s.Save());
        bytesB = ReadFile(file_);
        fill(s, 'a');
        ASSERT_TRUE(s.Save());
        bytesA = ReadFile(file_);
    }
    ASSERT_NE(bytesA, bytesB);

    Random rng(2024);
    int seenA = 0, seenB = 0;
    for (int iteration = 0; iteration < 100; ++iteration) {
        int ready[2];
        ASSERT_EQ(0, pipe(ready));
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // The child's own store holds the folder; its death releases it.
            close(ready[0]);
            PreferenceStore s(file_);
            for (bool first = true;; first = false) {
                fill(s, 'b');
                if (!s.Save()) _exit(3);
                if (first && write(ready[1], "x", 1) != 1) _exit(4);
                fill(s, 'a');
                if (!s.Save()) _exit(3);
            }
        }
        close(ready[1]);
        // Kill only once a save has completed, so every kill lands among running saves.
        char byte = 0;
        ASSERT_EQ(1, read(ready[0], &byte, 1)) << "the saving child died before its first save";
        close(ready[0]);
        std::this_thread::sleep_for(std::chrono::microseconds(rng.Range(0, 4000)));
        ASSERT_EQ(0, kill(pid, SIGKILL));
        int status = 0;
        ASSERT_EQ(pid, waitpid(pid, &status, 0));
        ASSERT_TRUE(WIFSIGNALED(status)) << "the saving child stopped by itself: status " << status;

        const std::string bytes = ReadFile(file_);
        if (bytes == bytesA)
            ++seenA;
        else if (bytes == bytesB)
            ++seenB;
        else
            FAIL() << "iteration " << iteration << ": file is neither save (" << bytes.size() << " bytes)";
        PreferenceStore check = Store(file_);
        ASSERT_TRUE(check.Load());
    }
    EXPECT_TRUE(errors_.empty());
    // Both contents turned up: kills landed on either side of a rename.
    EXPECT_GT(seenA, 0);
    EXPECT_GT(seenB, 0);
    EXPECT_EQ((std::vector<std::string>{"prefs.json"}), FilesIn(dir_)); // temporaries cleaned by Load
}

} // namespace
} // namespace strat
