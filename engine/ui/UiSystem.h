#pragma once
// Lays out, hit-tests and draws the canvases, and turns pointers (mouse, touches, or injected
// by tests and the autoplay bot) into pointer events.
//
// Draw order is hierarchy order: depth first, a parent before its children, later siblings on
// top; world-space canvases first (in the 3D view), then screen-space canvases by SortOrder.
// Hit order is the reverse for screen-space canvases (topmost first), followed by the hits on
// world-space canvases, nearest first.
#include "engine/core/Math.h"
#include "engine/core/World.h"
#include "engine/render/DrawContributor.h"
#include "engine/render/DrawList.h"
#include "engine/ui/UiElement.h"
#include "engine/ui/UiRect.h"

#include <optional>
#include <vector>

namespace strat {

class Canvas;
class TextureLibrary;

class UiSystem : public WorldSystem, public IDrawContributor {
public:
    // Pointer changes are queued and delivered in the next input phase, in order. A move while
    // down is a drag; down then up at any place is a press and a release.
    void InjectPointer(int id, Vec2 screenPosition, bool down);

    // Every raycast-target element under a screen point, in hit order (clears hits first).
    void RaycastAll(Vec2 screenPoint, std::vector<UiElement*>& hits);
    UiElement* Raycast(Vec2 screenPoint);

    struct PointerState {
        int id = 0;
        Vec2 position{0};
        Vec2 pressPosition{0};
        bool down = false;
        Ref<Component> handler; // who got the press
        Ref<UiElement> pressed; // the element pressed
    };
    // Null for a pointer never seen.
    const PointerState* pointer(int id) const;

    // Lays every canvas out now (the system does it in the input and late phases).
    void Layout();
    // Appends the quads of every canvas to the list (world-space ones only when drawWorld).
    void BuildDrawList(SpriteList& list, TextureLibrary& textures, bool drawWorld);

    void ContributeDraw(SpriteList& list, TextureLibrary& textures, bool drawWorld) override;

    void OnAttached() override; // draws through the render system from now on
    void OnInput() override;
    void OnLateUpdate(float dt) override;
    int order() const override { return -100; } // pointer events before other input systems

    // Called by Canvas.
    void Add(Canvas* c);
    void Remove(Canvas* c);

private:
    struct Entry {
        UiElement* element;
        int canvas; // index into roots_
    };
    void CollectRoots();
    void Flatten(); // the live elements of every root, in draw order, into order_
    void Visit(SceneObject& o, int canvas);
    // The canvas's walk lists, made again when its tree changed shape.
    void Plan(Canvas& c);
    void PlanBelow(Canvas& c, SceneObject& o, int32_t parent, bool syncing);
    void LayoutRoots();
    IPointerHandler* HandlerFor(UiElement* e, Component** owner);
    struct Queued {
        int id;
        Vec2 position;
        bool down;
    };
    void Deliver(const Queued& q);

    std::vector<Canvas*> canvases_;
    std::vector<Canvas*> roots_;
    std::vector<Entry> order_;
    struct Hit {
        UiElement* element;
        float distance;
    };
    std::vector<Hit> worldHits_;
    std::vector<UiElement*> scratchHits_;
    std::vector<PointerState> pointers_;
    std::vector<Queued> queue_;
    std::vector<Queued> delivering_;
    std::vector<std::optional<Rect>> nodeRects_; // scratch of LayoutRoots, per layout node
};

} // namespace strat
