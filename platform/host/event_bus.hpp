#pragma once
// EventBus: the host's named events. Extensions subscribe Python callables; the host subscribes
// C++ handlers. Every payload is a Python object (a dict for the events the host sends).
//
// Events the host knows:
//   "theme_changed"      sent by the theme manager after a switch, payload {"theme": <name>}.
//   "raise_bottom_dock"  received: {"name": "jupyter"} (or the name of a toolbox) brings that tool's
//                        tab of the bottom dock to the front and shows the dock.
//
// Handlers run synchronously on the caller's thread in subscription order. A handler that raises
// is logged and the remaining handlers still run; `publish` itself never throws for a handler's
// failure. All methods take the GIL themselves.

#include "common/py_ref.hpp"

#include <pybind11/pybind11.h>

#include <QObject>
#include <QString>

#include <functional>
#include <vector>

namespace orvane {

class EventBus : public QObject {
    Q_OBJECT
public:
    /// A C++ handler gets the payload borrowed, with the GIL held.
    using Handler = std::function<void(PyObject* payload)>;

    explicit EventBus(QObject* parent = nullptr);
    ~EventBus() override;

    /// Subscribes a Python callable; it is called with the payload as its only argument.
    void subscribe(const QString& name, const pybind11::object& handler);
    /// Subscribes a C++ handler.
    void subscribe(const QString& name, Handler handler);
    /// Python's `emit`: calls every handler of `name` with `payload`.
    void publish(const QString& name, const pybind11::object& payload);
    /// Number of handlers subscribed to `name`.
    int subscriberCount(const QString& name) const;

private:
    struct Subscription {
        QString name;
        plexora::PyRef pythonHandler;
        Handler cppHandler;
    };
    std::vector<Subscription> m_subscriptions;
};

} // namespace orvane
