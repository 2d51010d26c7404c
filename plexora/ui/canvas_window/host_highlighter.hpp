#pragma once
// The host's optional docstring highlighter, reached without linking the host: the class
// `DocstringHighlighter` of the host module orvane.utils.kernelboard carries a capsule
// `_cpp_factory` ("orvane.DocstringHighlighterFactory") that makes one for a C++ text document.
// The binding is settled once per process, at the first call (the module set-up makes that
// call); a host without it gets the warning "Could not import DocstringHighlighter for Info tab
// syntax highlighting" once.

#include "support/export.hpp"

#include <QString>

class QObject;
class QTextDocument;

namespace plexora::ui {

using DocstringHighlighterFactory = QObject* (*)(QTextDocument* document, const char* theme);

/// The factory, or null when the host offers none. GUI thread; takes the GIL on the first call.
PLEXORA_API DocstringHighlighterFactory docstringHighlighterFactory();

/// True for a host docstring highlighter.
PLEXORA_API bool isDocstringHighlighter(const QObject* object);

/// Calls the object's invokable set_theme(QString) when it has one; false when it has none.
PLEXORA_API bool invokeSetTheme(QObject* object, const QString& theme);

namespace testing {
/// Replaces the settled factory (null: none), for tests.
PLEXORA_API void setDocstringHighlighterFactory(DocstringHighlighterFactory factory);
} // namespace testing

} // namespace plexora::ui
