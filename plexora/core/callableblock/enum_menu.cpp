#include "core/callableblock/enum_menu.hpp"

#include "core/callableblock/py_tools.hpp"
#include "support/gil.hpp"
#include "support/guard.hpp"

#include <QAbstractItemView>
#include <QCompleter>
#include <QEvent>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace py = pybind11;

namespace plexora::callable {

bool isEnumType(py::handle annotation)
{
    if (annotation.is_none() || annotation.is(emptyMarker()))
        return false;
    try {
        if (!PyType_Check(annotation.ptr()))
            return false;
        const py::object enumBase = py::module_::import("enum").attr("Enum");
        const int result = PyObject_IsSubclass(annotation.ptr(), enumBase.ptr());
        if (result < 0)
            throw py::error_already_set();
        return result == 1;
    } catch (const py::error_already_set& error) {
        if (error.matches(PyExc_TypeError) || error.matches(PyExc_AttributeError))
            return false;
        throw;
    }
}

py::list getEnumValues(py::handle enumClass)
{
    py::list names;
    try {
        for (py::handle member : enumClass)
            names.append(member.attr("name"));
    } catch (const std::exception& error) {
        std::string what = "<unprintable>";
        try {
            what = py::str(enumClass).cast<std::string>();
        } catch (const std::exception&) {
        }
        log::warning("Could not extract enum values from " + what + ": " + errorText(error));
        return py::list();
    }
    return names;
}

bool isChoiceTableEnum(py::handle enumClass)
{
    const py::object module = py::getattr(enumClass, "__module__", py::none());
    if (!PyUnicode_Check(module.ptr()))
        return false;
    const std::string name = module.cast<std::string>();
    for (const char* table : {"opencv_choices", "ndimage_choices", "pillow_choices"})
        if (name == table || name == std::string("orvane_ext_plexora.core.") + table)
            return true;
    return false;
}

py::object choicePassed(py::handle enumClass, py::handle member)
{
    if (isChoiceTableEnum(enumClass))
        return member.attr("value");
    return py::reinterpret_borrow<py::object>(member);
}

py::object memberNameFor(py::handle enumClass, py::handle value)
{
    if (value.is_none() || PyBool_Check(value.ptr()))
        return py::none();
    try {
        for (py::handle member : enumClass) {
            if (member.is(value))
                return member.attr("name");
        }
        for (py::handle member : enumClass) {
            const py::object memberValue = member.attr("value");
            const bool numbers = PyLong_Check(memberValue.ptr()) && !PyBool_Check(memberValue.ptr()) && PyLong_Check(value.ptr());
            const bool texts = PyUnicode_Check(memberValue.ptr()) && PyUnicode_Check(value.ptr());
            if (!numbers && !texts)
                continue;
            const int equal = PyObject_RichCompareBool(memberValue.ptr(), value.ptr(), Py_EQ);
            if (equal < 0) {
                PyErr_Clear();
                continue;
            }
            if (equal == 1)
                return member.attr("name");
        }
    } catch (const py::error_already_set&) {
    }
    return py::none();
}

namespace {

const char* const kHookName = "plexora_enum_choice_hook";

/// Per-field hook state; owned by the line edit (its Qt child), so it lives as long as the field.
/// The field stays a text field: typing filters the list of members (any part of a name, in any
/// case), a left click shows the whole list, Down the members matching the text, and the list
/// scrolls. While the list is open it has the keyboard: it moves through the entries itself
/// (Down, Up, Page Down, Page Up), takes one with Return, closes on Escape, and hands every other
/// key to the field.
class EnumChoiceHook : public QObject {
public:
    EnumChoiceHook(QLineEdit* lineEdit, const QStringList& entries)
        : QObject(lineEdit)
        , m_lineEdit(lineEdit)
        , m_entries(entries)
    {
        setObjectName(QLatin1String(kHookName));
        connect(lineEdit, &QLineEdit::textEdited, this, [this](const QString& text) {
            // After the list has handed the key on: a field inside the canvas has no focus of its
            // own, and the list closes after each key it hands to a field without one.
            QTimer::singleShot(0, this, [this, text] {
                plexora::guarded("enum choice filter", [&] { showList(text); });
            });
        });
        lineEdit->installEventFilter(this);
    }

    /// The completer and its list are made when first needed: a field nobody opens (most of
    /// them, on a large graph) never pays for a list window and its style.
    QCompleter* completer()
    {
        if (m_completer)
            return m_completer;
        m_completer = new QCompleter(m_entries, this);
        m_completer->setWidget(m_lineEdit);
        m_completer->setCaseSensitivity(Qt::CaseInsensitive);
        m_completer->setFilterMode(Qt::MatchContains);
        m_completer->setCompletionMode(QCompleter::PopupCompletion);
        m_completer->setMaxVisibleItems(kChoiceListRows);
        QAbstractItemView* list = m_completer->popup();
        list->setStyleSheet(enumListStyleSheet());
        list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        list->installEventFilter(this);
        connect(m_completer, qOverload<const QString&>(&QCompleter::activated), this, [this](const QString& text) {
            plexora::guarded("enum choice", [&] { choose(text); });
        });
        return m_completer;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (m_completer && watched == m_completer->popup()) {
            // A key that takes an entry reaches the field too, which then finishes the edit.
            if (event->type() == QEvent::KeyPress) {
                const int key = static_cast<QKeyEvent*>(event)->key();
                m_pickedByKey = key == Qt::Key_Return || key == Qt::Key_Enter;
            } else if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease) {
                m_pickedByKey = false;
            }
            return false;
        }
        if (watched != m_lineEdit)
            return false;
        bool consumed = false;
        if (event->type() == QEvent::MouseButtonRelease
            && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            plexora::guarded("enum choice list", [this] { showList(QString()); });
        } else if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Down
                   && !(m_completer && m_completer->popup()->isVisible())) {
            plexora::guarded("enum choice list", [this] { showList(m_lineEdit->text()); });
            consumed = true;
        }
        return consumed;
    }

private:
    void showList(const QString& filter)
    {
        if (!m_lineEdit || !m_lineEdit->isVisible())
            return;
        completer()->setCompletionPrefix(filter);
        if (m_completer->completionCount() == 0) {
            m_completer->popup()->hide();
            return;
        }
        m_completer->complete();
        placeListOnCanvas();
    }

    /// Puts the open list under its field as the canvas shows the field: Qt places it from the
    /// field's own geometry, which is off by the view's zoom for a field on a node (or above the
    /// field when there is no room below, as Qt does).
    void placeListOnCanvas()
    {
        QWidget* frame = m_lineEdit->window();
        QGraphicsProxyWidget* proxy = frame ? frame->graphicsProxyWidget() : nullptr;
        if (!proxy || !proxy->scene() || proxy->scene()->views().isEmpty())
            return;
        const QGraphicsView* view = proxy->scene()->views().first();
        const auto onScreen = [&](QPoint inField) {
            const QPointF inFrame = m_lineEdit->mapTo(frame, QPointF(inField));
            return view->viewport()->mapToGlobal(view->mapFromScene(proxy->mapToScene(inFrame)));
        };
        QAbstractItemView* list = m_completer->popup();
        QPoint at = onScreen(m_lineEdit->rect().bottomLeft() + QPoint(0, 1));
        if (const QScreen* screen = view->screen()) {
            const QRect room = screen->availableGeometry();
            if (at.y() + list->height() > room.bottom() + 1)
                at.setY(onScreen(QPoint(0, 0)).y() - list->height());
            at.setX(std::clamp(at.x(), room.left(), std::max(room.left(), room.right() + 1 - list->width())));
            at.setY(std::max(at.y(), room.top()));
        }
        list->move(at);
    }

    void choose(const QString& text)
    {
        if (!m_lineEdit)
            return;
        m_lineEdit->setText(text == QLatin1String(kLibraryDefaultChoice) ? QString() : text);
        if (!m_pickedByKey)
            Q_EMIT m_lineEdit->editingFinished();
        m_pickedByKey = false;
    }

    QPointer<QLineEdit> m_lineEdit;
    QStringList m_entries;
    QCompleter* m_completer = nullptr;
    bool m_pickedByKey = false;
};

} // namespace

const QString& enumListStyleSheet()
{
    static const QString sheet = QStringLiteral(
        "QListView { background-color: rgb(45, 45, 45); color: rgb(200, 200, 200); border: 1px solid rgb(80, 80, 80); "
        "padding: 2px; outline: 0; }\n"
        "QListView::item { padding: 3px 12px; }\n"
        "QListView::item:selected { background-color: rgb(70, 130, 180); color: rgb(255, 255, 255); }");
    return sheet;
}

QStringList enumChoiceEntries(py::list choices)
{
    QStringList entries;
    for (py::handle element : choices) {
        const QString text = QString::fromStdString(py::str(element).cast<std::string>());
        entries << (text.isEmpty() ? QString::fromLatin1(kLibraryDefaultChoice) : text);
    }
    return entries;
}

void hookEnumMenu(QLineEdit* lineEdit, py::list choices)
{
    hookEnumMenu(lineEdit, enumChoiceEntries(std::move(choices)));
}

void hookEnumMenu(QLineEdit* lineEdit, const QStringList& entries)
{
    new EnumChoiceHook(lineEdit, entries);
}

QCompleter* enumMenuCompleter(QLineEdit* lineEdit)
{
    auto* hook = lineEdit ? lineEdit->findChild<QObject*>(QLatin1String(kHookName), Qt::FindDirectChildrenOnly)
                          : nullptr;
    return hook ? static_cast<EnumChoiceHook*>(hook)->completer() : nullptr;
}

} // namespace plexora::callable
