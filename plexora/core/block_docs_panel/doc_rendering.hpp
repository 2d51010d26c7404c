#pragma once
// The panel's rich text: pages of documentation and of execution errors, themed by a palette.
// The rules themselves run in Python (see doc_rendering_source.cpp), so that patterns, escaping,
// documentation cleaning and signature texts are Python's own. Every text placed in a page is
// HTML-escaped ("&", "<", ">", both quotes); no page holds a link.
//
// All functions take the GIL themselves and need a running interpreter.

// pybind11 before any Qt header: Qt's `slots` keyword would break Python's headers.
#include <pybind11/pybind11.h>

#include "core/block_docs_panel/node_info.hpp"

#include <QString>

#include <optional>

namespace plexora::docs {

/// The documentation page of a record: name, type line, signature, docstring (or "No
/// documentation available."), in the theme's colours.
QString infoPageHtml(const NodeInfo& info, const QString& theme);

/// The error page: a warning-sign title, an optional subtitle and the highlighted message.
QString errorPageHtml(const QString& title, const QString& message, const QString& subtitle, const QString& theme);

/// `inspect.cleandoc(text)`, none when that leaves only white space.
std::optional<QString> cleanDocumentation(const QString& text);

/// A docstring cut to kMaxDocChars (1997 characters and "..." when longer).
QString cutDocumentation(const QString& text);

/// `name + str(signature)` of a callable without `self`/`cls`; the name is `nodeName`, else
/// `className`, else the callable's `__name__`. None when it is not callable or has no signature.
std::optional<QString> callableSignature(pybind11::handle function, const QString& nodeName, const QString& className);

/// The plain-text form of a record for the properties panel.
std::optional<QString> infoText(const NodeInfo& info);

namespace detail {
/// The namespace in which the renderers live (created on first use, kept for the process).
/// Needs the GIL.
pybind11::dict& renderingNamespace();
} // namespace detail

} // namespace plexora::docs
