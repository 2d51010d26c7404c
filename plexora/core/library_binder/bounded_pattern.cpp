/*
 * Matches Python regular expressions with PCRE2 under fixed work limits, so that runaway
 * backtracking ends in a result instead of a hang. fromPython lets Python compile the pattern
 * first, then Translator walks the tree of Python's own parser and writes equivalent PCRE2 text,
 * which the constructor compiles and matchAtStart runs. Character categories and
 * case-insensitivity are resolved into explicit code point ranges during translation, so PCRE2's
 * own tables and options for them play no part. A construct without a translation throws
 * UnsupportedPattern, which checkPattern turns into ValueError. Translation works on Python
 * objects and needs the GIL; matching touches none.
 */
#include "core/library_binder/bounded_pattern.hpp"

#include "support/py_errors.hpp"

// Must stand before the include: it selects the 8-bit PCRE2 functions, so patterns and subjects
// are passed as UTF-8 bytes.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <Python.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <set>
#include <stdexcept>
#include <utility>
#include <vector>

namespace py = pybind11;

namespace plexora::binder {
namespace {

// Backtracking steps and nesting depth one match may use: a few milliseconds of work. Names of
// functions are short, so an ordinary pattern needs a tiny fraction of either.
constexpr uint32_t kMatchLimit = 1'000'000;
constexpr uint32_t kDepthLimit = 10'000;

constexpr uint32_t kMaxCodePoint = 0x10FFFF;
constexpr uint32_t kSurrogateFirst = 0xD800;
constexpr uint32_t kSurrogateLast = 0xDFFF;

std::string errorMessage(int code)
{
    // PCRE2 cuts a longer message to fit and still ends it with a zero, so the buffer can be read
    // as a C string either way.
    PCRE2_UCHAR buffer[256];
    pcre2_get_error_message(code, buffer, sizeof buffer);
    return reinterpret_cast<const char*>(buffer);
}

// --- code point sets ----------------------------------------------------------------------------

using Ranges = std::vector<std::pair<uint32_t, uint32_t>>; // inclusive, sorted, disjoint

// Sorts the ranges and joins those that overlap or touch: 97-99 and 100-102 become 97-102. The
// maximum is needed for a range inside an earlier one, as 2-3 after 1-9, which must not shorten
// it.
Ranges normalized(Ranges ranges)
{
    std::sort(ranges.begin(), ranges.end());
    Ranges merged;
    for (const auto& range : ranges) {
        if (!merged.empty() && range.first <= merged.back().second + 1)
            merged.back().second = std::max(merged.back().second, range.second);
        else
            merged.push_back(range);
    }
    return merged;
}

// Walks the gaps between the ranges, so the input must be sorted and disjoint. For 48-57 it gives
// 0-47 and 58-0x10FFFF; an input that reaches 0x10FFFF leaves no tail, and an empty one gives the
// whole code space.
Ranges complement(const Ranges& ranges)
{
    Ranges result;
    uint32_t next = 0;
    for (const auto& [first, last] : ranges) {
        if (first > next)
            result.emplace_back(next, first - 1);
        next = last + 1;
    }
    if (next <= kMaxCodePoint)
        result.emplace_back(next, kMaxCodePoint);
    return result;
}

// Runs the test on every code point in rising order, which makes the result sorted and disjoint
// without a further pass. That is over a million calls, so the callers keep the result in a
// function-local static.
template <typename Test>
Ranges collect(Test test)
{
    Ranges ranges;
    for (uint32_t ch = 0; ch <= kMaxCodePoint; ++ch) {
        if (!test(static_cast<Py_UCS4>(ch)))
            continue;
        if (!ranges.empty() && ranges.back().second + 1 == ch)
            ranges.back().second = ch;
        else
            ranges.emplace_back(ch, ch);
    }
    return ranges;
}

// The categories exactly as Python's engine tests them for a str pattern.
const Ranges& unicodeWord()
{
    static const Ranges ranges = collect([](Py_UCS4 ch) { return Py_UNICODE_ISALNUM(ch) || ch == '_'; });
    return ranges;
}
const Ranges& unicodeDigit()
{
    static const Ranges ranges = collect([](Py_UCS4 ch) { return Py_UNICODE_ISDECIMAL(ch) != 0; });
    return ranges;
}
const Ranges& unicodeSpace()
{
    static const Ranges ranges = collect([](Py_UCS4 ch) { return Py_UNICODE_ISSPACE(ch) != 0; });
    return ranges;
}

// Listed in code point order, with the underscore (95) between Z (90) and a (97), because
// complement relies on it for the negated categories.
const Ranges kAsciiWord{{'0', '9'}, {'A', 'Z'}, {'_', '_'}, {'a', 'z'}};
const Ranges kAsciiDigit{{'0', '9'}};
const Ranges kAsciiSpace{{'\t', '\r'}, {' ', ' '}};

// Writing every character as a number means none of them can act as a metacharacter in the
// engine's text. The longest form, \x{10ffff}, takes 10 characters and a zero.
std::string hexEscape(uint32_t ch)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "\\x{%x}", ch);
    return buffer;
}

// A class for the engine; surrogates never occur in a UTF-8 subject and are left out.
std::string classText(const Ranges& ranges, bool negated)
{
    std::string items;
    for (auto [first, last] : ranges) {
        if (first >= kSurrogateFirst && last <= kSurrogateLast)
            continue;
        // In UTF mode PCRE2 refuses surrogate escapes, so ranges are clipped around the block. The
        // range 0xD000-0xE000 becomes \x{d000}-\x{d7ff} here and continues with first at 0xE000,
        // which the last line of the loop writes.
        if (first < kSurrogateFirst && last > kSurrogateLast) {
            items += hexEscape(first) + "-" + hexEscape(kSurrogateFirst - 1);
            first = kSurrogateLast + 1;
        } else if (first >= kSurrogateFirst && first <= kSurrogateLast) {
            first = kSurrogateLast + 1;
        } else if (last >= kSurrogateFirst && last <= kSurrogateLast) {
            last = kSurrogateFirst - 1;
        }
        items += first == last ? hexEscape(first) : hexEscape(first) + "-" + hexEscape(last);
    }
    // An empty pair of brackets is no empty class to the engine: a set with nothing left is
    // written as an assertion that always fails, and its negation as a class of everything.
    if (items.empty())
        return negated ? "[\\x{0}-\\x{10ffff}]" : "(?!)";
    return (negated ? "[^" : "[") + items + "]";
}

// --- case-insensitive equivalents, as Python's engine compares -----------------------------------

bool unicodeCased(uint32_t ch)
{
    return Py_UNICODE_TOLOWER(ch) != ch || Py_UNICODE_TOUPPER(ch) != ch;
}

bool asciiCased(uint32_t ch) { return ch < 128 && ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z')); }
uint32_t asciiLower(uint32_t ch) { return ch >= 'A' && ch <= 'Z' ? ch + 32 : ch; }

// Every code point whose lower case is `lowered`.
Ranges withLowerCase(uint32_t lowered)
{
    // Built once, on first use, by lowering every code point. It holds only characters that change
    // when lowered; one that is its own lower case is added separately below. For k the result is
    // k, K and the Kelvin sign U+212A, not in order, so callers normalize it.
    static const std::map<uint32_t, std::vector<uint32_t>> inverse = [] {
        std::map<uint32_t, std::vector<uint32_t>> map;
        for (uint32_t ch = 0; ch <= kMaxCodePoint; ++ch) {
            const uint32_t lower = Py_UNICODE_TOLOWER(ch);
            if (lower != ch)
                map[lower].push_back(ch);
        }
        return map;
    }();
    Ranges ranges;
    if (Py_UNICODE_TOLOWER(lowered) == lowered)
        ranges.emplace_back(lowered, lowered);
    if (auto found = inverse.find(lowered); found != inverse.end())
        for (uint32_t ch : found->second)
            ranges.emplace_back(ch, ch);
    return ranges;
}

// --- translation ---------------------------------------------------------------------------------

struct Flags {
    // The flags in force at one point of the pattern (value), beside the bit masks read from
    // Python's constants. It is handed down by reference and copied for a group, so flags set
    // inside a group end with it.
    long value = 0;
    long ignoreCase = 0, multiline = 0, dotAll = 0, ascii = 0, typeFlags = 0;
    bool has(long flag) const { return (value & flag) != 0; }
};

// Turns one parsed pattern at a time into PCRE2 text. The methods call each other recursively
// along the parser's tree; the state they share is the list of large classes, which translate
// clears at the start and appends to the text at the end.
class Translator {
public:
    Translator()
        : m_constants(py::module_::import("re._constants"))
        , m_maxRepeat(m_constants.attr("MAXREPEAT"))
        , m_extraCases(py::module_::import("re._compiler").attr("_EXTRA_CASES"))
    {
        m_flags.ignoreCase = m_constants.attr("SRE_FLAG_IGNORECASE").cast<long>();
        m_flags.multiline = m_constants.attr("SRE_FLAG_MULTILINE").cast<long>();
        m_flags.dotAll = m_constants.attr("SRE_FLAG_DOTALL").cast<long>();
        m_flags.ascii = m_constants.attr("SRE_FLAG_ASCII").cast<long>();
        m_flags.typeFlags = m_flags.ascii | m_constants.attr("SRE_FLAG_LOCALE").cast<long>()
                            | m_constants.attr("SRE_FLAG_UNICODE").cast<long>();
    }

    std::string translate(py::handle pattern)
    {
        // The flags are read after parsing because the parser adds those written in the pattern,
        // such as a leading (?i).
        py::object parsed = py::module_::import("re._parser").attr("parse")(pattern);
        Flags flags = m_flags;
        flags.value = parsed.attr("state").attr("flags").cast<long>();
        // Python counts the whole match as group 0, so a(b) reports 2 groups and leaves 1 of its
        // own.
        m_groupCount = parsed.attr("state").attr("groups").cast<long>() - 1;
        m_shared.clear();
        std::string text = sequence(parsed, flags);
        // Large classes are written once, after the pattern's own groups (so their numbers stay
        // as Python gave them), and called where they are used.
        if (!m_shared.empty()) {
            text += "(?(DEFINE)";
            for (const std::string& shared : m_shared)
                text += "(" + shared + ")";
            text += ")";
        }
        return text;
    }

private:
    // A class of many ranges is called as a subroutine rather than repeated: the engine's compiled
    // form of a pattern is limited in size.
    std::string sharedClass(const std::string& text)
    {
        if (text.size() < kLargeClass)
            return text;
        // The index is taken before push_back, which may invalidate the iterator; for a new text
        // it equals the old size, the place the text then gets. With 2 groups in the pattern, the
        // first shared class is called as (?3).
        auto found = std::find(m_shared.begin(), m_shared.end(), text);
        const long index = found - m_shared.begin();
        if (found == m_shared.end())
            m_shared.push_back(text);
        return "(?" + std::to_string(m_groupCount + index + 1) + ")";
    }

    // The parser's constants print as their names, which is what node, category and anchor
    // compare.
    static std::string name(py::handle constant) { return py::str(constant).cast<std::string>(); }

    std::string sequence(py::handle items, const Flags& flags)
    {
        std::string text;
        for (py::handle item : items)
            text += node(item[py::int_(0)], item[py::int_(1)], flags);
        return text;
    }

    // Translates one item of the tree: op names the construct and av holds its arguments, whose
    // shape depends on op. Each result stands as a unit, so sequence can simply join them.
    std::string node(py::handle op, py::handle av, const Flags& flags)
    {
        const std::string kind = name(op);
        if (kind == "LITERAL")
            return literal(av.cast<uint32_t>(), false, flags);
        if (kind == "NOT_LITERAL")
            return literal(av.cast<uint32_t>(), true, flags);
        // Written as a class because the engine's own dot follows its newline setting, while
        // Python's dot excludes the line feed alone.
        if (kind == "ANY")
            return flags.has(flags.dotAll) ? "[\\x{0}-\\x{10ffff}]" : "[^\\n]";
        if (kind == "IN")
            return characterSet(av, flags);
        if (kind == "BRANCH") {
            // The group keeps the bars from splitting the text around it, and as it does not
            // capture, the group numbers stay as they were.
            std::string text = "(?:";
            bool first = true;
            for (py::handle alternative : av[py::int_(1)]) {
                text += (first ? "" : "|") + sequence(alternative, flags);
                first = false;
            }
            return text + ")";
        }
        if (kind == "SUBPATTERN") {
            Flags inner = flags;
            const long add = av[py::int_(1)].cast<long>();
            const long del = av[py::int_(2)].cast<long>();
            // The ASCII, locale and Unicode flags exclude each other, so a group that sets one
            // first drops the inherited one. In (?a:\w) inside a Unicode pattern, Unicode is
            // cleared and ASCII set, and \w becomes the ASCII set.
            if (add & flags.typeFlags)
                inner.value &= ~flags.typeFlags;
            inner.value = (inner.value | add) & ~del;
            // A capturing group stays capturing, even if nothing reads its text, because back
            // references and conditions address groups by number.
            return (av[py::int_(0)].is_none() ? "(?:" : "(") + sequence(av[py::int_(3)], inner) + ")";
        }
        if (kind == "MAX_REPEAT" || kind == "MIN_REPEAT" || kind == "POSSESSIVE_REPEAT") {
            const py::object low = av[py::int_(0)];
            const py::object high = av[py::int_(1)];
            // The inner group makes the count apply to the whole body. The pattern a* becomes
            // (?:\x{61}){0,} and a{2,5}? becomes (?:\x{61}){2,5}?; an unlimited maximum leaves the
            // place after the comma empty. A count above PCRE2's limit of 65535 fails later, when
            // the text is compiled.
            std::string text = "(?:" + sequence(av[py::int_(2)], flags) + "){" + py::str(low).cast<std::string>() + ",";
            if (!high.equal(m_maxRepeat))
                text += py::str(high).cast<std::string>();
            text += "}";
            if (kind == "MIN_REPEAT")
                text += "?";
            else if (kind == "POSSESSIVE_REPEAT")
                text += "+";
            return text;
        }
        if (kind == "AT")
            return anchor(name(av), flags);
        if (kind == "ASSERT" || kind == "ASSERT_NOT") {
            // The parser gives the direction as a number, negative for a lookbehind.
            const bool behind = av[py::int_(0)].cast<int>() < 0;
            const bool negative = kind == "ASSERT_NOT";
            return std::string("(?") + (behind ? "<" : "") + (negative ? "!" : "=") + sequence(av[py::int_(1)], flags) + ")";
        }
        if (kind == "ATOMIC_GROUP")
            return "(?>" + sequence(av, flags) + ")";
        if (kind == "GROUPREF") {
            // Case is resolved by writing out ranges, which is impossible for text captured only
            // during the match, and the engine itself compares exactly.
            if (flags.has(flags.ignoreCase))
                throw UnsupportedPattern("a case-insensitive back reference is not supported");
            return "(?:\\g{" + py::str(av).cast<std::string>() + "})";
        }
        if (kind == "GROUPREF_EXISTS") {
            std::string text = "(?(" + py::str(av[py::int_(0)]).cast<std::string>() + ")" + sequence(av[py::int_(1)], flags);
            if (!av[py::int_(2)].is_none())
                text += "|" + sequence(av[py::int_(2)], flags);
            return text + ")";
        }
        throw UnsupportedPattern("the construct " + kind + " is not supported");
    }

    // What one character compares equal to: itself, or its case-insensitive equivalents.
    Ranges equivalents(uint32_t ch, const Flags& flags) const
    {
        if (!flags.has(flags.ignoreCase))
            return {{ch, ch}};
        if (flags.has(flags.ascii)) {
            if (!asciiCased(ch))
                return {{ch, ch}};
            const uint32_t lower = asciiLower(ch);
            return normalized({{lower, lower}, {lower - 32, lower - 32}});
        }
        if (!unicodeCased(ch))
            return {{ch, ch}};
        // Collects every character with the same lower case, then those of the extra equivalents
        // Python lists for it. For s this gives s, S and the long s U+017F.
        const uint32_t lower = Py_UNICODE_TOLOWER(ch);
        Ranges ranges = withLowerCase(lower);
        const py::int_ key(lower);
        if (m_extraCases.contains(key))
            for (py::handle extra : m_extraCases[key]) {
                const Ranges more = withLowerCase(extra.cast<uint32_t>());
                ranges.insert(ranges.end(), more.begin(), more.end());
            }
        return normalized(ranges);
    }

    std::string literal(uint32_t ch, bool negated, const Flags& flags) const
    {
        const Ranges set = equivalents(ch, flags);
        // The size alone does not prove a single character: U+0100 and U+0101 are a case pair and
        // merge into one range of two. A surrogate goes through classText, since the engine
        // refuses its escape.
        if (!negated && set.size() == 1 && set[0].first == set[0].second
            && !(ch >= kSurrogateFirst && ch <= kSurrogateLast))
            return hexEscape(ch);
        return classText(set, negated);
    }

    // Returns the positive set and reports through negated whether the caller must complement it,
    // so CATEGORY_NOT_DIGIT gives the digits and true. The reference stays valid, as the sets are
    // static.
    const Ranges& category(const std::string& kind, const Flags& flags, bool& negated) const
    {
        const bool ascii = flags.has(flags.ascii);
        negated = kind.find("_NOT_") != std::string::npos;
        if (kind.find("DIGIT") != std::string::npos)
            return ascii ? kAsciiDigit : unicodeDigit();
        if (kind.find("SPACE") != std::string::npos)
            return ascii ? kAsciiSpace : unicodeSpace();
        if (kind.find("WORD") != std::string::npos)
            return ascii ? kAsciiWord : unicodeWord();
        throw UnsupportedPattern("the category " + kind + " is not supported");
    }

    // A set as Python's engine tests it. Without case-insensitivity, or when nothing in it has a
    // case, the subject's character is looked up as it is. Otherwise Python lowers the subject's
    // character and looks it up in the set it compiled: the lower cases (and extra equivalents) of
    // the members in the Basic Multilingual Plane, members beyond it as written (a range beyond
    // it also by the upper case of the lowered character), categories as they are.
    std::string characterSet(py::handle items, const Flags& flags)
    {
        constexpr uint32_t kLastBmp = 0xFFFF;
        const bool ignoreCase = flags.has(flags.ignoreCase);
        const bool ascii = flags.has(flags.ascii);
        auto isCased = [&](uint32_t ch) { return ascii ? asciiCased(ch) : unicodeCased(ch); };
        auto lowerOf = [&](uint32_t ch) { return ascii ? asciiLower(ch) : static_cast<uint32_t>(Py_UNICODE_TOLOWER(ch)); };
        bool negated = false;
        bool cased = false;
        Ranges members;  // the set as written
        Ranges compiled; // the set Python looks the lowered character up in
        // Enters a member as Python stores it, by its lower case; the extra equivalents exist only
        // in Unicode mode, so ASCII mode skips them.
        auto addLowered = [&](uint32_t ch) {
            const uint32_t lower = lowerOf(ch);
            compiled.emplace_back(lower, lower);
            const py::int_ key(lower);
            if (!ascii && m_extraCases.contains(key))
                for (py::handle extra : m_extraCases[key])
                    compiled.emplace_back(extra.cast<uint32_t>(), extra.cast<uint32_t>());
        };
        for (py::handle item : items) {
            const std::string kind = name(item[py::int_(0)]);
            const py::object av = item[py::int_(1)];
            if (kind == "NEGATE") {
                negated = true;
            } else if (kind == "LITERAL") {
                const uint32_t ch = av.cast<uint32_t>();
                members.emplace_back(ch, ch);
                if (!ignoreCase)
                    continue;
                // Setting cased here, whether or not the character has a case, forces the lookup
                // by lowered character below.
                if (ch > kLastBmp) {
                    cased = true;
                    compiled.emplace_back(ch, ch);
                } else {
                    cased = cased || isCased(ch);
                    addLowered(ch);
                }
            } else if (kind == "RANGE") {
                const uint32_t first = av[py::int_(0)].cast<uint32_t>();
                const uint32_t last = av[py::int_(1)].cast<uint32_t>();
                members.emplace_back(first, last);
                if (!ignoreCase)
                    continue;
                for (uint32_t ch = first; ch <= std::min(last, kLastBmp); ++ch) {
                    addLowered(ch);
                    cased = cased || isCased(ch);
                }
                if (last > kLastBmp) {
                    cased = true;
                    // Deseret shows why the upper case counts: for the range U+10400-U+10427 the
                    // subject U+10400 is lowered to U+10428, which lies outside, but whose upper
                    // case is inside. The loop therefore adds U+10428.
                    for (uint32_t ch = 0; ch <= kMaxCodePoint; ++ch) {
                        const uint32_t upper = Py_UNICODE_TOUPPER(ch);
                        if ((ch >= first && ch <= last) || (upper >= first && upper <= last))
                            compiled.emplace_back(ch, ch);
                    }
                }
            } else if (kind == "CATEGORY") {
                bool complemented = false;
                const Ranges& set = category(name(av), flags, complemented);
                // complement needs the sorted set it gets here; the union with the other members
                // is normalized only after the loop.
                const Ranges chosen = complemented ? complement(set) : set;
                members.insert(members.end(), chosen.begin(), chosen.end());
                compiled.insert(compiled.end(), chosen.begin(), chosen.end());
            } else {
                throw UnsupportedPattern("the set member " + kind + " is not supported");
            }
        }
        // Without case-insensitivity cased stays false and compiled lacks the literals and ranges,
        // so the set as written must be used.
        if (!cased)
            return sharedClass(classText(normalized(members), negated));
        const Ranges lookup = normalized(compiled);
        auto contains = [&lookup](uint32_t ch) {
            // The second number exceeds any range end, so the search lands on the first range that
            // starts after ch, and only the one before it can hold ch. With 48-57 and 97-122, 100
            // is checked against 97-122. This needs lookup sorted and disjoint.
            auto after = std::upper_bound(lookup.begin(), lookup.end(), std::pair{ch, kMaxCodePoint + 1});
            return after != lookup.begin() && std::prev(after)->second >= ch;
        };
        Ranges matched;
        // Turns Python's lookup around: every character whose lowered form is in the set is listed
        // itself. For [A] the lookup holds a, and both A and a are listed. Negation comes after
        // this, so [^A] excludes both.
        for (uint32_t ch = 0; ch <= kMaxCodePoint; ++ch) {
            if (!contains(lowerOf(ch)))
                continue;
            if (!matched.empty() && matched.back().second + 1 == ch)
                matched.back().second = ch;
            else
                matched.emplace_back(ch, ch);
        }
        return sharedClass(classText(matched, negated));
    }

    std::string anchor(const std::string& kind, const Flags& flags)
    {
        // The lookbehind holds at the start and after every line feed, including one that ends the
        // subject, where PCRE2's own multiline circumflex does not match.
        if (kind == "AT_BEGINNING")
            return flags.has(flags.multiline) ? "(?<![^\\n])" : "\\A";
        if (kind == "AT_BEGINNING_STRING")
            return "\\A";
        // Without multiline the end also counts just before a final line feed: in "ab\n" positions
        // 2 and 3 both match.
        if (kind == "AT_END")
            return flags.has(flags.multiline) ? "(?=\\n|\\z)" : "(?=\\n?\\z)";
        if (kind == "AT_END_STRING")
            return "\\z";
        if (kind == "AT_BOUNDARY" || kind == "AT_NON_BOUNDARY") {
            const std::string word = sharedClass(classText(flags.has(flags.ascii) ? kAsciiWord : unicodeWord(), false));
            // Python's engine finds no boundary of either kind in an empty subject.
            if (kind == "AT_BOUNDARY")
                return "(?:(?<=" + word + ")(?!" + word + ")|(?<!" + word + ")(?=" + word + "))";
            // With no character on either side the second alternative would hold, hence the guard
            // in front; the boundary form above needs none, as each of its alternatives requires a
            // word character.
            return "(?!\\A\\z)(?:(?<=" + word + ")(?=" + word + ")|(?<!" + word + ")(?!" + word + "))";
        }
        throw UnsupportedPattern("the anchor " + kind + " is not supported");
    }

    // Length of the class text, in bytes, from which it is shared instead of written in place.
    static constexpr std::size_t kLargeClass = 256;

    // Has to be declared before m_maxRepeat: members are initialised in declaration order, and
    // that one is read from this module.
    py::module_ m_constants;
    long m_groupCount = 0;
    std::vector<std::string> m_shared;
    py::object m_maxRepeat;
    py::dict m_extraCases;
    Flags m_flags;
};

std::string quoted(py::handle pattern) { return py::repr(pattern).cast<std::string>(); }

} // namespace

// Keeps the original pattern for messages and compiles only the translated text. Limits of the
// engine, such as the size of the compiled form, show up here as UnsupportedPattern rather than at
// the first match.
BoundedPattern::BoundedPattern(std::string pattern, const std::string& engineText)
    : m_pattern(std::move(pattern))
{
    int error = 0;
    PCRE2_SIZE offset = 0;
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(engineText.data()), engineText.size(), PCRE2_UTF,
                                     &error, &offset, nullptr);
    if (!code)
        throw UnsupportedPattern("the bounded engine cannot hold it (" + errorMessage(error) + ")");
    m_code.reset(code, pcre2_code_free);
}

BoundedPattern BoundedPattern::fromPython(py::handle pattern)
{
    if (!PyUnicode_Check(pattern.ptr()))
        throw UnsupportedPattern("only text patterns are supported");
    Py_ssize_t size = 0;
    const char* utf8 = PyUnicode_AsUTF8AndSize(pattern.ptr(), &size);
    if (!utf8) {
        // The failed conversion, as for a lone surrogate, leaves a Python error pending; it is
        // cleared because the C++ exception replaces it.
        PyErr_Clear();
        throw UnsupportedPattern("the pattern is not valid Unicode");
    }
    // Python's own verdict first: a pattern it refuses raises its re.error.
    py::module_::import("re").attr("compile")(pattern);
    Translator translator;
    return BoundedPattern(std::string(utf8, static_cast<std::size_t>(size)), translator.translate(pattern));
}

// Matches from the first byte without having to reach the end, like Python's re.match: ab matches
// "abc" but not "cab". The subject must be UTF-8; PCRE2 reports invalid text as an error, which
// ends in the exception below.
BoundedPattern::Result BoundedPattern::matchAtStart(const std::string& subject) const
{
    // Context and match data are made for each call, so calls on one pattern share only the
    // compiled code, which matching does not change.
    std::unique_ptr<pcre2_match_context, decltype(&pcre2_match_context_free)> context(
        pcre2_match_context_create(nullptr), pcre2_match_context_free);
    std::unique_ptr<pcre2_match_data, decltype(&pcre2_match_data_free)> data(
        pcre2_match_data_create_from_pattern(m_code.get(), nullptr), pcre2_match_data_free);
    if (!context || !data)
        throw std::bad_alloc();
    pcre2_set_match_limit(context.get(), kMatchLimit);
    pcre2_set_depth_limit(context.get(), kDepthLimit);
    const int result = pcre2_match(m_code.get(), reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), 0,
                                   PCRE2_ANCHORED, data.get(), context.get());
    if (result >= 0)
        return Result::Match;
    if (result == PCRE2_ERROR_NOMATCH)
        return Result::NoMatch;
    // Running out of a limit or of memory says nothing about whether the name matches, so it is
    // kept apart from NoMatch for the caller to decide.
    if (result == PCRE2_ERROR_MATCHLIMIT || result == PCRE2_ERROR_DEPTHLIMIT || result == PCRE2_ERROR_HEAPLIMIT
        || result == PCRE2_ERROR_NOMEMORY)
        return Result::LimitReached;
    throw std::runtime_error("cannot match pattern '" + m_pattern + "': " + errorMessage(result));
}

// Only translates and compiles, then drops the result. A pattern that can exceed the match limits
// still passes, since that depends on the subject. Python's own re.error is not caught and reaches
// the caller as it is.
void checkPattern(py::handle pattern)
{
    if (!PyUnicode_Check(pattern.ptr()))
        raise(PyExc_TypeError, "pattern must be str, not " + py::str(py::type::handle_of(pattern).attr("__name__")).cast<std::string>());
    try {
        BoundedPattern::fromPython(pattern);
    } catch (const UnsupportedPattern& unsupported) {
        raise(PyExc_ValueError, "Pattern " + quoted(pattern) + " cannot be matched as Python's re matches it: "
                                    + unsupported.what());
    }
}

void registerBoundedPattern(py::module_& module)
{
    module.def("check_pattern", &checkPattern, py::arg("pattern"),
               "Raises re.error when Python cannot compile the pattern, ValueError naming it when the "
               "wrapper's bounded matcher cannot match it as Python does.");
}

} // namespace plexora::binder
