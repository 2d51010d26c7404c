#pragma once
// CodeToGraphConverter: a script of the generated shape back into a session file. It parses the
// script with Python's own parser and reads the statements of its `main` function (else of the
// module's top level), one level deep: constant and auto_convert assignments become variable
// nodes, file-dialog calls path-dialog nodes, other assigned calls function nodes, print calls
// print nodes (connected to the variable they print), if chains one if/else node and for headers
// one for-loop node. Everything else, and the inside of every if and for, is passed over, and so
// are the arguments of calls (a variable given to a call is a connection the graph does not get;
// only print's is made): leftOut() lists each of them for the user.
//
// The script is only parsed, never executed or imported. The built-in kinds are written with
// their registered node type strings (for example "basic.forloop.ForLoop"), so that converting
// the result back to code keeps them. One converter serves one conversion; its state only grows.
// The GIL must be held.

#include "core/script_bridge/session_json.hpp"

#include <pybind11/pybind11.h>

#include <map>
#include <string>
#include <vector>

namespace plexora::script_bridge {

class CodeToGraphConverter {
public:
    /// Reads the UTF-8 script at codePath (a leading byte-order mark is skipped), converts it and
    /// writes the session document (JSON, indent 2, ASCII escapes) to outputJsonPath. Nothing is
    /// written when reading, parsing or converting fails; a syntax error is also logged as "Failed
    /// to parse code: ...". An expression nested too deeply to parse or convert, and an
    /// auto_convert argument that is no literal, are a ValueError naming the file and (for the
    /// argument) the line.
    void convert(const std::string& codePath, const std::string& outputJsonPath);

    void parseCode(const std::string& code);
    void parseFunctionBody(pybind11::handle statements);
    void parseAssignment(pybind11::handle node);
    void parseFunctionCall(pybind11::handle node);
    void parseIfStatement(pybind11::handle node);
    void parseForLoop(pybind11::handle node);
    void createVarNode(const std::string& varName, pybind11::handle valueNode);
    void createPrintNode(pybind11::handle callNode);
    void createIfelseNode(const std::vector<std::string>& statements);
    void createForloopNode(const std::string& loopVar, const std::string& iterable);
    void createDialogNode(const std::string& varName, const std::string& funcName);
    void createFunctionNode(const std::string& varName, const std::string& funcName, pybind11::handle callNode);
    void createConnection(const std::string& fromNode, const std::string& fromPort, const std::string& toNode,
                          const std::string& toPort);
    std::string generateNodeId();
    static std::string getFunctionName(pybind11::handle node);

    /// What the conversion passed over, in script order, one line each, such as
    /// "line 7: arguments of cv2.GaussianBlur: (5, 5), 0", "line 7: connection from img to
    /// cv2.GaussianBlur", "line 9: unknown call show(img)" or "line 3: statement import os".
    const std::vector<std::string>& leftOut() const { return m_leftOut; }

    /// The session document of what was converted so far: connections, nodes by id, session.
    Json sessionDocument(const std::string& outputPath) const;

    std::vector<Json>& nodes() { return m_nodes; }
    std::vector<Json>& connections() { return m_connections; }
    long& nodeCounter() { return m_nodeCounter; }
    std::map<std::string, std::string>& variableToNode() { return m_variableToNode; }

private:
    void addRecord(const std::string& id, const std::string& type, const std::string& name, Json custom, int y);
    /// Notes the arguments of `call` (positional from `first` on) as left out: variables bound
    /// to nodes as connections, the rest as one "arguments of" line.
    void noteArguments(pybind11::handle call, const std::string& callee, std::size_t first = 0);
    void noteLeftOut(pybind11::handle node, const std::string& what);

    std::vector<Json> m_nodes;
    std::vector<Json> m_connections;
    long m_nodeCounter = 0;
    std::map<std::string, std::string> m_variableToNode;
    std::vector<std::string> m_leftOut;
};

} // namespace plexora::script_bridge
