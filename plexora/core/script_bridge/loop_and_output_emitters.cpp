// Blocks of the for-loop and its collector, and of the print, dialog, save-to-workspace and
// image display nodes.
#include "core/script_bridge/graph_to_code_converter.hpp"

#include "core/script_bridge/py_text.hpp"
#include "core/stdblocks/workspace_names.hpp"

namespace py = pybind11;

namespace plexora::script_bridge {
namespace {

// A stored loop bound that may stand in range(...) as written: one numeric literal.
bool isNumericLiteral(const std::string& text)
{
    if (text.empty() || !pytext::isPlainLiteral(text))
        return false;
    py::object value = py::module_::import("ast").attr("literal_eval")(text);
    return (PyLong_Check(value.ptr()) || PyFloat_Check(value.ptr())) && !PyBool_Check(value.ptr());
}

} // namespace

std::string GraphToCodeConverter::generateForloopNode(const std::string& nodeId, const Json& node,
                                                      const std::string& varName)
{
    std::string loopExpr = getInputValue(nodeId, "iterable");
    if (loopExpr == "None" || loopExpr.empty()) {
        const Json& custom = customOf(node);
        const std::vector<std::pair<const char*, const char*>> bounds = {
            {"start", "0"}, {"end", "10"}, {"step", "1"}};
        std::vector<std::string> values;
        for (const auto& [port, fallback] : bounds) {
            std::string value = getInputValue(nodeId, port);
            if (value == "None") {
                // The raw text is used only when it is a number; anything else (an empty field
                // included) keeps the default, so a bound never becomes code.
                const Json* stored = findKey(custom, std::string("input_") + port);
                const std::string raw = stored ? pytext::strip(textOf(*stored)) : std::string();
                value = isNumericLiteral(raw) ? raw : fallback;
            }
            values.push_back(value);
        }
        loopExpr = "range(" + values[0] + ", " + values[1] + ", " + values[2] + ")";
    }
    std::string block = "# ForLoop: " + pytext::oneLine(textOr(node, "name", "ForLoop"));
    if (!collectorsOf(nodeId).empty())
        block += "\n" + varName + "_collector = []";
    return block + "\nfor " + varName + " in " + loopExpr + ":";
}

std::string GraphToCodeConverter::generateForloopCollectorNode(const std::string& nodeId, const Json&,
                                                               const std::string& varName)
{
    const std::string item = getInputValue(nodeId, "item");
    const auto loop = collectorLoop(nodeId);
    std::string listName = varName + "_collector";
    if (loop)
        if (auto loopVar = m_variableMapping.find(*loop); loopVar != m_variableMapping.end()) {
            listName = loopVar->second + "_collector";
            m_variableMapping[nodeId] = listName;
        }
    return "# Collect item in loop\n" + listName + ".append(" + item + ")";
}

std::string GraphToCodeConverter::generatePrintNode(const std::string& nodeId, const Json& node, const std::string&)
{
    std::string value = getInputValue(nodeId, "in");
    if (value == "None")
        value = getInputValue(nodeId, "data");
    const Json* label = findTruthy(customOf(node), "label");
    const std::string text = label ? textOf(*label) : std::string();
    const std::string header = "# Print: " + pytext::oneLine(textOr(node, "name", "Print"));
    if (text.empty())
        return header + "\nprint(" + value + ")";
    // The label is text: escaped so that quotes, braces and line breaks stay inside the string.
    return header + "\nprint(f'" + pytext::escapeInSingleQuotes(text, true) + ": {" + value + "}')";
}

std::string GraphToCodeConverter::generateDialogNode(const std::string&, const Json&, const std::string&)
{
    return {};
}

std::string GraphToCodeConverter::generateSaveToWorkspaceNode(const std::string& nodeId, const Json& node,
                                                              const std::string& varName)
{
    const std::string value = getInputValue(nodeId, "var");
    std::string name = getInputValue(nodeId, "name");
    if (name == "None") {
        const Json& custom = customOf(node);
        const Json* chosen = findTruthy(custom, "name_input");
        if (!chosen)
            chosen = findTruthy(custom, "name");
        name = pytext::reprText(chosen ? textOf(*chosen) : "data");
    }
    const std::string& v = varName;
    // A name that is no identifier, or one the console itself relies on, falls back to 'data',
    // so a saved value never replaces the workspace mapping or the console's own names.
    return "# Save to workspace: " + pytext::oneLine(textOr(node, "name", "Save to ws")) + "\n"
        + v + "_value = " + value + "\n"
        + v + "_name = " + name + "\n"
        + "if " + v + "_name is None or not str(" + v + "_name).isidentifier() or str(" + v
        + "_name).startswith('_') or str(" + v
        + "_name) in " + stdblocks::reservedWorkspaceNamesTuple() + ":\n"
        + "    " + v + "_name = 'data'\n"
        + "else:\n"
        + "    " + v + "_name = str(" + v + "_name)\n"
        + "globals()[" + v + "_name] = " + v + "_value\n"
        + "try:\n"
        + "    workspace[" + v + "_name] = " + v + "_value  # Orvane workspace mapping\n"
        + "except NameError:\n"
        + "    pass";
}

std::string GraphToCodeConverter::generateImageDisplayNode(const std::string& nodeId, const Json& node,
                                                           const std::string&)
{
    std::string image = getInputValue(nodeId, "in");
    if (image == "None")
        image = getInputValue(nodeId, "image");
    const std::string name = textOr(node, "name", "Image");
    m_imports.insert("import cv2");
    m_imports.insert("import numpy as np");
    m_needsImageDisplayHelper = true;
    return "# ImageDisplay: " + pytext::oneLine(name) + "\n_plx_show_image(" + image + ", '"
        + pytext::escapeInSingleQuotes(name, false) + "')";
}

} // namespace plexora::script_bridge
