/*
 * Diverts a left click or an opening key on a line edit into a modal choice menu. Both event
 * handlers call openMenu, and the menu entry triggered during that run passes its string to
 * setEnumValue. Construction and later changes of the choices go through setupMenu, and as long as
 * m_menu is null the handlers leave every event to QLineEdit.
 */
#include "core/choice_entry/enum_line_edit.hpp"

#include "support/gil.hpp"
#include "support/guard.hpp"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>

namespace plexora::choice_entry {
namespace {

const char* const kMenuStyleSheet =
    "QMenu {\n"
    "    background-color: rgb(45, 45, 45);\n"
    "    border: 1px solid rgb(80, 80, 80);\n"
    "    padding: 4px;\n"
    "}\n"
    "QMenu::item {\n"
    "    background-color: transparent;\n"
    "    color: rgb(200, 200, 200);\n"
    "    padding: 6px 20px;\n"
    "}\n"
    "QMenu::item:selected {\n"
    "    background-color: rgb(70, 70, 70);\n"
    "    color: rgb(255, 255, 255);\n"
    "}\n"
    "QMenu::item:hover {\n"
    "    background-color: rgb(80, 80, 80);\n"
    "    color: rgb(255, 255, 255);\n"
    "}\n";

bool opensMenu(int key)
{
    return key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Down;
}

} // namespace

EnumLineEdit::EnumLineEdit(QWidget* parent, const QStringList& enumValues)
    : QLineEdit(parent)
    , m_enumValues(enumValues)
{
    setupMenu();
}

void EnumLineEdit::set_enum_values(const QStringList& values)
{
    m_enumValues = values;
    setupMenu();
}

void EnumLineEdit::setupMenu()
{
    if (m_enumValues.isEmpty())
        return;
    // deleteLater puts the destruction off until control returns to the event loop, so choices
    // replaced from within the old menu's own signal do not delete it while it is still running.
    if (m_menu)
        m_menu->deleteLater();
    m_menu = new QMenu(this);
    m_menu->setWindowFlags(Qt::Popup | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    m_menu->setStyleSheet(QString::fromLatin1(kMenuStyleSheet));
    for (const QString& value : m_enumValues) {
        QAction* action = m_menu->addAction(value);
        // The lambda holds its own copy of the string, so it does not depend on m_enumValues,
        // which a later call replaces.
        connect(action, &QAction::triggered, this, [this, value] {
            guarded("EnumLineEdit choice", [this, &value] { setEnumValue(value); });
        });
    }
}

void EnumLineEdit::openMenu()
{
    const QPoint topRight = mapToGlobal(QPoint(width(), 0));
    m_menu->raise();
    m_menu->activateWindow();
    // A chosen entry is applied by its triggered signal during the run; the result is not needed.
    withGilReleased([&] { return m_menu->exec(topRight); });
}

void EnumLineEdit::setEnumValue(const QString& value)
{
    setText(value);
    // setText emits no editingFinished, so listeners waiting for the end of an edit need this
    // explicit signal.
    Q_EMIT editingFinished();
}

void EnumLineEdit::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_menu) {
        openMenu();
        return;
    }
    QLineEdit::mousePressEvent(event);
}

void EnumLineEdit::keyPressEvent(QKeyEvent* event)
{
    // A key that opens the menu stops here: Space is not typed, and Return triggers no
    // editingFinished from QLineEdit.
    if (opensMenu(event->key()) && m_menu) {
        openMenu();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

} // namespace plexora::choice_entry
