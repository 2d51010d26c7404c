// Which callable a function node calls, and the import line the script needs for it.
#include "core/script_bridge/graph_to_code_converter.hpp"

#include "core/flag_union/callable_path.hpp"
#include "core/script_bridge/py_text.hpp"

#include <algorithm>

namespace py = pybind11;

namespace plexora::script_bridge {
namespace {

std::vector<std::string> split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    size_t begin = 0;
    while (true) {
        const size_t at = text.find(separator, begin);
        parts.push_back(text.substr(begin, at == std::string::npos ? std::string::npos : at - begin));
        if (at == std::string::npos)
            return parts;
        begin = at + 1;
    }
}

std::string join(const std::vector<std::string>& parts, size_t from, size_t to, const std::string& separator)
{
    std::string text;
    for (size_t i = from; i < to; ++i)
        text += (i > from ? separator : "") + parts[i];
    return text;
}

std::string infoText(const Json& node)
{
    const Json* info = findTruthy(customOf(node), "info");
    return info ? textOf(*info) : std::string();
}

std::string afterFirstColon(const std::string& line) { return pytext::strip(line.substr(line.find(':') + 1)); }

std::string beforeFirstParen(const std::string& text) { return pytext::strip(text.substr(0, text.find('('))); }

// Every name the script would write for this call comes from session text: the call path and
// each import must be dotted identifiers, else the node counts as unresolved.
bool isSafeResolution(const std::string& callPath, const std::vector<std::string>& imports)
{
    if (!pytext::isDottedName(callPath))
        return false;
    for (const std::string& line : imports) {
        if (line.starts_with(kAliasBindingPrefix)) {
            if (!pytext::isAliasBinding(line))
                return false;
        } else if (line.starts_with("from ")) {
            const size_t at = line.find(" import ");
            if (at == std::string::npos || !pytext::isDottedName(line.substr(5, at - 5))
                || !pytext::isDottedName(line.substr(at + 8)) || line.substr(at + 8).find('.') != std::string::npos)
                return false;
        } else if (!line.starts_with("import ") || !pytext::isDottedName(line.substr(7))) {
            return false;
        }
    }
    return true;
}

// The real API function behind an extension API node ("ext.<short>.CustomNode_<import>_<short>_<name>",
// "_Fallback" optional): `<import>.api.<name>`, called through its module so that no script
// variable can shadow it. Empty when the type does not have that shape.
std::string extensionApiCallPath(const std::string& nodeType, std::string functionName)
{
    const std::vector<std::string> segments = split(nodeType, '.');
    if (segments.size() < 3 || !segments.back().starts_with("CustomNode_"))
        return {};
    const std::string& shortName = segments[segments.size() - 2];
    std::string rest = segments.back().substr(11);
    if (rest.ends_with("_Fallback"))
        rest = rest.substr(0, rest.size() - 9);
    const std::string infix = "_" + shortName + "_";
    if (functionName.empty()) {
        const size_t at = rest.rfind(infix);
        if (at == std::string::npos || at == 0)
            return {};
        functionName = rest.substr(at + infix.size());
    }
    const std::string tail = infix + functionName;
    if (functionName.empty() || rest.size() <= tail.size() || !rest.ends_with(tail))
        return {};
    return rest.substr(0, rest.size() - tail.size()) + ".api." + functionName;
}

} // namespace

std::string GraphToCodeConverter::callablePathFromNodeType(const std::string& nodeType)
{
    // The function node reads its own type by the same rule (its flag fields).
    return flags::callablePathOfNodeType(nodeType);
}

std::optional<std::tuple<std::string, std::string, std::string>>
GraphToCodeConverter::splitClassMethodPath(const std::string& callPath)
{
    if (callPath.empty() || callPath.find('.') == std::string::npos)
        return std::nullopt;
    const std::vector<std::string> parts = split(callPath, '.');
    if (parts.size() < 3)
        return std::nullopt;
    const std::string& className = parts[parts.size() - 2];
    if (className.empty() || !pytext::firstIsUpper(className))
        return std::nullopt;
    return std::make_tuple(join(parts, 0, parts.size() - 2, "."), className, parts.back());
}

std::pair<std::string, std::vector<std::string>> GraphToCodeConverter::packageCallAndImports(const std::string& callPath)
{
    if (callPath.empty())
        return {"", {}};
    if (auto split = splitClassMethodPath(callPath)) {
        const auto& [module, className, method] = *split;
        return {className + "." + method, {"from " + module + " import " + className}};
    }
    if (callPath.find('.') == std::string::npos)
        return {callPath, {}};
    return {callPath, {"import " + callPath.substr(0, callPath.rfind('.'))}};
}

std::vector<std::string> GraphToCodeConverter::importsForCallable(const std::string& callPath)
{
    return packageCallAndImports(callPath).second;
}

std::string GraphToCodeConverter::codeRunningBuiltin(const std::string& callPath)
{
    static const std::set<std::string> refused = {"exec", "eval", "compile", "__import__", "breakpoint"};
    // Python reads identifiers in NFKC form: a full-width "ｅｖａｌ" is eval.
    std::string path = callPath;
    if (std::any_of(path.begin(), path.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
        path = py::module_::import("unicodedata").attr("normalize")("NFKC", path).cast<std::string>();
    const std::vector<std::string> parts = split(path, '.');
    if (parts.size() == 1 && refused.count(parts[0]))
        return parts[0];
    if (parts.size() == 2 && (parts[0] == "builtins" || parts[0] == "__builtins__") && refused.count(parts[1]))
        return parts[1];
    return {};
}

std::pair<std::string, std::vector<std::string>> GraphToCodeConverter::resolveFunctionCall(const std::string& nodeId,
                                                                                           const Json& node) const
{
    auto result = unguardedFunctionCall(nodeId, node);
    if (!result.first.empty()
        && (!isSafeResolution(result.first, result.second) || !codeRunningBuiltin(result.first).empty()))
        return {"", {}};
    return result;
}

std::pair<std::string, std::vector<std::string>> GraphToCodeConverter::unguardedFunctionCall(const std::string& nodeId,
                                                                                             const Json& node) const
{
    if (!node.is_object())
        throw py::type_error("argument 'node' must be dict");
    const std::string type = truthyTextOr(node, "type_", "");
    std::pair<std::string, std::vector<std::string>> result;
    if (type.starts_with("custom.nodes.")) {
        result = resolveCustomNodeCall(nodeId, node);
    } else if (type.starts_with("ext.")) {
        result = packageCallAndImports(extensionApiCallPath(type, customFunctionDisplayName(node)));
    } else {
        const std::string path = callablePathFromNodeType(type);
        bool package = !path.empty() && path.find('.') != std::string::npos;
        for (const std::string& prefix : nonPackageTypePrefixes())
            package = package && !path.starts_with(prefix);
        if (package) {
            result = packageCallAndImports(path);
        } else {
            std::string name = extractFunctionName(nodeId, node);
            bool rooted = false;
            for (const char* root : {"cv2", "np", "numpy", "math", "os", "sys", "orvane"})
                rooted = rooted || type.find(root) != std::string::npos;
            if (!name.empty() && type.find('.') != std::string::npos && rooted) {
                std::string module = type.substr(0, type.find('.'));
                if (module == "np")
                    module = "numpy";
                if (!name.starts_with(module + "."))
                    name = module + "." + name;
                result = packageCallAndImports(name);
            } else {
                result = {name, {}};
            }
        }
    }
    return result;
}

std::string GraphToCodeConverter::customFunctionDisplayName(const Json& node)
{
    if (!node.is_object())
        throw py::type_error("argument 'node' must be dict");
    for (const std::string& raw : pytext::splitLines(infoText(node))) {
        const std::string line = pytext::strip(raw);
        const std::string lowered = pytext::lower(line);
        if (lowered.starts_with("custom function:"))
            return afterFirstColon(line);
        if (lowered.starts_with("signature:") && line.find('(') != std::string::npos)
            return beforeFirstParen(afterFirstColon(line));
    }
    return {};
}

std::tuple<std::string, std::string, std::string> GraphToCodeConverter::parseCustomNodeType(const std::string& nodeType,
                                                                                            const std::string& displayName)
{
    const std::vector<std::string> segments = split(nodeType, '.');
    const std::string classSegment = nodeType.empty() ? std::string() : segments.back();
    std::string module;
    std::string className;
    std::string callName = displayName;
    if (classSegment.starts_with("CustomNode_")) {
        std::string rest = classSegment.substr(11);
        if (rest.ends_with("_Fallback"))
            rest = rest.substr(0, rest.size() - 9);
        const std::string& d = displayName;
        if (d.find('.') != std::string::npos) {
            const std::string a = d.substr(0, d.find('.'));
            const std::string b = d.substr(d.find('.') + 1);
            const std::string tail = "_" + a + "_" + b;
            if (rest.ends_with(tail)) {
                module = rest.substr(0, rest.size() - tail.size());
                className = a;
            }
        } else if (!d.empty()) {
            for (const std::string& tail : {"_None_" + d, "__" + d})
                if (rest.ends_with(tail)) {
                    module = rest.substr(0, rest.size() - tail.size());
                    break;
                }
            if (module.empty() && rest.ends_with("_" + d)) {
                std::string remaining = rest.substr(0, rest.size() - d.size() - 1);
                if (remaining.ends_with("_None")) {
                    remaining = remaining.substr(0, remaining.size() - 5);
                } else if (!remaining.empty()) {
                    const size_t keep = remaining.find_last_not_of('_');
                    if (keep != std::string::npos)
                        remaining = remaining.substr(0, keep + 1);
                }
                module = remaining;
            }
        }
        if (module.empty()) {
            const std::vector<std::string> pieces = split(rest, '_');
            if (pieces.size() >= 3 && pieces[1] == "None") {
                module = pieces[0];
                if (d.empty())
                    callName = join(pieces, 2, pieces.size(), "_");
            } else if (pieces.size() >= 3) {
                module = pieces[0];
                className = pieces[1];
                if (d.empty())
                    callName = pieces[1] + "." + join(pieces, 2, pieces.size(), "_");
            } else if (pieces.size() == 1) {
                module = pieces[0];
                if (d.empty())
                    callName = pieces[0];
            }
        }
    }
    if (module.empty() && segments.size() > 2)
        module = segments[2];
    return {module, className, callName};
}

std::pair<std::string, std::vector<std::string>> GraphToCodeConverter::resolveCustomNodeCall(const std::string& nodeId,
                                                                                             const Json& node) const
{
    const std::string type = truthyTextOr(node, "type_", "");
    auto [module, className, callName] = parseCustomNodeType(type, customFunctionDisplayName(node));
    if (callName.empty())
        callName = extractFunctionName(nodeId, node);
    if (module.empty() || callName.empty())
        return {callName, {}};
    const std::string moduleName = std::string(kCustomNodesPackage) + "." + module;
    const std::vector<std::string> segments = split(callName, '.');
    if (importsPlainly(module, segments))
        return {callName, {"from " + moduleName + " import " + segments.front()}};
    // Any other name (a keyword, one Python reads as another, one the script binds itself or takes
    // from another node file too) is looked up as text and bound to a private alias, so the script
    // calls exactly that object.
    std::string lookup = "importlib.import_module(" + pytext::reprText(moduleName) + ")";
    for (const std::string& segment : segments)
        lookup = "getattr(" + lookup + ", " + pytext::reprText(segment) + ")";
    const std::string alias = privateAlias(module + "." + callName);
    return {alias, {std::string(kAliasBindingPrefix) + alias + " = " + lookup}};
}

bool GraphToCodeConverter::isPlainName(const std::string& name)
{
    if (!pytext::isIdentifier(name) || pytext::isKeyword(name))
        return false;
    return py::module_::import("unicodedata").attr("normalize")("NFKC", name).cast<std::string>() == name;
}

bool GraphToCodeConverter::importsPlainly(const std::string& stem, const std::vector<std::string>& segments) const
{
    if (!isPlainName(stem) || scriptOwnNames().count(segments.front())
        || m_sharedCustomNames.count(segments.front()))
        return false;
    return std::all_of(segments.begin(), segments.end(), isPlainName);
}

std::string GraphToCodeConverter::privateAlias(const std::string& key)
{
    // Node variables never begin with "_" (the naming rule strips it), so no alias meets one. ASCII
    // letters and digits stand as they are and every other byte as "_" and two hexadecimal digits,
    // which keeps two keys apart.
    static const char* digits = "0123456789abcdef";
    std::string alias = "_custom_";
    for (unsigned char c : key) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
            alias += static_cast<char>(c);
        } else {
            alias += '_';
            alias += digits[c >> 4];
            alias += digits[c & 15];
        }
    }
    return alias;
}

std::string GraphToCodeConverter::extractFunctionName(const std::string&, const Json& node) const
{
    if (!node.is_object())
        throw py::type_error("argument 'node' must be dict");
    const std::string type = truthyTextOr(node, "type_", "");
    const std::string info = infoText(node);
    if (!info.empty()) {
        if (info.find("Custom Function:") != std::string::npos) {
            for (const std::string& line : split(info, '\n')) {
                if (line.starts_with("Custom Function:"))
                    return afterFirstColon(line);
                if (line.starts_with("Signature:") && afterFirstColon(line).find('(') != std::string::npos)
                    return beforeFirstParen(afterFirstColon(line));
            }
        }
        for (const std::string& raw : pytext::splitLines(info)) {
            const std::string line = pytext::strip(raw);
            if (!pytext::lower(line).starts_with("function:"))
                continue;
            const std::string value = afterFirstColon(line);
            if (value.find('(') == std::string::npos)
                continue;
            const std::string name = beforeFirstParen(value);
            if (!name.empty() && name.find('.') == std::string::npos) {
                const std::string path = callablePathFromNodeType(type);
                if (!path.empty())
                    return path;
            }
            return name;
        }
    }
    if (type.starts_with("custom.nodes."))
        return split(type, '.')[2];
    const std::string path = callablePathFromNodeType(type);
    if (!path.empty())
        for (const char* root : {"numpy", "cv2", "PIL", "pil", "scipy", "math", "orvane"})
            if (type.find(root) != std::string::npos)
                return path;
    std::string name = textOr(node, "name", "");
    for (char& c : name)
        if (c == ' ')
            c = '_';
    return pytext::keepAlnumAndUnderscore(pytext::lower(name));
}

} // namespace plexora::script_bridge
