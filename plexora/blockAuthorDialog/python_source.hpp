#pragma once
// What the create-node dialog asks the interpreter about a source text: does it compile, and
// which functions would the custom node loader turn into nodes. Nothing of the text is executed.
// Both take the GIL themselves and need a running interpreter.

#include <QString>
#include <QStringList>

#include <optional>

namespace plexora::authoring {

/// Names of the top-level functions (plain or async) and of the static methods of top-level
/// classes (a decorator that is the name `staticmethod` or an attribute access ending in it), in
/// source order, neither filtered nor de-duplicated. A text with a syntax error gives an empty
/// list; any other failure of the parser is raised (pybind11::error_already_set).
QStringList extractFunctionNames(const QString& code);

/// Why a text does not compile: the interpreter's message and its formatted traceback.
struct CompileError {
    QString message;
    QString traceback;
};

/// Compiles `code` as a module (source name "<string>", mode "exec") without running it.
/// Every error the compiler raises is returned, never thrown.
std::optional<CompileError> compileCheck(const QString& code);

} // namespace plexora::authoring
