#pragma once
// The debug inspector overlay (Dear ImGui): the scene tree, the frame profile, and the
// reflected fields of the selected object's components as JSON (an animator's live states and
// parameters above them). Lives beside a Window; shown
// and hidden with Toggle (F1 in the game).
#include "engine/core/Object.h"

#include <string>

union SDL_Event;

namespace strat {

class Window;
class World;
class SceneObject;

class Inspector {
public:
    Inspector() = default;
    ~Inspector();
    Inspector(const Inspector&) = delete;
    Inspector& operator=(const Inspector&) = delete;

    // Starts the overlay on the window's GL context; the window routes its events here.
    bool Init(Window& window);
    void Shutdown();
    void Toggle() { visible_ = !visible_; }
    bool visible() const { return visible_; }
    // True when the overlay takes the event (the pointer is over it, or it has the keyboard).
    bool HandleEvent(const SDL_Event& e);
    // Draws over the frame already rendered, before the swap.
    void Draw(World& world);
    // Selects an object and one of its components (by index; -1 none), as a click would.
    void Select(SceneObject* o, int component = -1) {
        selected_ = o;
        component_ = component;
    }
    // The selected component's fields as shown by the last Draw.
    const std::string& shownJson() const { return json_; }
    // The selected animator's states and parameters as shown by the last Draw ("" for others).
    const std::string& shownAnimator() const { return animator_; }

private:
    void Tree(SceneObject& o);
    void Details(World& world);
    void DetailsText(World& world);
    Window* window_ = nullptr;
    bool ready_ = false;
    bool visible_ = false;
    float laidOutW_ = 0, laidOutH_ = 0; // the display size the windows were last placed for
    Ref<SceneObject> selected_;
    int component_ = -1;
    std::string json_;
    std::string animator_;
};

} // namespace strat
