// The database component: parameter list rules, aliases, adopting and dropping a host's handle,
// connecting by itself with its after-connect event, and the refusals. Runs on every backend
// (see Backend.h).
#include "Backend.h"

#include "core/Errors.h"

#include <QtTest>

using namespace qelta;
using namespace qelta::db;

// Checks how a Database and the Query objects that name it by alias behave over a real connection
// of the backend the fixture started. In the connection tests a local Database is given an alias,
// a driver name and parameters, and opening a Query is usually what makes it connect. Other tests
// hand it a handle opened outside and watch who closes it. The parameter list tests need no
// connection. Shared between tests are only the temporary directory and the backend, which
// initTestCase must start first.
class tst_Database : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    // Declared after dir_, so it is destroyed first, while the directory it was started with still
    // exists.
    fixture::Backend backend_;

private slots:
    void initTestCase() {
        // A skip raised in initTestCase skips the whole class, so no test runs against a backend
        // that did not start.
        if (!backend_.start(dir_))
            QSKIP(qPrintable(backend_.skipReason()));
    }

    void paramListLookups_data() {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("present");
        // Only the first equals sign separates key and value, so a password may itself contain
        // one: PASSWORD=a=b gives a=b.
        QTest::newRow("first-equals-splits") << QStringList{"PASSWORD=a=b"} << "password"
                                             << "a=b" << true;
        // The earlier line wins although the two keys differ in case, and the lookup uses a third
        // spelling: the answer is 2, not 3.
        QTest::newRow("first-of-duplicates")
            << QStringList{"LANGUAGE=2", "language=3"} << "Language"
            << "2" << true;
        QTest::newRow("empty-value") << QStringList{"SCHEMA CACHE DIR="} << "SCHEMA CACHE DIR"
                                     << "" << true;
        // value() gives an empty text here just as for the empty-value row; only contains() tells
        // a missing key from an empty one.
        QTest::newRow("missing") << QStringList{"A=1"} << "B"
                                 << "" << false;
        // A line without an equals sign is a key with an empty value. It also counts as the first
        // of the duplicates, so FLAG=1 behind it is not reached.
        QTest::newRow("line-without-equals") << QStringList{"FLAG", "FLAG=1"} << "FLAG"
                                             << "" << true;
        QTest::newRow("blank-in-key") << QStringList{"SERVER NAME=plant"} << "server name"
                                      << "plant" << true;
    }
    void paramListLookups() {
        QFETCH(QStringList, lines);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(bool, present);
        const ParamList list(lines);
        QCOMPARE(list.value(key), value);
        QCOMPARE(list.contains(key), present);
    }

    void paramListFromText() {
        // Both Windows line ends are removed and the last one does not add a blank third line. A
        // key with nothing after its equals sign is kept as it stands.
        const ParamList list = ParamList::fromText(QStringLiteral("LANGUAGE=1\r\nA=\r\n"));
        QCOMPARE(list.lines(), (QStringList{"LANGUAGE=1", "A="}));
        QVERIFY(ParamList::fromText(QString()).isEmpty());
    }

    void aliasesMatchInAnyCase() {
        Database db;
        db.setDatabaseName(QStringLiteral("Data_Base"));
        QCOMPARE(Database::findByAlias(QStringLiteral("data_base")), &db);
        Database other;
        // The first Database is still alive and holds the name, so a spelling that differs only in
        // case is refused as a duplicate.
        QVERIFY_THROWS_EXCEPTION(ComponentError,
                                 other.setDatabaseName(QStringLiteral("DATA_BASE")));
    }

    void selfConnectionRunsAfterConnectFirst() {
        Database db;
        db.setDatabaseName(QStringLiteral("Self"));
        db.driverName = backend_.driverName();
        db.setParams(backend_.params());
        QStringList events;
        db.afterConnect = [&](Database& d) {
            events << QStringLiteral("afterConnect");
            // The state has already changed when the handler runs. That is why the inner query
            // below can use the same alias without starting another connection and calling the
            // handler again.
            QCOMPARE(d.state(), Database::State::SelfConnected);
            Query inner(QStringLiteral("self")); // the handler's own statements run on it
            inner.setText(QStringLiteral("select count(*) from produto"));
            inner.open();
            QCOMPARE(inner.field(0).asInteger(), 5);
        };
        Query q(QStringLiteral("SELF"));
        q.afterOpen = [&](Query&) { events << QStringLiteral("afterOpen"); };
        q.setText(QStringLiteral("select nome from produto"));
        q.open();
        // The outer query triggered the connection, yet its own afterOpen comes last: the handler
        // runs to its end before the waiting statement is opened.
        QCOMPARE(events, (QStringList{"afterConnect", "afterOpen"}));
        QVERIFY(db.connected());

        // A second query does not connect again.
        Query again(QStringLiteral("Self"));
        again.setText(QStringLiteral("select 1"));
        again.open();
        QCOMPARE(events.count(QStringLiteral("afterConnect")), 1);

        // Closing the component closes its datasets and the connection it made.
        const DbHandle own = db.handle();
        db.close();
        QVERIFY(!q.active());
        QVERIFY(!again.active());
        QVERIFY(!isLiveHandle(own));
    }

    void failingAfterConnectReachesTheQuery() {
        Database db;
        db.setDatabaseName(QStringLiteral("Failing"));
        db.driverName = backend_.driverName();
        db.setParams(backend_.params());
        db.afterConnect = [](Database&) {
            Query bad(QStringLiteral("Failing"));
            bad.setText(QStringLiteral("select * from no_such_table"));
            bad.open();
        };
        Query q(QStringLiteral("Failing"));
        q.setText(QStringLiteral("select 1"));
        try {
            q.open();
            QFAIL("no error");
        } catch (const DatabaseError& e) {
            // The outer statement is a plain select 1, so an error naming no_such_table can only
            // have come from the handler and passed out through q.open().
            QVERIFY2(
                e.message().contains(backend_.missingTableMessage(QStringLiteral("no_such_table"))),
                qPrintable(e.message()));
        }
        QVERIFY(db.connected()); // the connection stays open
    }

    void paramsRefusedWhileConnected() {
        Database db;
        db.driverName = backend_.driverName();
        db.setParams(backend_.params());
        db.open();
        try {
            db.setParams(ParamList({QStringLiteral("LANGUAGE=2")}));
            // QFAIL records the failure and returns; it throws nothing, so the catch below does
            // not swallow it.
            QFAIL("no error");
        } catch (const ComponentError& e) {
            QCOMPARE(e.message(),
                     QStringLiteral("Cannot perform this operation on an open database"));
        }
        // A refused call must change nothing: the list is still the one the connection was opened
        // with.
        QCOMPARE(db.params().lines(), backend_.params().lines());
        db.close();
        // The same list is accepted once the component is closed, which shows that the open state
        // was the only obstacle.
        db.setParams(ParamList({QStringLiteral("LANGUAGE=2")}));
        QCOMPARE(db.paramValue(QStringLiteral("language")), QStringLiteral("2"));
    }

    void adoptionSharesTheHostSession() {
        // Opened by the test in the role of the host, which therefore owns the handle and closes
        // it at the end.
        const DbHandle host = openHandle(backend_.driverName(), backend_.params());
        {
            // Rows only the host's connection can see prove the component runs on it.
            Database hostSide;
            hostSide.setDatabaseName(QStringLiteral("Host"));
            hostSide.setHandle(host);
            Query q(QStringLiteral("Host"));
            // A temporary table belongs to the session that created it, so a later query finds it
            // only when it runs on this same handle.
            q.setText(QStringLiteral("create temp table sessao (nome text)"));
            q.execSql();
            q.setText(QStringLiteral("insert into sessao values ('*BDE*LANGUAGE')"));
            q.execSql();
        }
        QVERIFY(isLiveHandle(host)); // dropping by destruction left it open

        Database db;
        db.setDatabaseName(QStringLiteral("Adopting"));
        bool connectedEvent = false;
        db.afterConnect = [&](Database&) { connectedEvent = true; };
        db.setHandle(host);
        QCOMPARE(db.state(), Database::State::Adopted);
        Query q(QStringLiteral("adopting"));
        q.setText(QStringLiteral("select nome from sessao"));
        q.open();
        QCOMPARE(q.field(0).asString(), QStringLiteral("*BDE*LANGUAGE"));
        // Neither adopting the handle nor opening a query on it counts as connecting, so the
        // after-connect event stays silent.
        QVERIFY(!connectedEvent);

        // Passing null gives the handle back: the datasets are closed and the state returns to
        // Unconnected, but the host's connection stays open.
        db.setHandle(nullptr);
        QVERIFY(!q.active());
        QCOMPARE(db.state(), Database::State::Unconnected);
        QVERIFY(isLiveHandle(host));
        db.setHandle(host); // adopt again, as a second hand-over does
        // The query kept its text and alias while it was closed, so it opens again without being
        // set up anew.
        q.open();
        QCOMPARE(q.recordCount(), 1);
        // On an adopted handle close() only lets go of it, whereas in
        // selfConnectionRunsAfterConnectFirst the same call ends the connection.
        db.close();
        QVERIFY(isLiveHandle(host));
        closeHandle(host);
        QVERIFY(!isLiveHandle(host));
    }

    void refusedHandles_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("garbage-pointer") << 0 << "Invalid database handle";
        QTest::newRow("closed-handle") << 1 << "Invalid database handle";
        // The handle is live, so only the session differs. The message names both sides, and
        // Default is the session of a Database that was given none.
        QTest::newRow("other-session") << 2
                                       << "Database handle belongs to session 'Reports', not to "
                                          "session 'Default'";
    }
    void refusedHandles() {
        QFETCH(int, kind);
        QFETCH(QString, message);
        DbHandle handle = nullptr;
        int dummy = 0;
        if (kind == 0) {
            // The address of a local int is a non-null pointer that never came from openHandle.
            handle = reinterpret_cast<DbHandle>(&dummy);
        } else if (kind == 1) {
            handle = openHandle(backend_.driverName(), backend_.params());
            // The variable keeps its old value after closing, so a handle that was once valid is
            // offered.
            closeHandle(handle);
        } else {
            handle =
                openHandle(backend_.driverName(), backend_.params(), QStringLiteral("Reports"));
        }
        Database db;
        try {
            db.setHandle(handle);
            QFAIL("handle accepted");
        } catch (const ComponentError& e) {
            QCOMPARE(e.message(), message);
        }
        QCOMPARE(db.state(), Database::State::Unconnected);
        // The refusal leaves the handle with its opener. Kind 1 is closed already and kind 0 was
        // never a connection, so only this one needs closing.
        if (kind == 2)
            closeHandle(handle);
    }

    void connectingWithoutDriverOrFile() {
        Database db;
        db.setDatabaseName(QStringLiteral("Nowhere"));
        Query q(QStringLiteral("Nowhere"));
        q.setText(QStringLiteral("select 1"));
        // The alias is found but names no driver, which is an error of the component's setup. Once
        // a driver is set, the failures below come as DatabaseError instead.
        QVERIFY_THROWS_EXCEPTION(ComponentError, q.open());
        db.driverName = backend_.driverName();
        if (backend_.isOdbc()) {
            db.setParams(ParamList({QStringLiteral("ODBC DSN=NoSuchDataSource")}));
            QVERIFY_THROWS_EXCEPTION(DatabaseError, q.open());
        } else {
            db.setParams(ParamList({QStringLiteral("SERVER NAME=") + dir_.filePath("missing.db")}));
            QVERIFY_THROWS_EXCEPTION(DatabaseError, q.open());
            // A failed connection must not leave a new, empty database file behind at the mistyped
            // path.
            QVERIFY(!QFile::exists(dir_.filePath("missing.db")));
        }
        QCOMPARE(db.state(), Database::State::Unconnected);
        // Here the alias itself is unknown, a different cause from the incomplete Database above
        // but the same error class.
        Query unknown(QStringLiteral("NoSuchAlias"));
        unknown.setText(QStringLiteral("select 1"));
        QVERIFY_THROWS_EXCEPTION(ComponentError, unknown.open());
    }

    void queryOutlivesItsDatabase() {
        // Declared outside the block so that it is still alive after the Database it is open on
        // has been destroyed.
        Query q(QStringLiteral("Short"));
        {
            Database db;
            db.setDatabaseName(QStringLiteral("Short"));
            db.driverName = backend_.driverName();
            db.setParams(backend_.params());
            q.setText(QStringLiteral("select * from produto"));
            q.open();
        }
        QVERIFY(!q.active());
        // The alias went away with its Database, so opening again reports an error instead of
        // reaching for the destroyed object.
        QVERIFY_THROWS_EXCEPTION(ComponentError, q.open());
    }
};

QTEST_GUILESS_MAIN(tst_Database)
#include "tst_database.moc"
