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
out=$("$strat" --check-content --content "$tmp/content" 2>&1)
code=$?
echo "$out"
fail=0
[ $code -ne 0 ] || { echo "expected a non-zero exit"; fail=1; }
for want in "Broken.json: /Spawners/North: NoSuchComponent: unknown component type" \
            "Broken.json: /Spawners/North: ScenesLoader.currentLevel: expected an integer" \
            "Broken.json: /Spawners/North: ScenesLoader.missions[0].levels[0].Name: expected a string" \
            "BrokenCtrl.json: layers[0].transitions[0].to: unknown state \"run\""; do
  grep -qF "$want" <<<"$out" || { echo "missing line: $want"; fail=1; }
done
exit $fail
