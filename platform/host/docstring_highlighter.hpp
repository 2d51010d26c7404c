#pragma once
// DocstringHighlighter: colours for documentation text as an information panel shows it: a
// signature line, section headings ("Parameters", "Returns", ... and their dashed underlines),
// "name : type" parameter lines, `code` spans, doctest prompts, quoted text and numbers.
//
// It is offered to extensions as the class DocstringHighlighter of the Python module
// orvane.utils.kernelboard, constructed as DocstringHighlighter(document, theme="dark") with the
// text document it colours; it becomes a child of that document (the document owns it). C++ code
// that does not link the host can find one among a document's children with
// `child->inherits("orvane::DocstringHighlighter")`.

#include "host/rule_highlighter.hpp"

namespace orvane {

class DocstringHighlighter : public RuleHighlighter {
    Q_OBJECT
public:
    explicit DocstringHighlighter(QTextDocument* document, const QString& theme = QStringLiteral("dark"));
};

} // namespace orvane
