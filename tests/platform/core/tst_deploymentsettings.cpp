// The deployment settings file: refused when others may read or change it, every missing or
// malformed key named with the file, and the role password checked against what the SET ROLE
// statement can carry.
#include "core/DeploymentSettings.h"
#include "core/Errors.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>
#include <unistd.h>

using namespace qelta;

class tst_DeploymentSettings : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

    QString write(const QByteArray& text,
                  QFile::Permissions modes = QFile::ReadOwner | QFile::WriteOwner) {
        const QString path = dir_.filePath(QStringLiteral("est026.ini"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            qFatal("cannot write %s", qPrintable(path));
        file.write(text);
        file.close();
        file.setPermissions(modes);
        return path;
    }

    static QString failureOf(const QString& path) {
        try {
            DeploymentSettings::loadComplete(path);
        } catch (const Error& e) {
            return e.message();
        }
        return {};
    }

private slots:
    void fileOthersCanReachIsRefused_data() {
        QTest::addColumn<int>("modes");
        QTest::newRow("group may read")
            << int(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
        QTest::newRow("group may write")
            << int(QFile::ReadOwner | QFile::WriteOwner | QFile::WriteGroup);
        QTest::newRow("anyone may read")
            << int(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
        QTest::newRow("anyone may write") << int(QFile::ReadOwner | QFile::WriteOther);
    }
    void fileOthersCanReachIsRefused() {
        QFETCH(int, modes);
        const QString path = write("[Database]\nServer=/x.db\nUser=QELTA\nPassword=\n"
                                   "RolePassword=Segredo42\n",
                                   QFile::Permissions(modes));
        const QString expected = QStringLiteral("chmod 600 ") + path;
        for (const auto& load : {&DeploymentSettings::load, &DeploymentSettings::loadComplete}) {
            try {
                load(path);
                QFAIL("a settings file others can reach was read");
            } catch (const Error& e) {
                QVERIFY2(e.message().contains(expected), qPrintable(e.message()));
                QVERIFY(!e.message().contains(QStringLiteral("Segredo42")));
            }
        }
    }

    // What another user could have put in place of the file, or what is no file at all, is
    // refused from the file's status alone (a named pipe is never opened: reading it would wait
    // for ever), each with what to do. A sticky shared folder keeps each user's files their own.
    void fileOthersCouldPlaceIsRefused_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("said");
        QTest::newRow("named pipe") << "fifo" << "is a named pipe, not a file";
        QTest::newRow("folder") << "folder" << "is a folder, not a file";
        QTest::newRow("folder anyone may write") << "open folder" << "chmod go-w";
        QTest::newRow("folder the group may write") << "group folder" << "chmod go-w";
        QTest::newRow("link from an open folder") << "link from open folder" << "chmod go-w";
        QTest::newRow("another user's file") << "other owner" << "chown ";
        QTest::newRow("sticky shared folder") << "sticky folder" << "";
    }
    void fileOthersCouldPlaceIsRefused() {
        QFETCH(QString, kind);
        QFETCH(QString, said);
        const QByteArray text = "[Database]\nServer=/x.db\nUser=Q\nPassword=\nRolePassword=P1\n";
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("est026.ini"));
        const QByteArray name = QFile::encodeName(path);
        auto writeAt = [&](const QString& at) {
            QFile f(at);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(text);
            f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        };
        const QByteArray dir = QFile::encodeName(folder.path());
        if (kind == u"fifo") {
            QCOMPARE(::mkfifo(name.constData(), 0600), 0);
        } else if (kind == u"folder") {
            QVERIFY(QDir().mkdir(path));
        } else if (kind == u"link from open folder") {
            writeAt(dir_.filePath(QStringLiteral("real.ini")));
            QVERIFY(QFile::link(dir_.filePath(QStringLiteral("real.ini")), path));
            QCOMPARE(::chmod(dir.constData(), 0777), 0);
        } else {
            writeAt(path);
            if (kind == u"open folder")
                QCOMPARE(::chmod(dir.constData(), 0777), 0);
            if (kind == u"group folder")
                QCOMPARE(::chmod(dir.constData(), 0770), 0);
            if (kind == u"sticky folder")
                QCOMPARE(::chmod(dir.constData(), 01777), 0);
            if (kind == u"other owner" && ::chown(name.constData(), 65534, 65534) != 0)
                QSKIP("giving a file to another user needs root");
        }
        const QString failure = failureOf(path);
        if (said.isEmpty())
            QCOMPARE(failure, QString());
        else
            QVERIFY2(failure.contains(said) && failure.contains(path), qPrintable(failure));
    }

    void ownersFileIsRead() {
        const QString path = write("[Database]\nServer=/x.db\nUser=QELTA\nPassword=\n"
                                   "RolePassword=s3nh@Demo\n");
        const DeploymentSettings s = DeploymentSettings::loadComplete(path);
        QCOMPARE(s.server, QStringLiteral("/x.db"));
        QCOMPARE(s.user, QStringLiteral("QELTA"));
        QCOMPARE(s.rolePassword, QStringLiteral("s3nh@Demo"));
    }

    void eachMissingOrMalformedKeyIsNamed_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QStringList>("keys");
        QTest::newRow("no server") << QByteArray("[Database]\nUser=Q\nPassword=\nRolePassword=P1\n")
                                   << QStringList{"Server"};
        QTest::newRow("empty server")
            << QByteArray("[Database]\nServer=\nUser=Q\nPassword=\nRolePassword=P1\n")
            << QStringList{"Server"};
        QTest::newRow("no role password")
            << QByteArray("[Database]\nServer=/x.db\nUser=Q\nPassword=\n")
            << QStringList{"RolePassword"};
        QTest::newRow("role password with a blank")
            << QByteArray("[Database]\nServer=/x.db\nUser=Q\nPassword=\nRolePassword=\"a b\"\n")
            << QStringList{"RolePassword"};
        QTest::newRow("no user, no password")
            << QByteArray("[Database]\nServer=/x.db\nRolePassword=P1\n")
            << QStringList{"User", "Password"};
        QTest::newRow("odbc without a data source")
            << QByteArray("[Database]\nDriver=odbc\nUser=Q\nPassword=\nRolePassword=P1\n")
            << QStringList{"Dsn"};
        QTest::newRow("odbc with an empty data source")
            << QByteArray("[Database]\nDriver=odbc\nDsn=\nUser=Q\nPassword=\nRolePassword=P1\n")
            << QStringList{"Dsn"};
        QTest::newRow("another section only")
            << QByteArray("[Other]\nServer=/x.db\n")
            << QStringList{"Server", "User", "Password", "RolePassword"};
    }
    void eachMissingOrMalformedKeyIsNamed() {
        QFETCH(QByteArray, text);
        QFETCH(QStringList, keys);
        const QString path = write(text);
        const QStringList lines = failureOf(path).split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), keys.size());
        for (int k = 0; k < keys.size(); ++k) {
            QVERIFY2(lines.at(k).contains(path), qPrintable(lines.at(k)));
            QVERIFY2(lines.at(k).contains(QStringLiteral(" ") + keys.at(k) + u' '),
                     qPrintable(lines.at(k)));
        }
    }

    void missingFileIsNamed() {
        const QString path = dir_.filePath(QStringLiteral("none.ini"));
        QVERIFY(failureOf(path).contains(path));
        QVERIFY(DeploymentSettings::load(path).server.isEmpty());
    }

    void rolePasswordTheStatementCanCarry_data() {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("fits");
        QTest::newRow("letters and digits") << "Segredo42" << true;
        QTest::newRow("punctuation") << "s3nh@Demo#1$" << true;
        QTest::newRow("colon") << "a:b" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("blank") << "a b" << false;
        QTest::newRow("tab") << "a\tb" << false;
        QTest::newRow("semicolon") << "a;b" << false;
        QTest::newRow("double quote") << "a\"b" << false;
        QTest::newRow("single quote") << "a'b" << false;
        QTest::newRow("line break") << "a\nb" << false;
    }
    void rolePasswordTheStatementCanCarry() {
        QFETCH(QString, password);
        QFETCH(bool, fits);
        QCOMPARE(rolePasswordProblem(password).isEmpty(), fits);
        if (fits) {
            QString expected = password;
            expected.replace(u':', QStringLiteral("::")); // the parameter scanner halves them
            QCOMPARE(setRoleStatement(password),
                     QStringLiteral("SET ROLE QELTA_USER IDENTIFIED BY ") + expected);
            return;
        }
        try {
            setRoleStatement(password);
            QFAIL("an unusable password was sent");
        } catch (const Error& e) {
            QVERIFY(e.message().contains(password.isEmpty() ? QStringLiteral("no role password")
                                                            : QStringLiteral("cannot carry")));
        }
    }
};

QTEST_GUILESS_MAIN(tst_DeploymentSettings)
#include "tst_deploymentsettings.moc"
