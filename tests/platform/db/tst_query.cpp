// Query: parameters across text changes, typed fields and their conversions, navigation,
// bookmarks, events, and cached edits that never reach the database. Runs on every backend
// (see Backend.h).
#include "Backend.h"

#include "core/Cancelled.h"
#include "core/Errors.h"
#include "db/Cancel.h"
#include "core/FormatSettings.h"

#include <QtTest>
#include <atomic>
#include <thread>

using namespace qelta;
using namespace qelta::db;

class tst_Query : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    fixture::Backend backend_;
    std::unique_ptr<Database> db_;

    std::unique_ptr<Query> products(const QString& where = {}) {
        auto q = std::make_unique<Query>(QStringLiteral("Test"));
        q->setText(QStringLiteral("select codigo, nome, peso, fabricado, obs, foto from produto ") +
                   where + QStringLiteral(" order by codigo"));
        return q;
    }

private slots:
    void initTestCase() {
        if (!backend_.start(dir_))
            QSKIP(qPrintable(backend_.skipReason()));
        formatSettings() =
            FormatSettings::fromLocaleName(QStringLiteral("pt_BR"), QStringLiteral("pt_BR"));
        formatSettings().shortDateFormat = QStringLiteral("dd/mm/yyyy");
        db_ = std::make_unique<Database>();
        db_->setDatabaseName(QStringLiteral("Test"));
        db_->driverName = backend_.driverName();
        db_->setParams(backend_.params());
    }

    void parametersSurviveTextChanges() {
        Query q(QStringLiteral("Test"));
        q.setText(QStringLiteral("select :a, :b"));
        q.paramByName(QStringLiteral("A")).setAsInteger(1);
        q.paramByName(QStringLiteral("b")).setAsString(QStringLiteral("dois"));
        q.setText(QStringLiteral("select :B as b,\r\n       :c as c"));
        QCOMPARE(q.paramCount(), 2);
        QCOMPARE(q.paramByName(QStringLiteral("b")).asString(), QStringLiteral("dois"));
        QVERIFY(!q.paramByName(QStringLiteral("c")).isBound());
        try {
            q.paramByName(QStringLiteral("a"));
            QFAIL("no error");
        } catch (const ComponentError& e) {
            QCOMPARE(e.message(), QStringLiteral("Parameter 'a' not found"));
        }
        try {
            q.open();
            QFAIL("unbound parameter accepted");
        } catch (const ComponentError& e) {
            QCOMPARE(e.message(), QStringLiteral("No value for parameter 'c'"));
        }
        q.paramByName(QStringLiteral("c")).setValue(Variant::null());
        q.open();
        QCOMPARE(q.fieldByName(QStringLiteral("B")).asString(), QStringLiteral("dois"));
        QVERIFY(q.fieldByName(QStringLiteral("c")).isNull());

        // Clearing the text leaves no parameter, so lines added afterwards start unbound.
        q.sqlClear();
        q.sqlAdd(QStringLiteral("select :b"));
        QVERIFY(!q.paramByName(QStringLiteral("b")).isBound());
    }

    void oneValueForEveryOccurrence() {
        Query q(QStringLiteral("Test"));
        q.setText(QStringLiteral("select count(*) from produto where codigo >= :n and peso > :N"));
        q.paramByName(QStringLiteral("n")).setAsFloat(4);
        q.open();
        QCOMPARE(q.field(0).asInteger(), 1); // codigo 4 (12.75 > 4), codigo 5 (3.5 < 5) fails
    }

    void textAndLines() {
        Query q(QStringLiteral("Test"));
        q.setText(QStringLiteral("select 1\nfrom produto\r\n"));
        QCOMPARE(q.sql(), (QStringList{"select 1", "from produto"}));
        QCOMPARE(q.text(), QStringLiteral("select 1\r\nfrom produto\r\n"));
    }

    void fieldValues_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("isNull");
        QTest::newRow("integer") << "CODIGO" << int(FieldType::LargeInt) << "2" << false;
        QTest::newRow("text") << "Nome" << int(FieldType::String) << "Paleta" << false;
        QTest::newRow("float-with-comma") << "peso" << int(FieldType::Float) << "8,25" << false;
        QTest::newRow("date-time")
            << "fabricado" << int(FieldType::DateTime) << "06/03/2024 12:00:00" << false;
        QTest::newRow("null-text") << "foto" << int(FieldType::Blob) << "" << true;
    }
    void fieldValues() {
        QFETCH(QString, name);
        QFETCH(int, type);
        QFETCH(QString, text);
        QFETCH(bool, isNull);
        auto q = products(QStringLiteral("where codigo = 2"));
        q->open();
        Field& f = q->fieldByName(name);
        QCOMPARE(int(f.dataType()), type);
        QCOMPARE(f.asString(), text);
        QCOMPARE(f.isNull(), isNull);
        QCOMPARE(f.value().isNull(), isNull);
    }

    void nullsAndLookupErrors() {
        auto q = products();
        q->open();
        Field& obs = q->fieldByName(QStringLiteral("OBS"));
        QVERIFY(obs.isNull());
        QCOMPARE(obs.asString(), QString());
        QCOMPARE(obs.asFloat(), 0.0);
        QVERIFY_THROWS_EXCEPTION(ConversionError, obs.value().toString());
        QCOMPARE(q->fieldByName(QStringLiteral("foto")).asBytes(), QByteArray("\x01\x02"));
        QCOMPARE(q->fieldByName(QStringLiteral("foto")).displayText(), QStringLiteral("(BLOB)"));
        try {
            q->fieldByName(QStringLiteral("preco"));
            QFAIL("no error");
        } catch (const ComponentError& e) {
            QCOMPARE(e.message(), QStringLiteral("Field 'preco' not found"));
        }
        QVERIFY_THROWS_EXCEPTION(ComponentError, q->field(6));
        QVERIFY_THROWS_EXCEPTION(ComponentError, q->field(-1));
        q->close();
        QVERIFY_THROWS_EXCEPTION(ComponentError, q->first());
    }

    void navigation() {
        auto q = products();
        q->open();
        QVERIFY(q->bof());
        QVERIFY(!q->eof());
        QCOMPARE(q->recNo(), 1);
        QStringList names;
        for (; !q->eof(); q->next())
            names << q->fieldByName(QStringLiteral("nome")).asString();
        QCOMPARE(names, (QStringList{"Pernil", "Paleta", "Lombo", "Costela", "Bacon: fatiado"}));
        QCOMPARE(q->recNo(), 5);
        q->prior();
        QCOMPARE(q->field(0).asInteger(), 4);
        QVERIFY(!q->eof());
        QCOMPARE(q->moveBy(-10), -3);
        QVERIFY(q->bof());
        QCOMPARE(q->field(0).asInteger(), 1);
        QCOMPARE(q->moveBy(2), 2);
        QCOMPARE(q->field(0).asInteger(), 3);
        q->last();
        QVERIFY(q->eof());
        QCOMPARE(q->field(0).asInteger(), 5);
        QCOMPARE(q->recordCount(), 5);
        q->setRecNo(2);
        QCOMPARE(q->field(1).asString(), QStringLiteral("Paleta"));
        QCOMPARE(q->valueAt(4, 0).toInt(), 5);
        QCOMPARE(q->field(0).asInteger(), 2); // reading elsewhere did not move the cursor
        q->first();
        QVERIFY(q->bof());
        QCOMPARE(q->field(0).asInteger(), 1);
    }

    void emptyResult() {
        auto q = products(QStringLiteral("where codigo > 99"));
        q->open();
        QVERIFY(q->isEmpty());
        QVERIFY(q->eof() && q->bof());
        QCOMPARE(q->recordCount(), 0);
        QCOMPARE(q->recNo(), 0);
        QVERIFY(q->fieldByName(QStringLiteral("nome")).isNull());
        QVERIFY(!q->bookmark().isValid());
        QVERIFY_THROWS_EXCEPTION(ComponentError, q->edit());
    }

    // Empty texts and zero-length blobs take no arena bytes; wherever they fall they read back
    // as empty values, not nulls.
    void emptyTextsAndBlobs_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("first cell of a result") << "select ''" << QByteArray();
        QTest::newRow("first text after a number") << "select 1, ''" << QByteArray();
        QTest::newRow("zero-length blob first") << "select x''" << QByteArray();
        QTest::newRow("after a text") << "select 'a', '', 'b', ''" << QByteArray();
        QTest::newRow("at the end of a full arena chunk")
            << "select substr(hex(zeroblob(32768)), 1), ''" << QByteArray();
        QTest::newRow("text after an empty one") << "select '', 'pernil'" << QByteArray("pernil");
        QTest::newRow("first cell of the second cell chunk")
            << "with recursive n(i) as (select 0 union all select i + 1 from n where i < 4096) "
               "select case when i = 4096 then '' else 'x' end from n"
            << QByteArray();
    }
    void emptyTextsAndBlobs() {
        QFETCH(QString, sql);
        QFETCH(QByteArray, bytes);
        if (backend_.isOdbc())
            QSKIP("Written in SQLite's SQL; tst_odbc covers empty values on ODBC");
        Query q(QStringLiteral("Test"));
        q.setText(sql);
        q.open();
        q.last();
        const Field& f = q.field(q.fieldCount() - 1);
        QVERIFY(!f.isNull());
        QCOMPARE(f.asBytes(), bytes);
        QCOMPARE(f.asString(), QString::fromUtf8(bytes));
        for (int c = 0; c < q.fieldCount(); ++c)
            QVERIFY(!q.field(c).isNull());
    }

    void bookmarks() {
        auto q = products();
        q->open();
        q->moveBy(2);
        const Bookmark third = q->bookmark();
        q->first();
        const Bookmark first = q->bookmark();
        QCOMPARE(Query::compareBookmarks(first, third), -1);
        QCOMPARE(Query::compareBookmarks(third, first), 1);
        QCOMPARE(Query::compareBookmarks(third, third), 0);
        q->gotoBookmark(third);
        QCOMPARE(q->field(1).asString(), QStringLiteral("Lombo"));
        q->close();
        q->open();
        QVERIFY(!q->bookmarkValid(third)); // bookmarks die with the rows they pointed at
        QVERIFY_THROWS_EXCEPTION(ComponentError, q->gotoBookmark(third));
    }

    // Read forward only, a query lets go of the rows behind it as it moves on: each row reads
    // right, and a row let go of cannot be reached again until the query is opened anew.
    void forwardOnly() {
        auto q = products();
        q->setUniDirectional(true);
        q->open();
        const Bookmark first = q->bookmark();
        QStringList names;
        for (; !q->eof(); q->next())
            names << q->fieldByName(QStringLiteral("nome")).asString();
        QCOMPARE(names, (QStringList{"Pernil", "Paleta", "Lombo", "Costela", "Bacon: fatiado"}));
        QCOMPARE(q->recNo(), 5);
        QVERIFY(!q->bookmarkValid(first));
        QVERIFY(q->field(0).isNull());
        QVERIFY_THROWS_EXCEPTION(ComponentError, q->first());
        QVERIFY_THROWS_EXCEPTION(ComponentError, q->prior());
        QVERIFY_THROWS_EXCEPTION(ComponentError, q->setUniDirectional(false));
        q->close();
        QVERIFY_THROWS_EXCEPTION(ComponentError, q->setCachedUpdates(true));
        q->open();
        QCOMPARE(q->field(1).asString(), QStringLiteral("Pernil"));
    }

    void events() {
        Query q(QStringLiteral("Test"));
        q.setText(QStringLiteral("select nome from produto where codigo = :c"));
        q.paramByName(QStringLiteral("c")).setAsInteger(3);
        QStringList log;
        q.beforeOpen = [&](Query& self) {
            log << QStringLiteral("beforeOpen");
            // The handler may rewrite the text; values of parameters still present survive.
            self.setText(self.text().replace(QStringLiteral("nome"), QStringLiteral("peso")));
        };
        q.afterOpen = [&](Query&) { log << QStringLiteral("afterOpen"); };
        q.beforeClose = [&](Query&) { log << QStringLiteral("beforeClose"); };
        q.open();
        QCOMPARE(q.field(0).fieldName(), QStringLiteral("peso"));
        QCOMPARE(q.field(0).asFloat(), 7.0);
        q.close();
        q.close();
        QCOMPARE(log, (QStringList{"beforeOpen", "afterOpen", "beforeClose"}));
    }

    void execSqlAndErrors() {
        Query q(QStringLiteral("Test"));
        q.setText(QStringLiteral("create table scratch (chave integer, numero real)"));
        q.execSql();
        q.setText(QStringLiteral("insert into scratch values (:k, :v)"));
        for (int k = 1; k <= 3; ++k) {
            q.paramByName(QStringLiteral("k")).setAsInteger(k);
            q.paramByName(QStringLiteral("v")).setAsFloat(k * 1.5);
            q.execSql();
            QCOMPARE(q.rowsAffected(), 1);
        }
        q.setText(QStringLiteral("delete from scratch where chave <= :k"));
        q.paramByName(QStringLiteral("k")).setAsInteger(2);
        q.execSql();
        QCOMPARE(q.rowsAffected(), 2);
        QCOMPARE(backend_.count("select count(*) from scratch"), 1);

        q.setText(QStringLiteral("select * from\nno_such_table"));
        try {
            q.open();
            QFAIL("no error");
        } catch (const DatabaseError& e) {
            const QString expected = backend_.missingTableMessage(QStringLiteral("no_such_table"));
            if (backend_.isOdbc())
                QVERIFY2(e.message().contains(expected), qPrintable(e.message()));
            else
                QCOMPARE(e.message(), expected);
            QVERIFY2(e.context().contains(QStringLiteral("select * from")),
                     qPrintable(e.context()));
        }
        QVERIFY(!q.active());
    }

    // The cancel, called from the thread that owns it while another thread runs the
    // statement: a statement still executing (a computation that would run for ages) and one
    // cancelled between two fetches. Both end as a cancel, not as the database's error, and the
    // connection then runs the next statement as usual.
    void cancelStopsTheRunningStatement_data() {
        QTest::addColumn<bool>("executing");
        QTest::newRow("executing") << true;
        QTest::newRow("between fetches") << false;
    }
    void cancelStopsTheRunningStatement() {
        QFETCH(bool, executing);
        Query q(QStringLiteral("Test"));
        const QString rows = backend_.isOdbc()
            ? QStringLiteral("select i from generate_series(1, %1) as n(i)")
            : QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n "
                             "where i < %1) select i from n");
        if (executing)
            q.setText(QStringLiteral("select count(*) from (") + rows.arg(Q_INT64_C(1) << 40) +
                      QStringLiteral(") as c"));
        else
            q.setText(rows.arg(200000));
        std::atomic<bool> ended{false};
        std::exception_ptr failure;
        bool cancelled = false;
        std::thread worker([&] {
            try {
                if (executing) {
                    q.open();
                } else {
                    q.open();
                    cancelRunning(*db_);
                    q.recordCount();
                }
            } catch (const Cancelled&) {
                cancelled = true;
            } catch (...) {
                failure = std::current_exception();
            }
            ended = true;
        });
        QElapsedTimer clock;
        clock.start();
        while (!ended && !clock.hasExpired(30000)) {
            QThread::msleep(20);
            if (executing && clock.hasExpired(100))
                cancelRunning(*db_);
        }
        if (!ended)
            qFatal("the cancelled statement is still running after 30 s");
        worker.join();
        if (failure) {
            try {
                std::rethrow_exception(failure);
            } catch (const std::exception& e) {
                QFAIL(qPrintable(messageOf(e)));
            }
        }
        QVERIFY(cancelled);
        q.close();
        q.setText(QStringLiteral("select count(*) from produto"));
        q.open();
        QCOMPARE(q.field(0).asInteger(), 5);
    }

    void cachedEditsStayLocal() {
        auto q = products();
        q->open();
        QVERIFY_THROWS_EXCEPTION(ComponentError, q->edit()); // read-only without cached updates
        q->close();
        q->setCachedUpdates(true);
        q->open();
        QVERIFY_THROWS_EXCEPTION(ComponentError, q->field(2).setAsFloat(1)); // not editing

        q->moveBy(1);
        q->edit();
        q->fieldByName(QStringLiteral("peso")).setValue(Variant::string(QStringLiteral("99,5")));
        QCOMPARE(q->fieldByName(QStringLiteral("peso")).asFloat(), 99.5);
        q->post();
        q->next();
        q->edit();
        q->fieldByName(QStringLiteral("nome")).setAsString(QStringLiteral("descartado"));
        q->cancel();
        q->edit();
        q->fieldByName(QStringLiteral("obs")).setAsString(QStringLiteral("marcado"));
        q->first(); // leaving an edited row posts it
        QCOMPARE(q->valueAt(1, 2).toDouble(), 99.5);
        QCOMPARE(q->valueAt(2, 1).toString(), QStringLiteral("Lombo"));
        QCOMPARE(q->valueAt(2, 4).toString(), QStringLiteral("marcado"));
        QVERIFY(q->updatesPending());
        QVERIFY_THROWS_EXCEPTION(ConversionError, [&] {
            q->edit();
            q->fieldByName(QStringLiteral("peso")).setAsString(QStringLiteral("abc"));
        }());
        q->cancel();

        QCOMPARE(backend_.count("select count(*) from produto where peso = 99.5 or "
                                "obs = 'marcado'"),
                 0);
        q->close();
        q->open();
        QCOMPARE(q->valueAt(1, 2).toDouble(), 8.25); // closing dropped the cache
    }

    void observersFollowTheCursor() {
        struct Log : DataSetObserver {
            QList<int> events;
            void dataSetEvent(Query&, Event e, qint64) override { events << int(e); }
        } log;
        auto q = products();
        q->setCachedUpdates(true);
        q->addObserver(&log);
        q->open();
        q->next();
        q->edit();
        q->field(1).setAsString(QStringLiteral("x"));
        q->post();
        q->close();
        q->removeObserver(&log);
        using E = DataSetObserver::Event;
        QCOMPARE(log.events, (QList<int>{int(E::Opened), int(E::Scrolled), int(E::RecordChanged),
                                         int(E::Closed)}));

        // A query destroyed while observed closes, then says it is going away.
        log.events.clear();
        q->addObserver(&log);
        q->open();
        q.reset();
        QCOMPARE(log.events, (QList<int>{int(E::Opened), int(E::Closed), int(E::Destroyed)}));
    }
};

QTEST_GUILESS_MAIN(tst_Query)
#include "tst_query.moc"
