#include "libraryIntakeWizard/install_output.hpp"

#include <QRegularExpression>
#include <QStringDecoder>

namespace plexora::intake {

namespace {

const QRegularExpression& ansiSequence()
{
    // Control sequences and operating-system commands are tried before the two-character
    // escapes, whose range also holds "]": otherwise ESC ] would end there and leave the command's
    // text in the log.
    static const QRegularExpression re(QStringLiteral(
        "(?:\\x1B\\[[\\x30-\\x3F]*[\\x20-\\x2F]*[\\x40-\\x7E]|\\x1B\\][^\\x07\\x1B]*(?:\\x07|\\x1B\\\\)"
        "|\\x1B[\\x40-\\x5A\\x5C-\\x5F]|\\x0F|\\x0E)"));
    return re;
}

const QRegularExpression& controlCharacter()
{
    static const QRegularExpression re(QStringLiteral("[\\x00-\\x08\\x0B\\x0C\\x0E-\\x1F\\x7F]"));
    return re;
}

const QRegularExpression& blankRun()
{
    static const QRegularExpression re(QStringLiteral("\\n{3,}"));
    return re;
}

} // namespace

QString decodeProcessBytes(const QByteArray& data)
{
    if (data.isEmpty())
        return {};
    QStringDecoder strict(QStringDecoder::Utf8);
    QString text = strict(data);
    if (!strict.hasError())
        return text;
    return QString::fromUtf8(data);
}

QString sanitizeInstallLog(const QString& text)
{
    if (text.isEmpty())
        return {};
    QString clean = text;
    clean.remove(ansiSequence());
    clean.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    clean.remove(controlCharacter());
    clean.replace(blankRun(), QStringLiteral("\n\n"));
    return clean;
}

} // namespace plexora::intake
