#pragma once
// A graph of function nodes whose types come from node classes as a node source delivers them (a
// wrapped library's, a custom node file's), for tests that make such nodes by function name.

#include "core/callableblock/callable_type.hpp"
#include "core/callableblock/module_setup.hpp"
#include "core/library_binder/node_class.hpp"

#include "nodegraph/node_graph.hpp"

#include <gtest/gtest.h>
#include <pybind11/pybind11.h>

#include <map>
#include <memory>
#include <optional>
#include <string>

namespace plexora::testing {

class NodeClassGraphTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        callable::setUpCallableModule();
        graph = std::make_unique<nodegraph::NodeGraph>();
    }

    /// Registers on the graph the node type of each node class that `nodeClasses` yields.
    void registerTypes(pybind11::handle nodeClasses)
    {
        for (pybind11::handle nodeClass : nodeClasses) {
            const std::optional<callable::CallableRecord> record = binder::recordFromNodeClass(nodeClass);
            ASSERT_TRUE(record.has_value());
            callable::registerCallableType(graph->node_factory(), *record);
            types[record->nodeName.toStdString()] = record->identifier + QLatin1Char('.') + record->className;
        }
    }

    std::unique_ptr<nodegraph::NodeGraph> graph;
    /// The registered node types by node name (the function's name, "Class.method" for a method).
    std::map<std::string, QString> types;
};

} // namespace plexora::testing
