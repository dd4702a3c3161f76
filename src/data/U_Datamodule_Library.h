// The module's data module: the database component every query reaches through the alias
// "Data_Base", the interface-language dispatcher and the grid controls' text localizer, and the
// session hand-over routines that read the host's parameters. The dispatcher's language also
// governs Qt's own texts (print and file dialogs, standard buttons) and the message boxes'.
#pragma once

#include "db/Database.h"
#include "lang/LangDispatcher.h"
#include "lang/QtTranslations.h"
#include "lang/TextLocalizer.h"

#include <QObject>

class TDataModule_Library : public QObject {
    Q_OBJECT

public:
    explicit TDataModule_Library(QObject* owner = nullptr);
    ~TDataModule_Library() override;

    qelta::db::Database Database1;
    qelta::lang::LangDispatcher siLangDispatcher_Main;
    qelta::lang::TextLocalizer cxLocalizer;

    // Reads the hand-over rows as "KEY=value" lines, each ended by CR LF, and deletes them.
    QString LeParametrosSessao();
    // Makes `codigo_empresa` the session's current company.
    void SetEmpresa(double codigo_empresa);

    // The built-in parameter list of Database1, with the deployment's settings filled in.
    static qelta::db::ParamList builtInParams();
    // Folder of the translation file: the host executable's folder unless a test says otherwise.
    static QString translationFolder();

private:
    void DataModuleCreate();
    // Qt's texts and the message boxes' in the interface language.
    void applyLanguage(int language);

    qelta::lang::QtTranslations qtTranslations_;
    void Database1AfterConnect(qelta::db::Database& database);
};

// The shared instance, created at start-up and freed by LibExit.
extern TDataModule_Library* DataModule_Library;
