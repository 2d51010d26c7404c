#pragma once
// A prompt handler for tests: answers every box and file dialog at once and records what was
// asked. Install it with plexora::prompts::ScopedHandler for the length of a test.

#include "support/prompts.hpp"

#include <QStringList>

#include <deque>
#include <functional>
#include <vector>

namespace plexora::testing {

class PromptRecorder : public plexora::prompts::Handler {
public:
    struct Shown {
        plexora::prompts::Icon icon;
        QString title;
        QString text;
        Qt::TextFormat format;
    };
    struct Asked {
        QString title;
        QString text;
        plexora::prompts::Reply defaultReply;
    };
    struct FileRequest {
        QString kind; ///< "open", "save" or "folder"
        QString caption;
        QString folder;
        QString filter;
    };

    struct SaveAsked {
        QString title;
        QString text;
    };

    std::vector<Shown> shown;
    std::vector<Asked> asked;
    /// Questions about unsaved changes, in order.
    std::vector<SaveAsked> saveAsked;
    /// Answers to those, used in order; Cancel (closing the box) when none is left.
    std::deque<plexora::prompts::SaveChoice> saveChoices;
    std::vector<FileRequest> fileRequests;
    /// Answers to questions, used in order; the question's default when none is left.
    std::deque<plexora::prompts::Reply> replies;
    /// Answers to file and folder dialogs, used in order; cancelled (empty) when none is left.
    std::deque<QString> paths;
    /// Runs while a message box "is open", e.g. to look at the state behind it.
    std::function<void(const Shown&)> whileShown;

    void show(QWidget*, const plexora::prompts::Message& message) override
    {
        shown.push_back({message.icon, message.title, message.text, message.format});
        if (whileShown)
            whileShown(shown.back());
    }

    plexora::prompts::Reply ask(QWidget*, const QString& title, const QString& text,
                                plexora::prompts::Reply defaultReply) override
    {
        asked.push_back({title, text, defaultReply});
        if (replies.empty())
            return defaultReply;
        const auto reply = replies.front();
        replies.pop_front();
        return reply;
    }

    plexora::prompts::SaveChoice askSave(QWidget*, const QString& title, const QString& text) override
    {
        saveAsked.push_back({title, text});
        if (saveChoices.empty())
            return plexora::prompts::SaveChoice::Cancel;
        const auto choice = saveChoices.front();
        saveChoices.pop_front();
        return choice;
    }

    QString openFile(QWidget*, const QString& caption, const QString& folder, const QString& filter) override
    {
        return answerFile(QStringLiteral("open"), caption, folder, filter);
    }
    QString saveFile(QWidget*, const QString& caption, const QString& folder, const QString& filter) override
    {
        return answerFile(QStringLiteral("save"), caption, folder, filter);
    }
    QString folder(QWidget*, const QString& caption, const QString& folder) override
    {
        return answerFile(QStringLiteral("folder"), caption, folder, {});
    }

    /// Titles of the shown boxes, in order.
    QStringList titles() const
    {
        QStringList result;
        for (const auto& box : shown)
            result << box.title;
        return result;
    }

private:
    QString answerFile(const QString& kind, const QString& caption, const QString& folder, const QString& filter)
    {
        fileRequests.push_back({kind, caption, folder, filter});
        if (paths.empty())
            return {};
        QString path = paths.front();
        paths.pop_front();
        return path;
    }
};

} // namespace plexora::testing
