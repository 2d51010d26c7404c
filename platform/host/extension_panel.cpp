/*
 * Shows a fixed-width card with a state line and one button. The panel knows nothing of the
 * editor: setState brings in the text and whether the button works, and a click goes out as
 * openRequested. Until the first setState the text is empty and the button disabled.
 */
#include "host/extension_panel.hpp"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvane {
namespace {

// Leaves 540 - 2 * 28 = 484 pixels for the contents, less any frame border.
constexpr int kCardWidth = 540;
constexpr int kCardMargin = 28;

} // namespace

ExtensionPanel::ExtensionPanel(QWidget* parent)
    : QWidget(parent), m_state(new QLabel), m_open(new QPushButton(tr("Open Plexora")))
{
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("card"));
    card->setFixedWidth(kCardWidth);
    auto* heading = new QLabel(tr("Plexora"));
    heading->setObjectName(QStringLiteral("heading"));
    auto* subtitle = new QLabel(tr("Visual pipelines of Python functions, as a node graph."));
    subtitle->setObjectName(QStringLiteral("muted"));
    m_state->setWordWrap(true);
    // Lets the user copy the reason of a failure.
    m_state->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_open->setObjectName(QStringLiteral("primary"));
    m_open->setEnabled(false);
    m_open->setCursor(Qt::PointingHandCursor);

    auto* cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(kCardMargin, 24, kCardMargin, 24);
    cardLayout->setSpacing(10);
    cardLayout->addWidget(heading);
    cardLayout->addWidget(subtitle);
    cardLayout->addSpacing(6);
    cardLayout->addWidget(m_state);
    cardLayout->addSpacing(6);
    cardLayout->addWidget(m_open, 0, Qt::AlignLeft);

    // Stretches rather than an alignment flag centre the card, so the wrapped state text gets the
    // height it needs for the card's width.
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(card);
    row->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    // With 1 above and 2 below, the card sits a little high: 300 spare pixels split into 100 and
    // 200.
    layout->addStretch(1);
    layout->addLayout(row);
    layout->addStretch(2);

    connect(m_open, &QPushButton::clicked, this, &ExtensionPanel::openRequested);
}

void ExtensionPanel::setState(const QString& text, bool canOpen)
{
    m_state->setText(text);
    m_open->setEnabled(canOpen);
}

QString ExtensionPanel::stateText() const { return m_state->text(); }

} // namespace orvane
