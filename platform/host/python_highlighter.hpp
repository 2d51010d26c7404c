#pragma once
// PythonHighlighter: Python syntax colours for the host's script editor (keywords, builtins,
// strings including triple-quoted ones across lines, comments, numbers, decorators, def/class
// names).

#include "host/rule_highlighter.hpp"

namespace orvane {

class PythonHighlighter : public RuleHighlighter {
    Q_OBJECT
public:
    explicit PythonHighlighter(QTextDocument* document, const QString& theme = QStringLiteral("dark"));
};

} // namespace orvane
