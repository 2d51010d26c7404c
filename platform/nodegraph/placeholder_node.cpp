/*
 * Carries a node's stored record through a session in which its real class could not be built. The
 * constructor copies the record's custom values into the model and takes a snapshot of the
 * standard ones; record() later compares the model with that snapshot to choose which stored
 * values to replace. The snapshot has to follow the writing of loaded values, or loading itself
 * would count as an edit. A free function sums up the placeholders in a node list as one line of
 * text.
 */
#include "nodegraph/placeholder_node.hpp"

#include "nodegraph/port.hpp"

#include <QStringList>

namespace nodegraph {

namespace {

NodeType placeholderType(const QString& stored)
{
    // Splits at the last dot, so "cv2.imread" gives "cv2" and "imread". With no dot, or only a
    // leading one, the first part stays empty and the whole string serves as the rest.
    const qsizetype dot = stored.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0)
        return NodeType{QString(), stored, stored};
    return NodeType{stored.left(dot), stored.mid(dot + 1), stored.mid(dot + 1)};
}

// The node's measure on the canvas: this stand-in's size says nothing about the real node's.
bool isMeasure(const std::string& key)
{
    return key == "width" || key == "height";
}

} // namespace

PlaceholderNode::PlaceholderNode(const QString& storedType, PropertyValue record, QString reason)
    : BaseNode(placeholderType(storedType))
    , m_storedType(storedType)
    , m_record(std::move(record))
    , m_reason(std::move(reason))
{
    // The base class received the type in pieces, so the full stored string is set here. The
    // built-in setter bypasses the setProperty hook.
    model().setPropertyBuiltin(QStringLiteral("type_"), storedType.toStdString());
    if (auto custom = m_record.find("custom"); custom != m_record.end() && custom->is_object()) {
        for (auto it = custom->begin(); it != custom->end(); ++it) {
            // A stored custom name that is also a standard property matches neither branch: the
            // model keeps its own value, and record() returns the stored one untouched.
            const QString name = QString::fromStdString(it.key());
            if (model().is_custom_property(name))
                model().setPropertyBuiltin(name, it.value());
            else if (!model().has_property(name))
                model().add_property(name, it.value());
        }
    }
    markLoaded();
}

QString PlaceholderNode::reason() const
{
    if (m_why.isEmpty())
        return m_reason;
    return label() + QStringLiteral(": ") + m_why + (m_remedy.isEmpty() ? QString() : QStringLiteral("; ") + m_remedy);
}

void PlaceholderNode::explain(const QString& label, const QString& why, const QString& remedy)
{
    m_label = label;
    m_why = why;
    m_remedy = remedy;
}

void PlaceholderNode::markLoaded()
{
    m_loadedStandard = model().properties();
}

PropertyValue PlaceholderNode::record() const
{
    // A standard value changed on the canvas since loading replaces (or joins) the stored one;
    // an unchanged one stays as stored, in its stored form.
    PropertyValue result = m_record;
    const PropertyValue& standard = model().properties();
    const auto changed = [&](const std::string& key, const PropertyValue& value) {
        // A key missing from the snapshot counts as changed, so a standard property that appeared
        // after loading is written too.
        auto loaded = m_loadedStandard.find(key);
        return loaded == m_loadedStandard.end() || *loaded != value;
    };
    for (auto it = standard.begin(); it != standard.end(); ++it) {
        const std::string& key = it.key();
        if (key == "id" || key == "type_" || isMeasure(key) || !changed(key, it.value()))
            continue;
        result[key] = it.value();
    }
    if (auto custom = result.find("custom"); custom != result.end() && custom->is_object()) {
        for (auto it = custom->begin(); it != custom->end(); ++it) {
            const QString name = QString::fromStdString(it.key());
            if (model().is_custom_property(name))
                it.value() = model().get_property(name);
        }
    }
    return result;
}

void PlaceholderNode::ensureInput(const QString& name)
{
    if (!get_input(name))
        add_input(name, true);
}

void PlaceholderNode::ensureOutput(const QString& name)
{
    if (!get_output(name))
        add_output(name, true);
}

QString describeMissingTypes(const std::vector<BaseNode*>& nodes)
{
    int count = 0;
    QStringList labels;
    QStringList causes;
    for (BaseNode* node : nodes) {
        const auto* placeholder = dynamic_cast<const PlaceholderNode*>(node);
        if (!placeholder)
            continue;
        // Nodes are counted singly but labels once: two "cv2.imread" and one "np.load" give "3
        // nodes of 2 types".
        ++count;
        if (!labels.contains(placeholder->label()))
            labels.append(placeholder->label());
        if (!placeholder->why().isEmpty() && !causes.contains(placeholder->why()))
            causes.append(placeholder->why());
    }
    if (count == 0)
        return {};
    // The labels go in last: each arg() fills the lowest marker left in the text, so a "%1" inside
    // a label is not replaced.
    QString text = QStringLiteral("%1 %2 of %3 %4 not available: %5")
                       .arg(count)
                       .arg(count == 1 ? QStringLiteral("node") : QStringLiteral("nodes"))
                       .arg(labels.size())
                       .arg(labels.size() == 1 ? QStringLiteral("type") : QStringLiteral("types"))
                       .arg(labels.join(QStringLiteral(", ")));
    if (!causes.isEmpty())
        text += QStringLiteral(" (") + causes.join(QStringLiteral("; ")) + QLatin1Char(')');
    return text;
}

} // namespace nodegraph
