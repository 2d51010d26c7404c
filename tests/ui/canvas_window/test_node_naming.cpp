// Explorer naming: categories from the settings entries and the fixed table, package labels.

#include <pybind11/embed.h>

#include "ui/canvas_window/node_naming.hpp"

#include <gtest/gtest.h>

namespace {

namespace py = pybind11;
using namespace plexora::ui;

// Some labels come from a fixed table (basic.forloop and basic.forloopcollector share Loops), the
// rest from case rules: the first part goes to capitals and later parts to title case, so
// custom.nodes gives CUSTOM Nodes. A lowercase ext is dropped and underscores become spaces, but
// Ext keeps its place as EXT because the match is case-sensitive. A key with no dot stays as it
// is.
TEST(NodeNaming, PackageLabelsFollowTheTableAndTheCaseRules)
{
    const std::vector<std::pair<QString, QString>> cases{
        {"cv2.functions", "OPENCV Functions"}, {"basic.variable", "Variables"},
        {"basic.forloop", "Loops"},            {"basic.forloopcollector", "Loops"},
        {"ext.my_api_tools", "My Api Tools"},  {"ext.2d_tools", "2D Tools"},
        {"Ext.tools", "EXT Tools"},            {"basic.unpack", "BASIC Unpack"},
        {"custom.nodes", "CUSTOM Nodes"},      {"nodes.custom", "NODES Custom"},
        {"dialog", "dialog"},                  {"abc.", "Abc"},
    };
    for (const auto& [key, label] : cases)
        EXPECT_EQ(formatPackageName(key).toStdString(), label.toStdString()) << key.toStdString();
}

TEST(NodeNaming, CategoryWithoutSettingsComesFromTheFirstPart)
{
    // The lookup is case-sensitive: cv2 has a table entry, while Cv2 misses it and falls back to
    // the first part with a capital, as auto does.
    const std::vector<std::pair<QString, QString>> cases{
        {"cv2.functions.GaussianBlur", "Image Processing (OpenCV)"},
        {"nodes.custom.x", "Core Nodes"},
        {"dialog", "Dialog"},
        {"auto.skimage.gaussian", "Auto"},
        {"Cv2.blur", "Cv2"},
    };
    for (const auto& [identifier, category] : cases)
        EXPECT_EQ(nodeCategory(identifier, {}).toStdString(), category.toStdString());
}

TEST(NodeNaming, FirstEnabledEntryWhoseBaseIsAPlainPrefixDecides)
{
    // Order matters here: the second rule fits cv2.functions.blur more closely, yet the first one
    // also matches and wins.
    const std::vector<CategoryRule> rules{
        {"cv2", "cv2", "Image Processing"},
        {"cv2.functions", "cv2.functions", "Never Reached"},
        {"PIL.Image", "pil.image", ""},
    };
    EXPECT_EQ(nodeCategory("cv2.functions.blur", rules), "Image Processing");
    // The prefix need not end at a dot, so cv2 also claims cv2x.
    EXPECT_EQ(nodeCategory("cv2x.blur", rules), "Image Processing");
    // Only the first letter is a capital in this fallback; the rest is lowered, so PIL.Image would
    // lose its capitals too.
    EXPECT_EQ(nodeCategory("pil.image.open", rules), "Pil.image");
    EXPECT_EQ(nodeCategory("basic.print", {{"any", "", ""}}), "Any");
    EXPECT_EQ(nodeCategory("basic.print", rules), "Basic Nodes");
}

TEST(NodeNaming, SettingsEntriesAreReadSafely)
{
    py::dict scope;
    py::exec(R"(
import types
def entry(enabled, base, category=None):
    return types.SimpleNamespace(enabled=enabled, identifier_base=base, category=category)
configs = {"off": entry(False, "x"), "numbered": entry(True, "n.", 5), "bad": entry(True, 7, "B"),
           "plain": entry(True, "p.", "")}
)", scope);
    // The entry off is dropped because it is disabled and bad because its base is a number, not
    // text. The other two keep the dict's order, and the numeric category 5 is turned into text.
    const std::vector<CategoryRule> rules = categoryRules(scope["configs"]);
    ASSERT_EQ(rules.size(), 2u);
    EXPECT_EQ(rules[0].key, "numbered");
    EXPECT_EQ(rules[0].category, "5");
    EXPECT_EQ(rules[1].key, "plain");
    EXPECT_EQ(nodeCategory("p.thing", rules), "Plain");
}

} // namespace
