/*
 * Runs console code inside the host's own interpreter and turns each run into a Result and
 * signals. A cell is compiled by a small Python support module, then its statements and its last
 * expression are executed in one namespace that all runs share, with output sent to the kernel's
 * signal. The execution lies between beginRun and endRun of the interrupt gate; compiling before
 * it and formatting after it happen with tracing suspended.
 */
#include "host/python_kernel.hpp"

#include "host/console_stream.hpp"
#include "host/interrupt_gate.hpp"

#include <pybind11/eval.h>

namespace py = pybind11;

namespace orvane {
namespace {

// Compiling and formatting are Python's own work; they live in this small module of the kernel.
const char* const kSupportSource = R"PY(
import ast, codeop, linecache, traceback

def compile_cell(source, filename):
    tree = ast.parse(source, filename, "exec")
    linecache.cache[filename] = (len(source), None, source.splitlines(True), filename)
    last = None
    if tree.body and isinstance(tree.body[-1], ast.Expr):
        last = ast.Expression(tree.body.pop().value)
    body = compile(tree, filename, "exec", dont_inherit=True)
    expr = compile(last, filename, "eval", dont_inherit=True) if last is not None else None
    return body, expr

def format_error(error):
    if isinstance(error, (KeyboardInterrupt, SyntaxError)):
        return "".join(traceback.format_exception_only(type(error), error))
    return "".join(traceback.format_exception(type(error), error, error.__traceback__))

def absorb_interrupt():
    pass

def is_complete(source):
    try:
        if codeop.compile_command(source, "<input>", "exec") is None:
            return False
    except (SyntaxError, ValueError, OverflowError):
        return True
    lines = source.split("\n")
    # Inside an indented block the input goes on until an empty line ends it.
    return len(lines) == 1 or not lines[-1].strip() or not lines[-1][:1].isspace()
)PY";

// The host's own helper code must not meet a trace function that a caller installed to stop the
// running code: tracing is suspended around it and restored afterwards.
class TraceSuspended {
public:
    TraceSuspended() : m_sys(py::module_::import("sys")), m_trace(m_sys.attr("gettrace")())
    {
        // Python keeps trace functions per thread, so construction and destruction must happen on
        // the same thread, with the GIL held. Without a trace function both ends leave tracing
        // alone.
        if (!m_trace.is_none())
            m_sys.attr("settrace")(py::none());
    }
    ~TraceSuspended()
    {
        if (!m_trace.is_none())
            m_sys.attr("settrace")(m_trace);
    }

private:
    py::module_ m_sys;
    py::object m_trace;
};

// sys.stdout/sys.stderr point at the kernel's streams for the length of a run.
class StreamsRedirected {
public:
    StreamsRedirected(PythonKernel* kernel) : m_sys(py::module_::import("sys"))
    {
        m_stdout = m_sys.attr("stdout");
        m_stderr = m_sys.attr("stderr");
        m_sys.attr("stdout") = makeConsoleStream([kernel](const QString& text) { Q_EMIT kernel->output(text, false); });
        m_sys.attr("stderr") = makeConsoleStream([kernel](const QString& text) { Q_EMIT kernel->output(text, true); });
    }
    ~StreamsRedirected()
    {
        // What was found is put back, not the interpreter's first streams, so a nested run hands
        // sys.stdout back to the stream of the run around it.
        m_sys.attr("stdout") = m_stdout;
        m_sys.attr("stderr") = m_stderr;
    }

private:
    py::module_ m_sys;
    py::object m_stdout;
    py::object m_stderr;
};

// The exception object, carrying the traceback that pybind11 keeps beside it.
py::object exceptionWithTraceback(py::error_already_set& error)
{
    py::object value = error.value();
    // format_error reads the traceback from the exception object itself, so it is attached here,
    // before the C++ exception that holds it is gone.
    if (error.trace() && PyExceptionInstance_Check(value.ptr()))
        PyException_SetTraceback(value.ptr(), error.trace().ptr());
    return value;
}

} // namespace

// An interrupt sent just as the code ended fires at the next function entry: let it fire here.
void PythonKernel::absorbLateInterrupt()
{
    TraceSuspended noTrace;
    // Both ways an interrupt can arrive end in the one handler: the Python call throws by itself,
    // while PyErr_CheckSignals returns non-zero with the Python error set, which is then thrown as
    // a C++ exception.
    try {
        m_support.get()["absorb_interrupt"]();
        // A SIGINT that came as the run ended still waits for Python's next signal check.
        if (PyErr_CheckSignals() != 0)
            throw py::error_already_set();
    } catch (py::error_already_set& error) {
        if (!error.matches(PyExc_KeyboardInterrupt))
            throw;
    }
}

PythonKernel::PythonKernel(QObject* parent) : QObject(parent)
{
    // Queued signal connections can carry a Result only once its type is registered with Qt.
    qRegisterMetaType<orvane::PythonKernel::Result>();
    py::gil_scoped_acquire gil;
    py::dict userNamespace;
    // With this name, a script's `if __name__ == "__main__":` block runs in the console too.
    userNamespace["__name__"] = "__main__";
    userNamespace["__builtins__"] = py::module_::import("builtins");
    m_namespace = plexora::PyRef(userNamespace);

    py::object simpleNamespace = py::module_::import("types").attr("SimpleNamespace");
    // The shell refers to the same dict that runs use, not to a copy, so a variable set by a run
    // shows in user_ns at once.
    py::object shell = simpleNamespace(py::arg("user_ns") = userNamespace);
    m_kernelManager = plexora::PyRef(simpleNamespace(py::arg("kernel") = simpleNamespace(py::arg("shell") = shell)));

    // The helpers get globals of their own, so a user variable called `ast` or `traceback` does
    // not replace the module they rely on.
    py::dict supportGlobals;
    supportGlobals["__name__"] = "orvane_console_support";
    py::exec(kSupportSource, supportGlobals);
    m_support = plexora::PyRef(supportGlobals);
}

PythonKernel::~PythonKernel() = default;

bool PythonKernel::isCompleteInput(const QString& code) const
{
    py::gil_scoped_acquire gil;
    TraceSuspended noTrace;
    // An open bracket as in "x = (" gives false. So does "if a:" followed by an indented "b",
    // because the last of several lines is still indented; a single line such as "x = 1" gives
    // true.
    return m_support.get()["is_complete"](code.toStdString()).cast<bool>();
}

void PythonKernel::interrupt() { interrupt_gate::request(); }

PythonKernel::Result PythonKernel::run(const QString& code, bool hidden)
{
    py::gil_scoped_acquire gil;
    Result result;
    if (!hidden)
        result.count = ++m_count;
    // compile_cell files the source in linecache under this name, which lets tracebacks quote the
    // cell's lines. The run number keeps the cells of one kernel apart, as in "<In [3]>"; hidden
    // runs share one name, so the latest replaces the one before.
    const std::string filename = hidden ? "<hidden>" : "<In [" + std::to_string(result.count) + "]>";
    Q_EMIT runStarted(result.count, code, hidden);

    py::dict ns = userNamespace();
    // A null `failure` means no error so far, while `value` starts as None, which is also what a
    // cell without a last expression leaves.
    py::object failure;
    py::object value = py::none();
    {
        // The former streams return at the end of this block, so a __repr__ that prints further
        // down no longer writes to this run's streams.
        StreamsRedirected streams(this);
        py::object body;
        py::object expression;
        try {
            TraceSuspended noTrace;
            py::tuple compiled = m_support.get()["compile_cell"](code.toStdString(), filename);
            body = compiled[0];
            expression = compiled[1];
        } catch (py::error_already_set& error) {
            failure = exceptionWithTraceback(error);
        }
        // A cell that failed to compile skips the execution, so neither the depth nor the gate
        // registers it.
        if (!failure) {
            // A counter rather than a flag: when a nested run ends, the depth falls from 2 to 1
            // and isRunning stays true for the outer one.
            ++m_depth;
            interrupt_gate::beginRun();
            try {
                py::object builtins = py::module_::import("builtins");
                // With `ns` as the only namespace, names assigned at the top level of a cell
                // become globals that functions from other cells can see.
                builtins.attr("exec")(body, ns);
                // For "x = 2" followed by "x + 1", exec has just set x, and eval now yields 3,
                // which is stored as `_` and displayed.
                if (!expression.is_none())
                    value = builtins.attr("eval")(expression, ns);
            } catch (py::error_already_set& error) {
                failure = exceptionWithTraceback(error);
            }
            // The outcome is already settled here, so a late interrupt that is absorbed does not
            // turn a finished run into an interrupted one.
            if (interrupt_gate::endRun())
                absorbLateInterrupt();
            --m_depth;
        }
    }

    TraceSuspended noTrace;
    // A value's __repr__ is Python code that may raise. The run is then reported as an error
    // although its statements completed, and `_` already holds the value.
    try {
        if (failure) {
            const bool interrupted = PyErr_GivenExceptionMatches(failure.ptr(), PyExc_KeyboardInterrupt) != 0;
            result.status = interrupted ? Status::Interrupted : Status::Error;
            result.error = QString::fromStdString(m_support.get()["format_error"](failure).cast<std::string>());
        } else if (!value.is_none()) {
            // A None result leaves the previous `_` in place.
            ns["_"] = value;
            if (!hidden)
                result.display = QString::fromStdString(py::repr(value).cast<std::string>());
        }
    } catch (py::error_already_set& error) {
        result.status = Status::Error;
        result.error = QString::fromStdString(error.what());
    }
    Q_EMIT runFinished(result, hidden);
    return result;
}

} // namespace orvane
