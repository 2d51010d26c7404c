// The choice of emitter for each node, by fixed substring tests on its type.
#include "core/script_bridge/graph_to_code_converter.hpp"

#include "core/script_bridge/node_kind.hpp"
#include "core/script_bridge/py_text.hpp"

#include <array>

namespace py = pybind11;

namespace plexora::script_bridge {

// The text must be lower-cased by the caller, since the markers are lower case and are compared as
// they stand. A marker counts wherever it occurs, so "re.compile" is a hit through "pil".
bool hasFunctionMarker(const std::string& lowerType)
{
    static const std::array<const char*, 18> markers = {
        "func", "custom", "cv2", "np.", "numpy", "math", "scipy", "pil", "skimage", "pandas", "torch", "sklearn",
        "tf.", "tensorflow", "matplotlib", "seaborn", "plotly", "auto."};
    for (const char* marker : markers)
        if (lowerType.find(marker) != std::string::npos)
            return true;
    return false;
}

// The first test that succeeds decides, so the order is part of the result: "custom.forloop" holds
// the marker "custom" but is a ForLoop because that test comes earlier.
NodeKind nodeKindOf(const Json& node)
{
    if (!node.is_object())
        throw py::type_error("argument 'node' must be dict");
    const Json* stored = findKey(node, "type_");
    // The dialog prefix test below reads the type in its stored case, so "dialog.x" passes it and
    // "Dialog.x" does not. A missing or non-string type leaves this text empty.
    const std::string storedType = stored && stored->is_string() ? stored->get<std::string>() : std::string();
    const std::string type = pytext::lower(truthyTextOr(node, "type_", ""));
    auto has = [&](const char* part) { return type.find(part) != std::string::npos; };
    auto endsWith = [&](const std::string& tail) {
        return type.size() >= tail.size() && type.compare(type.size() - tail.size(), tail.size(), tail) == 0;
    };
    if (has("floatslider") || has("intslider"))
        return NodeKind::Slider;
    if (has("variable"))
        return NodeKind::Variable;
    if (has("unpack"))
        return NodeKind::Unpack;
    if (has("kwargs"))
        return NodeKind::Kwargs;
    if (has("ifelsemerge"))
        return NodeKind::IfElseMerge;
    // The ending ".ifelse" is enough even when "merge" stands earlier: "merge.ifelse" is an
    // IfElse, while "ifelse.merge" falls through to the later tests.
    if (endsWith(".ifelse") || (has("ifelse") && !has("merge")))
        return NodeKind::IfElse;
    // This has to precede the "forloop" test, because a type holding "forloopcollector" also holds
    // "forloop" and would be taken for a loop.
    if (has("forloopcollector"))
        return NodeKind::Collector;
    if (has("forloop"))
        return NodeKind::ForLoop;
    if (has("basic.print"))
        return NodeKind::Print;
    if (storedType == "dialog" || storedType.rfind("dialog.", 0) == 0 || has("openfiledialog")
        || has("openfolderdialog") || has("savefiledialog") || has("savefolderdialog"))
        return NodeKind::Dialog;
    if (has("imagedisplay"))
        return NodeKind::ImageDisplay;
    if (has("workspace"))
        return NodeKind::SaveWorkspace;
    if (hasFunctionMarker(type))
        return NodeKind::Function;
    return NodeKind::Unrecognised;
}

// Only the markers are tested, without the kinds that nodeKindOf puts before them, so
// "custom.forloop" is true here although it is dispatched as a ForLoop.
bool GraphToCodeConverter::isFunctionNode(const Json& node)
{
    if (!node.is_object())
        throw py::type_error("argument 'node' must be dict");
    return hasFunctionMarker(pytext::lower(truthyTextOr(node, "type_", "")));
}

// The kind is worked out first, so a node that is not a mapping throws before a variable name is
// reserved for it.
std::string GraphToCodeConverter::generateNodeCode(const std::string& nodeId, const Json& node)
{
    const NodeKind kind = nodeKindOf(node);
    std::string varName;
    if (auto it = m_variableMapping.find(nodeId); it != m_variableMapping.end() && !it->second.empty()) {
        varName = it->second;
    } else {
        // getVariableName reserves a new name on each call, so it runs only when the node has no
        // name yet. Storing the result lets readerExprFor find this node as a source.
        varName = getVariableName(nodeId, textOr(node, "name", "unnamed"));
        m_variableMapping[nodeId] = varName;
    }
    switch (kind) {
    case NodeKind::Slider:
        return generateSliderNode(nodeId, node, varName);
    case NodeKind::Variable:
        return generateVarNode(nodeId, node, varName);
    case NodeKind::Unpack:
        return generateUnpackNode(nodeId, node, varName);
    case NodeKind::Kwargs:
        return generateKwargsNode(nodeId, node, varName);
    case NodeKind::IfElseMerge:
        return generateIfelsemergeNode(nodeId, node, varName);
    case NodeKind::IfElse:
        return generateIfelseNode(nodeId, node, varName);
    case NodeKind::Collector:
        return generateForloopCollectorNode(nodeId, node, varName);
    case NodeKind::ForLoop:
        return generateForloopNode(nodeId, node, varName);
    case NodeKind::Print:
        return generatePrintNode(nodeId, node, varName);
    case NodeKind::Dialog:
        return generateDialogNode(nodeId, node, varName);
    case NodeKind::ImageDisplay:
        return generateImageDisplayNode(nodeId, node, varName);
    case NodeKind::SaveWorkspace:
        return generateSaveToWorkspaceNode(nodeId, node, varName);
    case NodeKind::Function:
        return generateFunctionNode(nodeId, node, varName);
    case NodeKind::Unrecognised:
        break;
    }
    // Only this attempt is guarded; an exception from the other emitters, the Function case
    // included, leaves this method.
    try {
        return generateFunctionNode(nodeId, node, varName);
    } catch (const std::exception&) {
        // One node of an unknown kind never stops the conversion. Its variable is never set, so
        // readers downstream take None instead of an undefined name.
        m_unsetVariables.insert(nodeId);
        // Both texts go through oneLine because a line break in a node's name would end the Python
        // comment and turn the rest into code.
        const Json* type = findKey(node, "type_");
        return "# " + pytext::oneLine(textOr(node, "name", "unnamed")) + " ("
            + pytext::oneLine(type ? textOf(*type) : "None") + ") - Not yet supported";
    }
}

} // namespace plexora::script_bridge
