// The working window's behaviour. Key preview is an application event filter that looks at key
// presses delivered to the focused control of this window, before the control sees them.
#include "forms/base/C_Form5.h"

#include "controls/EscShortcut.h"
#include "controls/GridTableView.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTextEdit>
#include <QToolButton>

namespace {

enum class EnterRule { NextControl, NextColumn, Keep };

bool insideGridSuiteView(const QWidget* focused) {
    // The grid suite's table view keeps Enter for itself; the focus sits on the grid inside it.
    for (const QWidget* w = focused; w && !w->isWindow(); w = w->parentWidget())
        if (qobject_cast<const qelta::controls::GridTableView*>(w))
            return true;
    return false;
}

EnterRule enterRuleFor(const QWidget* focused) {
    if (qobject_cast<const QPlainTextEdit*>(focused) || qobject_cast<const QTextEdit*>(focused))
        return EnterRule::Keep; // a memo starts a new line
    if (insideGridSuiteView(focused))
        return EnterRule::Keep;
    if (qobject_cast<const QTableView*>(focused))
        return EnterRule::NextColumn;
    return EnterRule::NextControl;
}

// Moves a data grid's current cell one column to the right, from the last back to the first.
void advanceColumn(QAbstractItemView* grid) {
    const QAbstractItemModel* model = grid->model();
    if (!model || model->columnCount() == 0)
        return;
    QModelIndex current = grid->currentIndex();
    const int row = current.isValid() ? current.row() : 0;
    const int column = current.isValid() ? (current.column() + 1) % model->columnCount() : 0;
    grid->setCurrentIndex(model->index(row, column));
}

bool isEnter(const QKeyEvent* event) {
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

} // namespace

TF_Single_Form5::TF_Single_Form5(QWidget* owner)
    : TF_Global_Form5(owner) {
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    resize(398, 210);
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, Qt::black);
    setPalette(pal);

    B_Sair = qelta::forms::navySpeedButton(ToolBar1, QStringLiteral("&Sair"),
                                           QStringLiteral("Fechar a tela"));
    B_Sair->setObjectName(QStringLiteral("B_Sair"));
    Panel_ToolBar->add(B_Sair);
    connect(B_Sair, &QToolButton::clicked, this, [this] { guarded([this] { B_SairClick(); }); });

    PopupMenu3 = new QMenu(this);
    Sair1 = PopupMenu3->addAction(QStringLiteral("&Sair"));
    Sair1->setShortcut(QKeySequence(Qt::Key_Escape));
    qelta::controls::givesEscToOpenLists(Sair1); // a derived form's lists keep their Esc
    addAction(Sair1); // the menu's shortcut works anywhere in the window
    connect(Sair1, &QAction::triggered, this, [this] { guarded([this] { Sair1Click(); }); });
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu3->popup(mapToGlobal(at)); });

    qApp->installEventFilter(this);
    FormCreate();
}

TF_Single_Form5::~TF_Single_Form5() {
    FormDestroy();
}

void TF_Single_Form5::FormCreate() {
    qelta::module::Application::processMessages();
}

void TF_Single_Form5::FormDestroy() {
    qApp->removeEventFilter(this);
}

void TF_Single_Form5::FormShow() {}

void TF_Single_Form5::showEvent(QShowEvent* event) {
    TF_Global_Form5::showEvent(event);
    if (!event->spontaneous())
        guarded([this] { FormShow(); });
}

void TF_Single_Form5::B_SairClick() {
    close();
}

void TF_Single_Form5::Sair1Click() {
    B_Sair->click();
}

bool TF_Single_Form5::eventFilter(QObject* watched, QEvent* event) {
    // Only the first delivery, to the focused control: a key the control ignores travels on to
    // its parents and must not be handled twice.
    if (event->type() == QEvent::KeyPress && watched == QApplication::focusWidget()) {
        auto* focused = static_cast<QWidget*>(watched);
        if (focused->window() == this) {
            auto* key = static_cast<QKeyEvent*>(event);
            key->setAccepted(false);
            guarded([&] { FormKeyPress(focused, key); });
            return key->isAccepted();
        }
    }
    return TF_Global_Form5::eventFilter(watched, event);
}

void TF_Single_Form5::FormKeyPress(QWidget* focused, QKeyEvent* event) {
    if (!isEnter(event) || event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
        return;
    switch (enterRuleFor(focused)) {
    case EnterRule::NextControl:
        event->accept(); // swallowed: the control never sees it
        focusNextChild();
        break;
    case EnterRule::NextColumn:
        advanceColumn(static_cast<QAbstractItemView*>(focused));
        break;
    case EnterRule::Keep:
        break;
    }
}
