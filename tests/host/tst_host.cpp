// The demo host program run as an operator would run it: wrong options end it with status 2 and
// the accepted range, a settings file others can reach or one missing a key stops it before
// anything is created, and the settings it writes on its first run are its owner's alone with a
// role password the SET ROLE statement can carry.
#include "core/DeploymentSettings.h"

#include <QDir>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// How one run of the host ended. The status is its exit code, or -1 if it crashed, which matches
// none of the codes the tests expect. The errors are all it wrote to standard error.
struct Outcome {
    int status;
    QString errors;
};

} // namespace

// Each test starts the real program as a child process through host() and judges it by the exit
// status, the error text and what created() finds in the folder afterwards. One temporary folder
// serves all tests and data rows, so what a run leaves there stays unless init() removes it.
class tst_Host : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    // Set by init() before each test and passed to the host in QELTA_SETTINGS, so that a run uses
    // this file.
    QString settings_;

    // The host with its settings, data and home in the test's folder.
    Outcome host(const QStringList& args, bool display = true) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // This also takes out the offscreen platform inserted just above, as well as any display
        // inherited from the caller's session.
        if (!display)
            for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
                env.remove(QString::fromLatin1(name));
        env.insert(QStringLiteral("QELTA_SETTINGS"), settings_);
        env.insert(QStringLiteral("XDG_DATA_HOME"), dir_.filePath(QStringLiteral("data")));
        // Files the host puts under the home directory land in the test's folder too, where
        // created() sees them.
        env.insert(QStringLiteral("HOME"), dir_.path());
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(QELTA_HOST), args);
        p.waitForFinished(120000);
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                QString::fromUtf8(p.readAllStandardError())};
    }

    // Replaces the whole settings file. The modes are set explicitly after writing, so the umask
    // of whoever runs the tests has no say in them.
    void writeSettings(const QByteArray& text, QFile::Permissions modes) {
        QFile file(settings_);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
        file.close();
        QVERIFY(file.setPermissions(modes));
    }

    QString database() const { return dir_.filePath(QStringLiteral("plant.db")); }

    // Nothing but the settings file (if the test wrote one) in the test's folder.
    QStringList created() const {
        // Hidden entries count as well, so a dot folder made under HOME would show up.
        QStringList names =
            QDir(dir_.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        names.removeAll(QStringLiteral("est026.ini"));
        return names;
    }

private slots:
    // Qt Test calls this before every data row, not just once per test function. It removes only
    // the settings and the database; other entries would remain for the next created() check.
    void init() {
        settings_ = dir_.filePath(QStringLiteral("est026.ini"));
        QFile::remove(settings_);
        QFile::remove(database());
    }

    void wrongOptions_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        // The messages are matched with contains(), so a row may give only the beginning of the
        // expected text, as the next one does by leaving out the upper limit.
        QTest::newRow("negative boxes") << QStringList{"--boxes", "-5"}
                                        << "--boxes: '-5' is not a whole number from 0 to 10000000";
        QTest::newRow("boxes not a number")
            << QStringList{"--boxes", "abc"} << "--boxes: 'abc' is not a whole number from 0 to";
        QTest::newRow("language out of range")
            << QStringList{"--language", "9"}
            << "--language: '9' is not a whole number from 1 to 3";
        QTest::newRow("company not a number") << QStringList{"--company", "abc"}
                                              << "--company: 'abc' is not a whole number from 1 to";
        QTest::newRow("unknown option") << QStringList{"--bogus"} << "Unknown option 'bogus'";
        QTest::newRow("missing value") << QStringList{"--boxes"} << "Missing value after '--boxes'";
        QTest::newRow("stray argument")
            << QStringList{"plant.db"} << "unexpected argument plant.db";
    }
    void wrongOptions() {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        const Outcome o = host(args);
        QCOMPARE(o.status, 2);
        QVERIFY2(o.errors.contains(message), qPrintable(o.errors));
        // Checked separately because created() leaves the settings file out of its list.
        QVERIFY(!QFileInfo::exists(settings_));
        QCOMPARE(created(), QStringList());
    }

    // Without a display the host ends with a message and status 1 (Qt alone would abort); its
    // help needs none.
    void noDisplay() {
        const Outcome o = host({}, false);
        QCOMPARE(o.status, 1);
        QVERIFY2(o.errors.startsWith(QStringLiteral("qelta-host: there is no display")),
                 qPrintable(o.errors));
        QCOMPARE(created(), QStringList());
        QCOMPARE(host({"--help"}, false).status, 0);
    }

    void unusableSettingsCreateNothing_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("modes");
        QTest::addColumn<QString>("message");
        // The modes travel through the data table as a plain int and become QFile::Permissions
        // again in the test.
        const int owner = int(QFile::ReadOwner | QFile::WriteOwner);
        // DB is a placeholder for the database path, which is known only at run time; the test
        // fills it in, as it does SETTINGS in the messages.
        const QByteArray complete = "[Database]\nServer=DB\nUser=QELTA\nPassword=\n"
                                    "RolePassword=Segredo42\n";
        // The text is complete here, so only the extra permission bit can cause the refusal.
        QTest::newRow("readable by the group")
            << complete << int(owner | QFile::ReadGroup) << "chmod 600 SETTINGS";
        QTest::newRow("writable by anyone")
            << complete << int(owner | QFile::WriteOther) << "chmod 600 SETTINGS";
        QTest::newRow("no server")
            << QByteArray("[Database]\nUser=QELTA\nPassword=\nRolePassword=Segredo42\n") << owner
            << "The settings file SETTINGS has no key Server";
        QTest::newRow("no role password")
            << QByteArray("[Database]\nServer=DB\nUser=QELTA\nPassword=\n") << owner
            << "The settings file SETTINGS has no key RolePassword";
        QTest::newRow("role password with a blank")
            << QByteArray("[Database]\nServer=DB\nUser=QELTA\nPassword=\nRolePassword=\"a b\"\n")
            << owner << "The key RolePassword of the settings file SETTINGS is not usable";
    }
    void unusableSettingsCreateNothing() {
        QFETCH(QByteArray, text);
        QFETCH(int, modes);
        QFETCH(QString, message);
        writeSettings(text.replace("DB", database().toUtf8()), QFile::Permissions(modes));
        // The option is valid, so the run gets past the option checks and status 1 comes from the
        // settings.
        const Outcome o = host({"--boxes", "50"});
        QCOMPARE(o.status, 1);
        QVERIFY2(o.errors.contains(message.replace(QStringLiteral("SETTINGS"), settings_)),
                 qPrintable(o.errors));
        QCOMPARE(created(), QStringList());
    }

    // The first run writes the settings and the demo database, then stops at the company.
    void firstRunThenNoSuchCompany() {
        QVERIFY(!QFileInfo::exists(settings_));
        const Outcome o = host({"--db", database(), "--boxes", "50", "--company", "99"});
        // Wrong options give status 2 as well, so the message and the existing database are what
        // show that the run got as far as looking up the company.
        QCOMPARE(o.status, 2);
        QVERIFY2(
            o.errors.contains(QStringLiteral("--company: there is no company 99 in ") + database()),
            qPrintable(o.errors));
        QVERIFY(QFileInfo::exists(database()));
        // In Qt's permission flags the last two hex digits belong to group and others. A file with
        // 0x6600 gives 0 under this mask, while one the group can read, 0x6640, gives 0x0040 and
        // fails.
        QCOMPARE(QFileInfo(settings_).permissions() & 0x0077, QFile::Permissions());
        const qelta::DeploymentSettings written =
            qelta::DeploymentSettings::loadComplete(settings_);
        // A letter followed by letters and digits needs no quoting in an SQL statement.
        QVERIFY(written.rolePassword.at(0).isLetter());
        for (const QChar c : written.rolePassword)
            QVERIFY(c.isLetterOrNumber());
    }
};

// The test itself runs without a GUI application, so it needs no display; only the host it starts
// deals with one.
QTEST_GUILESS_MAIN(tst_Host)
#include "tst_host.moc"
