// The data module and the session hand-over. The role password comes from the deployment's
// settings and goes to the database only: it is never logged or put into an error text.
#include "data/U_Datamodule_Library.h"

#include "core/DeploymentSettings.h"
#include "core/Errors.h"
#include "core/FormatSettings.h"
#include "db/Query.h"
#include "module/Application.h"
#include "module/MessageService.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

using namespace qelta;

// Builds the library's connection and language services, then prepares each database session as it
// opens. The constructor fills in Database1 and hooks its after-connect event before anything can
// connect, ties the dispatcher's language to Qt's texts and the message boxes, and loads the grid
// texts last. The session work waits for the connection: Database1AfterConnect enables the role,
// sets the NLS parameters and chooses the company. The deployment settings are read twice, once
// for the parameter list, where a failure is swallowed, and again after connecting, where it
// reaches the caller.
TDataModule_Library* DataModule_Library = nullptr;

namespace {
// Must stay in step with the LIKE patterns in LeParametrosSessao. In LIKE only % is a wildcard
// here, so the asterisks are matched literally.
const QString HandOverPrefix = QStringLiteral("*BDE*");
} // namespace

TDataModule_Library::TDataModule_Library(QObject* owner)
    : QObject(owner)
    , siLangDispatcher_Main({QStringLiteral("Portuguese"), QStringLiteral("Spanish"),
                             QStringLiteral("English")})
{
    setObjectName(QStringLiteral("DataModule_Library"));
    siLangDispatcher_Main.setObjectName(QStringLiteral("siLangDispatcher_Main"));
    // The dispatcher is a member that also has a QObject parent. This is sound because members are
    // destroyed before the QObject base deletes its children, and a dying child removes itself
    // from its parent.
    siLangDispatcher_Main.setParent(this);
    Database1.setDatabaseName(QStringLiteral("Data_Base"));
    Database1.driverName = QStringLiteral("ORACLE");
    Database1.loginPrompt = false;
    Database1.sessionName = db::defaultSession();
    Database1.keepConnection = true;
    Database1.setParams(builtInParams());
    Database1.afterConnect = [this](db::Database& d) { Database1AfterConnect(d); };
    connect(&siLangDispatcher_Main, &lang::LangDispatcher::languageChanged, this,
            &TDataModule_Library::applyLanguage);
    // The signal reports later changes only, so the starting language has to be applied by hand.
    applyLanguage(siLangDispatcher_Main.activeLanguage());
    DataModuleCreate();
}

void TDataModule_Library::applyLanguage(int language)
{
    qtTranslations_.setLanguage(language);
    module::MessageService::setLanguage(language);
}

TDataModule_Library::~TDataModule_Library()
{
    // The message language is set through a static call, so it would otherwise outlive this
    // object.
    module::MessageService::setLanguage(1); // as a module loaded afresh starts
}

db::ParamList TDataModule_Library::builtInParams()
{
    DeploymentSettings settings;
    try {
        // If load() throws, the assignment never happens and the list is built from
        // default-constructed settings. Exceptions other than Error pass to the caller.
        settings = DeploymentSettings::load();
    } catch (const Error&) {
        // Read while the library loads, where nothing can be shown: the module's own connection
        // reads the file again after connecting and reports why it is refused.
    }
    // Each entry is NAME=value. DEFAULT COMPANY is read back by Database1AfterConnect, so its
    // spelling must match there.
    return db::ParamList({
        QStringLiteral("SERVER NAME=") + settings.server,
        QStringLiteral("NET PROTOCOL=TNS"),
        QStringLiteral("OPEN MODE=READ/WRITE"),
        QStringLiteral("SCHEMA CACHE SIZE=8"),
        QStringLiteral("LANGDRIVER=BLLT1PT0"),
        QStringLiteral("SQLQRYMODE=SERVER"),
        QStringLiteral("SQLPASSTHRU MODE=SHARED AUTOCOMMIT"),
        QStringLiteral("SCHEMA CACHE TIME=-1"),
        QStringLiteral("MAX ROWS=-1"),
        QStringLiteral("BATCH COUNT=200"),
        QStringLiteral("ENABLE SCHEMA CACHE=FALSE"),
        QStringLiteral("SCHEMA CACHE DIR="),
        QStringLiteral("ENABLE BCD=FALSE"),
        QStringLiteral("ENABLE INTEGERS=FALSE"),
        QStringLiteral("LIST SYNONYMS=NONE"),
        QStringLiteral("ROWSET SIZE=20"),
        QStringLiteral("BLOBS TO CACHE=6144"),
        QStringLiteral("BLOB SIZE=8192"),
        QStringLiteral("USER NAME=") + settings.user,
        QStringLiteral("PASSWORD=") + settings.password,
        QStringLiteral("DEFAULT COMPANY=1"),
    });
}

QString TDataModule_Library::translationFolder()
{
    // A variable that is set but empty counts as unset.
    const QString overridden = qEnvironmentVariable("QELTA_TRANSLATION_DIR");
    return overridden.isEmpty() ? QCoreApplication::applicationDirPath() : overridden;
}

void TDataModule_Library::DataModuleCreate()
{
    const QString path = QDir(translationFolder()).filePath(QStringLiteral("traducaodevexpress.ini"));
    if (!QFileInfo::exists(path))
        return; // the grid texts keep their built-in language
    // Activation comes last, so the localizer is switched on only after the file has loaded and
    // the language is chosen. Index 1 is fixed here and does not follow applyLanguage.
    try {
        cxLocalizer.loadFromFile(path);
        cxLocalizer.setLanguageIndex(1);
        cxLocalizer.setActive(true);
    } catch (const std::exception& e) {
        // Start-up goes on with the localizer inactive; the default error box tells why.
        cxLocalizer.setActive(false);
        module::Application::instance().handleException(this, e);
    }
}

QString TDataModule_Library::LeParametrosSessao()
{
    db::Query query(QStringLiteral("data_base"));
    query.setText(
        QStringLiteral("select * from qelta.qelta_session where name like '*BDE*%' order by n_value"));
    query.open();
    QString text;
    // Rows arrive in n_value order and keep it in the text. A row named *BDE*COMPANY with c_value
    // 3 becomes "COMPANY=3" and CR LF; no rows give an empty string.
    for (; !query.eof(); query.next()) {
        QString key = query.fieldByName(QStringLiteral("name")).asString();
        key.remove(HandOverPrefix, Qt::CaseSensitive);
        const QString value = query.fieldByName(QStringLiteral("c_value")).asString();
        text += key + u'=' + value + QStringLiteral("\r\n");
    }
    // The rows are deleted only after all of them have been copied into text, so a failed read
    // leaves them in the table.
    query.setText(QStringLiteral("delete qelta.qelta_session where name like '*BDE*%'"));
    query.execSql();
    return text;
}

// The choice belongs to the database session: when Database1AfterConnect runs for a new
// connection, it sets the default company again.
void TDataModule_Library::SetEmpresa(double codigo_empresa)
{
    db::Query query(QStringLiteral("Data_Base"));
    query.setText(QStringLiteral("BEGIN QELTA.PKG_QELTA.SET_EMPRESA(:empresa); END;"));
    query.paramByName(QStringLiteral("empresa")).setAsFloat(codigo_empresa);
    query.execSql();
}

void TDataModule_Library::Database1AfterConnect(db::Database& database)
{
    db::Query query(QStringLiteral("Data_Base"));
    // The role comes first so that the calls after it run with its privileges. An exception from
    // any step leaves the later ones undone.
    query.setText(setRoleStatement(DeploymentSettings::load().rolePassword));
    query.execSql();
    query.setText(QStringLiteral("BEGIN QELTA.SET_NLS_PARAMETERS; END;"));
    query.execSql();

    double company = 1;
    // "3" gives company 3, while text that is no number, such as "abc", gives 1. The second
    // assignment discards whatever a failed conversion may have left in the variable.
    if (!tryStrToFloat(database.paramValue(QStringLiteral("DEFAULT COMPANY")), company))
        company = 1;
    query.setText(QStringLiteral("BEGIN QELTA.PKG_QELTA.SET_EMPRESA(:empresa); END;"));
    query.paramByName(QStringLiteral("empresa")).setAsFloat(company);
    query.execSql();
}
