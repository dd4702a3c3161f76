// The plant schema's one definition: the file created from it has every table and view with the
// catalog's columns, session objects shadow their main copies, and the catalog answers the names
// the module's statements use.
#include "PlantTestSupport.h"
#include "plantdb/Schema.h"

#include <QTest>

using namespace qelta::plantdb;
using plantdbtest::Connection;

// Creates one empty plant database in a temporary directory and holds it against the in-memory
// definition: the object list, the catalog that answers names, and the functions a connection
// registers. initTestCase has to succeed first, because the slots that open a Connection use the
// path it sets. Qt Test pairs a slot named X_data with X and runs X once for each row the data
// slot adds. The one slot that inserts rows writes to a session table, so the shared file keeps
// its created state for the others.
class tst_PlantSchema : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // A failed check in initTestCase makes Qt Test skip the remaining test functions, so none
        // of them runs on a path that was not created.
        QVERIFY(dir.isValid());
        path = dir.filePath(QStringLiteral("empty.db"));
        // The second argument is the role password that rolePasswordIsNotStoredInClear compares
        // with the stored hash; change both together.
        createEmptyDatabase(path, QStringLiteral("x"));
    }

    // Every catalog object exists in the file with exactly the catalog's columns, in order.
    void fileMatchesCatalog()
    {
        Connection c(path);
        for (const ObjectDef& d : plantObjects()) {
            const auto info = c.rows(QStringLiteral("PRAGMA table_info(%1)").arg(quoted(d.sqliteName())));
            QStringList names;
            for (const auto& row : info)
                names << row.at(1).toString();
            QStringList expected;
            for (const ColumnDef& col : d.columns)
                expected << col.name;
            // Comparing whole lists checks number, order and spelling at once; a missing object
            // shows up as an empty list.
            QCOMPARE(names, expected);
            // The catalog is asked by schema and name separately, while the file uses the joined
            // name. The null check must come before the two comparisons that read through the
            // pointer.
            const CatalogTable* t = plantCatalog().table(d.schema, d.name);
            QVERIFY2(t, qPrintable(d.sqliteName()));
            QCOMPARE(int(t->columns.size()), int(d.columns.size()));
            QCOMPARE(t->isView, d.isView());
        }
    }

    void catalogNames_data()
    {
        QTest::addColumn<QString>("schema");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("exists");
        QTest::addColumn<bool>("isView");
        QTest::newRow("dual") << "" << "DUAL" << true << false;
        QTest::newRow("position view") << "QELTA" << "V_POSICAO_ETIQUETA" << true << true;
        QTest::newRow("base-date view") << "QELTA" << "V_POSICAO_ETIQUETA_DBASE" << true << true;
        QTest::newRow("scratch table") << "QELTA" << "CLAUSULA_IN" << true << false;
        QTest::newRow("boxes") << "QELTA_PCP" << "LOTE_ENTRADA" << true << false;
        QTest::newRow("wrong schema") << "QELTA_VEN" << "LOTE_ENTRADA" << false << false;
        // The role table is in the file, where rolePasswordIsNotStoredInClear reads it, but the
        // catalog must not answer its name.
        QTest::newRow("role table hidden") << "" << "ORA$ROLE" << false << false;
        QTest::newRow("lower case is not looked up") << "qelta" << "clausula_in" << false << false;
    }
    void catalogNames()
    {
        QFETCH(QString, schema);
        QFETCH(QString, name);
        QFETCH(bool, exists);
        QFETCH(bool, isView);
        const CatalogTable* t = plantCatalog().table(schema, name);
        QCOMPARE(t != nullptr, exists);
        // A row that expects no object has nothing to compare, so its isView value is not used.
        if (t)
            QCOMPARE(t->isView, isView);
    }

    void catalogTypes_data()
    {
        QTest::addColumn<QString>("object");
        QTest::addColumn<QString>("column");
        // The enum travels as int on both sides, which spares OracleType a metatype registration
        // for QFETCH.
        QTest::addColumn<int>("type");
        QTest::newRow("line code is text") << "QELTA_VEN.LINHA" << "CODIGO_LINHA" << int(OracleType::Varchar2);
        QTest::newRow("product code is text") << "QELTA_VEN.PRODUTO" << "CODIGO_PRODUTO" << int(OracleType::Varchar2);
        QTest::newRow("chamber code is a number") << "QELTA_MAT.CAMARA" << "CODIGO_CAMARA" << int(OracleType::Number);
        QTest::newRow("logo is a blob") << "QELTA_FIS.EMPRESA" << "LOGOTIPO" << int(OracleType::Blob);
        QTest::newRow("production date") << "QELTA.V_POSICAO_ETIQUETA" << "DATA_PRODUCAO" << int(OracleType::Date);
        QTest::newRow("scratch date") << "QELTA.CLAUSULA_IN" << "DATA" << int(OracleType::Date);
        QTest::newRow("base date") << "QELTA.V_POSICAO_ETIQUETA_DBASE" << "DATA_BASE" << int(OracleType::Date);
    }
    void catalogTypes()
    {
        QFETCH(QString, object);
        QFETCH(QString, column);
        QFETCH(int, type);
        // QELTA_VEN.LINHA becomes QELTA_VEN and LINHA; a data row without the dot would leave no
        // element at index 1.
        const QStringList parts = object.split(u'.');
        const CatalogTable* t = plantCatalog().table(parts.at(0), parts.at(1));
        QVERIFY(t);
        const auto it = std::find_if(t->columns.begin(), t->columns.end(),
                                     [&](const CatalogColumn& c) { return c.name == column; });
        // Must precede the next line, since an unknown column leaves the iterator at the end,
        // where it may not be dereferenced.
        QVERIFY(it != t->columns.end());
        QCOMPARE(int(it->type), type);
    }

    void routines_data()
    {
        QTest::addColumn<QString>("qualified");
        QTest::addColumn<QString>("sqliteName");
        QTest::addColumn<bool>("isProcedure");
        QTest::addColumn<int>("args");
        QTest::newRow("get company") << "QELTA.PKG_QELTA.GET_EMPRESA" << "QELTA$PKG_QELTA$GET_EMPRESA" << false << 0;
        QTest::newRow("set company") << "QELTA.PKG_QELTA.SET_EMPRESA" << "QELTA$PKG_QELTA$SET_EMPRESA" << true << 1;
        QTest::newRow("nls") << "QELTA..SET_NLS_PARAMETERS" << "QELTA$SET_NLS_PARAMETERS" << true << 0;
        QTest::newRow("permission") << "QELTA..PERMISSAO_EMPRESA" << "QELTA$PERMISSAO_EMPRESA" << false << 1;
        QTest::newRow("message") << "QELTA.PKG_ERRO.MENSAGEM_ERRO" << "QELTA$PKG_ERRO$MENSAGEM_ERRO" << false << 1;
        QTest::newRow("base date") << "QELTA_PCP.PKG_LOTE_ENTRADA_DTBASE.GERAR_ESTOQUE_DATA_BASE"
                                   << "QELTA_PCP$PKG_LOTE_ENTRADA_DTBASE$GERAR_ESTOQUE_DATA_BASE" << true << 2;
        QTest::newRow("unit value") << "QELTA_CST.PKG_INDUSTRIALIZADO.VALOR_PRODUTO_ACABADO_KG_CX"
                                    << "QELTA_CST$PKG_INDUSTRIALIZADO$VALOR_PRODUTO_ACABADO_KG_CX" << false << 1;
        QTest::newRow("record") << "QELTA_FIS.PKG_INCONSISTENCIA_CONTABIL.GRAVA_INCONSISTENCIA"
                                << "QELTA_FIS$PKG_INCONSISTENCIA_CONTABIL$GRAVA_INCONSISTENCIA" << true << 0;
    }
    // Every routine of the catalog is a function of a started session.
    void routines()
    {
        QFETCH(QString, qualified);
        QFETCH(QString, sqliteName);
        QFETCH(bool, isProcedure);
        QFETCH(int, args);
        // Empty parts are kept by split, so QELTA..SET_NLS_PARAMETERS gives QELTA, an empty
        // package and SET_NLS_PARAMETERS. Routines outside a package need both dots in the data
        // for index 2 to exist; their SQLite name has a single $ there.
        const QStringList p = qualified.split(u'.');
        const CatalogRoutine* r = plantCatalog().routine(p.at(0), p.at(1), p.at(2));
        QVERIFY(r);
        QCOMPARE(sqliteRoutineName(*r), sqliteName);
        QCOMPARE(r->isProcedure, isProcedure);
        QCOMPARE(r->minArgs, args);
        Connection c(path);
        // SQLite keeps registered function names in lower case and = compares case-sensitively,
        // hence toLower. Matching narg as well means that the function must be registered with
        // exactly this number of arguments, not as a variadic one (narg -1).
        QCOMPARE(c.scalar(QStringLiteral("SELECT count(*) FROM pragma_function_list WHERE name = '%1' AND narg = %2")
                              .arg(sqliteName.toLower()).arg(args)).toInt(), 1);
    }

    void dualHasOneRow()
    {
        Connection c(path);
        // The comparison covers the whole result, so a second row or another value in DUMMY fails
        // as well.
        QCOMPARE(c.rows(QStringLiteral("SELECT DUMMY FROM \"DUAL\"")),
                 QList<QVariantList>{{QStringLiteral("X")}});
    }

    // A session writes its own TEMP copy; the file's main copy stays empty.
    void sessionTablesShadowMainOnes()
    {
        Connection c(path);
        // SQLite looks up an unqualified name in the TEMP schema before main, so this insert
        // reaches the session's copy.
        c.rows(QStringLiteral("INSERT INTO \"QELTA.CLAUSULA_IN\" (CHAVE, NUMERO) VALUES (2, 1234)"));
        QCOMPARE(c.scalar(QStringLiteral("SELECT count(*) FROM \"QELTA.CLAUSULA_IN\"")).toInt(), 1);
        // The main prefix bypasses the TEMP copy and reads the table in the file.
        QCOMPARE(c.scalar(QStringLiteral("SELECT count(*) FROM main.\"QELTA.CLAUSULA_IN\"")).toInt(), 0);
    }

    void rolePasswordIsNotStoredInClear()
    {
        Connection c(path);
        const auto rows = c.rows(QStringLiteral("SELECT ROLE_NAME, SALT, PASSWORD_HASH FROM \"ORA$ROLE\""));
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().at(0).toString(), QStringLiteral("QELTA_USER"));
        const QByteArray hash = rows.first().at(2).toByteArray();
        QVERIFY(hash != QByteArray("x"));
        // The $argon2id$ prefix belongs to the encoded hash format, which carries its parameters
        // and salt in the same string.
        QVERIFY2(hash.startsWith("$argon2id$"), hash.constData());
    }

private:
    // Deletes the directory with the database when the test object is destroyed, so it has to be a
    // member that outlives the slots.
    QTemporaryDir dir;
    QString path;
};

QTEST_GUILESS_MAIN(tst_PlantSchema)
#include "tst_plantschema.moc"
