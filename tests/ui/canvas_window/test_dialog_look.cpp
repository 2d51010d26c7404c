// Every dialog and small window a user opens from the editor, in the host's dark and light theme:
// Manage Packages and its details box, the file dialogs of opening, saving, exporting and
// importing, the floating Properties window, the Undo History and the node search popup. On the
// pixels of a grab, every text stands out from the background right around it by at least 4.5:1,
// every button shows a label or an icon, and the file list's columns show their entries whole.
// With PLEXORA_NODE_SHOTS set to a folder, each grab is written there as look_<theme>_<name>.png
// (the committed ones are in node_shots/ beside this file).

#include "host_window_fixture.hpp"

#include "nodegraph/base_node.hpp"
#include "nodegraph/node_graph.hpp"

#include <QAbstractButton>
#include <QAbstractTextDocumentLayout>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QTabBar>
#include <QTest>
#include <QUndoStack>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QUndoView>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

namespace window_test {
namespace {

constexpr double kTextContrast = 4.5;
/// A pixel this far from the background is part of something drawn (text, icon, line).
constexpr double kInkContrast = 1.6;
/// Columns of ink closer than this belong to one word; a space is wider.
constexpr int kWordGap = 3;
/// A word narrower than this (a bar, a stop) is too thin for its colour to be read from its
/// smoothed edges; every other word of the same text is measured.
constexpr int kNarrowestWord = 4;

double channel(int value)
{
    const double c = value / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(QRgb rgb)
{
    return 0.2126 * channel(qRed(rgb)) + 0.7152 * channel(qGreen(rgb)) + 0.0722 * channel(qBlue(rgb));
}

double contrast(QRgb a, QRgb b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

/// The most frequent colour of the rectangle: the background the text there is drawn on.
QRgb localBackground(const QImage& image, const QRect& rect)
{
    std::map<QRgb, int> counts;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            ++counts[image.pixel(x, y) | 0xff000000u];
    return std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) { return a.second < b.second; })
        ->first;
}

/// The contrast of each word drawn in the rectangle against the local background: a word is a run
/// of pixel columns holding ink, and its contrast is that of its third-strongest pixel, so that one
/// stray pixel counts for nothing and a word in a weaker colour than its neighbours is seen alone.
std::vector<double> wordContrasts(const QImage& image, const QRect& rect, QRgb background)
{
    std::vector<double> words;
    std::vector<double> current;
    int gap = kWordGap;
    int first = -1;
    int last = -1;
    const auto finish = [&] {
        const int columns = first < 0 ? 0 : last - first + 1;
        first = last = -1;
        if (current.empty() || columns < kNarrowestWord) {
            current.clear();
            return;
        }
        std::sort(current.begin(), current.end(), std::greater<>());
        words.push_back(current[std::min<size_t>(2, current.size() - 1)]);
        current.clear();
    };
    for (int x = rect.left(); x <= rect.right(); ++x) {
        bool ink = false;
        for (int y = rect.top(); y <= rect.bottom(); ++y) {
            const double value = contrast(image.pixel(x, y) | 0xff000000u, background);
            if (value >= kInkContrast) {
                ink = true;
                current.push_back(value);
            }
        }
        gap = ink ? 0 : gap + 1;
        if (gap == kWordGap)
            finish();
    }
    finish();
    return words;
}

int inkPixels(const QImage& image, const QRect& rect, QRgb background, double least)
{
    int count = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            count += contrast(image.pixel(x, y) | 0xff000000u, background) >= least;
    return count;
}

QString plain(QString text)
{
    return text.remove(QLatin1Char('&'));
}

/// Checks one grabbed window; collects what falls short.
class LookCheck {
public:
    LookCheck(QWidget* top, const QString& theme, const QString& name)
        : m_top(top), m_name(name), m_shot(top->grab().toImage().convertToFormat(QImage::Format_ARGB32))
    {
        if (const QByteArray dir = qgetenv("PLEXORA_NODE_SHOTS"); !dir.isEmpty())
            m_shot.save(QDir(QString::fromLocal8Bit(dir)).filePath(QStringLiteral("look_%1_%2.png").arg(theme, name)),
                        "PNG", 0);
        checkWidget(top);
        for (QWidget* widget : top->findChildren<QWidget*>())
            if (widget->isVisibleTo(top) && !widget->visibleRegion().isEmpty())
                checkWidget(widget);
    }

    const QImage& shot() const { return m_shot; }
    const QStringList& problems() const { return m_problems; }
    int texts() const { return m_texts; }
    int buttons() const { return m_buttons; }

    /// `rect` in `widget`'s coordinates holds the text `what`.
    void checkText(QWidget* widget, QRect rect, const QString& what)
    {
        rect = QRect(widget->mapTo(m_top, rect.topLeft()), rect.size()) & visibleRect(widget) & m_shot.rect();
        if (rect.width() < 3 || rect.height() < 3)
            return;
        ++m_texts;
        const QRgb background = localBackground(m_shot, rect);
        const std::vector<double> words = wordContrasts(m_shot, rect, background);
        if (words.empty() && inkPixels(m_shot, rect, background, kInkContrast) == 0) {
            m_problems << QStringLiteral("%1: '%2' does not stand out from its background").arg(m_name, what);
            return;
        }
        if (words.empty())
            return;
        const double weakest = *std::min_element(words.begin(), words.end());
        if (weakest < kTextContrast)
            m_problems << QStringLiteral("%1: '%2' %3:1 on %4").arg(m_name, what).arg(weakest, 0, 'f', 2)
                              .arg(QColor(background).name());
    }

private:
    QRect visibleRect(QWidget* widget) const
    {
        const QRect shown = widget->visibleRegion().boundingRect();
        return QRect(widget->mapTo(m_top, shown.topLeft()), shown.size());
    }

    void checkWidget(QWidget* widget)
    {
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            if (!label->text().isEmpty())
                checkText(label, label->contentsRect(), label->text().left(40));
        } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            checkButton(button);
        } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
            QStyleOptionComboBox option;
            option.initFrom(combo);
            option.editable = combo->isEditable();
            QRect field = combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
            if (!combo->itemIcon(combo->currentIndex()).isNull())
                field.setLeft(field.left() + combo->iconSize().width() + 4);
            if (!combo->currentText().isEmpty())
                checkText(combo, field, combo->currentText());
        } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
            const QString text = edit->text().isEmpty() ? edit->placeholderText() : edit->text();
            if (!text.isEmpty()) {
                const QRect inner = edit->rect().adjusted(4, 3, -4, -3);
                checkText(edit, inner.adjusted(0, 0, -std::max(0, inner.width() - edit->fontMetrics().horizontalAdvance(text) - 12), 0),
                          text);
            }
        } else if (auto* header = qobject_cast<QHeaderView*>(widget)) {
            checkHeader(header);
        } else if (auto* tabs = qobject_cast<QTabBar*>(widget)) {
            for (int i = 0; i < tabs->count(); ++i)
                checkText(tabs, tabs->tabRect(i).adjusted(4, 3, -4, -4), tabs->tabText(i));
        } else if (auto* view = qobject_cast<QAbstractItemView*>(widget)) {
            checkItems(view);
        }
    }

    void checkButton(QAbstractButton* button)
    {
        ++m_buttons;
        QRect contents = button->rect().adjusted(3, 3, -3, -3);
        if (qobject_cast<QCheckBox*>(button)) {
            QStyleOptionButton option;
            option.initFrom(button);
            option.text = button->text();
            contents = button->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, button);
            // The box itself stands out from the background around it (3:1 for a control).
            const QRect box = button->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, button);
            const QRect boxShown(button->mapTo(m_top, box.topLeft()), box.size());
            const QRect around(button->mapTo(m_top, box.topLeft() - QPoint(3, 3)), box.size() + QSize(6, 6));
            if (inkPixels(m_shot, boxShown & m_shot.rect(), localBackground(m_shot, around & m_shot.rect()), 3.0) < 8)
                m_problems << QStringLiteral("%1: the box of '%2' does not stand out").arg(m_name, button->text());
        }
        const QRect shown = QRect(button->mapTo(m_top, contents.topLeft()), contents.size()) & visibleRect(button);
        if (shown.isEmpty())
            return;
        // The button's face, or for a small icon button what lies around it.
        const QRect around = button->rect().adjusted(-2, -2, 2, 2);
        const QRgb background =
            localBackground(m_shot, QRect(button->mapTo(m_top, around.topLeft()), around.size()) & m_shot.rect());
        // Something is drawn: at least a small glyph's worth of pixels that stand out.
        const double least = button->isEnabled() ? 3.0 : kInkContrast;
        if (inkPixels(m_shot, shown, background, least) < 12) {
            m_problems << QStringLiteral("%1: button '%2' (%3) shows neither a label nor an icon")
                              .arg(m_name, button->text(), button->objectName());
            return;
        }
        const QString text = plain(button->text());
        if (text.isEmpty() || !button->isEnabled())
            return;
        if (!button->icon().isNull()) {
            // The text sits right of the icon; the two are centred together in a push button.
            const int iconRoom = button->iconSize().width() + 4;
            const int textWidth = button->fontMetrics().horizontalAdvance(text);
            const int left = qobject_cast<QPushButton*>(button)
                                 ? contents.center().x() - (iconRoom + textWidth) / 2 + iconRoom - 1
                                 : contents.left() + iconRoom;
            contents.setLeft(std::max(contents.left(), left));
        }
        checkText(button, contents, text);
    }

    void checkHeader(QHeaderView* header)
    {
        for (int section = 0; section < header->count(); ++section) {
            if (header->isSectionHidden(section))
                continue;
            QRect rect(header->sectionViewportPosition(section), 0, header->sectionSize(section), header->height());
            rect.adjust(4, 3, -4, -3);
            if (header->isSortIndicatorShown() && header->sortIndicatorSection() == section)
                rect.setRight(rect.right() - 16);
            checkText(header->viewport(), rect, header->model()->headerData(section, Qt::Horizontal).toString());
        }
    }

    void checkItems(QAbstractItemView* view)
    {
        QAbstractItemModel* model = view->model();
        if (!model)
            return;
        const QModelIndex root = view->rootIndex();
        const int iconWidth = view->iconSize().isValid() ? view->iconSize().width()
                                                         : view->style()->pixelMetric(QStyle::PM_SmallIconSize);
        for (int row = 0; row < model->rowCount(root); ++row) {
            for (int column = 0; column < model->columnCount(root); ++column) {
                const QModelIndex index = model->index(row, column, root);
                const QString text = index.data(Qt::DisplayRole).toString();
                QRect rect = view->visualRect(index) & view->viewport()->rect();
                if (text.isEmpty() || rect.height() < 6)
                    continue;
                if (!index.data(Qt::DecorationRole).isNull())
                    rect.setLeft(rect.left() + iconWidth + 6);
                checkText(view->viewport(), rect.adjusted(1, 1, -1, -1), text.left(40));
            }
        }
    }

    QWidget* m_top;
    QString m_name;
    QImage m_shot;
    QStringList m_problems;
    int m_texts = 0;
    int m_buttons = 0;
};

/// Runs `whenOpen` on the first modal or popup window of class T once it is shown, from inside
/// the nested event loop that shows it (so, as in the product, without the Python lock).
template <typename T>
void whenShown(std::function<void(T*)> whenOpen)
{
    auto* poll = new QTimer;
    auto* clock = new QElapsedTimer;
    clock->start();
    QObject::connect(poll, &QTimer::timeout, [poll, clock, whenOpen] {
        QWidget* open = QApplication::activePopupWidget() ? QApplication::activePopupWidget()
                                                           : QApplication::activeModalWidget();
        auto* found = qobject_cast<T*>(open);
        if (!found && clock->elapsed() < 5000)
            return;
        poll->stop();
        poll->deleteLater();
        delete clock;
        if (found)
            whenOpen(found);
    });
    poll->start(30);
}

/// Processes events for a while from inside a nested loop (the lock is not held there).
void settle(int ms = 100)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

class DialogLookTest : public HostWindowTest {
protected:
    void SetUp() override
    {
        HostWindowTest::SetUp();
        window->show();
        // A folder the file dialogs open on, with entries for each column to show.
        QDir(home->path()).mkpath(QStringLiteral("sessions"));
        QFile session(home->filePath(QStringLiteral("sessions/threshold pipeline.json")));
        session.open(QIODevice::WriteOnly);
        session.write(QByteArray(22 * 1024 + 300, ' '));
        QFile script(home->filePath(QStringLiteral("sessions/exported_graph.py")));
        script.open(QIODevice::WriteOnly);
        script.write("print('hello')\n");
    }

    void expectReadable(QWidget* top, const QString& name)
    {
        const LookCheck check(top, theme, name);
        EXPECT_GT(check.texts(), 0) << name.toStdString();
        EXPECT_TRUE(check.problems().isEmpty()) << check.problems().join(QLatin1Char('\n')).toStdString();
        ++windowsChecked;
    }

    void checkFileDialog(const QString& command, const QString& name)
    {
        bool opened = false;
        whenShown<QFileDialog>([&](QFileDialog* dialog) {
            opened = true;
            dialog->setDirectory(home->filePath(QStringLiteral("sessions")));
            auto* list = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
            QElapsedTimer clock;
            clock.start();
            while (list && list->model()->rowCount(list->rootIndex()) < 1 && clock.elapsed() < 3000)
                settle(30);
            settle();
            ASSERT_NE(list, nullptr);
            EXPECT_GE(list->model()->rowCount(list->rootIndex()), 1) << name.toStdString() << ": the file of its type";
            expectReadable(dialog, name);
            QHeaderView* header = list->header();
            for (int row = 0; row < list->model()->rowCount(list->rootIndex()); ++row) {
                for (int column = 0; column < header->count(); ++column) {
                    const QModelIndex index = list->model()->index(row, column, list->rootIndex());
                    const QString text = index.data().toString();
                    const int icon = column == 0 ? list->iconSize().width() + 8 : 0;
                    if (!header->isSectionHidden(column)) {
                        EXPECT_LE(list->fontMetrics().horizontalAdvance(text) + icon + 8, header->sectionSize(column))
                            << name.toStdString() << ": '" << text.toStdString() << "' is cut";
                    }
                }
            }
            dialog->reject();
        });
        window->runHotkeyFunction(command);
        EXPECT_TRUE(opened) << command.toStdString() << " opens no file dialog";
    }

    QString theme;
    int windowsChecked = 0;
};

TEST_F(DialogLookTest, EveryDialogAndSmallWindowIsReadableInBothThemes)
{
    nodegraph::BaseNode* node = window->graph()->create_node(QStringLiteral("basic.variable.VAR"), {}, true, QPointF(0, 0));
    ASSERT_NE(node, nullptr);
    for (const char* name : {"dark", "light"}) {
        theme = QString::fromLatin1(name);
        SCOPED_TRACE(name);
        setTheme(theme);
        windowsChecked = 0;

        // Manage Packages, then the details box of its first package.
        bool detailsShown = false;
        whenShown<QDialog>([&](QDialog* dialog) {
            settle();
            ASSERT_EQ(dialog->windowTitle(), QStringLiteral("Manage Auto-Wrapper Packages"));
            // One package switched on: the summary marks the change.
            const QList<QCheckBox*> boxes = dialog->findChildren<QCheckBox*>();
            ASSERT_FALSE(boxes.isEmpty());
            boxes.front()->click();
            settle();
            const QList<QLabel*> labels = dialog->findChildren<QLabel*>();
            EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [](QLabel* label) {
                return label->isVisible() && label->text().startsWith(QStringLiteral("Total packages"))
                       && label->text().contains(QStringLiteral("Unsaved changes"));
            }));
            expectReadable(dialog, QStringLiteral("manage_packages"));
            QPushButton* details = nullptr;
            for (QPushButton* button : dialog->findChildren<QPushButton*>())
                if (!details && button->text() == QStringLiteral("\u2139"))
                    details = button;
            ASSERT_NE(details, nullptr);
            whenShown<QMessageBox>([&](QMessageBox* box) {
                settle();
                detailsShown = true;
                expectReadable(box, QStringLiteral("package_details"));
                // Each field name stands apart from its value.
                auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
                ASSERT_NE(label, nullptr);
                QTextDocument document;
                document.setDefaultFont(label->font());
                document.setHtml(label->text());
                QFont bold = label->font();
                bold.setBold(true);
                const int nameWidth = QFontMetrics(bold).horizontalAdvance(QStringLiteral("exclude_patterns:"));
                QTextCursor cursor = document.find(QStringLiteral("exclude_patterns:"));
                ASSERT_FALSE(cursor.isNull());
                const QRectF name = document.documentLayout()->blockBoundingRect(cursor.block());
                cursor.movePosition(QTextCursor::NextBlock);
                const QRectF value = document.documentLayout()->blockBoundingRect(cursor.block());
                EXPECT_GE(value.left() - name.left(), nameWidth + 8) << "the value keeps its distance from its field name";
                box->accept();
            });
            details->click();
            dialog->reject();
        });
        window->onManagePackages();
        EXPECT_TRUE(detailsShown);

        // With nothing unsaved, Open goes straight to its file dialog (else it asks about the changes first).
        window->graph()->undo_stack()->setClean();
        checkFileDialog(QStringLiteral("open_session"), QStringLiteral("open_session"));
        checkFileDialog(QStringLiteral("save_session_as"), QStringLiteral("save_session"));
        checkFileDialog(QStringLiteral("export_graph_to_code"), QStringLiteral("export_code"));
        checkFileDialog(QStringLiteral("import_code_to_graph"), QStringLiteral("import_code"));

        // The Properties panel torn off as a window of its own.
        window->graph()->node_double_clicked.send(node);
        pump(50);
        QDockWidget* dock = window->propertiesDock();
        dock->setFloating(true);
        dock->resize(420, 360);
        pump(50);
        expectReadable(dock, QStringLiteral("floating_properties"));
        dock->setFloating(false);
        dock->hide();

        window->runHotkeyFunction(QStringLiteral("show_undo_view"));
        pump(50);
        QUndoView* history = window->graph()->undo_view();
        ASSERT_TRUE(history->isVisible());
        expectReadable(history, QStringLiteral("undo_history"));
        history->hide();

        // The node search popup narrowed to a few results: no empty room below them.
        bool searched = false;
        whenShown<QDialog>([&](QDialog* popup) {
            auto* line = popup->findChild<QLineEdit*>();
            auto* list = popup->findChild<QListWidget*>();
            ASSERT_NE(line, nullptr);
            ASSERT_NE(list, nullptr);
            settle();
            const int before = list->count();
            QTest::keyClicks(line, QStringLiteral("collector"));
            settle(400); // the clear button fades in
            searched = true;
            ASSERT_TRUE(list->isVisible());
            EXPECT_LT(list->count(), before);
            expectReadable(popup, QStringLiteral("node_search"));
            EXPECT_LE(popup->height(), list->geometry().bottom() + 2) << "nothing is drawn below the results";
            popup->reject();
        });
        window->runHotkeyFunction(QStringLiteral("add_node"));
        EXPECT_TRUE(searched);
        EXPECT_EQ(windowsChecked, 9);
    }
}

} // namespace
} // namespace window_test
