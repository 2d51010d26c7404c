#pragma once
// A node kept in place of one whose type is not registered (or whose class failed to build it)
// when a session is loaded, imported or pasted.
//
// It keeps the stored record as it came: type, standard and custom properties (in their order),
// and ports (the stored port lists, plus every port a stored pipe names), so its pipes load and a
// save writes the record back unchanged, with only what was edited on the canvas (position, name,
// selection ...) brought up to date. Once the type is registered, NodeGraph::restore_placeholders
// turns it into the real node with the stored values.

#include "nodegraph/base_node.hpp"
#include "nodegraph/property_value.hpp"

#include <QString>

#include <vector>

namespace nodegraph {

class PlaceholderNode : public BaseNode {
public:
    /// `record` is the stored node record (a mapping with "type_"); `reason` says why the real
    /// node could not be made. Custom properties are added hidden, with their stored values.
    PlaceholderNode(const QString& storedType, PropertyValue record, QString reason);

    /// The type string the session names.
    const QString& missingType() const { return m_storedType; }
    /// Why the real node is not there, for the user: "<label>: <why>; <remedy>" once explained,
    /// else the reason it was made with.
    QString reason() const;
    /// What the node is, in the user's words ("cv2.imread"); the stored type until explained.
    QString label() const { return m_label.isEmpty() ? m_storedType : m_label; }
    /// The cause alone ("package cv2 is not enabled"); empty until explained.
    const QString& why() const { return m_why; }
    /// Puts the reason in the user's words; an empty `why` keeps the reason it was made with.
    void explain(const QString& label, const QString& why, const QString& remedy);

    /// The record to store: the stored one, with the standard values changed on the canvas since
    /// loading (position, name, ...) and the current custom values in place of the stored ones.
    /// Unchanged values keep their stored form; the stored size (width, height) is the real
    /// node's and stays.
    PropertyValue record() const;

    /// Adds a port of that name unless the node has one (multi-connection: a stored pipe decides).
    void ensureInput(const QString& name);
    void ensureOutput(const QString& name);

    /// Records the standard values as loaded; record() appends only those changed since.
    void markLoaded();

private:
    QString m_storedType;
    PropertyValue m_record;
    PropertyValue m_loadedStandard;
    QString m_reason;
    QString m_label;
    QString m_why;
    QString m_remedy;
};

/// What `nodes` lack, for a report: "2 nodes of 1 type not available: cv2.imread (package cv2 is
/// not enabled)" (labels in order of first appearance, comma-separated, then the distinct causes,
/// separated by "; ", in parentheses when any is known); empty when no node is a placeholder.
QString describeMissingTypes(const std::vector<BaseNode*>& nodes);

} // namespace nodegraph
