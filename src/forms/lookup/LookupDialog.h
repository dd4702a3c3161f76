// LookupDialog: what the module's lookup dialogs have in common. The query, the search panel's
// controls (the column list, the operator list, the word edit and the three case-mode radio
// buttons), the two tool bars (the older members' OK and Cancela, the newer members' white one
// with Localizar), the data grid over the query, the window's menu (search, OK, Cancela) whose
// shortcuts act anywhere in the window and the search area's menu claiming Enter before it, the
// hourglass cursor of a search, the single-row rule, and the modal loop on the module's main
// window, with the opening run before the window shows, and the reading of the accepted row.
//
// Handlers run through the module's Application::guard: an error reaches the exception hook and
// the silent abort ends the action that raised it without a message.
#pragma once

#include "core/Variant.h"
#include "db/Query.h"
#include "forms/lookup/LookupSql.h"
#include "module/Application.h"

#include <QDialog>
#include <QKeySequence>
#include <functional>
#include <initializer_list>

namespace qelta::controls {
class DataGrid;
}

class QAbstractButton;
class QAction;
class QComboBox;
class QFrame;
class QLineEdit;
class QMenu;
class QRadioButton;
class QToolButton;

// The search-panel style of a lookup call.
enum pgStyle { pgSingle, pgWordSearch };

// The nine operator items of the search, in the order of the lookup dialogs.
QStringList lookupOperators();

class LookupDialog : public QDialog {
    Q_OBJECT

public:
    explicit LookupDialog(QWidget* owner = nullptr);

    QString Predicado(const QString& operador, const QString& valor) const {
        return lookup::predicado(operador, valor);
    }

    // The style of the current call: 1 when the search panel is offered, 0 when not.
    int Tag = 0;

    // The dialog's query, on the module's database.
    qelta::db::Query Query;

    // The tool bar's OK and Cancela buttons, created by buildPlainToolBar or buildWordToolBar.
    QToolButton* B_OK = nullptr;
    QToolButton* B_Cancela = nullptr;
    // The window's menu and its items, created by buildWindowMenu; the search area's menu,
    // created by buildAreaMenu (not every dialog has one).
    QMenu* PopupMenu1 = nullptr;
    QAction* Pesquisar1 = nullptr;
    QAction* OK1 = nullptr;
    QAction* Cancela1 = nullptr;
    QMenu* PopupMenu2 = nullptr;

    // Handlers every member shares: OK accepts, Cancela rejects, the menu items do as the buttons.
    void B_OKClick();
    void B_CancelaClick();
    void OK1Click();
    void Cancela1Click();
    // The opening of each call, run just before the window is shown: the focus it gives is where
    // the keyboard lands once the window shows, and a search it runs may end the call (the
    // single-row rule) before the window ever shows.
    virtual void FormShow() {}

    // The search controls, created by buildSearchControls (not every dialog has them).
    QComboBox* ComboBox1 = nullptr;
    QComboBox* ComboBox2 = nullptr;
    QLineEdit* Word_Search = nullptr;
    QRadioButton* RadioMaiuscula = nullptr;
    QRadioButton* RadioMinuscula = nullptr;
    QRadioButton* RadioIdentico = nullptr;

protected:
    // Shows the window modally, owned by the module's main window; returns the modal result.
    int execModal();
    // Shows the window modally and, when the operator accepts with the query open, returns what
    // `read` takes from the query's current row (Null otherwise). The query is closed afterwards,
    // also when reading fails.
    qelta::Variant execAndRead(const std::function<qelta::Variant()>& read);

    template <typename F> void guarded(F&& handler) {
        qelta::module::Application::instance().guard(this, std::forward<F>(handler));
    }

    QToolButton* speedButton(QWidget* parent, const QString& caption, int width = 75);
    QAction* menuItem(QMenu* menu, const QString& caption, const QKeySequence& key,
                      std::function<void()> handler);
    // Shortcuts of `menu` act anywhere in `area` (the window when `area` is the form).
    void attachMenu(QMenu* menu, QWidget* area);
    // Enter pressed on `widget` or any control inside it triggers `action` and nothing else.
    void claimEnter(QWidget* widget, QAction* action);

    // Runs `handler` guarded whenever `button` is clicked.
    void onClicked(QAbstractButton* button, std::function<void()> handler);

    // The older members' tool bar: OK and Cancela (B_OK, B_Cancela).
    QWidget* buildPlainToolBar();
    // The newer members' tool bar: a white panel holding OK in bold navy, Cancela, a divider and
    // Localizar, disabled until a word is typed. The caller lays out the panel.
    struct WordToolBar {
        QFrame* panel;
        QWidget* bar;
        QToolButton* localiza;
    };
    WordToolBar buildWordToolBar();
    // The "Pesquisar" button of a search panel, with its icon, at `at`.
    QToolButton* searchButton(QWidget* panel, int width, const QPoint& at);
    // A data grid over Query; its double click and title click run the handlers, guarded.
    qelta::controls::DataGrid* buildQueryGrid(std::function<void()> doubleClick,
                                             std::function<void(int)> titleClick);
    // Moves the window to the middle of its screen.
    void centreOnScreen();
    // The window's parts top to bottom, without margins; `stretched` takes the spare height.
    void stackParts(std::initializer_list<QWidget*> parts, QWidget* stretched);

    // The window's menu (PopupMenu1): the search item on F3, then OK on Enter and Cancela on Esc.
    void buildWindowMenu(const QString& searchCaption, bool separated,
                         std::function<void()> search);
    // The search area's menu (PopupMenu2) with one item on Enter, which the area claims before
    // the window's menu; returns the item.
    QAction* buildAreaMenu(QWidget* area, const QString& caption, std::function<void()> handler);
    // Offers the search or not: `button` and `panel` shown or hidden, the menu's search item
    // enabled or not.
    void offerSearch(bool offered, QWidget* button, QWidget* panel);

    void buildSearchControls(QWidget* parent, const QStringList& operators);
    lookup::CaseMode caseMode() const;
    // The WHERE line of the search controls' current state.
    QString searchCondition() const;
    // Fills ComboBox1 with the result's field names and selects entry `defaultField` - 1.
    void fillColumnList(qelta::db::Query& query, int defaultField);
    // Deletes the last ComboBox1 entry named ROWID (any case); the selection stays on its entry.
    void dropRowidEntry();
    void selectOperator(int defaultOperator);

    // The search of the dialogs that wrap the caller's SQL: the WHERE line of the search
    // controls put after the WHERE marker and the query opened, under the hourglass.
    void searchQuery(qelta::db::Query& query);
    // The ordering of a title click: the lines from the ORDER BY marker on replaced by an
    // ordering by `field`, and the query opened.
    static void orderQuery(qelta::db::Query& query, const QString& field);

    // After a search opened `query`: one row runs `accept`; two or more go back to the first row
    // and end the action with the silent abort.
    static void singleRowRule(qelta::db::Query& query, const std::function<void()>& accept);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Pops `menu` up where `area` asks for its context menu.
    static void popsUp(QMenu* menu, QWidget* area);

    QHash<QObject*, QAction*> enterClaims_;
};

// Hourglass cursor for the life of a search or re-ordering, restored also when it fails.
class WaitCursor {
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};
