// The white tool-bar strip across the top of the module's working windows, and the flat navy
// speed buttons that sit in it. A window builds one strip, puts it at the top of its layout and
// adds its buttons in order; the strip keeps the designed geometry: a 5-pixel white spacer, the
// 30-pixel tool bar and a bottom line under it, 37 pixels in all.
#pragma once

#include <QFrame>
#include <QSize>

class QHBoxLayout;
class QToolButton;

namespace qelta::forms {

class ToolBarStrip : public QFrame {
    Q_OBJECT
public:
    static constexpr int Height = 37;

    explicit ToolBarStrip(QWidget* parent);

    // Appends an item (button, divider, panel) after the items already in the tool bar.
    void add(QWidget* item);

    // Components, named as the windows' definitions name them. The strip itself is Panel_ToolBar.
    QFrame* Panel_TopToolBar;
    QWidget* ToolBar1;
    QFrame* Panel_Separator_1; // the tool bar's first item, a 1-pixel white gap
    QFrame* Bevel_Panel;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QHBoxLayout* items_;
};

// A flat speed button of the tool bar: bold navy caption, no picture, never takes the focus,
// hint shown on hover.
QToolButton* navySpeedButton(QWidget* parent, const QString& caption, const QString& hint,
                             QSize size = QSize(65, 26));

// The thin sunken divider between groups of tool-bar buttons.
QFrame* toolBarDivider(QWidget* parent);

// Paints a widget's background in one colour (the strip's panels are white).
void fillBackground(QWidget* widget, const QColor& colour);

inline const QColor Navy(0, 0, 128);

} // namespace qelta::forms
