#pragma once
// The framework's signals: synchronous, delivered in order of connection, on the calling thread.
//
// A slot may connect or disconnect slots while the signal is being sent; the change applies from
// the next send. A slot connected with a context object is dropped once that object is
// destroyed. Slots must not throw: the framework's sends are not guarded.

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace nodegraph {

using ConnectionId = std::uint64_t;

template <typename... Args>
class Signal {
public:
    using Slot = std::function<void(Args...)>;

    Signal() = default;
    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;

    ConnectionId connect(Slot slot) { return add(nullptr, false, std::move(slot)); }

    /// The slot is dropped once `context` is destroyed.
    ConnectionId connect(const QObject* context, Slot slot) { return add(context, true, std::move(slot)); }

    /// Returns false when `id` is not (or no longer) connected.
    bool disconnect(ConnectionId id)
    {
        for (auto it = m_slots.begin(); it != m_slots.end(); ++it) {
            if ((*it)->id == id) {
                (*it)->alive = false;
                m_slots.erase(it);
                return true;
            }
        }
        return false;
    }

    void disconnectAll()
    {
        for (auto& entry : m_slots)
            entry->alive = false;
        m_slots.clear();
    }

    std::size_t slotCount() const { return m_slots.size(); }

    /// Calls every connected slot in order of connection.
    void send(Args... args) const
    {
        const auto snapshot = m_slots;
        for (const auto& entry : snapshot) {
            if (!entry->alive)
                continue;
            if (entry->hasContext && entry->context.isNull())
                continue;
            entry->slot(args...);
        }
    }

private:
    struct Entry {
        ConnectionId id = 0;
        bool hasContext = false;
        QPointer<const QObject> context;
        Slot slot;
        bool alive = true;
    };

    ConnectionId add(const QObject* context, bool hasContext, Slot slot)
    {
        auto entry = std::make_shared<Entry>();
        entry->id = ++m_nextId;
        entry->hasContext = hasContext;
        entry->context = context;
        entry->slot = std::move(slot);
        m_slots.push_back(entry);
        return entry->id;
    }

    std::vector<std::shared_ptr<Entry>> m_slots;
    ConnectionId m_nextId = 0;
};

} // namespace nodegraph
