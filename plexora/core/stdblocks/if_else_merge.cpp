/*
 * Merges the branches of an If-Else back into one value. Values arrive through updateInputWidget
 * or on connection and are kept by port name in m_inputValues; autoMerge scans that dict in index
 * order and pushes the winner on "out". A click on Add or Remove changes the inputs and then
 * carries the new count to the paired node, while setBranchCount applies a count without passing
 * it back. m_branchCount drives both the port names and the scan, so it has to change together
 * with the ports.
 */
#include "core/stdblocks/if_else_merge.hpp"

#include "core/stdblocks/branch_ports.hpp"

#include "nodegraph/port.hpp"
#include "nodegraph/view/node_item.hpp"

#include <QRegularExpression>

#include <algorithm>
#include <stdexcept>
#include <string>

namespace py = pybind11;

namespace plexora::stdblocks {

namespace {

// Looks for the key first because PyDict_DelItem raises KeyError for a missing one; its result is
// not read here, so that error would stay pending.
void dropEntry(py::dict& values, const QString& name)
{
    if (values.contains(pyText(name)))
        PyDict_DelItem(values.ptr(), pyText(name).ptr());
}

} // namespace

nodegraph::NodeType IfElseMerge::nodeType()
{
    return {QStringLiteral("basic.ifelsemerge"), QStringLiteral("If-Else-End"), QStringLiteral("IfElseMerge")};
}

const QString& IfElseMerge::description()
{
    static const QString text = QStringLiteral(
        "Ends exclusive If-Else branches and returns the first non-None value.\n"
        "\n"
        "Default inputs are `branch 0` and `branch 1`. Add/Remove grow or shrink\n"
        "the last input port. AutoRun / Run match other compute nodes. Created and\n"
        "deleted together with If-Else; not listed separately in the node palette.");
    return text;
}

IfElseMerge::IfElseMerge()
    : BuiltinNode(nodeType())
{
    py::gil_scoped_acquire gil;
    set_info(QStringLiteral("Ends multiple If-Else branches and returns the first non-None value."));
    set_port_deletion_allowed(true);
    create_property(PairedNodeProperty, nodegraph::fromQString(QString()));
    add_output(kOut, true, true);
    addBranchInput();
    addBranchInput();
    m_row.emplace(*this, context(), QStringLiteral("If-Else-End"),
                  BranchRow::Actions{[this] { onAddClicked(); }, [this] { onRemoveClicked(); }, [this] { autoMerge(); }});
}

QPushButton* IfElseMerge::makeAutoRunButton()
{
    return m_row ? m_row->makeAutoRunButton() : nullptr;
}

IfElseMerge::~IfElseMerge() = default;

void IfElseMerge::redraw()
{
    if (nodegraph::NodeItem* item = view())
        item->draw_node();
}

// Takes the name from the count before raising it, so indices start at 0: with two branches
// present the new one gets index 2 and the count becomes 3.
QString IfElseMerge::addBranchInput()
{
    const QString name = branchPortName(m_branchCount);
    add_input(name, false, true);
    ++m_branchCount;
    redraw();
    return name;
}

void IfElseMerge::onAddClicked()
{
    addBranchInput();
    afterBranchStructureChanged();
}

void IfElseMerge::onRemoveClicked()
{
    if (removeLastBranch())
        afterBranchStructureChanged();
}

// While m_syncingPair is set, the change belongs to a sync already under way and must not bounce
// back to the partner.
void IfElseMerge::afterBranchStructureChanged()
{
    if (m_syncingPair)
        return;
    syncPairedIfElseStatements();
    notifyGraphStructureChanged(*this);
}

// One branch is the else, so 4 branches give the partner 3 statements. The cast yields null when
// there is no suitable partner, and nothing is sent.
void IfElseMerge::syncPairedIfElseStatements()
{
    auto* partner = dynamic_cast<StatementCountSync*>(pairedNode(*this));
    if (!partner)
        return;
    m_syncingPair = true;
    try {
        partner->setStatementCount(std::max(1, m_branchCount - 1));
    } catch (...) {
        // Cleared on a throw too; left set, it would make afterBranchStructureChanged return early
        // from then on.
        m_syncingPair = false;
        throw;
    }
    m_syncingPair = false;
}

void IfElseMerge::checkRestoredState() const
{
    for (const auto& [name, port] : inputs()) {
        // A name with more digits than a 64-bit index holds is as far past the limit.
        const std::optional<long long> index = parseBranchPortIndex(name);
        const bool looksLikeBranch = name.trimmed().contains(QRegularExpression(QString::fromLatin1(BranchPortPattern),
                                                                                 QRegularExpression::CaseInsensitiveOption));
        // Indices run from 0, so the limit itself is still accepted: if it were 10, index 10 would
        // be the eleventh branch and pass, and index 11 would throw.
        if ((index && *index > kMaxIfElseConditions) || (!index && looksLikeBranch))
            throw std::length_error("If-Else-End input '" + name.toStdString() + "' is past the limit of "
                                    + std::to_string(kMaxIfElseConditions + 1) + " branches");
    }
}

void IfElseMerge::setBranchCount(long long count)
{
    py::gil_scoped_acquire gil;
    count = std::clamp(count, 2LL, kMaxIfElseConditions + 1);
    while (m_branchCount < count)
        addBranchInput();
    while (m_branchCount > count) {
        // A refused removal leaves the count as it was, so going on would loop forever.
        if (!removeLastBranch())
            break;
    }
}

// Returns false, with the count untouched, when two branches remain or deleting the port throws.
// Otherwise the port goes first, then its stored value, then the count; the merge runs last so
// that it scans the remaining branches. An input that is already absent counts as removed.
bool IfElseMerge::removeLastBranch()
{
    if (m_branchCount <= 2) {
        log::warning("If-Else-End: at least two branch inputs must remain");
        return false;
    }
    const long long last = m_branchCount - 1;
    // The last branch under any naming a session may hold ("branch 3", "arg_3", ...).
    QString name = branchPortName(last);
    for (const auto& [portName, port] : inputs()) {
        if (parseBranchPortIndex(portName) == last)
            name = portName;
    }
    try {
        if (nodegraph::Port* port = get_input(name)) {
            disconnectAllWithoutUndo(*port);
            delete_input(name);
        }
    } catch (const std::exception& error) {
        log::withArgs(log::Level::Warning, "If-Else-End: could not remove '%s': %s",
                      {pyText(name), errorObject(error)});
        return false;
    }
    dropEntry(*m_inputValues, name);
    m_branchCount = std::max(2, m_branchCount - 1);
    redraw();
    maybeAutoMerge();
    return true;
}

// The highest index decides, not the number of ports: indices 0, 1 and 3 give a count of 4, so the
// scan in autoMerge still reaches the last one.
void IfElseMerge::restoreFromSession()
{
    py::gil_scoped_acquire gil;
    long long highest = -1;
    for (const auto& [name, port] : inputs()) {
        if (const std::optional<long long> index = parseBranchPortIndex(name))
            highest = std::max(highest, *index);
    }
    if (highest >= 0) {
        m_branchCount = static_cast<int>(highest + 1);
        return;
    }
    while (m_branchCount < 2)
        addBranchInput();
}

void IfElseMerge::on_input_connected(nodegraph::Port* in, nodegraph::Port* out)
{
    runSlot("If-Else-End on_input_connected", [&] {
        try {
            // Takes over the value the upstream node has already recorded, so that node need not
            // run again. If it keeps no record, the stored entry stays as it is.
            if (in && out && dynamic_cast<callable::ValueRecord*>(out->node()))
                (*m_inputValues)[pyText(in->name())] = callable::recordedValue(out->node(), out->name());
            maybeAutoMerge();
        } catch (const std::exception& error) {
            log::withArgs(log::Level::Error, "Error in on_input_connected: %s", {errorObject(error)});
        }
    });
}

void IfElseMerge::on_input_disconnected(nodegraph::Port* in, nodegraph::Port*)
{
    runSlot("If-Else-End on_input_disconnected", [&] {
        try {
            // The value has to go with the connection, or it could still win the next merge.
            if (in)
                dropEntry(*m_inputValues, in->name());
            maybeAutoMerge();
        } catch (const std::exception& error) {
            log::withArgs(log::Level::Error, "Error in on_input_disconnected: %s", {errorObject(error)});
        }
    });
}

void IfElseMerge::updateInputWidget(const QString& portName, py::object value)
{
    py::gil_scoped_acquire gil;
    (*m_inputValues)[pyText(portName)] = std::move(value);
    maybeAutoMerge();
}

void IfElseMerge::onAutoRunChanged(bool checked)
{
    m_row->setAutoRun(checked);
}

void IfElseMerge::maybeAutoMerge()
{
    // The row comes after the node's first statements and branches.
    if (m_row)
        m_row->evaluateIfAutoRun();
}

// Only None is passed over; False and 0 count as values. With None, False and 7 on the first three
// branches the result is False. If nothing is found, None is pushed, so the former result does not
// linger downstream.
void IfElseMerge::autoMerge()
{
    py::gil_scoped_acquire gil;
    try {
        py::object result = py::none();
        for (int index = 0; index < m_branchCount; ++index) {
            const py::str branch = pyText(branchPortName(index));
            // This key is tried when the branch name is absent from the dict; a None stored under
            // the branch name does not fall back to it.
            const py::str legacy = pyText(QStringLiteral("arg_") + QString::number(index));
            py::object candidate = m_inputValues->contains(branch) ? py::object((*m_inputValues)[branch])
                                 : m_inputValues->contains(legacy) ? py::object((*m_inputValues)[legacy])
                                                                   : py::object(py::none());
            if (!candidate.is_none()) {
                result = candidate;
                break;
            }
        }
        (*m_outputValues)[pyText(kOut)] = result;
        pushToConnected(kOut, result, {"", "Error propagating output: %s"});
    } catch (const std::exception& error) {
        log::withArgs(log::Level::Error, "Error in _auto_merge: %s", {errorObject(error)});
        printTraceback(error);
    }
}

} // namespace plexora::stdblocks
