/*
 * Calls Python loaders one after another and turns their outcomes into Qt signals. The run starts
 * in run, which has runLoaders fetch the loaders by index and hand them to runOne; item counts
 * travel back up to form the total sent with finished. An ordinary failure inside one loader is
 * logged and the run goes on, while cancellation or a more serious exception ends it through
 * error. The list is dropped at the end, so a worker serves one run.
 */
#include "core/background_loader/background_loader_worker.hpp"

#include "support/log.hpp"
#include "support/py_errors.hpp"

#include <chrono>
#include <stdexcept>
#include <string>

namespace py = pybind11;

namespace plexora::loading {
namespace {

// Sent through the error signal, so receivers see a cancelled run as an error with this text.
const QString kCancelled = QStringLiteral("Loading cancelled by user");

// Thrown to end the run through the cancellation report.
struct Cancelled {};

// A callable without __name__, such as a functools.partial in third place, is shown as "Loader 3".
QString displayName(const py::handle& loader, int position)
{
    try {
        return QString::fromStdString(py::str(loader.attr("__name__")).cast<std::string>());
    } catch (py::error_already_set& err) {
        if (!err.matches(PyExc_AttributeError))
            throw;
    }
    return QStringLiteral("Loader %1").arg(position);
}

} // namespace

BackgroundLoaderWorker::BackgroundLoaderWorker(PyRef loaderFunctions, QObject* parent)
    : QObject(parent)
    , m_loaderFunctions(std::move(loaderFunctions))
{
}

void BackgroundLoaderWorker::run()
{
    try {
        const int total = runLoaders();
        // Catches a cancel set during the last loader, which the check at the top of the loop
        // would miss.
        if (isCancelled())
            throw Cancelled{};
        log::info("Worker: Emitting finished signal with " + std::to_string(total) + " nodes loaded");
        Q_EMIT finished(total);
        log::info("Worker: finished signal emitted");
    } catch (const Cancelled&) {
        // No GIL is needed here, as no Python object is touched.
        Q_EMIT error(kCancelled);
    } catch (py::error_already_set& err) {
        std::string message;
        {
            // Unwinding out of runLoaders released the GIL, so it is taken again to read the
            // error, then released before the signal goes out.
            py::gil_scoped_acquire gil;
            message = "Critical error during node loading: " + errorText(err);
            log::error(message);
            printTraceback(err);
        }
        Q_EMIT error(QString::fromStdString(message));
    } catch (const std::exception& err) {
        // This handler must follow the Python one, because error_already_set also derives from
        // std::exception.
        const std::string message = std::string("Critical error during node loading: ") + err.what();
        log::error(message);
        Q_EMIT error(QString::fromStdString(message));
    }
    // The callables are not needed after the run; drop them here, under the GIL.
    m_loaderFunctions.reset();
}

int BackgroundLoaderWorker::runLoaders()
{
    int totalItems = 0;
    int count = 0;
    {
        py::gil_scoped_acquire gil;
        // Read once, so loaders added to the list during the run are not called.
        count = static_cast<int>(py::len(m_loaderFunctions.get()));
    }
    for (int position = 1; position <= count; ++position) {
        if (isCancelled())
            throw Cancelled{};
        // Taken afresh on each pass, so other Python threads get a turn between loaders.
        py::gil_scoped_acquire gil;
        py::object loader = m_loaderFunctions.get()[py::int_(position - 1)];
        totalItems += runOne(loader, position, count);
    }
    return totalItems;
}

int BackgroundLoaderWorker::runOne(const py::handle& loader, int position, int total)
{
    // Gives the handlers below a name to log if displayName itself throws.
    QString name = QStringLiteral("Loader %1").arg(position);
    try {
        name = displayName(loader, position);
        Q_EMIT progress(position, total, QStringLiteral("Loading %1...").arg(name));

        const auto start = std::chrono::steady_clock::now();
        py::object result = loader();
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;

        const int truth = PyObject_IsTrue(result.ptr());
        if (truth < 0)
            throw py::error_already_set();
        // None or an empty list counts as 0 items and sends no package_loaded.
        if (truth == 0)
            return 0;
        // Anything but a list becomes a single item: a lone class counts 1, and so does a tuple of
        // three.
        py::list items = PyList_Check(result.ptr()) ? py::reinterpret_borrow<py::list>(result) : py::list();
        if (!PyList_Check(result.ptr()))
            items.append(result);
        const int size = static_cast<int>(py::len(items));
        Q_EMIT package_loaded(name, PyRef(items), elapsed.count());
        return size;
    } catch (py::error_already_set& err) {
        // KeyboardInterrupt and SystemExit are not Exception subclasses, so they travel up to run
        // and end it.
        if (!err.matches(PyExc_Exception))
            throw;
        // The GIL taken in runLoaders is still held here, so the error can be read directly.
        log::warning("Error in " + name.toStdString() + ": " + errorText(err));
        printTraceback(err);
    } catch (const std::exception& err) {
        log::warning("Error in " + name.toStdString() + ": " + err.what());
    }
    return 0;
}

} // namespace plexora::loading
