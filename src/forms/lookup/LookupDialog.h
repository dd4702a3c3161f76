// LookupDialog: what the module's lookup dialogs have in common. The search panel's controls (the
// column list, the operator list, the word edit and the three case-mode radio buttons), the flat
// tool-bar buttons, pop-up menus whose shortcuts act anywhere in the window, the word edit's own
// menu claiming Enter before the window's menu, the hourglass cursor of a search, the single-row
// rule and the modal loop on the module's main window.
//
// Handlers run through the module's Application::guard: an error reaches the exception hook and
// the silent abort ends the action that raised it without a message.
#pragma once

#include "db/Query.h"
#include "forms/lookup/LookupSql.h"
#include "module/Application.h"

#include <QDialog>
#include <QKeySequence>
#include <functional>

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
