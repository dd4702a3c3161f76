// Sessions and package routines of the plant database on plain SQLite connections: the current
// company, isolation of the session tables between two connections on one file, the application
// role's password check, the user's company permissions, error-message translation, the
// accounting-inconsistency package and the unit value of a box.
#include "PlantTestSupport.h"

#include "plantdb/Packages.h"

#include <QCryptographicHash>
#include <QTest>
#include <cmath>

using plantdbtest::Connection;

// Runs the package routines as SQL functions on real connections to one demo file that
// initTestCase builds. Each test opens its own connections, so the current company, enabled roles
// and session tables start fresh, while updates to costs and boxes go into the shared file and
// stay there for later slots. Tests that need isolation open two connections on the same path and
// compare what each one sees. The unit-value tests work out the expected figures by a second route
// and hold the routine to them, also after the data has changed.
class tst_PlantSession : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        // The users, companies, costs and boxes that the data rows below count on come from this
        // file, so changed demo data means changed expectations here.
        path = plantdbtest::createDemo(dir);
    }

    void currentCompanyIsPerSession()
    {
        Connection a(path), b(path);
        // An unset company reads as NULL, which scalar returns as an invalid variant, and not as
        // company 0.
        QVERIFY(!a.scalar(QStringLiteral("SELECT QELTA$PKG_QELTA$GET_EMPRESA()")).isValid());
        // The real number 2.0 is accepted and reads back as 2. Both sessions set their company
        // before either reads it, so shared state would show 3 in the first one.
        a.rows(QStringLiteral("SELECT QELTA$PKG_QELTA$SET_EMPRESA(2.0)"));
        b.rows(QStringLiteral("SELECT QELTA$PKG_QELTA$SET_EMPRESA(3)"));
        QCOMPARE(a.scalar(QStringLiteral("SELECT QELTA$PKG_QELTA$GET_EMPRESA()")).toInt(), 2);
        QCOMPARE(b.scalar(QStringLiteral("SELECT QELTA$PKG_QELTA$GET_EMPRESA()")).toInt(), 3);
        // NULL is a valid argument that clears the company again, whereas text that is no number
        // is refused with ORA-06502.
        a.rows(QStringLiteral("SELECT QELTA$PKG_QELTA$SET_EMPRESA(NULL)"));
        QVERIFY(!a.scalar(QStringLiteral("SELECT QELTA$PKG_QELTA$GET_EMPRESA()")).isValid());
        QVERIFY(a.failure(QStringLiteral("SELECT QELTA$PKG_QELTA$SET_EMPRESA('abc')"))
                    .startsWith(QStringLiteral("ORA-06502")));
    }

    void sessionTables_data()
    {
        QTest::addColumn<QString>("table");
        // Holds the statement from the column list onwards; the table name is kept apart because
        // the count and the delete need it too.
        QTest::addColumn<QString>("insert");
        QTest::newRow("hand-over rows") << "QELTA.QELTA_SESSION"
                                        << "(NAME, C_VALUE, N_VALUE) VALUES ('*BDE*LANGUAGE', '1', 1)";
        QTest::newRow("scratch lists") << "QELTA.CLAUSULA_IN" << "(CHAVE, NUMERO) VALUES (2, 1234)";
        QTest::newRow("inconsistencies") << "QELTA_FIS.INCONSISTENCIA_CONTABILIZACAO"
                                         << "(CODIGO_EMPRESA, DESCRICAO_ERRO) VALUES (1, 'x')";
        QTest::newRow("base-date stock") << "QELTA_PCP.LOTE_ENTRADA_DTBASE"
                                         << "(NUMERO_CAIXA) VALUES (100000001)";
    }
    // Rows one session writes are invisible to another session on the same file, also after
    // the first one ends, and deleting in one leaves the other's rows alone.
    void sessionTables()
    {
        QFETCH(QString, table);
        QFETCH(QString, insert);
        const QString count = QStringLiteral("SELECT count(*) FROM \"%1\"").arg(table);
        Connection a(path), b(path);
        // One row here and two in the other session make the counts differ: isolated tables give 1
        // and 2, a shared one would give 3 in both.
        a.rows(QStringLiteral("INSERT INTO \"%1\" %2").arg(table, insert));
        b.rows(QStringLiteral("INSERT INTO \"%1\" %2").arg(table, insert));
        b.rows(QStringLiteral("INSERT INTO \"%1\" %2").arg(table, insert));
        QCOMPARE(a.scalar(count).toInt(), 1);
        QCOMPARE(b.scalar(count).toInt(), 2);
        a.rows(QStringLiteral("DELETE FROM \"%1\"").arg(table));
        QCOMPARE(a.scalar(count).toInt(), 0);
        QCOMPARE(b.scalar(count).toInt(), 2);
        // Opened while the second session still holds its two rows, so a count of 0 shows that a
        // new session starts empty.
        Connection c(path);
        QCOMPARE(c.scalar(count).toInt(), 0);
    }

    // The base-date view of a session reads that session's generated stock only.
    void baseDateStockIsPerSession()
    {
        Connection a(path), b(path);
        // A whole day number, ten days before the demo's today. QString::arg writes a double with
        // six significant digits by default, so adding a time of day here would lose its fraction
        // in the SQL text.
        const double base = qelta::fromQDate(plantdbtest::demoToday()) - 10;
        a.rows(QStringLiteral("SELECT QELTA_PCP$PKG_LOTE_ENTRADA_DTBASE$GERAR_ESTOQUE_DATA_BASE(0, %1)").arg(base));
        const QString count = QStringLiteral("SELECT count(*) FROM \"QELTA.V_POSICAO_ETIQUETA_DBASE\"");
        // The first session must have some stock, otherwise the 0 of the second one would prove
        // nothing.
        QVERIFY(a.scalar(count).toInt() > 0);
        QCOMPARE(b.scalar(count).toInt(), 0);
    }

    void setRole_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("error");
        const QString invalid = QStringLiteral("ORA-01979: missing or invalid password for role 'QELTA_USER'");
        QTest::newRow("right password") << "QELTA_USER" << QString::fromLatin1(plantdbtest::demoPassword()) << "";
        // The role name is matched regardless of case, and the enabled role is then listed in
        // upper case.
        QTest::newRow("role in lower case") << "qelta_user" << QString::fromLatin1(plantdbtest::demoPassword()) << "";
        QTest::newRow("wrong password") << "QELTA_USER" << "segredo-errado" << invalid;
        // Differs from the right password only while the demo password contains a lower-case
        // letter.
        QTest::newRow("password in another case") << "QELTA_USER" << QString::fromLatin1(plantdbtest::demoPassword()).toUpper() << invalid;
        // setRoleFailure leaves the parameter unbound for an empty password, so the function
        // receives NULL here.
        QTest::newRow("empty password") << "QELTA_USER" << "" << invalid;
        QTest::newRow("unknown role") << "DBA" << "pw-123" << "ORA-01919: role 'DBA' does not exist";
    }
    void setRole()
    {
        QFETCH(QString, role);
        QFETCH(QString, password);
        QFETCH(QString, error);
        Connection c(path);
        const QString message = setRoleFailure(c, role, password);
        QCOMPARE(message, error);
        if (error.isEmpty()) {
            QVERIFY(c.session().enabledRoles().contains(QStringLiteral("QELTA_USER")));
        } else {
            // Every string contains the empty string, so the check that the error does not repeat
            // the password would fail for the empty-password row.
            if (!password.isEmpty())
                QVERIFY(!message.contains(password));
            // A refused call must not leave a role enabled in the session.
            QVERIFY(c.session().enabledRoles().isEmpty());
        }
    }

    // A file whose role password was kept as one SHA-256 of a salt and the password still lets
    // the right password in, and a login leaves that row alone; setting a password replaces it
    // with the slow hash, after which only the new password opens the role.
    void olderFastDigestIsReadAndReplaced() {
        // Uses a file of its own, because the test replaces the role's password and the other
        // slots need the demo file's role unchanged.
        const QString older = dir.filePath(QStringLiteral("older.db"));
        qelta::plantdb::createEmptyDatabase(older);
        const QString invalid =
            QStringLiteral("ORA-01979: missing or invalid password for role 'QELTA_USER'");
        const QString role = QStringLiteral("QELTA_USER");
        const QByteArray salt("0123456789abcdef");
        // The digest covers the salt bytes followed directly by the password bytes; the other
        // order would give a different hash and the login below would be refused.
        const QByteArray digest =
            QCryptographicHash::hash(salt + "s3nh@Antiga", QCryptographicHash::Sha256);
        const QString stored = QStringLiteral("SELECT SALT, PASSWORD_HASH FROM \"ORA$ROLE\"");
        {
            // The inner block closes this connection before the last checks, so they run in a new
            // session that has to read the replaced password from the file.
            Connection c(older);
            // Without a column list the values follow the table's order: role, salt, hash. The hex
            // text inside x'...' makes SQLite store raw bytes and not text.
            c.rows(QStringLiteral("INSERT INTO \"ORA$ROLE\" VALUES ('QELTA_USER', x'%1', x'%2')")
                       .arg(QLatin1String(salt.toHex()), QLatin1String(digest.toHex())));
            QCOMPARE(setRoleFailure(c, role, QStringLiteral("s3nh@antiga")), invalid);
            QCOMPARE(setRoleFailure(c, role, QStringLiteral("s3nh@Antiga")), QString());
            // Read after a successful login, so an upgrade of the stored digest at login would be
            // noticed here.
            QCOMPARE(c.rows(stored).first(), (QVariantList{salt, digest}));
            qelta::plantdb::setRolePassword(c.db(), role, QStringLiteral("s3nh@Nova"));
            const QVariantList replaced = c.rows(stored).first();
            // The salt column is empty after the change, since the Argon2id string carries its own
            // salt.
            QCOMPARE(replaced.at(0).toByteArray(), QByteArray());
            QVERIFY2(replaced.at(1).toByteArray().startsWith("$argon2id$"),
                     replaced.at(1).toByteArray().constData());
        }
        Connection c(older);
        QCOMPARE(setRoleFailure(c, role, QStringLiteral("s3nh@Antiga")), invalid);
        QCOMPARE(setRoleFailure(c, role, QStringLiteral("s3nh@Nova")), QString());
    }

    void user_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("user");
        QTest::newRow("lower case") << "operador" << "OPERADOR";
        QTest::newRow("blanks") << " qelta " << "QELTA";
    }
    void user()
    {
        QFETCH(QString, given);
        QFETCH(QString, user);
        Connection c(path, given);
        // The session's user name is trimmed and put in upper case, so " qelta " is reported as
        // QELTA.
        QCOMPARE(c.scalar(QStringLiteral("SELECT ORA$USER()")).toString(), user);
    }

    void permission_data()
    {
        QTest::addColumn<QString>("user");
        // Kept as SQL text and pasted into the call, which lets a row pass the real number 2.0 or
        // the keyword NULL.
        QTest::addColumn<QString>("company");
        QTest::addColumn<int>("allowed");
        QTest::newRow("first user, company 1") << "QELTA" << "1" << 1;
        QTest::newRow("first user, company 4") << "QELTA" << "4" << 1;
        QTest::newRow("operator, company 2") << "OPERADOR" << "2.0" << 1;
        QTest::newRow("operator, company 3") << "OPERADOR" << "3" << 0;
        QTest::newRow("unknown company") << "QELTA" << "99" << 0;
        QTest::newRow("null company") << "QELTA" << "NULL" << 0;
        QTest::newRow("unknown user") << "VISITANTE" << "1" << 0;
    }
    void permission()
    {
        QFETCH(QString, user);
        QFETCH(QString, company);
        QFETCH(int, allowed);
        Connection c(path, user);
        QCOMPARE(c.scalar(QStringLiteral("SELECT QELTA$PERMISSAO_EMPRESA(%1)").arg(company)).toInt(),
                 allowed);
    }

    void errorMessage_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("startsWith");
        // Tells whether the answer must contain the original text: translated errors hide it, the
        // general message for unforeseen errors includes it.
        QTest::addColumn<bool>("carriesRaw");
        QTest::newRow("unique key") << "ORA-00001: unique constraint (QELTA.PK) violated"
                                    << "Registro já cadastrado" << false;
        // The code is found after other text too, not only at the start of the message.
        QTest::newRow("after other text") << "Erro ao gravar: ORA-01476: divisor is equal to zero"
                                          << "Divisão por zero" << false;
        QTest::newRow("conversion") << "'abc' is not a valid floating point value"
                                    << "Valor digitado inválido.\r\n" << false;
        // Patterns are matched with case, so ora-00001 is not taken for the unique-key error and
        // falls through to the general message.
        QTest::newRow("case-sensitive pattern") << "ora-00001 in lower case"
                                                << "Ocorreu um erro não previsto" << true;
        QTest::newRow("unknown") << "Access violation at address 0040" << "Ocorreu um erro não previsto" << true;
    }
    void errorMessage()
    {
        QFETCH(QString, raw);
        QFETCH(QString, startsWith);
        QFETCH(bool, carriesRaw);
        Connection c(path);
        QString sqlRaw = raw;
        // Doubles each quote for the SQL literal: 'abc' becomes ''abc''. The copy leaves raw as it
        // was, because the last comparison looks for the undoubled text.
        sqlRaw.replace(u'\'', QStringLiteral("''"));
        const QString message = c.scalar(QStringLiteral("SELECT QELTA$PKG_ERRO$MENSAGEM_ERRO('%1')").arg(sqlRaw)).toString();
        QVERIFY2(message.startsWith(startsWith), qPrintable(message));
        QCOMPARE(message.contains(raw), carriesRaw);
    }

    void inconsistencies_data()
    {
        QTest::addColumn<QString>("company");
        QTest::addColumn<int>("rows");
        QTest::newRow("company 1") << "1" << 3;
        QTest::newRow("company 2") << "2" << 1;
        QTest::newRow("company 3 has none") << "3" << 0;
        // Company 0 and no company both select all of them: 3 + 1 + 0 = 4 rows.
        QTest::newRow("all companies") << "0" << 4;
        QTest::newRow("no company set") << "NULL" << 4;
    }
    // GRAVA records the current company's pending inconsistencies (twice gives the same rows),
    // ZERA clears them.
    void inconsistencies()
    {
        QFETCH(QString, company);
        QFETCH(int, rows);
        Connection c(path);
        const QString count = QStringLiteral("SELECT count(*) FROM \"QELTA_FIS.INCONSISTENCIA_CONTABILIZACAO\"");
        // Must come before GRAVA, which takes no argument and reads the company from the session.
        c.rows(QStringLiteral("SELECT QELTA$PKG_QELTA$SET_EMPRESA(%1)").arg(company));
        c.rows(QStringLiteral("SELECT QELTA_FIS$PKG_INCONSISTENCIA_CONTABIL$GRAVA_INCONSISTENCIA()"));
        // The repeated call must replace rows and not append them: for company 1 appending would
        // leave 6 rows, not 3.
        c.rows(QStringLiteral("SELECT QELTA_FIS$PKG_INCONSISTENCIA_CONTABIL$GRAVA_INCONSISTENCIA()"));
        QCOMPARE(c.scalar(count).toInt(), rows);
        c.rows(QStringLiteral("SELECT QELTA_FIS$PKG_INCONSISTENCIA_CONTABIL$ZERA_INCONSISTENCIA()"));
        QCOMPARE(c.scalar(count).toInt(), 0);
    }

    // The unit value of every box is the cost of its product in force on its production date,
    // computed here from the cost rows read into memory.
    void unitValueFollowsCostHistory()
    {
        Connection c(path);
        // A multimap, because a product may have several cost rows with different start dates.
        QMultiMap<qint64, QPair<double, double>> costs; // product -> (start, value)
        for (const auto& r : c.rows(QStringLiteral("SELECT SEQUENCIAL_PRODUTO, DATA_INICIO_VIGENCIA, VALOR_KG FROM \"QELTA_CST.CUSTO_PRODUTO_ACABADO\"")))
            costs.insert(r.at(0).toLongLong(), {r.at(1).toDouble(), r.at(2).toDouble()});
        const auto boxes = c.rows(QStringLiteral(
            "SELECT NUMERO_CAIXA, SEQUENCIAL_PRODUTO, DATA_PRODUCAO,"
            " QELTA_CST$PKG_INDUSTRIALIZADO$VALOR_PRODUTO_ACABADO_KG_CX(NUMERO_CAIXA)"
            " FROM \"QELTA_PCP.LOTE_ENTRADA\""));
        // Also keeps the loop below from passing without having compared a single box.
        QCOMPARE(boxes.size(), 400);
        for (const auto& b : boxes) {
            // The latest start not after the production date wins. With starts 10, 20 and 30 and
            // production on 25, 10 is taken, 20 replaces it and 30 is too late, so the value of 20
            // applies. A cost that starts on the production date itself already counts, and -1
            // means that none was found.
            double best = -1, value = 0;
            for (const auto& [start, v] : costs.values(b.at(1).toLongLong()))
                if (start <= b.at(2).toDouble() && start > best)
                    best = start, value = v;
            // Each demo box needs a cost already in force on its production date; otherwise there
            // is no expected value to compare.
            QVERIFY(best >= 0);
            QCOMPARE(b.at(3).toDouble(), value);
        }
        // An unknown box number gives 0, while a NULL number gives NULL.
        QCOMPARE(c.scalar(QStringLiteral("SELECT QELTA_CST$PKG_INDUSTRIALIZADO$VALOR_PRODUTO_ACABADO_KG_CX(1)")).toInt(), 0);
        QVERIFY(!c.scalar(QStringLiteral("SELECT QELTA_CST$PKG_INDUSTRIALIZADO$VALOR_PRODUTO_ACABADO_KG_CX(NULL)")).isValid());
    }

    // The costs the routine keeps in memory follow changes made by this session and by others.
    void unitValueFollowsCostChanges()
    {
        Connection c(path), other(path);
        const QString value = QStringLiteral(
            "SELECT QELTA_CST$PKG_INDUSTRIALIZADO$VALOR_PRODUTO_ACABADO_KG_CX(100000001)");
        // Sets the value in all cost rows of the box's product, so the result does not depend on
        // which start date is in force.
        const QString update = QStringLiteral(
            "UPDATE \"QELTA_CST.CUSTO_PRODUTO_ACABADO\" SET VALOR_KG = %1"
            " WHERE SEQUENCIAL_PRODUTO = (SELECT SEQUENCIAL_PRODUTO FROM \"QELTA_PCP.LOTE_ENTRADA\" WHERE NUMERO_CAIXA = 100000001)");
        // This first call makes the routine load its costs, so the calls after each update show
        // whether the kept values are refreshed.
        const double before = c.scalar(value).toDouble();
        QVERIFY(before > 0);
        c.rows(update.arg(777.25));
        QCOMPARE(c.scalar(value).toDouble(), 777.25);
        // Written through the other connection, so the first session has to notice a change it did
        // not make itself.
        other.rows(update.arg(12.5));
        QCOMPARE(c.scalar(value).toDouble(), 12.5);
        // A fractional number is not rounded to the box 100000001, which has a value at this
        // point, but counts as unknown.
        QCOMPARE(c.scalar(QStringLiteral("SELECT QELTA_CST$PKG_INDUSTRIALIZADO$VALOR_PRODUTO_ACABADO_KG_CX(100000001.5)")).toInt(), 0);
    }

    // A statement asking for the boxes in rising numbers (reading the boxes' table, so within a
    // read transaction) is served from boxes read ahead in one range: it gives what one lookup per box gives (numbers past the last box and between
    // boxes are unknown: 0), and it follows a box moved to another product by this session or
    // by another one.
    void unitValueReadAheadMatchesLookups()
    {
        Connection c(path), other(path);
        // The numbers start at 99999990 and grow by the step until one reaches 100000450. Step 3
        // generates 155 of them, up to 100000452, and step 1 generates 461, so they run below the
        // first demo box and past the last. The subquery on the boxes' table is what makes the
        // statement read that table.
        const QString byNumber = QStringLiteral(
            "WITH RECURSIVE n(k) AS (SELECT 99999990 UNION ALL SELECT k + %1 FROM n WHERE k < 100000450)"
            " SELECT k, QELTA_CST$PKG_INDUSTRIALIZADO$VALOR_PRODUTO_ACABADO_KG_CX(k) FROM n"
            " WHERE k > (SELECT min(NUMERO_CAIXA) - 20 FROM \"QELTA_PCP.LOTE_ENTRADA\") ORDER BY k");
        // Results are keyed by box number, so the descending lookups and the rising scan can be
        // compared whatever their row order.
        const auto values = [&](const QString& sql) {
            QMap<qint64, double> out;
            for (const auto& r : c.rows(sql))
                out.insert(r.at(0).toLongLong(), r.at(1).toDouble());
            return out;
        };
        // one lookup per box: descending numbers never look like a scan
        const auto expected = [&] {
            return values(QStringLiteral(
                "SELECT NUMERO_CAIXA, QELTA_CST$PKG_INDUSTRIALIZADO$VALOR_PRODUTO_ACABADO_KG_CX(NUMERO_CAIXA)"
                " FROM \"QELTA_PCP.LOTE_ENTRADA\" ORDER BY NUMERO_CAIXA DESC"));
        };
        const auto check = [&](const QMap<qint64, double>& lookups) {
            // Step 1 asks for neighbouring numbers; step 3 skips two out of three, so boxes read
            // ahead but not asked for must not shift the results.
            for (const QString& step : {QStringLiteral("1"), QStringLiteral("3")}) {
                const auto scanned = values(byNumber.arg(step));
                // A failing check leaves only this lambda: the test is marked as failed, but the
                // statements after the call still run.
                QVERIFY(scanned.size() > 100);
                for (auto it = scanned.begin(); it != scanned.end(); ++it)
                    QCOMPARE(it.value(), lookups.value(it.key(), 0.0));
            }
        };
        const auto before = expected();
        QCOMPARE(before.size(), 400);
        check(before);
        // Gives box 100000200 the product of the box filled in for %1.
        const QString move = QStringLiteral(
            "UPDATE \"QELTA_PCP.LOTE_ENTRADA\" SET SEQUENCIAL_PRODUTO = (SELECT SEQUENCIAL_PRODUTO"
            " FROM \"QELTA_PCP.LOTE_ENTRADA\" WHERE NUMERO_CAIXA = %1) WHERE NUMERO_CAIXA = 100000200");
        c.rows(move.arg(100000001));
        const auto moved = expected();
        // Needs the two boxes to differ in value; if they did not, stale boxes in the read-ahead
        // would go unnoticed in the next check.
        QVERIFY(moved != before);
        check(moved);
        // The same move from another connection, with a different source box. The lookups are
        // taken again afterwards, so both routes have to see the new product.
        other.rows(move.arg(100000002));
        check(expected());
    }

    void baseDateNeedsADate()
    {
        Connection c(path);
        // A missing base date is refused with the application error ORA-20001 and not treated as
        // an empty stock.
        QVERIFY(c.failure(QStringLiteral("SELECT QELTA_PCP$PKG_LOTE_ENTRADA_DTBASE$GERAR_ESTOQUE_DATA_BASE(0, NULL)"))
                    .startsWith(QStringLiteral("ORA-20001")));
    }

private:
    // Runs SET ROLE as the front end does; the error's text, or an empty one when it succeeds.
    static QString setRoleFailure(Connection& c, const QString& role, const QString& password) {
        sqlite3_stmt* stmt = nullptr;
        // Role and password are bound as parameters, so quotes in them need no doubling and the
        // password is not part of the SQL text.
        sqlite3_prepare_v2(c.db(), "SELECT ORA$SET_ROLE(?1, ?2)", -1, &stmt, nullptr);
        const QByteArray r = role.toUtf8(), p = password.toUtf8();
        sqlite3_bind_text(stmt, 1, r.constData(), -1, SQLITE_TRANSIENT);
        // A parameter that is not bound is NULL in SQLite, which is how an empty password reaches
        // the function.
        if (!password.isEmpty())
            sqlite3_bind_text(stmt, 2, p.constData(), -1, SQLITE_TRANSIENT);
        const int rc = sqlite3_step(stmt);
        // Copied before the statement is finalized, because the text belongs to the connection and
        // later calls on it may overwrite it.
        const QString message = QString::fromUtf8(sqlite3_errmsg(c.db()));
        sqlite3_finalize(stmt);
        // The SELECT yields one row when the role is accepted, so SQLITE_ROW is success and any
        // other code returns the error text.
        return rc == SQLITE_ROW ? QString() : message;
    }

    // Removes the demo file and older.db with the directory when the test object is destroyed.
    QTemporaryDir dir;
    QString path;
};

QTEST_GUILESS_MAIN(tst_PlantSession)
#include "tst_plantsession.moc"
