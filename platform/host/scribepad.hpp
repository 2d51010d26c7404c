#pragma once
// Scribepad: the host's tabbed Python script editor. Each tab is a code view with line numbers and
// Python colours; Run sends the current tab's text (or its selection) to the console.
//
// Python face (the Scribepad toolbox's widget):
//   new_tab(code="")   opens a new tab holding `code` and shows it
//   set_code(code)     replaces the current tab's text (opening a tab when there is none)
//   setPlainText(code) the same
//   insert_code(code)  inserts at the current tab's cursor (opening a tab when there is none);
//                      after new_tab and set_code the cursor is at the end of the text
//   toPlainText()      the current tab's text
//   show(), raise_()   bring the editor forward in the host

#include <QWidget>

#include <functional>

class QTabWidget;

namespace code_editor {
class CodeViewEditor;
}

namespace orvane {

class Scribepad : public QWidget {
    Q_OBJECT
public:
    explicit Scribepad(QWidget* parent = nullptr);

    void newTab(const QString& code = QString());
    void setCode(const QString& code);
    void insertCode(const QString& code);
    QString currentCode() const;
    int tabCount() const;
    code_editor::CodeViewEditor* currentEditor() const;
    void setTheme(const QString& theme);

Q_SIGNALS:
    /// Run was asked for with this code.
    void runRequested(const QString& code);

private:
    code_editor::CodeViewEditor* ensureEditor();
    void closeTab(int index);
    void runCurrent();

    QTabWidget* m_tabs;
    QString m_theme;
    int m_untitled = 0;
};

} // namespace orvane
