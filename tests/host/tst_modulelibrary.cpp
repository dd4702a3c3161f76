// The host's loader of the module library: a library lacking an entry point, or no library at
// all, is refused with a message that names the file and what is missing; nothing is called.
#include "ModuleLibrary.h"

#include "core/Errors.h"

#include <QtTest>

class tst_ModuleLibrary : public QObject {
    Q_OBJECT

private slots:
    void wholeLibraryIsLoaded() {
        const host::ModuleLibrary library(QStringLiteral(TINY_MODULE));
        QVERIFY(library.entryPoints().dbSync);
        QVERIFY(library.entryPoints().libExit);
        QVERIFY(library.entryPoints().report);
    }

    void unusableLibraryIsNamed_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("message");
        QTest::newRow("no LibExit")
            << QStringLiteral(TINY_MODULE_WITHOUT_LIBEXIT)
            << QStringLiteral("The module library %1 has no entry point LibExit")
                   .arg(QStringLiteral(TINY_MODULE_WITHOUT_LIBEXIT));
        QTest::newRow("no report entry")
            << QStringLiteral(TINY_MODULE_WITHOUT_REPORT)
            << QStringLiteral("The module library %1 has no entry point "
                              "Ex_F_REstoqueFisicoValorizadoLumbari")
                   .arg(QStringLiteral(TINY_MODULE_WITHOUT_REPORT));
        QTest::newRow("no file") << QStringLiteral("/nonexistent/libqelta_est026.so")
                                 << QStringLiteral("Cannot load the module library: "
                                                   "/nonexistent/libqelta_est026.so");
    }
    void unusableLibraryIsNamed() {
        QFETCH(QString, path);
        QFETCH(QString, message);
        try {
            host::ModuleLibrary library(path);
            QFAIL("an unusable library was accepted");
        } catch (const qelta::Error& e) {
            QVERIFY2(e.message().startsWith(message), qPrintable(e.message()));
        }
    }
};

QTEST_GUILESS_MAIN(tst_ModuleLibrary)
#include "tst_modulelibrary.moc"
