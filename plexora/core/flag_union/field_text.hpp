#pragma once
// What a text typed into a node's field means: the value a function node passes for a parameter's
// text, and the value a variable node outputs for its text. The one owner of both rules: the nodes
// convert with them, and the generated script writes the value they give (`valueSource`), so the
// script computes what the graph computes. Nothing typed is ever evaluated as code: a text is read
// as a Python literal (`ast.literal_eval`), as JSON, as a number or a member name, else it stays a
// text. Needs the GIL.

#include "core/flag_union/flag_union.hpp"
#include "support/export.hpp"

#include <pybind11/pybind11.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>

namespace plexora::fieldtext {

/// What a parameter's annotation does to a text that is not a literal.
struct PLEXORA_INTERNAL Annotation {
    enum class Kind {
        None, ///< no annotation, or one that selects nothing: the number rule decides
        Enum, ///< an enumeration class: member by name, then by name or value text
        Bool, ///< `bool`: true exactly for the words of `isTrueWord`
        Type  ///< `int`, `float` or `str`: the type applied to the text
    };
    Kind kind = Kind::None;
    pybind11::object type; ///< the annotation itself
};

/// The annotation's kind (`inspect.Parameter.empty` gives Kind::None); raises when examining it
/// fails (an odd annotation's `==`).
Annotation annotationOf(pybind11::handle annotation);

/// True for an enumeration class (a subclass of `enum.Enum`).
bool isEnumClass(pybind11::handle annotation);

/// True for an enumeration of the library choice tables (OpenCV, scipy.ndimage, Pillow).
bool isChoiceTableEnum(pybind11::handle enumClass);

/// What choosing `member` of `enumClass` passes to the callable: the member's value for the
/// library choice tables (OpenCV, scipy.ndimage, Pillow), else the member itself.
pybind11::object memberPassed(pybind11::handle enumClass, pybind11::handle member);

/// True for the four words that mean "on" (case-insensitive, not trimmed): true, 1, yes, on.
bool isTrueWord(const std::string& text);

/// A parameter's text read by the function node's rule.
struct PLEXORA_INTERNAL Reading {
    Reading() = default;
    explicit Reading(pybind11::object passed, std::string flags = {}, bool unmatched = false)
        : value(std::move(passed)), flagExpression(std::move(flags)), unmatchedMember(unmatched)
    {
    }
    pybind11::object value;     ///< what the node passes (None for a blank text)
    std::string flagExpression; ///< the flag union's source when flags gave the value, else empty
    bool unmatchedMember = false; ///< an enumeration annotation had no member of that text: value is the text
};

/// The value a function node passes for `text` typed into a parameter's field of the callable
/// `callPath`, first rule that applies: blank -> None; a Python literal
/// (trimmed); flags combined with `|` (no annotation or an enumeration, flag_union.hpp); the
/// annotation (member, bool word, `int`/`float`/`str` of the untrimmed text); for an OpenCV callable
/// cv2's constant of that name; a number (`float` when the text holds ".", else `int`); else the
/// untrimmed text. The parameter's annotation is asked for only past the literal rule. Raises what
/// asking for it raises and what applying an annotation type raises (`int("abc")`).
Reading readParameterText(const std::string& text, const std::string& callPath,
                          const std::function<Annotation()>& annotationOfParameter);

/// The value a variable node outputs for `text`, first rule that applies (trimmed text): blank ->
/// None; "[" or "{" first: JSON, else a Python literal; "(" or "{" first: a Python literal; true or
/// false in any case; an integer when no "." and no "e"; a float; else the trimmed text. Raises the
/// errors a literal evaluation raises other than value and syntax errors (`{[1]: 2}`).
pybind11::object readVariableText(const std::string& text);

/// The value a keyword-argument node's row passes for `text`: the trimmed text as a Python literal,
/// else the trimmed text ("" for a blank one).
pybind11::object readKeywordValueText(const std::string& text);

/// Python source that evaluates to a value equal to `value` and of its type: None, bools, ints,
/// floats (`float('nan')` and the infinities as such calls), complex numbers, texts, bytes, and
/// tuples, lists, sets, frozensets and dicts of those. nullopt for anything else.
std::optional<std::string> valueSource(pybind11::handle value);

} // namespace plexora::fieldtext
