/*
 * Defines the settings record as seven Python values in a fixed order and gives it the behaviour
 * of a Python dataclass: construction, properties, comparison, text form and conversion to and
 * from dicts. One table of field names drives nearly all of this, with the position in the table
 * as the link between a name, its stored value and its default. The built-in entries are first put
 * together as plain dicts and then passed through the Python constructor, so they take the same
 * defaults as entries made by callers.
 */
#include "core/binder_settings/package_wrapper_config.hpp"

#include "core/binder_settings/py_errors.hpp"

#include <array>
#include <string>

namespace py = pybind11;

namespace plexora::binder {
namespace {

constexpr std::size_t kFieldCount = 7;
// The first two fields have no default; construct refuses a record that lacks either of them.
constexpr std::size_t kRequiredCount = 2;
// The order is a contract: it fixes the meaning of positional arguments, the case numbers in
// defaultValue and the key order of to_dict. Moving a name means changing defaultValue as well.
constexpr std::array<const char*, kFieldCount> kFieldNames{
    "package_name", "identifier_base", "enabled", "include_patterns", "exclude_patterns",
    "max_functions", "category"};

// The record's fields in field order; unset entries take their defaults at construction.
struct ConfigRecord {
    // A null object means "not given yet" and occurs only while construct runs; a finished record
    // has all seven set, with None as an ordinary value.
    std::array<py::object, kFieldCount> fields;
};

py::object defaultValue(std::size_t index)
{
    // The cases are positions in kFieldNames: 2 is enabled, 3 and 4 the pattern lists, 5
    // max_functions. Only category, at 6, reaches the default branch, since construct rejects a
    // missing 0 or 1 first.
    switch (index) {
    case 2: return py::bool_(true);
    case 3: return py::list(py::make_tuple(".*")); // a list of its own per record
    case 4: return py::list();
    case 5: return py::int_(1000);
    default: return py::none();
    }
}

std::string typeError(const std::string& text) { return "PackageWrapperConfig.__init__() " + text; }

// Positional-or-keyword construction with the same errors as a dataclass constructor.
ConfigRecord construct(const py::args& args, const py::kwargs& kwargs)
{
    // Python counts self as an argument, hence 3 to 8 for two required and seven possible fields;
    // eight values passed by a caller are reported as 9.
    if (args.size() > kFieldCount)
        throw py::type_error(typeError("takes from 3 to 8 positional arguments but "
                                       + std::to_string(args.size() + 1) + " were given"));
    ConfigRecord record;
    for (std::size_t i = 0; i < args.size(); ++i)
        record.fields[i] = args[i];
    for (auto [key, value] : kwargs) {
        const std::string name = py::str(key);
        std::size_t index = 0;
        while (index < kFieldCount && name != kFieldNames[index])
            ++index;
        if (index == kFieldCount)
            throw py::type_error(typeError("got an unexpected keyword argument '" + name + "'"));
        // A filled slot here can only come from a positional argument, because keyword names are
        // unique. For example, ("numpy", "np", package_name="x") fails at index 0.
        if (record.fields[index])
            throw py::type_error(typeError("got multiple values for argument '" + name + "'"));
        record.fields[index] = py::reinterpret_borrow<py::object>(value);
    }
    // Tests for a null slot, not for None: an explicit None satisfies a required field and also
    // keeps an optional one from taking its default.
    for (std::size_t i = 0; i < kRequiredCount; ++i)
        if (!record.fields[i])
            throw py::type_error(typeError(std::string("missing required argument: '") + kFieldNames[i] + "'"));
    for (std::size_t i = kRequiredCount; i < kFieldCount; ++i)
        if (!record.fields[i])
            record.fields[i] = defaultValue(i);
    return record;
}

py::dict toDict(const ConfigRecord& record)
{
    py::dict result;
    // The dict holds the record's own values, not copies, so changing a pattern list in the result
    // changes the record too.
    for (std::size_t i = 0; i < kFieldCount; ++i)
        result[kFieldNames[i]] = record.fields[i];
    return result;
}

py::object fromDict(py::object cls, py::object data)
{
    if (!py::isinstance(data, py::module_::import("collections.abc").attr("Mapping")))
        throw py::type_error("from_dict() argument 'data' must be a mapping, not "
                             + py::str(py::type::handle_of(data).attr("__name__")).cast<std::string>());
    // Keys become keyword arguments, so an unknown key raises TypeError and a missing optional one
    // takes its default. Calling cls keeps the type when a subclass is used.
    return cls(**py::dict(data));
}

py::object equals(const ConfigRecord& self, py::object other)
{
    // NotImplemented lets Python try the other operand's comparison before it settles on unequal.
    if (!py::isinstance<ConfigRecord>(other))
        return py::reinterpret_borrow<py::object>(Py_NotImplemented);
    const auto& theirs = other.cast<const ConfigRecord&>();
    for (std::size_t i = 0; i < kFieldCount; ++i)
        if (!self.fields[i].equal(theirs.fields[i]))
            return py::bool_(false);
    return py::bool_(true);
}

std::string represent(const ConfigRecord& record)
{
    std::string text = "PackageWrapperConfig(";
    for (std::size_t i = 0; i < kFieldCount; ++i) {
        if (i > 0)
            text += ", ";
        text += std::string(kFieldNames[i]) + "=" + py::repr(record.fields[i]).cast<std::string>();
    }
    return text + ")";
}

// Leaves out what the record's defaults would supply anyway, unless complete asks for all fields.
// The enabled flag is always written when false, because its default is true. So the numpy entry,
// disabled and with no excludes, gets "enabled" but no "exclude_patterns".
py::dict entry(const char* package, const char* base, py::object include, py::list exclude,
               int maxFunctions, const char* category, bool enabled, bool complete)
{
    py::dict fields;
    fields["package_name"] = package;
    fields["identifier_base"] = base;
    if (complete || !enabled)
        fields["enabled"] = py::bool_(enabled);
    if (!include.is_none())
        fields["include_patterns"] = include;
    if (complete || py::len(exclude) > 0)
        fields["exclude_patterns"] = exclude;
    fields["max_functions"] = maxFunctions;
    fields["category"] = category;
    return fields;
}

py::list patterns(std::initializer_list<const char*> items)
{
    py::list list;
    for (const char* item : items)
        list.append(item);
    return list;
}

// OpenCV lists about 420 public functions and 230 static methods of its classes; the limit leaves
// room for all of them, so that no top-level function is cut off by the classes before it.
constexpr int kOpenCvMaxFunctions = 1000;

// Holds plain dicts rather than records, with all fields spelled out, so it shows the full shape
// of an entry.
py::dict exampleConfig()
{
    py::dict example;
    example["cv2"] = entry("cv2", "cv2.functions", patterns({".*"}), patterns({".*__.*", "cuda.*", "ocl.*"}),
                           kOpenCvMaxFunctions,
                           "Image Processing", true, true);
    example["PIL.Image"] = entry("PIL.Image", "pil.image", patterns({".*"}), patterns({".*__.*"}), 200,
                                 "Image Processing", true, true);
    return example;
}

} // namespace

void registerPackageWrapperConfig(py::module_& module)
{
    py::class_<ConfigRecord> cls(module, "PackageWrapperConfig");
    cls.def(py::init(&construct));
    for (std::size_t i = 0; i < kFieldCount; ++i) {
        // The lambdas capture the index by value, since they outlive the loop. The setter checks
        // no type: any object can be stored after construction, so readers of a field cannot rely
        // on its type.
        cls.def_property(
            kFieldNames[i], [i](const ConfigRecord& r) { return r.fields[i]; },
            [i](ConfigRecord& r, py::object value) { r.fields[i] = std::move(value); });
    }
    cls.def("to_dict", &toDict);
    cls.def("__eq__", &equals, py::is_operator());
    cls.def("__repr__", &represent);
    // Records compare by value and can change, so they must not serve as dict keys or set members.
    cls.attr("__hash__") = py::none();
    // Wrapped in Python's classmethod so that the class it is called on arrives as the first
    // argument.
    cls.attr("from_dict") = py::module_::import("builtins").attr("classmethod")(
        py::cpp_function(&fromDict, py::arg("cls"), py::arg("data")));
    module.attr("DEFAULT_CONFIG_EXAMPLE") = exampleConfig();
}

py::object configClass() { return py::type::of<ConfigRecord>(); }

py::object makeConfig(py::dict fields) { return configClass()(**fields); }

// Builds a new dict with new records on each call, so callers may change the result freely. All
// four entries start disabled. Those with None as include list end up with [".*"] from the
// constructor.
py::dict builtinConfigs()
{
    static constexpr const char* kNumpyPatterns[] = {
        "array|zeros|ones|full|empty|eye|identity", "add|subtract|multiply|divide|power|sqrt|exp|log",
        "sum|mean|std|var|min|max|median", "dot|matmul|cross",
        "concatenate|stack|split|reshape|transpose|flatten"};
    py::list numpyPatterns;
    for (const char* pattern : kNumpyPatterns)
        numpyPatterns.append(pattern);

    py::dict configs;
    configs["cv2"] = makeConfig(entry("cv2", "cv2.functions", py::none(), patterns({".*__.*", "cuda.*", "ocl.*"}),
                                      kOpenCvMaxFunctions, "Image Processing", false, false));
    configs["PIL.Image"] = makeConfig(entry("PIL.Image", "pil.image", py::none(), py::list(), 200,
                                            "Image Processing", false, false));
    configs["numpy"] = makeConfig(entry("numpy", "numpy.functions", numpyPatterns, py::list(), 300,
                                        "Math & Arrays", false, false));
    configs["scipy.ndimage"] = makeConfig(entry("scipy.ndimage", "scipy.ndimage", py::none(), py::list(), 200,
                                                "Image Processing", false, false));
    return configs;
}

bool isEntryEnabled(py::handle config)
{
    py::object enabled = config.attr("enabled");
    // Text needs its own test because a non-empty string is true in Python: " False " would
    // otherwise enable the entry. Only the word false is treated this way, in any case and with
    // outer spaces; other values are left to pyTruthy.
    if (PyUnicode_Check(enabled.ptr()) && enabled.attr("strip")().attr("lower")().equal(py::str("false")))
        return false;
    return pyTruthy(enabled);
}

} // namespace plexora::binder
