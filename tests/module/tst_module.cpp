// The module library driven through its exports, as the host drives it: what it exports, the
// session hand-over in all its cases, connecting by itself before any hand-over, and tear-down.
#include "../PlantFixture.h"
#include "../forms/ModalProbe.h"
#include "HostSession.h"

#include "core/Errors.h"
#include "core/FormatSettings.h"
#include "db/Database.h"
#include "db/Query.h"

#include <QApplication>
#include <QMessageBox>
#include <QProcess>
#include <QtTest>
#include <dlfcn.h>

using namespace qelta;

namespace {

QString modulePath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/libqelta_est026.so");
}

struct Module {
    void* library = nullptr;
    void (*dbSync)(void*, void*, void*) = nullptr;
    void (*libExit)() = nullptr;

    void load()
    {
        library = dlopen(modulePath().toUtf8().constData(), RTLD_NOW | RTLD_LOCAL);
        QVERIFY2(library, dlerror());
        dbSync = reinterpret_cast<void (*)(void*, void*, void*)>(dlsym(library, "DBSync"));
        libExit = reinterpret_cast<void (*)()>(dlsym(library, "LibExit"));
        QVERIFY(dbSync && libExit);
    }
    void unload()
    {
        libExit();
        QCOMPARE(dlclose(library), 0);
        library = nullptr;
    }
};

db::Database& database1()
{
    db::Database* d = db::Database::findByAlias(QStringLiteral("data_base"));
    if (!d)
        throw Error(QStringLiteral("Data_Base is not registered"));
    return *d;
}

// The error window, a hidden top-level window from start-up until LibExit.
QWidget* errorWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == u"F_Erro" && w->inherits("TF_Erro"))
            return w;
    return nullptr;
}

int activeLanguage()
{
    QObject* dispatcher = qApp->findChild<QObject*>(QStringLiteral("siLangDispatcher_Main"));
    return dispatcher ? dispatcher->property("activeLanguage").toInt() : -1;
}

} // namespace

class tst_Module : public QObject {
    Q_OBJECT

    std::unique_ptr<fixture::Plant> plant_;
    Module module_;
    db::DbHandle host_ = nullptr;

    // Counts rows of the session table on the host's own connection.
    int countSessionRows(const QString& pattern)
    {
        db::Database check;
        check.setDatabaseName(QStringLiteral("Check"));
        check.setHandle(host_);
        db::Query q(QStringLiteral("Check"));
        q.setText(QStringLiteral("select count(*) n from qelta.qelta_session where name like :p"));
        q.paramByName(QStringLiteral("p")).setAsString(pattern);
        q.open();
        const int n = q.field(0).asInteger();
        check.setHandle(nullptr);
        return n;
    }

private slots:
    void initTestCase()
    {
        // An American locale orders dates month first; the module must not.
        qputenv("LC_ALL", "en_US.UTF-8");
        formatSettings() = FormatSettings::fromEnvironment();
        plant_ = std::make_unique<fixture::Plant>();
        module_.load();
        host_ = plant_->openHostHandle();
        host::prepareSession(host_, plant_->settings.rolePassword, 1);
    }

    void cleanupTestCase()
    {
        if (module_.library)
            module_.unload();
        db::closeHandle(host_);
    }

    void exportsExactlyTheEntryPoints()
    {
        QProcess nm;
        nm.start(QStringLiteral("nm"), {QStringLiteral("-D"), QStringLiteral("--defined-only"),
                                        modulePath()});
        QVERIFY(nm.waitForFinished());
        QStringList functions;
        for (const QString& line : QString::fromUtf8(nm.readAllStandardOutput()).split(u'\n')) {
            const QStringList parts = line.split(u' ', Qt::SkipEmptyParts);
            if (parts.size() == 3 && parts[1] == u"T")
                functions << parts[2];
        }
        functions.sort();
        QCOMPARE(functions,
                 (QStringList{"DBSync", "Ex_F_REstoqueFisicoValorizadoLumbari", "LibExit"}));
    }

    void startUpSetsTheModuleDateFormat()
    {
        QCOMPARE(formatSettings().shortDateFormat, QStringLiteral("dd/mm/yyyy"));
        QCOMPARE(dateToStr(encodeDate(2024, 3, 5)), QStringLiteral("05/03/2024"));
        QCOMPARE(database1().state(), db::Database::State::Unconnected);
        QCOMPARE(activeLanguage(), 1);
        QVERIFY(errorWindow());
        QVERIFY(!errorWindow()->isVisible());
    }

    // Before any hand-over, the first query makes Database1 connect with its own parameter
    // list: the deployment's server and user, the role, the formats and company 1.
    void connectsByItselfBeforeHandOver()
    {
        db::Query q(QStringLiteral("Data_Base"));
        q.setText(QStringLiteral("select QELTA.PKG_QELTA.Get_Empresa EMPRESA from dual"));
        q.open();
        QCOMPARE(database1().state(), db::Database::State::SelfConnected);
        QCOMPARE(q.field(0).asInteger(), 1);
        q.setText(QStringLiteral("select to_char(1.5) t from dual"));
        q.open();
        QCOMPARE(q.field(0).asString(), QStringLiteral("1,5")); // NLS decimal comma is set
    }

    void wrongRolePasswordIsNeverShown()
    {
        database1().close();
        fixture::Plant& p = *plant_;
        DeploymentSettings wrong = p.settings;
        wrong.rolePassword = QStringLiteral("Errada99");
        wrong.save(p.settingsPath);
        db::Query q(QStringLiteral("Data_Base"));
        q.setText(QStringLiteral("select 1 from dual"));
        try {
            q.open();
            QFAIL("wrong role password accepted");
        } catch (const DatabaseError& e) {
            QVERIFY2(e.message().startsWith(QStringLiteral("ORA-01979")), qPrintable(e.message()));
            QVERIFY(!e.message().contains(QStringLiteral("Errada99")));
            QVERIFY(!e.context().contains(QStringLiteral("Errada99")));
        }
        QCOMPARE(database1().state(), db::Database::State::SelfConnected); // stays open
        p.settings.save(p.settingsPath);
        database1().close();
    }

    // The module's own connection reads the settings file after connecting: a file others can
    // reach, or a role password SET ROLE cannot carry, is refused with a message that says so.
    void unusableSettingsAreRefusedOnConnect_data()
    {
        QTest::addColumn<QString>("rolePassword");
        QTest::addColumn<bool>("groupMayRead");
        QTest::addColumn<QString>("message");
        QTest::newRow("group may read") << "Segredo42" << true << "chmod 600 ";
        QTest::newRow("password with a blank") << "dois nomes" << false << "cannot carry";
        QTest::newRow("password with a semicolon") << "a;b" << false << "cannot carry";
    }
    void unusableSettingsAreRefusedOnConnect()
    {
        QFETCH(QString, rolePassword);
        QFETCH(bool, groupMayRead);
        QFETCH(QString, message);
        database1().close();
        fixture::Plant& p = *plant_;
        DeploymentSettings unusable = p.settings;
        unusable.rolePassword = rolePassword;
        unusable.save(p.settingsPath);
        if (groupMayRead)
            QFile::setPermissions(p.settingsPath,
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
        db::Query q(QStringLiteral("Data_Base"));
        q.setText(QStringLiteral("select 1 from dual"));
        try {
            q.open();
            QFAIL("unusable settings accepted");
        } catch (const Error& e) {
            QVERIFY2(e.message().contains(message), qPrintable(e.message()));
            QVERIFY(!e.message().contains(rolePassword));
        }
        p.settings.save(p.settingsPath);
        database1().close();
    }

    void handOverReadsAndDeletesTheRows()
    {
        host::writeHandOver(host_, {{QStringLiteral("SERVER NAME"), QStringLiteral("plant")},
                                    {QStringLiteral("LANGUAGE"), QStringLiteral("2")},
                                    {QStringLiteral("A*BDE*B"), QStringLiteral("x")},
                                    {QStringLiteral("DUP"), QStringLiteral("first")},
                                    {QStringLiteral("dup"), QStringLiteral("second")},
                                    {QStringLiteral("NULO"), QString()},
                                    {QStringLiteral("X*bde*Y"), QStringLiteral("y")}});
        // Written in insertion order 1..7; make LANGUAGE come first by its position.
        {
            db::Database fix;
            fix.setDatabaseName(QStringLiteral("Fix"));
            fix.setHandle(host_);
            db::Query q(QStringLiteral("Fix"));
            q.setText(QStringLiteral("update qelta.qelta_session set n_value = 0 where name = "
                                     "'*BDE*LANGUAGE'"));
            q.execSql();
            q.setText(QStringLiteral("insert into qelta.qelta_session (name, c_value, n_value) "
                                     "values ('OUTRO', 'fica', 0)"));
            q.execSql();
            q.setText(QStringLiteral("insert into qelta.qelta_session (name, c_value, n_value) "
                                     "values ('*bde*MINUSCULO', 'fica', 0)"));
            q.execSql();
            fix.setHandle(nullptr);
        }
        module_.dbSync(nullptr, host_, nullptr);

        db::Database& d = database1();
        QCOMPARE(d.state(), db::Database::State::Adopted);
        QCOMPARE(d.handle(), host_);
        QCOMPARE(d.params().lines(),
                 (QStringList{"LANGUAGE=2", "SERVER NAME=plant", "AB=x", "DUP=first",
                              "dup=second", "NULO=", "X*bde*Y=y"}));
        QCOMPARE(d.paramValue(QStringLiteral("Dup")), QStringLiteral("first"));
        QCOMPARE(d.paramValue(QStringLiteral("NULO")), QString());
        QCOMPARE(activeLanguage(), 2);
        QCOMPARE(countSessionRows(QStringLiteral("*BDE*%")), 0);
        QCOMPARE(countSessionRows(QStringLiteral("OUTRO")), 1);
        QCOMPARE(countSessionRows(QStringLiteral("*bde*%")), 1);
        QVERIFY(db::isLiveHandle(host_));
    }

    void languageFromTheHandOver_data()
    {
        QTest::addColumn<QString>("value"); // null: no LANGUAGE row
        QTest::addColumn<int>("language");
        QTest::newRow("english") << "3" << 3;
        QTest::newRow("missing") << QString() << 1;
        QTest::newRow("empty") << "" << 1;
        QTest::newRow("not-a-number") << "ingles" << 1;
        QTest::newRow("outside-the-list") << "7" << 7;
    }
    void languageFromTheHandOver()
    {
        QFETCH(QString, value);
        QFETCH(int, language);
        std::vector<host::HandOverRow> rows{{QStringLiteral("USER NAME"), QStringLiteral("QELTA")}};
        if (!value.isNull())
            rows.push_back({QStringLiteral("LANGUAGE"), value});
        host::writeHandOver(host_, rows);
        module_.dbSync(nullptr, host_, nullptr);
        QCOMPARE(activeLanguage(), language);
    }

    // A second hand-over with no rows: open datasets close, the host's connection stays, the
    // parameter list ends up empty and the module still works on the handle.
    void secondHandOverWithoutRows()
    {
        db::Query q(QStringLiteral("Data_Base"));
        q.setText(QStringLiteral("select RAZAO_SOCIAL from QELTA_FIS.EMPRESA"));
        q.open();
        module_.dbSync(nullptr, host_, nullptr);
        QVERIFY(!q.active());
        QVERIFY(database1().params().isEmpty());
        QCOMPARE(activeLanguage(), 1);
        QVERIFY(db::isLiveHandle(host_));
        q.open();
        QVERIFY(!q.isEmpty());
    }

    void refusedHandleReachesTheHost()
    {
        int notAHandle = 0;
        try {
            module_.dbSync(nullptr, &notAHandle, nullptr);
            QFAIL("handle accepted");
        } catch (const ComponentError& e) {
            QCOMPARE(e.message(), QStringLiteral("Invalid database handle"));
        }
        QCOMPARE(database1().state(), db::Database::State::Unconnected);
        module_.dbSync(nullptr, host_, nullptr); // and the module recovers with a good one
        QCOMPARE(database1().state(), db::Database::State::Adopted);
    }

    void exitAndLoadAgain()
    {
        module_.unload();
        QVERIFY(!db::Database::findByAlias(QStringLiteral("Data_Base")));
        QVERIFY(!errorWindow());
        QVERIFY(db::isLiveHandle(host_)); // freeing the data module dropped, not closed, it
        module_.load();
        QCOMPARE(database1().state(), db::Database::State::Unconnected);
        // LibExit without any DBSync frees everything too.
        module_.unload();
        QVERIFY(!db::Database::findByAlias(QStringLiteral("Data_Base")));
    }

    // A start-up that fails while the library loads (the host has a database component named
    // "Data_Base" already) leaves the host running: the library loads, the entries show the
    // failure in the plain error box and do nothing else, LibExit frees what was made. Once
    // loaded properly, a DBSync after LibExit is refused with an error.
    void failedStartUpIsReportedByTheEntries()
    {
        QStringList boxes;
        fixture::ModalProbe<QMessageBox> probe([&](QMessageBox& box) {
            boxes << box.text();
            QTest::keyClick(&box, Qt::Key_Return);
        });
        {
            db::Database hosts;
            hosts.setDatabaseName(QStringLiteral("Data_Base"));
            module_.load();
            auto report = reinterpret_cast<void (*)(void*, bool)>(
                dlsym(module_.library, "Ex_F_REstoqueFisicoValorizadoLumbari"));
            QVERIFY(report);
            module_.dbSync(nullptr, host_, nullptr);
            report(nullptr, false);
            QCOMPARE(boxes.size(), 2);
            for (const QString& text : boxes)
                QVERIFY2(text.startsWith(QStringLiteral("The module EST026 could not start: ")) &&
                             text.contains(QStringLiteral("Data_Base")),
                         qPrintable(text));
            QCOMPARE(db::Database::findByAlias(QStringLiteral("Data_Base")), &hosts);
            QVERIFY(!errorWindow() || !errorWindow()->isVisible());
            module_.unload();
            QVERIFY(!errorWindow());
        }
        module_.load();
        module_.libExit();
        try {
            module_.dbSync(nullptr, host_, nullptr);
            QFAIL("DBSync after LibExit was taken");
        } catch (const Error& e) {
            QVERIFY2(e.message().contains(QStringLiteral("after LibExit")), qPrintable(e.message()));
        }
        QCOMPARE(dlclose(module_.library), 0);
        module_.library = nullptr;
        QCOMPARE(boxes.size(), 2);
    }
};

QTEST_MAIN(tst_Module)
#include "tst_module.moc"
