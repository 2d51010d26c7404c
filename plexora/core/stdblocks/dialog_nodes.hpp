#pragma once
// The path pickers: OpenFileDialog, OpenFolderDialog, SaveFileDialog and SaveFolderDialog. They
// share PathDialogNode: no inputs, one output "path" that carries the chosen path as text. The
// path lives in the property "selected_path" (the "Selected" line, saved with the session); the
// file pickers also have "filter" (a Qt name filter, "All Files (*)" when empty), the save-file
// picker "default_name". Browse opens the dialog through nodegraph::dialogs(); Refresh, typing
// and a chosen path push the text whenever it differs from the last one pushed.

#include "support/export.hpp"
#include "core/callableblock/value_protocol.hpp"
#include "core/stdblocks/builtin_node.hpp"
#include "core/stdblocks/stdblocks.hpp"

namespace plexora::stdblocks {

class PLEXORA_API PathDialogNode : public BuiltinNode, public callable::ValueRecord, public OutputResendable {
public:
    enum class Kind { OpenFile, OpenFolder, SaveFile, SaveFolder };

    pybind11::dict outputValues() override { return *m_outputValues; }
    /// Pushes the "Selected" text when it differs from the last pushed value.
    void updateOutputValue() override;
    /// A change of "selected_path" (from any source) is pushed.
    void onPropertyChanged(const QString& name, const nodegraph::PropertyValue& value) override;

    /// Browse: opens the dialog in `browseStartPath()`; a chosen path is shown and pushed once.
    void onBrowseClicked();
    void onRefreshClicked() { updateOutputValue(); }
    /// The folder the dialog opens in: the selected folder, or the selected file's folder, or the
    /// selected bare name; with nothing selected, the trimmed default name (save-file) or "".
    QString browseStartPath() const;
    /// Shows `path` in "Selected" and pushes it once.
    void setSelectedPath(const QString& path);

protected:
    struct Flavour {
        nodegraph::NodeType type;
        Kind kind;
        QString title;
        bool hasFilter;
        bool hasDefaultName;
    };
    explicit PathDialogNode(const Flavour& flavour);

private:
    void pushPath(const QString& path);

    Flavour m_flavour;
    Held<PyKind::Dict> m_outputValues;
    bool m_updatingPathWidget = false;
};

class PLEXORA_API OpenFileDialog : public PathDialogNode {
public:
    static nodegraph::NodeType nodeType();
    static const QString& description();
    OpenFileDialog();
};

class PLEXORA_API OpenFolderDialog : public PathDialogNode {
public:
    static nodegraph::NodeType nodeType();
    static const QString& description();
    OpenFolderDialog();
};

class PLEXORA_API SaveFileDialog : public PathDialogNode {
public:
    static nodegraph::NodeType nodeType();
    static const QString& description();
    SaveFileDialog();
};

class PLEXORA_API SaveFolderDialog : public PathDialogNode {
public:
    static nodegraph::NodeType nodeType();
    static const QString& description();
    SaveFolderDialog();
};

} // namespace plexora::stdblocks
