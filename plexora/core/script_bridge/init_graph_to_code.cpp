// Python face of GraphToCodeConverter: its entry points, every internal step under its Python
// name, the class tables and the conversion state as attributes. State attributes are copies:
// reading gives a fresh Python value, assigning replaces the converter's state; changing a value
// that was read in place does not reach the converter.
#include "core/script_bridge/binding_args.hpp"
#include "core/script_bridge/graph_to_code_converter.hpp"

#include <pybind11/stl.h>

namespace py = pybind11;

namespace plexora::script_bridge::bindings {
namespace {

using Converter = GraphToCodeConverter;
using Emitter = std::string (Converter::*)(const std::string&, const Json&, const std::string&);

// The member pointer is captured by value, so the bound function stays usable after this call
// returns. An emitter fits here only if its signature matches the Emitter alias exactly; one that
// takes something other than a variable name, such as the structured if/else, needs its own def.
void bindEmitter(py::class_<Converter>& cls, const char* name, Emitter emitter)
{
    cls.def(
        name,
        [emitter](Converter& self, py::handle nodeId, py::handle node, py::handle varName) {
            // C++ leaves the evaluation order of these three conversions open, so when several
            // arguments are bad, which error Python sees first is not fixed. Bindings that convert
            // into named locals first do have a fixed order.
            return (self.*emitter)(argText(nodeId, "node_id"), argDict(node, "node"), argText(varName, "var_name"));
        },
        py::arg("node_id"), py::arg("node"), py::arg("var_name"));
}

// Relies on ids() and recordAt() sharing one index: position i in both must mean the same node.
// Filling the dict in index order lets Python iterate the nodes in the table's own order.
py::object nodeTableToPython(const NodeTable& table)
{
    py::dict result;
    for (size_t i = 0; i < table.size(); ++i)
        result[py::str(table.ids()[i])] = jsonToPython(table.recordAt(i));
    return result;
}

// Works for containers that iterate as pairs of text; both the variable mapping and the loop
// membership go through it. An empty map gives an empty dict, not None.
template <class Map>
py::dict textMap(const Map& map)
{
    py::dict result;
    for (const auto& [key, value] : map)
        result[py::str(key)] = py::str(value);
    return result;
}

// Builds the complete map before returning it. The setters assign the result in one step, so an
// exception during conversion leaves the converter's earlier map untouched. Values pass through
// textOf, and std::map orders the entries by key, so the insertion order of the Python dict is not
// kept.
std::map<std::string, std::string> textMapFrom(py::handle value, const char* name)
{
    const Json map = argDict(value, name);
    std::map<std::string, std::string> result;
    for (const auto& [key, item] : map.items())
        result[key] = textOf(item);
    return result;
}

// Setters follow two patterns. Some convert the whole value and then assign it in one step; others
// convert to Json, clear the container and refill it entry by entry. In the second kind the
// conversion has to stay ahead of the clear, so that a rejected value does not empty the state.
void bindState(py::class_<Converter>& cls)
{
    cls.def_property(
        "nodes", [](Converter& self) { return nodeTableToPython(self.nodes()); },
        [](Converter& self, py::handle value) {
            const Json table = argDict(value, "nodes");
            // Without the clear, put would add the new nodes beside the old ones, and assigning a
            // smaller table would not drop the nodes it leaves out.
            self.nodes().clear();
            for (const auto& [id, record] : table.items())
                self.nodes().put(id, record);
        });
    cls.def_property(
        "connections", [](Converter& self) { return jsonToPython(self.connections().records()); },
        [](Converter& self, py::handle value) {
            // jsonFromPython also takes scalars, as the widget literal binding shows, so it does
            // not enforce a list by itself. This check raises TypeError for a tuple or a dict
            // before the stored connections are touched.
            if (!PyList_Check(value.ptr()))
                throw py::type_error("connections must be a list");
            self.connections().assign(jsonFromPython(value));
        });
    cls.def_property(
        "node_order", [](Converter& self) { return textList(self.nodeOrder()); },
        [](Converter& self, py::handle value) { self.setNodeOrder(argTextList(value, "node_order")); });
    // Emitters add to this set as a side effect. After _generate_image_display_node, for example,
    // it holds "import cv2" and "import numpy as np". Assigning replaces the whole set, including
    // lines that earlier emitters added.
    cls.def_property(
        "imports", [](Converter& self) { return textSet(self.imports()); },
        [](Converter& self, py::handle value) { self.imports() = argTextSet(value, "imports"); });
    // The collector emitter both reads and writes this map. If its loop is mapped to "row", it
    // appends to row_collector and records that name for the collector node; if the loop has no
    // entry, it uses its own variable name plus "_collector". Calling that emitter alone therefore
    // needs the loop's entry set first.
    cls.def_property(
        "variable_mapping", [](Converter& self) { return textMap(self.variableMapping()); },
        [](Converter& self, py::handle value) { self.variableMapping() = textMapFrom(value, "variable_mapping"); });
    cls.def_property(
        "used_variable_names", [](Converter& self) { return textSet(self.usedVariableNames()); },
        [](Converter& self, py::handle value) { self.usedVariableNames() = argTextSet(value, "used_variable_names"); });
    // The converter keeps this as a sequence of pairs, not as a map. The dict built here has
    // collectors as keys and loops as values, in sequence order; if a collector occurred twice,
    // the later loop would win.
    cls.def_property(
        "forloop_context",
        [](Converter& self) {
            py::dict result;
            for (const auto& [collector, loop] : self.forloopContext())
                result[py::str(collector)] = py::str(loop);
            return result;
        },
        [](Converter& self, py::handle value) {
            const Json context = argDict(value, "forloop_context");
            self.forloopContext().clear();
            for (const auto& [key, item] : context.items())
                self.forloopContext().emplace_back(key, textOf(item));
        });
    cls.def_property(
        "loop_membership", [](Converter& self) { return textMap(self.loopMembership()); },
        [](Converter& self, py::handle value) { self.loopMembership() = textMapFrom(value, "loop_membership"); });
    // The setter fills the record fields by position, so the order node_id, annotation,
    // default_repr must match the declaration of UiParam. A field absent from a record becomes
    // empty text: {"node_id": "n1"} gives a record with the id n1 and two empty strings.
    cls.def_property(
        "ui_param_nodes",
        [](Converter& self) {
            py::list result;
            for (const UiParam& record : self.uiParamNodes())
                result.append(uiParamToPython(record));
            return result;
        },
        [](Converter& self, py::handle value) {
            const Json records = jsonFromPython(value);
            self.uiParamNodes().clear();
            for (const Json& record : records)
                self.uiParamNodes().push_back({textOr(record, "node_id", ""), textOr(record, "annotation", ""),
                                               textOr(record, "default_repr", "")});
        });
    // Each node id maps to a pair of numbers. Assigning {"n1": [3, 7]} reads back as {"n1": (3,
    // 7)}. The setter uses the bounds-checked at(), so an entry with fewer than two items raises,
    // while items after the second are ignored.
    cls.def_property(
        "node_line_ranges",
        [](Converter& self) {
            py::dict result;
            for (const auto& [id, range] : self.nodeLineRanges())
                result[py::str(id)] = py::make_tuple(range.first, range.second);
            return result;
        },
        [](Converter& self, py::handle value) {
            const Json ranges = argDict(value, "node_line_ranges");
            self.nodeLineRanges().clear();
            for (const auto& [id, range] : ranges.items())
                self.nodeLineRanges()[id] = {range.at(0).get<long>(), range.at(1).get<long>()};
        });
    // Python can read the groups but not assign them, and an attempt raises AttributeError. To
    // generate code from a hand-made group, pass it as a dict to _generate_structured_ifelse.
    cls.def_property_readonly("ifelse_groups", [](Converter& self) {
        py::dict result;
        for (const auto& [id, group] : self.ifelseGroups())
            result[py::str(id)] = groupToPython(group);
        return result;
    });
    cls.def_property(
        "ifelse_absorbed", [](Converter& self) { return textSet(self.ifelseAbsorbed()); },
        [](Converter& self, py::handle value) { self.ifelseAbsorbed() = argTextSet(value, "ifelse_absorbed"); });
    cls.def_property(
        "_emit_switch_guard", [](Converter& self) { return self.emitSwitchGuard(); },
        [](Converter& self, py::handle value) { self.emitSwitchGuard() = argBool(value, "_emit_switch_guard"); });
    // This attribute has three states: unset, false and true. While unset, reading it raises
    // AttributeError, so hasattr gives False and getattr with a default returns the default.
    // Assigning takes a bool, so Python cannot bring it back to unset through this attribute.
    cls.def_property(
        "_needs_image_display_helper",
        [](Converter& self) -> bool {
            // The test must come before the dereference below, because reading an empty optional
            // is undefined behaviour.
            if (!self.needsImageDisplayHelper())
                throw py::attribute_error("_needs_image_display_helper");
            return *self.needsImageDisplayHelper();
        },
        [](Converter& self, py::handle value) {
            self.needsImageDisplayHelper() = argBool(value, "_needs_image_display_helper");
        });
}

// The tables become class attributes of immutable types, so Python code cannot edit them in place.
// They are copies made at import: rebinding an attribute in Python does not change the tables that
// the C++ code reads.
void bindClassTables(py::class_<Converter>& cls)
{
    py::list keys;
    for (const std::string& key : Converter::nonParamCustomKeys())
        keys.append(key);
    // PyFrozenSet_New returns a new reference, so it is stolen; borrowing it would leak one
    // reference. The frozenset drops duplicates and the order of the keys, unlike the two tuples
    // below, which keep theirs.
    cls.attr("_NON_PARAM_CUSTOM_KEYS") = py::reinterpret_steal<py::object>(PyFrozenSet_New(keys.ptr()));
    py::list rewrites;
    for (const auto& [prefix, replacement] : Converter::identifierImportRewrites())
        rewrites.append(py::make_tuple(prefix, replacement));
    cls.attr("_IDENTIFIER_IMPORT_REWRITES") = py::tuple(rewrites);
    cls.attr("_NON_PACKAGE_TYPE_PREFIXES") = py::tuple(textList(Converter::nonPackageTypePrefixes()));
}

void bindEntryPoints(py::class_<Converter>& cls)
{
    cls.def(py::init<>());
    cls.def(
        "convert_session",
        [](Converter& self, py::handle data) { return self.convertSession(argDict(data, "session_data")); },
        py::arg("session_data"), "Converts a session mapping and returns the script text.");
    cls.def(
        "convert",
        [](Converter& self, py::handle jsonPath, py::handle outputPath) {
            self.convert(argText(jsonPath, "json_path"), argText(outputPath, "output_path"));
        },
        py::arg("json_path"), py::arg("output_path"), "Converts a session file into a script file.");
    cls.def(
        "load_session", [](Converter& self, py::handle path) { self.loadSession(argText(path, "json_path")); },
        py::arg("json_path"));
    cls.def(
        "_load_session_data",
        [](Converter& self, py::handle data) { self.loadSessionData(argDict(data, "session_data")); },
        py::arg("session_data"));
    // Steps without arguments are bound straight from their member pointers, with no lambda to
    // convert anything. Adding an overload to one of these methods would make its address
    // ambiguous here, and the binding would then need an explicit overload choice.
    cls.def("_reset_state", &Converter::resetState);
    cls.def("_filter_excluded_nodes", &Converter::filterExcludedNodes);
    cls.def("_analyze_graph", &Converter::analyzeGraph);
    cls.def("_analyze_forloop_structure", &Converter::analyzeForloopStructure);
    cls.def("_analyze_ui_param_nodes", &Converter::analyzeUiParamNodes);
    cls.def("_analyze_ifelse_structure", &Converter::analyzeIfelseStructure);
    cls.def("_generate_code", &Converter::generateCode);
    cls.def("_generate_helper_functions", &Converter::generateHelperFunctions);
    cls.def("_format_main_signature", &Converter::formatMainSignature);
}

void bindAnalysis(py::class_<Converter>& cls)
{
    // Gives the node predicates an owned copy of the record, or an empty optional for None. Each
    // caller keeps the result in a local because the predicate receives a pointer into it, and
    // None reaches the predicate as a null pointer.
    auto optionalNode = [](py::handle node) {
        std::optional<Json> value = argOptionalDict(node, "node");
        return value;
    };
    cls.def(
        "_is_ifelse_node",
        [optionalNode](Converter&, py::handle node) {
            auto value = optionalNode(node);
            return Converter::isIfelseNode(value ? &*value : nullptr);
        },
        py::arg("node"));
    cls.def(
        "_is_ifelse_merge_node",
        [optionalNode](Converter&, py::handle node) {
            auto value = optionalNode(node);
            return Converter::isIfelseMergeNode(value ? &*value : nullptr);
        },
        py::arg("node"));
    cls.def(
        "_is_unpack_node",
        [optionalNode](Converter&, py::handle node) {
            auto value = optionalNode(node);
            return Converter::isUnpackNode(value ? &*value : nullptr);
        },
        py::arg("node"));
    cls.def(
        "_outgoing_connections",
        [](Converter& self, py::handle id) { return self.outgoingConnections(argText(id, "node_id")); },
        py::arg("node_id"));
    cls.def(
        "_incoming_source_ids",
        [](Converter& self, py::handle id) { return textList(self.incomingSourceIds(argText(id, "node_id"))); },
        py::arg("node_id"));
    cls.def(
        "_unpack_port_branch_index",
        [](Converter&, py::handle port) { return Converter::unpackPortBranchIndex(argText(port, "port_name")); },
        py::arg("port_name"));
    cls.def(
        "_is_switch_or_branch_input",
        [](Converter&, py::handle port) { return Converter::isSwitchOrBranchInput(argText(port, "port_name")); },
        py::arg("port_name"));
    // The visited argument is optional and works in both directions. With None, the search runs
    // without a caller's set; otherwise the ids are copied into a C++ set, the search may extend
    // it, and the result is added back to the caller's object.
    cls.def(
        "_identify_loop_membership",
        [](Converter& self, py::handle id, py::handle loops, py::handle visited) {
            const std::string nodeId = argText(id, "node_id");
            const std::set<std::string> forloops = argTextSet(loops, "forloop_nodes");
            if (visited.is_none())
                return optionalText(self.identifyLoopMembership(nodeId, forloops));
            std::set<std::string> seen = argTextSet(visited, "visited");
            auto result = self.identifyLoopMembership(nodeId, forloops, &seen);
            // Adding ids that are already present changes nothing, so the whole set can be written
            // back. If the caller passes {"a"} and the search adds "b", the caller ends with {"a",
            // "b"}. Ids are never removed from the caller's set, and an exception in the search
            // leaves it unchanged.
            for (const std::string& item : seen)
                visited.attr("add")(item);
            return optionalText(result);
        },
        py::arg("node_id"), py::arg("forloop_nodes"), py::arg("visited") = py::none());
    cls.def(
        "_find_parent_forloop",
        [](Converter& self, py::handle id, py::handle loops) {
            // The set is converted, which checks the argument, and then discarded. The search
            // below receives the node id alone, so its answer depends on the converter's state and
            // not on the ids passed here.
            argTextSet(loops, "forloop_nodes");
            return optionalText(self.findParentForloop(argText(id, "node_id")));
        },
        py::arg("node_id"), py::arg("forloop_nodes"));
    // Both arms of the conditional are wrapped as py::object, since a record and None have
    // different C++ types. Python gets None when the converter yields no record for the node.
    cls.def(
        "_ui_param_info_for_node",
        [](Converter& self, py::handle id, py::handle node) -> py::object {
            auto record = self.uiParamInfoForNode(argText(id, "node_id"), argDict(node, "node"));
            return record ? py::object(uiParamToPython(*record)) : py::object(py::none());
        },
        py::arg("node_id"), py::arg("node"));
}

void bindAssembly(py::class_<Converter>& cls)
{
    // A Python list cannot be handed to C++ as a vector reference, so the lines are copied,
    // extended by the converter, and the new tail is appended to the caller's own list. Only
    // additions travel back; a change to an earlier line would stay in the copy.
    cls.def(
        "_append_code_block",
        [](Converter& self, py::handle lines, py::handle id, py::handle code, py::handle indent) {
            std::vector<std::string> text = argTextList(lines, "lines");
            const std::string nodeId = argText(id, "node_id");
            const std::string block = argText(code, "code");
            const std::string pad = argText(indent, "indent");
            // Marks where the new lines start. With 3 lines on entry and 5 after the call, the
            // loop below appends items 3 and 4, so the existing lines are not duplicated.
            const size_t before = text.size();
            self.appendCodeBlock(text, nodeId, block, pad);
            py::list target = py::reinterpret_borrow<py::list>(lines);
            for (size_t i = before; i < text.size(); ++i)
                target.append(text[i]);
        },
        py::arg("lines"), py::arg("node_id"), py::arg("code"), py::arg("indent"));
    // The lines go in as a temporary copy and nothing is written back, so the caller's list stays
    // as it was.
    cls.def(
        "_record_appended_lines",
        [](Converter& self, py::handle lines, py::handle id, py::handle start) {
            self.recordAppendedLines(argTextList(lines, "lines"), argText(id, "node_id"), argInt(start, "start"));
        },
        py::arg("lines"), py::arg("node_id"), py::arg("start"));
    cls.def(
        "_copy_ifelse_line_ranges",
        [](Converter& self, py::handle id) { self.copyIfelseLineRanges(argText(id, "ifelse_id")); },
        py::arg("ifelse_id"));
    cls.def(
        "_generate_node_code",
        [](Converter& self, py::handle id, py::handle node) {
            return self.generateNodeCode(argText(id, "node_id"), argDict(node, "node"));
        },
        py::arg("node_id"), py::arg("node"));
    cls.def(
        "_is_function_node", [](Converter&, py::handle node) { return Converter::isFunctionNode(argDict(node, "node")); },
        py::arg("node"));
}

void bindNamesAndValues(py::class_<Converter>& cls)
{
    cls.def(
        "_get_variable_name",
        [](Converter& self, py::handle id, py::handle name) {
            return self.getVariableName(argText(id, "node_id"), argText(name, "node_name"));
        },
        py::arg("node_id"), py::arg("node_name"));
    cls.def(
        "_source_port_expr",
        [](Converter&, py::handle var, py::handle port) {
            return Converter::sourcePortExpr(argText(var, "source_var"), argText(port, "source_port"));
        },
        py::arg("source_var"), py::arg("source_port"));
    cls.def(
        "_get_input_value",
        [](Converter& self, py::handle id, py::handle port) {
            return self.getInputValue(argText(id, "node_id"), argText(port, "port_name"));
        },
        py::arg("node_id"), py::arg("port_name"));
    // The literal is made in one of two ways. None, bool, int, float and str go through the
    // converter as JSON, and everything else uses Python's own repr.
    cls.def(
        "_format_widget_literal",
        [](Converter& self, py::handle value, py::handle node) -> std::string {
            auto record = argOptionalDict(node, "node");
            // These checks also accept subclasses, so an IntEnum member counts as an int and takes
            // the converter's path instead of its repr.
            const bool plain = value.is_none() || PyBool_Check(value.ptr()) || PyLong_Check(value.ptr())
                || PyFloat_Check(value.ptr()) || PyUnicode_Check(value.ptr());
            // Using repr on the original object keeps distinctions that JSON lacks: the tuple (1,
            // 2) is written as (1, 2) and not as a list. The node plays no part in this text.
            if (!plain)
                return py::repr(value).cast<std::string>();
            return self.formatWidgetLiteral(jsonFromPython(value), record ? &*record : nullptr);
        },
        py::arg("widget_value"), py::arg("node") = py::none());
    cls.def(
        "_enum_constant_expr",
        [](Converter& self, py::handle name, py::handle node) {
            auto record = argOptionalDict(node, "node");
            return optionalText(self.enumConstantExpr(argText(name, "name"), record ? &*record : nullptr));
        },
        py::arg("name"), py::arg("node"));
    cls.def(
        "_extract_signature_text",
        [](Converter& self, py::handle node) { return self.extractSignatureText(argDict(node, "node")); },
        py::arg("node"));
    cls.def(
        "_split_signature_args",
        [](Converter&, py::handle text) { return textList(Converter::splitSignatureArgs(argText(text, "args_text"))); },
        py::arg("args_text"));
    cls.def(
        "_parse_function_signature",
        [](Converter& self, py::handle node) {
            py::list result;
            for (const ParamRecord& record : self.parseFunctionSignature(argDict(node, "node")))
                result.append(paramRecordToPython(record));
            return result;
        },
        py::arg("node"));
    // Takes the dict form of a parameter record, the reverse of what _parse_function_signature
    // hands out, so the two record converters must agree on field names. None is passed on as a
    // null pointer.
    cls.def(
        "_should_pass_as_keyword",
        [](Converter&, py::handle meta) {
            auto record = argOptionalDict(meta, "meta");
            if (!record)
                return Converter::shouldPassAsKeyword(nullptr);
            // The record needs a named local because its address is passed to the call below.
            const ParamRecord param = paramRecordFromPython(*record);
            return Converter::shouldPassAsKeyword(&param);
        },
        py::arg("meta"));
}

void bindIfElse(py::class_<Converter>& cls)
{
    cls.def(
        "_ifelse_statements",
        [](Converter&, py::handle node) { return textList(Converter::ifelseStatements(argDict(node, "node"))); },
        py::arg("node"));
    cls.def(
        "_pretty_if_condition",
        [](Converter&, py::handle condition, py::handle xExpr) {
            return Converter::prettyIfCondition(argText(condition, "condition"), argText(xExpr, "x_expr"));
        },
        py::arg("condition"), py::arg("x_expr"));
    cls.def(
        "_try_build_ifelse_group",
        [](Converter& self, py::handle id, py::handle node) -> py::object {
            auto group = self.tryBuildIfelseGroup(argText(id, "ifelse_id"), argDict(node, "node"));
            return group ? py::object(groupToPython(*group)) : py::object(py::none());
        },
        py::arg("ifelse_id"), py::arg("node"));
    // The merge_ids argument is also an output. The ids are copied into a C++ set, the walk may
    // add to it, and the set is then added back to the caller's object, so one set can gather ids
    // over several calls. The collected nodes are returned separately.
    cls.def(
        "_collect_ifelse_branch_nodes",
        [](Converter& self, py::handle root, py::handle mergeIds) {
            std::set<std::string> merges = argTextSet(mergeIds, "merge_ids");
            auto collected = self.collectIfelseBranchNodes(argText(root, "root_id"), merges);
            for (const std::string& id : merges)
                mergeIds.attr("add")(id);
            return textList(collected);
        },
        py::arg("root_id"), py::arg("merge_ids"));
    cls.def(
        "_ifelse_stop_node", [](Converter& self, py::handle id) { return self.ifelseStopNode(argText(id, "node_id")); },
        py::arg("node_id"));
    cls.def(
        "_sort_ids_by_node_order",
        [](Converter& self, py::handle ids) { return textList(self.sortIdsByNodeOrder(argTextList(ids, "node_ids"))); },
        py::arg("node_ids"));
    cls.def(
        "_branch_feeds_only",
        [](Converter& self, py::handle id, py::handle dest) {
            return self.branchFeedsOnly(argText(id, "node_id"), argTextSet(dest, "dest_ids"));
        },
        py::arg("node_id"), py::arg("dest_ids"));
    // Both merge arguments accept None but have no default, so a caller without a merge node must
    // still pass None for each.
    cls.def(
        "_generate_branch_body_lines",
        [](Converter& self, py::handle nodes, py::handle mergeVar, py::handle mergeId) {
            return textList(self.generateBranchBodyLines(argTextList(nodes, "branch_nodes"),
                                                         argOptionalText(mergeVar, "merge_var"),
                                                         argOptionalText(mergeId, "merge_id")));
        },
        py::arg("branch_nodes"), py::arg("merge_var"), py::arg("merge_id"));
}

void bindFunctionNodes(py::class_<Converter>& cls)
{
    cls.def(
        "_function_call_rhs",
        [](Converter& self, py::handle id, py::handle node) {
            return optionalText(self.functionCallRhs(argText(id, "node_id"), argDict(node, "node")));
        },
        py::arg("node_id"), py::arg("node"));
    cls.def(
        "_callable_path_from_node_type",
        [](Converter&, py::handle type) { return Converter::callablePathFromNodeType(argText(type, "node_type")); },
        py::arg("node_type"));
    // The result goes to pybind11's own type conversion without a helper such as textList, so a
    // changed C++ return type directly changes what Python receives.
    cls.def(
        "_split_class_method_path",
        [](Converter&, py::handle path) { return Converter::splitClassMethodPath(argText(path, "call_path")); },
        py::arg("call_path"));
    cls.def(
        "_package_call_and_imports",
        [](Converter&, py::handle path) { return Converter::packageCallAndImports(argText(path, "call_path")); },
        py::arg("call_path"));
    cls.def(
        "_imports_for_callable",
        [](Converter&, py::handle path) { return Converter::importsForCallable(argText(path, "call_path")); },
        py::arg("call_path"));
    cls.def(
        "_resolve_function_call",
        [](Converter& self, py::handle id, py::handle node) {
            return self.resolveFunctionCall(argText(id, "node_id"), argDict(node, "node"));
        },
        py::arg("node_id"), py::arg("node"));
    cls.def(
        "_custom_function_display_name",
        [](Converter&, py::handle node) { return Converter::customFunctionDisplayName(argDict(node, "node")); },
        py::arg("node"));
    cls.def(
        "_parse_custom_node_type",
        [](Converter&, py::handle type, py::handle name) {
            return Converter::parseCustomNodeType(argText(type, "node_type"), argText(name, "display_name"));
        },
        py::arg("node_type"), py::arg("display_name") = "");
    cls.def(
        "_resolve_custom_node_call",
        [](Converter& self, py::handle id, py::handle node) {
            return self.resolveCustomNodeCall(argText(id, "node_id"), argDict(node, "node"));
        },
        py::arg("node_id"), py::arg("node"));
    cls.def(
        "_extract_function_name",
        [](Converter& self, py::handle id, py::handle node) {
            return self.extractFunctionName(argText(id, "node_id"), argDict(node, "node"));
        },
        py::arg("node_id"), py::arg("node"));
    cls.def(
        "_get_function_params",
        [](Converter& self, py::handle id, py::handle node) {
            return textList(self.getFunctionParams(argText(id, "node_id"), argDict(node, "node")));
        },
        py::arg("node_id"), py::arg("node"));
    // The default port name includes the two asterisks, since the port is looked up under that
    // exact text. Callers pass another name to expand a different port.
    cls.def(
        "_kwargs_port_call_exprs",
        [](Converter& self, py::handle id, py::handle port) {
            return textList(self.kwargsPortCallExprs(argText(id, "node_id"), argText(port, "port_name")));
        },
        py::arg("node_id"), py::arg("port_name") = "**kwargs");
    cls.def(
        "_star_args_call_exprs",
        [](Converter& self, py::handle id) { return textList(self.starArgsCallExprs(argText(id, "node_id"))); },
        py::arg("node_id"));
    cls.def(
        "_star_args_kwargs_exprs",
        [](Converter& self, py::handle id) { return textList(self.starArgsKwargsExprs(argText(id, "node_id"))); },
        py::arg("node_id"));
    cls.def(
        "_is_kwargs_dict_connection",
        [](Converter& self, py::handle id, py::handle port) {
            return self.isKwargsDictConnection(argText(id, "node_id"), argText(port, "port_name"));
        },
        py::arg("node_id"), py::arg("port_name"));
    cls.def(
        "_node_has_switch_param",
        [](Converter& self, py::handle id, py::handle node) {
            return self.nodeHasSwitchParam(argText(id, "node_id"), argDict(node, "node"));
        },
        py::arg("node_id"), py::arg("node"));
    cls.def(
        "_get_input_ports",
        [](Converter& self, py::handle id) { return textList(self.getInputPorts(argText(id, "node_id"))); },
        py::arg("node_id"));
}

} // namespace

// Python owns each converter it creates, and the C++ object dies with its wrapper. The bind
// functions all add to this one class. A method name bound twice would not replace the first
// binding but become an overload of it.
void initGraphToCode(py::module_& m)
{
    py::class_<Converter> cls(m, "GraphToCodeConverter",
                              "Converts a node-graph session into executable Python code.\n\n"
                              "The generated code runs directly in a Python environment, keeps the execution order\n"
                              "that the node connections imply, and handles every node type except grouping and\n"
                              "execution nodes.");
    bindClassTables(cls);
    bindEntryPoints(cls);
    bindState(cls);
    bindAnalysis(cls);
    bindAssembly(cls);
    bindNamesAndValues(cls);
    bindIfElse(cls);
    bindFunctionNodes(cls);
    bindEmitter(cls, "_generate_var_node", &Converter::generateVarNode);
    bindEmitter(cls, "_generate_slider_node", &Converter::generateSliderNode);
    bindEmitter(cls, "_generate_unpack_node", &Converter::generateUnpackNode);
    bindEmitter(cls, "_generate_kwargs_node", &Converter::generateKwargsNode);
    bindEmitter(cls, "_generate_ifelse_node", &Converter::generateIfelseNode);
    bindEmitter(cls, "_generate_ifelsemerge_node", &Converter::generateIfelsemergeNode);
    // The returned text ends with the loop header, so an indented body has to follow. If no input
    // supplies a value and no bounds are stored, variable x gives "for x in range(0, 10, 1):"; a
    // stored end of "5" changes that to range(0, 5, 1). If the loop has collectors, "x_collector =
    // []" is placed before the header.
    bindEmitter(cls, "_generate_forloop_node", &Converter::generateForloopNode);
    bindEmitter(cls, "_generate_forloop_collector_node", &Converter::generateForloopCollectorNode);
    // The "in" port is tried first, and "data" only if that gives None. With the label total and
    // the value x, the last line is print(f'total: {x}'); without a label it is print(x).
    bindEmitter(cls, "_generate_print_node", &Converter::generatePrintNode);
    // Returns empty text for every dialog node, so callers must cope with a block that has no
    // lines. The arguments are still converted first.
    bindEmitter(cls, "_generate_dialog_node", &Converter::generateDialogNode);
    // The name comes from the input port, then the stored name_input, then the stored name, then
    // 'data'. The generated code tests it again at run time, so _tmp is saved as data. The value
    // goes into globals() first, and a missing workspace mapping is tolerated by catching
    // NameError.
    bindEmitter(cls, "_generate_save_to_workspace_node", &Converter::generateSaveToWorkspaceNode);
    // Besides returning text, this adds two import lines and sets the helper flag to true. The
    // block calls _plx_show_image without defining it, so the finished script has to contain that
    // helper.
    bindEmitter(cls, "_generate_image_display_node", &Converter::generateImageDisplayNode);
    bindEmitter(cls, "_generate_function_node", &Converter::generateFunctionNode);
    // Rebuilds an IfElseGroup from a Python dict. Missing keys are allowed and leave their fields
    // at the defaults. The group is a local copy, so nothing done to it during generation shows up
    // in the caller's dict.
    cls.def(
        "_generate_structured_ifelse",
        [](Converter& self, py::handle id, py::handle node, py::handle group) {
            const std::string nodeId = argText(id, "node_id");
            const Json record = argDict(node, "node");
            // Borrowing the handle as a dict performs no check of its own, so the type has to be
            // verified first.
            if (!PyDict_Check(group.ptr()))
                throw py::type_error("argument 'group' must be dict");
            py::dict data = py::reinterpret_borrow<py::dict>(group);
            IfElseGroup parsed;
            // The id comes from the node_id argument; an id stored inside the dict is not
            // consulted.
            parsed.ifelseId = nodeId;
            if (data.contains("statements"))
                parsed.statements = argTextList(data["statements"], "group");
            // A merge_id of None is treated like a missing key, so the field keeps its default.
            if (data.contains("merge_id") && !data["merge_id"].is_none())
                parsed.mergeId = argText(data["merge_id"], "group");
            // There is one slot per statement plus one for the branch that has no statement. Two
            // statements give slots 0, 1 and 2, and slots the dict does not mention stay empty.
            // The statements must be read before this resize, as their count sets the size.
            parsed.branches.resize(parsed.statements.size() + 1);
            if (data.contains("branches")) {
                for (auto [index, ids] : py::reinterpret_borrow<py::dict>(data["branches"])) {
                    // Branch keys must be integers: a text key such as "0" fails the cast and
                    // raises.
                    const long i = index.cast<long>();
                    // Indexes outside the slots are skipped rather than written past the end: with
                    // two statements, -1 and 3 are ignored. A branch given as None stays empty.
                    if (i >= 0 && i < static_cast<long>(parsed.branches.size()) && !ids.is_none())
                        parsed.branches[i] = argTextList(ids, "group");
                }
            }
            return self.generateStructuredIfelse(nodeId, record, parsed);
        },
        py::arg("node_id"), py::arg("node"), py::arg("group"));
}

} // namespace plexora::script_bridge::bindings
