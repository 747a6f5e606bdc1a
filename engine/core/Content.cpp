/*
 * Turns the JSON files under one content folder into object trees of a World. The constructor
 * lists the files by stem and reads the layer and palette tables that later builds use. BuildScene
 * and LoadTemplate both parse a file, let BuildObject create the tree recursively, then call
 * ResolveRefs, because a reference may name an object that is built later. A template is built
 * once, kept, and copied for each use. Faults are gathered in a LoadError list, and if that list
 * grew during a build the whole tree is discarded.
 */
#include "engine/core/Content.h"

#include "engine/core/ComponentType.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>

namespace strat {

namespace fs = std::filesystem;

// Work put off until a whole tree exists: refs lead to fields waiting for a target, checks hold
// references to components. Each scene or template build has its own Pending, which must be
// resolved before that tree is discarded.
struct Content::Pending {
    std::vector<ReadContext::PendingRef> refs;
    std::vector<std::function<void(std::vector<LoadError>&)>> checks;
};

namespace {
// Registers files by stem, so templates/enemy/tank.json is found as "tank" and subfolders play no
// part in the name. emplace keeps the first path met for a stem; a second file with the same stem
// is not listed. A folder that does not exist leaves the map empty without a fault.
void Scan(const fs::path& dir, std::map<std::string, fs::path>& out, bool recursive) {
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return;
    auto add = [&](const fs::directory_entry& e) {
        if (e.is_regular_file() && e.path().extension() == ".json")
            out.emplace(e.path().stem().string(), e.path());
    };
    if (recursive)
        for (const auto& e : fs::recursive_directory_iterator(dir, ec)) add(e);
    else
        for (const auto& e : fs::directory_iterator(dir, ec)) add(e);
}

// Component and field stay unset here; callers that know the component fill it in before storing
// the error.
LoadError MakeError(const std::string& file, const std::string& objectPath, std::string message) {
    LoadError e;
    e.file = file;
    e.objectPath = objectPath;
    e.message = std::move(message);
    return e;
}

// Objects nest at most this deep, counting the trees of templates used inside templates: the
// loader recurses once per level.
constexpr int kMaxObjectDepth = 100;

// BuildObject reports a key outside this list as unknown, so a new key it learns to read must be
// added here as well.
const char* const kObjectKeys[] = {"name",     "tag",   "layer",    "active",     "static",   "position",
                                   "rotation", "scale", "children", "components", "template", "override"};
} // namespace

Content::Content(World& world, fs::path dir) : world_(world), dir_(std::move(dir)) {
    // An empty dir leaves all four registries empty, so later lookups report an unknown name.
    if (dir_.empty()) return;
    Scan(dir_ / "scenes", scenes_, false);
    Scan(dir_ / "templates", templates_, true);
    // Top level only: a recursive scan here would also list scenes, templates and animation files
    // as data.
    Scan(dir_, data_, false);
    Scan(dir_ / "anim", anim_, true);
    // Layer names and pairs shared by every scene (engine/core/Layers.h).
    std::vector<LoadError> errors;
    // Entry faults go to layerErrors_ because CheckAll hands them out again later; they are copied
    // to errors below for logging.
    if (auto it = data_.find("layers"); it != data_.end())
        if (auto doc = ReadDataFile("layers", errors))
            ReadLayerTable(*doc, it->second.string(), layers_, layerErrors_);
    // The names must reach the world before any object is built, since BuildObject looks up a
    // named layer through world_.LayerNamed.
    for (int l = 1; l < kLayerCount; ++l)
        if (!layers_.names[size_t(l)].empty()) world_.SetLayerName(l, layers_.names[size_t(l)]);
    for (const LoadError& e : layerErrors_) errors.push_back(e);
    if (data_.count("palette"))
        if (auto palette = ReadDataFile("palette", errors))
            palette_.Load(*palette, data_["palette"].string(), errors);
    for (const LoadError& e : errors) log::Error("{}", e.Format());
}

Content::~Content() = default;

// Names come out sorted and without repeats, being the keys of a std::map. The same holds for
// TemplateNames and AnimNames.
std::vector<std::string> Content::SceneNames() const {
    std::vector<std::string> v;
    for (const auto& [k, _] : scenes_) v.push_back(k);
    return v;
}
std::vector<std::string> Content::TemplateNames() const {
    std::vector<std::string> v;
    for (const auto& [k, _] : templates_) v.push_back(k);
    return v;
}

// Appends exactly one fault when it returns false, so callers can pass the failure on without
// adding their own.
bool Content::ParseFile(const fs::path& file, Json& out, std::vector<LoadError>& errors) const {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        errors.push_back(MakeError(file.string(), "", "cannot be read"));
        return false;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    std::string why;
    if (!ParseJson(ss.str(), out, why, kContentJsonDepth)) {
        errors.push_back(MakeError(file.string(), "", "not valid JSON: " + why));
        return false;
    }
    return true;
}

// Parses the file anew on each call; nothing is cached. An empty result comes with a fault in
// errors.
std::optional<Json> Content::ReadDataFile(std::string_view name, std::vector<LoadError>& errors) const {
    auto it = data_.find(std::string(name));
    if (it == data_.end()) {
        errors.push_back(
            MakeError((dir_ / "").string(), "", "no data file named \"" + std::string(name) + "\""));
        return std::nullopt;
    }
    Json j;
    if (!ParseFile(it->second, j, errors)) return std::nullopt;
    return j;
}

std::vector<std::string> Content::AnimNames() const {
    std::vector<std::string> v;
    for (const auto& [k, _] : anim_) v.push_back(k);
    return v;
}

std::optional<Json> Content::ReadAnimFile(std::string_view name, std::vector<LoadError>& errors,
                                          std::string* file) const {
    auto it = anim_.find(std::string(name));
    if (it == anim_.end()) {
        errors.push_back(MakeError((dir_ / "anim").string(), "",
                                   "no controller or clip named \"" + std::string(name) + "\""));
        return std::nullopt;
    }
    // Set before parsing, so the caller has the path even when the file turns out to be invalid.
    if (file) *file = it->second.string();
    Json j;
    if (!ParseFile(it->second, j, errors)) return std::nullopt;
    return j;
}

namespace {
// Turns what the component's own CheckContent finds into load errors that name the file, object,
// component and field. With ctx.checks set the check is queued for ResolveRefs; otherwise it runs
// at once through the context.
void ReportFieldFaults(ReadContext& ctx, const Component& c) {
    // After the file's references are resolved, so a component can tell a required template
    // that was left out from one that points somewhere.
    if (ctx.checks) {
        LoadError where;
        where.file = ctx.file;
        where.objectPath = ctx.objectPath;
        where.component = ctx.component;
        // The place is captured by value because the ReadContext is gone when the check runs. The
        // component is captured by reference and must outlive the queue, which ResolveRefs empties
        // before its callers discard a tree.
        ctx.checks->push_back([where, &c](std::vector<LoadError>& errors) {
            std::vector<Component::FieldFault> faults;
            c.CheckContent(faults);
            for (Component::FieldFault& f : faults) {
                LoadError e = where;
                e.field = std::move(f.field);
                e.message = std::move(f.message);
                errors.push_back(std::move(e));
            }
        });
        return;
    }
    std::vector<Component::FieldFault> faults;
    c.CheckContent(faults);
    for (Component::FieldFault& f : faults) {
        ctx.PushField(f.field);
        ctx.Error(std::move(f.message));
        ctx.PopField();
    }
}
} // namespace

// Adds one component to the object and fills its fields through Reflect. A faulty field leaves the
// component attached; the recorded error later makes BuildScene or LoadTemplate discard the whole
// tree.
void Content::ReadComponent(const Json& in, SceneObject& o, const std::string& file,
                            std::vector<LoadError>& errors, Pending& pending) {
    if (!in.is_object() || !in.contains("type") || !in["type"].is_string()) {
        errors.push_back(MakeError(file, o.Path(), "a component needs a \"type\" name"));
        return;
    }
    const std::string typeName = in["type"].get<std::string>();
    const ComponentType* type = ComponentType::Find(typeName);
    if (!type || !type->create) {
        LoadError e = MakeError(file, o.Path(), "unknown component type");
        e.component = typeName;
        errors.push_back(e);
        return;
    }
    Component* c = o.AddComponentOfType(*type);
    ReadContext ctx;
    ctx.palette = &palette_;
    ctx.errors = &errors;
    ctx.refs = &pending.refs;
    ctx.checks = &pending.checks;
    ctx.file = file;
    ctx.objectPath = o.Path();
    ctx.component = typeName;
    ctx.object = &o;
    // A working copy: "type" and "enabled" are handled here and removed, so that ReadFields is
    // given just the component's own fields.
    Json fields = in;
    fields.erase("type");
    if (fields.contains("enabled")) {
        if (fields["enabled"].is_boolean())
            c->SetEnabled(fields["enabled"].get<bool>());
        else {
            ctx.PushField("enabled");
            ctx.Error("expected true or false");
            ctx.PopField();
        }
        fields.erase("enabled");
    }
    ctx.ReadFields(fields, [c](Reflector& r) { c->Reflect(r); });
    ReportFieldFaults(ctx, *c);
}

// Changes components the object already has and never adds one. A bad entry is reported and
// skipped, and the rest are still applied.
void Content::ApplyOverrides(const Json& in, SceneObject& o, const std::string& file,
                             std::vector<LoadError>& errors, Pending& pending) {
    if (!in.is_object()) {
        errors.push_back(MakeError(file, o.Path(), "\"override\" must map component names to field values"));
        return;
    }
    for (auto it = in.begin(); it != in.end(); ++it) {
        // "Type" overrides on the object itself; "Child/Path:Type" on a descendant.
        const std::string key = it.key();
        // The last colon splits the key: "Turret/Barrel:Gun" gives the path "Turret/Barrel" and
        // the type "Gun".
        const size_t colon = key.rfind(':');
        SceneObject* target = &o;
        std::string typeName = key;
        if (colon != std::string::npos) {
            target = o.Find(key.substr(0, colon));
            typeName = key.substr(colon + 1);
        }
        // The first component with that type name is taken, so a second one of the same type on
        // the target is not reached. A path that leads nowhere ends in the same fault as a missing
        // type.
        Component* comp = nullptr;
        if (target)
            for (const auto& c : target->components())
                if (c->type().name == typeName) {
                    comp = c.get();
                    break;
                }
        if (!comp) {
            LoadError e = MakeError(file, o.Path(), "override names a component the template does not have");
            e.component = key;
            errors.push_back(e);
            continue;
        }
        if (!it->is_object()) {
            LoadError e = MakeError(file, o.Path(), "expected an object of field values");
            e.component = key;
            errors.push_back(e);
            continue;
        }
        ReadContext ctx;
        ctx.palette = &palette_;
        ctx.errors = &errors;
        ctx.refs = &pending.refs;
        ctx.checks = &pending.checks;
        ctx.checks = &pending.checks;
        ctx.file = file;
        ctx.objectPath = target->Path();
        ctx.component = typeName;
        ctx.object = target;
        Json fields = *it;
        // A copy's component may start switched off, as a placed one may.
        if (fields.contains("enabled")) {
            if (fields["enabled"].is_boolean())
                comp->SetEnabled(fields["enabled"].get<bool>());
            else {
                ctx.PushField("enabled");
                ctx.Error("expected true or false");
                ctx.PopField();
            }
            fields.erase("enabled");
        }
        ctx.ReadFields(fields, [comp](Reflector& r) { comp->Reflect(r); });
        ReportFieldFaults(ctx, *comp);
    }
}

// Creates one object from its JSON entry, then its children by recursion. Each null return has
// recorded a fault first, so the caller may ignore the null. After other faults the build goes on,
// so one pass can report several.
SceneObject* Content::BuildObject(const Json& in, SceneObject* parent, int scene, const std::string& file,
                                  std::vector<LoadError>& errors, Pending& pending) {
    const std::string parentPath = parent ? parent->Path() : std::string();
    if (!in.is_object()) {
        errors.push_back(MakeError(file, parentPath + "/?", "an object entry must be a JSON object"));
        return nullptr;
    }
    std::string name = "Object";
    if (in.contains("name")) {
        if (in["name"].is_string())
            name = in["name"].get<std::string>();
        else
            errors.push_back(MakeError(file, parentPath + "/?", "\"name\" must be a string"));
    }
    const std::string path = parentPath + "/" + name;
    // The count is a member rather than a parameter, so it carries on when a template is loaded
    // from inside another build. The object at level 100 enters with 99 and is built; its child
    // finds 100 and is refused.
    if (buildDepth_ >= kMaxObjectDepth) {
        errors.push_back(
            MakeError(file, path, fmt::format("objects nest deeper than {} levels", kMaxObjectDepth)));
        return nullptr;
    }
    // Lowers the count on every return below; a missed decrement would eat into the depth left for
    // later builds.
    struct DepthGuard {
        int& d;
        explicit DepthGuard(int& depth) : d(depth) { ++d; }
        ~DepthGuard() { --d; }
    } guard(buildDepth_);
    for (auto it = in.begin(); it != in.end(); ++it) {
        bool known = false;
        for (const char* k : kObjectKeys) known |= it.key() == k;
        if (!known) errors.push_back(MakeError(file, path, "unknown key \"" + it.key() + "\""));
    }

    SceneObject* o = nullptr;
    if (in.contains("template")) {
        if (!in["template"].is_string()) {
            errors.push_back(MakeError(file, path, "\"template\" must be a template name"));
            return nullptr;
        }
        const std::string tname = in["template"].get<std::string>();
        SceneObject* t = LoadTemplate(tname, errors);
        if (!t) {
            errors.push_back(MakeError(file, path, "missing or broken template \"" + tname + "\""));
            return nullptr;
        }
        // CopyTree pairs originals with their copies in the map. References in the copy may still
        // point into the stored template, so Remap moves those found in the map over to the copy.
        // Targets outside the template's tree, such as another template, are left alone.
        std::unordered_map<const Object*, Object*> map;
        o = world_.CopyTree(*t, nullptr, scene, map);
        struct Remap : RefVisitor {
            std::unordered_map<const Object*, Object*>* map;
            void Visit(RefBase& ref) override {
                if (Object* x = ref.object())
                    if (auto f = map->find(x); f != map->end()) ref.Set(f->second);
            }
        } remap;
        remap.map = &map;
        // Walks the whole copy, since a descendant's component may hold such a reference too.
        std::vector<SceneObject*> stack{o};
        while (!stack.empty()) {
            SceneObject* s = stack.back();
            stack.pop_back();
            for (const auto& c : s->components()) VisitFieldRefs(remap, [&](Reflector& r) { c->Reflect(r); });
            for (SceneObject* ch : s->children()) stack.push_back(ch);
        }
        // Without a "name" the copy keeps the name of the template's root instead of the default
        // "Object".
        if (in.contains("name")) o->SetName(name);
    } else {
        o = world_.CreateObjectInScene(name, scene);
    }
    // Attached before the components are read, because ReadComponent and ApplyOverrides take the
    // path for their faults from the object itself.
    if (parent) o->SetParent(parent, false);

    ReadContext ctx;
    ctx.palette = &palette_;
    ctx.errors = &errors;
    ctx.file = file;
    ctx.objectPath = path;
    ctx.object = o;
    // Returns true when the key is present, even if Read recorded a fault. For an absent key the
    // setter is not called, so a template copy keeps the template's value.
    auto field = [&](const char* key, auto& value) {
        if (!in.contains(key)) return false;
        ctx.PushField(key);
        FieldTraits<std::decay_t<decltype(value)>>::Read(ctx, in[key], value);
        ctx.PopField();
        return true;
    };
    std::string tag;
    if (field("tag", tag)) o->SetTag(tag);
    if (in.contains("layer")) {
        const Json& l = in["layer"];
        // Stays -1 for anything but a known name or a whole number from 0 to 31: 12 selects layer
        // 12, while 32, 1.5 and true are reported as unknown.
        int layer = -1;
        if (l.is_string()) layer = world_.LayerNamed(l.get<std::string>());
        if (l.is_number_integer() && l.get<int64_t>() >= 0 && l.get<int64_t>() <= 31)
            layer = int(l.get<int64_t>());
        if (layer < 0 || layer > 31)
            errors.push_back(MakeError(file, path, "unknown layer " + DescribeJson(l)));
        else
            o->SetLayer(layer);
    }
    bool flag = true;
    if (field("active", flag)) o->SetActive(flag);
    flag = false;
    if (field("static", flag)) o->SetStatic(flag);
    Vec3 v(0);
    if (field("position", v)) o->SetLocalPosition(v);
    Quat q(1, 0, 0, 0);
    if (field("rotation", q)) o->SetLocalRotation(q);
    v = Vec3(1);
    if (field("scale", v)) o->SetLocalScale(v);

    if (in.contains("components")) {
        if (!in["components"].is_array())
            errors.push_back(MakeError(file, path, "\"components\" must be a list"));
        else
            for (const Json& c : in["components"]) ReadComponent(c, *o, file, errors, pending);
    }
    // Runs once the template copy and the entry's own components exist, but before its "children"
    // are built. An override can therefore reach descendants from the template, not children
    // listed in this entry.
    if (in.contains("override")) ApplyOverrides(in["override"], *o, file, errors, pending);
    if (in.contains("children")) {
        if (!in["children"].is_array())
            errors.push_back(MakeError(file, path, "\"children\" must be a list"));
        else
            for (const Json& c : in["children"]) BuildObject(c, o, scene, file, errors, pending);
    }
    return o;
}

// Turns stored paths into pointers once the tree is complete. "@Bullet/Tip" looks for Tip in the
// stored template Bullet, "/Base/Gate" starts at a root named Base, and other paths are searched
// from the object in r.from.
void Content::ResolveRefs(Pending& pending, const std::vector<SceneObject*>& roots,
                          std::vector<LoadError>& errors) {
    for (auto& r : pending.refs) {
        const std::string& p = r.path;
        SceneObject* target = nullptr;
        if (p.front() == '@') {
            const size_t slash = p.find('/');
            // In "@Bullet/Tip" the slash is at index 7, so six characters from index 1 give
            // "Bullet". Without a slash the template's root is the target.
            const std::string tname = p.substr(1, slash == std::string::npos ? std::string::npos : slash - 1);
            if (SceneObject* t = LoadTemplate(tname, errors))
                target = slash == std::string::npos ? t : t->Find(p.substr(slash + 1));
        } else if (p.front() == '/') {
            const size_t slash = p.find('/', 1);
            const std::string rootName =
                p.substr(1, slash == std::string::npos ? std::string::npos : slash - 1);
            // Root names may repeat, so the search goes on until a root of that name also contains
            // the rest of the path.
            for (SceneObject* root : roots)
                if (root->name() == rootName) {
                    target = slash == std::string::npos ? root : root->Find(p.substr(slash + 1));
                    if (target) break;
                }
        } else if (r.from) {
            target = r.from->Find(p);
        }
        LoadError e = r.where;
        if (!target) {
            e.message = "reference \"" + p + "\" points nowhere";
            errors.push_back(e);
            continue;
        }
        // The path names an object, but the field may want one of its components; null means the
        // target has nothing that fits.
        Object* picked = r.pick(*target);
        if (!picked) {
            e.message = "reference \"" + p + "\" has no component of the referenced type";
            errors.push_back(e);
            continue;
        }
        r.dst->Set(picked);
    }
    // Run even when some references failed, so both kinds of fault are reported together.
    for (auto& check : pending.checks) check(errors);
    pending.checks.clear();
}

// Returns the shared stored tree, building it on first use. Asking again for a template marked as
// failed gives null without a new fault, so its details are listed once and the caller adds its
// own message about the use.
SceneObject* Content::LoadTemplate(const std::string& name, std::vector<LoadError>& errors) {
    if (auto it = loadedTemplates_.find(name); it != loadedTemplates_.end()) return it->second;
    if (failedTemplates_.count(name)) return nullptr;
    auto file = templates_.find(name);
    if (file == templates_.end()) {
        errors.push_back(MakeError((dir_ / "templates").string(), "", "no template named \"" + name + "\""));
        return nullptr;
    }
    // A template in progress is neither loaded nor failed yet, so it is caught here. If A uses B
    // and B uses A, B asks for A and gets null, so B fails and then A fails.
    if (std::find(loadingTemplates_.begin(), loadingTemplates_.end(), name) != loadingTemplates_.end()) {
        errors.push_back(MakeError(file->second.string(), "", "template \"" + name + "\" contains itself"));
        return nullptr;
    }
    Json j;
    const size_t before = errors.size();
    if (!ParseFile(file->second, j, errors)) {
        failedTemplates_[name] = true;
        return nullptr;
    }
    loadingTemplates_.push_back(name);
    ++world_.building_;
    Pending pending;
    SceneObject* root = BuildObject(j, nullptr, kTemplateScene, file->second.string(), errors, pending);
    // Resolved while the name is still in loadingTemplates_, so an "@" reference back to a
    // template under construction is reported as a cycle instead of loading it again without end.
    if (root) ResolveRefs(pending, {root}, errors);
    --world_.building_;
    loadingTemplates_.pop_back();
    // Compared with the count on entry because the list may already hold faults from other files.
    // Faults of a template loaded inside this one count too.
    if (!root || errors.size() > before) {
        if (root) world_.DiscardTree(*root);
        failedTemplates_[name] = true;
        return nullptr;
    }
    loadedTemplates_[name] = root;
    return root;
}

// For callers without an error list: the faults go to the log. The result is the stored original,
// not a copy.
SceneObject* Content::Template(std::string_view name) {
    std::vector<LoadError> errors;
    const bool known = failedTemplates_.count(std::string(name)) > 0;
    SceneObject* t = LoadTemplate(std::string(name), errors);
    if (!known)
        for (const LoadError& e : errors) log::Error("{}", e.Format());
    return t;
}

// Pass roots empty: a failure discards every tree in it and clears it. Faults already in errors do
// not make the build fail.
bool Content::BuildScene(std::string_view name, int id, std::vector<SceneObject*>& roots,
                         std::vector<LoadError>& errors) {
    auto file = scenes_.find(std::string(name));
    if (file == scenes_.end()) {
        errors.push_back(
            MakeError((dir_ / "scenes").string(), "", "no scene named \"" + std::string(name) + "\""));
        return false;
    }
    const std::string fileName = file->second.string();
    // A scene is parsed once and kept while its file stays the same: a level restarted from a
    // checkpoint loads its scene again and again.
    std::error_code ec;
    // If the time or size cannot be read, the file is parsed again and no stamp is kept, so the
    // next call parses it too.
    const SceneStamp stamp{fs::last_write_time(file->second, ec), ec ? 0 : fs::file_size(file->second, ec)};
    const std::string key(name);
    auto kept = sceneStamps_.find(key);
    if (ec || kept == sceneStamps_.end() || kept->second.time != stamp.time ||
        kept->second.bytes != stamp.bytes) {
        // Dropped before parsing, so a file that fails to parse leaves neither a stamp nor an old
        // document behind.
        sceneStamps_.erase(key);
        Json& fresh = parsedScenes_[key];
        if (!ParseFile(file->second, fresh, errors)) {
            parsedScenes_.erase(key);
            return false;
        }
        if (!ec) sceneStamps_[key] = stamp;
    }
    const Json& j = parsedScenes_[key];
    const size_t before = errors.size();
    if (!j.is_object()) {
        errors.push_back(MakeError(fileName, "", "a scene file must be a JSON object with \"objects\""));
        return false;
    }
    for (auto it = j.begin(); it != j.end(); ++it)
        if (it.key() != "objects" && it.key() != "settings")
            errors.push_back(MakeError(fileName, "", "unknown key \"" + it.key() + "\""));
    // Stored before the objects are built, so it is replaced even when the build fails below. A
    // "settings" value that is not an object counts as empty.
    settings_[std::string(name)] =
        j.contains("settings") && j["settings"].is_object() ? j["settings"] : Json::object();
    Pending pending;
    if (j.contains("objects") && j["objects"].is_array()) {
        for (const Json& o : j["objects"])
            if (SceneObject* r = BuildObject(o, nullptr, id, fileName, errors, pending)) roots.push_back(r);
    } else {
        errors.push_back(MakeError(fileName, "", "\"objects\" must be a list"));
    }
    // Waits until all roots are built, so an object may refer to a root listed after its own.
    ResolveRefs(pending, roots, errors);
    if (errors.size() > before) {
        for (SceneObject* r : roots) world_.DiscardTree(*r);
        roots.clear();
        return false;
    }
    return true;
}

// Filled by BuildScene, so a scene not built yet gives the empty object. The next BuildScene of
// the same scene replaces the content behind the returned reference.
const Json& Content::SceneSettings(std::string_view name) {
    static const Json empty = Json::object();
    auto it = settings_.find(std::string(name));
    return it == settings_.end() ? empty : it->second;
}

std::vector<LoadError> Content::CheckAll() {
    std::vector<LoadError> errors;
    // Templates go first, so a scene using a broken one adds just its own "missing or broken
    // template" fault after the details.
    for (const auto& [name, _] : templates_) LoadTemplate(name, errors);
    for (const auto& [name, _] : scenes_) {
        std::vector<SceneObject*> roots;
        // BuildScene does not raise building_ itself, so it is raised around the call, as
        // LoadTemplate does for its own build.
        ++world_.building_;
        const bool ok = BuildScene(name, 1000000, roots, errors);
        --world_.building_;
        if (ok)
            for (SceneObject* r : roots) world_.DiscardTree(*r);
    }
    for (const auto& [name, path] : data_) {
        if (name == "layers") { // read once at start; its faults were kept
            errors.insert(errors.end(), layerErrors_.begin(), layerErrors_.end());
            continue;
        }
        Json j;
        // Loaded into a temporary Palette to collect the faults; palette_ stays as it was.
        if (ParseFile(path, j, errors) && name == "palette") Palette().Load(j, path.string(), errors);
    }
    return errors;
}

} // namespace strat
