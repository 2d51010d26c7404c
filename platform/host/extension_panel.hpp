#pragma once
// ExtensionPanel: the host window's central page. It tells whether the Plexora editor is running,
// missing or failed, and offers to bring its window forward.

#include <QWidget>

class QLabel;
class QPushButton;

namespace orvane {

class ExtensionPanel : public QWidget {
    Q_OBJECT
public:
    explicit ExtensionPanel(QWidget* parent = nullptr);

    /// Shows `text` as the state line; `canOpen` enables the Open button.
    void setState(const QString& text, bool canOpen);
    QString stateText() const;

Q_SIGNALS:
    void openRequested();

private:
    QLabel* m_state;
    QPushButton* m_open;
};

} // namespace orvane
