/*
 * Hands size and painting over to the editor, which is also the parent widget and so deletes this
 * strip with itself.
 */
#include "code_editor/line_number_gutter.hpp"

#include "code_editor/code_view_editor.hpp"

namespace code_editor {

LineNumberGutter::LineNumberGutter(CodeViewEditor* editor) : QWidget(editor), m_editor(editor) {}

QSize LineNumberGutter::sizeHint() const { return {m_editor->gutterWidth(), 0}; }

void LineNumberGutter::paintEvent(QPaintEvent* event) { m_editor->paintGutter(event); }

} // namespace code_editor
