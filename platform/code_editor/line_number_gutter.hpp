#pragma once
// The strip left of a CodeViewEditor's text that shows line numbers; the editor paints it.

#include <QWidget>

namespace code_editor {

class CodeViewEditor;

class LineNumberGutter : public QWidget {
public:
    explicit LineNumberGutter(CodeViewEditor* editor);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CodeViewEditor* m_editor;
};

} // namespace code_editor
