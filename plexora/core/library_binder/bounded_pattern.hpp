#pragma once
// `BoundedPattern`: a regular expression from a settings file, matched with a bound on its work.
// Python's own engine can take hours on a catastrophic pattern (".*" eighteen times, then "Q"),
// and nothing can interrupt it; this one stops at a step and depth limit and says so, in well
// under a second. Patterns are matched from the start of the subject, as `re.match` does.
//
// A pattern means what Python's `re` means: `fromPython` reads the pattern with Python's own
// parser and writes what it parsed for the bounded engine construct by construct (characters by
// code point, Python's own character categories, anchors and quantifiers as Python defines them),
// so no difference between the two syntaxes ("a{,3}", "\N{...}", inline flags) can change what
// matches. A construct that cannot be carried over exactly is refused (`UnsupportedPattern`),
// never approximated.

#include "core/library_binder/function_metadata.hpp"
#include "support/export.hpp"

#include <pybind11/pybind11.h>

#include <memory>
#include <stdexcept>
#include <string>

struct pcre2_real_code_8;

namespace plexora::binder {

/// A pattern Python compiles but the bounded engine cannot match the same way; what() names the
/// construct (not the pattern).
class PLEXORA_INTERNAL UnsupportedPattern : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

class PLEXORA_INTERNAL BoundedPattern {
public:
    enum class Result {
        NoMatch,      ///< the pattern does not match at the start of the subject
        Match,        ///< it does
        LimitReached, ///< matching needed more work than the bound allows
    };

    /// Python's meaning of `pattern` (a str). Raises Python's re.error when Python cannot
    /// compile it and UnsupportedPattern when the bounded engine cannot match it the same way.
    /// Needs the GIL.
    static BoundedPattern fromPython(pybind11::handle pattern);

    /// Matches at the start of `subject` (UTF-8).
    Result matchAtStart(const std::string& subject) const;

    /// The pattern as Python reads it.
    const std::string& pattern() const { return m_pattern; }

private:
    BoundedPattern(std::string pattern, const std::string& engineText);

    std::string m_pattern;
    std::shared_ptr<pcre2_real_code_8> m_code;
};

/// Whether `pattern` (a str) can be used as an include or exclude pattern: raises re.error when
/// Python cannot compile it and ValueError naming the pattern and the construct when the bounded
/// engine cannot match it as Python does. Needs the GIL.
PLEXORA_INTERNAL void checkPattern(pybind11::handle pattern);

/// Registers `check_pattern` in `module`.
PLEXORA_INTERNAL void registerBoundedPattern(pybind11::module_& module);

} // namespace plexora::binder
