/*
 * Implements the common behaviour of nodes: a model holding the properties, an optional view
 * mirroring them, and two ordered port lists that own their ports. A property edit enters at
 * set_property, which either applies it directly, attaches it to a change already running, or
 * hands it to the graph as a command. Applying means storing in the model, updating the view and
 * then running onPropertyChanged. Without a view factory the node works the same, but calls that
 * return widgets or graphics items give null. Deletion can be postponed while the node's own code
 * is still on the stack.
 */
#include "nodegraph/base_node.hpp"

#include "nodegraph/constants.hpp"
#include "nodegraph/detail/graph_commands.hpp"
#include "nodegraph/node_graph.hpp"

#include "common/guard.hpp"
#include "common/log.hpp"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <stdexcept>

namespace nodegraph {

namespace {

const QString kInfo = QStringLiteral("info");

PropertyValue rgbValue(int r, int g, int b)
{
    return PropertyValue::array({r, g, b, 255});
}

} // namespace

// One set of slots, built on first use and shared by all nodes, so replacing a slot affects
// existing nodes as well as new ones.
BaseNode::Hooks& BaseNode::hooks()
{
    static Hooks instance{
        HookSlot<void(BaseNode&)>([](BaseNode&) {}),
        HookSlot<NodeBaseWidget*(BaseNode&, const TextInputArgs&)>(
            [](BaseNode& node, const TextInputArgs& args) { return node.addTextInputBuiltin(args); }),
        HookSlot<void(BaseNode&, const QString&)>([](BaseNode& node, const QString& info) {
            // create_property raises on a name that exists, so only the first call creates the
            // property; later ones go through set_property and are undoable on a graph.
            if (node.model().is_custom_property(kInfo))
                node.set_property(kInfo, fromQString(info));
            else
                node.create_property(kInfo, fromQString(info), NodePropWidgetEnum::QTEXT_EDIT);
        }),
        HookSlot<QString(const BaseNode&)>([](const BaseNode& node) {
            const PropertyValue value = node.get_property(kInfo);
            return value.is_string() ? toQString(value) : QString();
        }),
    };
    return instance;
}

// The order matters: empty type fields get their defaults before the type string and name are
// stored, and both are in the model before the view is made. An empty identifier with class name
// "X" is stored as "nodegraph.nodes.X". The view factory and the init hook run before any subclass
// constructor body, so virtual calls they make on the node reach the BaseNode versions and the
// subclass's ports do not exist yet.
BaseNode::BaseNode(NodeType type, NodeViewKind viewKind)
    : m_type(std::move(type))
{
    m_model.setWatcher(this);
    if (m_type.identifier.isEmpty())
        m_type.identifier = DefaultNodeIdentifier;
    if (m_type.NODE_NAME.isEmpty())
        m_type.NODE_NAME = DefaultNodeName;
    m_model.setPropertyBuiltin(QStringLiteral("type_"), m_type.type().toStdString());
    m_model.setPropertyBuiltin(QStringLiteral("name"), m_type.NODE_NAME.toStdString());
    if (ViewFactory* factory = viewFactory())
        m_view = factory->createNodeView(*this, viewKind);
    hooks().init(*this);
}

// Called by the model through the watcher. During construction there is no graph yet, so storing
// the initial name is not reported.
void BaseNode::nameChanged(const std::string& from, const std::string& to)
{
    if (m_graph)
        m_graph->noteRename(*this, from, to);
}

void BaseNode::selectedChanged(bool selected)
{
    if (m_graph)
        m_graph->noteSelected(*this, selected);
}

BaseNode::~BaseNode()
{
    // Ports go before the view that holds their items.
    m_inputs.clear();
    m_outputs.clear();
}

BaseNode::KeepAlive::KeepAlive(BaseNode& node)
    : m_node(node)
{
    ++m_node.m_keptAlive;
}

// Holds may nest: with two of them, the first to end lowers the count to 1 and returns, and only
// the second reaches the deletion, provided dispose() was called meanwhile.
BaseNode::KeepAlive::~KeepAlive()
{
    if (--m_node.m_keptAlive > 0 || !m_node.m_disposeWhenFree)
        return;
    // Not here: the code that holds the node (and the widget event that started it) still
    // returns through it.
    BaseNode* const node = &m_node;
    // The timer needs an application's event loop to fire; without an application the node is
    // deleted directly instead of leaking.
    if (QCoreApplication* app = QCoreApplication::instance())
        QTimer::singleShot(0, app, [node] { delete node; });
    else
        delete node;
}

// A node nobody holds is destroyed when the parameter goes out of scope at the end. For a held one
// ownership is released, and from then on the last KeepAlive is responsible for deleting it.
void BaseNode::dispose(std::unique_ptr<BaseNode> node)
{
    if (node && node->m_keptAlive > 0) {
        node->m_disposeWhenFree = true;
        (void)node.release();
    }
}

QString BaseNode::id() const
{
    return m_model.id();
}

QString BaseNode::name() const
{
    return m_model.name();
}

void BaseNode::set_name(const QString& name)
{
    set_property(QStringLiteral("name"), fromQString(name));
}

NodeItem* BaseNode::view() const
{
    return m_view ? m_view->item() : nullptr;
}

QPointF BaseNode::pos() const
{
    return m_model.pos();
}

void BaseNode::set_pos(double x, double y)
{
    set_property(QStringLiteral("pos"), PropertyValue::array({x, y}));
}

bool BaseNode::selected() const
{
    return m_model.selected();
}

// On a graph the whole selection is rebuilt and handed over, so the graph sees one selection
// change. Erasing first prevents duplicates and moves a reselected node to the end: selecting A in
// {A, B} gives {B, A}.
void BaseNode::set_selected(bool selected)
{
    if (m_graph) {
        std::vector<BaseNode*> selection = m_graph->selected_nodes();
        std::erase(selection, this);
        if (selected)
            selection.push_back(this);
        m_graph->setSelection(selection);
    } else {
        applyProperty(QStringLiteral("selected"), selected);
    }
}

bool BaseNode::disabled() const
{
    return m_model.disabled();
}

void BaseNode::set_disabled(bool disabled)
{
    set_property(QStringLiteral("disabled"), disabled);
}

void BaseNode::set_color(int r, int g, int b)
{
    set_property(QStringLiteral("color"), rgbValue(r, g, b));
}

// An empty path is stored as null, not as empty text, so "no icon" has one representation.
void BaseNode::set_icon(const QString& path)
{
    set_property(QStringLiteral("icon"), path.isEmpty() ? PropertyValue(nullptr) : fromQString(path));
}

QString BaseNode::icon() const
{
    return toQString(m_model.get_property(QStringLiteral("icon")));
}

// --- ports --------------------------------------------------------------------------------

Port* BaseNode::add_input(const QString& name, bool multi_input, bool display_name, bool locked, PortPainter painter)
{
    return addPort(PortTypeEnum::IN, {name, multi_input, display_name, locked, std::move(painter)});
}

Port* BaseNode::add_output(const QString& name, bool multi_output, bool display_name, bool locked, PortPainter painter)
{
    return addPort(PortTypeEnum::OUT, {name, multi_output, display_name, locked, std::move(painter)});
}

// Names must be unique per direction only: an input and an output may share one. Passing the
// current count as index makes restorePort append.
Port* BaseNode::addPort(int portType, PortSpec spec)
{
    if (spec.name.isEmpty())
        throw std::invalid_argument("a port needs a name");
    auto& ports = portType == PortTypeEnum::IN ? m_inputs : m_outputs;
    if (std::any_of(ports.begin(), ports.end(), [&](const auto& p) { return p->name() == spec.name; }))
        throw std::invalid_argument("port '" + spec.name.toStdString() + "' already exists on node '"
                                    + name().toStdString() + "'");
    return restorePort(portType, spec, ports.size());
}

// Shared by new ports and undo. The index is clamped because the list may have shrunk since the
// port was removed: index 5 with two ports left inserts at 2, the end. The name is not checked for
// duplicates here; addPort does that.
Port* BaseNode::restorePort(int portType, const PortSpec& spec, std::size_t index)
{
    auto& ports = portType == PortTypeEnum::IN ? m_inputs : m_outputs;
    index = std::min(index, ports.size());
    auto port = std::make_unique<Port>(*this, portType, spec);
    // The port itself stays put on the heap when the vector grows or shifts, so this pointer
    // remains valid after the move below.
    Port* raw = port.get();
    ports.insert(ports.begin() + static_cast<std::ptrdiff_t>(index), std::move(port));
    if (m_view)
        raw->setView(m_view->addPort(*raw));
    return raw;
}

// Takes the port out without destroying it and passes ownership to the caller. Returns null,
// changing nothing, if the port is not in this node's list. The view drops its item first, while
// the port is still alive and listed. Pipes are not touched, so callers clear them beforehand.
std::unique_ptr<Port> BaseNode::detachPort(Port* port)
{
    auto& ports = port->type_() == PortTypeEnum::IN ? m_inputs : m_outputs;
    auto it = std::find_if(ports.begin(), ports.end(), [&](const auto& p) { return p.get() == port; });
    if (it == ports.end())
        return nullptr;
    if (m_view)
        m_view->removePort(*port);
    std::unique_ptr<Port> owned = std::move(*it);
    ports.erase(it);
    return owned;
}

// The pointers are a snapshot and do not own the ports; one goes stale as soon as its port is
// deleted.
std::vector<Port*> BaseNode::input_ports() const
{
    std::vector<Port*> result;
    result.reserve(m_inputs.size());
    for (const auto& port : m_inputs)
        result.push_back(port.get());
    return result;
}

std::vector<Port*> BaseNode::output_ports() const
{
    std::vector<Port*> result;
    result.reserve(m_outputs.size());
    for (const auto& port : m_outputs)
        result.push_back(port.get());
    return result;
}

std::vector<std::pair<QString, Port*>> BaseNode::inputs() const
{
    std::vector<std::pair<QString, Port*>> result;
    for (const auto& port : m_inputs)
        result.emplace_back(port->name(), port.get());
    return result;
}

std::vector<std::pair<QString, Port*>> BaseNode::outputs() const
{
    std::vector<std::pair<QString, Port*>> result;
    for (const auto& port : m_outputs)
        result.emplace_back(port->name(), port.get());
    return result;
}

Port* BaseNode::get_input(const QString& name) const
{
    for (const auto& port : m_inputs) {
        if (port->name() == name)
            return port.get();
    }
    return nullptr;
}

Port* BaseNode::get_output(const QString& name) const
{
    for (const auto& port : m_outputs) {
        if (port->name() == name)
            return port.get();
    }
    return nullptr;
}

void BaseNode::setFormerInputNames(std::map<QString, QString> names)
{
    m_formerInputNames = std::move(names);
}

// The current name wins over a former one. The lookup takes a single step: with a -> b and b -> c
// recorded, "a" resolves to an input named b, not c.
Port* BaseNode::storedInput(const QString& name) const
{
    if (Port* port = get_input(name))
        return port;
    const auto former = m_formerInputNames.find(name);
    return former == m_formerInputNames.end() ? nullptr : get_input(former->second);
}

// When neither name exists, the original comes back unchanged, leaving the unknown name to whoever
// writes the property.
QString BaseNode::storedPropertyName(const QString& name) const
{
    if (m_model.has_property(name))
        return name;
    const auto former = m_formerInputNames.find(name);
    return former != m_formerInputNames.end() && m_model.has_property(former->second) ? former->second : name;
}

Port* BaseNode::get_input(int index) const
{
    // The sign is tested before the cast, since a negative index would turn into a huge unsigned
    // one.
    return index >= 0 && static_cast<std::size_t>(index) < m_inputs.size() ? m_inputs[index].get() : nullptr;
}

Port* BaseNode::get_output(int index) const
{
    return index >= 0 && static_cast<std::size_t>(index) < m_outputs.size() ? m_outputs[index].get() : nullptr;
}

void BaseNode::delete_input(const QString& name)
{
    deletePort(PortTypeEnum::IN, name);
}

void BaseNode::delete_output(const QString& name)
{
    deletePort(PortTypeEnum::OUT, name);
}

// Permission is checked before the lookup, so a forbidden deletion throws even for a name that
// does not exist. When deletion is allowed, an unknown name is ignored.
void BaseNode::deletePort(int portType, const QString& portName)
{
    if (!port_deletion_allowed())
        throw std::logic_error("node '" + name().toStdString() + "' does not allow port deletion");
    Port* port = portType == PortTypeEnum::IN ? get_input(portName) : get_output(portName);
    if (!port)
        return;
    // Pipes go first (not undoable: the port they would come back to is gone).
    port->clear_connections(false);
    // The returned owner is discarded, which destroys the port here; pointers to it must not be
    // used afterwards.
    detachPort(port);
}

void BaseNode::set_port_deletion_allowed(bool allowed)
{
    m_model.setPropertyBuiltin(QStringLiteral("port_deletion_allowed"), allowed);
}

// A missing or non-boolean value counts as not allowed.
bool BaseNode::port_deletion_allowed() const
{
    const PropertyValue value = m_model.get_property(QStringLiteral("port_deletion_allowed"));
    return value.is_boolean() && value.get<bool>();
}

// --- embedded widgets ---------------------------------------------------------------------

NodeBaseWidget* BaseNode::add_text_input(const QString& name, const QString& label, const QString& text,
                                         const QString& placeholder_text, const QString& tooltip,
                                         const QString& tab, const QString& type)
{
    return hooks().addTextInput(*this, {name, label, text, placeholder_text, tooltip, tab, type});
}

NodeBaseWidget* BaseNode::addTextInputBuiltin(const TextInputArgs& args)
{
    EmbeddedWidgetSpec spec;
    spec.kind = EmbeddedWidgetKind::LineEdit;
    spec.name = args.name;
    spec.label = args.label;
    // The text is passed twice: value becomes the initial value of the custom property, text is
    // what the view receives for the widget.
    spec.value = fromQString(args.text);
    spec.text = args.text;
    spec.placeholder_text = args.placeholder_text;
    spec.tooltip = args.tooltip;
    return addEmbeddedWidget(spec, NodePropWidgetEnum::QLINE_EDIT, args.tab);
}

NodeBaseWidget* BaseNode::add_button(const QString& name, const QString& label, const QString& text,
                                     const QString& tooltip)
{
    EmbeddedWidgetSpec spec;
    spec.kind = EmbeddedWidgetKind::Button;
    spec.name = name;
    spec.label = label;
    spec.text = text;
    spec.tooltip = tooltip;
    return m_view ? m_view->addEmbeddedWidget(spec) : nullptr;
}

// The property is created before the widget, so a name already in use raises before anything is
// added to the view. Without views the property still exists and null is returned, which keeps the
// node's data the same either way.
NodeBaseWidget* BaseNode::addEmbeddedWidget(const EmbeddedWidgetSpec& spec, int widgetType, const QString& tab)
{
    if (spec.kind != EmbeddedWidgetKind::Button)
        create_property(spec.name, spec.value, widgetType, spec.tooltip, tab, spec.items);
    return m_view ? m_view->addEmbeddedWidget(spec) : nullptr;
}

NodeBaseWidget* BaseNode::get_widget(const QString& name) const
{
    return m_view ? m_view->embeddedWidget(name) : nullptr;
}

QStringList BaseNode::widgets() const
{
    return m_view ? m_view->embeddedWidgetNames() : QStringList();
}

// --- properties ---------------------------------------------------------------------------

void BaseNode::create_property(const QString& name, const PropertyValue& value, int widget_type,
                               const QString& widget_tooltip, const QString& tab, const QStringList& items,
                               const std::vector<double>& range)
{
    m_model.add_property(name, value, PropertyMeta{widget_type, widget_tooltip, tab, items, range});
}

// Picks one of three routes for a real change: direct for a node outside a graph, part of the
// running change when called from a reaction, otherwise a new command.
void BaseNode::set_property(const QString& name, const PropertyValue& value, bool push_undo)
{
    if (!m_model.has_property(name)) {
        // Unknown names are the model's call (its setter raises, or an adaptation skips them).
        m_model.set_property(name, value);
        return;
    }
    const PropertyValue old = m_model.get_property(name);
    // Ending here for equal values also stops two properties that set each other from looping once
    // they agree.
    if (old == value)
        return;
    // Having a graph pointer is not enough: the node must also be in that graph, or there is
    // nothing to undo against or notify.
    if (!m_graph || !m_graph->contains(this)) {
        applyProperty(name, value);
        return;
    }
    if (m_graph->reactingToProperty()) {
        // A reply to a change being made: part of that change, not an undo step of its own.
        // Standard properties (look, status icon, position) follow the node's state and are
        // not put back by undo.
        PropertyCommand* recorder = m_graph->replyRecorder();
        // If editing "a" makes the node set its custom property "b" from 1 to 2, the recorder gets
        // b's old value 1, so undoing "a" can restore "b" too. This must precede applyProperty,
        // which overwrites the value.
        if (recorder && m_model.is_custom_property(name))
            recorder->addReply(this, name, old);
        applyProperty(name, value);
        // Reports the value read back from the model, which is what was actually stored.
        m_graph->notifyPropertyChanged(this, name, m_model.get_property(name));
        return;
    }
    // Nothing is written here: the command carries both old and new value and does the writing, so
    // first run, undo and redo share one path.
    m_graph->pushCommand(new PropertyCommand(*m_graph, this, name, old, value), push_undo);
}

PropertyValue BaseNode::get_property(const QString& name) const
{
    return m_model.get_property(name);
}

void BaseNode::set_info(const QString& info)
{
    hooks().setInfo(*this, info);
}

QString BaseNode::info() const
{
    return hooks().info(*this);
}

// Storing comes first so that the reaction finds model and view already up to date.
void BaseNode::applyProperty(const QString& name, const PropertyValue& value)
{
    storeProperty(name, value);
    reactToProperty(name);
}

void BaseNode::storeProperty(const QString& name, const PropertyValue& value)
{
    m_model.set_property(name, value);
    // The name is checked again because the model may have skipped an unknown one; the view must
    // not hear of a property that is not there.
    if (m_view && m_model.has_property(name))
        m_view->propertyChanged(name, m_model.get_property(name));
}

// Runs the node's handler between the graph's begin and end calls, which is how set_property
// recognises edits made from inside it as replies.
void BaseNode::reactToProperty(const QString& name)
{
    if (!m_model.has_property(name))
        return; // an adaptation skipped an unknown name
    // A copy, so the handler's value stays the same even if it sets this property again.
    const PropertyValue stored = m_model.get_property(name);
    // Looked up once before the handler runs: even if the handler takes the node out of its graph,
    // the end call reaches the same graph as the begin call.
    NodeGraph* graph = m_graph && m_graph->contains(this) ? m_graph : nullptr;
    if (graph)
        graph->beginPropertyReaction();
    plexora::guarded("BaseNode::onPropertyChanged", [&] { onPropertyChanged(name, stored); });
    if (graph)
        graph->endPropertyReaction();
}

// --- node class hooks ---------------------------------------------------------------------

void BaseNode::onPropertyChanged(const QString&, const PropertyValue&)
{
}

void BaseNode::update_model()
{
    if (m_view)
        m_view->updateModel(m_model);
}

void BaseNode::on_input_connected(Port*, Port*)
{
}

void BaseNode::on_input_disconnected(Port*, Port*)
{
}

// The id is written straight to the model, bypassing set_property, so joining a graph records no
// undo step for it and triggers no reaction.
void BaseNode::attachToGraph(NodeGraph* graph, const QString& id)
{
    m_graph = graph;
    m_model.setPropertyBuiltin(QStringLiteral("id"), id.toStdString());
}

} // namespace nodegraph
