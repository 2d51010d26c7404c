/*
 * Turns key/value rows into a Python dict and pushes it to the nodes connected to the output. A
 * row is an input port, a property and, when the node has a view, a pair widget, all under one
 * name such as "arg_3". An edit in a widget sets the row's property, whose change saves all rows
 * as JSON in "kwargs_entries" and rebuilds the dict. A connected port shows the upstream value in
 * its row and subscribes to later changes. Three flags, m_syncingValueField, m_editingRows and
 * m_restoringEntries, keep the node's own writes from being handled as edits or restores.
 */
#include "core/stdblocks/kwargs_node.hpp"

#include "core/callableblock/widget_alignment.hpp"
#include "core/flag_union/field_text.hpp"
#include "core/stdblocks/kwargs_pair_widget.hpp"

#include "nodegraph/port.hpp"
#include "nodegraph/view_interface.hpp"
#include "nodegraph/view/node_item.hpp"
#include "nodegraph/view/port_item.hpp"

#include <QGraphicsSimpleTextItem>
#include <QScopedValueRollback>
#include <QSet>
#include <QWidget>

#include <algorithm>

namespace py = pybind11;

namespace plexora::stdblocks {

namespace {

const QString kEntries = QStringLiteral("kwargs_entries");
const QString kAdd = QStringLiteral("add_entry");
const QString kRemove = QStringLiteral("remove_entry");
const QString kRowPrefix = QStringLiteral("arg_");

/// The n of "arg_<n>", or 0.
int rowNumber(const QString& name)
{
    bool ok = false;
    // Takes the part between the first and second underscore: "arg_12" gives 12, while "arg_x"
    // fails to convert and gives 0.
    const int number = name.section(QLatin1Char('_'), 1, 1).toInt(&ok);
    return ok ? number : 0;
}

/// Holds a node's layout while it lives (see NodeView::holdLayout).
class LayoutHold {
public:
    // A null view is accepted and makes the hold do nothing. Copying is deleted because a copy's
    // destructor would release the hold a second time.
    explicit LayoutHold(nodegraph::NodeView* view)
        : m_view(view)
    {
        if (m_view)
            m_view->holdLayout(true);
    }
    ~LayoutHold()
    {
        if (m_view)
            m_view->holdLayout(false);
    }
    LayoutHold(const LayoutHold&) = delete;
    LayoutHold& operator=(const LayoutHold&) = delete;

private:
    nodegraph::NodeView* m_view;
};

} // namespace

py::object parseKwargsValueText(const QString& text)
{
    py::gil_scoped_acquire gil;
    return fieldtext::readKeywordValueText(text.toStdString());
}

// None becomes an empty text and a string is shown without quotes, while other values appear as
// their repr, so a list reads as [1, 2].
QString formatKwargsValueForDisplay(const py::handle& value)
{
    py::gil_scoped_acquire gil;
    if (value.is_none())
        return {};
    if (py::isinstance<py::str>(value))
        return QString::fromStdString(value.cast<std::string>());
    try {
        return QString::fromStdString(py::repr(value).cast<std::string>());
    } catch (py::error_already_set& error) {
        // Errors outside Exception, such as KeyboardInterrupt, are passed on. An ordinary failure
        // of repr falls back to the other text form below.
        if (!error.matches(PyExc_Exception))
            throw;
        return QString::fromStdString(pyStr(value));
    }
}

nodegraph::NodeType Kwargs::nodeType()
{
    return {QStringLiteral("basic.kwargs"), QStringLiteral("Kwargs"), QStringLiteral("Kwargs")};
}

const QString& Kwargs::description()
{
    static const QString text = QStringLiteral(
        "Builds a dictionary of keyword arguments from key = value rows.\n"
        "\n"
        "Connect `out` to a function node's `**kwargs`. Add appends a row, Remove\n"
        "drops the last one. A row's value is its typed text as a Python literal, or the\n"
        "value arriving on the row's port while one is connected.");
    return text;
}

// m_self is a shared cell holding this node's address. Subscribed callbacks keep only a weak
// reference to it, and the destructor sets it to null, so a late callback can tell that the node
// is gone. With no rows yet, the output starts as None.
Kwargs::Kwargs()
    : BuiltinNode(nodeType())
    , m_self(std::make_shared<Kwargs*>(this))
{
    py::gil_scoped_acquire gil;
    set_port_deletion_allowed(true);
    (*m_outputValues)[pyText(kOut)] = py::none();
    add_output(kOut, true, true);
    // All rows are saved together in this property as JSON text, which starts as an empty list.
    create_property(kEntries, "[]");
    if (nodegraph::NodeBaseWidget* add = add_button(kAdd, QString(), QStringLiteral("Add")))
        QObject::connect(add, &nodegraph::NodeBaseWidget::value_changed, context(),
                         [this] { runSlot("Kwargs Add", [this] { onAddClicked(); }); });
    if (nodegraph::NodeBaseWidget* remove = add_button(kRemove, QString(), QStringLiteral("Remove")))
        QObject::connect(remove, &nodegraph::NodeBaseWidget::value_changed, context(),
                         [this] { runSlot("Kwargs Remove", [this] { onRemoveClicked(); }); });
    updateRemoveButtonVisibility();
}

// The cell is cleared first, so a callback that fires during the teardown finds no node. The loop
// ends because unsubscribeUpstream erases its entry before it calls the source, even if that call
// fails.
Kwargs::~Kwargs()
{
    *m_self = nullptr;
    py::gil_scoped_acquire gil;
    // A value source never keeps a callback of a node that is gone.
    while (!m_subscriptions.empty())
        unsubscribeUpstream(m_subscriptions.back().port);
}

// Gives null without a view or for a widget of another kind. Callers then fall back to the row's
// property or skip the widget step.
KwargsPairWidget* Kwargs::rowWidget(const QString& row) const
{
    return dynamic_cast<KwargsPairWidget*>(get_widget(row));
}

// --- rows --------------------------------------------------------------------------------------

void Kwargs::onAddClicked()
{
    // Null texts ask addEntry for its defaults, so the row numbered 3 starts as key3 and value3.
    // Saving comes after the row exists, since persistEntries reads the rows back.
    py::gil_scoped_acquire gil;
    addEntry({}, {});
    rowsChanged();
    persistEntries();
    updateOutputDict();
}

void Kwargs::onRemoveClicked()
{
    py::gil_scoped_acquire gil;
    // The button leaves one row in place; restoring a saved empty list can still take out the last
    // one.
    if (m_rows.size() < 2)
        return;
    removeLastEntry();
    rowsChanged();
    persistEntries();
    updateOutputDict();
}

void Kwargs::rowsChanged()
{
    reorderWidgets();
    updateRemoveButtonVisibility();
    refreshNodeView();
}

QString Kwargs::addEntry(const QString& keyText, const QString& valueText, const QString& adoptedName)
{
    int number = 0;
    QString name;
    if (adoptedName.isEmpty()) {
        // Removing a row does not lower the count, so after arg_3 is removed the next Add makes
        // arg_4 and not a second arg_3.
        number = ++m_entryCount;
        name = kRowPrefix + QString::number(number);
    } else {
        // A row loaded with its saved name keeps it, so the pipes saved with it come back.
        name = adoptedName;
        number = rowNumber(name);
        // Raises the count to the adopted number, so that after arg_7 is loaded the next new row
        // is arg_8 and cannot clash with it.
        m_entryCount = std::max(m_entryCount, number);
    }
    // Null and empty differ here: a null text takes the default, while an empty one is kept as an
    // empty key or value.
    const QString key = keyText.isNull() ? QStringLiteral("key%1").arg(number) : keyText;
    const QString value = valueText.isNull() ? QStringLiteral("value%1").arg(number) : valueText;
    // A port restored with the session is reused, along with its pipes.
    if (!get_input(name))
        add_input(name, false, true);
    setPortLabel(name);
    KwargsPairWidget* widget = nullptr;
    if (nodegraph::NodeItem* item = view()) {
        widget = new KwargsPairWidget(item, name, key, value);
        item->add_widget(widget);
        // An edit of the row is an edit of its property (onPropertyChanged reacts).
        QObject::connect(widget, &nodegraph::NodeBaseWidget::value_changed, context(),
                         [this](const QString& row, const QVariant& value) {
                             runSlot("Kwargs row edited", [&] {
                                 // Changes made while an upstream value is being shown are not
                                 // user edits. The row joins m_rows only at the end of addEntry,
                                 // so a signal sent during its setup is ignored too.
                                 if (!m_syncingValueField && m_rows.contains(row))
                                     set_property(row, nodegraph::fromQString(value.toString()));
                             });
                         });
    }
    // The widget's own form of the pair is preferred, so that the property matches what the widget
    // will report later. Without a view the same kind of text is put together here.
    const QString pair = widget ? widget->get_value().toString() : key.trimmed() + KwargsPairWidget::kSeparator + value;
    try {
        if (has_property(name))
            model().setPropertyBuiltin(name, nodegraph::fromQString(pair));
        else
            create_property(name, nodegraph::fromQString(pair));
    } catch (const std::exception&) {
        // The row works without its property.
    }
    // m_rows and m_rowIndex run in parallel and must grow and shrink together. From here on,
    // onPropertyChanged treats changes of this name as edits.
    m_rows.append(name);
    m_rowIndex.push_back(number);
    return name;
}

void Kwargs::removeLastEntry()
{
    if (m_rows.isEmpty())
        return;
    // The row leaves both lists before its port is disconnected, so an update set off by the
    // disconnect builds the dict without it. The port and the widget are removed in separate try
    // blocks, so a failure with the first does not keep the second.
    const QString name = m_rows.takeLast();
    m_rowIndex.pop_back();
    unsubscribeUpstream(name);
    try {
        if (nodegraph::Port* port = get_input(name)) {
            disconnectAllWithoutUndo(*port);
            delete_input(name);
        }
    } catch (const std::exception& error) {
        log::withArgs(log::Level::Warning, "Kwargs node: Error removing port %s: %s",
                      {pyText(name), errorObject(error)});
    }
    // PyDict_DelItem on a missing key would leave a Python KeyError pending, hence the check.
    if (m_inputValues->contains(pyText(name)))
        PyDict_DelItem(m_inputValues->ptr(), pyText(name).ptr());
    try {
        if (nodegraph::NodeView* nodeViewOf = nodeView())
            nodeViewOf->removeEmbeddedWidget(name);
        model().remove_property(name);
    } catch (const std::exception& error) {
        log::withArgs(log::Level::Error, "Kwargs node: Error removing widget %s: %s",
                      {pyText(name), errorObject(error)});
    }
}

void Kwargs::setPortLabel(const QString& portName)
{
    try {
        nodegraph::Port* port = get_input(portName);
        nodegraph::NodeItem* item = view();
        if (!port || !item || !port->view())
            return;
        // Only the drawn text is blanked. The port keeps its name, by which its row, property and
        // subscription are found.
        if (QGraphicsSimpleTextItem* label = item->labelOf(port->view()))
            label->setText(QStringLiteral(" "));
    } catch (const std::exception& error) {
        log::withArgs(log::Level::Debug, "Kwargs node: Could not set port label: %s", {errorObject(error)});
    }
}

void Kwargs::updateRemoveButtonVisibility()
{
    nodegraph::NodeBaseWidget* remove = get_widget(kRemove);
    if (!remove)
        return;
    // Matches the check in onRemoveClicked: with one row the button is hidden, with two it is
    // shown.
    const bool visible = m_rows.size() > 1;
    // Marked, so that the canvas does not show it again when the node comes back from far out.
    remove->setForceHidden(!visible);
    remove->setVisible(visible);
    // A button not made yet is made shown: the widget's own visibility holds.
    if (QWidget* inner = remove->get_custom_widget())
        inner->setVisible(visible);
    if (nodegraph::NodeItem* item = view())
        item->draw_node();
}

void Kwargs::reorderWidgets()
{
    nodegraph::NodeItem* item = view();
    if (!item)
        return;
    QStringList others;
    QStringList rows;
    QStringList buttons;
    for (const auto& entry : item->widgets()) {
        if (entry.first.startsWith(kRowPrefix))
            rows << entry.first;
        else if (entry.first == kAdd || entry.first == kRemove)
            buttons << entry.first;
        else
            others << entry.first;
    }
    // Sorts by number, since text order would put arg_10 before arg_2.
    std::stable_sort(rows.begin(), rows.end(), [](const QString& a, const QString& b) { return rowNumber(a) < rowNumber(b); });
    std::stable_sort(buttons.begin(), buttons.end(), [](const QString& a, const QString& b) { return a == kAdd && b != kAdd; });
    // Other widgets come first, then the rows, then Add and Remove, so a new row appears above the
    // buttons.
    item->set_widget_order(others + rows + buttons);
    item->draw_node();
}

void Kwargs::refreshNodeView()
{
    nodegraph::NodeItem* item = view();
    if (!item)
        return;
    item->draw_node();
    for (const QString& row : m_rows)
        setPortLabel(row);
    callable::installPortWidgetAlignment(item);
}

// Copies the rows' widget texts into their properties in one go. The raised m_editingRows makes
// onPropertyChanged skip these writes, so five rows cost one save and one push instead of five of
// each.
void Kwargs::onPairChanged()
{
    if (m_syncingValueField)
        return;
    py::gil_scoped_acquire gil;
    {
        // The rollback restores the flag when the block ends, also when an exception leaves it.
        const QScopedValueRollback<bool> batch(m_editingRows, true);
        for (const QString& row : m_rows) {
            if (KwargsPairWidget* widget = rowWidget(row)) {
                try {
                    set_property(row, nodegraph::fromQString(widget->get_value().toString()));
                } catch (const std::exception&) {
                }
            }
        }
    }
    persistEntries();
    updateOutputDict();
}

void Kwargs::onPropertyChanged(const QString& name, const nodegraph::PropertyValue& value)
{
    if (name == kEntries) {
        // The node's own save in persistEntries raises this flag. Other changes of the property
        // rebuild the rows from its new value.
        if (!m_restoringEntries)
            runSlot("Kwargs restore", [&] { restoreEntries(value); });
        return;
    }
    // Skips writes that belong to a running sync or batch, whose caller saves or updates the
    // output itself, and properties that are not rows.
    if (m_syncingValueField || m_editingRows || !m_rows.contains(name))
        return;
    runSlot("Kwargs row edited", [&] {
        // The row's editors show the new text ("key=value" is accepted); the property keeps the
        // row's own form of it.
        if (KwargsPairWidget* widget = rowWidget(name))
            model().setPropertyBuiltin(name, nodegraph::fromQString(widget->get_value().toString()));
        persistEntries();
        updateOutputDict();
    });
}

// Writes the rows in order as JSON such as [{"key": "a", "value": "1"}]. Values are saved as their
// typed text, not as parsed objects. It creates Python objects, so the GIL must be held on entry.
void Kwargs::persistEntries()
{
    py::list rows;
    for (int i = 0; i < m_rows.size(); ++i) {
        py::dict entry;
        if (KwargsPairWidget* widget = rowWidget(m_rows[i])) {
            entry["key"] = widget->get_key().toStdString();
            entry["value"] = widget->get_value_text().toStdString();
        } else if (const nodegraph::PropertyValue pair = get_property(m_rows[i]); pair.is_string()) {
            // Without views the row's property holds its texts.
            const QString text = nodegraph::textFromUtf8(pair.get<std::string>());
            entry["key"] = text.section(KwargsPairWidget::kSeparator, 0, 0).trimmed().toStdString();
            // Takes everything after the first separator, so a value that contains the separator
            // itself stays whole.
            entry["value"] = text.section(KwargsPairWidget::kSeparator, 1).toStdString();
        } else {
            // With neither a widget nor a text property, the row is saved with the defaults that
            // belong to its number.
            entry["key"] = QStringLiteral("key%1").arg(m_rowIndex[i]).toStdString();
            entry["value"] = QStringLiteral("value%1").arg(m_rowIndex[i]).toStdString();
        }
        rows.append(entry);
    }
    const std::string text = py::str(py::module_::import("json").attr("dumps")(rows)).cast<std::string>();
    // While the flag is up, onPropertyChanged does not take this write for a restore, which would
    // rebuild the rows from the list they have just produced. It is lowered on failure as well, or
    // later restores would be ignored.
    m_restoringEntries = true;
    try {
        model().setPropertyBuiltin(kEntries, text);
    } catch (...) {
        m_restoringEntries = false;
        throw;
    }
    m_restoringEntries = false;
}

// Brings the rows in line with a saved list, given as JSON text or as a ready list. Text that does
// not parse counts as an empty list, as do null and empty values, and leads to no rows. A value
// that is no list leaves the rows as they are.
void Kwargs::restoreEntries(const nodegraph::PropertyValue& raw)
{
    nodegraph::PropertyValue list = nodegraph::PropertyValue::array();
    if (raw.is_string()) {
        list = nodegraph::PropertyValue::parse(raw.get<std::string>(), nullptr, false);
        if (list.is_discarded())
            list = nodegraph::PropertyValue::array();
    } else if (!raw.empty() && !raw.is_null()) {
        list = raw;
    }
    if (!list.is_array())
        return;
    // One element that is not an object rejects the whole list, and this is checked before a row
    // is touched.
    if (std::any_of(list.begin(), list.end(), [](const nodegraph::PropertyValue& element) { return !element.is_object(); })) {
        log::warning("Kwargs node: Ignoring saved rows that are not key/value mappings: " + list.dump());
        return;
    }
    // A missing member gives the fallback, a string is taken as it is, and another type is turned
    // into text through Python, so a saved number 5 reads as "5".
    auto text = [](const nodegraph::PropertyValue& element, const char* member, const QString& fallback) {
        auto found = element.find(member);
        if (found == element.end())
            return fallback;
        if (found->is_string())
            return nodegraph::textFromUtf8(found->get<std::string>());
        return QString::fromStdString(pyStr(propertyToPython(*found)));
    };
    const int existing = static_cast<int>(m_rows.size());
    const int wanted = static_cast<int>(list.size());
    // The node is laid out, and its rows ordered and labelled, once for all rows.
    const LayoutHold hold(nodeView());
    // With five rows and three saved, the last two go and the first three get the saved texts. The
    // remaining rows keep their names and ports, and so their pipes.
    if (wanted <= existing) {
        // Fewer rows (an undone Add, or rows taken out by hand) drop the last ones.
        while (m_rows.size() > wanted)
            removeLastEntry();
        for (int i = 0; i < wanted; ++i) {
            const QString pair = text(list[i], "key", {}) + KwargsPairWidget::kSeparator + text(list[i], "value", {});
            if (KwargsPairWidget* widget = rowWidget(m_rows[i]))
                widget->set_value(pair);
            model().setPropertyBuiltin(m_rows[i], nodegraph::fromQString(pair));
        }
    } else if (wanted > existing) {
        // Row ports restored with the session, in their saved order, give the rows their names.
        QStringList adopted;
        // Only ports that do not belong to a row yet can be adopted.
        const QSet<QString> rows(m_rows.cbegin(), m_rows.cend());
        for (const auto& [name, port] : inputs()) {
            if (name.startsWith(kRowPrefix) && !rows.contains(name))
                adopted << name;
        }
        while (m_rows.size() < wanted) {
            const int at = static_cast<int>(m_rows.size());
            const QString position = QString::number(at + 1);
            // With two rows present, four wanted and one spare port arg_5, the third row takes
            // arg_5. The fourth gets an empty name, for which addEntry makes a new one.
            const QString name = at - existing < adopted.size() ? adopted[at - existing] : QString();
            addEntry(text(list[at], "key", QStringLiteral("key") + position),
                     text(list[at], "value", QStringLiteral("value") + position), name);
        }
    }
    // Nothing is saved here, since the property being restored already holds the list.
    rowsChanged();
    updateOutputDict();
}

// --- values ------------------------------------------------------------------------------------

void Kwargs::syncEntryValueField(const QString& portName, const py::object& value)
{
    // Without a widget there is no text to show, and the caller still stores the value and updates
    // the output.
    KwargsPairWidget* widget = rowWidget(portName);
    if (!widget)
        return;
    const QString shown = formatKwargsValueForDisplay(value);
    // The widget and property writes below would otherwise look like user edits and rebuild the
    // output each time. Callers do that once, after this returns.
    m_syncingValueField = true;
    try {
        widget->set_value_text(shown);
        // The field is locked while the value comes from a pipe; on_input_disconnected unlocks it.
        widget->set_value_enabled(false);
        try {
            model().setPropertyBuiltin(portName, nodegraph::fromQString(widget->get_value().toString()));
        } catch (const std::exception&) {
        }
        // The shown text is saved with the rows, so a saved row also carries the last value that
        // arrived.
        persistEntries();
    } catch (...) {
        m_syncingValueField = false;
        throw;
    }
    m_syncingValueField = false;
}

void Kwargs::on_input_connected(nodegraph::Port* in, nodegraph::Port* out)
{
    runSlot("Kwargs on_input_connected", [&] {
        if (!in || !out)
            return;
        const QString port = in->name();
        nodegraph::BaseNode* upstream = out->node();
        py::object value = py::none();
        try {
            // A ValueRecord is asked first, because it can answer for the very output that was
            // connected, while a CurrentValue has a single value. A node that is neither, or a
            // read that fails, leaves None, shown as an empty field.
            if (dynamic_cast<callable::ValueRecord*>(upstream))
                value = callable::recordedValue(upstream, out->name());
            else if (auto* current = dynamic_cast<callable::CurrentValue*>(upstream))
                value = current->getValue();
        } catch (const std::exception& error) {
            log::withArgs(log::Level::Debug, "Kwargs node: Could not read connected value: %s", {errorObject(error)});
        }
        (*m_inputValues)[pyText(port)] = value;
        syncEntryValueField(port, value);
        subscribeUpstream(port, upstream);
        updateOutputDict();
    });
}

void Kwargs::on_input_disconnected(nodegraph::Port* in, nodegraph::Port*)
{
    runSlot("Kwargs on_input_disconnected", [&] {
        if (!in)
            return;
        const QString port = in->name();
        // Drops the value that came through the pipe. updateOutputDict below stores whatever the
        // row yields now.
        if (m_inputValues->contains(pyText(port)))
            PyDict_DelItem(m_inputValues->ptr(), pyText(port).ptr());
        unsubscribeUpstream(port);
        if (KwargsPairWidget* widget = rowWidget(port))
            widget->set_value_enabled(true);
        updateOutputDict();
    });
}

void Kwargs::subscribeUpstream(const QString& portName, nodegraph::BaseNode* upstream)
{
    auto* source = dynamic_cast<callable::ValueSource*>(upstream);
    // An upstream node without change callbacks is no error; its value is still read whenever the
    // dict is built, if it offers one.
    if (!source)
        return;
    // Keeps at most one subscription for each port, which the lookup by port name relies on.
    unsubscribeUpstream(portName);
    // The source may keep the callback longer than this node lives, so it captures the weak cell
    // and not the node itself.
    const std::weak_ptr<Kwargs*> self = m_self;
    py::cpp_function callback([self, portName](py::object newValue) {
        const std::shared_ptr<Kwargs*> node = self.lock();
        // The lock fails once the cell is gone, and the inner pointer is null once the destructor
        // has begun.
        if (!node || !*node)
            return;
        // A failure in this node is not passed back into the source that announced the value.
        try {
            (*(*node)->m_inputValues)[pyText(portName)] = newValue;
            (*node)->syncEntryValueField(portName, newValue);
            (*node)->updateOutputDict();
        } catch (const std::exception&) {
        }
    });
    try {
        // The subscription is recorded only after the source has accepted the callback, so a
        // failed call leaves no entry behind. The same callback object is kept, because it is
        // handed back to the source for removal.
        source->addValueChangeCallback(callback);
        auto held = std::make_shared<Held<>>();
        **held = callback;
        m_subscriptions.push_back({portName, source, source->sourceLifetime(), held});
    } catch (const std::exception& error) {
        log::withArgs(log::Level::Debug, "Kwargs node: Could not subscribe upstream: %s", {errorObject(error)});
    }
}

void Kwargs::unsubscribeUpstream(const QString& portName)
{
    auto it = std::find_if(m_subscriptions.begin(), m_subscriptions.end(),
                           [&](const Subscription& s) { return s.port == portName; });
    if (it == m_subscriptions.end())
        return;
    // Works on a copy, since erasing makes the iterator invalid. The entry is gone before the
    // source is called, so a failing call cannot leave it in the list.
    const Subscription subscription = *it;
    m_subscriptions.erase(it);
    try {
        // The source is held as a plain pointer, which may be used only while its lifetime token
        // has not expired.
        if (!subscription.sourceAlive.expired())
            subscription.source->removeValueChangeCallback(**subscription.callback);
    } catch (const std::exception&) {
    }
}

void Kwargs::updateInputWidget(const QString& portName, py::object value)
{
    // Values for names that are not rows, or no longer are, get dropped.
    if (!m_rows.contains(portName))
        return;
    py::gil_scoped_acquire gil;
    (*m_inputValues)[pyText(portName)] = value;
    syncEntryValueField(portName, value);
    updateOutputDict();
}

// A blank key falls back to the row's number, not its position: if arg_4 stands second, its key is
// key4.
QString Kwargs::entryKey(const QString& row, int index) const
{
    if (KwargsPairWidget* widget = rowWidget(row)) {
        if (!widget->get_key().isEmpty())
            return widget->get_key();
    } else if (!nodeView()) {
        // Without a view the property is the only holder of the row's texts.
        const QString pair = nodegraph::textFromUtf8(get_property(row).get<std::string>());
        const QString key = pair.section(KwargsPairWidget::kSeparator, 0, 0).trimmed();
        if (!key.isEmpty())
            return key;
    }
    return QStringLiteral("key%1").arg(index);
}

// A readable upstream value goes before the typed text. The text is then taken from the widget, or
// from the property when there is no view, and the last stored input value is used only if neither
// applies.
py::object Kwargs::entryValue(const QString& row) const
{
    if (nodegraph::Port* port = get_input(row)) {
        const std::vector<nodegraph::Port*> peers = port->connected_ports();
        if (!peers.empty()) {
            // Only the first connected port is looked at.
            nodegraph::BaseNode* upstream = peers.front()->node();
            if (dynamic_cast<callable::ValueRecord*>(upstream))
                return callable::recordedValue(upstream, peers.front()->name());
            if (auto* current = dynamic_cast<callable::CurrentValue*>(upstream))
                return current->getValue();
        }
    }
    if (KwargsPairWidget* widget = rowWidget(row))
        return parseKwargsValueText(widget->get_value_text());
    if (!nodeView() && has_property(row))
        return parseKwargsValueText(nodegraph::textFromUtf8(get_property(row).get<std::string>()).section(KwargsPairWidget::kSeparator, 1));
    return m_inputValues->contains(pyText(row)) ? py::object((*m_inputValues)[pyText(row)]) : py::object(py::none());
}

void Kwargs::updateOutputDict()
{
    py::gil_scoped_acquire gil;
    // No rows give None and not an empty dict, the same as the output of a new node.
    if (m_rows.isEmpty()) {
        (*m_outputValues)[pyText(kOut)] = py::none();
        pushToConnected(kOut, py::none(), {"", "Error propagating output from Kwargs node: %s", false});
        return;
    }
    // A new dict is made on each call, so one that was pushed earlier is not altered by later
    // edits.
    py::dict result;
    for (int i = 0; i < m_rows.size(); ++i) {
        // The number passed along is the one in the row's name, which can differ from its place in
        // the loop.
        const py::str key = pyText(entryKey(m_rows[i], m_rowIndex[static_cast<std::size_t>(i)]));
        const py::object value = entryValue(m_rows[i]);
        (*m_inputValues)[pyText(m_rows[i])] = value;
        result[key] = value; // a repeated key keeps its first place and takes the later value
    }
    (*m_outputValues)[pyText(kOut)] = result;
    // The dict is stored in m_outputValues before it is pushed, so the stored output is already
    // current while receivers react.
    pushToConnected(kOut, result, {"", "Error propagating output from Kwargs node: %s", false});
    log::withArgs(log::Level::Info, "Kwargs node: Built dict with keys %s", {py::list(result.attr("keys")())});
}

} // namespace plexora::stdblocks
