#pragma once
// BranchRow: the button row that the If-Else node and its end share, and their AutoRun. Add and
// Remove change the node's branches, Run evaluates it once, and AutoRun (off for a new or reloaded
// node, its state kept here and shown on the switch) evaluates it when switched on and whenever the
// node asks (`evaluateIfAutoRun`: a new value, a changed condition or branch). The buttons' slots
// run under runSlot, named after the node ("If-Else Add").

#include <QString>

#include <functional>

class QObject;
class QPushButton;

namespace plexora::stdblocks {

class BuiltinNode;
class ButtonRowWidget;

class BranchRow {
public:
    struct Actions {
        std::function<void()> add;
        std::function<void()> remove;
        std::function<void()> evaluate;
    };

    /// Puts the row on `node` (nothing when it has no view); `context` receives the buttons'
    /// signals, `who` names the node in what the slots log.
    BranchRow(BuiltinNode& node, QObject* context, const QString& who, Actions actions);
    BranchRow(const BranchRow&) = delete;
    BranchRow& operator=(const BranchRow&) = delete;

    bool autoRun() const { return m_autoRun; }
    /// As the switch does: keeps `on`, and evaluates when it is on.
    void setAutoRun(bool on);
    /// Evaluates when AutoRun is on.
    void evaluateIfAutoRun() const;
    /// Makes the row if it is not made (NodeBaseWidget::make) and returns its AutoRun switch:
    /// for code that needs the button itself. Null without a view.
    QPushButton* makeAutoRunButton();
    ButtonRowWidget* widget() const { return m_row; }

private:
    Actions m_actions;
    bool m_autoRun = false;
    ButtonRowWidget* m_row = nullptr;
};

} // namespace plexora::stdblocks
