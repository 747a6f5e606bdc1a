/*
 * Runs a Dear ImGui overlay on a window's SDL and GL context and draws three panels from the live
 * world: scene tree, profile and details of the selection. Until Init has succeeded, drawing and
 * event handling do nothing; Init also hooks the window's events to HandleEvent, and Shutdown
 * unhooks them. Tree writes the selection into selected_ and component_, and DetailsText reads it
 * later in the same Draw, so a click shows its result at once. The text it shows stays in json_
 * and animator_ for callers to read.
 */
#include "engine/render/Inspector.h"

#include "engine/anim/Animator.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/platform/Window.h"
#include "engine/render/RenderSystem.h"

#include <SDL.h>
#include <algorithm>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <cfloat>
#include <imgui.h>
#include <nlohmann/json.hpp>

namespace strat {

Inspector::~Inspector() { Shutdown(); }

bool Inspector::Init(Window& window) {
    Shutdown();
    if (!window.isOpen()) return false;
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr; // no imgui.ini beside the game
    ImGui::StyleColorsDark();
    if (!ImGui_ImplSDL2_InitForOpenGL(window.sdlWindow(), window.glContext()) ||
        !ImGui_ImplOpenGL3_Init("#version 330")) {
        ImGui::DestroyContext();
        return false;
    }
    // Set only after both backends have started; the other methods test it before touching ImGui.
    ready_ = true;
    window_ = &window;
    // The hook captures this, and Shutdown calls back into the window to clear it, so the window
    // must still be alive when Shutdown or the destructor runs.
    window.SetEventHook([this](const SDL_Event& e) { return HandleEvent(e); });
    return true;
}

// The early return makes repeated calls harmless, including the one from the destructor. The
// backends go before the context because they keep their state in it.
void Inspector::Shutdown() {
    if (!ready_) return;
    if (window_) window_->SetEventHook(nullptr);
    window_ = nullptr;
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
    ready_ = false;
}

bool Inspector::HandleEvent(const SDL_Event& e) {
    if (!ready_ || !visible_) return false;
    ImGui_ImplSDL2_ProcessEvent(&e);
    // ImGui works these capture flags out in NewFrame, so the answer reflects the panels as last
    // drawn.
    const ImGuiIO& io = ImGui::GetIO();
    switch (e.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEMOTION:
    case SDL_MOUSEWHEEL:
        return io.WantCaptureMouse;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        // F1 must still reach the game to close the overlay.
        return io.WantCaptureKeyboard && e.key.keysym.scancode != SDL_SCANCODE_F1;
    case SDL_TEXTINPUT:
        return io.WantCaptureKeyboard;
    default:
        return false;
    }
}

void Inspector::Tree(SceneObject& o) {
    // Every row uses the same "node" label, so the instance id is what keeps rows apart, even
    // siblings that share a name.
    ImGui::PushID(static_cast<int>(o.instanceId()));
    ImGuiTreeNodeFlags flags = ImGuiTreeNodeFlags_OpenOnArrow | ImGuiTreeNodeFlags_SpanAvailWidth;
    if (o.children().empty()) flags |= ImGuiTreeNodeFlags_Leaf;
    if (selected_.get() == &o) flags |= ImGuiTreeNodeFlags_Selected;
    if (!o.activeInTree()) ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(140, 140, 140, 255));
    const bool open = ImGui::TreeNodeEx("node", flags, "%s", o.name().c_str());
    if (!o.activeInTree()) ImGui::PopStyleColor();
    // A click on the arrow only folds the row. A new selection drops the component index, which
    // belonged to the previous object's list.
    if (ImGui::IsItemClicked() && !ImGui::IsItemToggledOpen()) {
        selected_ = &o;
        component_ = -1;
    }
    // TreeNodeEx pushes a level only when it returns true, so TreePop has to stay inside this
    // branch.
    if (open) {
        for (SceneObject* c : o.children()) Tree(*c);
        ImGui::TreePop();
    }
    ImGui::PopID();
}

void Inspector::Details(World& world) {
    ImGui::PushTextWrapPos(0.0f); // long lines wrap at the window's edge
    DetailsText(world);
    ImGui::PopTextWrapPos();
}

void Inspector::DetailsText(World& world) {
    SceneObject* o = selected_.get();
    // Cleared first, so both strings are empty when no object or component is selected.
    json_.clear();
    animator_.clear();
    if (!o) {
        ImGui::TextUnformatted("Select an object in the scene tree.");
        return;
    }
    ImGui::TextWrapped("%s", o->Path().c_str());
    ImGui::TextWrapped("tag %s  layer %s  %s%s", o->tag().c_str(), world.LayerName(o->layer()).c_str(),
                       o->activeInTree() ? "active" : "inactive", o->isStatic() ? "  static" : "");
    const Vec3 p = o->position(), e = o->eulerAngles(), s = o->worldScale();
    ImGui::Text("position %.2f %.2f %.2f", p.x, p.y, p.z);
    ImGui::Text("rotation %.1f %.1f %.1f", e.x, e.y, e.z);
    ImGui::Text("scale    %.2f %.2f %.2f", s.x, s.y, s.z);
    ImGui::Separator();
    const auto& comps = o->components();
    for (size_t i = 0; i < comps.size(); ++i) {
        // Two components of one type have the same label; the index keeps their ids distinct.
        ImGui::PushID(int(i));
        Component& c = *comps[i];
        const std::string label = std::string(c.typeName()) + (c.enabled() ? "" : " (disabled)");
        if (ImGui::Selectable(label.c_str(), component_ == int(i))) component_ = int(i);
        ImGui::PopID();
    }
    // The index may be -1, come unchecked from Select, or outlive a list that has since shrunk, so
    // it is tested before use.
    if (component_ >= 0 && size_t(component_) < comps.size()) {
        Json j;
        Component& c = *comps[size_t(component_)];
        // The component's own Reflect supplies the fields, so a newly reflected field appears here
        // without changes.
        WriteFields(j, [&](Reflector& r) { c.Reflect(r); });
        json_ = j.dump(2);
        ImGui::Separator();
        // An animator's live states and parameters, above its designer fields.
        if (auto* a = dynamic_cast<Animator*>(&c)) {
            animator_ = a->Describe();
            ImGui::TextUnformatted(animator_.c_str());
            ImGui::Separator();
        }
        ImGui::TextUnformatted(json_.c_str());
    }
}

void Inspector::Draw(World& world) {
    if (!ready_ || !visible_) return;
    // The backends go first: they supply the display size and input that ImGui::NewFrame consumes.
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();

    // Two columns fitted to the display (scene and profile, then details), placed again when the
    // display changes size so that a narrow or short window clips none of them.
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    // Always overrides positions the user has dragged, so it is used only when the size changed;
    // the first Draw counts as a change from 0 x 0.
    const ImGuiCond place =
        display.x != laidOutW_ || display.y != laidOutH_ ? ImGuiCond_Always : ImGuiCond_FirstUseEver;
    laidOutW_ = display.x;
    laidOutH_ = display.y;
    const float m = 8;
    // At 1280 x 720 this gives left 260, right 360, tall 704 and sceneH 452.4. At a width of 400
    // both columns get 188, and with three margins of 8 they fill the display exactly.
    const float left = std::max(120.0f, std::min(260.0f, (display.x - 3 * m) * 0.5f));
    const float right = std::max(120.0f, std::min(360.0f, display.x - 3 * m - left));
    const float tall = std::max(200.0f, display.y - 2 * m);
    const float sceneH = std::max(120.0f, (tall - m) * 0.65f);
    ImGui::SetNextWindowPos(ImVec2(m, m), place);
    ImGui::SetNextWindowSize(ImVec2(left, sceneH), place);
    // Begin returns false for a collapsed window, but End must be called either way.
    if (ImGui::Begin("Scene")) {
        world.ForEachObject([&](SceneObject& o) {
            // Only roots start here, since Tree recurses into the children.
            if (!o.parent() && !o.isTemplate()) Tree(o);
        });
    }
    ImGui::End();

    ImGui::SetNextWindowPos(ImVec2(m, 2 * m + sceneH), place);
    ImGui::SetNextWindowSize(ImVec2(left, std::max(80.0f, tall - m - sceneH)), place);
    if (ImGui::Begin("Profile")) {
        const FrameProfile& prof = world.profile();
        ImGui::Text("frame %.2f ms, %d physics steps", prof.lastFrameMs, prof.physicsStepsLastFrame);
        for (int i = 0; i < int(Phase::Count); ++i)
            ImGui::Text("%-8s %6.3f ms  (avg %6.3f)", PhaseName(Phase(i)), prof.lastMs[size_t(i)],
                        prof.averageMs[size_t(i)]);
        const RenderStats& rs = world.System<RenderSystem>().stats();
        ImGui::Text("objects %zu", world.objectCount());
        ImGui::Text("meshes %d drawn, %d culled, %d batches", rs.meshesDrawn, rs.meshesCulled,
                    rs.meshBatches);
        ImGui::Text("draw calls %d, sprite vertices %d", rs.drawCalls, rs.spriteVertices);
    }
    ImGui::End();

    ImGui::SetNextWindowPos(ImVec2(2 * m + left, m), place);
    ImGui::SetNextWindowSize(ImVec2(right, tall), place);
    if (ImGui::Begin("Inspector")) Details(world);
    ImGui::End();

    ImGui::Render();
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

} // namespace strat
