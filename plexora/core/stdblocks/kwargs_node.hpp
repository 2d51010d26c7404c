#pragma once
// Kwargs: builds a dictionary from key = value rows for a function node's "**kwargs".
//
// Each row n has an input port "arg_<n>", a pair widget and a property of the same name (key,
// U+001F, value text); "kwargs_entries" keeps the rows as a JSON list of {"key", "value"} for the
// session. Add appends a row, Remove drops the last (never the only one); row numbers are not
// reused, and a loaded node keeps the names its rows were saved with, so saved pipes come back.
// The output "out" is rebuilt and pushed after every change: key -> value in row order, where a
// connected row takes the upstream value live (its editor then shows it, read-only) and any
// other row its typed text as a Python literal (else the text). None while there are no rows.
// A row fed by a value source is also subscribed to it, and unsubscribed when the pipe, the row
// or the node goes.

#include "support/export.hpp"
#include "core/callableblock/value_protocol.hpp"
#include "core/stdblocks/builtin_node.hpp"

#include <QPointer>
#include <QStringList>

#include <memory>
#include <vector>

namespace plexora::stdblocks {

class KwargsPairWidget;

/// The typed value of a row: "" for blank text, else the Python literal, else the stripped text.
PLEXORA_API pybind11::object parseKwargsValueText(const QString& text);
/// What a connected value shows in its row: "" for None, a text as is, else its repr (or str).
PLEXORA_API QString formatKwargsValueForDisplay(const pybind11::handle& value);

class PLEXORA_API Kwargs : public BuiltinNode,
               public callable::ValueRecord,
               public callable::ValueReceiver,
               public callable::KeywordRows {
public:
    static nodegraph::NodeType nodeType();
    static const QString& description();

    Kwargs();
    ~Kwargs() override;

    pybind11::dict outputValues() override { return *m_outputValues; }
    pybind11::dict inputValues() const { return *m_inputValues; }
    int entryCount() const override { return static_cast<int>(m_rows.size()); }
    /// Row port names in row order.
    QStringList rowNames() const { return m_rows; }
    KwargsPairWidget* rowWidget(const QString& row) const;

    void updateInputWidget(const QString& portName, pybind11::object value) override;
    void on_input_connected(nodegraph::Port* in, nodegraph::Port* out) override;
    void on_input_disconnected(nodegraph::Port* in, nodegraph::Port* out) override;
    /// A change of "kwargs_entries" (a loaded session, the properties panel, undo) rebuilds the
    /// rows (adding or dropping the last ones); a change of a row's property (its editors, the
    /// properties panel, undo) updates "kwargs_entries" and the output.
    void onPropertyChanged(const QString& name, const nodegraph::PropertyValue& value) override;

    void onAddClicked();
    void onRemoveClicked();
    /// Every row's property, "kwargs_entries" and the output follow the editors (texts set by
    /// the program, which the editors do not announce).
    void onPairChanged();
    /// Rebuilds "out" and pushes it.
    void updateOutputDict();

private:
    QString addEntry(const QString& keyText, const QString& valueText, const QString& adoptedName = {});
    void removeLastEntry();
    /// After rows were added or removed: orders the node's widgets, shows Remove when there is
    /// more than one row and lays the node out.
    void rowsChanged();
    void persistEntries();
    void restoreEntries(const nodegraph::PropertyValue& raw);
    void updateRemoveButtonVisibility();
    void reorderWidgets();
    void refreshNodeView();
    void setPortLabel(const QString& portName);
    void syncEntryValueField(const QString& portName, const pybind11::object& value);
    void subscribeUpstream(const QString& portName, nodegraph::BaseNode* upstream);
    void unsubscribeUpstream(const QString& portName);
    QString entryKey(const QString& row, int index) const;
    pybind11::object entryValue(const QString& row) const;

    struct Subscription {
        QString port;
        callable::ValueSource* source = nullptr;
        std::weak_ptr<const void> sourceAlive;
        std::shared_ptr<Held<>> callback;
    };

    Held<PyKind::Dict> m_outputValues;
    Held<PyKind::Dict> m_inputValues;
    int m_entryCount = 0;
    QStringList m_rows;          ///< row names ("arg_<n>") in row order
    std::vector<int> m_rowIndex; ///< n of each row
    std::vector<Subscription> m_subscriptions;
    bool m_syncingValueField = false;
    bool m_restoringEntries = false;
    bool m_editingRows = false;
    std::shared_ptr<Kwargs*> m_self;
};

} // namespace plexora::stdblocks
