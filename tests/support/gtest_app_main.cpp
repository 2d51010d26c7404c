// main() for test binaries that need Qt widgets and Python: an offscreen QApplication and the
// embedded interpreter with the built package on sys.path.
//
// The test body holds the GIL, as code called from Python does. Qt callbacks, though, run as they
// do in the host program, whose GUI thread waits in the event loop without the GIL: every event the
// test delivers (a click sent with QTest, a show or resize a test call causes, a timer while the
// test pumps) and every signal the test emits itself (`button->click()`, `Q_EMIT`, `setText` on a
// line edit) reaches its receivers with the GIL released. A callback that touches Python without
// taking the GIL then fails its test, by pybind11's reference-count check (on in test builds) or a
// crash, instead of passing on the test's GIL. The check throws; where a guard catches and logs
// it, the logged fault fails the running test.
//
// "Delivered by the test" means: on the GUI thread, not inside another delivery, and not below a
// running Python frame (a Python face called from a test's script holds the GIL for what it does,
// as it does in the host). Deliveries nested inside a callback keep whatever GIL the callback took.

#include <gtest/gtest.h>
#include <pybind11/embed.h>

#include <QApplication>
#include <QThread>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

// Qt's hook for watching every signal emission (what QTest's signal dumper uses). Exported by
// QtCore; its declaration lives in a private header, so it is repeated here.
struct QSignalSpyCallbackSet {
    using BeginCallback = void (*)(QObject* caller, int signalOrMethodIndex, void** argv);
    using EndCallback = void (*)(QObject* caller, int signalOrMethodIndex);
    BeginCallback signal_begin_callback;
    BeginCallback slot_begin_callback;
    EndCallback signal_end_callback;
    EndCallback slot_end_callback;
};
void qt_register_signal_spy_callbacks(QSignalSpyCallbackSet* callbackSet);

namespace py = pybind11;

namespace {

// A delivery in progress on the GUI thread: an event (no sender) or a signal emission.
struct Delivery {
    unsigned long long id;
    const QObject* sender;
    int signal;
    PyThreadState* released;            ///< this thread's state when the delivery released the GIL
    QMetaObject::Connection senderGone; ///< for a releasing emission: its sender's destroyed signal
};

// Innermost last. Only the outermost delivery ever releases the GIL.
thread_local std::vector<Delivery> t_deliveries;
thread_local unsigned long long t_lastId = 0;

bool onGuiThread()
{
    return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}

void restore(Delivery& delivery)
{
    QObject::disconnect(delivery.senderGone);
    if (PyThreadState* released = std::exchange(delivery.released, nullptr))
        PyEval_RestoreThread(released);
}

// Ends delivery `id` and whatever it left open above it: Qt announces no end for an emission whose
// sender was deleted by one of its receivers.
void endDelivery(unsigned long long id)
{
    for (auto it = t_deliveries.end(); it != t_deliveries.begin();) {
        --it;
        if (it->id != id)
            continue;
        for (auto open = it; open != t_deliveries.end(); ++open)
            restore(*open);
        t_deliveries.erase(it, t_deliveries.end());
        return;
    }
}

// Starts a delivery: releases the GIL when the test itself delivers while holding it.
unsigned long long beginDelivery(QObject* sender, int signal)
{
    Delivery delivery{++t_lastId, sender, signal, nullptr, {}};
    if (t_deliveries.empty() && Py_IsInitialized() && PyGILState_Check() && PyEval_GetFrame() == nullptr) {
        delivery.released = PyEval_SaveThread();
        // A receiver that deletes the sender ends the emission without an end notice: the GIL comes
        // back as the sender goes (no receiver of it runs after that).
        if (sender)
            delivery.senderGone = QObject::connect(sender, &QObject::destroyed, [id = delivery.id] {
                for (auto it = t_deliveries.begin(); it != t_deliveries.end(); ++it) {
                    if (it->id == id) {
                        restore(*it);
                        t_deliveries.erase(it);
                        return;
                    }
                }
            });
    }
    t_deliveries.push_back(delivery);
    return delivery.id;
}

class DeliveryScope {
public:
    DeliveryScope() : m_id(onGuiThread() ? beginDelivery(nullptr, -1) : 0) {}
    ~DeliveryScope()
    {
        if (m_id)
            endDelivery(m_id);
    }
    DeliveryScope(const DeliveryScope&) = delete;
    DeliveryScope& operator=(const DeliveryScope&) = delete;

private:
    unsigned long long m_id;
};

class ProductLockApplication : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override
    {
        const DeliveryScope delivery;
        return QApplication::notify(receiver, event);
    }
};

void signalBegin(QObject* sender, int signal, void**)
{
    if (onGuiThread())
        beginDelivery(sender, signal);
}

void signalEnd(QObject* sender, int signal)
{
    if (!onGuiThread())
        return;
    for (auto it = t_deliveries.rbegin(); it != t_deliveries.rend(); ++it) {
        if (it->sender == sender && it->signal == signal) {
            endDelivery(it->id);
            return;
        }
    }
}

QSignalSpyCallbackSet g_signalCallbacks{signalBegin, nullptr, signalEnd, nullptr};

// A reference-count check that a callback's guard caught and logged fails the running test.
void failTestsOnLoggedGilFaults()
{
    py::dict scope;
    scope["report"] = py::cpp_function([](const std::string& text) { ADD_FAILURE() << "Python without the GIL: " << text; });
    py::exec(R"(
import logging
class GilFaults(logging.Handler):
    def __init__(self, report):
        super().__init__(logging.DEBUG)
        self.report = report
    def emit(self, record):
        text = record.getMessage()
        if 'PyGILState_Check() failure' in text:
            self.report(text)
logging.getLogger().addHandler(GilFaults(report))
)", scope);
}

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ProductLockApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);

    py::scoped_interpreter interpreter;
    py::module_::import("sys").attr("path").attr("insert")(0, PLEXORA_TEST_PYTHON_DIR);
    failTestsOnLoggedGilFaults();
    qt_register_signal_spy_callbacks(&g_signalCallbacks);
    const int result = RUN_ALL_TESTS();
    qt_register_signal_spy_callbacks(nullptr);
    return result;
}
