#pragma once
// A replaceable operation of the framework.
//
// Every operation that the editor adjusts (node construction, property setting, connected ports,
// auto-layout, item layout and paint, viewer input, ...) is reached through a HookSlot. The slot
// starts out holding the framework's own behaviour. An adjustment installs its replacement with
// `replace`, keeps the behaviour it got back, and delegates to it or falls back on it; the
// framework's own calls always go through the slot, so they see the replacement too.
//
// Marks record which adjustments a slot carries (`setMark("_plx_info_init_patched")`), so that
// installing an adjustment twice is a no-op.
//
// Not thread-safe: slots are replaced and called on the GUI thread. Replace a slot only when it
// is not being called (adjustments are installed once, at start-up).

#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <utility>

namespace nodegraph {

template <typename Signature>
class HookSlot;

template <typename R, typename... Args>
class HookSlot<R(Args...)> {
public:
    using Function = std::function<R(Args...)>;

    explicit HookSlot(Function builtin)
        : m_builtin(builtin)
        , m_current(std::move(builtin))
    {
    }

    /// Runs the current behaviour.
    R operator()(Args... args) const { return m_current(std::forward<Args>(args)...); }

    /// Installs `replacement` and returns the behaviour it replaces (to delegate to).
    Function replace(Function replacement)
    {
        Function previous = std::move(m_current);
        m_current = std::move(replacement);
        m_replaced = true;
        return previous;
    }

    /// Puts the framework's own behaviour back and drops every mark.
    void restoreDefault()
    {
        m_current = m_builtin;
        m_marks.clear();
        m_replaced = false;
    }

    const Function& current() const { return m_current; }
    /// The framework's own behaviour, whatever is installed.
    const Function& builtin() const { return m_builtin; }
    /// True until the first `replace`.
    bool isDefault() const { return !m_replaced; }

    bool hasMark(std::string_view mark) const { return m_marks.find(std::string(mark)) != m_marks.end(); }
    void setMark(std::string mark) { m_marks.insert(std::move(mark)); }

private:
    Function m_builtin;
    Function m_current;
    std::set<std::string> m_marks;
    bool m_replaced = false;
};

} // namespace nodegraph
