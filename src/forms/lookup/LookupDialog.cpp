// The lookup dialogs' shared parts. The modal loop is our own rather than QDialog::exec, since a
// dialog may end in its opening (a search there that leaves one row accepts it) and must then
// return at once, never shown, instead of waiting in a loop that nothing ends. The opening runs
// before the window is shown, not from its show event: a dialog that hides itself inside its show
// event is still mapped by the show that follows, and on X that window stays on screen, invisible,
// holding the keyboard and the application modality over the caller's window.
#include "forms/lookup/LookupDialog.h"

#include "controls/DataGrid.h"
#include "controls/EscShortcut.h"
#include "core/Errors.h"

#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

// The order matters beyond display: selectOperator takes a 1-based position, so in a ComboBox2
// filled with this list a default of 3 selects "Contendo". Moving an entry changes what such a
// default selects.
QStringList lookupOperators() {
    return {QStringLiteral("Iniciado"), QStringLiteral("Finalizado"), QStringLiteral("Contendo"),
            QStringLiteral("="),        QStringLiteral("<"),          QStringLiteral("<="),
            QStringLiteral(">"),        QStringLiteral(">="),         QStringLiteral("<>")};
}

// Creates no controls. The derived dialog calls the build functions it needs, and until then the
// pointers to buttons, menus and search controls stay null. The font is set here because
// buildSearchControls derives the radio buttons' small font from it.
LookupDialog::LookupDialog(QWidget* owner)
    : QDialog(owner)
    , Query(QStringLiteral("Data_Base")) {
    setWindowTitle(QStringLiteral("Pesquisa "));
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
}

// Accepting makes QDialog emit finished, which is what ends the wait in execModal. This also holds
// while FormShow is still running.
void LookupDialog::B_OKClick() {
    accept();
}

void LookupDialog::B_CancelaClick() {
    reject();
}

void LookupDialog::OK1Click() {
    B_OKClick();
}

void LookupDialog::Cancela1Click() {
    B_CancelaClick();
}

// The finished signal drives the whole call: it sets a flag and quits the local loop. The flag is
// needed because quitting a loop that has not started has no effect, so a later exec would wait
// forever.
int LookupDialog::execModal() {
    QWidget* main = qelta::module::Application::instance().mainWindow();
    if (parentWidget() != main)
        setParent(main, windowFlags());
    // The window flags are passed on because setParent without them would turn the dialog into a
    // plain child widget inside the main window.
    setWindowModality(Qt::ApplicationModal);
    // A dialog object can serve several calls, so the result of the previous one is cleared. A
    // loop that ends without accept or reject then counts as a rejection.
    setResult(Rejected);
    bool finished = false;
    QEventLoop loop;
    // Connected before FormShow runs, since an accept during the opening would otherwise go
    // unnoticed.
    const auto connection = connect(this, &QDialog::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    // The operator sees nothing of a call its opening ends: the field fills, no window flashes.
    guarded([this] { FormShow(); });
    if (!finished)
        show();
    if (!finished)
        loop.exec(QEventLoop::DialogExec);
    // The handler refers to local variables of this call, so the connection ends with the call.
    disconnect(connection);
    return result();
}

qelta::Variant LookupDialog::execAndRead(const std::function<qelta::Variant()>& read) {
    qelta::Variant result = qelta::Variant::null();
    // The dialog can be accepted while the query is not open; there is no row to read then, and
    // the result stays Null.
    if (execModal() == Accepted && Query.active()) {
        try {
            result = read();
        } catch (...) {
            // Closed before the error travels on, so that the next call does not start with this
            // call's query still open.
            Query.close();
            throw;
        }
    }
    // Closing comes after the read, because `read` takes its value from the open query's current
    // row.
    Query.close();
    return result;
}

void LookupDialog::onClicked(QAbstractButton* button, std::function<void()> handler) {
    connect(button, &QAbstractButton::clicked, this,
            [this, handler = std::move(handler)] { guarded(handler); });
}

QWidget* LookupDialog::buildPlainToolBar() {
    auto* toolBar = new QWidget(this);
    toolBar->setFixedHeight(30);
    B_OK = speedButton(toolBar, QStringLiteral("&OK"));
    B_Cancela = speedButton(toolBar, QStringLiteral("&Cancela"));
    auto* bar = new QHBoxLayout(toolBar);
    bar->setContentsMargins(2, 2, 2, 2);
    bar->setSpacing(0);
    bar->addWidget(B_OK);
    bar->addWidget(B_Cancela);
    bar->addStretch(1);
    return toolBar;
}

// Only the inner bar gets a layout here. The bar is not placed inside the panel, nor the panel in
// the window.
LookupDialog::WordToolBar LookupDialog::buildWordToolBar() {
    WordToolBar tools{};
    tools.panel = new QFrame(this);
    tools.panel->setFixedHeight(37);
    // A child widget does not paint its palette's window colour by itself; without this the white
    // set below would not show.
    tools.panel->setAutoFillBackground(true);
    QPalette white = tools.panel->palette();
    white.setColor(QPalette::Window, Qt::white);
    tools.panel->setPalette(white);
    tools.bar = new QWidget(tools.panel);
    B_OK = speedButton(tools.bar, QStringLiteral("&OK"));
    QFont bold = B_OK->font();
    bold.setBold(true);
    B_OK->setFont(bold);
    QPalette navy = B_OK->palette();
    navy.setColor(QPalette::ButtonText, QColor(0, 0, 128));
    B_OK->setPalette(navy);
    B_Cancela = speedButton(tools.bar, QStringLiteral("&Cancela"));
    auto* divider = new QFrame(tools.bar);
    divider->setFrameStyle(QFrame::VLine | QFrame::Sunken);
    divider->setFixedSize(8, 26);
    tools.localiza = speedButton(tools.bar, QStringLiteral("&Localizar"));
    tools.localiza->setToolTip(QStringLiteral("Localiza um registro"));
    tools.localiza->setEnabled(false);
    auto* bar = new QHBoxLayout(tools.bar);
    bar->setContentsMargins(2, 2, 2, 2);
    bar->setSpacing(0);
    for (QWidget* w : std::initializer_list<QWidget*>{B_OK, B_Cancela, divider, tools.localiza})
        bar->addWidget(w);
    bar->addStretch(1);
    return tools;
}

// The button is placed by coordinates, so `panel` should not have a layout that manages it.
QToolButton* LookupDialog::searchButton(QWidget* panel, int width, const QPoint& at) {
    QToolButton* b = speedButton(panel, QStringLiteral("&Pesquisar"), width);
    b->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    // speedButton sets text only, which would hide the icon.
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->move(at);
    return b;
}

qelta::controls::DataGrid* LookupDialog::buildQueryGrid(std::function<void()> doubleClick,
                                                        std::function<void(int)> titleClick) {
    auto* grid = new qelta::controls::DataGrid(this);
    grid->setObjectName(QStringLiteral("DBGrid1"));
    grid->setQuery(&Query);
    grid->setColumnsFitContents(true);
    connect(grid, &QAbstractItemView::doubleClicked, this,
            [this, doubleClick = std::move(doubleClick)] { guarded(doubleClick); });
    connect(grid, &qelta::controls::DataGrid::titleClick, this,
            [this, titleClick = std::move(titleClick)](int column) {
                guarded([&titleClick, column] { titleClick(column); });
            });
    return grid;
}

// Subtracts the window's half size from the middle of the usable screen area. With an area of 1920
// x 1040 at 0,0 and a window of 506 x 360, the centres are 959,519 and 252,179, so the window
// moves to 707,340. The size must be final before the call.
void LookupDialog::centreOnScreen() {
    if (QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
}

// Installs the window's only layout, so it is called once per dialog, after the parts exist.
void LookupDialog::stackParts(std::initializer_list<QWidget*> parts, QWidget* stretched) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (QWidget* part : parts)
        layout->addWidget(part, part == stretched ? 1 : 0);
}

// attachMenu has to follow for the shortcuts to act across the window, and only after this, since
// it walks the items the menu holds at that moment.
void LookupDialog::buildWindowMenu(const QString& searchCaption, bool separated,
                                   std::function<void()> search) {
    PopupMenu1 = new QMenu(this);
    Pesquisar1 = menuItem(PopupMenu1, searchCaption, QKeySequence(Qt::Key_F3), std::move(search));
    if (separated)
        PopupMenu1->addSeparator();
    OK1 = menuItem(PopupMenu1, QStringLiteral("OK"), QKeySequence(Qt::Key_Return),
                   [this] { OK1Click(); });
    Cancela1 = menuItem(PopupMenu1, QStringLiteral("Cancela"), QKeySequence(Qt::Key_Escape),
                        [this] { Cancela1Click(); });
    qelta::controls::givesEscToOpenLists(Cancela1); // Esc in the open operator list closes it
}

// Enter reaches this item through claimEnter, not through attachMenu, so the controls inside
// `area` must already exist when this is called.
QAction* LookupDialog::buildAreaMenu(QWidget* area, const QString& caption,
                                     std::function<void()> handler) {
    PopupMenu2 = new QMenu(this);
    QAction* item = menuItem(PopupMenu2, caption, QKeySequence(Qt::Key_Return), std::move(handler));
    popsUp(PopupMenu2, area);
    claimEnter(area, item);
    return item;
}

// Disabling the menu item also stops its F3 shortcut; hiding the button and panel alone would
// leave the search reachable by key. Needs the window's menu built first.
void LookupDialog::offerSearch(bool offered, QWidget* button, QWidget* panel) {
    button->setVisible(offered);
    panel->setVisible(offered);
    Pesquisar1->setEnabled(offered);
}

QToolButton* LookupDialog::speedButton(QWidget* parent, const QString& caption, int width) {
    auto* b = new QToolButton(parent);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus); // speed buttons never take the focus
    b->setText(caption);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setFixedSize(width, 26);
    return b;
}

QAction* LookupDialog::menuItem(QMenu* menu, const QString& caption, const QKeySequence& key,
                                std::function<void()> handler) {
    QAction* action = menu->addAction(caption);
    if (key == QKeySequence(Qt::Key_Return))
        action->setShortcuts({key, QKeySequence(Qt::Key_Enter)}); // the keypad's Enter too
    else
        action->setShortcut(key);
    connect(action, &QAction::triggered, this,
            [this, handler = std::move(handler)] { guarded(handler); });
    return action;
}

// For an area smaller than the form, the shortcuts act only while the focus is on the area or a
// control inside it.
void LookupDialog::attachMenu(QMenu* menu, QWidget* area) {
    const Qt::ShortcutContext context =
        area == this ? Qt::WindowShortcut : Qt::WidgetWithChildrenShortcut;
    for (QAction* action : menu->actions()) {
        action->setShortcutContext(context);
        // Qt ties a shortcut's context to the widgets holding the action, so the area must hold it
        // as well as the menu.
        area->addAction(action);
    }
    popsUp(menu, area);
}

void LookupDialog::popsUp(QMenu* menu, QWidget* area) {
    area->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(area, &QWidget::customContextMenuRequested, menu,
            [area, menu](const QPoint& at) { menu->popup(area->mapToGlobal(at)); });
}

// Covers the controls that exist now, at every depth; one added to the widget later is not
// claimed. Claiming a control again replaces its earlier action.
void LookupDialog::claimEnter(QWidget* widget, QAction* action) {
    enterClaims_.insert(widget, action);
    widget->installEventFilter(this);
    for (QWidget* child : widget->findChildren<QWidget*>()) {
        enterClaims_.insert(child, action);
        child->installEventFilter(this);
    }
}

// One key press arrives in two steps. Accepting the ShortcutOverride makes Qt deliver the key as
// an ordinary KeyPress instead of firing a shortcut, and that KeyPress then triggers the claimed
// action.
bool LookupDialog::eventFilter(QObject* watched, QEvent* event) {
    QAction* action = enterClaims_.value(watched);
    if (action &&
        (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)) {
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            key->modifiers() == Qt::NoModifier) {
            if (event->type() == QEvent::ShortcutOverride) {
                event->accept(); // the window's Enter shortcut must not fire
                return false;
            }
            action->trigger();
            // Consumed here, so the control does not also act on the key.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void LookupDialog::buildSearchControls(QWidget* parent, const QStringList& operators) {
    ComboBox1 = new QComboBox(parent);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setEditable(false);
    ComboBox2 = new QComboBox(parent);
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    ComboBox2->addItems(operators);
    Word_Search = new QLineEdit(parent);
    Word_Search->setObjectName(QStringLiteral("Word_Search"));
    QFont small = font();
    small.setPointSize(7);
    small.setBold(true);
    RadioMaiuscula = new QRadioButton(QStringLiteral("&Maiúsculas"), parent);
    RadioMinuscula = new QRadioButton(QStringLiteral("Mi&núsculas"), parent);
    RadioIdentico = new QRadioButton(QStringLiteral("&Idêntico"), parent);
    for (QRadioButton* r : {RadioMaiuscula, RadioMinuscula, RadioIdentico})
        r->setFont(small);
    // The three buttons share a parent, so Qt keeps them exclusive and checking one unchecks the
    // others.
    RadioMaiuscula->setChecked(true);
}

lookup::CaseMode LookupDialog::caseMode() const {
    if (RadioMaiuscula->isChecked())
        return lookup::CaseMode::Upper;
    if (RadioMinuscula->isChecked())
        return lookup::CaseMode::Lower;
    return lookup::CaseMode::Identical;
}

QString LookupDialog::searchCondition() const {
    return lookup::conditionLine(ComboBox1->currentText(), ComboBox2->currentText(),
                                 Word_Search->text(), caseMode());
}

// The position counts from 1: with five fields, 2 selects the second entry, while 0 or 6 selects
// none. Field names come from the query, so it must be able to supply them by then.
void LookupDialog::fillColumnList(qelta::db::Query& query, int defaultField) {
    ComboBox1->clear();
    ComboBox1->addItems(query.fieldNames());
    ComboBox1->setCurrentIndex(
        defaultField >= 1 && defaultField <= ComboBox1->count() ? defaultField - 1 : -1);
}

// Belongs after fillColumnList, whose default position still counts the ROWID column. Searching
// from the end and returning at the first match removes one entry at most.
void LookupDialog::dropRowidEntry() {
    for (int i = ComboBox1->count() - 1; i >= 0; --i) {
        if (ComboBox1->itemText(i).toUpper() == QLatin1String("ROWID")) {
            // Noted before the removal, because the combo box moves its selection to a neighbour
            // when the current entry goes. The operator would then search by a column nobody
            // chose.
            const bool wasSelected = ComboBox1->currentIndex() == i;
            ComboBox1->removeItem(i);
            if (wasSelected)
                ComboBox1->setCurrentIndex(-1);
            return;
        }
    }
}

// A position outside the list leaves no operator selected, and the condition is then built with an
// empty operator text.
void LookupDialog::selectOperator(int defaultOperator) {
    ComboBox2->setCurrentIndex(
        defaultOperator >= 1 && defaultOperator <= ComboBox2->count() ? defaultOperator - 1 : -1);
}

// The changed lines are stored back in the query, so a title click afterwards reorders the
// searched SQL and not the caller's original text.
void LookupDialog::searchQuery(qelta::db::Query& query) {
    WaitCursor hourglass;
    QStringList lines = query.sql();
    lookup::insertCondition(lines, searchCondition());
    query.setSql(lines);
    query.open();
}

void LookupDialog::orderQuery(qelta::db::Query& query, const QString& field) {
    WaitCursor hourglass;
    QStringList lines = query.sql();
    lookup::replaceOrdering(lines, field);
    query.setSql(lines);
    query.open();
}

// Stepping once past the first row tells the cases apart. With one row, next reaches the end and
// `accept` runs; with two, it lands on the second row, so the cursor returns to the first and
// Abort is thrown. An empty result returns normally. Code placed after this call is therefore
// skipped when several rows remain.
void LookupDialog::singleRowRule(qelta::db::Query& query, const std::function<void()>& accept) {
    if (query.isEmpty())
        return;
    query.first();
    query.next();
    if (!query.eof()) {
        query.first();
        throw qelta::Abort(); // two or more rows: the action that searched ends here
    }
    accept();
}

// Qt stacks override cursors, so nested uses work as long as each is matched by one restore in the
// destructor.
WaitCursor::WaitCursor() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

WaitCursor::~WaitCursor() {
    QApplication::restoreOverrideCursor();
}
