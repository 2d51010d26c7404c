#pragma once
// Python 3.11's text rules, as the generated script and the session's texts need them: Unicode
// character classes, `strip`/`lower`/`splitlines`, `repr`, number acceptance and literal checks.
// Each answer comes from the interpreter (pure-ASCII texts take a short path with the same
// result), so the converter never drifts from the language it writes. The GIL must be held.

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace plexora::script_bridge::pytext {

/// Compiles the embedded helper program the answers come from. The module calls it when it is
/// imported; a C++ caller that never imported the module gets it on first use. Idempotent.
void initialize();

/// `text.strip()` (Unicode white space, \x1c-\x1f included).
std::string strip(const std::string& text);

/// `text.lower()`.
std::string lower(const std::string& text);

/// `text.splitlines()`: every Unicode line boundary, no empty piece for a final break.
std::vector<std::string> splitLines(const std::string& text);

/// `"\n".join(lines)`.
std::string joinLines(const std::vector<std::string>& lines);

/// True when the text holds a line boundary that `splitlines` would cut at.
bool hasLineBreak(const std::string& text);

/// `repr(text)` of a Python string.
std::string reprText(const std::string& text);

/// `repr(value)` of a float.
std::string reprFloat(double value);

/// A float as source text that runs: its repr when finite, else float('inf') and the like.
std::string floatSource(double value);

/// True when Python's `float(text)` accepts the text.
bool floatAccepts(const std::string& text);

/// `float(text)` when Python accepts it.
std::optional<double> parseFloat(const std::string& text);

/// `int(text)` as decimal text when Python accepts it (signs, blanks and "_" as Python allows).
std::optional<long long> parseInt(const std::string& text);

/// True when the text may stand verbatim in the script as one literal: `ast.literal_eval`
/// accepts it, it holds no line boundary and no comment.
bool isPlainLiteral(const std::string& text);


/// True for "import importlib; <alias> = <lookup>" where the alias is a name beginning with "_" and
/// the lookup is `importlib.import_module(<text>)` wrapped in `getattr(..., <text>)` calls, texts
/// being string literals and nothing else.
bool isAliasBinding(const std::string& line);

/// `text.isidentifier()`.
bool isIdentifier(const std::string& text);

/// `keyword.iskeyword(text)`.
bool isKeyword(const std::string& text);

/// An identifier that is no keyword, checked for every "."-separated segment.
bool isDottedName(const std::string& text);

/// `text[0].isupper()` (false for the empty text).
bool firstIsUpper(const std::string& text);

/// `text[0].isdigit()` (false for the empty text).
bool firstIsDigit(const std::string& text);

/// `re.sub(r"\W+", "_", text)` with Unicode word characters.
std::string replaceNonWordRuns(const std::string& text);

/// Keeps the characters for which `c.isalnum()` holds, and "_".
std::string keepAlnumAndUnderscore(const std::string& text);

/// Steps 1 to 8 of the variable naming rule (sanitising, digit prefix, reserved words); the
/// text is NFKC-normalised first so that every result is a valid, non-aliasing identifier.
std::string sanitizeVariableName(const std::string& nodeName);

/// The condition rewrite of an if/else statement: (text, needs_binding).
std::pair<std::string, bool> prettyCondition(const std::string& condition, const std::string& xExpr);

/// The text escaped for a position inside a single-quoted string literal: backslash, quote and
/// every character that is not printable (line breaks included) become escapes. With
/// `forFormat`, braces are doubled as an f-string needs.
std::string escapeInSingleQuotes(const std::string& text, bool forFormat);

/// The branch index of a port name by "(?:branch|arg|out)[ _]?(\d+)$" (case-insensitive search).
std::optional<long long> branchIndexOfPort(const std::string& name);

/// The text for a comment line: every line boundary replaced by a blank, and every other
/// character that is not printable (NUL and the other control characters) escaped as in repr.
std::string oneLine(const std::string& text);

} // namespace plexora::script_bridge::pytext
