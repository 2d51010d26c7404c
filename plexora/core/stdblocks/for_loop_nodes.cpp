/*
 * Steps through a Python iterator and sends its items downstream one by one, and gathers such
 * items back into a list. ForLoop builds the iterator lazily from its inputs; None in m_iterator
 * means that the next run must build a new one, which is how Reset and a changed iterable take
 * effect. Run One takes one step per click, while Run All loops and pumps Qt events between items,
 * so clicks, deletion and even destruction of the node can happen in mid-run and are checked for
 * after each item. ForLoopCollector appends what arrives and hands out a copy when it is
 * triggered.
 */
#include "core/stdblocks/for_loop_nodes.hpp"

#include "core/badge_icons/badge_icons.hpp"
#include "core/callableblock/autorun_wave.hpp"
#include "core/stdblocks/button_row.hpp"
#include "core/stdblocks/var_node.hpp"

#include "nodegraph/node_graph.hpp"
#include "nodegraph/port.hpp"
#include "nodegraph/progress/graph_work.hpp"
#include "nodegraph/progress/work_progress.hpp"
#include "nodegraph/widgets/node_base_widget.hpp"

#include <QCoreApplication>
#include <QPushButton>
#include <QThread>

#include <algorithm>
#include <limits>

namespace py = pybind11;

namespace plexora::stdblocks {

namespace {

const QString kIterable = QStringLiteral("iterable");
const QString kCurrent = QStringLiteral("current");
const QString kIndex = QStringLiteral("index");
const QString kDone = QStringLiteral("done");
const PushStyle kLoopPush{"", "Error propagating output: "};

const char* const kIterableWarning =
    "Iterable input is connected but its value is None.\n\nProvide a valid iterable from the connected node, "
    "or disconnect this port to iterate with start / end / step.";

// "start" becomes "input_start", the property and widget name of the field beside that port. The
// iterable port gets no such field.
QString textInputOf(const QString& port)
{
    return QStringLiteral("input_") + port;
}

/// The stored value an alias names ("start_index" -> "start", ...), or empty.
QString aliasTarget(const QString& name)
{
    if (name == QLatin1String("start_index"))
        return kStart;
    if (name == QLatin1String("end_index"))
        return kEnd;
    if (name == QLatin1String("step_size"))
        return kStep;
    return {};
}

} // namespace

// --- ForLoop -----------------------------------------------------------------------------------

nodegraph::NodeType ForLoop::nodeType()
{
    return {QStringLiteral("basic.forloop"), QStringLiteral("For Loop"), QStringLiteral("ForLoop")};
}

const QString& ForLoop::description()
{
    static const QString text = QStringLiteral(
        "A FOR-LOOP node that steps through a sequence and sends every item downstream.\n"
        "\n"
        "The sequence is the value on `iterable` when it provides one, otherwise the\n"
        "integer range from `start` to `end` by `step`. Run One sends the next item,\n"
        "Run All sends every item (click again to stop), Reset rewinds. Each item leaves\n"
        "on `current` with its position on `index`; `done` sends True at the end.");
    return text;
}

ForLoop::ForLoop()
    : BuiltinNode(nodeType())
{
    py::gil_scoped_acquire gil;
    for (const QString& port : {kStart, kEnd, kStep, kIterable})
        add_input(port, false, true);
    add_text_input(textInputOf(kStart), QString(), QStringLiteral("0"));
    add_text_input(textInputOf(kEnd), QString(), QStringLiteral("10"));
    add_text_input(textInputOf(kStep), QString(), QStringLiteral("1"));
    for (const QString& port : {kCurrent, kIndex, kDone})
        add_output(port, true, true);
    ButtonSpec runAll("Run All");
    // The label is asked for when the button is made, so a row first drawn during a run shows
    // "Stop" at once.
    runAll.liveText = [this] { return m_runAllText; };
    m_buttonRow = addButtonRow(*this, {{"Run One", runAll, "Reset"}});
    if (m_buttonRow) {
        m_buttonRow->whenMade([this](ButtonRowPanel& row) {
            QObject::connect(row.buttons().at(0), &QPushButton::clicked, context(),
                             [this] { runSlot("ForLoop Run One", [this] { onRunOneClicked(); }); });
            // Queued: the run pumps events, and the node may be destroyed meanwhile. Run from the
            // event queue, the loop then never returns into the press handling of a destroyed
            // button; nor in the middle of a load.
            QObject::connect(row.buttons().at(1), &QPushButton::clicked, context(), [this] {
                nodegraph::GraphWork::soon(context(), [this] {
                    runSlot("ForLoop Run All", [this] { onRunAllClicked(); });
                });
            });
            QObject::connect(row.buttons().at(2), &QPushButton::clicked, context(),
                             [this] { runSlot("ForLoop Reset", [this] { onResetClicked(); }); });
        });
    }
    *m_iterator = py::none();
    *m_currentValue = py::none();
    (*m_inputValues)["start"] = 0;
    (*m_inputValues)["end"] = 10;
    (*m_inputValues)["step"] = 1;
    (*m_inputValues)["iterable"] = py::none();
}

ForLoop::~ForLoop() = default;

// Finds the value an input has now. Connected: what the upstream node recorded, then for
// `iterable` its typed text or current value, then the last value stored here. Not connected: the
// typed text, then the stored value. None therefore means that no source gave anything, and for
// `iterable` it selects the integer range.
py::object ForLoop::inputValue(const QString& portName)
{
    py::gil_scoped_acquire gil;
    const py::str key = pyText(portName);
    nodegraph::Port* port = get_input(portName);
    const std::vector<nodegraph::Port*> peers = port ? port->connected_ports() : std::vector<nodegraph::Port*>{};
    // With several connections on the port, the first peer alone is asked.
    if (!peers.empty()) {
        nodegraph::BaseNode* upstream = peers.front()->node();
        const py::object recorded = callable::recordedValue(upstream, peers.front()->name());
        if (!recorded.is_none())
            return recorded;
        if (portName == kIterable) {
            try {
                // A variable node that has not sent yet still holds its text.
                if (nodegraph::NodeBaseWidget* text = upstream->get_widget(QStringLiteral("var_value"))) {
                    const QString typed = text->get_value().toString().trimmed();
                    if (!typed.isEmpty())
                        return autoConvert(typed);
                }
            } catch (const std::exception&) {
            }
            // Last try for a node that recorded nothing but can compute or hold a value. An
            // exception here counts as no value, and the stored one is used.
            if (auto* current = dynamic_cast<callable::CurrentValue*>(upstream)) {
                try {
                    py::object value = current->getValue();
                    if (!value.is_none())
                        return value;
                } catch (const std::exception&) {
                }
            }
        }
        return m_inputValues->contains(key) ? py::object((*m_inputValues)[key]) : py::object(py::none());
    }
    const QString text = inputText(textInputOf(portName)).trimmed();
    if (!text.isEmpty()) {
        if (portName != kStart && portName != kEnd && portName != kStep)
            return py::str(text.toStdString());
        try {
            // Python's int decides what a number is: "1_000" gives 1000, while "7.5" raises
            // ValueError and falls through to the stored value, for instance 10 for `end`. Other
            // Python errors are passed on.
            return pyBuiltin("int")(py::str(text.toStdString()));
        } catch (py::error_already_set& error) {
            if (!error.matches(PyExc_ValueError))
                throw;
        }
    }
    return m_inputValues->contains(key) ? py::object((*m_inputValues)[key]) : py::object(py::none());
}

// Builds a fresh iterator from the present inputs and rewinds index and completion with it. Bad
// input never leaves m_iterator at None: it is logged and replaced by an iterator over an empty
// tuple, so the run ends at once with `done`.
void ForLoop::initializeIterator()
{
    const py::object iterable = inputValue(kIterable);
    py::object iterator;
    if (!iterable.is_none()) {
        try {
            // Whatever Python can iterate is accepted, so a string is sent character by character.
            // A TypeError is taken to mean that the value is not iterable; other errors go to the
            // caller.
            iterator = pyBuiltin("iter")(iterable);
        } catch (py::error_already_set& error) {
            if (!error.matches(PyExc_TypeError))
                throw;
            log::error("Error: Connected value is not iterable: " + pyTypeName(iterable));
            iterator = pyBuiltin("iter")(py::tuple());
        }
    } else {
        const py::object start = inputValue(kStart);
        const py::object end = inputValue(kEnd);
        const py::object step = inputValue(kStep);
        try {
            // The end is exclusive: 0, 10, 3 gives 0, 3, 6, 9. A step of 0 or a bound that is no
            // integer raises, and the handler turns that into an empty run.
            iterator = pyBuiltin("iter")(pyBuiltin("range")(start, end, step));
        } catch (py::error_already_set& error) {
            if (!error.matches(PyExc_Exception))
                throw;
            log::error("Error creating range: " + errorText(error));
            iterator = pyBuiltin("iter")(py::tuple());
        }
    }
    *m_iterator = iterator;
    m_currentIndex = 0;
    m_complete = false;
    // The upstream value may have come or gone since the last check, so the badge is brought up to
    // date with what this run found.
    refreshIterableWarning();
}

namespace {

/// How many items the iterator will give, when it can tell (Python's length hint), else 0.
int runAllItemsAhead(const py::object& iterator)
{
    // An iterator over range(0, 10, 3) answers 4; a generator cannot tell and gives the default 0.
    // A negative result means the hint raised: the Python error must be cleared, or it would
    // surface in some later, unrelated call.
    const Py_ssize_t hint = PyObject_LengthHint(iterator.ptr(), 0);
    if (hint < 0) {
        PyErr_Clear();
        return 0;
    }
    return static_cast<int>(std::min<Py_ssize_t>(hint, std::numeric_limits<int>::max()));
}

} // namespace

std::optional<py::object> ForLoop::nextItem()
{
    // A null result has two meanings: with a Python error set the iterator failed, and the error
    // is thrown; without one it is exhausted, and nullopt is returned. A non-null item is a new
    // reference, so it is stolen rather than borrowed.
    PyObject* item = PyIter_Next(m_iterator->ptr());
    if (item)
        return py::reinterpret_steal<py::object>(item);
    if (PyErr_Occurred())
        throw py::error_already_set();
    return std::nullopt;
}

// Records the item before pushing it, so a receiver that looks back at this node finds the values
// it is being sent. `current` goes out before `index`. storeDone marks `done` as False in the
// record without sending it; Run One asks for this, Run All does not.
void ForLoop::sendItem(const py::object& item, bool storeDone)
{
    *m_currentValue = item;
    (*m_outputValues)[pyText(kCurrent)] = item;
    (*m_outputValues)[pyText(kIndex)] = m_currentIndex;
    if (storeDone)
        (*m_outputValues)[pyText(kDone)] = false;
    const py::int_ index(m_currentIndex);
    pushToConnected(kCurrent, item, kLoopPush);
    pushToConnected(kIndex, index, kLoopPush);
    // Raised after both pushes: the first item carries index 0, and afterwards the field equals
    // the number of items sent.
    ++m_currentIndex;
}

void ForLoop::sendDone()
{
    // Marks the end for Run One, which then refuses further steps until the iterator is dropped by
    // Reset or a new iterable.
    m_complete = true;
    (*m_outputValues)[pyText(kDone)] = true;
    pushToConnected(kDone, py::bool_(true), kLoopPush);
}

// The end is noticed one click late. With range(0, 2, 1) the first two clicks send 0 and 1, the
// third finds nothing and sends `done`, and the fourth logs that the loop is complete.
void ForLoop::onRunOneClicked()
{
    py::gil_scoped_acquire gil;
    // Built here and not on Reset, so the inputs are read as they stand at the first step.
    if (m_iterator->is_none())
        initializeIterator();
    if (m_complete) {
        log::info("ForLoop '" + name().toStdString() + "' already complete. Use Reset to restart.");
        return;
    }
    if (std::optional<py::object> item = nextItem()) {
        sendItem(*item, true);
        return;
    }
    sendDone();
    log::info("ForLoop '" + name().toStdString() + "' completed after " + std::to_string(m_currentIndex)
                  + " iterations");
}

void ForLoop::onRunAllClicked()
{
    py::gil_scoped_acquire gil;
    // A second click arrives while the running call below is processing events. It must not start
    // a nested loop, so it leaves a request that the outer loop sees before its next item.
    if (m_runningAll) {
        m_stopRequested = true;
        return;
    }
    m_runningAll = true;
    m_stopRequested = false;
    setRunAllText(QStringLiteral("Stop"));
    // Kept as a local, because the node's own fields cannot be read to find out whether the node
    // still exists. The weak pointer expires when the node's m_alive is gone.
    const std::weak_ptr<int> alive = m_alive;
    // Deleting a node on the canvas keeps it for undo rather than destroying it: the run notices
    // that it left its graph.
    nodegraph::NodeGraph* const home = graph() && graph()->contains(this) ? graph() : nullptr;
    long long count = 0;
    try {
        // Run All starts from the beginning even when Run One is halfway through. The inputs are
        // then read once; later changes to start, end or step do not alter this run.
        onResetClicked();
        initializeIterator();
        // A run that takes long shows how many items it has sent, over the canvas.
        const int expected = runAllItemsAhead(*m_iterator);
        nodegraph::WorkProgress progress(home ? home->widget() : nullptr, QStringLiteral("Run All"), expected,
                                         QStringLiteral("items"));
        while (!m_complete && !m_stopRequested) {
            std::optional<py::object> item = nextItem();
            if (!item) {
                // An empty sequence comes straight here, so `done` is sent even when no item was.
                sendDone();
                break;
            }
            {
                // Each item goes through the AutoRun nodes downstream before the next one.
                const callable::AutorunWave::SendScope sending;
                sendItem(*item, false);
            }
            // Called after the scope above has closed and before the next item is taken. What runs
            // downstream may destroy this node, hence the check that follows.
            callable::AutorunWave::runToEnd();
            if (alive.expired())
                return;
            ++count;
            // With an unknown length the total starts at 0 and grows with the count: the first
            // item makes it 1 of 1, the second 2 of 2. The done number thus never passes the
            // total.
            if (count > progress.total())
                progress.setTotal(static_cast<int>(count));  // a sequence that could not tell its length
            progress.setDone(static_cast<int>(count));
            {
                // Without the GIL other Python threads can work during the pause, and event
                // handlers can take it themselves. Handling events is what lets Stop and Reset
                // clicks in. The pause sets a floor on the run time: 1000 items take at least two
                // seconds.
                py::gil_scoped_release release;
                QThread::msleep(2);
                QCoreApplication::processEvents();
            }
            if (alive.expired())
                return; // the node was destroyed while events were processed: touch nothing of it
            // The node still exists here, held for undo, so the loop is left by break and the
            // fields below are restored. When the node was in no graph at the start, home is null
            // and this test does not apply.
            if (home && !home->contains(this))
                break; // deleted from the canvas: the run ends with it, quietly
            // Reset, or a new iterable, has dropped the iterator during the events. PyIter_Next
            // needs a real iterator, so the run has to end before the next round.
            if (m_iterator->is_none()) {
                log::error("ForLoop '" + name().toStdString() + "' was reset while running; run ended after "
                               + std::to_string(count) + " iterations");
                break;
            }
        }
        // The item during which Stop was clicked is included, as count is raised before events are
        // processed.
        if (m_stopRequested)
            log::withArgs(log::Level::Info, "ForLoop '%s' stopped after %s iterations",
                          {py::str(name().toStdString()), py::int_(count)});
    } catch (const std::exception& error) {
        log::error("ForLoop '" + name().toStdString() + "' run failed: " + errorText(error));
    }
    // Reached after the end, a stop, a break or an error. If m_runningAll stayed set, the next
    // click would be taken as a stop request and no run would start.
    m_runningAll = false;
    m_stopRequested = false;
    setRunAllText(QStringLiteral("Run All"));
}

void ForLoop::onResetClicked()
{
    // Forgets position and recorded outputs but pushes nothing, so receivers keep what they last
    // got. It leaves m_runningAll alone: a run in progress finds the iterator gone and finishes by
    // itself.
    py::gil_scoped_acquire gil;
    *m_iterator = py::none();
    m_currentIndex = 0;
    *m_currentValue = py::none();
    m_complete = false;
    *m_outputValues = py::dict();
}

void ForLoop::setRunAllText(const QString& text)
{
    // Stored first, since liveText reads it when the panel is made later. Index 1 is the place of
    // Run All in the row set up by the constructor.
    m_runAllText = text;
    // A row not made yet is made showing the text.
    if (const ButtonRowPanel* panel = m_buttonRow ? m_buttonRow->panel() : nullptr)
        panel->buttons().at(1)->setText(text);
}

QPushButton* ForLoop::makeRunAllButton()
{
    // make() forces the panel into being, where panel() would give null for a row not yet drawn.
    // Without a row the result is null.
    const auto* panel = m_buttonRow ? qobject_cast<ButtonRowPanel*>(m_buttonRow->make()) : nullptr;
    return panel ? panel->buttons().at(1) : nullptr;
}

bool ForLoop::iterablePortConnected() const
{
    const nodegraph::Port* port = get_input(kIterable);
    return port && !port->connected_ports().empty();
}

void ForLoop::refreshIterableWarning()
{
    py::gil_scoped_acquire gil;
    // Both parts are needed: an unconnected iterable is the normal way to ask for the integer
    // range, whereas a connected one giving None would fall back to that range unnoticed.
    m_warning = iterablePortConnected() && inputValue(kIterable).is_none();
    m_warningMessage = m_warning ? std::optional<std::string>(kIterableWarning) : std::nullopt;
    // The flag and message are kept without a view too; the badges alone need one.
    if (nodegraph::NodeItem* item = view()) {
        if (m_warning) {
            badges::setStatusVectorIcon(item, badges::iconStale());
            badges::hidePixmapStatusIcon(item);
        } else {
            badges::hideStatusVectorIcon(item);
        }
    }
}

// Takes a value pushed from upstream, or the default after a disconnect. A new iterable drops the
// iterator, so the next step starts over; a new start, end or step is merely stored and counts
// when an iterator is next built.
void ForLoop::updateInputWidget(const QString& portName, py::object value)
{
    py::gil_scoped_acquire gil;
    (*m_inputValues)[pyText(portName)] = value;
    if (portName == kIterable) {
        *m_iterator = py::none();
        m_complete = false;
        refreshIterableWarning();
    }
    // The field mirrors what arrived (or the default after a disconnect): no edit of the user's,
    // so no undo step of its own.
    if (get_widget(textInputOf(portName)) || (!nodeView() && has_property(textInputOf(portName))))
        showDisplayText(textInputOf(portName), value.is_none() ? QString() : QString::fromStdString(pyStr(value)));
}

void ForLoop::on_input_connected(nodegraph::Port* in, nodegraph::Port* out)
{
    runSlot("ForLoop on_input_connected", [&] {
        if (!in || !out)
            return;
        // Only nodes that record their outputs can be asked for a value at connection time; from
        // others it arrives with their next push.
        if (dynamic_cast<callable::ValueRecord*>(out->node())) {
            const py::object value = callable::recordedValue(out->node(), out->name());
            (*m_inputValues)[pyText(in->name())] = value;
            if (in->name() != kIterable)
                updateInputWidget(in->name(), value);
        }
        // Done for any upstream node, since the old iterator runs over a source that no longer
        // applies. The index is left alone here and rewound by initializeIterator.
        if (in->name() == kIterable) {
            *m_iterator = py::none();
            m_complete = false;
            refreshIterableWarning();
        }
    });
}

void ForLoop::on_input_disconnected(nodegraph::Port* in, nodegraph::Port*)
{
    runSlot("ForLoop on_input_disconnected", [&] {
        if (!in)
            return;
        // The stored value and the field both return to the constructor's default: an `end` fed
        // with 25 goes back to 10, and the next run uses that.
        const QString port = in->name();
        if (port == kStart)
            updateInputWidget(port, py::int_(0));
        else if (port == kEnd)
            updateInputWidget(port, py::int_(10));
        else if (port == kStep)
            updateInputWidget(port, py::int_(1));
        else if (port == kIterable)
            updateInputWidget(port, py::none()); // also discards the iterator over the old value
    });
}

void ForLoop::set_property(const QString& name, const nodegraph::PropertyValue& value, bool push_undo)
{
    const QString target = aliasTarget(name);
    // An alias such as "end_index" writes the stored input value, as an integer when Python can
    // convert it: "12" becomes 12, 2.9 becomes 2, and "abc" is kept as it is. The text field is
    // not changed by this.
    if (!target.isEmpty()) {
        py::gil_scoped_acquire gil;
        const py::object stored = propertyToPython(value);
        try {
            (*m_inputValues)[pyText(target)] = pyBuiltin("int")(stored);
        } catch (const std::exception&) {
            (*m_inputValues)[pyText(target)] = stored;
        }
    }
    try {
        BaseNode::set_property(name, value, push_undo);
    } catch (const std::exception&) {
        // Aliases and "iteration_mode" are no properties of the model.
    }
}

nodegraph::PropertyValue ForLoop::get_property(const QString& name) const
{
    const QString target = aliasTarget(name);
    // Aliases answer from the stored input values and as text, so 10 reads back as "10"; a missing
    // entry gives the default. Other names go to the base class.
    if (target.isEmpty())
        return BaseNode::get_property(name);
    py::gil_scoped_acquire gil;
    const py::str key = pyText(target);
    if (!m_inputValues->contains(key))
        return target == kStart ? "0" : target == kEnd ? "10" : "1";
    return pyStr((*m_inputValues)[key]);
}

// --- ForLoopCollector ------------------------------------------------------------------------

nodegraph::NodeType ForLoopCollector::nodeType()
{
    return {QStringLiteral("basic.forloopcollector"), QStringLiteral("For Loop Collector"),
            QStringLiteral("ForLoopCollector")};
}

const QString& ForLoopCollector::description()
{
    static const QString text = QStringLiteral(
        "Collects every value arriving on `item` into a list.\n"
        "\n"
        "When True arrives on `trigger` (wire it to a For Loop's `done`) or Output Now\n"
        "is pressed, a copy of the list leaves on `result` and the collection starts anew.\n"
        "Clear empties it by hand.");
    return text;
}

ForLoopCollector::ForLoopCollector()
    : BuiltinNode(nodeType())
{
    py::gil_scoped_acquire gil;
    add_input(QStringLiteral("item"), false, true);
    add_input(QStringLiteral("trigger"), false, true);
    add_output(QStringLiteral("result"), true, true);
    if (nodegraph::NodeBaseWidget* clear = add_button(QStringLiteral("clear"), QString(), QStringLiteral("Clear")))
        QObject::connect(clear, &nodegraph::NodeBaseWidget::value_changed, context(),
                         [this] { runSlot("ForLoopCollector Clear", [this] { onClearClicked(); }); });
    if (nodegraph::NodeBaseWidget* output = add_button(QStringLiteral("output"), QString(), QStringLiteral("Output Now")))
        QObject::connect(output, &nodegraph::NodeBaseWidget::value_changed, context(),
                         [this] { runSlot("ForLoopCollector Output Now", [this] { outputCollection(); }); });
    // The field is used as a read-out: updateDisplay overwrites it whenever the collection
    // changes.
    add_text_input(QStringLiteral("display"), QStringLiteral("Count"), QStringLiteral("0 items"));
}

ForLoopCollector::~ForLoopCollector() = default;

void ForLoopCollector::updateInputWidget(const QString& portName, py::object value)
{
    py::gil_scoped_acquire gil;
    if (portName == QLatin1String("trigger")) {
        // Compared by identity, so 1 or a non-empty string does not release the list; the loop's
        // `done` sends a real True.
        if (value.ptr() == Py_True)
            outputCollection();
    } else if (portName == QLatin1String("item")) {
        appendItem(value);
    }
}

void ForLoopCollector::appendItem(const py::object& item)
{
    py::gil_scoped_acquire gil;
    // The list keeps a reference to the object, not a copy, and None is collected like any other
    // item.
    m_collection->append(item);
    updateDisplay();
}

void ForLoopCollector::onClearClicked()
{
    py::gil_scoped_acquire gil;
    // The list object is emptied in place, and the recorded result goes with it, so a cleared
    // collector no longer offers an old list.
    m_collection->attr("clear")();
    *m_outputValues = py::dict();
    updateDisplay();
}

void ForLoopCollector::outputCollection()
{
    py::gil_scoped_acquire gil;
    // A list of its own: clearing the collection leaves what the receivers got.
    const py::list sent = m_collection->attr("copy")();
    (*m_outputValues)["result"] = sent;
    // The push comes before the clearing, which also removes the record just made: `result` is on
    // record only while it is being sent. An empty collection still sends an empty list.
    pushToConnected(QStringLiteral("result"), sent, {"", "Error propagating output: "});
    onClearClicked();
}

void ForLoopCollector::updateDisplay()
{
    // Also reached from window code after a session load (restoreFromSession).
    py::gil_scoped_acquire gil;
    // Shows at most three items, so the text does not grow with the count: none gives "0 items", 1
    // and 2 give "2 items: [1, 2]", and 0 to 4 give "5 items: [0, 1, 2]...".
    const std::size_t count = py::len(*m_collection);
    std::string text = std::to_string(count) + " items";
    if (count > 0 && count <= 3)
        text += ": " + py::repr(*m_collection).cast<std::string>();
    else if (count > 3)
        text += ": " + py::repr((*m_collection)[py::slice(0, 3, 1)]).cast<std::string>() + "...";
    showDisplayText(QStringLiteral("display"), QString::fromStdString(text));
}

void ForLoopCollector::on_input_connected(nodegraph::Port* in, nodegraph::Port* out)
{
    runSlot("ForLoopCollector on_input_connected", [&] {
        // A trigger wired to an output that already stands at True, such as the `done` of a
        // finished loop, releases the list at once. Connecting `item` collects nothing; values
        // count when they are pushed.
        if (in && out && in->name() == QLatin1String("trigger")
            && callable::recordedValue(out->node(), out->name()).ptr() == Py_True)
            outputCollection();
    });
}

} // namespace plexora::stdblocks
