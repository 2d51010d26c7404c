#pragma once
// RuleHighlighter: the host's line-oriented syntax highlighter. Subclasses list regular-expression
// rules, each with a colour role; triple-quoted strings may span lines. Colours come from the
// host palette of the current theme, so `set_theme` re-colours the whole document.

#include <QRegularExpression>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>

#include <vector>

namespace orvane {

struct HostPalette;

class RuleHighlighter : public QSyntaxHighlighter {
    Q_OBJECT
public:
    enum class Role { Keyword, Builtin, String, Comment, Number, Function, Decorator, Heading, Muted };

    /// "light" selects the light colours; anything else the dark ones. Re-highlights.
    Q_INVOKABLE void set_theme(const QString& theme);
    QString theme() const { return m_theme; }

protected:
    RuleHighlighter(QTextDocument* document, const QString& theme);

    /// Adds a rule; when `group` > 0 only that capture group is coloured.
    void addRule(const QString& pattern, Role role, int group = 0, bool bold = false);
    /// Whether triple-quoted strings spanning lines are coloured as strings.
    void setMultiLineStrings(bool enabled) { m_multiLineStrings = enabled; }

    void highlightBlock(const QString& text) override;

private:
    QTextCharFormat formatFor(Role role, bool bold) const;
    int highlightOpenString(const QString& text);

    struct Rule {
        QRegularExpression pattern;
        Role role;
        int group;
        bool bold;
    };
    std::vector<Rule> m_rules;
    QString m_theme;
    bool m_multiLineStrings = false;
};

} // namespace orvane
