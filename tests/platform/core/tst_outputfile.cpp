// Output files complete or absent: an older file survives every failure (a write past the file
// size limit standing in for a full disk, a rename that cannot happen), nothing temporary stays
// in the folder, links planted in the folder are never written through, long names are
// written, and several outputs replace their targets all together or not at all.
#include "core/OutputFile.h"
#include "../../support/FileSizeLimit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>

using qelta::OutputFile;
using qelta::OutputFileError;

namespace {

QByteArray contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void put(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

} // namespace

class tst_OutputFile : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    QString path(const QString& name) const { return dir_.filePath(name); }
    QStringList entries() const {
        return QDir(dir_.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                           QDir::NoDotAndDotDot);
    }

private slots:
    void cleanup() {
        QDir(dir_.path()).removeRecursively();
        QDir().mkpath(dir_.path());
    }

    // Written, committed, nothing else in the folder; the older file's permissions kept, a new
    // file's from the umask; no name to be seen while it is written.
    void commitReplacesTheTarget() {
        put(path("r.pdf"), "older");
        QFile::setPermissions(path("r.pdf"), QFile::ReadOwner | QFile::WriteOwner |
                                                 QFile::ReadGroup);
        {
            OutputFile out(path("r.pdf"));
            QCOMPARE(out.device().write("newer"), 5);
            QCOMPARE(entries(), QStringList{"r.pdf"});
            QCOMPARE(contents(path("r.pdf")), QByteArray("older"));
            out.commit();
        }
        QCOMPARE(entries(), QStringList{"r.pdf"});
        QCOMPARE(contents(path("r.pdf")), QByteArray("newer"));
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(path("r.pdf")).constData(), &st), 0);
        QCOMPARE(st.st_mode & 0777, mode_t(0640));

        OutputFile fresh(path("new.csv"));
        fresh.commit();
        QCOMPARE(::stat(QFile::encodeName(path("new.csv")).constData(), &st), 0);
        const mode_t mask = ::umask(0);
        ::umask(mask);
        QCOMPARE(st.st_mode & 0777, mode_t(0666 & ~mask));
    }

    void abandonedLeavesTheOlderFile() {
        put(path("r.pdf"), "older");
        {
            OutputFile out(path("r.pdf"));
            out.device().write("half");
        }
        QCOMPARE(entries(), QStringList{"r.pdf"});
        QCOMPARE(contents(path("r.pdf")), QByteArray("older"));
    }

    // A write refused half-way (buffered at first, refused when it reaches the file) fails the
    // commit with a message naming the file, its folder and the system's reason.
    void failedWriteFailsTheCommit() {
        put(path("r.pdf"), "older");
        OutputFile out(path("r.pdf"));
        {
            const fixture::FileSizeLimit limit(64 * 1024);
            const QByteArray block(4096, 'x');
            for (int i = 0; i < 64; ++i)
                out.device().write(block);
            try {
                out.commit();
                QFAIL("the commit succeeded");
            } catch (const OutputFileError& e) {
                QVERIFY2(e.message().contains(path("r.pdf")), qPrintable(e.message()));
                QVERIFY2(e.message().contains(QStringLiteral("in the folder ") + dir_.path()),
                         qPrintable(e.message()));
                QVERIFY2(e.message().contains(QStringLiteral("File too large")),
                         qPrintable(e.message()));
            }
        }
        QCOMPARE(entries(), QStringList{"r.pdf"});
        QCOMPARE(contents(path("r.pdf")), QByteArray("older"));
    }

    // A link at the target is replaced, never written through; the file it pointed at stays.
    void linkAtTheTargetIsNotFollowed() {
        QTemporaryDir elsewhere;
        const QString victim = elsewhere.filePath(QStringLiteral("victim"));
        put(victim, "precious");
        QVERIFY(QFile::link(victim, path("r.csv")));
        OutputFile out(path("r.csv"));
        out.device().write("report");
        out.commit();
        QCOMPARE(contents(victim), QByteArray("precious"));
        QVERIFY(!QFileInfo(path("r.csv")).isSymLink());
        QCOMPARE(contents(path("r.csv")), QByteArray("report"));
    }

    // A name of 255 bytes is legal; so is one of 250 two-byte characters' worth.
    void longNamesAreWritten_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("255 bytes") << QString(251, u'a') + QStringLiteral(".pdf");
        QTest::newRow("127 two-byte characters") << QString(127, u'ç') + QStringLiteral("x");
    }
    void longNamesAreWritten() {
        QFETCH(QString, name);
        OutputFile out(path(name));
        out.device().write("x");
        out.commit();
        QCOMPARE(entries(), QStringList{name});
    }

    // The second of two outputs cannot be moved into place (a folder took its name): the first
    // target gets its older file back, the second folder stays, nothing temporary is left.
    void severalOutputsAllOrNone() {
        put(path("a.pdf"), "older a");
        auto a = std::make_unique<OutputFile>(path("a.pdf"));
        auto b = std::make_unique<OutputFile>(path("b.csv"));
        a->device().write("newer a");
        b->device().write("newer b");
        QVERIFY(QDir().mkdir(path("b.csv")));
        QVERIFY_THROWS_EXCEPTION(OutputFileError, OutputFile::commitAll({a.get(), b.get()}));
        a.reset();
        b.reset();
        QCOMPARE(entries(), (QStringList{"a.pdf", "b.csv"}));
        QCOMPARE(contents(path("a.pdf")), QByteArray("older a"));
        QVERIFY(QFileInfo(path("b.csv")).isDir());

        QVERIFY(QDir().rmdir(path("b.csv")));
        OutputFile c(path("a.pdf"));
        OutputFile d(path("b.csv"));
        c.device().write("c");
        d.device().write("d");
        OutputFile::commitAll({&c, &d});
        QCOMPARE(entries(), (QStringList{"a.pdf", "b.csv"}));
        QCOMPARE(contents(path("a.pdf")) + contents(path("b.csv")), QByteArray("cd"));
    }

    void folderProblems() {
        QVERIFY_THROWS_EXCEPTION(OutputFileError, OutputFile(path("missing/r.pdf")));
        QVERIFY(QDir().mkdir(path("sub")));
        QVERIFY_THROWS_EXCEPTION(qelta::Error, OutputFile(path("sub")));
    }

    // Names reaching one file are one output, however written.
    void identity() {
        QVERIFY(QDir().mkdir(path("sub")));
        QCOMPARE(OutputFile::identity(path("x.out")),
                 OutputFile::identity(path("sub/../x.out")));
        QVERIFY(OutputFile::identity(path("x.out")) != OutputFile::identity(path("y.out")));
        put(path("x.out"), "x");
        QVERIFY(QFile::link(path("x.out"), path("sub/link")));
        QCOMPARE(OutputFile::identity(path("x.out")), OutputFile::identity(path("sub/link")));
        QCOMPARE(OutputFile::identity(path("missing/x")), QString());
    }
};

QTEST_GUILESS_MAIN(tst_OutputFile)
#include "tst_outputfile.moc"
