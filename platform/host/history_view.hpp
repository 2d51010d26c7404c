#pragma once
// HistoryView: the inputs run in the console, newest last. Double-clicking one puts it back into
// the console's input box.

#include <QListWidget>

namespace orvane {

class Kernelboard;

class HistoryView : public QListWidget {
    Q_OBJECT
public:
    HistoryView(Kernelboard* console, QWidget* parent = nullptr);
};

} // namespace orvane
