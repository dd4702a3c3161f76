// The options of the est026 command: the session to open and the report window's filters, each
// option named after the window field it fills. Parsing checks every value before anything is
// opened; a wrong command line throws qelta::UsageError naming the option.
#pragma once

#include "core/DateTime.h"

#include <QStringList>
#include <optional>

namespace host {

struct Est026Options {
    // The session, as qelta-host opens it; empty values come from the deployment settings.
    QString database;
    QString user;
    qint64 sessionCompany = 1;

    // The window's filters; an unset one keeps the window's own default.
    std::optional<qint64> company;   // "Empresa"
    std::optional<qint64> warehouse; // "Almoxarifado"
    QString line = QStringLiteral("0");
    qint64 chamber = 0;
    qint64 contract = 0;
    qint64 conservation = 0;
    QString product = QStringLiteral("0");
    std::optional<qint64> mix;
    QStringList sif;
    QStringList species;
    bool tendal = true, desossa = true, miudos = true, subProduto = true;
    std::optional<qelta::DateTime> baseDate;
    std::optional<std::pair<qelta::DateTime, qelta::DateTime>> production;
    qint64 daysFrom = 0, daysTo = 9999;
    bool availableOnly = false;
    bool blocked = false;
    bool analytic = false;
    bool ageing = false; // "Idade do Estoque (por Linha)": boxes, kg and value by age bucket

    QString pdf;
    QString csv;
    QString csvExcel; // the CSV a Brazilian spreadsheet reads as it is
    QString xlsx;     // the report as a structured workbook
    QString screenshot; // a PNG of the window with its filters filled, before the run
    bool quiet = false;   // no progress line on a terminal
    bool timings = false; // the stages' times and the memory on standard error after the run
};

// Parses the arguments (the program name first); `--help` gives std::nullopt after printing the
// usage on standard output.
std::optional<Est026Options> parseEst026Options(const QStringList& arguments);

// The usage text printed with --help and after a wrong command line.
QString est026Usage();

} // namespace host
