// Slider and path-dialog nodes become typed parameters of main() with the graph's values as
// defaults.
#include "core/script_bridge/graph_to_code_converter.hpp"

#include "core/script_bridge/py_text.hpp"

#include <cmath>

namespace py = pybind11;

namespace plexora::script_bridge {
namespace {

// The slider's value as stored: "current_value", else "start", else the fallback text.
Json rawSliderValue(const Json& custom, const char* fallback)
{
    if (const Json* current = findKey(custom, "current_value"))
        return *current;
    if (const Json* start = findKey(custom, "start"))
        return *start;
    return fallback;
}

// Python's float(raw) for a stored value: numbers as they are, texts by float()'s own rule.
std::optional<double> toFloat(const Json& raw)
{
    if (raw.is_boolean())
        return raw.get<bool>() ? 1.0 : 0.0;
    if (raw.is_number())
        return raw.get<double>();
    if (raw.is_string())
        return pytext::parseFloat(raw.get<std::string>());
    return std::nullopt;
}

} // namespace

void GraphToCodeConverter::analyzeUiParamNodes()
{
    m_uiParamNodes.clear();
    for (size_t i = 0; i < m_nodes.size(); ++i)
        if (auto record = uiParamInfoForNode(m_nodes.ids()[i], m_nodes.recordAt(i)))
            m_uiParamNodes.push_back(*record);
}

std::optional<UiParam> GraphToCodeConverter::uiParamInfoForNode(const std::string& nodeId, const Json& node) const
{
    if (!node.is_object())
        throw py::type_error("argument 'node' must be dict");
    const std::string type = pytext::lower(truthyTextOr(node, "type_", ""));
    const std::string name = textOr(node, "name", "param");
    const Json& custom = customOf(node);
    auto contains = [](const std::string& text, const char* part) { return text.find(part) != std::string::npos; };

    if (contains(type, "floatslider")) {
        // An infinite or NaN default is written as float('inf') so that the head still runs.
        const auto value = toFloat(rawSliderValue(custom, "0.0"));
        return UiParam{nodeId, "float", value ? pytext::floatSource(*value) : "0.0"};
    }
    if (contains(type, "intslider")) {
        // int(float(raw)); a value float() reads but int() cannot hold (inf, nan) counts as
        // unreadable like any other bad text.
        const auto value = toFloat(rawSliderValue(custom, "0"));
        if (!value || !std::isfinite(*value))
            return UiParam{nodeId, "int", "0"};
        return UiParam{nodeId, "int", py::str(py::int_(py::float_(*value))).cast<std::string>()};
    }
    bool dialog = type == "dialog" || type.rfind("dialog.", 0) == 0;
    for (const char* marker : {"openfiledialog", "openfolderdialog", "savefiledialog", "savefolderdialog"})
        dialog = dialog || contains(type, marker);
    for (const char* label : {"Open File", "Open Folder", "Save File", "Save Folder", "OpenFile", "OpenFolder",
                              "SaveFile", "SaveFolder"})
        dialog = dialog || contains(name, label);
    if (dialog)
        return UiParam{nodeId, "str", pytext::reprText(truthyTextOr(custom, "selected_path", ""))};
    return std::nullopt;
}

std::string GraphToCodeConverter::formatMainSignature() const
{
    if (m_uiParamNodes.empty())
        return "def main():";
    std::vector<std::string> params;
    for (const UiParam& record : m_uiParamNodes) {
        auto it = m_variableMapping.find(record.nodeId);
        if (it == m_variableMapping.end())
            throw py::key_error(record.nodeId);
        params.push_back(it->second + ": " + record.annotation + " = " + record.defaultRepr);
    }
    if (params.size() == 1)
        return "def main(" + params.front() + "):";
    std::string text = "def main(";
    for (const std::string& param : params)
        text += "\n    " + param + ",";
    return text + "\n):";
}

} // namespace plexora::script_bridge
