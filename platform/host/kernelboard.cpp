/*
 * Turns typed or emitted code into kernel runs and writes what comes back to a transcript. Typed
 * code goes from the input box through submitInput to execute, while the executeCode signal enters
 * execute directly; execute echoes the code, runs it and appends any error and result, and printed
 * text arrives through the kernel's output signal. All of this text is written by append, which
 * stamps it with its style so that recolour can repaint it later. The count in m_depth decides
 * whether the input is locked.
 */
#include "host/kernelboard.hpp"

#include "host/console_input.hpp"
#include "host/host_styles.hpp"
#include "host/python_kernel.hpp"
#include "common/guard.hpp"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QVBoxLayout>

#include <vector>

namespace orvane {

Kernelboard::Kernelboard(QWidget* parent)
    : QWidget(parent), m_kernel(new PythonKernel(this)), m_transcript(new QPlainTextEdit),
      m_prompt(new QLabel), m_input(new ConsoleInput), m_theme(QStringLiteral("dark"))
{
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSize(10);
    m_transcript->setFont(mono);
    m_input->setFont(mono);
    m_prompt->setFont(mono);
    m_transcript->setObjectName(QStringLiteral("transcript"));
    m_transcript->setReadOnly(true);
    m_transcript->setUndoRedoEnabled(false);
    // Past 20000 blocks the document drops its oldest ones, which bounds the memory and the work
    // of recolour.
    m_transcript->setMaximumBlockCount(20000);
    m_transcript->setFrameShape(QFrame::NoFrame);
    m_input->setFrameShape(QFrame::NoFrame);
    m_prompt->setObjectName(QStringLiteral("prompt"));
    m_prompt->setAlignment(Qt::AlignTop);
    m_prompt->setContentsMargins(8, 6, 0, 0);

    m_input->setHistory(&m_history);
    m_input->setCompletenessCheck([this](const QString& code) { return m_kernel->isCompleteInput(code); });

    auto* inputRow = new QHBoxLayout;
    inputRow->setContentsMargins(0, 0, 0, 0);
    inputRow->setSpacing(6);
    inputRow->addWidget(m_prompt);
    inputRow->addWidget(m_input, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_transcript, 1);
    auto* separator = new QFrame;
    separator->setObjectName(QStringLiteral("separator"));
    separator->setFixedHeight(1);
    layout->addWidget(separator);
    layout->addLayout(inputRow);

    connect(m_input, &ConsoleInput::submitted, this,
            [this](const QString& code) { plexora::guarded("Kernelboard.submit", [&] { submitInput(code); }); });
    connect(m_input, &ConsoleInput::interruptRequested, this, [this] { interruptKernel(); });
    // A direct connection makes an emit behave like a call of execute: it returns only after the
    // run has ended.
    connect(this, &Kernelboard::executeCode, this,
            [this](const QString& code) { execute(code); }, Qt::DirectConnection);
    connect(m_kernel, &PythonKernel::output, this,
            [this](const QString& text, bool isError) { append(text, isError ? Style::Error : Style::Output); });
    showRunState();
    setFocusProxy(m_input);
}

void Kernelboard::execute(const QString& code, bool hidden, bool interactive)
{
    if (interactive && !hidden && !code.trimmed().isEmpty()) {
        // Only a repeat of the latest entry is skipped: entering a, a, b, a leaves a, b, a in the
        // history.
        if (m_history.isEmpty() || m_history.last() != code) {
            m_history.append(code);
            Q_EMIT historyAdded(code);
        }
    }
    // Echoed before the run so that whatever the code prints lands below its own prompt.
    if (!hidden)
        echo(m_kernel->executionCount() + 1, code);
    setRunning(true);
    const PythonKernel::Result result = m_kernel->run(code, hidden);
    setRunning(false);
    if (!result.error.isEmpty())
        append(result.error, Style::Error);
    if (!result.display.isEmpty()) {
        append(QStringLiteral("Out[%1]: ").arg(result.count), Style::Result);
        append(result.display + QLatin1Char('\n'), Style::Output);
    }
    Q_EMIT ranCode();
}

void Kernelboard::interruptKernel() { PythonKernel::interrupt(); }

void Kernelboard::clear() { m_transcript->clear(); }

void Kernelboard::setTheme(const QString& theme)
{
    if (theme == m_theme)
        return;
    // Must be set before recolour, which gets its colours through formatFor and so from m_theme.
    m_theme = theme;
    recolour();
}

QString Kernelboard::transcript() const { return m_transcript->toPlainText(); }

void Kernelboard::submitInput(const QString& code)
{
    // The box is emptied before the run because execute returns only when the code has ended; the
    // submitted text would otherwise stay in the locked box all that time.
    m_input->clear();
    m_input->resetHistoryPosition();
    m_input->updateGeometry();
    execute(code, false, true);
}

void Kernelboard::echo(int count, const QString& code)
{
    // Puts an empty line between runs, but none at the top of an empty transcript.
    if (!m_transcript->document()->isEmpty())
        append(QStringLiteral("\n"), Style::Output);
    const QString prompt = QStringLiteral("In [%1]: ").arg(count);
    // Pads later lines so that their code lines up with the first: "In [12]: " has 9 characters,
    // so 4 spaces come before the 5 of "...: ".
    const QString continuation = QString(prompt.size() - 5, QLatin1Char(' ')) + QStringLiteral("...: ");
    const QStringList lines = code.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        append(i == 0 ? prompt : continuation, Style::Prompt);
        append(lines[i] + QLatin1Char('\n'), Style::Code);
    }
}

namespace {

// Each transcript fragment keeps the style it was written in, so a theme switch can re-colour it.
constexpr int kStyleProperty = QTextFormat::UserProperty;

} // namespace

QTextCharFormat Kernelboard::formatFor(Style style) const
{
    const HostPalette palette = hostPalette(m_theme);
    QTextCharFormat format;
    format.setProperty(kStyleProperty, static_cast<int>(style));
    switch (style) {
    case Style::Prompt:
        format.setForeground(palette.accent);
        format.setFontWeight(QFont::DemiBold);
        break;
    case Style::Result:
        format.setForeground(palette.success);
        format.setFontWeight(QFont::DemiBold);
        break;
    case Style::Error:
        format.setForeground(palette.error);
        break;
    case Style::Code:
    case Style::Output:
        format.setForeground(palette.text);
        break;
    }
    return format;
}

void Kernelboard::append(const QString& text, Style style)
{
    QScrollBar* bar = m_transcript->verticalScrollBar();
    // Measured before the insertion, which raises the maximum. A reader who has scrolled up stays
    // there; within 2 steps of the end counts as following the output.
    const bool atBottom = bar->value() >= bar->maximum() - 2;
    QTextCursor cursor(m_transcript->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(text, formatFor(style));
    if (atBottom)
        bar->setValue(bar->maximum());
}

void Kernelboard::recolour()
{
    // Collect first: re-formatting merges and splits fragments under a running iterator.
    struct Span {
        int position;
        int length;
        Style style;
    };
    std::vector<Span> spans;
    QTextDocument* document = m_transcript->document();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QVariant style = fragment.charFormat().property(kStyleProperty);
            if (fragment.isValid() && style.isValid())
                spans.push_back({fragment.position(), fragment.length(), static_cast<Style>(style.toInt())});
        }
    }
    // The collected positions stay valid throughout this loop, since it changes formats but no
    // text. One edit block groups all the changes, so the document is not laid out anew for each
    // span.
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    for (const Span& span : spans) {
        cursor.setPosition(span.position);
        cursor.setPosition(span.position + span.length, QTextCursor::KeepAnchor);
        // Replaces the whole format, style property included, so the next theme switch can find
        // the span again.
        cursor.setCharFormat(formatFor(span.style));
    }
    cursor.endEditBlock();
}

void Kernelboard::setRunning(bool running)
{
    // A count rather than a flag, because runs may nest: with depths 1, 2, 1, 0 the input stays
    // locked until the outermost run ends.
    m_depth += running ? 1 : -1;
    showRunState();
}

void Kernelboard::showRunState()
{
    const bool busy = m_depth > 0;
    m_input->setReadOnly(busy);
    m_prompt->setText(busy ? QStringLiteral("···") : QStringLiteral("In [%1]:").arg(m_kernel->executionCount() + 1));
    // Sent at each start and end, so a nested run repeats true and receivers must accept the same
    // state twice.
    Q_EMIT runStateChanged(busy);
}

} // namespace orvane
