#include "core/callableblock/enum_menu.hpp"

#include "core/callableblock/py_tools.hpp"
#include "core/canvas_patches/screen_point.hpp"
#include "core/flag_union/field_text.hpp"
#include "support/gil.hpp"
#include "support/guard.hpp"

#include <QAction>
#include <QEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>

#include <memory>

namespace py = pybind11;

namespace plexora::callable {

bool isEnumType(py::handle annotation) { return fieldtext::isEnumClass(annotation); }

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

bool isChoiceTableEnum(py::handle enumClass) { return fieldtext::isChoiceTableEnum(enumClass); }

py::object choicePassed(py::handle enumClass, py::handle member) { return fieldtext::memberPassed(enumClass, member); }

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

/// The hook of one field: a child of the line edit, so it lives as long as the field. It takes the
/// left presses; everything else reaches the field. The field is its parent, and the filter tells
/// it apart as a plain QObject: the field's last events (its hide, its children leaving) reach the
/// filter while the field's destructor runs, when it is no longer a QLineEdit to cast to.
class EnumMenuHook : public QObject {
public:
    EnumMenuHook(QLineEdit* lineEdit, const QStringList& choices)
        : QObject(lineEdit)
        , m_choices(choices)
    {
        setObjectName(QLatin1String(kHookName));
        lineEdit->installEventFilter(this);
    }

    const QStringList& choices() const { return m_choices; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != parent() || event->type() != QEvent::MouseButtonPress
            || static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton)
            return false;
        plexora::guarded("enum choice menu", [this] { openMenu(); });
        return true;
    }

private:
    void openMenu()
    {
        // A left press reaches a whole field.
        QPointer<QLineEdit> field = static_cast<QLineEdit*>(parent());
        const auto menu = std::make_unique<QMenu>();
        menu->setWindowFlags(Qt::Popup | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        menu->setStyleSheet(enumMenuStyleSheet());
        for (const QString& text : m_choices) {
            QAction* entry = menu->addAction(text);
            QObject::connect(entry, &QAction::triggered, menu.get(), [field, text](bool) {
                plexora::guarded("enum choice", [&] {
                    if (!field)
                        return;
                    field->setText(text);
                    Q_EMIT field->editingFinished();
                });
            });
        }
        const QPoint at = canvas::screenPointOf(field, QPoint(field->width(), 0));
        menu->raise();
        menu->activateWindow();
        // A chosen entry is applied by its triggered signal during the run; the hook may be gone
        // once the run returns (its field deleted meanwhile), so nothing of it is used after.
        withGilReleased([&] { return menu->exec(at); });
    }

    QStringList m_choices;
};

} // namespace

const QString& enumMenuStyleSheet()
{
    static const QString sheet = QStringLiteral(
        "QMenu { background-color: rgb(45, 45, 45); border: 1px solid rgb(80, 80, 80); padding: 4px; }\n"
        "QMenu::item { background-color: transparent; color: rgb(200, 200, 200); padding: 6px 20px; }\n"
        "QMenu::item:selected { background-color: rgb(70, 130, 180); color: rgb(255, 255, 255); }");
    return sheet;
}

QStringList enumChoiceTexts(py::list choices)
{
    QStringList texts;
    for (py::handle element : choices)
        texts << QString::fromStdString(py::str(element).cast<std::string>());
    return texts;
}

void hookEnumMenu(QLineEdit* lineEdit, py::list choices)
{
    hookEnumMenu(lineEdit, enumChoiceTexts(std::move(choices)));
}

void hookEnumMenu(QLineEdit* lineEdit, const QStringList& choices)
{
    new EnumMenuHook(lineEdit, choices);
}

std::optional<QStringList> enumMenuChoices(const QLineEdit* lineEdit)
{
    const QList<QObject*> hooks
        = lineEdit->findChildren<QObject*>(QLatin1String(kHookName), Qt::FindDirectChildrenOnly);
    if (hooks.isEmpty())
        return std::nullopt;
    return static_cast<const EnumMenuHook*>(hooks.last())->choices();
}

} // namespace plexora::callable
