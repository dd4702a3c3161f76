// The module's application object: where exceptions escaping event handlers go (the default
// error box, the installed hook, nowhere for the silent abort), the hidden owner window and the
// deferred release of windows.
#include "core/Errors.h"
#include "module/Application.h"
#include "module/MessageService.h"

#include <QPushButton>
#include <QtTest>

using namespace qelta;
using namespace qelta::module;

class tst_Application : public QObject {
    Q_OBJECT

    QList<MessageRequest> boxes_;

private slots:
    void init()
    {
        boxes_.clear();
        MessageService::setResponder([this](const MessageRequest& r) {
            boxes_ << r;
            return QMessageBox::Ok;
        });
        Application::instance().setOnException({});
    }

    void exceptionRoutes_data()
    {
        QTest::addColumn<int>("kind"); // 0 our error, 1 foreign exception, 2 silent abort, 3 int
        QTest::addColumn<bool>("hooked");
        QTest::addColumn<QString>("shown"); // empty: nothing shown
        QTest::newRow("default-box") << 0 << false << "Tipo de dado inválido!";
        QTest::newRow("foreign-default-box") << 1 << false << "out of range";
        QTest::newRow("abort-silent") << 2 << false << "";
        QTest::newRow("unknown-type") << 3 << false << "Unknown error";
        QTest::newRow("hook-takes-it") << 0 << true << "hook:Tipo de dado inválido!";
        QTest::newRow("abort-bypasses-hook") << 2 << true << "";
    }
    void exceptionRoutes()
    {
        QFETCH(int, kind);
        QFETCH(bool, hooked);
        QFETCH(QString, shown);
        QStringList hookSaw;
        if (hooked)
            Application::instance().setOnException(
                [&](QObject*, const std::exception& e) { hookSaw << "hook:" + messageOf(e); });

        // A real click on a real button whose handler throws.
        QPushButton button(QStringLiteral("&Visualiza"));
        connect(&button, &QPushButton::clicked, this, [&] {
            Application::instance().guard(&button, [&] {
                switch (kind) {
                case 0: throw Error(QStringLiteral("Tipo de dado inválido!"));
                case 1: throw std::out_of_range("out of range");
                case 2: throw Abort();
                default: throw 42;
                }
            });
        });
        button.show();
        QTest::mouseClick(&button, Qt::LeftButton);

        QStringList seen = hookSaw;
        for (const MessageRequest& r : boxes_) {
            seen << r.text;
            QCOMPARE(r.icon, MessageIcon::Error);
        }
        QCOMPARE(seen, shown.isEmpty() ? QStringList() : QStringList{shown});
    }

    void hiddenOwnerAndRelease()
    {
        Application& app = Application::instance();
        QWidget* owner = app.mainWindow();
        QVERIFY(owner->isWindow());
        QVERIFY(!owner->isVisible());
        QCOMPARE(app.mainWindow(), owner);

        QPointer<QWidget> form = new QWidget(owner, Qt::Dialog);
        Application::release(form);
        QVERIFY(form); // still alive until pending events are processed
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!form);
        app.destroyMainWindow();
        QVERIFY(!app.hasMainWindow());
    }
};

QTEST_MAIN(tst_Application)
#include "tst_application.moc"
