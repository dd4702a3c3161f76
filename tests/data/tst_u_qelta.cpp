// The database helper routines on a demo plant: company name and logo, the single-value lookup,
// the session's company and clock, the scratch parameter table by value type, and the switching
// of tagged SQL fragments.
#include "../HostSessionFixture.h"
#include "HostSession.h"

#include "core/Errors.h"
#include "core/FormatSettings.h"
#include "data/U_Qelta.h"
#include "db/Database.h"
#include "db/Query.h"

#include <QtTest>

using namespace qelta;

// Exercises the database helpers against one demo plant, opened in initTestCase and shared by the
// tests that follow. Both the helpers and the checking queries work on the database named
// Data_Base, so they need that session alive. Tests that change the current company or detach the
// connection put it back before they end, since later ones rely on it. The number and date formats
// are set up front because field texts are compared in them. Registering Variant as a metatype
// lets it be a column of the data tables.
Q_DECLARE_METATYPE(qelta::Variant)

class tst_U_Qelta : public QObject {
    Q_OBJECT

    std::unique_ptr<fixture::HostSession> session_;

    // Runs a statement that returns no rows, such as the PL/SQL blocks that switch the company.
    void run(const QString& sql)
    {
        db::Query q(QStringLiteral("Data_Base"));
        q.setText(sql);
        q.execSql();
    }

    // count(*) yields one row even when nothing matches, so field 0 can be read without checking
    // for an empty result.
    int countKey(int key)
    {
        db::Query q(QStringLiteral("Data_Base"));
        q.setText(QStringLiteral("select count(*) from QELTA.CLAUSULA_IN where CHAVE = :k"));
        q.paramByName(QStringLiteral("k")).setAsInteger(key);
        q.open();
        return q.field(0).asInteger();
    }

private slots:
    void initTestCase()
    {
        formatSettings() = FormatSettings::fromLocaleName(QStringLiteral("pt_BR"),
                                                          QStringLiteral("en_US"));
        // Fixes the date pattern whatever the locale supplies: 5 March 2024 must read as
        // "05/03/2024" in clausulaInByType. The decimal comma in "2,5" comes from the pt_BR
        // settings above.
        formatSettings().shortDateFormat = QStringLiteral("dd/mm/yyyy");
        session_ = std::make_unique<fixture::HostSession>();
    }

    // Ends the session while the application object still exists, instead of leaving it to the
    // destructor of the test object.
    void cleanupTestCase()
    {
        session_.reset();
    }

    void nomeEmpresa_data()
    {
        QTest::addColumn<double>("codigo");
        QTest::addColumn<QString>("nome");
        QTest::newRow("all-companies") << 0.0 << "<Todas>";
        QTest::newRow("negative") << -1.0 << "<Todas>";
        // Only the letters a to z are raised: the stored "Frigorífico Araguaia Ltda" becomes
        // "FRIGORíFICO ARAGUAIA LTDA", with its í unchanged.
        QTest::newRow("ascii-only-upper") << 1.0 << "FRIGORíFICO ARAGUAIA LTDA";
        QTest::newRow("accents-keep-case") << 2.0 << "INDúSTRIA DE CARNES SãO MIGUEL S.A.";
        // An unknown positive code gives an empty name, not the "<Todas>" that zero and negative
        // codes give.
        QTest::newRow("no-such-company") << 99.0 << "";
    }
    void nomeEmpresa()
    {
        QFETCH(double, codigo);
        QFETCH(QString, nome);
        QCOMPARE(NomeEmpresa(codigo), nome);
    }

    // LogotipoEmpresa takes no company argument; it follows the session's current company, which
    // is why SET_EMPRESA comes before each change of expectation. The caller owns the image, and a
    // null pointer means there is none.
    void logotipoEmpresa()
    {
        std::unique_ptr<QImage> logo = LogotipoEmpresa();
        QVERIFY(logo);
        QCOMPARE(logo->size(), QSize(64, 24));

        run(QStringLiteral("BEGIN QELTA.PKG_QELTA.SET_EMPRESA(3); END;")); // has no logo
        QVERIFY(!LogotipoEmpresa());
        // Puts the company's name into the logo column, so there is data to read but no image to
        // decode. This must give null just as a missing logo does.
        run(QStringLiteral("UPDATE QELTA_FIS.EMPRESA SET LOGOTIPO = RAZAO_SOCIAL "
                           "WHERE CODIGO_EMPRESA = 3")); // not a picture
        QVERIFY(!LogotipoEmpresa());
        run(QStringLiteral("BEGIN QELTA.PKG_QELTA.SET_EMPRESA(1); END;"));
    }

    void logotipoEmpresaSwallowsDatabaseErrors()
    {
        // Without the shared handle the database has to connect by its own driver name and
        // parameters, which point at a file that is not in the plant's directory.
        session_->database->setHandle(nullptr);
        session_->database->driverName = QStringLiteral("ORACLE");
        session_->database->setParams(db::ParamList({QStringLiteral("SERVER NAME=") +
                                            session_->plant.dir.filePath(QStringLiteral("none.db"))}));
        QVERIFY(!LogotipoEmpresa()); // cannot even connect: still no message, no bitmap
        // Reattaches the session's open connection, which the following tests need. The driver
        // name and parameters keep the values given above.
        session_->database->setHandle(session_->handle);
    }

    void buscaValor_data()
    {
        QTest::addColumn<QString>("condicao");
        QTest::addColumn<Variant>("chave");
        QTest::addColumn<Variant>("resultado");
        QTest::newRow("found") << "" << Variant::integer(2)
                               << Variant::string(QStringLiteral("Indústria de Carnes São Miguel "
                                                                 "S.A."));
        // The key may be text although the code is a number: "1" finds company 1.
        QTest::newRow("text-key") << "" << Variant::string(QStringLiteral("1"))
                                  << Variant::string(QStringLiteral("Frigorífico Araguaia Ltda"));
        QTest::newRow("not-found") << "" << Variant::integer(99) << Variant::null();
        // The condition is applied together with the key. Company 1 exists, but 1 > 1 is false, so
        // the result is null.
        QTest::newRow("condition-excludes") << "CODIGO_EMPRESA > 1" << Variant::integer(1)
                                            << Variant::null();
    }
    void buscaValor()
    {
        QFETCH(QString, condicao);
        QFETCH(Variant, chave);
        QFETCH(Variant, resultado);
        const Variant v = BuscaValor(QStringLiteral("QELTA_FIS.EMPRESA"),
                                     QStringLiteral("RAZAO_SOCIAL"),
                                     QStringLiteral("CODIGO_EMPRESA"), condicao, chave);
        // Nullness is compared first, so that a null cannot pass for an empty text; the texts
        // matter only when a value is expected.
        QCOMPARE(v.isNull(), resultado.isNull());
        if (!resultado.isNull())
            QCOMPARE(v.toString(), resultado.toString());
    }

    void empresaAtualAndClock()
    {
        run(QStringLiteral("BEGIN QELTA.PKG_QELTA.SET_EMPRESA(2); END;"));
        const Variant empresa = EmpresaAtual();
        QCOMPARE(empresa.type(), VarType::Integer);
        QCOMPARE(empresa.toInt(), 2);
        run(QStringLiteral("BEGIN QELTA.PKG_QELTA.SET_EMPRESA(1); END;"));
        // The difference is in days: 0.01 is 864 seconds, a little over 14 minutes of leeway
        // between the two clocks.
        QVERIFY(std::abs(DataHoraServidor() - now()) < 0.01);
    }

    // The server clock reads one value within a row and holds whole seconds, as a DATE does.
    void serverClockIsOneReadingPerRow()
    {
        db::Query q(QStringLiteral("Data_Base"));
        q.setText(QStringLiteral("select sysdate - sysdate d, sysdate s from dual"));
        // Two separate clock readings would agree most of the time, so the query is repeated to
        // give a difference the chance to show. Closing first makes each open run the statement
        // again.
        for (int i = 0; i < 50; ++i) {
            q.close();
            q.open();
            QCOMPARE(q.field(0).asFloat(), 0.0);
            // Turns days into seconds. 45000 days are 3.888e9 seconds, where a double still
            // resolves less than a microsecond, so the tolerance of a thousandth absorbs rounding
            // but not a real fraction of a second.
            const double seconds = q.field(1).asDateTime() * 86400.0;
            QVERIFY2(std::abs(seconds - std::round(seconds)) < 1e-3, qPrintable(QString::number(seconds)));
        }
    }

    void clausulaInByType_data()
    {
        QTest::addColumn<Variant>("valor");
        // coluna names the one column that must be filled, and lido is the text read back from it.
        QTest::addColumn<QString>("coluna");
        QTest::addColumn<QString>("lido");
        QTest::newRow("shortint") << Variant::shortInt(-8) << "NUMERO" << "-8";
        QTest::newRow("smallint") << Variant::smallInt(7) << "NUMERO" << "7";
        QTest::newRow("integer") << Variant::integer(1234) << "NUMERO" << "1234";
        QTest::newRow("int64") << Variant::int64(-98765432101234LL) << "NUMERO"
                               << "-98765432101234";
        QTest::newRow("word") << Variant::word(65535) << "NUMERO" << "65535";
        // Above the signed 32-bit maximum of 2147483647: passed as a signed 32-bit number it would
        // arrive as -294967296.
        QTest::newRow("longword") << Variant::longWord(4000000000u) << "NUMERO" << "4000000000";
        QTest::newRow("uint64") << Variant::uint64(123456789012345ULL) << "NUMERO"
                                << "123456789012345";
        QTest::newRow("double-decimal-comma") << Variant::real(2.5) << "NUMERO" << "2,5";
        QTest::newRow("single") << Variant::single(0.25f) << "NUMERO" << "0,25";
        QTest::newRow("currency") << Variant::currency(10.1234) << "NUMERO" << "10,1234";
        QTest::newRow("byte") << Variant::byte(255) << "NUMERO" << "255";
        QTest::newRow("date") << Variant::date(encodeDate(2024, 3, 5)) << "DATA" << "05/03/2024";
        QTest::newRow("ansi-string") << Variant::ansiString(QStringLiteral("SIF 123")) << "CARACTER"
                                     << "SIF 123";
        // The outer spaces and the accent must survive, so the text is stored untrimmed.
        QTest::newRow("wide-string") << Variant::string(QStringLiteral(" Espécie 1 ")) << "CARACTER"
                                     << " Espécie 1 ";
    }
    void clausulaInByType()
    {
        QFETCH(Variant, valor);
        QFETCH(QString, coluna);
        QFETCH(QString, lido);
        // Clears the key first, so the single record expected below is the one inserted here.
        LimpaClausulaIn(5);
        InsereClausulaIn(5, valor);
        db::Query q(QStringLiteral("Data_Base"));
        q.setText(QStringLiteral("select NUMERO, DATA, CARACTER from QELTA.CLAUSULA_IN "
                                 "where CHAVE = 5"));
        q.open();
        QCOMPARE(q.recordCount(), 1);
        // Each column must be null except the expected one. For "NUMERO" this also proves that
        // DATA and CARACTER stayed empty.
        for (const QString& name : QStringList{"NUMERO", "DATA", "CARACTER"})
            QCOMPARE(q.fieldByName(name).isNull(), name != coluna);
        QCOMPARE(q.fieldByName(coluna).asString(), lido);
        LimpaClausulaIn(5);
        QCOMPARE(countKey(5), 0);
    }

    void clausulaInRefusesOtherTypes_data()
    {
        const QString invalid = QStringLiteral("Tipo de dado inválido!");
        QTest::addColumn<Variant>("valor");
        QTest::addColumn<QString>("mensagem");
        QTest::newRow("empty") << Variant() << invalid;
        QTest::newRow("null") << Variant::null() << invalid;
        QTest::newRow("boolean") << Variant::boolean(true) << invalid;
        QTest::newRow("olestr") << Variant::oleStr(QStringLiteral("x")) << invalid;
        QTest::newRow("by-ref") << Variant::byRef(Variant::integer(1)) << invalid;
        QTest::newRow("array") << Variant::array({Variant::integer(1)}) << invalid;
        // The drivers bind 64 bits signed: this one would arrive as -1.
        QTest::newRow("uint64-past-int64")
            << Variant::uint64(18446744073709551615ULL)
            << "Número fora do intervalo aceito: 18446744073709551615";
    }
    void clausulaInRefusesOtherTypes()
    {
        QFETCH(Variant, valor);
        QFETCH(QString, mensagem);
        try {
            InsereClausulaIn(6, valor);
            QFAIL("value accepted");
        } catch (const Error& e) {
            QCOMPARE(e.message(), mensagem);
        }
        // A refused value must leave no row behind under its key, not even one with empty columns.
        QCOMPARE(countKey(6), 0);
    }

    void substituiTudo_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("procura");
        QTest::addColumn<QString>("troca");
        QTest::addColumn<QString>("resultado");
        QTest::newRow("every-occurrence") << "a:b:c" << ":" << "::" << "a::b::c";
        // Inserted text is not searched again: each of the three letters becomes two, giving six.
        // Rescanning would find new matches forever.
        QTest::newRow("never-rescans") << "aaa" << "a" << "aa" << "aaaaaa";
        // Four colons are two pairs, each replaced by one colon. A second pass over the result
        // would wrongly shrink it to a single colon.
        QTest::newRow("halving") << "::::" << "::" << ":" << "::";
        QTest::newRow("case-sensitive") << "Tag tag" << "tag" << "X" << "Tag X";
        // An empty search text matches nothing, so the input comes back unchanged.
        QTest::newRow("empty-search") << "abc" << "" << "x" << "abc";
        QTest::newRow("nothing-found") << "abc" << "z" << "x" << "abc";
    }
    void substituiTudo()
    {
        QFETCH(QString, texto);
        QFETCH(QString, procura);
        QFETCH(QString, troca);
        QFETCH(QString, resultado);
        QCOMPARE(SubstituiTudo(texto, procura, troca), resultado);
    }

    // Switching a tag off turns its (I) and (F) markers into (R) ones that enclose the fragment in
    // a single SQL comment, and doubles the colons inside so they no longer introduce parameters.
    // Switching it on reverses both steps exactly.
    void ativaTagsSQL()
    {
        // P_LINHA marks two separate fragments, while P_DATA opens on one line and closes on the
        // next, with a literal that already holds a double colon.
        const QStringList original{
            QStringLiteral("SELECT * FROM T WHERE 1 = 1"),
            QStringLiteral("/*P_LINHA(I)*/ AND V.SEQUENCIAL_LINHA      = :P_LINHA /*P_LINHA(F)*/"),
            QStringLiteral("/*P_DATA(I)*/ AND D BETWEEN :P_DATA_INICIAL AND :P_DATA_FINAL"),
            QStringLiteral("  AND X = 'a::b' /*P_DATA(F)*/"),
            QStringLiteral("/*P_LINHA(I)*/ AND W.LINHA = :P_LINHA /*P_LINHA(F)*/"),
        };
        db::Query q(QStringLiteral("Data_Base"));
        q.setSql(original);
        // Bound before the text is changed, to show that a parameter outside the switched fragment
        // keeps its value when the SQL is rewritten.
        q.paramByName(QStringLiteral("P_DATA_INICIAL")).setAsDateTime(1);
        AtivaTagsSQL(q, {QStringLiteral("P_LINHA"), QStringLiteral("NO_SUCH_TAG")}, false);
        QCOMPARE(q.sql().at(1), QStringLiteral("/*P_LINHA(R) AND V.SEQUENCIAL_LINHA      = "
                                               "::P_LINHA P_LINHA(R)*/"));
        QCOMPARE(q.sql().at(4),
                 QStringLiteral("/*P_LINHA(R) AND W.LINHA = ::P_LINHA P_LINHA(R)*/"));
        QVERIFY(!q.findParam(QStringLiteral("P_LINHA")));
        QVERIFY(q.paramByName(QStringLiteral("P_DATA_INICIAL")).isBound());

        AtivaTagsSQL(q, {QStringLiteral("P_DATA")}, false);
        // Each colon is doubled, so the two in 'a::b' become four. That lets the way back halve
        // them without losing the original pair.
        QCOMPARE(q.sql().at(3), QStringLiteral("  AND X = 'a::::b' P_DATA(R)*/"));
        QCOMPARE(q.paramCount(), 0);
        const QStringList off = q.sql();
        // A second switch-off must find nothing to do; doubling again would turn four colons into
        // eight.
        AtivaTagsSQL(q, {QStringLiteral("P_DATA"), QStringLiteral("P_LINHA")}, false);
        QCOMPARE(q.sql(), off); // already off: unchanged

        AtivaTagsSQL(q, {QStringLiteral("P_LINHA"), QStringLiteral("P_DATA")}, true);
        QCOMPARE(q.sql(), original); // character for character
        // Switching on what is already on must not halve colons either.
        AtivaTagsSQL(q, {QStringLiteral("P_LINHA")}, true);
        QCOMPARE(q.sql(), original);
        // Three distinct names: P_LINHA occurs twice but counts once, beside the two date
        // parameters.
        QCOMPARE(q.paramCount(), 3);
    }
};

QTEST_MAIN(tst_U_Qelta)
#include "tst_u_qelta.moc"
