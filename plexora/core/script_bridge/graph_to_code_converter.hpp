#pragma once
// GraphToCodeConverter: a session of the node graph in, one runnable Python script out, with a
// line map that gives every node's block as a pair of 0-based inclusive line indexes.
//
// A conversion always runs four steps: load the session (loadSessionData / loadSession), drop
// backdrops and execution nodes (filterExcludedNodes), analyse the graph (analyzeGraph: loops,
// main() parameters, execution order, if/else groups) and write the text (generateCode). Every
// entry point resets the whole state first, so one object can run any number of conversions;
// after a conversion the state describes it until the next one starts.
//
// The converter works on plain values (session_json.hpp) and asks the interpreter for Python's
// own text rules (py_text.hpp), so the GIL must be held by the caller. Failures are raised as
// pybind11 exceptions (TypeError, KeyError, ValueError) and never leave partial text behind.
//
// What a session cannot do to the script: names, labels, paths, keys and values taken from the
// session only ever reach the script as comments without line breaks, as escaped string
// literals, as literals Python's literal_eval accepts, or as identifiers checked segment by
// segment, and never as a call of exec, eval, compile, __import__ or breakpoint (such a node
// becomes a comment that names it). Only if/else conditions are code by design (they are
// whitespace-collapsed onto one line). A workspace name that is no identifier, begins with "_" or names a console global falls
// back to 'data' when the script runs.
//
// What the script can rely on: every name it reads is defined. Node variables never take the
// names the script binds or reads itself (cv2, numpy, np, logging, main, workspace, globals,
// NameError, Any, Optional, importlib, the if/else binding x, and the names the function nodes import or
// call); a read of an output the script never assigns
// becomes an expression that exists (a tuple element as v[i], a loop's "done" as True, a flag of
// an if/else written as a flag list as v[i], a node written later or not at all as None).
// Each node calls its own callable: a name that two custom node files both give the script, or
// that one gives and the script takes for something else, is taken under a private alias instead.
// Numbers Python's float() reads but the language does not ("inf", "nan") are written as
// float('...'). A for-loop fed by another loop's item is written inside that loop, and a loop
// without body blocks gets "pass"; loops nested deeper than Python compiles (20 blocks in one
// function) make the conversion raise ValueError naming that limit instead of writing a script
// that cannot run. Positional arguments come before keyword ones in every call.
//
// The method groups below follow the script's making; their Python names are the same words in
// snake_case with a leading underscore for the internal ones (see the bindings).

#include "core/flag_union/field_text.hpp"
#include "core/script_bridge/session_json.hpp"
#include "core/script_bridge/session_tables.hpp"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace plexora::script_bridge {

/// (first line, last line), 0-based and inclusive.
using LineRange = std::pair<long, long>;

/// The package the script imports custom node files from (`<package>.<file stem>`).
inline constexpr const char* kCustomNodesPackage = "orvane_ext_plexora.customNodes";

/// How an import line that binds a custom node's callable to a private alias begins (the rest:
/// "<alias> = getattr(importlib.import_module('<module>'), '<name>')").
inline constexpr const char* kAliasBindingPrefix = "import importlib; ";

/// The custom property of a function node that lists (comma-separated) the parameters it fills
/// with None while nothing is set, because the library requires them.
inline constexpr const char* kFilledWithNoneKey = "_filled_with_none";

/// One parameter of a wrapped callable, read from a node's information text.
struct ParamRecord {
    std::string name;
    std::string kind; ///< "positional_only", "positional", "keyword_only", "var_positional" or "var_keyword"
    bool hasDefault = false;
    std::string defaultText; ///< the default's source text, when `hasDefault`
};

/// A value as the script writes it, and the import line it needs (empty when none).
struct EnumConstant {
    std::string expression; ///< a literal, or an enumeration's class and member: "Mode.BETA"
    std::string importLine; ///< the line that binds what the expression names
};

/// A main() parameter that stands for a slider or path-dialog node.
struct UiParam {
    std::string nodeId;
    std::string annotation;  ///< "float", "int" or "str"
    std::string defaultRepr; ///< the default as Python source
};

/// A structured if/else region: written as one if/elif/else statement.
struct IfElseGroup {
    std::string ifelseId;
    std::optional<std::string> unpackId;
    std::optional<std::string> mergeId;
    std::vector<std::string> statements;
    std::vector<std::vector<std::string>> branches; ///< index 0..S, each in execution order
    std::set<std::string> absorbed;
};

/// A connection leaving a node: (target id, target port, source port).
using OutgoingConnection = std::tuple<std::string, std::string, std::string>;

class GraphToCodeConverter {
public:
    GraphToCodeConverter();

    // --- Entry points and loading -------------------------------------------------------------
    /// Converts a session mapping; returns the script text and fills nodeLineRanges().
    std::string convertSession(const Json& sessionData);
    /// Converts the session file at jsonPath and writes the script to outputPath (UTF-8). The
    /// output file is opened only once the text is complete.
    void convert(const std::string& jsonPath, const std::string& outputPath);
    /// Reads a session file (UTF-8 JSON through Python's json, a leading byte-order mark skipped)
    /// into the state. Its errors, and those of convert, begin with sessionFileName(jsonPath)
    /// and say what is wrong (where the file is damaged, which value or limit).
    void loadSession(const std::string& jsonPath);
    /// "session file '<path>'", as the errors about that file name it.
    static std::string sessionFileName(const std::string& jsonPath);
    void loadSessionData(const Json& sessionData);
    void resetState();
    void filterExcludedNodes();
    static bool isExcluded(const Json& node);

    // --- Graph analysis -----------------------------------------------------------------------
    void analyzeGraph();
    void analyzeForloopStructure();
    std::optional<std::string> identifyLoopMembership(const std::string& nodeId,
                                                      const std::set<std::string>& forloopNodes,
                                                      std::set<std::string>* visited = nullptr) const;
    std::optional<std::string> findParentForloop(const std::string& nodeId) const;
    static bool isIfelseNode(const Json* node);
    static bool isIfelseMergeNode(const Json* node);
    static bool isUnpackNode(const Json* node);
    std::vector<OutgoingConnection> outgoingConnections(const std::string& nodeId) const;
    std::vector<std::string> incomingSourceIds(const std::string& nodeId) const;
    static std::optional<long long> unpackPortBranchIndex(const std::string& portName);
    static bool isSwitchOrBranchInput(const std::string& portName);

    // --- main() parameters from UI nodes -------------------------------------------------------
    void analyzeUiParamNodes();
    std::optional<UiParam> uiParamInfoForNode(const std::string& nodeId, const Json& node) const;
    std::string formatMainSignature() const;

    // --- Script assembly ----------------------------------------------------------------------
    std::string generateCode();
    std::string generateHelperFunctions() const;
    void appendCodeBlock(std::vector<std::string>& lines, const std::string& nodeId,
                         const std::string& code, const std::string& indent);
    void recordAppendedLines(const std::vector<std::string>& lines, const std::string& nodeId, long start);

    // --- Dispatch -----------------------------------------------------------------------------
    std::string generateNodeCode(const std::string& nodeId, const Json& node);
    static bool isFunctionNode(const Json& node);

    // --- Names, signatures and literal values ---------------------------------------------------
    std::string getVariableName(const std::string& nodeId, const std::string& nodeName);
    static std::string sourcePortExpr(const std::string& sourceVar, const std::string& sourcePort);
    /// The expression for what reaches input `portName`: a connection's value, else the field's
    /// value (a function node's field by functionFieldSource, any other by formatWidgetLiteral).
    std::string getInputValue(const std::string& nodeId, const std::string& portName) const;
    /// True for a function node (by its type's markers).
    bool isFunctionReader(const std::string& nodeId) const;
    /// A stored value as Python source. Texts: true, false and none in any case are the Python
    /// constants, a number float() reads stays as written (float('nan') and the like where the
    /// language does not read it), a bracketed or quoted text stays as written only when it is
    /// one literal, anything else is a string literal.
    std::string formatWidgetLiteral(const Json& widgetValue, const Json* node = nullptr) const;
    std::optional<std::string> enumConstantExpr(const std::string& name, const Json* node) const;
    /// The source of the value a function node passes for `text` in the field of its parameter
    /// `portName` (fieldtext::readParameterText with the parameter's annotation): a literal as
    /// typed, flags as the OR of their names, an OpenCV constant as `cv2.<name>`, a member of a
    /// custom node file's own enumeration by its class (with the line that imports it), any other
    /// value by fieldtext::valueSource, and a text the node passes as a string literal.
    EnumConstant functionFieldSource(const Json& node, const std::string& portName, const std::string& text) const;
    /// The annotation of parameter `portName` as the node has it: a custom node's from its
    /// function in its node file, a library function's choice table; none when unknown.
    fieldtext::Annotation parameterAnnotation(const Json& node, const std::string& portName) const;
    /// The function a custom node calls, read from its node file (customNodeModule); None when the
    /// node is no custom node or the file or function cannot be found.
    pybind11::object customNodeFunction(const Json& node) const;
    /// The module of the custom node file `<stem>.py` in the custom-nodes folder (the folder of the
    /// package orvane_ext_plexora.customNodes, where the script imports it from): the module the
    /// editor loaded from that file, else the file loaded once per version of it. None for a stem that
    /// is no identifier, a missing file or one that fails to load.
    static pybind11::object customNodeModule(const std::string& stem);
    /// `member` (of an enumeration) as the script names it: through its class, imported from the
    /// custom node's module; by text lookups where a name is no plain name or is one of the
    /// script's own. nullopt for a class that module does not define.
    std::optional<EnumConstant> customEnumSource(const Json& node, pybind11::handle member) const;
    /// The member of a custom node file's own enumeration that the field of parameter `portName`
    /// passes, as the script names it (functionFieldSource); nullopt for any other value.
    std::optional<EnumConstant> customEnumConstant(const std::string& nodeId, const Json& node,
                                                   const std::string& portName, const std::string& text) const;
    /// The import lines of the enumeration constants (customEnumConstant) that the node's fields give
    /// its call.
    std::vector<std::string> customEnumImports(const std::string& nodeId, const Json& node) const;
    /// A name the script may write as it stands: an identifier, no keyword, and read by Python as
    /// itself (NFKC leaves it unchanged).
    static bool isPlainName(const std::string& name);
    /// True when the names a custom node file `stem` gives the script (a callable or enumeration
    /// class by its dotted path `segments`) may be imported as they stand: plain names, and a first
    /// segment that no other name of the script takes (scriptOwnNames, m_sharedCustomNames).
    bool importsPlainly(const std::string& stem, const std::vector<std::string>& segments) const;
    /// The private alias a custom node's callable is bound to when its names are no plain names:
    /// "_custom_" and the key ("<module>.<call>"), every byte but ASCII letters and digits as "_"
    /// and two hexadecimal digits ("_custom_class_2emain").
    static std::string privateAlias(const std::string& key);
    /// The names the script binds or reads itself, which no node variable or import may take.
    static const std::set<std::string>& scriptOwnNames();
    /// True when the source texts `value` and `defaultText` denote the same literal value.
    static bool sameLiteral(const std::string& value, const std::string& defaultText);
    std::string extractSignatureText(const Json& node) const;
    static std::vector<std::string> splitSignatureArgs(const std::string& argsText);
    std::vector<ParamRecord> parseFunctionSignature(const Json& node) const;
    static bool shouldPassAsKeyword(const ParamRecord* meta);

    // --- Emitters: data nodes -----------------------------------------------------------------
    /// The source of the value a variable node outputs for its text (fieldtext::readVariableText,
    /// the node's own rule): None when the node's conversion fails.
    static std::string variableValueSource(const std::string& text);
    /// A variable node's stored text ("" when it has none); raises TypeError for another value.
    static std::string variableText(const Json& node);
    std::string generateVarNode(const std::string& nodeId, const Json& node, const std::string& varName);
    std::string generateSliderNode(const std::string& nodeId, const Json& node, const std::string& varName);
    std::string generateUnpackNode(const std::string& nodeId, const Json& node, const std::string& varName);
    std::string generateKwargsNode(const std::string& nodeId, const Json& node, const std::string& varName);

    // --- If/else ------------------------------------------------------------------------------
    void analyzeIfelseStructure();
    std::optional<IfElseGroup> tryBuildIfelseGroup(const std::string& ifelseId, const Json& node) const;
    std::vector<std::string> collectIfelseBranchNodes(const std::string& rootId, std::set<std::string>& mergeIds) const;
    bool ifelseStopNode(const std::string& nodeId) const;
    std::vector<std::string> sortIdsByNodeOrder(const std::vector<std::string>& nodeIds) const;
    static std::vector<std::string> ifelseStatements(const Json& node);
    static std::pair<std::string, bool> prettyIfCondition(const std::string& condition, const std::string& xExpr);
    void copyIfelseLineRanges(const std::string& ifelseId);
    std::string generateIfelseNode(const std::string& nodeId, const Json& node, const std::string& varName);
    std::string generateStructuredIfelse(const std::string& nodeId, const Json& node, const IfElseGroup& group);
    std::vector<std::string> generateBranchBodyLines(const std::vector<std::string>& branchNodes,
                                                     const std::optional<std::string>& mergeVar,
                                                     const std::optional<std::string>& mergeId);
    bool branchFeedsOnly(const std::string& nodeId, const std::set<std::string>& destIds) const;
    std::string generateIfelsemergeNode(const std::string& nodeId, const Json& node, const std::string& varName);

    // --- Loops and output nodes ---------------------------------------------------------------
    std::string generateForloopNode(const std::string& nodeId, const Json& node, const std::string& varName);
    std::string generateForloopCollectorNode(const std::string& nodeId, const Json& node, const std::string& varName);
    std::string generatePrintNode(const std::string& nodeId, const Json& node, const std::string& varName);
    std::string generateDialogNode(const std::string& nodeId, const Json& node, const std::string& varName);
    std::string generateSaveToWorkspaceNode(const std::string& nodeId, const Json& node, const std::string& varName);
    std::string generateImageDisplayNode(const std::string& nodeId, const Json& node, const std::string& varName);

    // --- Function nodes: emitter, call target and imports, arguments ----------------------------
    std::string generateFunctionNode(const std::string& nodeId, const Json& node, const std::string& varName);
    std::optional<std::string> functionCallRhs(const std::string& nodeId, const Json& node);
    static std::string callablePathFromNodeType(const std::string& nodeType);
    static std::optional<std::tuple<std::string, std::string, std::string>> splitClassMethodPath(const std::string& callPath);
    static std::pair<std::string, std::vector<std::string>> packageCallAndImports(const std::string& callPath);
    static std::vector<std::string> importsForCallable(const std::string& callPath);
    /// The call path and imports of a function node; empty when the session's text would not make
    /// dotted identifiers, or when the call is one of Python's code-running builtins.
    std::pair<std::string, std::vector<std::string>> resolveFunctionCall(const std::string& nodeId, const Json& node) const;
    /// "exec", "eval", "compile", "__import__" or "breakpoint" when the call path names that builtin
    /// (bare, or through builtins), else empty.
    static std::string codeRunningBuiltin(const std::string& callPath);
    static std::string customFunctionDisplayName(const Json& node);
    static std::tuple<std::string, std::string, std::string> parseCustomNodeType(const std::string& nodeType,
                                                                                 const std::string& displayName = {});
    std::pair<std::string, std::vector<std::string>> resolveCustomNodeCall(const std::string& nodeId, const Json& node) const;
    std::string extractFunctionName(const std::string& nodeId, const Json& node) const;
    std::vector<std::string> getFunctionParams(const std::string& nodeId, const Json& node) const;
    static std::pair<int, std::string> portCallOrder(const std::string& name);
    std::vector<std::string> kwargsPortCallExprs(const std::string& nodeId, const std::string& portName = "**kwargs") const;
    std::vector<std::string> starArgsCallExprs(const std::string& nodeId) const;
    std::vector<std::string> starArgsKwargsExprs(const std::string& nodeId) const;
    bool isKwargsDictConnection(const std::string& nodeId, const std::string& portName) const;
    bool nodeHasSwitchParam(const std::string& nodeId, const Json& node) const;
    std::vector<std::string> getInputPorts(const std::string& nodeId) const;

    // --- Class tables -------------------------------------------------------------------------
    static const std::vector<std::string>& nonParamCustomKeys();
    static const std::vector<std::pair<std::string, std::string>>& identifierImportRewrites();
    static const std::vector<std::string>& nonPackageTypePrefixes();

    // --- State (read by callers after a conversion; the setters serve tests and tools) ---------
    NodeTable& nodes() { return m_nodes; }
    const NodeTable& nodes() const { return m_nodes; }
    ConnectionList& connections() { return m_connections; }
    const ConnectionList& connections() const { return m_connections; }
    const std::vector<std::string>& nodeOrder() const { return m_nodeOrder; }
    /// Replaces the execution order (and its position index).
    void setNodeOrder(std::vector<std::string> order);
    std::set<std::string>& imports() { return m_imports; }
    std::map<std::string, std::string>& variableMapping() { return m_variableMapping; }
    std::set<std::string>& usedVariableNames() { return m_usedVariableNames; }
    std::vector<std::pair<std::string, std::string>>& forloopContext()
    {
        m_contextIndexed = false;
        return m_forloopContext;
    }
    std::map<std::string, std::string>& loopMembership() { return m_loopMembership; }
    std::vector<UiParam>& uiParamNodes() { return m_uiParamNodes; }
    std::map<std::string, LineRange>& nodeLineRanges() { return m_nodeLineRanges; }
    const std::map<std::string, LineRange>& nodeLineRanges() const { return m_nodeLineRanges; }
    std::vector<std::pair<std::string, IfElseGroup>>& ifelseGroups()
    {
        m_groupIndex.clear();
        return m_ifelseGroups;
    }
    std::set<std::string>& ifelseAbsorbed() { return m_ifelseAbsorbed; }
    bool& emitSwitchGuard() { return m_emitSwitchGuard; }
    /// Absent (std::nullopt) until the image display emitter first sets it; never cleared.
    std::optional<bool>& needsImageDisplayHelper() { return m_needsImageDisplayHelper; }
    /// Call expression of every resolved function node, by node id.
    const std::map<std::string, std::string>& functionNames() const { return m_functionNames; }

private:
    /// resolveFunctionCall without its checks: what the node's text asks for.
    std::pair<std::string, std::vector<std::string>> unguardedFunctionCall(const std::string& nodeId, const Json& node) const;
    const IfElseGroup* groupOf(const std::string& ifelseId) const;
    std::optional<std::string> collectorLoop(const std::string& collectorId) const;
    std::optional<std::string> readerExprFor(const std::string& readerId, const Connection& connection) const;
    void reserveScriptNames();
    /// The call path and import lines (its callable's and its enumeration constants') of every
    /// function node that resolves.
    std::vector<std::pair<std::string, std::vector<std::string>>> resolvedCalls() const;
    void nestLoopsFedByLoops(const std::set<std::string>& forloopNodes);
    void computeMembershipAcyclic(const std::set<std::string>& forloopNodes, bool& acyclic);
    void emitLoopGroup(std::vector<std::string>& lines, const std::string& loopId, const std::string& loopCode,
                       const std::string& indent,
                       const std::map<std::string, std::vector<std::pair<std::string, std::string>>>& bodies,
                       const std::set<std::string>& loopIds);
    long orderPosition(const std::string& nodeId) const;
    bool isFlagListIfelse(const std::string& nodeId) const;

    NodeTable m_nodes;
    ConnectionList m_connections;
    std::vector<std::string> m_nodeOrder;
    std::set<std::string> m_imports;
    std::map<std::string, std::string> m_variableMapping;
    std::set<std::string> m_usedVariableNames;
    std::vector<std::pair<std::string, std::string>> m_forloopContext;
    std::map<std::string, std::string> m_loopMembership;
    std::vector<UiParam> m_uiParamNodes;
    std::map<std::string, LineRange> m_nodeLineRanges;
    std::vector<std::pair<std::string, IfElseGroup>> m_ifelseGroups;
    std::set<std::string> m_ifelseAbsorbed;
    bool m_emitSwitchGuard = true;
    std::optional<bool> m_needsImageDisplayHelper;

    // Internal working state of one conversion.
    std::map<std::string, std::string> m_functionNames;
    std::unordered_map<std::string, long> m_orderPosition;
    std::unordered_set<std::string> m_unsetVariables;
    std::unordered_map<std::string, long> m_nameCounters;
    /// Names two custom node files of the session both give the script, or one gives it and the
    /// script binds or reads for something else: no custom import binds them as they stand.
    std::set<std::string> m_sharedCustomNames;
    /// How deep the for-loops written so far nest (a loop in main()'s body is 1).
    long m_deepestLoop = 0;
    mutable std::unordered_map<std::string, size_t> m_groupIndex;
    // forloop_context by collector and by loop (collectors in context order).
    void indexForloopContext() const;
    const std::vector<std::string>& collectorsOf(const std::string& loopId) const;
    mutable bool m_contextIndexed = false;
    mutable std::unordered_map<std::string, std::string> m_loopOfCollector;
    mutable std::unordered_map<std::string, std::vector<std::string>> m_collectorsOfLoop;
};

} // namespace plexora::script_bridge
