#pragma once
// What every built-in node shares: a Qt context that ends its connections before its widgets go,
// Python members released under the GIL, the built-in push, the guarded model update and slot
// boundaries (their log calls come from support/py_log.hpp).
//
// The built-in push hands a value just recorded on one output to every node connected downstream:
// each receiver's `updateInputWidget` (ValueReceiver), then its `markAsStale` (StaleMarkable),
// port by port in connection order. The first failure ends the push (later receivers get
// nothing) and is logged; nothing reaches the caller. The value travels unchanged.

// Python's headers before Qt's.
#include "support/export.hpp"
#include "support/py_convert.hpp"
#include "support/py_errors.hpp"
#include "support/py_log.hpp"
#include "support/qt_text.hpp"
#include <pybind11/pybind11.h>

#include "nodegraph/base_node.hpp"

#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <initializer_list>
#include <new>
#include <string>

namespace plexora::stdblocks {

/// Which kind of Python object a Held member keeps.
enum class PyKind { Object, Dict, List };

namespace detail {
template <PyKind Kind>
struct PyTypeOf;
template <>
struct PyTypeOf<PyKind::Object> {
    using type = pybind11::object;
};
template <>
struct PyTypeOf<PyKind::Dict> {
    using type = pybind11::dict;
};
template <>
struct PyTypeOf<PyKind::List> {
    using type = pybind11::list;
};
} // namespace detail

/// A Python object owned by C++: made and released with the GIL held (an Object starts null, a
/// Dict or List empty). The object lives in raw storage so that the node classes holding it
/// keep the default symbol visibility that pybind11's own types do not have.
template <PyKind Kind = PyKind::Object>
class Held {
    using Value = typename detail::PyTypeOf<Kind>::type;

public:
    Held()
    {
        pybind11::gil_scoped_acquire gil;
        new (m_storage) Value();
    }
    ~Held()
    {
        if (!Py_IsInitialized())
            return; // the interpreter is gone: nothing may be released any more
        pybind11::gil_scoped_acquire gil;
        value().~Value();
    }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;

    Value& operator*() const { return value(); }
    Value* operator->() const { return &value(); }

private:
    Value& value() const { return *std::launder(reinterpret_cast<Value*>(m_storage)); }

    alignas(Value) mutable unsigned char m_storage[sizeof(Value)];
};

/// How one node's push reports.
struct PushStyle {
    /// Prefix of the info line written per receiver reached, followed by
    /// "<node>.<port> = <value>"; empty: no line.
    std::string updatedPrefix;
    /// Failure message: a printf-style format taking the error when it holds "%s", else a prefix
    /// joined with the error's text.
    std::string failure;
    /// Whether a receiver's `markAsStale` follows its `updateInputWidget`.
    bool markStale = true;
};

/// Port and widget names several built-in nodes share.
inline const QString kIn = QStringLiteral("in");
inline const QString kOut = QStringLiteral("out");
inline const QString kStart = QStringLiteral("start");
inline const QString kEnd = QStringLiteral("end");
inline const QString kStep = QStringLiteral("step");

/// The error as a Python object for printf-style log arguments.
pybind11::object errorObject(const std::exception& error);
/// A property value as the Python value it stands for (`json.loads` of its text); the editor
/// window's Python face reads properties through it too.
PLEXORA_API pybind11::object propertyToPython(const nodegraph::PropertyValue& value);
/// The built-in `name` (`builtins.<name>`).
pybind11::object pyBuiltin(const char* name);

/// Removes every pipe of `port` without undo steps (the port is about to go, so there is nothing
/// for undo to reconnect); a pipe that refuses to go is left for the port's deletion to report.
void disconnectAllWithoutUndo(nodegraph::Port& port);

/// Runs a Qt slot body with the GIL held; nothing escapes (logged as "<where>: <error>").
void runSlot(const char* where, const std::function<void()>& body) noexcept;

class PLEXORA_API BuiltinNode : public nodegraph::BaseNode {
public:
    explicit BuiltinNode(nodegraph::NodeType type);
    ~BuiltinNode() override;

    /// The built-in push of `value` on `outputName` (nothing when there is no such output).
    void pushToConnected(const QString& outputName, const pybind11::object& value, const PushStyle& style);

    /// Copies the embedded widgets' values into their properties, except buttons, "button_row"
    /// and `skippedWidgets()`; a widget without a value is passed over, any other failure is
    /// logged as "<NODE_NAME>: Error getting value from widget '<name>': <error>".
    void update_model() override;

protected:
    /// Receiver of every Qt connection the node makes; destroyed before the widgets.
    QObject* context() { return &m_context; }
    /// Extra widget names that the model update leaves out.
    virtual QSet<QString> skippedWidgets() const { return {}; }
    /// Text of an embedded widget; empty when it is missing or unreadable.
    QString widgetText(const QString& name) const;
    /// The text a text input shows; on a node without views, its property's text.
    QString inputText(const QString& name) const;
    /// Shows `text` in the text input `name` (which announces it when it changed); on a node
    /// without views, sets the property.
    void setInputText(const QString& name, const QString& text);
    /// Shows `text` in the display field `name` (a field that only reports, such as an info
    /// line): the property and its widget change without an undo step, so refreshes never
    /// enter the undo history.
    void showDisplayText(const QString& name, const QString& text);

private:
    QObject m_context;
};

} // namespace plexora::stdblocks
