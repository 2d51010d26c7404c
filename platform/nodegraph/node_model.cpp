/*
 * Keeps a node's data as two name-to-value objects: standard properties, filled in by the
 * constructor, and custom ones added later. Changing an existing value goes from set_property
 * through a replaceable hook to setPropertyBuiltin, which looks among the standard names first.
 * Values are stored without a type check, so the typed getters check on reading and fall back to a
 * default. The id, name and selected flag are also mirrored in plain members, and a watcher, when
 * set, hears of real changes to the last two.
 */
#include "nodegraph/node_model.hpp"

#include "nodegraph/constants.hpp"

#include <algorithm>

namespace nodegraph {

namespace {

PropertyValue rgbaValue(const Rgba& c)
{
    return PropertyValue::array({c.r, c.g, c.b, c.a});
}

std::string key(const QString& name)
{
    return name.toStdString();
}

} // namespace

NodeModel::Hooks& NodeModel::hooks()
{
    // One instance serves all models. A replacement setProperty hook has to call
    // setPropertyBuiltin itself, or the value is not stored and the mirrors and watcher miss the
    // change.
    static Hooks instance{
        HookSlot<void(NodeModel&)>([](NodeModel&) {}),
        HookSlot<void(NodeModel&, const QString&, const PropertyValue&)>(
            [](NodeModel& model, const QString& name, const PropertyValue& value) {
                model.setPropertyBuiltin(name, value);
            }),
    };
    return instance;
}

// Has to list the same names the constructor fills in; nothing ties the two together.
const QStringList& NodeModel::standardNames()
{
    static const QStringList names{
        QStringLiteral("type_"),   QStringLiteral("id"),       QStringLiteral("icon"),
        QStringLiteral("name"),    QStringLiteral("color"),    QStringLiteral("border_color"),
        QStringLiteral("text_color"), QStringLiteral("disabled"), QStringLiteral("selected"),
        QStringLiteral("visible"), QStringLiteral("width"),    QStringLiteral("height"),
        QStringLiteral("pos"),     QStringLiteral("layout_direction"),
        QStringLiteral("port_deletion_allowed"), QStringLiteral("subgraph_session"),
    };
    return names;
}

NodeModel::NodeModel()
    : m_standard(PropertyValue::object())
    , m_custom(PropertyValue::object())
{
    // These writes bypass the hook and noteStandard, so the mirrored members keep their own
    // initial values and no watcher is told.
    m_standard["type_"] = "";
    m_standard["id"] = "";
    m_standard["icon"] = nullptr;
    m_standard["name"] = "";
    m_standard["color"] = rgbaValue(NodeEnum::COLOR);
    m_standard["border_color"] = rgbaValue(NodeEnum::BORDER_COLOR);
    m_standard["text_color"] = rgbaValue(NodeEnum::TEXT_COLOR);
    m_standard["disabled"] = false;
    m_standard["selected"] = false;
    m_standard["visible"] = true;
    m_standard["width"] = NodeEnum::WIDTH;
    m_standard["height"] = NodeEnum::HEIGHT;
    m_standard["pos"] = PropertyValue::array({0.0, 0.0});
    m_standard["layout_direction"] = LayoutDirectionEnum::HORIZONTAL;
    m_standard["port_deletion_allowed"] = false;
    m_standard["subgraph_session"] = PropertyValue::object();
    // Runs last, so the hook finds every standard property in place and may change them or add
    // custom ones.
    hooks().init(*this);
}

bool NodeModel::is_custom_property(const QString& name) const
{
    return m_custom.contains(key(name));
}

bool NodeModel::is_standard_property(const QString& name) const
{
    return m_standard.contains(key(name));
}

bool NodeModel::has_property(const QString& name) const
{
    return is_standard_property(name) || is_custom_property(name);
}

// An unknown name gives null, just like a property holding null (icon at first); has_property
// tells them apart.
PropertyValue NodeModel::get_property(const QString& name) const
{
    const std::string k = key(name);
    if (auto it = m_standard.find(k); it != m_standard.end())
        return *it;
    if (auto it = m_custom.find(k); it != m_custom.end())
        return *it;
    return nullptr;
}

void NodeModel::set_property(const QString& name, const PropertyValue& value)
{
    hooks().setProperty(*this, name, value);
}

// Changes existing properties only: an unknown name throws and creates nothing.
void NodeModel::setPropertyBuiltin(const QString& name, const PropertyValue& value)
{
    const std::string k = key(name);
    if (auto it = m_standard.find(k); it != m_standard.end()) {
        *it = value;
        // Follows the store, so a watcher that reads the model back already sees the new value.
        noteStandard(k, value);
        return;
    }
    if (auto it = m_custom.find(k); it != m_custom.end()) {
        *it = value;
        return;
    }
    throw PropertyError("node has no property '" + k + "'");
}

void NodeModel::noteStandard(const std::string& key, const PropertyValue& value)
{
    if (key == "id") {
        m_id = toQString(value);
    } else if (key == "name") {
        std::string name = value.is_string() ? value.get<std::string>() : toQString(value).toStdString();
        if (name == m_nameText)
            return;
        // After the swap `name` holds the old text: renaming "Blur" to "Blur 1" reports ("Blur",
        // "Blur 1").
        std::swap(name, m_nameText);
        if (m_watcher)
            m_watcher->nameChanged(name, m_nameText);
    } else if (key == "selected") {
        const bool selected = value.is_boolean() && value.get<bool>();
        if (selected == m_selected)
            return;
        m_selected = selected;
        if (m_watcher)
            m_watcher->selectedChanged(selected);
    }
}

void NodeModel::add_property(const QString& name, const PropertyValue& value, const PropertyMeta& meta)
{
    if (name.isEmpty())
        throw PropertyError("a property needs a name");
    // Standard names are refused too: lookups try them first, so a custom property of that name
    // could never be reached.
    if (has_property(name))
        throw PropertyError("property '" + key(name) + "' already exists");
    m_custom[key(name)] = value;
    m_meta.emplace_back(name, meta);
}

// Standard properties stay untouched, since their names never enter the custom object.
void NodeModel::remove_property(const QString& name)
{
    m_custom.erase(key(name));
    std::erase_if(m_meta, [&](const auto& entry) { return entry.first == name; });
}

PropertyMeta NodeModel::meta(const QString& name) const
{
    for (const auto& [metaName, meta] : m_meta) {
        if (metaName == name)
            return meta;
    }
    // Standard and unknown names get default metadata, which get_tab_name and get_widget_type then
    // pass on.
    return {};
}

QString NodeModel::get_tab_name(const QString& name) const
{
    return meta(name).tab;
}

int NodeModel::get_widget_type(const QString& name) const
{
    return meta(name).widget_type;
}

QString NodeModel::type_() const
{
    return toQString(m_standard["type_"]);
}

QString NodeModel::name() const
{
    return toQString(m_standard["name"]);
}

QPointF NodeModel::pos() const
{
    const PropertyValue& p = m_standard["pos"];
    // [10, 20] gives (10, 20); [10] or ["10", 20] gives (0, 0).
    if (p.is_array() && p.size() == 2 && p[0].is_number() && p[1].is_number())
        return {p[0].get<double>(), p[1].get<double>()};
    return {};
}

bool NodeModel::selected() const
{
    return m_selected;
}

bool NodeModel::disabled() const
{
    const PropertyValue& v = m_standard["disabled"];
    return v.is_boolean() && v.get<bool>();
}

bool NodeModel::visible() const
{
    const PropertyValue& v = m_standard["visible"];
    // Unlike disabled, a value that is not a boolean counts as true here, so the node stays
    // visible.
    return !v.is_boolean() || v.get<bool>();
}

Rgba NodeModel::text_color() const
{
    const PropertyValue& v = m_standard["text_color"];
    Rgba c = NodeEnum::TEXT_COLOR;
    const auto isNumber = [](const PropertyValue& part) { return part.is_number(); };
    // One entry that is not a number rejects the whole colour: [255, 0, 0] reads as opaque red,
    // [255, 0, 0, "x"] as the default.
    if (v.is_array() && v.size() >= 3 && std::all_of(v.begin(), v.end(), isNumber)) {
        c.r = v[0].get<int>();
        c.g = v[1].get<int>();
        c.b = v[2].get<int>();
        c.a = v.size() > 3 ? v[3].get<int>() : 255;
    }
    return c;
}

} // namespace nodegraph
