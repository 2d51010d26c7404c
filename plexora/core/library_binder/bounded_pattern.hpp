#pragma once
// `BoundedPattern`: a regular expression from a settings file, matched with a bound on its work.
// Python's own engine can take hours on a catastrophic pattern (".*" eighteen times, then "Q"),
// and nothing can interrupt it; this one stops at a step and depth limit and says so, in well
// under a second. Patterns are read as Python reads a str pattern (Unicode character classes)
// and matched from the start of the subject, as `re.match` does.

#include "core/library_binder/function_metadata.hpp"
#include "support/export.hpp"

#include <memory>
#include <string>

struct pcre2_real_code_8;

namespace plexora::binder {

class PLEXORA_INTERNAL BoundedPattern {
public:
    enum class Result {
        NoMatch,      ///< the pattern does not match at the start of the subject
        Match,        ///< it does
        LimitReached, ///< matching needed more work than the bound allows
    };

    /// Compiles `pattern` (UTF-8); std::invalid_argument with the engine's message when it cannot.
    explicit BoundedPattern(const std::string& pattern);

    /// Matches at the start of `subject` (UTF-8).
    Result matchAtStart(const std::string& subject) const;

    const std::string& pattern() const { return m_pattern; }

private:
    std::string m_pattern;
    std::shared_ptr<pcre2_real_code_8> m_code;
};

} // namespace plexora::binder
