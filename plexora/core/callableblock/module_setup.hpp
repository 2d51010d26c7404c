#pragma once
// What loading callableblock prepares before the first function node exists, once per process:
// the canvas adaptations, the heap set up for image-sized values (image_heap.hpp), the
// process-wide Qt message filter, and the status badge icons (from badge_icons, or the same file
// names beside this library when the badge module is missing).

#include "support/export.hpp"

#include <QString>
#include <QtMessageHandler>

#include <functional>

namespace nodegraph {
class NodeItem;
}

namespace plexora::callable {

/// The status badge icons and the vector badge setter (absent without the badge module).
struct StatusBadges {
    QString errorIcon;
    QString validIcon;
    QString staleIcon;
    std::function<void(nodegraph::NodeItem*, const QString&)> setStatusVectorIcon;
};

/// Runs the set-up once; later calls only re-run the canvas adaptation (which returns at once
/// when it is complete).
PLEXORA_API void setUpCallableModule();

PLEXORA_API const StatusBadges& statusBadges();

/// Folder of this library (`_CURRENT_DIR`).
PLEXORA_API QString moduleDirectory();

/// The process's Qt message handler: drops the paint-device warning pair, forwards the rest to
/// the handler installed before, or logs it ("Qt Debug: ", "Qt Warning: ", ...). Never throws.
PLEXORA_API void customQtMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message);

/// The handler installed before the filter; null when there was none (Qt's default).
PLEXORA_API QtMessageHandler originalQtMessageHandler();

namespace testing {
/// Replaces the remembered previous handler (null = none), for tests of the forwarding.
PLEXORA_API void setOriginalQtMessageHandler(QtMessageHandler handler);
} // namespace testing

} // namespace plexora::callable
