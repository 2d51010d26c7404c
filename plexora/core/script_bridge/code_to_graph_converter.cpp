/*
 * Turns a Python script into node and connection records and writes them out as a JSON session.
 * The text is parsed into a syntax tree, one statement list is chosen from it, and each statement
 * is dispatched by its tree class to a function that appends records. Assignments also bind their
 * variable name to the new node's id, and later statements look names up there, so statements have
 * to be handled in script order. What gets no place in the graph is recorded as a line of text for
 * the user. Errors travel as Python exceptions and stop the conversion before the output is
 * opened.
 */
#include "core/script_bridge/code_to_graph_converter.hpp"

#include "core/script_bridge/file_errors.hpp"
#include "support/log.hpp"

namespace py = pybind11;

namespace plexora::script_bridge {
namespace {

// Python keeps imported modules in sys.modules, so calling this again and again costs a lookup,
// not a new import.
py::module_ ast() { return py::module_::import("ast"); }

bool isA(py::handle node, const char* kind) { return py::isinstance(node, ast().attr(kind)); }

// Frames ast.unparse may use beyond the interpreter's limit: it recurses in Python, several
// frames per level, and the parser accepts expressions nested far deeper than that limit allows.
constexpr int kUnparseFrameHeadroom = 30000;

/// `ast.unparse(node)` for any expression the parser accepted; ValueError (not RecursionError)
/// when even the raised limit does not reach.
std::string unparse(py::handle node)
{
    py::module_ sys = py::module_::import("sys");
    // The recursion limit belongs to the whole interpreter, so the old value is kept here and put
    // back on both the normal and the failing way out.
    const py::object limit = sys.attr("getrecursionlimit")();
    sys.attr("setrecursionlimit")(limit.cast<int>() + kUnparseFrameHeadroom);
    std::string text;
    try {
        text = ast().attr("unparse")(node).cast<std::string>();
    } catch (py::error_already_set& error) {
        // Restored before the error is examined, so neither exit below can leave the raised limit
        // behind.
        sys.attr("setrecursionlimit")(limit);
        if (error.matches(PyExc_RecursionError))
            throw py::value_error("the script nests an expression too deeply to convert");
        throw;
    }
    sys.attr("setrecursionlimit")(limit);
    return text;
}

/// A SyntaxError of the script's parse names the file (its text shows it), and a number the
/// parser refuses for its length says which limit it passed, in place of Python's advice.
void nameScriptInSyntaxError(const py::object& error, const std::string& codePath)
{
    // This edits the exception object itself, so a rethrow of the same error carries the new text.
    error.attr("filename") = py::str(codePath);
    // re.match anchors only at the start, so advice after the second number is ignored. With a
    // limit of 4300 and a value of 5000 digits, group 1 is 4300 and group 2 is 5000, giving "an
    // integer of 5000 digits, more than the 4300 digits a number in a script may have". Other
    // messages do not match and stay as they are.
    const py::object digits = py::module_::import("re").attr("match")(
        R"(Exceeds the limit \((\d+) digits\) for integer string conversion: value has (\d+) digits)", error.attr("msg"));
    if (!digits.is_none())
        error.attr("msg") = py::str("an integer of " + py::str(digits.attr("group")(2)).cast<std::string>()
                                    + " digits, more than the " + py::str(digits.attr("group")(1)).cast<std::string>()
                                    + " digits a number in a script may have");
}

constexpr std::size_t kShownSourceLength = 80;

// The source of an expression or statement on one line, cut to a readable length.
std::string shortSource(py::handle node)
{
    std::string text;
    try {
        text = unparse(node);
    } catch (const py::value_error&) {
        return "(nested too deeply to show)"; // only shown: the conversion goes on
    }
    // A compound statement keeps just its header: a with block becomes "with a: ...". This runs
    // before the length cut, so the 80 limit also counts the added dots.
    if (const std::size_t end = text.find('\n'); end != std::string::npos)
        text = text.substr(0, end) + " ...";
    if (text.size() > kShownSourceLength)
        text = text.substr(0, kShownSourceLength) + "...";
    return text;
}

/// The value an auto_convert argument spells. Anything but a literal is a ValueError that names
/// the line and says what is expected (the bare error of literal_eval shows an object address).
py::object literalArgument(py::handle argument, const std::string& varName)
{
    try {
        // literal_eval accepts a tree node as well as text, and builds the value without running
        // code from the script.
        return ast().attr("literal_eval")(argument);
    } catch (py::error_already_set& error) {
        // Other errors keep their own type, such as the TypeError for a set that holds a list. The
        // two named here fall through to the message below.
        if (!error.matches(PyExc_ValueError) && !error.matches(PyExc_RecursionError))
            throw;
    }
    const py::object line = py::getattr(argument, "lineno", py::none());
    throw py::value_error((line.is_none() ? std::string() : "line " + py::str(line).cast<std::string>() + ": ")
                          + "auto_convert for '" + varName
                          + "' needs a literal value (a number, text, True, False, None, or a list, tuple, set or "
                            "dict of them), not " + shortSource(argument));
}

} // namespace

// The line prefix is dropped for a node without a lineno, so the text then starts directly with
// what was left out.
void CodeToGraphConverter::noteLeftOut(py::handle node, const std::string& what)
{
    const py::object line = py::getattr(node, "lineno", py::none());
    m_leftOut.push_back((line.is_none() ? std::string() : "line " + py::str(line).cast<std::string>() + ": ") + what);
}

// Bound variables are noted at once, one line each, while the other arguments are gathered into a
// single line at the end. For f(img, 3, k=2) with img bound to a node, the notes are "connection
// from img to f" and then "arguments of f: 3, k=2".
void CodeToGraphConverter::noteArguments(py::handle call, const std::string& callee, std::size_t first)
{
    std::string values;
    const auto add = [&](const std::string& label, py::handle value) {
        // Just a bare name counts as a possible connection. An expression such as img[0], or a
        // name with no node, is shown as source text instead.
        if (isA(value, "Name") && m_variableToNode.count(value.attr("id").cast<std::string>())) {
            noteLeftOut(call, "connection from " + value.attr("id").cast<std::string>() + " to " + callee);
            return;
        }
        values += (values.empty() ? "" : ", ") + label + shortSource(value);
    };
    const py::list args = call.attr("args");
    for (std::size_t i = first; i < args.size(); ++i)
        add(std::string(), args[i]);
    for (py::handle keyword : call.attr("keywords")) {
        const py::object name = keyword.attr("arg");
        // In the syntax tree a keyword without a name is a ** unpacking, so **opts is shown as
        // written.
        add(name.is_none() ? std::string("**") : name.cast<std::string>() + "=", keyword.attr("value"));
    }
    if (!values.empty())
        noteLeftOut(call, "arguments of " + callee + ": " + values);
}

void CodeToGraphConverter::convert(const std::string& codePath, const std::string& outputJsonPath)
{
    py::object builtins = py::module_::import("builtins");
    // A byte-order mark some editors write is not part of the script.
    py::object source = builtins.attr("open")(codePath, "r", py::arg("encoding") = "utf-8-sig");
    std::string code;
    try {
        code = source.attr("read")().cast<std::string>();
    } catch (...) {
        // The caught exception is held by C++ here, so Python can be called to close the file
        // before it is rethrown.
        source.attr("close")();
        throw;
    }
    source.attr("close")();
    // Declared outside the callback, which fills it, because the serialisation below needs it
    // afterwards.
    py::object document;
    namingFile(codePath, [&] {
        try {
            parseCode(code);
        } catch (py::error_already_set& error) {
            if (!error.matches(PyExc_SyntaxError))
                throw;
            // error.value() is the object the rethrow carries, so the caller sees the file name.
            // parseCode logged the error earlier, before the name was added.
            nameScriptInSyntaxError(error.value(), codePath);
            throw;
        }
        document = jsonToPython(sessionDocument(outputJsonPath));
    });
    // Serialise first, so that a value json cannot write leaves the output untouched.
    const std::string text = py::module_::import("json").attr("dumps")(document, py::arg("indent") = 2).cast<std::string>();
    // Opening with "w" empties an existing file, so this is the first step that touches the
    // output.
    py::object output = builtins.attr("open")(outputJsonPath, "w", py::arg("encoding") = "utf-8");
    try {
        output.attr("write")(text);
    } catch (...) {
        output.attr("close")();
        throw;
    }
    output.attr("close")();
    log::info("Successfully converted code to graph: " + outputJsonPath);
}

void CodeToGraphConverter::parseCode(const std::string& code)
{
    py::object tree;
    try {
        tree = ast().attr("parse")(code);
    } catch (py::error_already_set& error) {
        if (error.matches(PyExc_SyntaxError))
            log::error("Failed to parse code: " + py::str(error.value()).cast<std::string>());
        // The parser gives up on deep nesting with RecursionError (building the tree) or
        // MemoryError (its own stack): the documented error for that is ValueError.
        if (error.matches(PyExc_RecursionError) || error.matches(PyExc_MemoryError))
            throw py::value_error("the script nests an expression too deeply to parse");
        throw;
    }
    // Stays a null object until a main is found, which is what the test at the end relies on.
    py::object mainBody;
    // ast.walk goes breadth first, so the shallowest main wins: a main at module level is chosen
    // over a method of that name in a class above it. An async main is a different tree class and
    // does not match.
    for (py::handle node : ast().attr("walk")(tree)) {
        if (isA(node, "FunctionDef") && node.attr("name").cast<std::string>() == "main") {
            mainBody = node.attr("body");
            break;
        }
    }
    parseFunctionBody(mainBody ? mainBody : tree.attr("body"));
}

// An Expr that is no call, such as a docstring, ends in the last branch, and so do annotated
// assignments (x: int = 3), which are AnnAssign and not Assign in the tree.
void CodeToGraphConverter::parseFunctionBody(py::handle statements)
{
    for (py::handle statement : statements) {
        if (isA(statement, "Assign"))
            parseAssignment(statement);
        else if (isA(statement, "Expr") && isA(statement.attr("value"), "Call"))
            parseFunctionCall(statement.attr("value"));
        else if (isA(statement, "If"))
            parseIfStatement(statement);
        else if (isA(statement, "For"))
            parseForLoop(statement);
        else
            noteLeftOut(statement, "statement " + shortSource(statement));
    }
}

void CodeToGraphConverter::parseAssignment(py::handle node)
{
    py::handle target = node.attr("targets")[py::int_(0)];
    // Tuple, attribute and subscript targets have no single variable name to bind, so a, b = f()
    // is left out whole.
    if (!isA(target, "Name")) {
        noteLeftOut(node, "statement " + shortSource(node));
        return;
    }
    const std::string name = target.attr("id").cast<std::string>();
    py::handle value = node.attr("value");
    if (isA(value, "Call")) {
        const std::string callName = getFunctionName(value.attr("func"));
        // The whole name must be equal here, while the dialog test looks for a part of it, so both
        // filedialog.askdirectory and tk.filedialog.askdirectory count as dialogs.
        if (callName == "auto_convert")
            createVarNode(name, value);
        else if (callName.find("filedialog") != std::string::npos) {
            // createDialogNode does not receive the call, so its arguments are noted here, before
            // the name is bound to the new node.
            noteArguments(value, callName);
            createDialogNode(name, callName);
        } else {
            createFunctionNode(name, callName, value);
        }
    } else if (isA(value, "Constant")) {
        // Constant covers numbers, text, True, False and None. A list or a sum such as a + 1 is
        // another tree class and is left out below.
        createVarNode(name, value);
    } else {
        noteLeftOut(node, "statement " + shortSource(node));
    }
}

// Handles calls whose result is not stored. Just the bare name print gets a node; for any other
// callee there is no variable to bind, and the call is noted.
void CodeToGraphConverter::parseFunctionCall(py::handle node)
{
    if (getFunctionName(node.attr("func")) == "print")
        createPrintNode(node);
    else
        noteLeftOut(node, "unknown call " + shortSource(node));
}

// Walks the chain in a loop, because the tree stores an elif as an If that is the first entry of
// the orelse list. For if a / elif b / else the collected conditions are "a", "b" and "True", the
// last standing for the else branch.
void CodeToGraphConverter::parseIfStatement(py::handle node)
{
    std::vector<std::string> statements;
    // Takes its own reference, since the variable moves on to child nodes with each round.
    py::object current = py::reinterpret_borrow<py::object>(node);
    bool branchesHoldCode = false;
    while (current && !current.is_none()) {
        if (!isA(current, "If")) {
            statements.emplace_back("True");
            branchesHoldCode = true; // the else branch (`current` is its first statement)
            break;
        }
        branchesHoldCode = branchesHoldCode || py::len(current.attr("body")) > 0;
        // Unlike shortSource, a condition nested too deeply is an error that ends the conversion,
        // because this text goes into the graph and is not merely shown.
        statements.push_back(unparse(current.attr("test")));
        py::list orelse = current.attr("orelse");
        current = orelse.empty() ? py::none() : py::reinterpret_borrow<py::object>(orelse[0]);
    }
    // One note covers the whole chain and carries the line of its first if.
    if (branchesHoldCode)
        noteLeftOut(node, "the statements inside the if/else branches");
    createIfelseNode(statements);
}

void CodeToGraphConverter::parseForLoop(py::handle node)
{
    py::handle target = node.attr("target");
    // The loop node is bound to one variable name, so a loop such as for i, x in pairs gets no
    // node at all.
    if (!isA(target, "Name")) {
        noteLeftOut(node, "statement " + shortSource(node));
        return;
    }
    noteLeftOut(node, "the statements inside the for loop");
    createForloopNode(target.attr("id").cast<std::string>(),
                      unparse(node.attr("iter")));
}

// Builds a dotted name from the inside out: cv2.GaussianBlur is an Attribute around the Name cv2.
// Any other base, such as a call or subscript, contributes empty text.
std::string CodeToGraphConverter::getFunctionName(py::handle node)
{
    if (isA(node, "Name"))
        return node.attr("id").cast<std::string>();
    if (isA(node, "Attribute"))
        return getFunctionName(node.attr("value")) + "." + node.attr("attr").cast<std::string>();
    return {};
}

// The counter is raised after use, so the first id is node_0 and the counter then stands at 1.
std::string CodeToGraphConverter::generateNodeId() { return "node_" + std::to_string(m_nodeCounter++); }

void CodeToGraphConverter::addRecord(const std::string& id, const std::string& type, const std::string& name,
                                     Json custom, int y)
{
    Json record = Json::object();
    record["id"] = id;
    record["type_"] = type;
    record["name"] = name;
    record["custom"] = std::move(custom);
    // Callers draw the id before adding the record, so the counter is already one ahead: node_0
    // lands at x 150 and node_1 at 200. Each kind of node passes its own y, which puts it in its
    // own row.
    record["pos"] = Json::array({100 + 50 * m_nodeCounter, y});
    m_nodes.push_back(std::move(record));
}

void CodeToGraphConverter::createVarNode(const std::string& varName, py::handle valueNode)
{
    py::object value;
    if (isA(valueNode, "Call")) {
        // An auto_convert call without arguments has nothing to read: the variable holds None.
        py::list args = valueNode.attr("args");
        // A rejected argument throws before an id is drawn, so no number is used up and no record
        // is added.
        value = args.empty() ? py::none() : literalArgument(args[0], varName);
    } else {
        value = valueNode.attr("value");
    }
    const std::string id = generateNodeId();
    Json custom = Json::object();
    // The value is stored as its str() form, so the number 5 and the text '5' both become 5.
    custom["var_value"] = textFromPython(py::str(value), "the value of variable '" + varName + "'");
    addRecord(id, "basic.variable.VAR", varName, std::move(custom), 100);
    // A second assignment to the same name redirects later lookups to the new node; the earlier
    // node and its connections stay.
    m_variableToNode[varName] = id;
}

void CodeToGraphConverter::createPrintNode(py::handle callNode)
{
    // The id is needed before the record exists, because the connection below already names it as
    // its receiving end.
    const std::string id = generateNodeId();
    py::list args = callNode.attr("args");
    std::size_t connected = 0;
    if (!args.empty() && isA(args[0], "Name")) {
        auto source = m_variableToNode.find(args[0].attr("id").cast<std::string>());
        if (source != m_variableToNode.end()) {
            createConnection(source->second, "out", id, "data");
            connected = 1;
        }
    }
    // A connected first argument is skipped. With img bound, print(img, 5) makes the connection
    // and notes "arguments of print: 5", while print(5, img) connects nothing and notes both.
    noteArguments(callNode, "print", connected);
    addRecord(id, "basic.print.Print", "Print", Json::object(), 200);
}

void CodeToGraphConverter::createIfelseNode(const std::vector<std::string>& statements)
{
    const std::string id = generateNodeId();
    Json custom = Json::object();
    // Keys count from 1, so the conditions "a" and "True" become statement_1 and statement_2.
    for (size_t i = 0; i < statements.size(); ++i)
        custom["statement_" + std::to_string(i + 1)] = statements[i];
    addRecord(id, "basic.ifelse.IfElse", "If-Else", std::move(custom), 300);
}

void CodeToGraphConverter::createForloopNode(const std::string& loopVar, const std::string&)
{
    const std::string id = generateNodeId();
    addRecord(id, "basic.forloop.ForLoop", "ForLoop", Json::object(), 400);
    // Binding the loop variable lets a print after the loop connect to the loop node.
    m_variableToNode[loopVar] = id;
}

void CodeToGraphConverter::createDialogNode(const std::string& varName, const std::string& funcName)
{
    // These defaults remain for dialog functions not matched below, such as asksaveasfile. A match
    // gives a type like "dialog.OpenFileDialog".
    std::string name = "Dialog";
    std::string type = "dialog";
    if (funcName.find("askopenfilename") != std::string::npos) {
        name = "OpenFileDialog";
    } else if (funcName.find("askdirectory") != std::string::npos) {
        name = "OpenFolderDialog";
    } else if (funcName.find("asksaveasfilename") != std::string::npos) {
        name = "SaveFileDialog";
    }
    if (name != "Dialog")
        type = "dialog." + name;
    const std::string id = generateNodeId();
    addRecord(id, type, name, Json::object(), 500);
    m_variableToNode[varName] = id;
}

void CodeToGraphConverter::createFunctionNode(const std::string& varName, const std::string& funcName,
                                              py::handle callNode)
{
    // Has to come before the new binding: in img = blur(img) the argument means the node img had
    // until now. A null handle skips the notes.
    if (callNode)
        noteArguments(callNode, funcName);
    std::string type = "custom.func." + funcName;
    // The last dot separates module and function: cv2.GaussianBlur becomes
    // cv2.functions.GaussianBlur and a.b.f becomes a.b.functions.f. A plain blur keeps
    // custom.func.blur.
    if (const size_t dot = funcName.rfind('.'); dot != std::string::npos)
        type = funcName.substr(0, dot) + ".functions." + funcName.substr(dot + 1);
    const std::string id = generateNodeId();
    addRecord(id, type, funcName, Json::object(), 600);
    m_variableToNode[varName] = id;
}

void CodeToGraphConverter::createConnection(const std::string& fromNode, const std::string& fromPort,
                                            const std::string& toNode, const std::string& toPort)
{
    Json record = Json::object();
    // Each end is a pair of node id and port name, with the id first.
    record["out"] = Json::array({fromNode, fromPort});
    record["in"] = Json::array({toNode, toPort});
    m_connections.push_back(std::move(record));
}

Json CodeToGraphConverter::sessionDocument(const std::string& outputPath) const
{
    Json document = Json::object();
    document["connections"] = Json(m_connections);
    Json nodes = Json::object();
    // Each record also keeps its id inside, so the key repeats it. The counter makes the ids
    // distinct, so no record replaces another.
    for (const Json& record : m_nodes)
        nodes[record["id"].get<std::string>()] = record;
    document["nodes"] = std::move(nodes);
    document["session"] = outputPath;
    return document;
}

} // namespace plexora::script_bridge
