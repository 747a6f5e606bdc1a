/*
 * Turns a pair of region indices into the points of a line and keeps its texture moving.
 * SetRedLine and SetGreenLine ask LineFault first, then store colour and index, put on the
 * material and call SetLine, which rebuilds the points and restarts the Scroll coroutine. OnStart
 * draws a default line only if no call has drawn one before it, which set_ records.
 */
#include "game/level/RoadLine.h"

#include "engine/core/ComponentType.h"
#include "engine/core/SceneObject.h"
#include "engine/render/Renderer.h"
#include "game/level/MovePath.h"

#include <fmt/format.h>

#include <cmath>

namespace strat {

STRAT_REGISTER_COMPONENT(RoadLine)

void RoadLine::Reflect(Reflector& r) {
    r("path", path)("lRenderer", lRenderer)("offsetDelta", offsetDelta)("greenMaterial", greenMaterial);
    r("redMaterial", redMaterial)("endPointsRegions", endPointsRegions);
    r("materialTilingForRegions", materialTilingForRegions)("green", green)("regionIndex", regionIndex);
}

std::string RoadLine::LineFault(int regionIdx, int startIndex) const {
    const int stretches = int(endPointsRegions.size());
    if (regionIdx < 1 || regionIdx >= stretches)
        return fmt::format("region {} has no stretch of road: endPointsRegions holds regions 1 to {}",
                           regionIdx, stretches - 1);
    if (startIndex < 0 || startIndex >= stretches)
        return fmt::format("the line would start at region {}, which has no stretch of road", startIndex);
    if (regionIdx - 1 >= int(materialTilingForRegions.size()))
        return fmt::format("materialTilingForRegions has no tiling for region {}", regionIdx);
    const int a = endPointsRegions[size_t(startIndex)], b = endPointsRegions[size_t(regionIdx)];
    const int points = path ? int(path->Points.size()) : 0;
    // The upper end is exclusive, so it may equal the number of points. Equal ends pass and give a
    // line without points.
    if (b < 0 || a < b || a > points)
        return fmt::format("points {} to {} of the path do not exist (it has {})", b, a - 1, points);
    return {};
}

void RoadLine::CheckContent(std::vector<FieldFault>& faults) const {
    if (!lRenderer) faults.push_back({"lRenderer", "names no LineRenderer"});
    if (endPointsRegions.empty()) return; // a template: the level gives the road
    for (size_t i = 1; i < endPointsRegions.size(); ++i)
        if (endPointsRegions[i] > endPointsRegions[i - 1])
            faults.push_back(
                {fmt::format("endPointsRegions[{}]", i),
                 "must not be greater than the value before it: later regions begin earlier on the path"});
    // Checks the same pair that OnStart draws by default.
    if (std::string why = LineFault(1, 0); !why.empty())
        faults.push_back({"endPointsRegions", "the first line: " + why});
}

void RoadLine::OnStart() {
    // A region marked captured at the level's start may have set the line already.
    if (!set_) SetLine(1, 0);
}

void RoadLine::SetRedLine(int index) {
    if (!green && regionIndex == index && set_) return;
    // Tested before anything is assigned, so a refused index leaves colour, regionIndex and
    // material as they were.
    if (!RedFault(index).empty()) return;
    green = false;
    regionIndex = index;
    // The material goes on before SetLine, which writes the tiling into it; assigned afterwards,
    // it would overwrite that tiling.
    if (LineRenderer* l = lRenderer.get()) l->material = redMaterial;
    SetLine(index, index - 1);
}

void RoadLine::SetGreenLine(int index) {
    if (green && regionIndex == index && set_) return;
    if (!GreenFault(index).empty()) return;
    green = true;
    regionIndex = index;
    if (LineRenderer* l = lRenderer.get()) l->material = greenMaterial;
    SetLine(index, index - 2);
}

void RoadLine::SetLine(int regionIdx, int startIndex) {
    if (!LineFault(regionIdx, startIndex).empty()) return;
    LineRenderer* l = lRenderer.get();
    if (!l) return;
    set_ = true;
    // Without stopping the old coroutine, two would add to the same offset and the texture would
    // scroll at double speed.
    if (scroll_) StopRoutine(scroll_);
    scroll_ = 0;
    const int a = endPointsRegions[size_t(startIndex)], b = endPointsRegions[size_t(regionIdx)];
    l->Points.clear();
    for (int i = b; i < a; ++i)
        if (const SceneObject* p = path->Points[size_t(i)].get()) l->Points.push_back(p->position());
    l->material.TextureTiling.x = materialTilingForRegions[size_t(regionIdx - 1)];
    scroll_ = StartRoutine(Scroll());
}

Routine RoadLine::Scroll() {
    for (;;) {
        co_await WaitEndOfFrame{};
        if (LineRenderer* l = lRenderer.get()) {
            // The texture repeats: kept within one length so a long level does not lose precision.
            float& x = l->material.TextureOffset.x;
            // With offsetDelta 1 and a frame of 0.2 s, an offset of 0.9 becomes 1.1 and wraps to
            // 0.1.
            x = std::fmod(x + offsetDelta * world().time().deltaTime, 1.0f);
        }
    }
}

} // namespace strat
