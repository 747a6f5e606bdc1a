// The flags as a player types them: integers as integers in range, finite seconds, WxH sizes,
// and every bad value refused with its flag named.
#include "app/Options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace strat::app {
namespace {

// Feeds command lines to ParseOptions and checks either the exact values it stores or the start of
// the error it gives. Parse plays the shell's part: it puts a program name in slot 0 and hands
// over pointers into its own copy of the strings. The insert has to come before the pointers are
// taken, because it moves the strings, and the copy must outlive the call. One test covers
// accepted values and the limits of their ranges; the other runs a table of refused ones.
bool Parse(std::vector<std::string> args, Options& o, std::string& error) {
    args.insert(args.begin(), "strat");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    return ParseOptions(int(argv.size()), argv.data(), o, error);
}

TEST(OptionsTest, GoodValuesAreTakenExactly) {
    Options o;
    std::string error;
    // The numbers sit where a detour through another type would show: 9007199254740993 is 2^53 +
    // 1, which a double turns into 9007199254740992, and 18446744073709551615 is 2^64 - 1, the
    // largest 64-bit unsigned value.
    ASSERT_TRUE(Parse({"--headless", "--frames", "9007199254740993", "--seconds", "2.5", "--seed",
                       "18446744073709551615", "--window", "411x960", "--screenshot", "out/shot.PNG"},
                      o, error))
        << error;
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(*o.frames, 9007199254740993LL); // not rounded through a double
    EXPECT_DOUBLE_EQ(*o.seconds, 2.5);
    EXPECT_EQ(o.seed, 18446744073709551615ULL);
    EXPECT_EQ(o.windowWidth, 411);
    EXPECT_EQ(o.windowHeight, 960);
    EXPECT_EQ(o.screenshot, "out/shot.PNG");
    // No save folder given: the runner picks one (the player's, or a temporary one headless).
    EXPECT_TRUE(o.saveDir.empty());

    Options edges;
    // Zero is a real value for frames, not the same as leaving the flag out. 64 and 16384 are the
    // outermost accepted window sides; 63 and 16385 are refused in the table below.
    ASSERT_TRUE(
        Parse({"--frames", "0", "--seconds", "0", "--seed", "0", "--window", "64x16384"}, edges, error));
    EXPECT_EQ(*edges.frames, 0);
    EXPECT_EQ(edges.windowHeight, 16384);
}

TEST(OptionsTest, BadValuesAreRefusedNamingTheFlag) {
    struct Case {
        std::vector<std::string> args;
        std::string error; // the start of the message
    };
    // Several rows lie one step past a limit: 9223372036854775808 is 2^63, one more than a signed
    // 64-bit integer holds, and 18446744073709551616 is 2^64. 1e400 is too large for a double, so
    // it counts as not finite.
    const Case cases[] = {
        {{"--frames", "1e30"}, "--frames needs a whole number"},
        {{"--frames", "nan"}, "--frames needs a whole number"},
        {{"--frames", "inf"}, "--frames needs a whole number"},
        {{"--frames", "2.5"}, "--frames needs a whole number"},
        {{"--frames", "-1"}, "--frames needs a whole number"},
        {{"--frames", " 5"}, "--frames needs a whole number"},
        {{"--frames", "9223372036854775808"}, "--frames needs a whole number"},
        {{"--frames", ""}, "--frames needs a whole number"},
        {{"--seed", "1e300"}, "--seed needs a whole number"},
        {{"--seed", "18446744073709551616"}, "--seed needs a whole number"},
        {{"--seed", "-3"}, "--seed needs a whole number"},
        {{"--seconds", "nan"}, "--seconds needs a finite number"},
        {{"--seconds", "inf"}, "--seconds needs a finite number"},
        {{"--seconds", "1e400"}, "--seconds needs a finite number"},
        {{"--seconds", "-2"}, "--seconds needs a finite number"},
        {{"--seconds", "3s"}, "--seconds needs a finite number"},
        {{"--window", "99999999999x400"}, "--window needs WxH"},
        {{"--window", "300x400abc"}, "--window needs WxH"},
        {{"--window", "300"}, "--window needs WxH"},
        {{"--window", "63x400"}, "--window needs WxH"},
        {{"--window", "400x16385"}, "--window needs WxH"},
        {{"--window", "400x-400"}, "--window needs WxH"},
        {{"--screenshot", ""}, "--screenshot needs a file name"},
        {{"--screenshot", "shot.jpg"}, "--screenshot needs a file name ending in .png"},
        {{"--screenshot", "png"}, "--screenshot needs a file name ending in .png"},
        {{"--scene", ""}, "--scene needs a scene name"},
        {{"--save-dir", ""}, "--save-dir needs a folder"},
        {{"--frames"}, "--frames needs a value"},
        {{"--fullscreen"}, "unknown flag --fullscreen"},
        {{"--map"}, "--map draws the --screenshot"},
        {{"--record", "a.txt", "--replay", "b.txt"}, "--record and --replay cannot be used together"},
        {{"--replay", "b.txt", "--autoplay"}, "--replay plays the recorded inputs"},
        {{"--replay", ""}, "--replay needs a file name"},
    };
    for (const Case& c : cases) {
        Options o;
        std::string error;
        EXPECT_FALSE(Parse(c.args, o, error)) << c.args[0] << " " << (c.args.size() > 1 ? c.args[1] : "");
        // rfind with start 0 can match only at the front, so the message must begin with the
        // expected text and may go on after it.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << "got: " << error;
    }
}

} // namespace
} // namespace strat::app
