#pragma once
// The root of a UI tree. A screen-space canvas covers the screen in pixels with the origin at
// the bottom-left, drawn over the 3D view; with a reference resolution its units are scaled so
// the layout keeps its proportions on any screen. A world-space canvas is placed by its object's
// transform (its UiRect gives the size in canvas units; scale the object to fit the world) and
// drawn in the 3D view, as signs and bars over units.
#include "engine/core/Component.h"
#include "engine/core/Math.h"

#include <cstdint>
#include <vector>

namespace strat {

class IUiSync;
class UiRect;

enum class CanvasMode { ScreenSpace, WorldSpace };
STRAT_ENUM_NAMES(CanvasMode, "ScreenSpace", "WorldSpace")

// How a screen-space canvas with a reference resolution scales.
//   MatchWidthOrHeight  blends the width and height ratios by MatchWidthOrHeight.
//   Fit                 the whole reference box shows on any screen shape (the smaller ratio);
//                       the spare room goes to the longer side, where edge anchors reach it.
enum class CanvasScale { MatchWidthOrHeight, Fit };
STRAT_ENUM_NAMES(CanvasScale, "MatchWidthOrHeight", "Fit")

class Canvas final : public Component {
public:
    CanvasMode Mode = CanvasMode::ScreenSpace;
    Vec2 ReferenceResolution{0, 0}; // screen-space: the design size; (0, 0) keeps 1 unit = 1 pixel
    CanvasScale ScaleMode = CanvasScale::MatchWidthOrHeight;
    float MatchWidthOrHeight = 0.5f; // 0 scales by width, 1 by height, between blends the two
    int SortOrder = 0;               // screen-space canvases draw in this order, higher on top

    void Reflect(Reflector& r) override {
        r("Mode", Mode)("ReferenceResolution", ReferenceResolution)("ScaleMode", ScaleMode);
        r("MatchWidthOrHeight", MatchWidthOrHeight)("SortOrder", SortOrder);
    }

    bool screenSpace() const { return Mode == CanvasMode::ScreenSpace; }
    // Pixels per canvas unit (screen-space).
    float scaleFactor() const;
    // The screen in canvas units (screen-space).
    Vec2 size() const;
    // Puts a screen-space canvas's transform at the screen origin with its scale.
    void Apply();

    void OnEnabled() override;
    void OnDisabled() override;

private:
    friend class UiSystem;
    int listIndex_ = -1;
    // What the UI system's walks of this canvas's tree found, kept while the tree keeps its
    // shape (SceneObject::treeStamp): the layout goes down this list instead of the objects.
    struct LayoutNode {
        UiRect* rect;   // the object's first rect, or null
        Canvas* canvas; // the object's first canvas, or null
        int32_t parent; // index in layoutNodes_; -1 for the first, the canvas's own object
    };
    std::vector<LayoutNode> layoutNodes_; // the canvas's object, then the active ones below, depth first
    std::vector<IUiSync*> syncs_;         // the enabled syncs of the tree, in walk order
    uint64_t planStamp_ = UINT64_MAX;     // treeStamp the lists were made at; MAX: never made
    // Whether a canvas above nests this one, found at nestStamp_ of the top ancestor nestTop_.
    const SceneObject* nestTop_ = nullptr;
    uint64_t nestStamp_ = 0;
    bool nested_ = false;
};

} // namespace strat
