#pragma once
// ButtonsNodeWidget: a node widget whose inner widget is a button, or holds buttons (a node's
// switch, its optional parameters toggle, its Run and AutoRun panel, a row of buttons). Its size
// follows from its label and the buttons' texts, so identical ones on nodes of one type are
// measured once and embedded when first drawn; its buttons show what their node keeps and are
// made from it, so they may be given back when out of view and made again (widget_life.hpp).

#include "nodegraph/widgets/node_base_widget.hpp"

#include <QString>
#include <QStringList>

#include <functional>

namespace nodegraph {

class ButtonsNodeWidget : public NodeBaseWidget {
public:
    using NodeBaseWidget::NodeBaseWidget;
    QString sizeKey() const override;

    /// Leaves making a single push button showing `text` (`build`, which puts it into the frame)
    /// until the frame is first needed, when the widget's embedding is deferred; builds now
    /// otherwise. The size key is known meanwhile.
    void buildButtonLater(const QString& text, std::function<void()> build);
    /// The same for buttons whose texts follow a state held elsewhere: `texts` gives them as
    /// they would be made now, in the order the made widget holds them.
    void buildButtonsLater(std::function<QStringList()> texts, std::function<void()> build);

protected:
    /// The buttons show what their node keeps and are made from it: nothing to keep here.
    bool givesWidgetsBack() const override { return true; }

private:
    /// The texts of the buttons left for later.
    std::function<QStringList()> m_plannedTexts;
};

} // namespace nodegraph
