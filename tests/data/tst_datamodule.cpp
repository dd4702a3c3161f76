// The data module on its own: its built-in parameter list from the deployment's settings, the
// grid controls' translation file found next to the host's executable, or missing, or broken, and
// the interface language of Qt's dialogs and of the message boxes.
#include "core/DeploymentSettings.h"
#include "data/U_Datamodule_Library.h"
#include "module/MessageService.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QtTest>

using namespace qelta;

// Points the settings file and the translation directory at one temporary directory through
// environment variables, then builds a fresh TDataModule_Library in each test and compares what it
// exposes with the files placed there. initTestCase has to run first, because it saves the
// settings that the parameter-list test expects. The tests share the directory, the captured
// message texts and the responder held by MessageService. interfaceLanguage leaves that responder
// empty, so translationFile installs its own.
class tst_DataModule : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    // The responders append to this list; translationFile empties it just before building a
    // module, so the count belongs to that one construction.
    QStringList messages_;

    // Truncate replaces what an earlier data row wrote, and the file is flushed and closed on
    // return, before the caller builds the module. A failed QVERIFY here returns only from this
    // helper, though the test is still marked as failed.
    void writeTranslations(const QByteArray& content)
    {
        QFile file(dir_.filePath(QStringLiteral("traducaodevexpress.ini")));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }

private slots:
    void initTestCase()
    {
        // Both variables are set before the settings are saved and before a module is built, so
        // the paths are in place when those steps look for them.
        qputenv("QELTA_SETTINGS", dir_.filePath(QStringLiteral("est026.ini")).toUtf8());
        qputenv("QELTA_TRANSLATION_DIR", dir_.path().toUtf8());
        DeploymentSettings settings;
        settings.server = QStringLiteral("/var/lib/qelta/plant.db");
        settings.user = QStringLiteral("QELTA");
        settings.password = QStringLiteral("p");
        settings.rolePassword = QStringLiteral("r");
        settings.save();
        // The permissions are read back from the saved file. The mask keeps the six group and
        // other bits, so a single one of them being set makes the comparison fail.
        const QFile::Permissions perms = QFile::permissions(DeploymentSettings::defaultPath());
        QVERIFY(perms.testFlag(QFile::ReadOwner));
        QCOMPARE(perms & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                          QFile::ReadOther | QFile::WriteOther | QFile::ExeOther),
                 QFile::Permissions()); // it holds passwords
        // Answering at once keeps a message raised during a test from waiting on a modal box that
        // nobody closes.
        module::MessageService::setResponder([this](const module::MessageRequest& r) {
            messages_ << r.text;
            return QMessageBox::Ok;
        });
    }

    void builtInParameterList()
    {
        TDataModule_Library dm;
        const QStringList lines = dm.Database1.params().lines();
        QCOMPARE(lines.size(), 21);
        QCOMPARE(lines.first(), QStringLiteral("SERVER NAME=/var/lib/qelta/plant.db"));
        QCOMPARE(lines.at(11), QStringLiteral("SCHEMA CACHE DIR="));
        QCOMPARE(lines.last(), QStringLiteral("DEFAULT COMPANY=1"));
        // The name is asked for in lower case, while the lines checked above spell theirs in upper
        // case: the lookup must not depend on case.
        QCOMPARE(dm.Database1.paramValue(QStringLiteral("user name")), QStringLiteral("QELTA"));
        QVERIFY(!dm.Database1.params().contains(QStringLiteral("LANGUAGE")));
        QCOMPARE(dm.Database1.driverName, QStringLiteral("ORACLE"));
        // Languages count from 1, so 1 is the first entry of the list compared next, Portuguese.
        QCOMPARE(dm.siLangDispatcher_Main.activeLanguage(), 1);
        QCOMPARE(dm.siLangDispatcher_Main.languages(),
                 (QStringList{"Portuguese", "Spanish", "English"}));
    }

    // The interface language reaches Qt's own dialogs (their texts from Qt's translations) and
    // the module's message boxes (the captions and buttons of the module's own table); switched
    // back, both follow.
    void interfaceLanguage_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QStringList>("qtTexts");  // file dialog, print dialog, Cancel button
        QTest::addColumn<QStringList>("boxTexts"); // caption, then the buttons Yes, No, Cancel
        // Serves two rows: under language 1 the message boxes show the same English texts as under
        // language 3, although Qt's own dialogs turn Portuguese.
        const QStringList english{"Warning", "&Yes", "&No", "Cancel"};
        QTest::newRow("portuguese")
            << 1 << QStringList{"Procurar em:", "Imprimir", "Cancelar"} << english;
        QTest::newRow("spanish") << 2 << QStringList{"Ver en:", "Imprimir", "Cancelar"}
                                 << QStringList{"Advertencia", "&Sí", "&No", "Cancelar"};
        QTest::newRow("english") << 3 << QStringList{"Look in:", "Print", "Cancel"} << english;
    }

    void interfaceLanguage()
    {
        QFETCH(int, language);
        QFETCH(QStringList, qtTexts);
        QFETCH(QStringList, boxTexts);
        TDataModule_Library dm;
        // The dialogs are built anew on each call and never shown; their texts are those of the
        // language active at that moment, so call this after setActiveLanguage.
        const auto qtDialogs = [] {
            QFileDialog files;
            // The label is fetched by its object name below, which needs Qt's own widget dialog; a
            // native one offers no such child.
            files.setOption(QFileDialog::DontUseNativeDialog);
            QPrinter printer;
            QPrintDialog print(&printer);
            QDialogButtonBox buttons(QDialogButtonBox::Cancel);
            return QStringList{files.findChild<QLabel*>(QStringLiteral("lookInLabel"))->text(),
                               print.windowTitle(),
                               buttons.button(QDialogButtonBox::Cancel)->text()};
        };
        const auto box = [] {
            QStringList seen;
            // Queued before the blocking messageDlg call, so it fires inside the box's event loop.
            // Capturing seen by reference works because messageDlg returns only after the click
            // made here.
            QTimer::singleShot(0, [&] {
                auto* shown = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                if (!shown)
                    return;
                seen << shown->windowTitle();
                for (auto which : {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel})
                    seen << shown->button(which)->text();
                shown->button(QMessageBox::No)->click();
            });
            module::MessageService::setResponder({}); // the real box
            const auto answer = module::MessageService::messageDlg(
                QStringLiteral("Deseja sobrescrever?"), module::MessageIcon::Warning,
                QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            // An unexpected answer becomes a fifth entry, so the comparison with boxTexts fails
            // and prints the value.
            if (answer != QMessageBox::No)
                seen << QStringLiteral("(answer %1)").arg(answer);
            return seen;
        };
        dm.siLangDispatcher_Main.setActiveLanguage(language);
        QCOMPARE(qtDialogs(), qtTexts);
        QCOMPARE(box(), boxTexts);
        // The same module is switched back, not a new one. Only the Spanish row sees the box
        // caption change here; in the other two it was "Warning" already.
        dm.siLangDispatcher_Main.setActiveLanguage(1);
        QCOMPARE(qtDialogs().first(), QStringLiteral("Procurar em:"));
        QCOMPARE(box().first(), QStringLiteral("Warning"));
    }

    void translationFile_data()
    {
        QTest::addColumn<QByteArray>("content"); // empty: no file
        QTest::addColumn<bool>("active");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("messages");
        QTest::newRow("no-file") << QByteArray() << false << "Sum" << 0;
        QTest::newRow("second-language")
            << QByteArray("[Languages]\nCount=2\n0=English\n1=Portugues\n"
                          "[English]\nGridFooterSum=Sum\n[Portugues]\nGridFooterSum=Soma\n")
            << true << "Soma" << 0;
        // The two-language row takes the entry numbered 1. With Count=1 only entry 0 exists, so
        // the choice falls back to it and yields "Total" without a message.
        QTest::newRow("one-language-clamped")
            << QByteArray("[Languages]\nCount=1\n0=Portugues\n[Portugues]\nGridFooterSum=Total\n")
            << true << "Total" << 0;
        // Unlike a missing file, which is silent, a file without its language list leaves the
        // localizer inactive and raises one message.
        QTest::newRow("no-language-list") << QByteArray("[Portugues]\nGridFooterSum=Soma\n")
                                          << false << "Sum" << 1;
    }
    void translationFile()
    {
        module::MessageService::setResponder([this](const module::MessageRequest& r) {
            messages_ << r.text;
            return QMessageBox::Ok;
        });
        QFETCH(QByteArray, content);
        QFETCH(bool, active);
        QFETCH(QString, text);
        QFETCH(int, messages);
        // The directory outlives each row, so a file left by the previous one would otherwise be
        // read again. The result is ignored because there may be nothing to remove.
        QFile::remove(dir_.filePath(QStringLiteral("traducaodevexpress.ini")));
        if (!content.isEmpty())
            writeTranslations(content);
        messages_.clear();
        TDataModule_Library dm;
        QCOMPARE(dm.cxLocalizer.active(), active);
        // The second argument is the fallback text: the inactive rows get "Sum" back from it.
        QCOMPARE(dm.cxLocalizer.text(QStringLiteral("GridFooterSum"), QStringLiteral("Sum")), text);
        QCOMPARE(messages_.size(), messages);
        if (messages)
            QVERIFY2(messages_.first().contains(QStringLiteral("traducaodevexpress.ini")),
                     qPrintable(messages_.first()));
    }
};

QTEST_MAIN(tst_DataModule)
#include "tst_datamodule.moc"
