/*
 * Gives a widget of buttons its size key in either state: from the planned texts before making and
 * after a release, from the real buttons while they are made.
 */
#include "nodegraph/widgets/node_buttons.hpp"

#include <QAbstractButton>
#include <QWidget>

#include <utility>

namespace nodegraph {

void ButtonsNodeWidget::buildButtonLater(const QString& text, std::function<void()> build)
{
    buildButtonsLater([text] { return QStringList{text}; }, std::move(build));
}

void ButtonsNodeWidget::buildButtonsLater(std::function<QStringList()> texts, std::function<void()> build)
{
    m_plannedTexts = std::move(texts);
    buildLater(std::move(build));
}

QString ButtonsNodeWidget::sizeKey() const
{
    // As the buttons will say once they are made.
    if (!isBuilt())
        return sizeKeyOf(QStringList{QStringLiteral("buttons"), get_label()} + (m_plannedTexts ? m_plannedTexts() : QStringList()));
    QWidget* inner = get_custom_widget();
    if (!inner)
        return {};
    QStringList parts{QStringLiteral("buttons"), get_label()};
    // findChildren leaves out the inner widget itself, so a lone button adds its text here: label
    // "Run" and text "Go" give buttons, Run, Go, the same key as when planned.
    if (const auto* button = qobject_cast<const QAbstractButton*>(inner))
        parts << button->text();
    for (const QAbstractButton* button : inner->findChildren<QAbstractButton*>())
        parts << button->text();
    return sizeKeyOf(parts);
}

} // namespace nodegraph
