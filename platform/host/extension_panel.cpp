#include "host/extension_panel.hpp"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvane {
namespace {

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

    auto* layout = new QVBoxLayout(this);
    layout->addStretch(1);
    layout->addWidget(card, 0, Qt::AlignHCenter);
    layout->addStretch(2);

    connect(m_open, &QPushButton::clicked, this, &ExtensionPanel::openRequested);
}

void ExtensionPanel::setState(const QString& text, bool canOpen)
{
    m_state->setText(text);
    // The card is centred by alignment, which keeps its layout from asking the label's height for
    // its width: give the wrapped text its height explicitly.
    m_state->setMinimumHeight(m_state->heightForWidth(kCardWidth - 2 * kCardMargin));
    m_open->setEnabled(canOpen);
}

QString ExtensionPanel::stateText() const { return m_state->text(); }

} // namespace orvane
