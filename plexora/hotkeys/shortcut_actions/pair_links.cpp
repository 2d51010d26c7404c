/*
 * Replaces the partner id stored on each copy with the id found in the map.
 */
#include "hotkeys/shortcut_actions/pair_links.hpp"

#include "nodegraph/base_node.hpp"

namespace plexora::hotkeys {

void relinkCopiedPairs(const std::vector<nodegraph::BaseNode*>& copies, const QHash<QString, QString>& copyIds)
{
    for (nodegraph::BaseNode* copy : copies) {
        if (!copy->has_property(kPairedNodeProperty))
            continue;
        const nodegraph::PropertyValue stored = copy->get_property(kPairedNodeProperty);
        // A copy that is already unpaired gets no property change.
        if (!stored.is_string() || stored.get<std::string>().empty())
            continue;
        const QString partner = QString::fromStdString(stored.get<std::string>());
        // An id missing from the map yields an empty string: with only A -> A2 mapped, a stored B
        // becomes "".
        const QString relinked = copyIds.value(partner);
        copy->set_property(kPairedNodeProperty, nodegraph::PropertyValue(relinked.toStdString()));
    }
}

} // namespace plexora::hotkeys
