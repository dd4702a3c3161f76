// The workbook writer's last step: a workbook is read back before it takes the target's place,
// so that a temporary folder that could not take it all gives an error, never a workbook with
// rows or parts missing.
#include "../../support/FileSizeLimit.h"
#include "core/Errors.h"
#include "forms/base/XlsxFile.h"
#include "forms/base/XlsxReadBack.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <zip.h>

using namespace qelta;

namespace {

constexpr int Rows = 3000;

// A workbook of two sheets as the reports write them: rows of texts and numbers, and a second
// sheet of one row.
void writeWorkbook(const QString& path) {
    exporting::XlsxFile file(path, {QStringLiteral("Estoque"), QStringLiteral("Filtros")});
    for (int row = 0; row < Rows; ++row) {
        file.sheet(0).writeText(row, 0, QStringLiteral("PICANHA RESFRIADA %1").arg(row));
        file.sheet(0).writeNumber(row, 1, row * 1.25);
    }
    file.sheet(1).writeText(0, 0, QStringLiteral("Empresa"));
    file.commit();
}

QStringList partNames(const QString& path) {
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-Z1"), path});
    unzip.waitForFinished(30000);
    return QString::fromUtf8(unzip.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

QByteArray partOf(const QString& path, const QString& name) {
    QProcess unzip;
    // unzip reads a name as a pattern: "[" stands for itself only inside brackets.
    QString pattern = name;
    pattern.replace(u'[', QStringLiteral("[[]"));
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), path, pattern});
    unzip.waitForFinished(30000);
    return unzip.readAllStandardOutput();
}

// Writes `parts` as a zip, each stored uncompressed when `stored`, deflated otherwise.
void writeZip(const QString& path, const QList<std::pair<QString, QByteArray>>& parts,
              bool stored = false) {
    zipFile zip = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    QVERIFY(zip);
    for (const auto& [name, data] : parts) {
        QCOMPARE(zipOpenNewFileInZip64(zip, name.toUtf8().constData(), nullptr, nullptr, 0,
                                       nullptr, 0, nullptr, stored ? 0 : Z_DEFLATED,
                                       Z_DEFAULT_COMPRESSION, 0),
                 ZIP_OK);
        QCOMPARE(zipWriteInFileInZip(zip, data.constData(), unsigned(data.size())), ZIP_OK);
        QCOMPARE(zipCloseFileInZip(zip), ZIP_OK);
    }
    QCOMPARE(zipClose(zip, nullptr), ZIP_OK);
}

} // namespace

class tst_XlsxFile : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    QString whole_;

    QString path(const char* name) const { return dir_.filePath(QString::fromLatin1(name)); }

private slots:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        whole_ = path("whole.xlsx");
        writeWorkbook(whole_);
        QVERIFY(partNames(whole_).contains(QStringLiteral("xl/worksheets/sheet1.xml")));
    }

    // A temporary folder that cannot take a sheet's rows: the workbook is refused naming the
    // target, the sheet, the folder and the system's reason, and what was at the target stays.
    void rowsTheTemporaryFolderRefusedAreAnError() {
        const QString target = path("target.xlsx");
        QFile::copy(whole_, target);
        const QByteArray before = partOf(target, QStringLiteral("xl/worksheets/sheet1.xml"));
        QString message;
        {
            exporting::XlsxFile file(target, {QStringLiteral("Estoque")});
            const fixture::FileSizeLimit limit(16 * 1024);
            try {
                for (int row = 0; row < Rows; ++row)
                    file.sheet(0).writeText(row, 0, QStringLiteral("PICANHA RESFRIADA %1").arg(row));
                file.commit();
            } catch (const Error& e) {
                message = e.message();
            }
        }
        QVERIFY2(message.contains(QStringLiteral("\"%1\"").arg(target)), qPrintable(message));
        QVERIFY2(message.contains(QStringLiteral("folha \"Estoque\"")), qPrintable(message));
        QVERIFY2(message.contains(QString::fromLocal8Bit(std::strerror(EFBIG))), qPrintable(message));
        QCOMPARE(partOf(target, QStringLiteral("xl/worksheets/sheet1.xml")), before);
        QCOMPARE(QDir(dir_.path()).entryList(QDir::Files).size(), 2); // nothing left beside it
    }

    // The read-back itself: each way a part can come out of a full folder is found.
    void readBackFindsWhatIsNotWhole_data() {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("fault");
        QTest::newRow("whole") << "" << "";
        QTest::newRow("a part left empty") << "empty" << "a parte \"[Content_Types].xml\" está vazia";
        QTest::newRow("a sheet cut") << "cut" << "a parte \"xl/worksheets/sheet1.xml\" termina antes";
        QTest::newRow("a sheet whole but short of rows")
            << "short" << QStringLiteral("a folha 1 termina na linha %1, não na %2").arg(Rows - 1).arg(Rows);
        QTest::newRow("a sheet missing") << "missing" << "falta a folha 2";
        QTest::newRow("a checksum that fails") << "checksum" << "não se lê inteira";
        QTest::newRow("not a zip") << "text" << "não é um zip legível";
    }

    void readBackFindsWhatIsNotWhole() {
        QFETCH(QString, damage);
        QFETCH(QString, fault);
        QList<std::pair<QString, QByteArray>> parts;
        for (const QString& name : partNames(whole_)) {
            QByteArray data = partOf(whole_, name);
            if (damage == u"empty" && name == u"[Content_Types].xml")
                data.clear();
            if (damage == u"cut" && name == u"xl/worksheets/sheet1.xml")
                data.truncate(data.size() / 2 / 4096 * 4096);
            if (damage == u"short" && name == u"xl/worksheets/sheet1.xml") {
                const qsizetype last = data.lastIndexOf("<row r=");
                data.remove(last, data.indexOf("</sheetData>") - last);
            }
            if (damage == u"missing" && name == u"xl/worksheets/sheet2.xml")
                continue;
            parts.append({name, data});
        }
        const QString damaged = path("damaged.xlsx");
        QFile::remove(damaged);
        writeZip(damaged, parts, damage == u"checksum");
        if (damage == u"checksum") {
            // A byte of the workbook part changed where it is stored, its checksum left as it was.
            QFile file(damaged);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QByteArray bytes = file.readAll();
            const qsizetype at = bytes.indexOf("<workbook ");
            QVERIFY(at > 0);
            bytes[at + 1] = 'W';
            file.seek(0);
            file.write(bytes);
        }
        if (damage == u"text") {
            QFile file(damaged);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("not a workbook");
        }
        const QString found = exporting::incompleteWorkbookPart(damaged, {Rows, 1});
        if (fault.isEmpty())
            QVERIFY2(found.isEmpty(), qPrintable(found));
        else
            QVERIFY2(found.contains(fault), qPrintable(found));
    }
};

QTEST_GUILESS_MAIN(tst_XlsxFile)
#include "tst_xlsxfile.moc"
