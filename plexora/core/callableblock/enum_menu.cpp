#include "core/callableblock/enum_menu.hpp"

#include "core/callableblock/py_tools.hpp"
#include "support/gil.hpp"
#include "support/guard.hpp"

#include <QAction>
#include <QEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>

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

const QString& enumMenuStyleSheet()
{
    static const QString sheet = QStringLiteral(
        "QMenu { background-color: rgb(45, 45, 45); border: 1px solid rgb(80, 80, 80); padding: 4px; }\n"
        "QMenu::item { background-color: transparent; color: rgb(200, 200, 200); padding: 6px 20px; }\n"
        "QMenu::item:selected { background-color: rgb(70, 130, 180); color: rgb(255, 255, 255); }");
    return sheet;
}

namespace {

/// Per-field hook state; owned by the line edit (its Qt child), so it lives as long as the field.
class EnumMenuFilter : public QObject {
public:
    EnumMenuFilter(QLineEdit* lineEdit, py::list choices)
        : QObject(lineEdit)
        , m_lineEdit(lineEdit)
        , m_choices(std::make_unique<py::list>(std::move(choices)))
    {
    }

    ~EnumMenuFilter() override
    {
        if (Py_IsInitialized()) {
            py::gil_scoped_acquire gil;
            m_choices.reset();
        } else {
            (void)m_choices.release();
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_lineEdit || event->type() != QEvent::MouseButtonPress)
            return false;
        if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton)
            return false;
        plexora::guarded("enum choice menu", [this] { openMenu(); });
        return true;
    }

private:
    void openMenu()
    {
        QPointer<QLineEdit> field = m_lineEdit;
        QMenu* menu = nullptr;
        {
            py::gil_scoped_acquire gil;
            menu = buildEnumMenu(field, *m_choices);
        }
        std::unique_ptr<QMenu> owner(menu);
        const QPoint at = field->mapToGlobal(QPoint(field->width(), 0));
        menu->raise();
        menu->activateWindow();
        // The nested loop may outlive the field: the entries hold it through a QPointer.
        withGilReleased([&] { return menu->exec(at); });
    }

    QPointer<QLineEdit> m_lineEdit;
    std::unique_ptr<py::list> m_choices;
};

} // namespace

QMenu* buildEnumMenu(QLineEdit* lineEdit, py::list choices)
{
    auto* menu = new QMenu();
    menu->setWindowFlags(Qt::Popup | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    menu->setStyleSheet(enumMenuStyleSheet());
    QPointer<QLineEdit> field = lineEdit;
    for (py::handle element : choices) {
        const QString text = QString::fromStdString(py::str(element).cast<std::string>());
        QAction* action = menu->addAction(text.isEmpty() ? QString::fromLatin1(kLibraryDefaultChoice) : text);
        QObject::connect(action, &QAction::triggered, menu, [field, text](bool) {
            if (!field)
                return;
            field->setText(text);
            Q_EMIT field->editingFinished();
        });
    }
    return menu;
}

void hookEnumMenu(QLineEdit* lineEdit, py::list choices)
{
    lineEdit->installEventFilter(new EnumMenuFilter(lineEdit, std::move(choices)));
}

} // namespace plexora::callable
