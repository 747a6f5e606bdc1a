#pragma once
// The content registry and the loader of scene and template files (JSON; docs/content.md).
// Names are looked up in the registry, which lists the files found at start; a name is never
// joined into a path.
#include "engine/core/Layers.h"
#include "engine/core/Palette.h"
#include "engine/core/Reflect.h"

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace strat {

class World;
class SceneObject;

class Content {
public:
    Content(World& world, std::filesystem::path dir);
    ~Content(); // out of line: the members hold JSON values

    const std::filesystem::path& dir() const { return dir_; }
    bool HasScene(std::string_view name) const { return scenes_.count(std::string(name)) > 0; }
    bool HasTemplate(std::string_view name) const { return templates_.count(std::string(name)) > 0; }
    std::vector<std::string> SceneNames() const;
    std::vector<std::string> TemplateNames() const;

    // Builds the named scene into scene `id` (no lifecycle hooks run). On any fault nothing is
    // kept and the faults are appended to `errors`.
    bool BuildScene(std::string_view name, int id, std::vector<SceneObject*>& roots,
                    std::vector<LoadError>& errors);
    // The stored template, loaded on first use; null (error logged once) when missing or broken.
    SceneObject* Template(std::string_view name);
    // The "settings" object of a scene file (empty object when none); systems read their part.
    const Json& SceneSettings(std::string_view name);

    // Loads every template and scene and returns every fault (the content check).
    std::vector<LoadError> CheckAll();
    // The named colours of palette.json (empty without one).
    const Palette& palette() const { return palette_; }
    // The layer table (layers.json) read at start, and the faults of its entries.
    const LayerTable& layers() const { return layers_; }
    const std::vector<LoadError>& layerErrors() const { return layerErrors_; }
    // Parses a data file of the content folder by registry name ("sounds" for sounds.json).
    std::optional<Json> ReadDataFile(std::string_view name, std::vector<LoadError>& errors) const;
    // Animation controllers and clips (anim/**/*.json) by file name; `file` gets the path.
    std::vector<std::string> AnimNames() const;
    std::optional<Json> ReadAnimFile(std::string_view name, std::vector<LoadError>& errors,
                                     std::string* file = nullptr) const;

private:
    struct Pending;
    bool ParseFile(const std::filesystem::path& file, Json& out, std::vector<LoadError>& errors) const;
    SceneObject* BuildObject(const Json& in, SceneObject* parent, int scene, const std::string& file,
                             std::vector<LoadError>& errors, Pending& pending);
    void ReadComponent(const Json& in, SceneObject& o, const std::string& file,
                       std::vector<LoadError>& errors, Pending& pending);
    void ApplyOverrides(const Json& in, SceneObject& o, const std::string& file,
                        std::vector<LoadError>& errors, Pending& pending);
    void ResolveRefs(Pending& pending, const std::vector<SceneObject*>& roots,
                     std::vector<LoadError>& errors);
    SceneObject* LoadTemplate(const std::string& name, std::vector<LoadError>& errors);

    World& world_;
    std::filesystem::path dir_;
    std::map<std::string, std::filesystem::path> scenes_;
    std::map<std::string, std::filesystem::path> templates_;
    std::map<std::string, std::filesystem::path> data_;
    std::map<std::string, std::filesystem::path> anim_;
    std::map<std::string, SceneObject*> loadedTemplates_;
    std::map<std::string, bool> failedTemplates_;
    std::map<std::string, Json> settings_;
    // Parsed scene files by scene name, with the file's time and size when parsed.
    struct SceneStamp {
        std::filesystem::file_time_type time{};
        std::uintmax_t bytes = 0;
    };
    std::map<std::string, Json> parsedScenes_;
    std::map<std::string, SceneStamp> sceneStamps_;
    std::vector<std::string> loadingTemplates_; // cycle guard
    Palette palette_;
    LayerTable layers_;
    std::vector<LoadError> layerErrors_;
    int buildDepth_ = 0; // objects being built, templates' included
};

} // namespace strat
