// The scratch parameter table on a real server: whole numbers read through the ODBC driver from
// NUMBER(p,0) columns (NUMERIC on the private PostgreSQL server) arrive as 64-bit integers, and
// InsereClausulaIn writes them into NUMERO with every digit, as the product-mix filter does with
// its SEQUENCIAL_PRODUTO values.
#include "PgServer.h"

#include "core/Variant.h"
#include "data/U_Qelta.h"
#include "db/Database.h"
#include "db/OdbcDriver.h"
#include "db/Query.h"

#include <QtTest>

using namespace qelta;

// Carries whole numbers from a PostgreSQL table through the ODBC driver into InsereClausulaIn,
// then reads the scratch table with psql, so the driver under test has no part in the final check.
// initTestCase starts the server, registers the driver and sets up the database under the name the
// queries use. Each data row rebuilds the source table and empties the scratch table. When the
// server cannot start, the tests are skipped.
class tst_U_Qelta_Odbc : public QObject {
    Q_OBJECT

    fixture::PgServer server_;
    std::unique_ptr<db::Database> database_;

private slots:
    void initTestCase() {
        if (!server_.start())
            QSKIP(qPrintable(server_.skipReason()));
        server_.useQuietOdbcDriver();
        db::registerDriver(std::make_shared<db::OdbcDriver>(QStringLiteral("ODBC")));
        database_ = std::make_unique<db::Database>();
        database_->setDatabaseName(QStringLiteral("Data_Base"));
        database_->driverName = QStringLiteral("ODBC");
        database_->setParams(
            db::ParamList({QStringLiteral("ODBC CONNECTION STRING=") + server_.connectionString(),
                           QStringLiteral("USER NAME=") + server_.user(),
                           QStringLiteral("PASSWORD=") + server_.password()}));
        // PostgreSQL folds unquoted names to lower case, so QELTA.CLAUSULA_IN in a query reaches
        // this table. NUMERIC without a precision keeps every digit it is given.
        server_.psql(QStringLiteral(
            "CREATE SCHEMA qelta; CREATE TABLE qelta.clausula_in (chave NUMERIC, numero NUMERIC, "
            "data TIMESTAMP, caracter VARCHAR(4000))"));
    }

    // Drops the database object while the server member still exists.
    void cleanupTestCase() { database_.reset(); }

    void wholeNumbersGoToNumero_data() {
        QTest::addColumn<QString>("columnType");
        QTest::addColumn<QString>("values"); // in ascending order
        // 2147483648 is one past the signed 32-bit maximum.
        QTest::newRow("numeric(10,0)") << "NUMERIC(10,0)"
                                       << "-7,0,2147483648,9999999999";
        // 9007199254740993 is 2^53 + 1, which a double would round to 9007199254740992, so a
        // detour through floating point changes the text.
        QTest::newRow("numeric(18,0)-past-2^53")
            << "NUMERIC(18,0)"
            << "-999999999999999999,9007199254740993,999999999999999999";
    }
    void wholeNumbersGoToNumero() {
        QFETCH(QString, columnType);
        QFETCH(QString, values);
        // Joining with "), (" makes one row of each number: "-7,0" becomes VALUES (-7), (0).
        server_.psql(QStringLiteral("DROP TABLE IF EXISTS produto_mix_item; "
                                    "CREATE TABLE produto_mix_item (sequencial_produto %1); "
                                    "INSERT INTO produto_mix_item VALUES (%2); "
                                    "DELETE FROM qelta.clausula_in")
                         .arg(columnType, values.split(u',').join(QStringLiteral("), ("))));

        db::Query mix(QStringLiteral("Data_Base"));
        mix.setText(QStringLiteral("SELECT SEQUENCIAL_PRODUTO FROM PRODUTO_MIX_ITEM"));
        mix.open();
        QCOMPARE(mix.field(0).dataType(), db::FieldType::LargeInt);
        for (mix.first(); !mix.eof(); mix.next())
            InsereClausulaIn(4, mix.fieldByName(QStringLiteral("SEQUENCIAL_PRODUTO")).value());

        // Rows that filled data or caracter are filtered out, so a number stored in the wrong
        // column goes missing from the list. The aggregate sorts by numero, hence the ascending
        // input.
        QCOMPARE(server_.psql(QStringLiteral(
                     "SELECT string_agg(numero::text, ',' ORDER BY numero) FROM qelta.clausula_in "
                     "WHERE chave = 4 AND data IS NULL AND caracter IS NULL")),
                 values);
    }
};

QTEST_MAIN(tst_U_Qelta_Odbc)
#include "tst_u_qelta_odbc.moc"
