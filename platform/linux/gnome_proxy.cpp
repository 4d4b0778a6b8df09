#include "zorvik_platform/gnome_proxy.h"

#define G_SETTINGS_ENABLE_BACKEND
#include <gio/gio.h>
#include <gio/gsettingsbackend.h>

#include <cstring>
#include <memory>

namespace zorvik::platform::gnomeproxy {

namespace {

constexpr const char *kSchema = "org.gnome.system.proxy";

struct Unref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
using Settings = std::unique_ptr<GSettings, Unref>;
using Backend = std::unique_ptr<GSettingsBackend, Unref>;

struct SchemaUnref {
    void operator()(GSettingsSchema *schema) const { g_settings_schema_unref(schema); }
};
using Schema = std::unique_ptr<GSettingsSchema, SchemaUnref>;

// Whatever a backend attaches to a main loop (the key-file backend's file
// monitors) goes to a loop of the operation's own, which ends with it: these
// calls run on worker threads, and the shared default loop belongs to the
// application's main thread.
class OwnLoop {
public:
    OwnLoop() { g_main_context_push_thread_default(context_); }
    ~OwnLoop()
    {
        g_main_context_pop_thread_default(context_);
        g_main_context_unref(context_);
    }
    OwnLoop(const OwnLoop &) = delete;
    OwnLoop &operator=(const OwnLoop &) = delete;

private:
    GMainContext *context_ = g_main_context_new();
};

// The schema a settings object reads.
Schema schemaOf(GSettings *settings)
{
    GSettingsSchema *schema = nullptr;
    g_object_get(settings, "settings-schema", &schema, nullptr);
    return Schema(schema);
}

Schema lookup()
{
    GSettingsSchemaSource *source = g_settings_schema_source_get_default();
    if (!source)
        return nullptr;
    return Schema(g_settings_schema_source_lookup(source, kSchema, TRUE));
}

// The backend for one operation. The key-file backend keeps the file in
// memory and hears of other writers only through a file monitor, so a value
// another program wrote a moment ago could still be the old one here, and a
// write would put the rest of the old file back: a key-file backend of its
// own reads the file as it stands. Every other backend (dconf) is shared and
// always current.
Backend backend()
{
    GSettingsBackend *shared = g_settings_backend_get_default(); // a new reference
    if (std::strcmp(G_OBJECT_TYPE_NAME(shared), "GKeyfileSettingsBackend") != 0)
        return Backend(shared);
    g_object_unref(shared);
    gchar *file = g_build_filename(g_get_user_config_dir(), "glib-2.0", "settings", "keyfile", nullptr);
    Backend own(g_keyfile_settings_backend_new(file, "/", nullptr));
    g_free(file);
    return own;
}

void readInto(GSettings *settings, const std::string &prefix, proxy::Values &values)
{
    const Schema schema = schemaOf(settings);
    gchar **keys = g_settings_schema_list_keys(schema.get());
    for (gchar **key = keys; key && *key; ++key) {
        GVariant *value = g_settings_get_value(settings, *key);
        gchar *text = g_variant_print(value, TRUE);
        values[prefix + *key] = std::string(text);
        g_free(text);
        g_variant_unref(value);
    }
    g_strfreev(keys);
    gchar **children = g_settings_schema_list_children(schema.get());
    for (gchar **child = children; child && *child; ++child) {
        Settings sub(g_settings_get_child(settings, *child));
        readInto(sub.get(), prefix + *child + ".", values);
    }
    g_strfreev(children);
}

// The settings object of a name's schema ("mode": the schema itself,
// "http.port": its "http" child) and the key's own name.
std::pair<Settings, std::string> locate(GSettings *root, const std::string &name)
{
    const auto dot = name.rfind('.');
    if (dot == std::string::npos)
        return {Settings(G_SETTINGS(g_object_ref(root))), name};
    auto [parent, child] = locate(root, name.substr(0, dot));
    if (!parent)
        return {Settings(), std::string()};
    gchar **children = g_settings_schema_list_children(schemaOf(parent.get()).get());
    const bool present = children && g_strv_contains(children, child.c_str());
    g_strfreev(children);
    if (!present)
        return {Settings(), std::string()};
    return {Settings(g_settings_get_child(parent.get(), child.c_str())), name.substr(dot + 1)};
}

bool writeOne(GSettings *root, const std::string &name, const std::optional<std::string> &text)
{
    auto [settings, key] = locate(root, name);
    if (!settings)
        return false;
    const Schema schema = schemaOf(settings.get());
    GSettingsSchemaKey *schemaKey = g_settings_schema_has_key(schema.get(), key.c_str())
        ? g_settings_schema_get_key(schema.get(), key.c_str())
        : nullptr;
    if (!schemaKey)
        return false;
    if (!text) {
        g_settings_schema_key_unref(schemaKey);
        if (!g_settings_is_writable(settings.get(), key.c_str()))
            return false;
        g_settings_reset(settings.get(), key.c_str());
        return true;
    }
    GVariant *value =
        g_variant_parse(g_settings_schema_key_get_value_type(schemaKey), text->c_str(), nullptr, nullptr, nullptr);
    const bool fits = value && g_settings_schema_key_range_check(schemaKey, value);
    g_settings_schema_key_unref(schemaKey);
    const bool done = fits && g_settings_set_value(settings.get(), key.c_str(), value);
    if (value)
        g_variant_unref(value);
    return done;
}

} // namespace

bool available()
{
    return lookup() != nullptr;
}

std::optional<proxy::Values> read()
{
    Schema schema = lookup();
    if (!schema)
        return std::nullopt;
    OwnLoop loop;
    Backend own = backend();
    Settings settings(g_settings_new_full(schema.get(), own.get(), nullptr));
    proxy::Values values;
    readInto(settings.get(), std::string(), values);
    return values;
}

bool write(const std::vector<std::pair<std::string, std::optional<std::string>>> &steps)
{
    Schema schema = lookup();
    if (!schema)
        return false;
    OwnLoop loop;
    Backend own = backend();
    Settings settings(g_settings_new_full(schema.get(), own.get(), nullptr));
    bool ok = true;
    for (const auto &[name, text] : steps)
        ok = writeOne(settings.get(), name, text) && ok;
    g_settings_sync(); // dconf writes travel over D-Bus: wait until they are stored
    return ok;
}

} // namespace zorvik::platform::gnomeproxy
