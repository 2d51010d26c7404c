#include "libraryIntakeWizard/package_entry.hpp"

namespace py = pybind11;

namespace plexora::intake {

namespace {

py::list toPyList(const QStringList& texts)
{
    py::list list;
    for (const QString& text : texts)
        list.append(py::str(text.toStdString()));
    return list;
}

} // namespace

py::dict toPython(const PackageEntry& entry)
{
    py::dict dict;
    dict["package_name"] = entry.packageName.toStdString();
    dict["identifier_base"] = entry.identifierBase.toStdString();
    dict["enabled"] = entry.enabled;
    dict["include_patterns"] = toPyList(entry.includePatterns);
    dict["exclude_patterns"] = toPyList(entry.excludePatterns);
    dict["max_functions"] = entry.maxFunctions;
    dict["category"] = entry.category.toStdString();
    return dict;
}

QString jsonText(py::handle value)
{
    const py::object dumps = py::module_::import("json").attr("dumps");
    return qtText(dumps(value, py::arg("indent") = 2, py::arg("ensure_ascii") = true));
}

py::object parseJson(const QString& text)
{
    return py::module_::import("json").attr("loads")(py::str(text.toStdString()));
}

} // namespace plexora::intake
