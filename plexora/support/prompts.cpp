#include "support/prompts.hpp"

#include "support/gil.hpp"

#include <QFileDialog>
#include <QMessageBox>


namespace plexora::prompts {

namespace {

QMessageBox::Icon qtIcon(Icon icon)
{
    switch (icon) {
    case Icon::None:
        return QMessageBox::NoIcon;
    case Icon::Information:
        return QMessageBox::Information;
    case Icon::Warning:
        return QMessageBox::Warning;
    case Icon::Critical:
        return QMessageBox::Critical;
    }
    return QMessageBox::NoIcon;
}

class QtHandler : public Handler {
public:
    void show(QWidget* parent, const Message& message) override
    {
        QMessageBox box(parent);
        box.setIcon(qtIcon(message.icon));
        box.setWindowTitle(message.title);
        box.setTextFormat(message.format);
        box.setText(message.text);
        withGilReleased([&] { return box.exec(); });
    }

    Reply ask(QWidget* parent, const QString& title, const QString& text, Reply defaultReply) override
    {
        const auto preselected = defaultReply == Reply::Yes ? QMessageBox::Yes : QMessageBox::No;
        const auto answer = withGilReleased([&] {
            return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No, preselected);
        });
        return answer == QMessageBox::Yes ? Reply::Yes : Reply::No;
    }

    QString openFile(QWidget* parent, const QString& caption, const QString& folder, const QString& filter) override
    {
        return withGilReleased([&] { return QFileDialog::getOpenFileName(parent, caption, folder, filter); });
    }

    QString saveFile(QWidget* parent, const QString& caption, const QString& folder, const QString& filter) override
    {
        return withGilReleased([&] { return QFileDialog::getSaveFileName(parent, caption, folder, filter); });
    }

    QString folder(QWidget* parent, const QString& caption, const QString& folder) override
    {
        return withGilReleased([&] { return QFileDialog::getExistingDirectory(parent, caption, folder); });
    }
};

std::unique_ptr<Handler>& current()
{
    static std::unique_ptr<Handler> installed = std::make_unique<QtHandler>();
    return installed;
}

// Forwards to a handler owned elsewhere (ScopedHandler's).
class Borrowed : public Handler {
public:
    explicit Borrowed(Handler& target) : m_target(target) {}
    void show(QWidget* parent, const Message& message) override { m_target.show(parent, message); }
    Reply ask(QWidget* parent, const QString& title, const QString& text, Reply defaultReply) override
    {
        return m_target.ask(parent, title, text, defaultReply);
    }
    QString openFile(QWidget* parent, const QString& caption, const QString& folder, const QString& filter) override
    {
        return m_target.openFile(parent, caption, folder, filter);
    }
    QString saveFile(QWidget* parent, const QString& caption, const QString& folder, const QString& filter) override
    {
        return m_target.saveFile(parent, caption, folder, filter);
    }
    QString folder(QWidget* parent, const QString& caption, const QString& folder) override
    {
        return m_target.folder(parent, caption, folder);
    }

private:
    Handler& m_target;
};

} // namespace

Handler& handler()
{
    return *current();
}

std::unique_ptr<Handler> setHandler(std::unique_ptr<Handler> replacement)
{
    std::unique_ptr<Handler> previous = std::move(current());
    current() = replacement ? std::move(replacement) : std::make_unique<QtHandler>();
    return previous;
}

ScopedHandler::ScopedHandler(Handler& handler)
    : m_previous(setHandler(std::make_unique<Borrowed>(handler)))
{
}

ScopedHandler::~ScopedHandler()
{
    setHandler(std::move(m_previous));
}

void show(QWidget* parent, const Message& message)
{
    handler().show(parent, message);
}

void information(QWidget* parent, const QString& title, const QString& text)
{
    show(parent, {Icon::Information, title, text});
}

void warning(QWidget* parent, const QString& title, const QString& text)
{
    show(parent, {Icon::Warning, title, text});
}

void critical(QWidget* parent, const QString& title, const QString& text)
{
    show(parent, {Icon::Critical, title, text});
}

bool askYesNo(QWidget* parent, const QString& title, const QString& text, Reply defaultReply)
{
    return handler().ask(parent, title, text, defaultReply) == Reply::Yes;
}

QString openFileName(QWidget* parent, const QString& caption, const QString& folder, const QString& filter)
{
    return handler().openFile(parent, caption, folder, filter);
}

QString saveFileName(QWidget* parent, const QString& caption, const QString& folder, const QString& filter)
{
    return handler().saveFile(parent, caption, folder, filter);
}

QString existingFolder(QWidget* parent, const QString& caption, const QString& folder)
{
    return handler().folder(parent, caption, folder);
}

} // namespace plexora::prompts
