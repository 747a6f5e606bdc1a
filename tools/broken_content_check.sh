#!/usr/bin/env bash
# A copy of the content with one broken scene: the content check must name the faults and fail.
set -u
strat=$1
content=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cp -r "$content" "$tmp/content"
cat > "$tmp/content/scenes/Broken.json" <<'JSON'
{ "objects": [ { "name": "Spawners", "children": [ { "name": "North", "components": [
    { "type": "NoSuchComponent" },
    { "type": "ScenesLoader", "currentLevel": "three", "missions": [ { "levels": [ { "Name": 5 } ] } ] } ] } ] } ] }
JSON
mkdir -p "$tmp/content/anim"
cat > "$tmp/content/anim/BrokenCtrl.json" <<'JSON'
{ "layers": [ { "states": { "idle": {} }, "transitions": [ { "from": "idle", "to": "run", "exitTime": 1 } ] } ] }
JSON
# Numbers and sizes no field can take, and a number beyond double range.
cat > "$tmp/content/scenes/Numbers.json" <<'JSON'
{ "objects": [ { "name": "Fx", "components": [ { "type": "ParticleEffect", "MaxParticles": 2000000000 },
                                               { "type": "DebugLevelWin", "WinKey": 2000000000 } ] },
               { "name": "Far", "position": [0, 0, 1e39] } ] }
JSON
echo '{ "objects": [ { "name": "A", "position": [0, 0, 1e309] } ] }' > "$tmp/content/scenes/Overflow.json"
echo '{ "layers": { "Big": 4294967304 } }' > "$tmp/content/layers.json"
python3 - "$tmp/content/sounds.json" <<'PY'
import json, sys
d = json.load(open(sys.argv[1]))
d["clips"]["loud"] = {"duration": 0.1, "gain": 1e30, "layers": [{"wave": "sine", "freq": 440}]}
d["clips"]["stall"] = {"duration": 30, "layers": [{"wave": "noise"}] * 500}
json.dump(d, open(sys.argv[1], "w"))
PY
out=$("$strat" --check-content --content "$tmp/content" 2>&1)
code=$?
echo "$out"
fail=0
[ $code -ne 0 ] || { echo "expected a non-zero exit"; fail=1; }
for want in "Broken.json: /Spawners/North: NoSuchComponent: unknown component type" \
            "Broken.json: /Spawners/North: ScenesLoader.currentLevel: expected an integer" \
            "Broken.json: /Spawners/North: ScenesLoader.missions[0].levels[0].Name: expected a string" \
            "Numbers.json: /Fx: ParticleEffect.MaxParticles: 2000000000 is out of range (0 to 10000)" \
            "Numbers.json: /Fx: DebugLevelWin.WinKey: no value 2000000000" \
            "Numbers.json: /Far: position[2]: 1e+39 is out of range" \
            "Overflow.json: not valid JSON: [json.exception.out_of_range.406] number overflow parsing '1e309'" \
            "layers.json: layers.Big: expected a layer number 1..31, got 4294967304" \
            "sounds.json: clip \"loud\": gain: expected a level from 0 to 16, got 1e+30" \
            "sounds.json: clip \"stall\": layers: has 500 layers; at most 32" \
            "BrokenCtrl.json: layers[0].transitions[0].to: unknown state \"run\""; do
  grep -qF "$want" <<<"$out" || { echo "missing line: $want"; fail=1; }
done
exit $fail
