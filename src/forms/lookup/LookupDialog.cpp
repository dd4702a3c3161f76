// The lookup dialogs' shared parts. The modal loop is our own rather than QDialog::exec, since a
// dialog may accept while it is being shown (a search that leaves one row) and must then return
// at once instead of waiting in a loop that nothing ends.
#include "forms/lookup/LookupDialog.h"

#include "core/Errors.h"

#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QToolButton>

QStringList lookupOperators() {
    return {QStringLiteral("Iniciado"), QStringLiteral("Finalizado"), QStringLiteral("Contendo"),
            QStringLiteral("="),        QStringLiteral("<"),          QStringLiteral("<="),
            QStringLiteral(">"),        QStringLiteral(">="),         QStringLiteral("<>")};
}

LookupDialog::LookupDialog(QWidget* owner)
    : QDialog(owner) {
    setWindowTitle(QStringLiteral("Pesquisa "));
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
}

int LookupDialog::execModal() {
    QWidget* main = qelta::module::Application::instance().mainWindow();
    if (parentWidget() != main)
        setParent(main, windowFlags());
    setWindowModality(Qt::ApplicationModal);
    setResult(Rejected);
    bool finished = false;
    QEventLoop loop;
    const auto connection = connect(this, &QDialog::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    show();
    if (!finished)
        loop.exec(QEventLoop::DialogExec);
    disconnect(connection);
    return result();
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

void LookupDialog::attachMenu(QMenu* menu, QWidget* area) {
    const Qt::ShortcutContext context =
        area == this ? Qt::WindowShortcut : Qt::WidgetWithChildrenShortcut;
    for (QAction* action : menu->actions()) {
        action->setShortcutContext(context);
        area->addAction(action);
    }
    area->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(area, &QWidget::customContextMenuRequested, menu,
            [area, menu](const QPoint& at) { menu->popup(area->mapToGlobal(at)); });
}

void LookupDialog::claimEnter(QWidget* widget, QAction* action) {
    enterClaims_.insert(widget, action);
    widget->installEventFilter(this);
    for (QWidget* child : widget->findChildren<QWidget*>()) {
        enterClaims_.insert(child, action);
        child->installEventFilter(this);
    }
}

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

void LookupDialog::fillColumnList(qelta::db::Query& query, int defaultField) {
    ComboBox1->clear();
    ComboBox1->addItems(query.fieldNames());
    ComboBox1->setCurrentIndex(
        defaultField >= 1 && defaultField <= ComboBox1->count() ? defaultField - 1 : -1);
}

void LookupDialog::dropRowidEntry() {
    for (int i = ComboBox1->count() - 1; i >= 0; --i) {
        if (ComboBox1->itemText(i).toUpper() == QLatin1String("ROWID")) {
            const bool wasSelected = ComboBox1->currentIndex() == i;
            ComboBox1->removeItem(i);
            if (wasSelected)
                ComboBox1->setCurrentIndex(-1);
            return;
        }
    }
}

void LookupDialog::selectOperator(int defaultOperator) {
    ComboBox2->setCurrentIndex(
        defaultOperator >= 1 && defaultOperator <= ComboBox2->count() ? defaultOperator - 1 : -1);
}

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

WaitCursor::WaitCursor() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

WaitCursor::~WaitCursor() {
    QApplication::restoreOverrideCursor();
}
