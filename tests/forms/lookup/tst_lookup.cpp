// The lookup dialogs driven by keys and mouse against a demo plant, on the offscreen platform and
// on a real X server: opening on the report window's lookup texts, every operator and case mode,
// the single-row rule (in the opening too, where it shows no window), title-click ordering, ROWID
// per member, the search-less style, defaults beyond the lists, the state carried between calls,
// the report lookup's active filter, marks and lists, the multiple-selection lookup and the two
// older members; after every call no lookup is left on screen or holding the modality.
#include "../../HostSessionFixture.h"
#include "../ModalProbe.h"
#include "../RealInput.h"
#include "HostSession.h"

#include "core/Errors.h"
#include "core/FormatSettings.h"
#include "db/Database.h"
#include "forms/lookup/C_PesquisaGlobal.h"
#include "forms/lookup/C_PesquisaGlobal2.h"
#include "forms/lookup/C_PesquisaGlobal5.h"
#include "forms/lookup/C_PesquisaGlobal5Report.h"
#include "forms/lookup/C_PesquisaMultiplaSelecao5.h"
#include "module/Application.h"
#include "module/MessageService.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

using namespace qelta;

namespace {

const QString EmpresaSql =
    QStringLiteral("select codigo_empresa \"Código Empresa\", razao_social \"Razão Social\" from "
                   "qelta_fis.empresa  where qelta.permissao_empresa(empresa.codigo_empresa) = 1");
// The added row's text starts with a space, which sorts it before the real lines, so its code '0'
// is the first row. It also makes this list one row longer than the table: 21 rows here against
// the 20 that oldestLookupBindsTheWord() counts.
const QString LinhaSql = QStringLiteral(
    "SELECT /*PRG# 8303*/ * from( select codigo_linha \"Código\",        descricao  \"Linha\"   "
    "from qelta_ven.linha  union all select '0' \"Código\",        ' <Todas>' \"Linha\"   from "
    "dual ) order by \"Linha\"  ");
// Two leading spaces put '  <Todas>' before ' <Sem Câmara>', which has one, and both come before
// the real chambers, so the first code is 0. A union takes its column names from its first select,
// so the "Id" titles of the later ones are never seen.
const QString CamaraSql = QStringLiteral(
    "SELECT /*PRG# 8303*/ * from( select codigo_camara \"Código\",        descricao||' - "
    "'||codigo_camara \"Câmara\" , numero_camara \"Número Câmara\"   from qelta_mat.camara  union "
    "all select 0 \"Id\",        '  <Todas>' \"Câmara\" ,0 \"Número Câmara\"   from dual  union "
    "all select -1 \"Id\",        ' <Sem Câmara>' \"Câmara\" ,0 \"Número Câmara\"  from dual ) "
    "order by \"Câmara\"  ");
const QString ConservacaoSql = QStringLiteral(
    "select id_tipo_conservacao \"Código\",          descricao           \"Descrição\"  from "
    "qelta_ven.tipo_conservacao        order by id_tipo_conservacao          ");
const QString MixSql =
    QStringLiteral("SELECT pm.id_produto_mix \"Código\",        pm.descricao \"Descrição\"    FROM "
                   "qelta_ven.produto_mix pm  ORDER BY pm.id_produto_mix ASC");
// Ordered by code, so a row number stands for a fixed code in the multiple-selection cases: row 1
// is CAN and row 2 is DEV.
const QString EspecieSql =
    QStringLiteral("SELECT E.CODIGO_ESPECIE \"Espécie\",        E.DESCRICAO \"Descrição\"   FROM "
                   "QELTA_MAT.ESPECIE E ORDER BY E.CODIGO_ESPECIE");
// Warehouses of company 1 and 2 with their active flag (1 active, 0 inactive).
const QString AlmoxarifadoSql =
    QStringLiteral("SELECT a.codigo_almoxarifado \"Código\", a.nome \"Descrição\", a.ativo "
                   "ATIVO FROM qelta_mat.almoxarifado a WHERE a.codigo_empresa in (1, 2) ORDER BY "
                   "a.codigo_almoxarifado");
// The doubled quote is one quote in the data, so row 1 reads Pé d'água. Only the first select
// names the columns, and the others take its titles.
const QString QuoteSql = QStringLiteral(
    "select 1 \"Código\", 'Pé d''água' \"Nome\" from dual union all select 2, 'Pé de moleque' "
    "from dual union all select 3, 'Outro' from dual");

// `rows` rows numbered from 1: "Código" n and "Nome" 'item n', in that order (up to 1,000).
QString numberedSql(int rows) {
    // Numbers are made by crossing the ten digits with themselves three times: units, tens and
    // hundreds plus 1 give 1 (0 + 0 + 0 + 1) to 1,000 (9 + 90 + 900 + 1). Above 1,000 the
    // condition on n would cut nothing and fewer rows than asked for would come.
    QStringList digits;
    for (int d = 0; d < 10; ++d)
        digits << QStringLiteral("select %1 d from dual").arg(d);
    // The ten digits as one bracketed select; the text below takes it three times, since arg()
    // replaces each occurrence of %1.
    const QString digit = QLatin1Char('(') + digits.join(QStringLiteral(" union all ")) + u')';
    return QStringLiteral(
               "select n \"Código\", 'item ' || n \"Nome\" from (select u.d + 10 * t.d + "
               "100 * h.d + 1 n from %1 u, %1 t, %1 h) where n <= %2 order by n")
        .arg(digit)
        .arg(rows);
}

// Products whose names differ only at their end, three columns, and one name far below the first
// screen long enough to fill several.
QString similarNamesSql() {
    // The same crossing of digits as in numberedSql(), cut at 300 rows. Row 250 is the long name,
    // 400 characters, and stands far below the first screen, so a grid that measured rows not on
    // view would be found out by its width.
    QStringList digits;
    for (int d = 0; d < 10; ++d)
        digits << QStringLiteral("select %1 d from dual").arg(d);
    const QString digit = QLatin1Char('(') + digits.join(QStringLiteral(" union all ")) + u')';
    return QStringLiteral("select n \"Código\", decode(n, 250, rpad('MUITO LONGO ', 400, 'X'), "
                          "'PICANHA CONTRA FILE MATURADA ' || n) \"Descrição\", n * 3 \"Peso\" "
                          "from (select u.d + 10 * t.d + 100 * h.d + 1 n from %1 u, %1 t, %1 h) "
                          "where n <= 300 order by n")
        .arg(digit);
}

// Each column as wide as its title and the texts on screen (none cut short), the last one
// reaching the grid's right edge, the long name off screen widening nothing; then a column the
// operator drags keeps the width dragged to.
void checkColumnsFitTheirContents(QTableView* grid, bool& checked) {
    QHeaderView* header = grid->horizontalHeader();
    const QAbstractItemModel* model = grid->model();
    const int rowHeight = grid->verticalHeader()->defaultSectionSize();
    // Rounded down, so a row cut by the lower edge is not measured: with 505 pixels and rows of
    // 24, 21 rows count.
    const int inView = std::min(model->rowCount(), grid->viewport()->height() / rowHeight);
    // Guards the loop below against passing with hardly a row to measure.
    QVERIFY(inView > 10);
    int last = -1;
    for (int column = 0; column < header->count(); ++column) {
        // Hidden columns and columns without a title are left out: they show the operator nothing
        // that has to fit.
        if (grid->isColumnHidden(column) || model->headerData(column, Qt::Horizontal).isNull())
            continue;
        last = column;
        const QString title = model->headerData(column, Qt::Horizontal).toString();
        QVERIFY2(header->sectionSize(column) >=
                     QFontMetrics(header->font()).horizontalAdvance(title),
                 qPrintable(title));
        for (int row = 0; row < inView; ++row) {
            const QString text = model->index(row, column).data().toString();
            // The 6 pixels allow for the cell's margins; a column exactly as wide as its text
            // would cut it short.
            QVERIFY2(
                grid->columnWidth(column) >= grid->fontMetrics().horizontalAdvance(text) + 6,
                qPrintable(QStringLiteral("%1 in %2 px").arg(text).arg(grid->columnWidth(column))));
        }
    }
    QVERIFY(last >= 0);
    // The last column shown must end exactly where the viewport ends, with neither a gap nor a
    // part to scroll to.
    QCOMPARE(grid->columnViewportPosition(last) + grid->columnWidth(last),
             grid->viewport()->width());
    QVERIFY(!grid->horizontalScrollBar()->isVisible());

    // The first column's right edge dragged 40 pixels to the right.
    int first = 0;
    // The report lookup's first slot can be hidden, so the column to drag is searched for, by the
    // same rule as above.
    while (grid->isColumnHidden(first) || model->headerData(first, Qt::Horizontal).isNull())
        ++first;
    const int before = header->sectionSize(first);
    // One pixel inside the right edge, where the header takes a press as the start of a resize.
    // With a section at 0 and 100 wide, the press is at 99, the release at 139 and the new width
    // must be 140.
    const QPoint edge(header->sectionViewportPosition(first) + before - 1, header->height() / 2);
    QTest::mouseMove(header->viewport(), edge);
    QTest::mousePress(header->viewport(), Qt::LeftButton, {}, edge);
    QTest::mouseMove(header->viewport(), edge + QPoint(40, 0));
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, edge + QPoint(40, 0));
    QTest::qWait(50);
    QCOMPARE(header->sectionSize(first), before + 40);
    // Set on the last line only. A failed check returns from this function and not from the case,
    // and an action that never ran would fail nothing by itself, so the caller tests this flag
    // after the dialog closes.
    checked = true;
}

// Every row at least partly in the grid's view is in the grid, each with its own code (in
// `codeColumn`); a longer result is not read to its end on opening, and scrolling to the bottom
// reads on.
void checkEveryRowThatFits(QTableView* grid, int codeColumn, int rows, bool& checked) {
    // Counts the rows at least partly in view, rounding up: 505 pixels with rows of 24 give (505 +
    // 23) / 24 = 22. checkColumnsFitTheirContents() rounds down instead, because it measures whole
    // rows.
    const int rowHeight = grid->verticalHeader()->defaultSectionSize();
    const int inView = (grid->viewport()->height() + rowHeight - 1) / rowHeight;
    QVERIFY2(inView > 10, qPrintable(QString::number(inView))); // the dialog at its real size
    QAbstractItemModel* model = grid->model();
    // A result shorter than the view must be there in full; of a longer one, at least what fits.
    const int shown = std::min(rows, inView);
    QVERIFY2(model->rowCount() >= shown,
             qPrintable(
                 QStringLiteral("%1 rows in the grid, %2 fit").arg(model->rowCount()).arg(shown)));
    // The queries used here number their rows from 1, so the code in row 0 is "1". Comparing each
    // code also finds a row repeated or left out.
    for (int row = 0; row < shown; ++row)
        QCOMPARE(model->index(row, codeColumn).data().toString(), QString::number(row + 1));
    // Only for results well beyond the view. As inView is over 10, twice that is at least 22, so
    // of the sizes tried only 1,000 can come here; a result of 22 rows may well be read whole on
    // opening.
    if (rows > 2 * inView) {
        const int opened = model->rowCount();
        QVERIFY(opened < rows);
        // Scrolling to the end makes the view ask its model for more rows, which arrive through
        // the event loop, so the check after it retries.
        grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum());
        QTRY_VERIFY(model->rowCount() > opened);
    }
    checked = true;
}

// Runs `action` once `dialog` is on screen, inside its modal loop, and closes it afterwards if
// the action left it open (a failed check must not leave the test waiting).
void whenShown(QDialog* dialog, std::function<void()> action) {
    // Owned by the dialog: a call that never shows it (a one-row opening accepted at once) must
    // neither leak the timer nor leave it polling a dialog that is gone.
    auto* timer = new QTimer(dialog);
    timer->setInterval(5);
    // The action is copied, but what it captures by reference stays with the caller. That works
    // because the caller then enters Open(), which blocks while the dialog is shown, so its locals
    // are still alive when the timer fires.
    QObject::connect(timer, &QTimer::timeout, [timer, dialog, action] {
        if (!dialog->isVisible())
            return;
        // Stopped first, because the waits below and the action itself run the event loop, where
        // another tick would start the action again.
        timer->stop();
        timer->deleteLater();
        dialog->activateWindow();
        // Only a warning: the action still runs, and its own checks on the focus then show what
        // went wrong.
        if (!QTest::qWaitForWindowActive(dialog))
            qWarning("the dialog never became active");
        QTest::qWait(30); // the grids fetch their first screen
        action();
        // Ends the modal loop so that the blocked Open() can return to the case.
        if (dialog->isVisible())
            dialog->done(QDialog::Rejected);
    });
    timer->start();
}

// A value's text, "<null>" for Null (whose conversion to text fails).
QString textOf(const Variant& value) {
    return value.isEmptyOrNull() ? QStringLiteral("<null>") : value.toString();
}

// Types `text` key by key; characters beyond ASCII arrive as key events carrying their text.
void typeText(QWidget* widget, const QString& text) {
    // Each character goes out as its own event, with no key code but with its text, so accented
    // letters reach the field on any keyboard layout.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// Replaces the word. The deletion is a step of its own because an empty word sends no keys, and
// the shared dialogs still hold the word typed in an earlier call.
void typeWord(QLineEdit* edit, const QString& word) {
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    typeText(edit, word);
}

QPoint cellCenter(QAbstractItemView* grid, int row, int column) {
    // The point is in the viewport's coordinates, so the events must be sent to grid->viewport()
    // and not to the grid. The row must be scrolled into view, or the point falls outside.
    return grid->visualRect(grid->model()->index(row, column)).center();
}

// A double click on a grid cell: the click, then the double-click event the platform sends.
void doubleClick(QAbstractItemView* grid, int row, int column) {
    // Sends what a window system sends: a full click, a second press, the double-click event and
    // the last release. The handlers for the single click therefore run first, as they do for a
    // real user.
    const QPoint at = cellCenter(grid, row, column);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
    QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, at);
    QMouseEvent dbl(QEvent::MouseButtonDblClick, at, grid->viewport()->mapToGlobal(at),
                    Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(grid->viewport(), &dbl);
    QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, at);
}

} // namespace

// The two shared dialogs are used through their global pointers and live for the whole run, so the
// word, the case mode and the parameters can pass from one case to the next. A case that needs a
// given start sets it. The other members are made locally by the cases that use them.
class tst_Lookup : public QObject {
    Q_OBJECT

    std::unique_ptr<fixture::HostSession> session_;
    // The texts of exceptions that reached the application's handler, kept instead of shown; cases
    // compare it to see that nothing failed, or how often it did.
    QStringList errors_;
    // The message boxes asked for, each answered Ok, so no case stops at one.
    QList<module::MessageRequest> boxes_;

private slots:
    void initTestCase() {
        // Fixed before the session and the dialogs are made, so that no text depends on the
        // machine's own locale.
        formatSettings() =
            FormatSettings::fromLocaleName(QStringLiteral("pt_BR"), QStringLiteral("en_US"));
        session_ = std::make_unique<fixture::HostSession>(50);
        module::Application::instance().setOnException(
            [this](QObject*, const std::exception& e) { errors_ << QString::fromUtf8(e.what()); });
        module::MessageService::setResponder([this](const module::MessageRequest& request) {
            boxes_ << request;
            return QMessageBox::Ok;
        });
        // Made after the session and deleted before it in cleanupTestCase(), because their queries
        // run on its connection.
        F_PesquisaGlobal5 = new TF_PesquisaGlobal5();
        F_PesquisaGlobal5Report = new TF_PesquisaGlobal5Report();
    }

    // Deleting a dialog must also clear the global pointer to it, which the check after the two
    // deletions confirms.
    void cleanupTestCase() {
        delete F_PesquisaGlobal5;
        delete F_PesquisaGlobal5Report;
        QVERIFY(!F_PesquisaGlobal5 && !F_PesquisaGlobal5Report); // references cleared
        session_.reset();
    }

    // However a call ended, no lookup is left on screen or holding the application modal.
    void cleanup() {
        // Runs after each case and each data row, failed ones too, so a dialog left open is
        // charged to the call that left it. A list is compared so that a failure shows what was
        // still on screen.
        QCOMPARE(fixture::input::onScreen<LookupDialog>(), QStringList());
        QVERIFY(!QApplication::activeModalWidget());
    }

    void init() {
        errors_.clear();
        boxes_.clear();
        // The case mode carries over between calls; each case starts from the design state.
        F_PesquisaGlobal5->RadioMaiuscula->setChecked(true);
        F_PesquisaGlobal5Report->RadioMaiuscula->setChecked(true);
    }

    // --- the lookup dialog

    void opensOnTheReportLookupTexts_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<int>("defaultOperator");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("operador");
        QTest::addColumn<QString>("firstCode");
        // The operator is given as a number: here 1 opens on "Iniciado" and 3 on "Contendo". The
        // expected first code follows from each query's own order.
        QTest::newRow("company") << EmpresaSql << 1 << "Razão Social"
                                 << "Iniciado"
                                 << "1";
        QTest::newRow("line") << LinhaSql << 1 << "Linha"
                              << "Iniciado"
                              << "0";
        QTest::newRow("chamber") << CamaraSql << 1 << "Câmara"
                                 << "Iniciado"
                                 << "0";
        QTest::newRow("conservation") << ConservacaoSql << 3 << "Descrição"
                                      << "Contendo"
                                      << "1";
        QTest::newRow("mix") << MixSql << 1 << "Descrição"
                             << "Iniciado"
                             << "1";
    }
    void opensOnTheReportLookupTexts() {
        QFETCH(QString, sql);
        QFETCH(int, defaultOperator);
        QFETCH(QString, column);
        QFETCH(QString, operador);
        QFETCH(QString, firstCode);
        TF_PesquisaGlobal5& d = *F_PesquisaGlobal5;
        whenShown(&d, [&] {
            QCOMPARE(d.windowTitle(), QStringLiteral("Pesquisa "));
            QCOMPARE(d.ComboBox1->currentText(), column);
            QCOMPARE(d.ComboBox2->currentText(), operador);
            QCOMPARE(QApplication::focusWidget(), d.Word_Search);
            QVERIFY(d.DBGrid1->model()->rowCount() > 1); // opens on the whole result
            QCOMPARE(d.parentWidget(), module::Application::instance().mainWindow());
            d.DBGrid1->setFocus();
            QTest::keyClick(d.DBGrid1, Qt::Key_Return); // accepts the current (first) row
        });
        // Blocks until the action has closed the dialog. The arguments after the text are the
        // result column and the default search column, both counted from 1: with 1 and 2 the code
        // comes back and the second title is current in ComboBox1.
        const Variant result = d.Open(sql, 1, 2, defaultOperator, pgWordSearch, QString());
        QCOMPARE(textOf(result), firstCode);
        // The query is closed on the way out, so the dialog holds no open result between calls.
        QVERIFY(!d.Query.active());
        QVERIFY(errors_.isEmpty());
    }

    void searches_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("operador");
        QTest::addColumn<QString>("caseMode");
        QTest::addColumn<QString>("word");
        QTest::addColumn<int>("rows");         // rows left when the dialog stays open, else -1
        QTest::addColumn<QString>("focus");    // where Enter left the focus
        QTest::addColumn<QString>("accepted"); // the value returned
        // A null text, equal to an empty one in the comparison at the end of searches(): a
        // cancelled call returns Null and is turned into an empty text there.
        const QString none;
        // The upper mode turns the word into BOVINO D and compares it with the start of the text.
        // Three rows match, so the dialog stays open with the focus still in the word.
        QTest::newRow("iniciado-upper") << LinhaSql << "Iniciado"
                                        << "upper"
                                        << "bovino d" << 3 << "word" << none;
        QTest::newRow("finalizado") << LinhaSql << "Finalizado"
                                    << "upper"
                                    << "cortes" << 2 << "word" << none;
        QTest::newRow("contendo-lower") << LinhaSql << "Contendo"
                                        << "lower"
                                        << "BOVINO" << 5 << "word" << none;
        // The data are in capitals, so the word as typed matches nothing. With no row left the
        // focus goes to the grid, unlike a search that finds several.
        QTest::newRow("identical-case-matters") << LinhaSql << "Contendo"
                                                << "identical"
                                                << "bovino" << 0 << "grid" << none;
        // The accented small letter does not meet its capital here, so no row matches; the next
        // row types MIÚDOS in capitals and finds three.
        QTest::newRow("accented-lower-in-upper-finds-nothing") << LinhaSql << "Contendo"
                                                               << "upper"
                                                               << "miúdos" << 0 << "grid" << none;
        QTest::newRow("accented-upper-finds") << LinhaSql << "Contendo"
                                              << "upper"
                                              << "MIÚDOS" << 3 << "word" << none;
        // A % in the word keeps its pattern meaning: "f%s" matches texts that start with F and
        // have an S somewhere after it.
        QTest::newRow("percent-is-a-pattern") << LinhaSql << "Iniciado"
                                              << "upper"
                                              << "f%s" << 2 << "word" << none;
        // The _ stands for any one character. A single row matches, so it is accepted at once and
        // its code, 24, is returned; -1 rows and an empty focus say that the dialog had closed.
        QTest::newRow("underscore-is-a-pattern") << LinhaSql << "Iniciado"
                                                 << "upper"
                                                 << "co_ros" << -1 << ""
                                                 << "24";
        // With nothing between the wildcards each text matches: the table's 20 lines and the added
        // '<Todas>' row make 21.
        QTest::newRow("empty-word-like-lists-all") << LinhaSql << "Contendo"
                                                   << "upper"
                                                   << "" << 21 << "word" << none;
        // The counterpart of the row before: an equality with an empty word is true for no row, so
        // the grid is emptied instead of filled.
        QTest::newRow("empty-word-comparison-lists-none") << LinhaSql << "="
                                                          << "upper"
                                                          << "" << 0 << "grid" << none;
        QTest::newRow("one-row-accepted-at-once") << LinhaSql << "="
                                                  << "upper"
                                                  << "embutidos" << -1 << ""
                                                  << "21";
        // The quote in the word must match the one in the data: only row 1, Pé d'água, contains
        // d'á, and its code is returned.
        QTest::newRow("quote-matched-literally") << QuoteSql << "Contendo"
                                                 << "identical"
                                                 << "d'á" << -1 << ""
                                                 << "1";
        // The whole word is one value to compare with. Were its quote to end the literal, the
        // condition would hold for all three rows; 0 shows that it did not.
        QTest::newRow("quote-cannot-end-the-literal") << QuoteSql << "="
                                                      << "identical"
                                                      << "x' or '1'='1" << 0 << "grid" << none;
        // Both names that begin with "Pé" go on after it and so sort after the bare word, while
        // 'Outro' sorts before it, which leaves two rows.
        QTest::newRow("greater-than") << QuoteSql << ">"
                                      << "identical"
                                      << "Pé" << 2 << "word" << none;
    }
    void searches() {
        QFETCH(QString, sql);
        QFETCH(QString, operador);
        QFETCH(QString, caseMode);
        QFETCH(QString, word);
        QFETCH(int, rows);
        QFETCH(QString, focus);
        QFETCH(QString, accepted);
        TF_PesquisaGlobal5& d = *F_PesquisaGlobal5;
        // Stays -1 when the search accepts its only row at once, as the action then returns before
        // it can read anything; that is the -1 in the data.
        int leftRows = -1;
        QString leftFocus;
        whenShown(&d, [&] {
            d.ComboBox2->setCurrentText(operador);
            QRadioButton* mode = caseMode == QLatin1String("upper")   ? d.RadioMaiuscula
                                 : caseMode == QLatin1String("lower") ? d.RadioMinuscula
                                                                      : d.RadioIdentico;
            // Clicks 5 pixels from the left, on the button's mark. A click at the middle of a wide
            // radio button may fall beside its text, where it is ignored.
            QTest::mouseClick(mode, Qt::LeftButton, {}, QPoint(5, mode->height() / 2));
            typeWord(d.Word_Search, word);
            QTest::keyClick(d.Word_Search, Qt::Key_Return);
            // Enter can close the dialog by accepting the only row, which also closes the query,
            // so there is nothing left to record.
            if (!d.isVisible())
                return;
            leftRows = int(d.Query.recordCount());
            leftFocus = QApplication::focusWidget() == d.Word_Search ? QStringLiteral("word")
                        : QApplication::focusWidget() == d.DBGrid1   ? QStringLiteral("grid")
                                                                     : QStringLiteral("other");
            // Sent to the widget that has the focus, as a real key would be. It cancels the
            // lookup, so Open() returns Null.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        });
        const Variant result = d.Open(sql, 1, 2, 1, pgWordSearch, QString());
        QVERIFY2(errors_.isEmpty(), qPrintable(errors_.join('\n')));
        QCOMPARE(leftRows, rows);
        QCOMPARE(leftFocus, focus);
        QCOMPARE(result.isNull() ? QString() : textOf(result), accepted);
    }

    void f3AndTheLocalizarButton() {
        TF_PesquisaGlobal5& d = *F_PesquisaGlobal5;
        int rows = -1;
        whenShown(&d, [&] {
            typeWord(d.Word_Search, QStringLiteral("frango"));
            QVERIFY(d.B_Localiza->isEnabled());
            // Cleared while the dialog is open, to see the button follow the text down as well as
            // up.
            d.Word_Search->clear();
            QVERIFY(!d.B_Localiza->isEnabled()); // enabled only while there is a word
            typeText(d.Word_Search, QStringLiteral("SUÍNO"));
            d.DBGrid1->setFocus();
            QTest::keyClick(d.DBGrid1, Qt::Key_F3); // searches from the grid
            rows = int(d.Query.recordCount());
            QCOMPARE(QApplication::focusWidget(), d.DBGrid1);
            // Row 1 is the second of the three rows found, so a double click must return the row
            // under the mouse and not the first one.
            doubleClick(d.DBGrid1, 1, 1);
        });
        const Variant result = d.Open(LinhaSql, 2, 2, 1, pgWordSearch, QString());
        QCOMPARE(rows, 3);
        QCOMPARE(textOf(result), QStringLiteral("SUÍNO CORTES")); // ResultField 2
    }

    // Esc in the open operator list closes the list only; the lookup stays with what was typed,
    // and Esc once the list is closed cancels it.
    void escClosesAnOpenOperatorListOnly() {
        TF_PesquisaGlobal5& d = *F_PesquisaGlobal5;
        // Both flags start false and are set only at their step. A check that fails inside the
        // action leaves the lambda early, and the case then fails here too instead of passing on a
        // default.
        bool stayed = false;
        bool cancelled = false;
        whenShown(&d, [&] {
            // Goes through the input helpers rather than an event sent straight to the widget,
            // because the matter here is which window receives the key while the list is open.
            QVERIFY(fixture::input::click(d.ComboBox2));
            // The list opens in a window of its own; the view's window() is that popup and not the
            // dialog.
            QWidget* list = d.ComboBox2->view()->window();
            QTRY_VERIFY(list->isVisible() && QApplication::activePopupWidget() == list);
            QVERIFY(fixture::input::key(Qt::Key_Escape));
            QTRY_VERIFY(!list->isVisible());
            QTest::qWait(300); // the window's Esc, if it came, would have closed it by now
            stayed = d.isVisible();
            QVERIFY(fixture::input::key(Qt::Key_Escape));
            QTRY_VERIFY(!d.isVisible());
            cancelled = d.result() == QDialog::Rejected;
        });
        d.Open(LinhaSql, 2, 2, 1, pgWordSearch, QString());
        QVERIFY(stayed);
        QVERIFY(cancelled);
    }

    void titleClickOrders() {
        TF_PesquisaGlobal5& d = *F_PesquisaGlobal5;
        QStringList afterOpen;
        QStringList afterClicks;
        QString firstAfterClick;
        whenShown(&d, [&] {
            afterOpen = d.Query.sql();
            typeWord(d.Word_Search, QStringLiteral("bovino"));
            // Searches before ordering, so that the clicks can be seen to keep the condition.
            QTest::keyClick(d.Word_Search, Qt::Key_F3);
            QHeaderView* header = d.DBGrid1->horizontalHeader();
            // A point 5 pixels into the first title, well away from its right edge, where a press
            // would resize the column instead of ordering by it.
            const QPoint codigo(header->sectionViewportPosition(0) + 5, header->height() / 2);
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, codigo);
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, codigo);
            afterClicks = d.Query.sql();
            // Read from the query and not the grid: after a new ordering the query stands on the
            // first row.
            firstAfterClick = d.Query.field(0).asString();
            QCOMPARE(d.Query.recordCount(), 5); // the search stays in effect
        });
        d.Open(LinhaSql, 1, 2, 1, pgWordSearch, QStringLiteral(" Linha "));
        // The caller's text is wrapped whole, each clause following its own marker line. The order
        // was asked for as " Linha " and arrives trimmed and in quotes. Compared line by line, so
        // a change in how the text is put together must be matched here.
        QCOMPARE(afterOpen, QStringList({"SELECT * FROM (", LinhaSql, ")", "/* Clausula WHERE */",
                                         "/* Clausula ORDER BY */", "ORDER BY \"Linha\""}));
        // The condition takes its place between the two markers, and the new order replaces the
        // one given on opening instead of adding to it.
        QCOMPARE(afterClicks, QStringList({"SELECT * FROM (", LinhaSql, ")", "/* Clausula WHERE */",
                                           "WHERE Upper(\"Linha\") LIKE 'BOVINO%' ",
                                           "/* Clausula ORDER BY */", "ORDER BY \"Código\""}));
        QCOMPARE(firstAfterClick, QStringLiteral("10")); // ascending both times
    }

    void singleStyleHasNoSearch() {
        TF_PesquisaGlobal5& d = *F_PesquisaGlobal5;
        QString sqlBefore;
        whenShown(&d, [&] {
            QVERIFY(d.Panel1->isHidden());
            QVERIFY(d.B_Localiza->isHidden());
            QCOMPARE(QApplication::focusWidget(), d.DBGrid1);
            // Kept to compare the text before and after F3: in this style the key must leave the
            // query alone.
            sqlBefore = d.Query.text();
            QTest::keyClick(d.DBGrid1, Qt::Key_F3); // does nothing
            QCOMPARE(d.Query.text(), sqlBefore);
            // One row down from the first, so the returned 'Congelado' is the second type, read
            // from column 2.
            QTest::keyClick(d.DBGrid1, Qt::Key_Down);
            QTest::keyClick(d.DBGrid1, Qt::Key_Return);
        });
        const Variant result = d.Open(ConservacaoSql, 2, 2, 1, pgSingle, QString());
        QCOMPARE(textOf(result), QStringLiteral("Congelado"));
        QCOMPARE(d.Tag, 0);
    }

    void defaultsBeyondTheListsAndFailingSearches() {
        TF_PesquisaGlobal5& d = *F_PesquisaGlobal5;
        whenShown(&d, [&] {
            // Neither 9 nor 12 is an entry of its list, so both lists open with nothing chosen
            // instead of raising an error or falling back to a first entry.
            QCOMPARE(d.ComboBox1->currentIndex(), -1);
            QCOMPARE(d.ComboBox2->currentIndex(), -1);
            typeWord(d.Word_Search, QStringLiteral("x"));
            // Without a column and an operator the condition is not valid, so the search fails.
            // The error goes to the application's handler, the dialog stays, and the query is left
            // closed with an empty grid.
            QTest::keyClick(d.Word_Search, Qt::Key_Return);
            QCOMPARE(errors_.size(), 1); // the database refused the condition
            QVERIFY(d.isVisible());
            QVERIFY(!d.Query.active());
            QCOMPARE(d.DBGrid1->model()->rowCount(), 0);
            QCOMPARE(QApplication::overrideCursor(), nullptr); // cursor restored
            // Tried again from that failed state: the dialog must report the error a second time
            // and go on working.
            QTest::keyClick(d.Word_Search, Qt::Key_F3);
            QCOMPARE(errors_.size(), 2);
            // Picking entries is enough to recover: the next search runs, adds no error and opens
            // the query again, so a row can be accepted.
            d.ComboBox1->setCurrentIndex(1);
            d.ComboBox2->setCurrentIndex(2);
            QTest::keyClick(d.Word_Search, Qt::Key_F3); // the operator picks entries: it works
            QCOMPARE(errors_.size(), 2);
            QVERIFY(d.Query.active());
            d.DBGrid1->setFocus();
            QTest::keyClick(d.DBGrid1, Qt::Key_Return);
        });
        const Variant result = d.Open(LinhaSql, 1, 9, 12, pgWordSearch, QString());
        QVERIFY(!result.isNull());
    }

    void badCallsFailThroughTheErrorPath() {
        TF_PesquisaGlobal5& d = *F_PesquisaGlobal5;
        // The text fails when the query is opened, before the window is shown, so no action is set
        // up. The error comes out of Open() itself and not through the application's handler.
        QVERIFY_THROWS_EXCEPTION(qelta::DatabaseError,
                                 d.Open(QStringLiteral("select nada from tabela_que_nao_existe"), 1,
                                        2, 1, pgWordSearch, QString()));
        QVERIFY(!d.isVisible());
        // The result has two columns but column 5 is asked for. That shows only when a row is
        // accepted, so Enter is needed to reach the error, which again comes out of Open().
        whenShown(&d, [&] {
            d.DBGrid1->setFocus();
            QTest::keyClick(d.DBGrid1, Qt::Key_Return);
        });
        QVERIFY_THROWS_EXCEPTION(qelta::ComponentError,
                                 d.Open(MixSql, 5, 2, 1, pgWordSearch, QString()));
        QVERIFY(!d.Query.active());
        // Enter on a grid without rows ends the call with Null: there is no current row to read
        // from.
        whenShown(&d, [&] { QTest::keyClick(d.DBGrid1, Qt::Key_Return); }); // an empty grid
        QVERIFY(d.Open(QStringLiteral("select 1 \"A\" from dual where 1 = 0"), 1, 2, 1, pgSingle,
                       QString())
                    .isNull());
    }

    void secondCallKeepsTheWordSelected() {
        TF_PesquisaGlobal5& d = *F_PesquisaGlobal5;
        // The first call types a word and changes the case mode without searching or closing;
        // whenShown() then rejects the dialog. Both must still be there in the second call, where
        // the word is selected so that typing replaces it.
        whenShown(&d, [&] {
            typeWord(d.Word_Search, QStringLiteral("FRANGO"));
            QTest::mouseClick(d.RadioMinuscula, Qt::LeftButton, {}, QPoint(5, 5));
        });
        d.Open(LinhaSql, 1, 2, 1, pgWordSearch, QString());
        QString selected;
        whenShown(&d, [&] {
            selected = d.Word_Search->selectedText();
            QVERIFY(d.RadioMinuscula->isChecked());
            QVERIFY(d.B_Localiza->isEnabled());
            // A search for the word on opening would leave only the few FRANGO lines; more rows
            // show that the kept word was not applied.
            QVERIFY(d.Query.recordCount() > 3); // not searched on opening
        });
        d.Open(LinhaSql, 1, 2, 1, pgWordSearch, QString());
        QCOMPARE(selected, QStringLiteral("FRANGO"));
        d.RadioMaiuscula->setChecked(true);
    }

    void rowidPerMember() {
        // The ROWID is the first column. The default column counts it, so entry 2 is "Código" even
        // in the dialog that hides it.
        const QString sql =
            QStringLiteral("select rowid, codigo_linha \"Código\", descricao \"Linha\" from "
                           "qelta_ven.linha");
        TF_PesquisaGlobal5& d = *F_PesquisaGlobal5;
        whenShown(&d, [&] {
            QVERIFY(d.DBGrid1->isColumnHidden(0));
            QCOMPARE(d.ComboBox1->count(), 2);
            QCOMPARE(d.ComboBox1->currentText(), QStringLiteral("Código")); // entry 2 was kept
        });
        d.Open(sql, 2, 2, 1, pgWordSearch, QString());

        TF_PesquisaMultiplaSelecao5 multi;
        whenShown(&multi, [&] {
            // This member shows the ROWID column but does not offer it for searching: three
            // columns in the grid, two entries in the list.
            QVERIFY(!multi.DBGrid1->isColumnHidden(0));
            QCOMPARE(multi.ComboBox1->count(), 2);
        });
        multi.Open(sql, 2, 1, 1, pgWordSearchMultiplaSelecao, QString());

        TF_PesquisaGlobal2 older;
        whenShown(&older, [&] {
            // The oldest behaviour of the three: ROWID is shown and offered too, so default column
            // 1 opens on it.
            QVERIFY(!older.DBGrid1->isColumnHidden(0));
            QCOMPARE(older.ComboBox1->count(), 3);
            QCOMPARE(older.ComboBox1->currentText(), QStringLiteral("ROWID"));
        });
        older.Open(sql, 2, 1, 1, pgWordSearch);
    }

    // --- every member's grid full on opening, at the dialog's own size

    void gridsShowEveryRowThatFits_data() {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<int>("rows");
        // Five dialogs by seven sizes, 35 rows in all: results far below a screen, some of about
        // twenty rows, and one long enough to need reading on while scrolling.
        for (const char* dialog :
             {"PesquisaGlobal", "PesquisaGlobal2", "PesquisaGlobal5", "MultiplaSelecao5", "Report"})
            for (int rows : {1, 2, 3, 20, 21, 22, 1000})
                QTest::addRow("%s-%d", dialog, rows) << QString::fromLatin1(dialog) << rows;
    }
    void gridsShowEveryRowThatFits() {
        QFETCH(QString, dialog);
        QFETCH(int, rows);
        const QString sql = numberedSql(rows);
        // Set by the check only when it reaches its end. It is tested after Open() returns, so an
        // action that never ran fails the case.
        bool checked = false;
        if (dialog == QLatin1String("PesquisaGlobal")) {
            TF_PesquisaGlobal d;
            // This member takes its text through its query before the call and not as an argument
            // of Open().
            d.Query.setText(sql);
            whenShown(&d, [&] { checkEveryRowThatFits(d.DBGrid1, 0, rows, checked); });
            d.Open();
        } else if (dialog == QLatin1String("PesquisaGlobal2")) {
            TF_PesquisaGlobal2 d;
            whenShown(&d, [&] { checkEveryRowThatFits(d.DBGrid1, 0, rows, checked); });
            d.Open(sql, 1, 2, 1, pgWordSearch);
        } else if (dialog == QLatin1String("PesquisaGlobal5")) {
            TF_PesquisaGlobal5& d = *F_PesquisaGlobal5;
            whenShown(&d, [&] { checkEveryRowThatFits(d.DBGrid1, 0, rows, checked); });
            d.Open(sql, 1, 2, 1, pgWordSearch, QString());
        } else if (dialog == QLatin1String("MultiplaSelecao5")) {
            TF_PesquisaMultiplaSelecao5 d;
            whenShown(&d, [&] { checkEveryRowThatFits(d.DBGrid1, 0, rows, checked); });
            d.Open(sql, 1, 2, 1, pgWordSearchMultiplaSelecao, QString());
        } else {
            TF_PesquisaGlobal5Report& d = *F_PesquisaGlobal5Report;
            // This dialog searches on opening with the word it still holds, so a word left from
            // another case would cut the rows down.
            d.Word_Search->clear();
            d.parametrosPesquisa.Sql = sql;
            // With one row the dialog closes without being shown, so the grid cannot be checked;
            // the accepted row's columns are compared instead, and the case ends before the test
            // of the flag.
            if (rows == 1) { // the search on opening leaves one row: accepted at once
                const std::unique_ptr<QStringList> list = d.Open();
                QVERIFY(list);
                QCOMPARE(*list, QStringList({"1", "item 1"}));
                return;
            }
            whenShown(&d, [&] {
                // The code is in column 1 here and not 0, because this grid keeps its first slot
                // for the marks.
                checkEveryRowThatFits(d.cxGrid1DBTableView1->grid(), 1, rows, checked);
            });
            d.Open();
        }
        QVERIFY(checked);
        QVERIFY2(errors_.isEmpty(), qPrintable(errors_.join('\n')));
    }

    // The columns of every lookup's grid fit what they show, so that names alike can be told
    // apart, and the operator can still drag them.
    void gridColumnsFitTheirContents_data() {
        QTest::addColumn<QString>("dialog");
        for (const char* dialog :
             {"PesquisaGlobal", "PesquisaGlobal2", "PesquisaGlobal5", "MultiplaSelecao5", "Report"})
            QTest::newRow(dialog) << QString::fromLatin1(dialog);
    }
    void gridColumnsFitTheirContents() {
        QFETCH(QString, dialog);
        const QString sql = similarNamesSql();
        bool checked = false;
        auto check = [&](QDialog& d, QTableView* grid) {
            // The dialog and the flag outlive this helper and are taken by reference. The grid
            // pointer is a parameter and would be gone when the timer fires, after check() has
            // returned, so it is copied.
            whenShown(&d, [&, grid] {
                // Waits until there are columns to measure. The two widths are added because the
                // report lookup's first slot is hidden, and a hidden column is 0 wide.
                QTRY_VERIFY(grid->columnWidth(0) + grid->columnWidth(1) > 0);
                QTest::qWait(50); // the fitting waits for the first screen of rows
                checkColumnsFitTheirContents(grid, checked);
                // Closes the dialog by its own key; whenShown() steps in only if that did not
                // close it.
                QTest::keyClick(&d, Qt::Key_Escape);
            });
        };
        if (dialog == QLatin1String("PesquisaGlobal")) {
            TF_PesquisaGlobal d;
            d.Query.setText(sql);
            check(d, d.DBGrid1);
            d.Open();
        } else if (dialog == QLatin1String("PesquisaGlobal2")) {
            TF_PesquisaGlobal2 d;
            check(d, d.DBGrid1);
            d.Open(sql, 1, 2, 1, pgWordSearch);
        } else if (dialog == QLatin1String("PesquisaGlobal5")) {
            TF_PesquisaGlobal5& d = *F_PesquisaGlobal5;
            check(d, d.DBGrid1);
            d.Open(sql, 1, 2, 1, pgWordSearch, QString());
        } else if (dialog == QLatin1String("MultiplaSelecao5")) {
            TF_PesquisaMultiplaSelecao5 d;
            check(d, d.DBGrid1);
            d.Open(sql, 1, 2, 1, pgWordSearchMultiplaSelecao, QString());
        } else {
            TF_PesquisaGlobal5Report& d = *F_PesquisaGlobal5Report;
            d.Word_Search->clear();
            d.parametrosPesquisa.Sql = sql;
            check(d, d.cxGrid1DBTableView1->grid());
            d.Open();
        }
        QVERIFY(checked);
        QVERIFY2(errors_.isEmpty(), qPrintable(errors_.join('\n')));
    }

    // --- the report lookup

    void reportLookupOpensSearched() {
        TF_PesquisaGlobal5Report& d = *F_PesquisaGlobal5Report;
        d.Word_Search->clear();
        d.parametrosPesquisa.Sql = AlmoxarifadoSql;
        // Start at -1, which no query gives, so an action that stopped early is found by the
        // comparisons after the call.
        int activeRows = -1;
        int bothRows = -1;
        QColor inactiveColour;
        whenShown(&d, [&] {
            QVERIFY(!d.pnlAtivo->isHidden());
            QVERIFY(d.pnlMultiplasSelecao->isHidden());
            QCOMPARE(d.ComboBox1->count(), 2); // the active flag is not a search column
            QCOMPARE(d.ComboBox2->currentText(), QStringLiteral("Contendo"));
            QVERIFY(!d.cxGrid1DBTableView1->columnVisible(3)); // the flag is the last slot bound
            // Opens on the active warehouses alone: 6 rows. Ticking the inactive ones as well
            // gives all 7.
            activeRows = int(d.Query.recordCount());
            QTest::mouseClick(d.chkInativos, Qt::LeftButton, {}, QPoint(5, 5));
            bothRows = int(d.Query.recordCount());
            // The drawing handler is called with a cell made by hand, so the colour can be read
            // without painting. Rows count from 0, so row 6 is the seventh.
            controls::CellDraw cell;
            cell.row = 6; // warehouse 24, inactive
            d.cxGrid1DBTableView1CustomDrawCell(cell);
            inactiveColour = cell.textColor;
            // Leaves only the inactive row. This narrowing does not accept its single row: the
            // dialog stays open, unlike a search that leaves one.
            QTest::mouseClick(d.chkAtivos, Qt::LeftButton, {}, QPoint(5, 5));
            // Would leave neither state ticked. The dialog answers with the message and keeps the
            // result of the step before, one row.
            QTest::mouseClick(d.chkInativos, Qt::LeftButton, {}, QPoint(5, 5));
            QCOMPARE(boxes_.size(), 1);
            QCOMPARE(boxes_[0].text,
                     QStringLiteral("Informe uma das situações, \"Ativo\" ou \"Inativo\" !"));
            QCOMPARE(d.Query.recordCount(), 1); // left as it was
            d.cxGrid1DBTableView1->setFocus();
            QTest::keyClick(d.cxGrid1DBTableView1->grid(), Qt::Key_Return);
        });
        std::unique_ptr<QStringList> list = d.Open();
        QCOMPARE(activeRows, 6);
        QCOMPARE(bothRows, 7);
        QCOMPARE(inactiveColour, QColor(Qt::red));
        QVERIFY(list);
        // The flag is in the list though its column is hidden: the list is read from the result
        // and not from what the grid shows.
        QCOMPARE(*list, QStringList({"24", "Almoxarifado Miúdos e Subprodutos", "0"}));
        QCOMPARE(d.parametrosPesquisa.Sql, QString()); // reset after the call
        QVERIFY(errors_.isEmpty());
    }

    void reportLookupAcceptsAOneRowOpening() {
        TF_PesquisaGlobal5Report& d = *F_PesquisaGlobal5Report;
        // Together with column 2 and operator 1 this looks for names starting with the word, and
        // that search already runs on opening.
        d.Word_Search->setText(QStringLiteral("almoxarifado co")); // left from an earlier call
        d.parametrosPesquisa.Sql = AlmoxarifadoSql + QStringLiteral(" ");
        d.parametrosPesquisa.nomeCampoAtivo = QStringLiteral("ATIVO");
        // Parameters hold for one call only: the case checks after Open() that this one is back to
        // false.
        d.parametrosPesquisa.EscondeCheckAtivoInativo = true;
        d.parametrosPesquisa.DefaultField = Variant::integer(2);
        d.parametrosPesquisa.DefaultOperator = Variant::integer(1);
        // Companies 1 and 2 both have "Almoxarifado Congelados": restrict to one.
        d.parametrosPesquisa.Sql.replace(QStringLiteral("(1, 2)"), QStringLiteral("(1)"));
        // Does nothing to the dialog; it is there to count how often one is shown during the call.
        fixture::ModalProbe<TF_PesquisaGlobal5Report> shown([](TF_PesquisaGlobal5Report&) {});
        std::unique_ptr<QStringList> list = d.Open();
        QVERIFY(list);
        QCOMPARE(list->at(0), QStringLiteral("13"));
        QCOMPARE(shown.shown(), 0); // decided before the window shows: nothing flashes by
        QVERIFY(!d.parametrosPesquisa.EscondeCheckAtivoInativo);
        // The word stays in the shared dialog, so it is taken out for the cases that follow.
        d.Word_Search->clear();
    }

    void reportLookupMarks() {
        TF_PesquisaGlobal5Report& d = *F_PesquisaGlobal5Report;
        d.Word_Search->clear();
        // SEL is the column the ticks are written to. It is 0 in each row, so nothing starts out
        // marked.
        d.parametrosPesquisa.Sql =
            QStringLiteral("select 0 SEL, e.codigo_especie \"Espécie\", "
                           "e.descricao \"Descrição\" from qelta_mat.especie "
                           "e order by 2");
        d.parametrosPesquisa.utilizaMultiplasSelecao = true;
        QStringList all;
        whenShown(&d, [&] {
            controls::GridTableView& view = *d.cxGrid1DBTableView1;
            QVERIFY(!d.pnlMultiplasSelecao->isHidden());
            QVERIFY(view.columnVisible(0));
            QCOMPARE(view.queryModel()->headerData(0, Qt::Horizontal).toString(), QString());
            QCOMPARE(d.ComboBox1->count(), 2); // no SEL entry
            // The grid can filter its rows, so a displayed row is turned into its row in the query
            // before the text is read. The codes are kept to name the expected rows later.
            for (int row = 0; row < view.displayRowCount(); ++row)
                all << view.text(view.queryRowAt(row), 1);
            // Inverting turns each 0 into 1, and the second time back into 0.
            QTest::mouseClick(d.b_InverterSelecao, Qt::LeftButton);
            QCOMPARE(view.text(0, 0), QStringLiteral("1"));
            QTest::mouseClick(d.b_InverterSelecao, Qt::LeftButton); // twice restores
            QCOMPARE(view.text(0, 0), QStringLiteral("0"));
            // Rows the grid's own filter hides are not touched.
            view.setColumnFilter(1, {all.at(0), all.at(2)});
            // Only the rows at 0 and 2 pass the filter at this moment, so only they may be marked;
            // row 1 is read after the filter is cleared and must still be "0".
            QTest::mouseClick(d.b_SelecionarTodos, Qt::LeftButton);
            view.clearFilters();
            QCOMPARE(view.text(1, 0), QStringLiteral("0"));
            // Marks the rows and then clears them all, so that only the two ticks made by hand
            // below remain.
            QTest::mouseClick(d.b_SelecionarTodos, Qt::LeftButton);
            QTest::mouseClick(d.b_DesmarcarTodos, Qt::LeftButton);
            // Tick rows 3 and 1 by their boxes, then accept with Enter.
            QTest::mouseClick(view.grid()->viewport(), Qt::LeftButton, {},
                              cellCenter(view.grid(), 3, 0));
            // Ticked after row 3, so that the order of the ticks differs from the order of the
            // rows; the list must come back as row 1, then row 3.
            QTest::mouseClick(view.grid()->viewport(), Qt::LeftButton, {},
                              cellCenter(view.grid(), 1, 0));
            QTest::keyClick(view.grid(), Qt::Key_Return);
        });
        std::unique_ptr<QStringList> list = d.Open();
        QVERIFY(list);
        QCOMPARE(*list, QStringList({all.at(1), all.at(3)})); // the result's row order
        QVERIFY(!d.parametrosPesquisa.utilizaMultiplasSelecao);
    }

    void reportLookupListsAndAbsorbedErrors_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("multi");
        QTest::addColumn<QString>("word");
        QTest::addColumn<bool>("gotList");
        QTest::addColumn<QStringList>("list");
        // The first row's third column is null, so the list ends before it: "1" and "x" and
        // nothing more.
        const QString nulls =
            QStringLiteral("select 1 \"Código\", 'x' \"Nome\", null \"Nada\" from dual union all "
                           "select 2, 'y', 'b' from dual");
        QTest::newRow("null-stops-the-reading")
            << nulls << false << "" << true << QStringList({"1", "x"});
        // A result of one row is accepted even with marks in use and none set. It then gives all
        // its columns, SEL included, and not a list of codes.
        QTest::newRow("one-row-multi-gives-its-columns")
            << "select 0 SEL, 5 \"Código\", 'Único' \"Nome\" from dual" << true << "" << true
            << QStringList({"0", "5", "Único"});
        // Accepted without a mark, the call gives a list with nothing in it. That differs from the
        // two rows below, where there is no list at all.
        QTest::newRow("multi-no-mark-empty-list")
            << "select 0 SEL, 5 \"Código\", 'a' \"Nome\" from dual union all select 0, 6, 'b' "
               "from dual"
            << true << "" << true << QStringList();
        QTest::newRow("invalid-sql-no-list")
            << "select * from nao_existe" << false << "" << false << QStringList();
        // Eleven columns are more than this dialog takes; the call ends without a list, as it does
        // for a text the database refuses.
        QTest::newRow("too-many-columns-no-list")
            << "select 1 a, 2 b, 3 c, 4 d, 5 e, 6 f, 7 g, 8 h, 9 i, 10 j, 11 k from dual" << false
            << "" << false << QStringList();
    }
    void reportLookupListsAndAbsorbedErrors() {
        QFETCH(QString, sql);
        QFETCH(bool, multi);
        QFETCH(QString, word);
        QFETCH(bool, gotList);
        QFETCH(QStringList, list);
        TF_PesquisaGlobal5Report& d = *F_PesquisaGlobal5Report;
        d.Word_Search->setText(word);
        d.parametrosPesquisa.Sql = sql;
        d.parametrosPesquisa.utilizaMultiplasSelecao = multi;
        whenShown(&d, [&] {
            d.cxGrid1DBTableView1->setFocus();
            QTest::keyClick(d.cxGrid1DBTableView1->grid(), Qt::Key_Return);
        });
        std::unique_ptr<QStringList> result = d.Open();
        // The pointer tells a list apart from no list, so the contents are compared only where
        // there is one.
        QCOMPARE(bool(result), gotList);
        if (result)
            QCOMPARE(*result, list);
        QVERIFY(errors_.isEmpty()); // absorbed without a message
        QVERIFY(!d.parametrosPesquisa.utilizaMultiplasSelecao);
        QCOMPARE(d.parametrosPesquisa.Sql, QString());
    }

    // --- the multiple-selection lookup

    void multipleSelection() {
        TF_PesquisaMultiplaSelecao5 d;
        QStringList codes;
        whenShown(&d, [&] {
            QCOMPARE(d.ComboBox2->currentText(), QStringLiteral("Contendo"));
            QAbstractItemView* grid = d.DBGrid1;
            for (int row = 0; row < grid->model()->rowCount(); ++row)
                codes << grid->model()->index(row, 0).data().toString();
            // Rows 4, 0 and 2 are chosen in that order: the plain click starts a selection and the
            // Ctrl clicks add to it. The codes must come back in the order of the rows, 0, 2, 4.
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cellCenter(grid, 4, 1));
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ControlModifier,
                              cellCenter(grid, 0, 1));
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ControlModifier,
                              cellCenter(grid, 2, 1));
            grid->setFocus();
            QTest::keyClick(grid, Qt::Key_Return);
        });
        std::unique_ptr<QStringList> list =
            d.Open(EspecieSql, 1, 2, 3, pgWordSearchMultiplaSelecao, QString());
        QVERIFY(list);
        QCOMPARE(*list, QStringList({codes[0], codes[2], codes[4]}));

        whenShown(&d, [&] {
            QTest::mouseClick(d.DBGrid1->viewport(), Qt::LeftButton, {},
                              cellCenter(d.DBGrid1, 1, 1));
            typeWord(d.Word_Search, QStringLiteral("zzz"));
            QTest::keyClick(d.Word_Search, Qt::Key_F3);
            QCOMPARE(d.DBGrid1->selectedCount(), 0); // a search empties the selection
            // An empty word searched again brings the whole result back, so that the button below
            // has all the rows to select.
            d.Word_Search->clear();
            QTest::keyClick(d.Word_Search, Qt::Key_F3);
            QTest::mouseClick(d.B_SelecionarTudo, Qt::LeftButton);
            // recNo() counts from 1, so on the last row it equals the number of rows.
            QCOMPARE(d.QueryConsulta.recNo(), codes.size()); // left on the last row
            QTest::keyClick(d.DBGrid1, Qt::Key_Return);
        });
        list = d.Open(EspecieSql, 1, 2, 3, pgWordSearchMultiplaSelecao, QString());
        QCOMPARE(*list, codes);

        // A double click accepts just the row under it, as a list of one code.
        whenShown(&d, [&] { doubleClick(d.DBGrid1, 3, 1); });
        list = d.Open(EspecieSql, 1, 2, 3, pgWordSearchMultiplaSelecao, QString());
        QVERIFY(list);
        QCOMPARE(*list, QStringList({codes[3]}));

        // Esc gives no list at all, not an empty one, so a caller can tell a cancelled lookup.
        whenShown(&d, [&] { QTest::keyClick(d.DBGrid1, Qt::Key_Escape); });
        QVERIFY(!d.Open(EspecieSql, 1, 2, 3, pgWordSearchMultiplaSelecao, QString()));
    }

    // The rows the operator meant: a search that leaves one row returns it; a row ticked and
    // un-ticked again is not returned though it stays current; Enter after the arrows returns
    // the row they moved to.
    void multipleSelectionReturnsTheRowsMeant_data() {
        QTest::addColumn<QString>("way");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("search leaving one row") << "search" << QStringList{"CAN"};
        QTest::newRow("ticked and un-ticked") << "untick" << QStringList{"CAN"};
        QTest::newRow("arrows alone") << "arrows" << QStringList{"DEV"};
    }
    void multipleSelectionReturnsTheRowsMeant() {
        QFETCH(QString, way);
        QFETCH(QStringList, expected);
        TF_PesquisaMultiplaSelecao5 d;
        whenShown(&d, [&] {
            QAbstractItemView* grid = d.DBGrid1; // AJE, CAN, DEV, EXP, PRD, ...
            if (way == u"search") {
                // The word is in the description, while the code, CAN, is what comes back. F3
                // closes the dialog here, so no Enter follows.
                typeWord(d.Word_Search, QStringLiteral("Cancelamento"));
                QTest::keyClick(d.Word_Search, Qt::Key_F3); // one row: accepted at once
            } else if (way == u"untick") {
                // Row 1 is selected by a plain click, then row 4 is added and taken away again by
                // two Ctrl clicks. The current row is now 4 but only row 1 is selected, so the
                // answer must be CAN.
                QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cellCenter(grid, 1, 1));
                for (int twice = 0; twice < 2; ++twice)
                    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ControlModifier,
                                      cellCenter(grid, 4, 1));
                QCOMPARE(grid->currentIndex().row(), 4);
                QTest::keyClick(grid, Qt::Key_Return);
            } else {
                grid->setFocus();
                // Two steps down from row 0 reach row 2, DEV, with no click made at all.
                QTest::keyClick(grid, Qt::Key_Down);
                QTest::keyClick(grid, Qt::Key_Down);
                QTest::keyClick(grid, Qt::Key_Return);
            }
        });
        const std::unique_ptr<QStringList> list =
            d.Open(EspecieSql, 1, 2, 3, pgWordSearchMultiplaSelecao, QString());
        QVERIFY(list);
        QCOMPARE(*list, expected);
    }

    // --- the older members

    void olderLookupWithoutSingleRowRule() {
        TF_PesquisaGlobal2 d;
        int rows = -1;
        whenShown(&d, [&] {
            // Called with operator 1, which here opens on "Contendo"; in the newer dialog the same
            // number gives "Iniciado". The numbers cannot be carried over from one member to the
            // other.
            QCOMPARE(d.ComboBox2->currentText(), QStringLiteral("Contendo"));
            QCOMPARE(QApplication::focusWidget(), d.Word_Search);
            QTest::keyClicks(d.Word_Search, QStringLiteral("embutidos"));
            // A single row is left and the dialog still waits: the row has to be accepted by a
            // second Enter, now in the grid.
            QTest::keyClick(d.Word_Search, Qt::Key_Return); // searches, focus to the grid
            rows = int(d.Query.recordCount());
            QCOMPARE(QApplication::focusWidget(), d.DBGrid1);
            QTest::keyClick(d.DBGrid1, Qt::Key_Return);
        });
        const Variant result = d.Open(LinhaSql, 2, 2, 1, pgWordSearch);
        QCOMPARE(rows, 1); // the dialog stayed open
        QCOMPARE(textOf(result), QStringLiteral("EMBUTIDOS"));
    }

    void oldestLookupBindsTheWord() {
        TF_PesquisaGlobal d;
        // The caller's text carries its own condition, and the dialog only fills in :WordSearch.
        // The text has no '<Todas>' row, so the full result is the table's 20 lines.
        d.Query.setText(QStringLiteral("select codigo_linha \"Código\", descricao \"Linha\" from "
                                       "qelta_ven.linha where descricao like :WordSearch"));
        d.ResultField = 2;
        d.WordSearch = true;
        int all = -1;
        int found = -1;
        QString ordered;
        whenShown(&d, [&] {
            all = int(d.Query.recordCount());
            // Bound as a value, the whole text is compared with the descriptions and finds
            // nothing. Were it part of the statement, 'a'='a' would hold for each row.
            typeText(d.Word_Search, QStringLiteral("miúdos' or 'a'='a"));
            QTest::keyClick(d.Word_Search, Qt::Key_Return);
            QCOMPARE(d.Query.recordCount(), 0); // a value, never part of the text
            d.Word_Search->clear();
            // With this mode chosen, "frango" in small letters finds the three lines that are
            // written in capitals.
            QTest::mouseClick(d.RadioButton2, Qt::LeftButton, {}, QPoint(5, 5));
            QTest::keyClicks(d.Word_Search, QStringLiteral("frango"));
            QTest::keyClick(d.Word_Search, Qt::Key_Return);
            found = int(d.Query.recordCount());
            QHeaderView* header = d.DBGrid1->horizontalHeader();
            const QPoint linha(header->sectionViewportPosition(1) + 5, header->height() / 2);
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, linha);
            // The second click on the same title turns the order round, which the newer dialog
            // does not do. The text then ends in DESC and the first row is the last in the
            // alphabet, FRANGO MIÚDOS.
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, linha);
            ordered = d.Query.text();
            QCOMPARE(d.Query.field(1).asString(), QStringLiteral("FRANGO MIÚDOS"));
            d.Word_Search->setFocus();
            // In this member the key closes the dialog only from the grid; from the word field it
            // must leave it open.
            QTest::keyClick(d.Word_Search, Qt::Key_Escape); // not outside the grid
            QVERIFY(d.isVisible());
            d.DBGrid1->setFocus();
            QTest::keyClick(d.DBGrid1, Qt::Key_Return);
        });
        const Variant result = d.Open();
        QCOMPARE(all, 20);
        QCOMPARE(found, 3);
        QVERIFY2(
            ordered.trimmed().endsWith(QStringLiteral(" order by \"Linha\" DESC /* ORDER DESC */")),
            qPrintable(ordered));
        QCOMPARE(textOf(result), QStringLiteral("FRANGO MIÚDOS"));
        // The other columns of the accepted row can be read after the dialog has closed: column 1
        // is its code.
        QCOMPARE(textOf(d.GetResults(1)), QStringLiteral("20"));

        // Cancelling gives Null but must not wipe the row kept from the call before, which is read
        // again below.
        whenShown(&d, [&] { QTest::keyClick(d.DBGrid1, Qt::Key_Escape); });
        QVERIFY(d.Open().isNull());
        QCOMPARE(textOf(d.GetResults(1)), QStringLiteral("20")); // the last accepted row
        QVERIFY(errors_.isEmpty());
    }

    void orderingTheDatabaseRefuses() {
        TF_PesquisaGlobal d;
        d.Query.setText(QStringLiteral("select 1 \"A\" from dual"));
        whenShown(&d, [&] {
            // A column the text cannot order by: the previous text comes back.
            const QString before = d.Query.text();
            // The query is changed under the open dialog. The new text has no column "B", yet the
            // grid's first column is then bound to that name, so ordering by it builds a statement
            // the database refuses.
            d.Query.close();
            d.Query.setText(QStringLiteral("select 1 \"A\" from dual union select 2 from dual"));
            d.Query.open();
            d.DBGrid1->queryModel()->bindColumn(0, QStringLiteral("B"));
            // Run through the application's guard, as an event handler would be, so that the
            // exception that ends the ordering is dealt with there and does not leave the action.
            module::Application::instance().guard(&d, [&] { OrdenaGrid(d.DBGrid1, 0); });
            QCOMPARE(boxes_.size(), 1);
            QCOMPARE(boxes_[0].text, QStringLiteral("Erro no filtro!"));
            // The query must be open again with its text free of the refused order, so the
            // operator can go on after the message.
            QVERIFY(d.Query.active());
            QVERIFY(!d.Query.text().contains(QStringLiteral("order by")));
            Q_UNUSED(before);
        });
        d.Open();
        QVERIFY(errors_.isEmpty()); // the silent abort shows nothing more
    }
};

QTEST_MAIN(tst_Lookup)
#include "tst_lookup.moc"
