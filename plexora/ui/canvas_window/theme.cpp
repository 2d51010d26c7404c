// Theme application: the host's style sheet on the window and its main widgets, the canvas
// colours, and the theme of every panel, in one pass.

#include "ui/canvas_window/canvas_window.hpp"

#include "ui/canvas_window/safe_properties_bin.hpp"
#include "ui/canvas_window/window_support.hpp"

#include "core/block_docs_panel/block_docs_panel.hpp"
#include "core/code_coloring/python_syntax_highlighter.hpp"
#include "core/theming/theme_styles.hpp"
#include "core/theming/theming.hpp"
#include "support/py_convert.hpp"

#include "code_editor/code_view_editor.hpp"
#include "nodegraph/node_graph.hpp"

#include <QDockWidget>
#include <QToolButton>

namespace py = pybind11;

namespace plexora::ui {
namespace {

// The host theme manager's style sheet; empty without a context, a manager or a style sheet.
QString hostStyleSheet(py::handle context)
{
    py::gil_scoped_acquire gil;
    if (context.is_none() || !py::hasattr(context, "get_component"))
        return {};
    py::object manager = context.attr("get_component")("theme_manager");
    if (manager.is_none() || !py::hasattr(manager, "get_theme_stylesheet"))
        return {};
    py::object sheet = manager.attr("get_theme_stylesheet")();
    return pyTruthy(sheet) ? QString::fromStdString(pyStr(sheet)) : QString();
}

// The properties panel's list shows the panel's background (the host's) instead of its own
// unstyled base colour around and below the editors.
const QString kPropertiesListQss = QStringLiteral("\nQTableWidget {\n    background: transparent;\n    border: none;\n}\n");

} // namespace

void Plexora::applyTheme()
{
    const QString theme = theming::resolveThemeId(this, appContext());
    m_theming = theme;
    const QString hostSheet = hostStyleSheet(appContext());
    if (!hostSheet.isEmpty()) {
        const QString combined = hostSheet + theming::extraWidgetQss();
        setStyleSheet(combined);
        for (QWidget* widget : {m_graphWidget, static_cast<QWidget*>(m_explorerDock),
                                static_cast<QWidget*>(m_propertiesDock)})
            if (widget)
                widget->setStyleSheet(combined);
        if (m_propertiesBin)
            m_propertiesBin->setStyleSheet(combined + kPropertiesListQss);
    }
    if (m_graph) {
        const theming::CanvasColors colors = theming::canvasColors(theme);
        m_graph->set_background_color(colors.background.red, colors.background.green, colors.background.blue);
        m_graph->set_grid_color(colors.grid.red, colors.grid.green, colors.grid.blue);
    }
    if (m_propertiesBin)
        m_propertiesBin->set_theme(theme);
    if (m_blockDocsPanel)
        m_blockDocsPanel->setTheming(theme);
    if (m_codeEditor) {
        m_codeEditor->setStyleSheet(theming::codeEditorQss(theme));
        m_codeEditor->set_theme(theme);
        if (m_codeHighlighter)
            m_codeHighlighter->set_theme(theme);
    }
    if (m_copyCodeButton)
        m_copyCodeButton->setStyleSheet(theming::copyButtonQss(theme));
    if (m_nodesTree)
        styleNodesTreeItems();
}

void Plexora::onThemeChanged(py::handle eventData)
{
    if (!py::isinstance<py::dict>(eventData))
        throw py::type_error("theme_changed expects a dict payload");
    applyTheme();
}

} // namespace plexora::ui
