#pragma once
// ScriptRunner: `orvane --run FILE [--quit]`. Once the editor has loaded (its window exists and
// no background node loading runs), the file runs in the console's namespace, where `plexora`
// is the editor window, as if typed into the console. With --quit the host then exits, with
// status 1 when the file raised (its traceback goes to standard error) or the editor did not
// load, 0 otherwise.

#include <QObject>
#include <QString>

class QTimer;

namespace orvane {
class ExtensionEntry;
class HostWindow;
} // namespace orvane

class ScriptRunner : public QObject {
    Q_OBJECT
public:
    ScriptRunner(orvane::HostWindow* host, orvane::ExtensionEntry* extension, QString path, bool quitAfter);

    /// Starts waiting for the editor (call after the extension's load was scheduled).
    void start();

private:
    void poll();
    void runScript();
    void finish(int status);

    orvane::HostWindow* m_host;
    orvane::ExtensionEntry* m_extension;
    QString m_path;
    bool m_quitAfter;
    QTimer* m_timer;
};
