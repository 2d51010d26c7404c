/*
 * Keeps Python callables and C++ handlers in one list in the order they subscribed, and publish
 * calls those whose name matches. Subscribing the same handler twice makes two entries, so it is
 * called and counted twice.
 */
#include "host/event_bus.hpp"

#include "common/log.hpp"

namespace py = pybind11;

namespace orvane {

EventBus::EventBus(QObject* parent) : QObject(parent) {}

EventBus::~EventBus() = default;

void EventBus::subscribe(const QString& name, const py::object& handler)
{
    py::gil_scoped_acquire gil;
    // Refused here, so the mistake surfaces at the subscriber rather than at a later publish.
    if (!PyCallable_Check(handler.ptr()))
        throw py::type_error("event handler must be callable");
    m_subscriptions.push_back({name, plexora::PyRef(handler), {}});
}

void EventBus::subscribe(const QString& name, Handler handler)
{
    // publish tells the two kinds apart by testing cppHandler, so handler must not be empty.
    m_subscriptions.push_back({name, plexora::PyRef(), std::move(handler)});
}

void EventBus::publish(const QString& name, const py::object& payload)
{
    py::gil_scoped_acquire gil;
    // A handler may subscribe or unsubscribe while we iterate: work on a snapshot.
    const std::vector<Subscription> snapshot = m_subscriptions;
    // A handler added during this loop is first called at the next publish.
    for (const auto& subscription : snapshot) {
        if (subscription.name != name)
            continue;
        try {
            if (subscription.cppHandler)
                subscription.cppHandler(payload.ptr());
            else
                subscription.pythonHandler.get()(payload);
        } catch (py::error_already_set& error) {
            plexora::log::error("Event handler for '" + name.toStdString() + "' failed: " + error.what());
        } catch (const std::exception& error) {
            plexora::log::error("Event handler for '" + name.toStdString() + "' failed: " + error.what());
        }
    }
}

int EventBus::subscriberCount(const QString& name) const
{
    int count = 0;
    for (const auto& subscription : m_subscriptions)
        count += subscription.name == name ? 1 : 0;
    return count;
}

} // namespace orvane
