#pragma once
// Toolboxes: the host's tools that live as pages of the bottom dock (Workspace, Scribepad, Log,
// History, Kernelboard). A Toolbox knows its name and widget and how to bring itself forward.
// Names are matched ignoring case, so "Scribepad", "scribePad" and "scribepad" are one tool.
//
// Python faces:
//   toolbox_manager (component): get_toolbox_instance(name) -> the tool's widget or None,
//                                get_toolbox(name) -> the Toolbox or None, toolbox_names()
//   Toolbox: has_instance(), get_instance(), create_instance() (all give the tool's widget; the
//            host builds every tool at start-up), name, show()

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

namespace orvane {

class Toolbox {
public:
    Toolbox(QString name, QWidget* widget, std::function<void()> reveal)
        : m_name(std::move(name)), m_widget(widget), m_reveal(std::move(reveal))
    {
    }
    const QString& name() const { return m_name; }
    /// The tool's widget (null once it has been destroyed).
    QWidget* widget() const { return m_widget; }
    /// Shows the bottom dock with this tool's page in front.
    void reveal() const
    {
        if (m_reveal)
            m_reveal();
    }

private:
    QString m_name;
    QPointer<QWidget> m_widget;
    std::function<void()> m_reveal;
};

class ToolboxManager : public QObject {
    Q_OBJECT
public:
    explicit ToolboxManager(QObject* parent = nullptr);

    Toolbox* add(const QString& name, QWidget* widget, std::function<void()> reveal);
    /// The tool called `name` (any case), or null.
    Toolbox* find(const QString& name) const;
    /// Brings the tool forward; false when there is no such tool.
    bool open(const QString& name) const;
    QStringList names() const;

private:
    std::vector<std::unique_ptr<Toolbox>> m_toolboxes;
};

} // namespace orvane
