// AutoRun and input-change handling: the panel and widget wiring, the edit, switch and AutoRun
// handlers, and the 50 ms debounce that turns a burst of changes into one run.

#include "core/callableblock/callable_block.hpp"

#include "core/callableblock/autorun_wave.hpp"
#include "core/callableblock/callable_block_private.hpp"
#include "core/callableblock/control_panel.hpp"
#include "core/callableblock/port_naming.hpp"
#include "core/callableblock/py_tools.hpp"
#include "core/callableblock/slot_guard.hpp"

#include "nodegraph/node_graph.hpp"
#include "nodegraph/widgets/node_base_widget.hpp"

#include <QPushButton>
#include <QTimer>

namespace py = pybind11;

namespace plexora::callable {

namespace {
constexpr int kDebounceMs = 50;
}

void CallableBlock::connectControlPanel(BaseFuncControlPanel* panel)
{
    m_controlPanel = panel;
    // A click on the panel's AutoRun button (or its set_autorun) asks the node, which keeps the
    // state and shows it.
    QObject::connect(panel, &BaseFuncControlPanel::autorun_changed, &m_context,
                     [this](bool state) { setAutorun(state); });
    QObject::connect(panel, &BaseFuncControlPanel::run_clicked, &m_context, [this] {
        runSlot("Run clicked", [this] { on_run_clicked(); });
    });
}

void CallableBlock::onPropertyChanged(const QString& name, const nodegraph::PropertyValue& value)
{
    // Stored values arriving before the node is on a graph (load, paste) are no edits.
    const QString parameter = parameterOfProperty(name);
    if (parameter.isEmpty() || m_updatingWidgetProgrammatically || !graph() || !graph()->contains(this))
        return;
    const QString text = value.is_string() ? QString::fromStdString(value.get<std::string>())
                       : value.is_null()   ? QString()
                                           : QString::fromStdString(value.dump());
    runSlot("parameter edited", [&] { onTextInputChanged(parameter, text); });
}

void CallableBlock::onTextInputChanged(const QString& parameter, const QVariant& value)
{
    if (m_initializing || isInactive() || m_updatingWidgetProgrammatically)
        return;
    try {
        // What the user entered replaces a pushed value that was not shown yet.
        m_py->unshownValues.remove(widgetNameForInputPort(parameter));
        const py::object converted = convertWidgetText(parameter, value.toString());
        m_py->inputValues[pyText(parameter)] = converted;
        m_shownFromUpstream.removeAll(parameter);
        markAsStale();
        checkAutorun();
    } catch (const std::exception& error) {
        log::error("Error handling text input change: " + errorText(error));
    }
}

void CallableBlock::onSwitchStateChanged(bool checked)
{
    if (m_initializing || isInactive())
        return;
    try {
        m_py->inputValues[kSwitchPort] = py::bool_(checked);
        markAsStale();
        checkAutorun();
    } catch (const std::exception& error) {
        log::warning("Could not update switch state: " + errorText(error));
    }
}

void CallableBlock::setSwitchOn(bool on)
{
    if (on == m_switchOn)
        return;
    m_switchOn = on;
    showSwitchState();
    runSlot("switch toggled", [this, on] { onSwitchStateChanged(on); });
}

void CallableBlock::showSwitchState()
{
    // A button not made yet is made showing the state.
    if (!m_switchWidget || !m_switchWidget->isBuilt())
        return;
    if (auto* button = qobject_cast<QPushButton*>(m_switchWidget->get_custom_widget()))
        showState(button, m_switchOn, switchText(m_switchOn));
}

void CallableBlock::setAutorun(bool on)
{
    if (on == m_autorunOn)
        return;
    m_autorunOn = on;
    // A panel not made yet is made showing the state.
    if (m_controlPanel)
        m_controlPanel->showAutorun(on);
    runSlot("AutoRun toggled", [this, on] { onAutorunChanged(on); });
}

void CallableBlock::onAutorunChanged(std::optional<bool> state)
{
    if (m_initializing || isInactive())
        return;
    try {
        if (!state)
            state = m_autorunOn;
        if (*state && !m_isResultValid && !m_isExecuting)
            scheduleDebouncedAutorun();
    } catch (const std::exception& error) {
        log::withArgs(log::Level::Error, "Error handling autorun change: %s", {py::str(errorText(error))});
    }
}

void CallableBlock::checkAutorun()
{
    if (m_initializing || isInactive())
        return;
    try {
        if (!m_autorunOn || m_isResultValid)
            return;
        // A value pushed by a run is taken up by the running wave; the user's changes debounce.
        if (AutorunWave::takesUp(*this))
            return;
        scheduleDebouncedAutorun();
    } catch (const std::exception& error) {
        log::error("Error checking autorun: " + errorText(error));
    }
}

void CallableBlock::scheduleDebouncedAutorun()
{
    if (isInactive())
        return;
    try {
        if (!m_autorunTimer) {
            m_autorunTimer = new QTimer();
            m_autorunTimer->setSingleShot(true);
            QObject::connect(m_autorunTimer, &QTimer::timeout, &m_context, [this] {
                runSlot("AutoRun timer", [this] { executeDebouncedAutorun(); });
            });
        }
        m_autorunTimer->stop();
        m_autorunTimer->start(kDebounceMs);
    } catch (const std::exception& error) {
        log::error("Error scheduling debounced autorun: " + errorText(error));
    }
}

void CallableBlock::executeDebouncedAutorun()
{
    if (isInactive() || m_initializing)
        return;
    try {
        runIfStaleWithAutorun();
    } catch (const py::error_already_set& error) {
        if (!isOrdinaryError(error))
            throw;
        log::error("Error executing debounced autorun: " + errorText(error));
    } catch (const std::exception& error) {
        log::error("Error executing debounced autorun: " + errorText(error));
    }
}

bool CallableBlock::runIfStaleWithAutorun()
{
    if (isInactive() || m_initializing)
        return false;
    if (m_isExecuting) {
        // Due while running (events processed inside a callable): try again once it is idle.
        if (m_autorunTimer)
            m_autorunTimer->start(kDebounceMs);
        else
            scheduleDebouncedAutorun();
        return false;
    }
    if (!m_autorunOn || m_isResultValid)
        return false;
    if (logEnabled(log::Level::Info))
        log::info("AutoRun triggered for " + NODE_NAME().toStdString() + " (debounced)");
    on_run_clicked();
    return true;
}

} // namespace plexora::callable
