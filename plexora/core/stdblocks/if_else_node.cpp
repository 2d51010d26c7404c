/*
 * Evaluates Python conditions on the connected value "x" and sends True on the output of the first
 * one that holds, or on the last output, the else, when none does. New values, edited conditions
 * and added or removed ones go through maybeAutoEvaluate to autoEvaluate, which hands its flags to
 * writeBranchOutputs to record and push. Conditions are numbered from 1 and outputs from 0, both
 * derived from m_statementCount. m_restoring holds back evaluation while a session is restored,
 * and m_syncingPair keeps a count being passed to the paired node from coming back.
 */
#include "core/stdblocks/if_else_node.hpp"

#include "core/stdblocks/branch_ports.hpp"

#include "nodegraph/port.hpp"
#include "nodegraph/view/node_item.hpp"
#include "nodegraph/widgets/node_base_widget.hpp"


#include <algorithm>
#include <stdexcept>
#include <string>

namespace py = pybind11;

namespace plexora::stdblocks {

namespace {

const QString kInput = QStringLiteral("x");
const QString kStatementPrefix = QStringLiteral("statement_");
const QString kLegacyOut = QStringLiteral("out");
const PushStyle kIfElsePush{"", "Error propagating output: %s"};

QString statementName(int index)
{
    return kStatementPrefix + QString::number(index);
}

/// Sort key of a statement widget: the number after the first "_", 0 when it is none.
int statementKey(const QString& name)
{
    bool ok = false;
    const int number = name.section(QLatin1Char('_'), 1, 1).toInt(&ok);
    return ok ? number : 0;
}

} // namespace

nodegraph::NodeType IfElse::nodeType()
{
    return {QStringLiteral("basic.ifelse"), QStringLiteral("If-Else"), QStringLiteral("IfElse")};
}

const QString& IfElse::description()
{
    static const QString text = QStringLiteral(
        "An IF-ELSE control flow node with one output port per branch.\n"
        "\n"
        "Default: one condition \u2192 two outputs (`branch 0` if-true, `branch 1` else).\n"
        "Add/Remove grow or shrink both the condition list and the matching ports\n"
        "(port count is always conditions + 1). Each port outputs True/False.");
    return text;
}

IfElse::IfElse()
    : BuiltinNode(nodeType())
{
    py::gil_scoped_acquire gil;
    set_info(QStringLiteral("This is the if-else control flow node."));
    set_port_deletion_allowed(true);
    add_input(kInput, false, true);
    *m_inputValue = py::none();
    create_property(PairedNodeProperty, nodegraph::fromQString(QString()));
    addStatementWidget(false);
    syncBranchOutputPorts();
    m_row.emplace(*this, context(), QStringLiteral("If-Else"),
                  BranchRow::Actions{[this] { onAddStatementClicked(); }, [this] { onRemoveStatementClicked(); },
                                     [this] { autoEvaluate(); }});
    reorderWidgets();
}

IfElse::~IfElse() = default;

QPushButton* IfElse::makeAutoRunButton()
{
    return m_row ? m_row->makeAutoRunButton() : nullptr;
}

// Reacts to condition texts and ignores other properties. A restore sets the texts one after
// another, and evaluating in between would work on a half-loaded list.
void IfElse::onPropertyChanged(const QString& name, const nodegraph::PropertyValue&)
{
    if (!m_restoring && m_statementWidgets.contains(name))
        runSlot("If-Else statement", [this] { maybeAutoEvaluate(); });
}

// --- statements and branch outputs -------------------------------------------------------------

void IfElse::addStatementWidget(bool syncPorts)
{
    // The first condition is "statement_1". Later ones start as "True" and so catch what earlier
    // ones let through: for x = -1, "x > 0" fails, "True" selects the second output and the else
    // stays False.
    const int index = ++m_statementCount;
    const QString name = statementName(index);
    m_statementWidgets.append(name);
    add_text_input(name, QString(), index == 1 ? QStringLiteral("x > 0") : QStringLiteral("True"));
    // The constructor and restoreFromSession pass false and bring the outputs in line themselves
    // afterwards.
    if (syncPorts)
        syncBranchOutputPorts();
    reorderWidgets();
    if (!m_restoring)
        maybeAutoEvaluate();
}

// Returns the branch outputs in numeric order, 10 after 2, because writeBranchOutputs pairs them
// with the flags by position. Names that parse to an index but do not begin with "branch" are left
// out.
QStringList IfElse::existingBranchPorts() const
{
    std::vector<std::pair<long long, QString>> branches;
    for (const auto& [name, port] : outputs()) {
        const std::optional<long long> index = parseBranchPortIndex(name);
        if (index && name.toLower().startsWith(QLatin1String("branch")))
            branches.emplace_back(*index, name);
    }
    std::sort(branches.begin(), branches.end());
    QStringList names;
    for (const auto& branch : branches)
        names.append(branch.second);
    return names;
}

// Deletes one output with its pipes and recorded value. A failure is logged rather than thrown, so
// the calling sync goes on with the other ports.
void IfElse::deleteOutputPort(const QString& portName)
{
    nodegraph::Port* port = get_output(portName);
    if (!port)
        return;
    try {
        // Not undoable: the port the pipes would come back to is about to go.
        disconnectAllWithoutUndo(*port);
        delete_output(portName);
    } catch (const std::exception& error) {
        log::withArgs(log::Level::Warning, "If-Else: could not delete output '%s': %s",
                      {pyText(portName), errorObject(error)});
    }
    // The output's last value goes with the output, not before it.
    if (!get_output(portName) && m_outputValues->contains(pyText(portName)))
        PyDict_DelItem(m_outputValues->ptr(), pyText(portName).ptr());
}

// Makes the outputs match the conditions: 2 conditions want the branch names 0, 1 and 2. Ports
// already named right are left alone, which keeps their connections.
void IfElse::syncBranchOutputPorts()
{
    QStringList wanted;
    for (int index = 0; index <= m_statementCount; ++index)
        wanted.append(branchPortName(index));
    for (const auto& [name, port] : outputs()) {
        if (wanted.contains(name))
            continue;
        if (name == kLegacyOut && !port->connections().empty())
            continue; // an older single output that is still wired stays
        deleteOutputPort(name);
    }
    for (const QString& name : wanted) {
        if (!get_output(name))
            add_output(name, true, true);
    }
    if (nodegraph::NodeItem* item = view())
        item->draw_node();
}

void IfElse::reorderWidgets()
{
    nodegraph::NodeItem* item = view();
    if (!item)
        return;
    QStringList others;
    QStringList statements;
    QStringList buttons;
    for (const auto& entry : item->widgets()) {
        if (entry.first.startsWith(kStatementPrefix))
            statements.append(entry.first);
        else if (entry.first == QLatin1String("button_row"))
            buttons.append(entry.first);
        else
            others.append(entry.first);
    }
    // Sorted by number, since by text "statement_10" would come before "statement_2".
    std::stable_sort(statements.begin(), statements.end(),
                     [](const QString& a, const QString& b) { return statementKey(a) < statementKey(b); });
    item->set_widget_order(others + statements + buttons);
    item->draw_node();
}

void IfElse::onAddStatementClicked()
{
    addStatementWidget(true);
    afterBranchStructureChanged();
}

void IfElse::onRemoveStatementClicked()
{
    if (removeLastStatement())
        afterBranchStructureChanged();
}

// Drops the highest-numbered condition, so no gap appears in the numbering. On false, callers skip
// the partner update or stop their loop.
bool IfElse::removeLastStatement()
{
    if (m_statementCount <= 1) {
        log::warning("Cannot remove: At least one statement must remain");
        return false;
    }
    const QString name = statementName(m_statementCount);
    try {
        if (nodegraph::NodeView* nodeViewOf = nodeView())
            nodeViewOf->removeEmbeddedWidget(name);
        model().remove_property(name);
        m_statementWidgets.removeAll(name);
        // Has to drop before syncBranchOutputPorts, which derives the wanted outputs from it.
        // Going from 3 conditions to 2 removes output 3, and output 2 becomes the else.
        m_statementCount = std::max(1, m_statementCount - 1);
        syncBranchOutputPorts();
        reorderWidgets();
        maybeAutoEvaluate();
        return true;
    } catch (const std::exception& error) {
        log::withArgs(log::Level::Error, "Error removing statement: %s", {errorObject(error)});
        printTraceback(error);
        return false;
    }
}

void IfElse::afterBranchStructureChanged()
{
    if (m_syncingPair || m_restoring)
        return;
    syncPairedEndPorts();
    notifyGraphStructureChanged(*this);
}

// The partner needs an input for the else too, so 3 conditions give 4 branches. The flag is reset
// on a throw as well, since later clicks would otherwise no longer reach the partner.
void IfElse::syncPairedEndPorts()
{
    auto* partner = dynamic_cast<BranchCountSync*>(pairedNode(*this));
    if (!partner)
        return;
    m_syncingPair = true;
    try {
        partner->setBranchCount(m_statementCount + 1);
    } catch (...) {
        m_syncingPair = false;
        throw;
    }
    m_syncingPair = false;
}

// Throws on a stored number past the limit. restoreFromSession adds conditions up to the highest
// number it finds, so a single entry with a huge number would be enough to make it add that many.
void IfElse::checkRestoredState() const
{
    const nodegraph::PropertyValue& saved = model().custom_properties();
    for (auto it = saved.begin(); it != saved.end(); ++it) {
        const QString key = QString::fromStdString(it.key());
        if (!key.startsWith(kStatementPrefix))
            continue;
        const QString digits = key.mid(kStatementPrefix.size()).trimmed();
        bool ok = false;
        const long long number = digits.toLongLong(&ok);
        // Digits that do not convert overflow 64 bits and so are past the limit as well. A key
        // such as "statement_abc" is ignored.
        const bool allDigits = !digits.isEmpty() && std::all_of(digits.begin(), digits.end(), [](QChar c) { return c.isDigit(); });
        if ((ok && number > kMaxIfElseConditions) || (!ok && allDigits))
            throw std::length_error("If-Else condition '" + it.key() + "' is past the limit of "
                                    + std::to_string(kMaxIfElseConditions) + " conditions");
    }
}

void IfElse::setStatementCount(long long count)
{
    py::gil_scoped_acquire gil;
    count = std::clamp(count, 1LL, kMaxIfElseConditions);
    while (m_statementCount < count)
        addStatementWidget(true);
    while (m_statementCount > count) {
        if (!removeLastStatement())
            break;
    }
}

// Grows the node to the highest stored condition number, then puts the stored texts back. With one
// condition present and "statement_3" saved, conditions 2 and 3 are added; existing ones are not
// removed.
void IfElse::restoreFromSession()
{
    py::gil_scoped_acquire gil;
    m_restoring = true;
    try {
        // Kept as a copy because the growing loop removes properties from the model before their
        // texts have been read back.
        const nodegraph::PropertyValue saved = model().custom_properties();
        int target = m_statementCount;
        for (auto it = saved.begin(); it != saved.end(); ++it) {
            const QString key = QString::fromStdString(it.key());
            if (!key.startsWith(kStatementPrefix))
                continue;
            bool ok = false;
            const int number = key.mid(kStatementPrefix.size()).trimmed().toInt(&ok);
            if (ok)
                target = std::max(target, number);
        }
        while (m_statementCount < target) {
            // The loader kept a bare property for each grown statement: the input replaces it.
            model().remove_property(statementName(m_statementCount + 1));
            addStatementWidget(false);
        }
        for (int index = 1; index <= m_statementCount; ++index) {
            const std::string name = statementName(index).toStdString();
            if (saved.contains(name) && saved[name].is_string()) {
                try {
                    setInputText(statementName(index), nodegraph::textFromUtf8(saved[name].get<std::string>()));
                } catch (const std::exception&) {
                }
            }
        }
        // A node that has "out" and no branch outputs keeps that form; writeBranchOutputs then
        // sends its flags there as one tuple.
        if (!existingBranchPorts().isEmpty() || !get_output(kLegacyOut))
            syncBranchOutputPorts();
        reorderWidgets();
    } catch (...) {
        m_restoring = false;
        throw;
    }
    m_restoring = false;
}

// --- evaluation and value flow ------------------------------------------------------------------

void IfElse::onAutoRunChanged(bool checked)
{
    m_row->setAutoRun(checked);
}

void IfElse::maybeAutoEvaluate()
{
    // The row comes after the node's first statements and branches.
    if (m_row)
        m_row->evaluateIfAutoRun();
}

// Reads the value afresh from the first connected port and overwrites m_inputValue, so what
// updateInputWidget stored is not what gets tested. Without a connection the outputs become None;
// if the upstream node offers no value, they stay as they were.
void IfElse::autoEvaluate()
{
    py::gil_scoped_acquire gil;
    try {
        nodegraph::Port* input = get_input(kInput);
        const std::vector<nodegraph::Port*> peers = input ? input->connected_ports() : std::vector<nodegraph::Port*>{};
        if (peers.empty()) {
            clearBranchOutputs();
            return;
        }
        nodegraph::BaseNode* upstream = peers.front()->node();
        py::object value;
        if (dynamic_cast<callable::ValueRecord*>(upstream)) {
            value = callable::recordedValue(upstream, peers.front()->name());
        } else if (auto* current = dynamic_cast<callable::CurrentValue*>(upstream)) {
            value = current->getValue();
        } else {
            log::error("Error: Cannot retrieve value from connected node");
            return;
        }
        *m_inputValue = value;
        py::dict scope;
        scope["x"] = value;
        scope["__builtins__"] = py::module_::import("builtins");
        const py::object evaluate = py::module_::import("builtins").attr("eval");
        // One flag per output, the last for the else; condition k sets flag k - 1. For x = 5 with
        // "x > 10" and "x > 0" the flags become False, True, False. A match ends the loop, so
        // later conditions are not evaluated.
        std::vector<bool> results(static_cast<std::size_t>(m_statementCount) + 1, false);
        bool matched = false;
        for (int index = 1; index <= m_statementCount && !matched; ++index) {
            const QString name = statementName(index);
            if (nodeView() && !get_widget(name))
                continue;
            const QString text = inputText(name);
            // A blank condition counts as not met but keeps its number, so the outputs of later
            // ones do not shift.
            if (text.trimmed().isEmpty())
                continue;
            try {
                // Python truth rules apply, so a result of 3 matches too. The conversion can raise
                // like the evaluation, hence both sit inside the try.
                if (py::bool_(evaluate(py::str(text.toStdString()), scope))) {
                    results[static_cast<std::size_t>(index - 1)] = true;
                    matched = true;
                }
            } catch (py::error_already_set& error) {
                // An ordinary error, such as the TypeError from "x > 0" when x is None, counts as
                // not met and the next condition is tried. KeyboardInterrupt and SystemExit do not
                // derive from Exception and pass on through the outer handler as well.
                if (!error.matches(PyExc_Exception))
                    throw;
                log::withArgs(log::Level::Error, "  Statement %s: Error evaluating '%s' - %s",
                              {py::int_(index), py::str(text.toStdString()), error.value()});
            }
        }
        if (!matched)
            results.back() = true;
        writeBranchOutputs(results, false);
    } catch (py::error_already_set& error) {
        if (!error.matches(PyExc_Exception))
            throw;
        log::withArgs(log::Level::Error, "Error in auto-evaluation: %s", {error.value()});
        printTraceback(error);
    } catch (const std::exception& error) {
        log::withArgs(log::Level::Error, "Error in auto-evaluation: %s", {errorObject(error)});
    }
}

// None stands for no decision, unlike False: autoMerge in IfElseMerge skips None but accepts False
// as a value.
void IfElse::clearBranchOutputs()
{
    writeBranchOutputs(std::vector<bool>(static_cast<std::size_t>(m_statementCount) + 1, false), true);
}

// With allowNone the flags are ignored and None is written. Otherwise an output beyond the end of
// the flags gets False.
void IfElse::writeBranchOutputs(const std::vector<bool>& results, bool allowNone)
{
    const QStringList names = existingBranchPorts();
    // Without branch outputs the flags travel together: two conditions with the second met give
    // (False, True, False). The value is recorded even if "out" does not exist, but pushed only
    // when it does.
    if (names.isEmpty()) {
        py::object value = py::none();
        if (!allowNone) {
            py::tuple flags(results.size());
            for (std::size_t i = 0; i < results.size(); ++i)
                flags[i] = py::bool_(results[i]);
            value = flags;
        }
        (*m_outputValues)[pyText(kLegacyOut)] = value;
        if (get_output(kLegacyOut))
            pushToConnected(kLegacyOut, value, kIfElsePush);
        return;
    }
    for (int k = 0; k < names.size(); ++k) {
        const py::object value = allowNone ? py::object(py::none())
                                           : py::object(py::bool_(static_cast<std::size_t>(k) < results.size()
                                                                  && results[static_cast<std::size_t>(k)]));
        (*m_outputValues)[pyText(names[k])] = value;
        pushToConnected(names[k], value, kIfElsePush);
    }
}

// Accepts values for "x" alone. With AutoRun off the value is just stored, and the outputs keep
// their state until a run.
void IfElse::updateInputWidget(const QString& portName, py::object value)
{
    if (portName != kInput)
        return;
    py::gil_scoped_acquire gil;
    *m_inputValue = std::move(value);
    maybeAutoEvaluate();
}

void IfElse::on_input_connected(nodegraph::Port*, nodegraph::Port* out)
{
    runSlot("If-Else on_input_connected", [&] {
        try {
            // An upstream node can supply its value at once if it records outputs by port name or
            // offers a single current value. For other nodes m_inputValue keeps its former
            // content.
            nodegraph::BaseNode* upstream = out ? out->node() : nullptr;
            if (dynamic_cast<callable::ValueRecord*>(upstream))
                *m_inputValue = callable::recordedValue(upstream, out->name());
            else if (auto* current = dynamic_cast<callable::CurrentValue*>(upstream))
                *m_inputValue = current->getValue();
            maybeAutoEvaluate();
        } catch (const std::exception& error) {
            log::withArgs(log::Level::Error, "Error in on_input_connected: %s", {errorObject(error)});
        }
    });
}

void IfElse::on_input_disconnected(nodegraph::Port*, nodegraph::Port*)
{
    runSlot("If-Else on_input_disconnected", [this] {
        *m_inputValue = py::none();
        // Called directly rather than through maybeAutoEvaluate, so the outputs are cleared with
        // AutoRun off as well.
        clearBranchOutputs();
    });
}

} // namespace plexora::stdblocks
