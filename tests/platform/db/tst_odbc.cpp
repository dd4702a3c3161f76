// The ODBC driver on a private PostgreSQL server, for what only this driver does: connection
// strings, every parameter type there and back, typed nulls, date-times with milliseconds, wide
// texts, a result of many blocks, the driver's diagnostics without the password, and a server
// that goes away under an open session and comes back. The rest of the data-access suite runs on
// this driver as tst_query_odbc.
#include "PgServer.h"

#include "core/DateTime.h"
#include "core/Errors.h"
#include "db/Database.h"
#include "db/Handle.h"
#include "db/OdbcDriver.h"
#include "db/Query.h"

#include <QtTest>
#include <cmath>

using namespace qelta;
using namespace qelta::db;

// Drives the ODBC driver against a PostgreSQL server started for this run. initTestCase starts the
// server, registers the driver and sets up one Database under a shared alias; the first Query that
// uses the alias makes it connect. Values go in as parameters and are read back through the
// driver, and in places psql reads them too, as a witness that does not depend on it. Tests that
// log in as someone else or lose the server use their own handles or their own Database. The
// declaration below lets a Variant be a column of a test table.
Q_DECLARE_METATYPE(qelta::Variant)

namespace {

// The alias that db_ takes in initTestCase and that most queries here are created with.
const QString Alias = QStringLiteral("Pg");

// Equal as the application would read them: bytes for blobs, day numbers to the millisecond,
// exact 64-bit integers, numbers, or texts.
bool sameValue(const Variant& got, const Variant& expected) {
    // A null equals only another null. This has to come first, because the conversions below would
    // otherwise compare a null with an ordinary value.
    if (got.isEmptyOrNull() || expected.isEmptyOrNull())
        return got.isEmptyOrNull() == expected.isEmptyOrNull();
    // The expected value's type picks the comparison, since a column may hand back another type
    // than was bound: an Integer written to a BIGINT column is read as LargeInt.
    switch (expected.type()) {
    case VarType::Blob:
        return got.toBytes() == expected.toBytes();
    case VarType::Date:
        // Day numbers are doubles with the time as a fraction, so they are compared within half a
        // millisecond: a day has 86400000 of them.
        return std::fabs(got.toDateTime() - expected.toDateTime()) < 0.5 / 86400000;
    case VarType::Int64:
    case VarType::Integer:
    case VarType::SmallInt:
        // Compared as integers because a double cannot tell 9007199254740993 from
        // 9007199254740992.
        return got.toInt64() == expected.toInt64();
    case VarType::Boolean:
        return got.toBool() == expected.toBool();
    case VarType::Double:
    case VarType::Currency:
        return std::fabs(got.toDouble() - expected.toDouble()) < 1e-9;
    default:
        return got.toString() == expected.toString();
    }
}

QString describe(const Variant& v) {
    if (v.isEmptyOrNull())
        return QStringLiteral("(null)");
    // Blob bytes need not be printable text, so a failure message shows them in hexadecimal.
    if (v.type() == VarType::Blob)
        return QString::fromLatin1(v.toBytes().toHex());
    return varTypeName(v.type()) + u' ' + v.toString();
}

} // namespace

class tst_Odbc : public QObject {
    Q_OBJECT

    fixture::PgServer server_;
    // Held by pointer so that it can be created after the driver is registered and destroyed
    // before the server is stopped.
    std::unique_ptr<Database> db_;

    // The user and password travel as separate lines, which the driver adds to the connection
    // string as UID and PWD. The optional text carries further driver settings, as lostServer does
    // for fetching in portions.
    ParamList params(const QString& extra = {}) const {
        return ParamList(
            {QStringLiteral("ODBC CONNECTION STRING=") + server_.connectionString(extra),
             QStringLiteral("USER NAME=") + server_.user(),
             QStringLiteral("PASSWORD=") + server_.password()});
    }

    // A column of every type the driver reads.
    void createTypedTable() {
        // Called for each data row, hence IF NOT EXISTS. NUMERIC(10) has no decimals and is
        // expected back as LargeInt, while NUMERIC(12,4) is expected as Float.
        server_.psql(QStringLiteral(
            "CREATE TABLE IF NOT EXISTS tipos (chave INTEGER, n_int BIGINT, n_int4 INTEGER, "
            "n_num NUMERIC(10), n_dec NUMERIC(12,4), n_real DOUBLE PRECISION, n_stamp TIMESTAMP, "
            "n_date DATE, n_text VARCHAR(30), n_memo TEXT, n_bool BOOLEAN, n_blob BYTEA)"));
    }

private slots:
    void initTestCase() {
        if (!server_.start())
            QSKIP(qPrintable(server_.skipReason()));
        server_.useQuietOdbcDriver();
        // Must happen before a Database connects, because the driver is looked up by this name.
        registerDriver(std::make_shared<OdbcDriver>(QStringLiteral("ODBC")));
        db_ = std::make_unique<Database>();
        db_->setDatabaseName(Alias);
        db_->driverName = QStringLiteral("ODBC");
        // Nothing is opened here; the connection is made when the first query runs.
        db_->setParams(params());
    }

    void connectionStrings_data() {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("expected");
        QTest::newRow("dsn-user-password")
            << QStringList{"ODBC DSN=PLANTA", "USER NAME=qelta", "PASSWORD=s3gredo"}
            << "DSN=PLANTA;UID=qelta;PWD=s3gredo";
        // A semicolon or closing brace would end the value early, so it is put in braces and an
        // inner closing brace is doubled: a;b}c=d becomes {a;b}}c=d}. The blank inside Planta Sul
        // needs no braces.
        QTest::newRow("separators-braced")
            << QStringList{"ODBC DSN=Planta Sul", "USER NAME=qelta", "PASSWORD=a;b}c=d"}
            << "DSN=Planta Sul;UID=qelta;PWD={a;b}}c=d}";
        // Blanks at either end do need braces, unlike a blank in the middle. Without a user line
        // there is no UID part at all.
        QTest::newRow("blank-edges-braced")
            << QStringList{"ODBC DSN=PLANTA", "PASSWORD= x "} << "DSN=PLANTA;PWD={ x }";
        // Credentials already in the string win over the separate lines, and they are recognised
        // in any case: uid and Pwd here.
        QTest::newRow("string-keeps-its-credentials")
            << QStringList{"ODBC CONNECTION STRING=Driver={X};Server=h;uid=u;Pwd=p",
                           "USER NAME=outro", "PASSWORD=q"}
            << "Driver={X};Server=h;uid=u;Pwd=p";
        // The full string takes precedence and the DSN line is dropped. The semicolon already at
        // its end is not doubled when UID=u is added.
        QTest::newRow("string-before-dsn")
            << QStringList{"ODBC DSN=PLANTA", "ODBC CONNECTION STRING=Driver={X};", "USER NAME=u"}
            << "Driver={X};UID=u";
        QTest::newRow("nothing") << QStringList{"USER NAME=u"} << "UID=u";
    }
    void connectionStrings() {
        QFETCH(QStringList, lines);
        QFETCH(QString, expected);
        QCOMPARE(odbcConnectionString(ParamList(lines)), expected);
    }

    // Every kind of value the layer binds, written into a column of its type and read back.
    void parameterRoundTrips_data() {
        QTest::addColumn<QString>("column");
        QTest::addColumn<Variant>("value");
        // The field type the column is expected to report, not the type of the bound value;
        // carried as an int and turned back into a FieldType for the check.
        QTest::addColumn<int>("type");
        QTest::newRow("integer") << "n_int" << Variant::integer(-42) << int(FieldType::LargeInt);
        // This is 2 to the power of 53 plus 1, the first whole number a double cannot hold. Any
        // detour through a double would bring back a value one lower.
        QTest::newRow("int64-beyond-double")
            << "n_int" << Variant::int64(9007199254740993LL) << int(FieldType::LargeInt);
        QTest::newRow("small") << "n_int4" << Variant::smallInt(7) << int(FieldType::Integer);
        QTest::newRow("float") << "n_real" << Variant::real(3.0625) << int(FieldType::Float);
        QTest::newRow("currency") << "n_dec" << Variant::currency(1234.5678)
                                  << int(FieldType::Float);
        // Ten digits fill the column's whole precision. The value is bound as a double but comes
        // back as an integer type, since the column has no decimals.
        QTest::newRow("whole-numeric")
            << "n_num" << Variant::real(1234567890.0) << int(FieldType::LargeInt);
        QTest::newRow("date-time-ms")
            << "n_stamp" << Variant::date(encodeDateTime(2024, 3, 6, 13, 45, 30, 250))
            << int(FieldType::DateTime);
        QTest::newRow("before-1899")
            << "n_stamp" << Variant::date(encodeDateTime(1850, 6, 15, 18, 0, 0))
            << int(FieldType::DateTime);
        // The euro sign lies outside Latin-1, so a conversion limited to that character set would
        // lose it even if the accents survived.
        QTest::newRow("text-accents")
            << "n_text" << Variant::string(QStringLiteral("Câmara frigorífica ç €"))
            << int(FieldType::String);
        // An empty text must not turn into a null: in SQL nothing equals null, so the select below
        // would then find no row.
        QTest::newRow("text-empty")
            << "n_text" << Variant::string(QString()) << int(FieldType::String);
        QTest::newRow("memo") << "n_memo" << Variant::string(QStringLiteral("linha 1\nlinha 2"))
                              << int(FieldType::Memo);
        QTest::newRow("boolean") << "n_bool" << Variant::boolean(true) << int(FieldType::Boolean);
        // The length is given because the first byte is zero, and a plain C string would end
        // there.
        QTest::newRow("blob") << "n_blob" << Variant::blob(QByteArray("\x00\x01\xff\x7f", 4))
                              << int(FieldType::Blob);
    }
    void parameterRoundTrips() {
        QFETCH(QString, column);
        QFETCH(Variant, value);
        QFETCH(int, type);
        createTypedTable();
        Query insert(Alias);
        // A column name cannot be a bound parameter, so it is put into the text, while the value
        // itself stays a parameter.
        insert.setText(QStringLiteral("insert into tipos (chave, %1) values (1, :v)").arg(column));
        insert.paramByName(QStringLiteral("v")).setValue(value);
        insert.execSql();

        Query q(Alias);
        q.setText(QStringLiteral("select %1 from tipos where %1 = :v").arg(column));
        q.paramByName(QStringLiteral("v")).setValue(value); // the same value compares equal
        q.open();
        // Finding the row shows that the value is also bound correctly in a comparison, not only
        // when it is stored.
        QCOMPARE(q.recordCount(), 1);
        // The types are compared by name so that a failure prints words instead of numbers.
        QCOMPARE(fieldTypeName(q.field(0).dataType()), fieldTypeName(FieldType(type)));
        const Variant back = q.field(0).value();
        QVERIFY2(sameValue(back, value), qPrintable(describe(back) + " != " + describe(value)));
        // The table is shared by all data rows and by nulls(), which selects without a condition,
        // so each run has to leave it empty.
        server_.psql(QStringLiteral("DELETE FROM tipos"));
    }

    // A null keeps the type its parameter was given, and nulls of every column type read back
    // as nulls of that column's type.
    void nulls_data() {
        QTest::addColumn<QString>("column");
        QTest::addColumn<int>("type");
        QTest::newRow("bigint") << "n_int" << int(FieldType::LargeInt);
        QTest::newRow("integer") << "n_int4" << int(FieldType::Integer);
        // Compare with the next row: the column's scale alone decides between LargeInt and Float,
        // even when there is no value to look at.
        QTest::newRow("numeric-scale-0") << "n_num" << int(FieldType::LargeInt);
        QTest::newRow("numeric-scaled") << "n_dec" << int(FieldType::Float);
        QTest::newRow("double") << "n_real" << int(FieldType::Float);
        QTest::newRow("timestamp") << "n_stamp" << int(FieldType::DateTime);
        QTest::newRow("date") << "n_date" << int(FieldType::Date);
        QTest::newRow("varchar") << "n_text" << int(FieldType::String);
        QTest::newRow("text") << "n_memo" << int(FieldType::Memo);
        QTest::newRow("boolean") << "n_bool" << int(FieldType::Boolean);
        QTest::newRow("bytea") << "n_blob" << int(FieldType::Blob);
    }
    void nulls() {
        QFETCH(QString, column);
        QFETCH(int, type);
        createTypedTable();
        Query insert(Alias);
        insert.setText(QStringLiteral("insert into tipos (chave, %1) values (1, :v)").arg(column));
        // A typed parameter set to null stays of its type, as the server expects for the column.
        Param& v = insert.paramByName(QStringLiteral("v"));
        // Each setter is called for the type it leaves on the parameter; the value itself is
        // replaced by null right after the switch.
        switch (FieldType(type)) {
        case FieldType::Float:
            v.setAsFloat(0);
            break;
        case FieldType::DateTime:
        case FieldType::Date:
            v.setAsDateTime(0);
            break;
        case FieldType::Boolean:
            v.setAsBoolean(false);
            break;
        case FieldType::Blob:
            v.setValue(Variant::blob({}));
            break;
        case FieldType::String:
        case FieldType::Memo:
            v.setAsString({});
            break;
        // Covers both LargeInt and Integer: a null typed as a 64-bit integer is accepted by the
        // INTEGER column too.
        default:
            v.setAsLargeInt(0);
        }
        // Clears the value but not the type. Without the switch above, the server would get a null
        // of no particular type.
        v.setValue(Variant::null());
        insert.execSql();
        QCOMPARE(insert.rowsAffected(), 1);

        Query q(Alias);
        q.setText(QStringLiteral("select %1 from tipos").arg(column));
        q.open();
        QCOMPARE(fieldTypeName(q.field(0).dataType()), fieldTypeName(FieldType(type)));
        QVERIFY(q.field(0).isNull());
        // The field and the value it hands out must both report null, while the text form is
        // simply empty.
        QVERIFY(q.field(0).value().isNull());
        QCOMPARE(q.field(0).asString(), QString());
        server_.psql(QStringLiteral("DELETE FROM tipos"));
    }

    void datesWithTimes() {
        server_.psql(QStringLiteral("CREATE TABLE lote (codigo INTEGER, producao TIMESTAMP, "
                                    "validade DATE, hora TIME)"));
        const DateTime produced = encodeDateTime(2024, 12, 31, 23, 59, 58, 125);
        Query insert(Alias);
        insert.setText(QStringLiteral("insert into lote values (1, :p, :v, :h)"));
        insert.paramByName(QStringLiteral("p")).setAsDateTime(produced);
        insert.paramByName(QStringLiteral("v")).setAsDate(encodeDate(2025, 2, 28));
        // The target column is a TIME, so the date part of the parameter has to be dropped and
        // only 06:30 stored.
        insert.paramByName(QStringLiteral("h")).setAsDateTime(encodeDateTime(2024, 1, 1, 6, 30, 0));
        insert.execSql();
        // psql reads the row without the ODBC driver, so an error made in writing cannot be hidden
        // by the same error in reading.
        QCOMPARE(server_.psql(QStringLiteral("select producao, validade, hora from lote")),
                 QStringLiteral("2024-12-31 23:59:58.125|2025-02-28|06:30:00"));

        Query q(Alias);
        // The equality only matches when the parameter carries its 125 milliseconds into the
        // comparison as well.
        q.setText(QStringLiteral("select producao, validade, hora from lote where producao = :p"));
        q.paramByName(QStringLiteral("p")).setAsDateTime(produced);
        q.open();
        QCOMPARE(q.recordCount(), 1);
        QCOMPARE(q.field(0).dataType(), FieldType::DateTime);
        QVERIFY(std::fabs(q.field(0).asDateTime() - produced) < 0.5 / 86400000);
        QCOMPARE(q.field(1).dataType(), FieldType::Date);
        QCOMPARE(q.field(1).asDateTime(), encodeDate(2025, 2, 28));
        QCOMPARE(q.field(2).dataType(), FieldType::Time);
        // A time alone is a fraction of a day with no date in it: half past six is 6.5 of 24
        // hours.
        QCOMPARE(q.field(2).asDateTime(), 6.5 / 24);
    }

    void wideText() {
        // Every UTF-8 length: ASCII, Latin accents, the euro sign, and a character outside the
        // basic plane (a surrogate pair in UTF-16).
        QString text;
        // size() counts UTF-16 units, so the loop stops at the first whole repetition that reaches
        // 100000 of them.
        while (text.size() < 100000)
            text += QStringLiteral("Lombo suíno € 🐖 ");
        server_.psql(QStringLiteral("CREATE TABLE memo (codigo INTEGER, texto TEXT)"));
        Query insert(Alias);
        insert.setText(QStringLiteral("insert into memo values (1, :t)"));
        insert.paramByName(QStringLiteral("t")).setAsString(text);
        insert.execSql();
        // The server counts characters, so the pig is one to it but two units in a QString.
        // Converting to UCS-4 gives the matching count.
        QCOMPARE(server_.psql(QStringLiteral("select length(texto) from memo")),
                 QString::number(text.toUcs4().size()));

        Query q(Alias);
        q.setText(QStringLiteral("select codigo, texto from memo"));
        q.open();
        QCOMPARE(q.field(1).dataType(), FieldType::Memo);
        QCOMPARE(q.field(1).asString(), text);
        // Read after the long text, to show that fetching it left the other column of the row
        // intact.
        QCOMPARE(q.field(0).asInteger(), 1);
    }

    void manyBlocks() {
        Query q(Alias);
        // The server computes the rows, so no table is needed, and each column follows from g: the
        // row with g = 14 has metade 7, the text linha 14 and a null in talvez.
        q.setText(
            QStringLiteral("select g as n, g * 0.5 as metade, 'linha ' || g as texto, "
                           "timestamp '2024-01-01 00:00:00' + g * interval '1 minute' as quando, "
                           "case when g % 7 = 0 then null else g end as talvez "
                           "from generate_series(1, 100000) g order by g"));
        q.open();
        qint64 rows = 0, sum = 0, nulls = 0;
        double halves = 0;
        for (; !q.eof(); q.next()) {
            ++rows;
            sum += q.field(0).asLargeInt();
            halves += q.field(1).asFloat();
            nulls += q.field(4).isNull() ? 1 : 0;
        }
        QCOMPARE(rows, 100000);
        // The sum of 1 to 100000 is 100000 * 100001 / 2, so a row lost or read twice would show.
        // The halves add up to exactly half of it, as multiples of 0.5 are exact in a double.
        QCOMPARE(sum, 5000050000LL);
        QCOMPARE(halves, 2500025000.0);
        // Integer division gives 14285, the number of multiples of 7 up to 100000.
        QCOMPARE(nulls, 100000 / 7);
        // Rows on both sides of a block boundary and the last one.
        for (qint64 row : {0LL, 1023LL, 1024LL, 1025LL, 99999LL}) {
            // Record numbers start at 1 while the list counts from 0: 1023 goes to record 1024,
            // whose n is 1024 and whose time is 1024 minutes after midnight. The loop above ended
            // at the last row, so this also goes back to rows passed long ago.
            q.setRecNo(row + 1);
            QCOMPARE(q.field(0).asLargeInt(), row + 1);
            QCOMPARE(q.field(2).asString(), QStringLiteral("linha %1").arg(row + 1));
            QCOMPARE(q.field(3).asDateTime(), encodeDate(2024, 1, 1) + (row + 1) / 1440.0);
        }
    }

    void diagnostics_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("text");
        QTest::newRow("syntax") << "select from where"
                                << "42601"
                                << "syntax error";
        // The line break matters to the context check below, which looks only for the first line,
        // select * from.
        QTest::newRow("missing-table") << "select * from\nnao_existe"
                                       << "42P01"
                                       << "relation \"nao_existe\" does not exist";
        // The divisor becomes zero only once the counts are computed, so this error comes from
        // running the statement, not from parsing it.
        QTest::newRow("division-by-zero") << "select 1 / (select count(*) - count(*) from pg_class)"
                                          << "22012"
                                          << "division by zero";
    }
    void diagnostics() {
        QFETCH(QString, sql);
        QFETCH(QString, state);
        QFETCH(QString, text);
        Query q(Alias);
        q.setText(sql);
        try {
            q.open();
            QFAIL("no error");
        } catch (const ConnectionLostError& e) {
            // An ordinary error of a statement must not be classed as a lost connection, since
            // that would close the component and its datasets.
            QFAIL(qPrintable(QStringLiteral("taken for a lost connection: ") + e.message()));
        } catch (const DatabaseError& e) {
            QCOMPARE(e.sqlState(), state);
            QVERIFY2(e.message().contains(text), qPrintable(e.message()));
            QVERIFY2(e.context().contains(sql.section(u'\n', 0, 0)), qPrintable(e.context()));
        }
        QVERIFY(!q.active());
        QVERIFY(db_->connected()); // an error of a statement leaves the session alone
        // The same Query is used again after its failure, so neither it nor the session may keep
        // anything of the error.
        q.setText(QStringLiteral("select 2"));
        q.open();
        QCOMPARE(q.field(0).asInteger(), 2);
    }

    // A password with separators works, and no error of a failed login shows it.
    void passwordsStaySecret() {
        // Holds a semicolon, a closing brace and an equals sign, so it only logs in when the
        // connection string is quoted as in the separators-braced case.
        const QString secret = QStringLiteral("Sal;ga}do=9");
        server_.psql(QStringLiteral("CREATE ROLE operador LOGIN PASSWORD 'Sal;ga}do=9'"));
        ParamList good({QStringLiteral("ODBC CONNECTION STRING=") + server_.connectionString(),
                        QStringLiteral("USER NAME=operador"),
                        QStringLiteral("PASSWORD=") + secret});
        // Reaching the next line is the check: a refused login would throw.
        const DbHandle handle = openHandle(QStringLiteral("ODBC"), good);
        closeHandle(handle);

        const QString wrong = QStringLiteral("Errada-%1").arg(server_.port());
        // The wrong password arrives once in its own line and once inside the connection string,
        // because it has to be hidden on both routes.
        for (const ParamList& bad :
             {ParamList({QStringLiteral("ODBC CONNECTION STRING=") + server_.connectionString(),
                         QStringLiteral("USER NAME=operador"),
                         QStringLiteral("PASSWORD=") + wrong}),
              ParamList({QStringLiteral("ODBC CONNECTION STRING=") + server_.connectionString() +
                         QStringLiteral(";UID=operador;PWD=") + wrong})}) {
            try {
                openHandle(QStringLiteral("ODBC"), bad);
                QFAIL("wrong password accepted");
            } catch (const DatabaseError& e) {
                QVERIFY2(e.message().contains(QStringLiteral("password authentication failed")),
                         qPrintable(e.message()));
                QVERIFY(!e.message().contains(wrong) && !e.context().contains(wrong));
                // what() is checked separately, as a log may print it without going through
                // message() or context().
                QVERIFY(!QString::fromUtf8(e.what()).contains(wrong));
                // Only the password is to be hidden; the server address must remain so that the
                // reader can tell which login failed.
                QVERIFY2(e.context().contains(QStringLiteral("127.0.0.1")),
                         qPrintable(e.context()));
                QVERIFY(!e.sqlState().isEmpty());
            }
        }
    }

    // The server goes away under a session: the statement ends with a lost-connection error, the
    // component is closed (an adopted host handle is dropped too), and the next use connects
    // again by itself once the server is back. With declare-fetch the loss strikes mid-result.
    void lostServer_data() {
        QTest::addColumn<bool>("adopted");
        QTest::addColumn<bool>("midFetch");
        QTest::newRow("self-connected") << false << false;
        QTest::newRow("adopted-handle") << true << false;
        QTest::newRow("mid-fetch") << false << true;
    }
    void lostServer() {
        QFETCH(bool, adopted);
        QFETCH(bool, midFetch);
        Database db;
        db.setDatabaseName(QStringLiteral("Lost"));
        db.driverName = QStringLiteral("ODBC");
        // Fetching 100 rows at a time leaves most of the 100000 on the server after open(), so a
        // later move to the end has to ask for more.
        db.setParams(params(midFetch ? QStringLiteral("UseDeclareFetch=1;Fetch=100") : QString()));
        int connects = 0;
        db.afterConnect = [&](Database&) { ++connects; };
        DbHandle host = nullptr;
        if (adopted) {
            host = openHandle(QStringLiteral("ODBC"), params());
            // The parameters set above stay in place unused; they are what lets the component
            // connect by itself after the handle is lost.
            db.setHandle(host);
        }

        Query q(QStringLiteral("Lost"));
        q.setText(QStringLiteral("select g from generate_series(1, 100000) g"));
        q.open();
        QCOMPARE(q.field(0).asInteger(), 1);
        // Outside the mid-fetch case the query is closed first, so that the loss is met by a new
        // statement and not while reading rows.
        if (!midFetch)
            q.close();

        server_.stop();
        try {
            if (midFetch)
                q.last();
            else
                q.open();
            QFAIL("no error with the server stopped");
        } catch (const ConnectionLostError& e) {
            QVERIFY2(e.message().startsWith(QStringLiteral("The connection to the database server "
                                                           "was lost")),
                     qPrintable(e.message()));
            QVERIFY2(!e.sqlState().isEmpty(), qPrintable(e.sqlState()));
        }
        QVERIFY(!q.active());
        QVERIFY(!db.connected());
        // The failed query has left the component's list of datasets, whether it broke while
        // opening or while fetching.
        QCOMPARE(db.dataSetCount(), 0);
        // Adopting a handle does not run the event, so the count is 0 there and 1 where the
        // component connected itself.
        QCOMPARE(connects, adopted ? 0 : 1);

        // While the server is down the next use fails cleanly too, as a refused connection.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, q.open());
        QVERIFY(!db.connected());

        server_.restart();
        q.open();
        QCOMPARE(q.recordCount(), 100000);
        // This holds for the adopted case too: the lost host handle is not taken up again, and the
        // component connects with its own driver name and parameters.
        QCOMPARE(db.state(), Database::State::SelfConnected);
        // One more than before the loss. The attempt made while the server was down did not count,
        // since the event needs a connection that succeeded.
        QCOMPARE(connects, adopted ? 1 : 2);
        q.close();
        // The component only dropped the handle; its opener still has to close it, although the
        // session behind it is dead.
        if (host)
            closeHandle(host);
    }

    void cleanupTestCase() {
        // The component goes first, so that its connection is closed while the server is still
        // there.
        db_.reset();
        server_.stop();
    }
};

QTEST_GUILESS_MAIN(tst_Odbc)
#include "tst_odbc.moc"
