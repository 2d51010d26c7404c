#include "host/host_window.hpp"

#include "host/app_context.hpp"
#include "host/console_panel.hpp"
#include "host/event_bus.hpp"
#include "host/extension_panel.hpp"
#include "host/history_view.hpp"
#include "host/kernelboard.hpp"
#include "host/log_view.hpp"
#include "host/python_kernel.hpp"
#include "host/scribepad.hpp"
#include "host/theme_manager.hpp"
#include "host/toolbox_manager.hpp"
#include "host/ui_manager.hpp"
#include "host/workspace_manager.hpp"
#include "host/workspace_view.hpp"
#include "common/guard.hpp"
#include "code_editor/paste_guard.hpp"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDockWidget>
#include <QMenuBar>
#include <QPointer>
#include <QSettings>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>

namespace py = pybind11;

namespace orvane {
namespace {

/// `name` with its first letter not yet in `taken` marked as the mnemonic, which `taken` then
/// holds; unchanged when every letter is taken.
QString withMnemonic(const QString& name, QString& taken)
{
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar letter = name[i].toLower();
        if (letter.isLetter() && !taken.contains(letter)) {
            taken += letter;
            return name.left(i) + u'&' + name.mid(i);
        }
    }
    return name;
}

} // namespace

HostWindow::HostWindow(const QString& rootPath, QWidget* parent)
    : QMainWindow(parent), m_bus(new EventBus(this)), m_themes(new ThemeManager(m_bus, this)),
      m_workspace(new WorkspaceManager(this)), m_toolboxes(new ToolboxManager(this)),
      m_menus(new MenuManager(m_toolboxes, this)), m_bottomDock(new QDockWidget(tr("Tools"), this)),
      m_bottomTabs(new QTabWidget), m_consolePanel(new ConsolePanel), m_scribepad(new Scribepad),
      m_workspaceView(new WorkspaceView(m_workspace)), m_logView(new LogView),
      m_extensionPanel(new ExtensionPanel)
{
    code_editor::installPasteGuard(); // every text field of the process, the extensions' too
    setWindowTitle(QStringLiteral("Orvane"));
    setObjectName(QStringLiteral("OrvaneMainWindow"));
    resize(1280, 820);

    m_docks = new DockManager(m_bottomDock, this);
    m_ui = new UiManager(m_menus, m_docks, this);

    m_bottomDock->setObjectName(QStringLiteral("bottom_panel"));
    m_bottomDock->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetClosable);
    m_bottomDock->setTitleBarWidget(new QWidget(m_bottomDock));
    m_bottomTabs->setDocumentMode(true);
    m_bottomTabs->tabBar()->setDrawBase(false);
    m_bottomDock->setWidget(m_bottomTabs);
    addDockWidget(Qt::BottomDockWidgetArea, m_bottomDock);
    resizeDocks({m_bottomDock}, {380}, Qt::Vertical);

    addTool(QStringLiteral("Workspace"), m_workspaceView, tr("Workspace"));
    addTool(QStringLiteral("Scribepad"), m_scribepad, tr("Scribepad"));
    addTool(QStringLiteral("Log"), m_logView, tr("Log"));
    addTool(QStringLiteral("History"), new HistoryView(console()), tr("History"));
    addTool(QStringLiteral("Kernelboard"), m_consolePanel, tr("Kernelboard"));
    m_bottomTabs->setCurrentIndex(kConsoleTab);

    setCentralWidget(m_extensionPanel);
    m_context = new AppContext(rootPath,
                               {m_bus, m_themes, m_workspace, m_ui, m_menus, m_toolboxes, m_consolePanel,
                                m_bottomTabs},
                               this);

    {
        py::gil_scoped_acquire gil;
        m_workspace->setConsoleNamespace(console()->kernel()->userNamespace());
    }
    connect(console(), &Kernelboard::ranCode, m_workspace, &WorkspaceManager::notifyChanged);
    connect(m_scribepad, &Scribepad::runRequested, this, [this](const QString& code) {
        plexora::guarded("Scribepad.run", [&] {
            revealPage(m_consolePanel);
            console()->execute(code, false, false);
        });
    });
    connect(m_extensionPanel, &ExtensionPanel::openRequested, this, &HostWindow::openExtensionRequested);
    connect(m_themes, &ThemeManager::themeChanged, this, &HostWindow::applyTheme);
    m_bus->subscribe(QStringLiteral("raise_bottom_dock"), [this](PyObject* raw) {
        const auto payload = py::reinterpret_borrow<py::object>(raw);
        QString name = QStringLiteral("jupyter");
        if (py::isinstance<py::dict>(payload) && payload.contains("name"))
            name = QString::fromStdString(py::str(payload["name"]).cast<std::string>());
        onRaiseBottomDock(name);
    });

    buildMenus();
    statusBar()->showMessage(tr("Ready"));
    m_themes->setTheme(QSettings().value(QStringLiteral("theme"), QStringLiteral("dark")).toString());
}

HostWindow::~HostWindow() = default;

Kernelboard* HostWindow::console() const { return m_consolePanel->console(); }

void HostWindow::addTool(const QString& name, QWidget* page, const QString& tabTitle)
{
    m_bottomTabs->addTab(page, tabTitle);
    m_toolboxes->add(name, page, [this, page] { revealPage(page); });
}

void HostWindow::revealPage(QWidget* page)
{
    const int index = m_bottomTabs->indexOf(page);
    if (index >= 0)
        m_bottomTabs->setCurrentIndex(index);
    m_bottomDock->show();
    m_bottomDock->raise();
}

void HostWindow::showExtensionState(const QString& text, bool canOpen)
{
    m_extensionPanel->setState(text, canOpen);
    if (m_openExtension)
        m_openExtension->setEnabled(canOpen);
    statusBar()->showMessage(text);
}

void HostWindow::onRaiseBottomDock(const QString& name)
{
    const QString tool = name.compare(QLatin1String("jupyter"), Qt::CaseInsensitive) == 0
                             ? QStringLiteral("Kernelboard")
                             : name;
    if (!m_toolboxes->open(tool))
        revealPage(m_consolePanel);
    raise();
}

void HostWindow::buildMenus()
{
    QMenu* file = menuBar()->addMenu(tr("&File"));
    QAction* quit = file->addAction(tr("&Quit"), this, &QWidget::close);
    // Ctrl+Q as such: the platform's standard Quit key is empty on some platforms (offscreen).
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));

    QMenu* view = menuBar()->addMenu(tr("&View"));
    QMenu* themeMenu = view->addMenu(tr("&Theme"));
    auto* themeGroup = new QActionGroup(this);
    for (const auto& [theme, label] : {std::pair{QStringLiteral("light"), tr("&Light")},
                                       std::pair{QStringLiteral("dark"), tr("&Dark")}}) {
        QAction* action = themeMenu->addAction(label);
        action->setCheckable(true);
        action->setData(theme);
        themeGroup->addAction(action);
        connect(action, &QAction::triggered, this, [this, theme] {
            plexora::guarded("HostWindow.setTheme", [&] {
                m_themes->setTheme(theme);
                QSettings().setValue(QStringLiteral("theme"), theme);
            });
        });
    }
    connect(m_themes, &ThemeManager::themeChanged, themeGroup, [themeGroup](const QString& theme) {
        for (QAction* action : themeGroup->actions())
            action->setChecked(action->data().toString() == theme);
    });
    view->addSeparator();
    QAction* toggleDock = m_bottomDock->toggleViewAction();
    toggleDock->setText(tr("&Bottom Panel"));
    view->addAction(toggleDock);

    QMenu* tools = menuBar()->addMenu(tr("&Tools"));
    m_openExtension = tools->addAction(tr("&Plexora"), this, &HostWindow::openExtensionRequested);
    m_openExtension->setObjectName(QStringLiteral("openPlexoraAction"));
    m_openExtension->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P));
    // Usable once the editor is there, as the start card's button.
    m_openExtension->setEnabled(false);
    tools->addSeparator();
    QString taken = QStringLiteral("p"); // &Plexora
    for (const QString& name : m_toolboxes->names()) {
        tools->addAction(withMnemonic(name, taken), this, [this, name] {
            plexora::guarded("HostWindow.openToolbox", [&] { m_toolboxes->open(name); });
        });
    }
}

void HostWindow::applyTheme(const QString& theme)
{
    console()->setTheme(theme);
    m_scribepad->setTheme(theme);
    m_logView->setTheme(theme);
}

void HostWindow::closeEvent(QCloseEvent* event)
{
    // The program's other windows are asked first (an extension's editor may ask about unsaved
    // work), every one of them before any goes: one that declines keeps the workbench open and
    // every window as it was. Only windows of their own are asked. Windows owned by another
    // (floating docks, tool windows, dialogs) go with their owner, and widgets embedded in a
    // canvas are windows to Qt but none to the user: closing them would empty the canvas. A
    // dialog without an owner (an image shown in a window of its own) cannot decline: asked, it
    // would close at once (a dialog's close is its Cancel), so it goes only once all agreed.
    QList<QPointer<QWidget>> others;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window != this && window->isVisible() && !window->parentWidget() && !window->graphicsProxyWidget()
            && window->windowType() != Qt::Desktop)
            others << window;
    for (const QPointer<QWidget>& other : others) {
        if (!other || qobject_cast<QDialog*>(other.data()))
            continue;
        QCloseEvent question;
        QCoreApplication::sendEvent(other, &question);
        if (other && !question.isAccepted()) {
            event->ignore();
            return;
        }
    }
    // All agreed: they go without being asked again (a second question after Discard).
    for (const QPointer<QWidget>& other : others) {
        if (!other)
            continue;
        if (auto* dialog = qobject_cast<QDialog*>(other.data())) {
            dialog->reject();
            continue;
        }
        other->hide();
        if (other->testAttribute(Qt::WA_DeleteOnClose))
            other->deleteLater();
    }
    QMainWindow::closeEvent(event);
}

} // namespace orvane
