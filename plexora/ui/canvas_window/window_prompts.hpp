#pragma once
// The window's modal boxes. They run with the GIL released while open.

#include <QString>

class QWidget;

namespace plexora::ui::window_prompts {

void information(QWidget* parent, const QString& title, const QString& text);
void warning(QWidget* parent, const QString& title, const QString& text);
void critical(QWidget* parent, const QString& title, const QString& text);
/// True for Yes; `defaultYes` preselects Yes.
bool askYesNo(QWidget* parent, const QString& title, const QString& text, bool defaultYes);

} // namespace plexora::ui::window_prompts
