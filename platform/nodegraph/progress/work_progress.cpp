#include "nodegraph/progress/work_progress.hpp"

#include "nodegraph/progress/graph_work.hpp"
#include "nodegraph/progress/progress_report.hpp"

#include "common/gil.hpp"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QWidget>

#include <algorithm>

namespace nodegraph {

namespace {

int g_alive = 0;

} // namespace

WorkProgress* WorkProgress::s_current = nullptr;

/// The bar: a small frame over the bottom of the widget the work shows on, with the count.
class WorkProgressBar : public QFrame {
public:
    explicit WorkProgressBar(QWidget* over)
        : QFrame(over->window())
        , m_over(over)
    {
        setObjectName(QStringLiteral("workProgress"));
        setFrameShape(QFrame::StyledPanel);
        setAutoFillBackground(true);
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(10, 6, 10, 6);
        m_label = new QLabel(this);
        m_bar = new QProgressBar(this);
        m_bar->setTextVisible(false);
        m_bar->setFixedWidth(220);
        layout->addWidget(m_label);
        layout->addWidget(m_bar);
    }

    /// `widest`: the longest text this work will show, which the label keeps room for, so that
    /// the bar stays put as the count grows.
    void show(const QString& text, const QString& widest, int done, int total)
    {
        m_label->setText(text);
        m_label->setMinimumWidth(m_label->fontMetrics().horizontalAdvance(widest));
        if (total <= 0) {
            // Not known yet: a busy bar.
            m_bar->setRange(0, 0);
        } else {
            m_bar->setRange(0, total);
            m_bar->setValue(std::clamp(done, 0, total));
        }
        adjustSize();
        // Laid out now: the layout would otherwise wait for an event, and no event runs until
        // the work ends.
        layout()->activate();
        if (m_over) {
            // Centred near the bottom of the widget the work is about.
            const QPoint corner = m_over->mapTo(window(), QPoint(0, 0));
            const int x = corner.x() + (m_over->width() - width()) / 2;
            const int y = corner.y() + m_over->height() - height() - 16;
            move(std::max(0, x), std::max(0, y));
        }
        if (isHidden()) {
            QFrame::show();
            raise();
        }
    }

private:
    QPointer<QWidget> m_over;
    QLabel* m_label = nullptr;
    QProgressBar* m_bar = nullptr;
};

WorkProgress::WorkProgress(QWidget* over, const QString& what, int total, const QString& unit)
    : m_over(over)
    , m_what(what)
    , m_unit(unit)
    , m_total(total)
    , m_quiet(g_alive > 0)
{
    ++g_alive;
    if (!m_quiet) {
        s_current = this;
        progress::setHook(&WorkProgress::keepAlive);
    }
    m_clock.start();
}

WorkProgress::~WorkProgress()
{
    --g_alive;
    if (s_current == this) {
        s_current = nullptr;
        progress::setHook(nullptr);
    }
    delete m_bar;
}

void WorkProgress::keepAlive()
{
    if (s_current)
        s_current->update();
}

bool WorkProgress::running()
{
    return g_alive > 0;
}

bool WorkProgress::shown() const
{
    return m_bar && m_bar->isVisible();
}

void WorkProgress::advance(int count)
{
    m_done += count;
    update();
}

void WorkProgress::setDone(int done)
{
    m_done = done;
    update();
}

void WorkProgress::setTotal(int total)
{
    m_total = total;
    update();
}

void WorkProgress::update()
{
    if (m_quiet || !m_over || m_clock.elapsed() < m_nextPaintMs)
        return;
    QWidget* window = m_over->window();
    if (!window->isVisible())
        return;
    if (!m_bar)
        m_bar = new WorkProgressBar(m_over);
    const QLocale locale;
    const auto text = [&](int done) {
        return m_total <= 0 ? m_what
                            : QStringLiteral("%1: %2 of %3 %4")
                                  .arg(m_what, locale.toString(done), locale.toString(m_total), m_unit);
    };
    m_bar->show(text(std::min(m_done, m_total)), text(m_total), m_done, m_total);
    // Painted now, without running the event loop: nothing else may run in the middle of the
    // work. Each part of the window is repainted in turn (a top-level repaint is not painted at
    // once on every platform). Code that paints may take the Python lock; other threads may
    // have it meanwhile.
    plexora::withGilReleased([window] {
        for (QWidget* part : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (part->isVisible() && !part->isWindow())
                part->repaint();
        }
    });
    // Long work on the graph answers the window manager meanwhile (nothing else reaches it).
    GraphWork::answerWindowSystem();
    m_nextPaintMs = m_clock.elapsed() + kRepaintEveryMs;
}

} // namespace nodegraph
