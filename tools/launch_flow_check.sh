#!/usr/bin/env bash
# The launch flow as a player meets it, run headless with one save folder:
# a first launch waits at the consent window, a press on "Accept and play" opens the first level,
# the next launch skips the window and goes straight into the level, and a level that cannot be
# opened says so and leaves the player on the launch scene instead of an endless loading screen.
set -u
strat=$1
content=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail=0
expect() { grep -qF "$2" <<<"$1" || { echo "missing: $2"; fail=1; }; }
refuse() { ! grep -qF "$2" <<<"$1" || { echo "unexpected: $2"; fail=1; }; }

first=$("$strat" --headless --frames 90 --content "$content" --save-dir "$tmp/save" --screenshot "$tmp/consent.png" 2>&1)
echo "$first"
expect "$first" "scene loaded: Launch"
refuse "$first" "scene loaded: Mission1_Level1"
[ -s "$tmp/consent.png" ] || { echo "no screenshot"; fail=1; }
# The first launch stores a new record at once, members in their stored order.
record='"playerdata": "{\"Coins\":100.0,\"SoundVol\":1.0,\"PrivacyAgreed\":0,\"lastCompletedMission\":-1,\"lastCompletedLevel\":-1,\"lastCompletedRegion\":-1,\"currentRotation\":0,\"CoinsInScene\":0,\"SoldiersInBox\":[],\"SoldiersInBoxLevelStart\":[]}"'
grep -qF "$record" "$tmp/save/prefs.json" || { echo "stored record differs:"; cat "$tmp/save/prefs.json"; fail=1; }

accept=$("$strat" --headless --seconds 4 --autoplay --content "$content" --save-dir "$tmp/save" 2>&1)
echo "$accept"
expect "$accept" "autoplay: pressed \"AcceptButton\""
expect "$accept" "scene loaded: Mission1_Level1"

second=$("$strat" --headless --frames 30 --content "$content" --save-dir "$tmp/save" 2>&1)
echo "$second"
expect "$second" "scene loaded: Mission1_Level1"
# A broken first level: the content check names it in the campaign, the game says why it stays.
cp -r "$content" "$tmp/broken"
echo '{ "objects": [ { "name": "X", "components": [ { "type": "NoSuchComponent" } ] } ] }' \
    >"$tmp/broken/scenes/Mission1_Level1.json"
check=$("$strat" --check-content --content "$tmp/broken" 2>&1)
echo "$check"
expect "$check" 'ScenesLoader.missions[0].levels[0].Name: the scene "Mission1_Level1" does not load'
refused=$("$strat" --headless --frames 90 --content "$tmp/broken" --save-dir "$tmp/save" 2>&1)
echo "$refused"
expect "$refused" 'level "Mission1_Level1" could not be opened: its scene file has faults'
expect "$refused" "scene=Launch"
exit $fail
