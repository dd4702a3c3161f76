// Fixtures of the export tests: a small SQLite file reached through a driver whose statements
// report the field types a test asks for (the plant database's front end only yields a few), a
// one-page report over a query, and a reader that unzips a written workbook and gives its sheets,
// cells, number formats and column widths as the sheet XML states them.
#pragma once

#include "db/Database.h"
#include "db/Query.h"
#include "db/SqliteDriver.h"
#include "report/Pipeline.h"
#include "report/Report.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <sqlite3.h>

namespace fixture {

// Plain SQLite statements whose result columns get the types of `columnTypes` when it has as
// many entries as the statement has columns.
class TypedDialect final : public qelta::db::SqliteDialect {
public:
    std::vector<qelta::db::FieldType> columnTypes;

    void install(sqlite3* db, const qelta::db::ParamList& params) override {
        plain_.install(db, params);
    }
    qelta::db::CompiledStatement
    compile(sqlite3* db, const QString& sql, int placeholders,
            const std::vector<qelta::db::FieldType>& bindTypes) override {
        qelta::db::CompiledStatement out = plain_.compile(db, sql, placeholders, bindTypes);
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, out.steps.back().sql.constData(), -1, &stmt, nullptr) ==
            SQLITE_OK) {
            const int n = sqlite3_column_count(stmt);
            if (n == int(columnTypes.size()))
                for (int c = 0; c < n; ++c)
                    out.columns.push_back(
                        {QString::fromUtf8(sqlite3_column_name(stmt, c)), columnTypes[size_t(c)]});
        }
        sqlite3_finalize(stmt);
        return out;
    }

private:
    qelta::db::PlainSqliteDialect plain_;
};

// A database file in a temporary folder reached as alias "Export".
struct ExportDatabase {
    QTemporaryDir dir;
    std::shared_ptr<TypedDialect> dialect = std::make_shared<TypedDialect>();
    qelta::db::Database database;

    ExportDatabase() {
        qelta::db::registerDriver(
            std::make_shared<qelta::db::SqliteDriver>(QStringLiteral("EXPORTTEST"), dialect));
        database.setDatabaseName(QStringLiteral("Export"));
        database.driverName = QStringLiteral("EXPORTTEST");
        database.setParams(qelta::db::ParamList(
            {QStringLiteral("SERVER NAME=") + dir.filePath(QStringLiteral("export.db")),
             QStringLiteral("CREATE=TRUE")}));
    }

    // Opens `sql` with its columns typed as given (none: SQLite's own typing).
    void open(qelta::db::Query& query, const QString& sql,
              std::vector<qelta::db::FieldType> types = {}) {
        dialect->columnTypes = std::move(types);
        query.setDatabaseName(QStringLiteral("Export"));
        query.setText(sql);
        query.open();
    }
};

struct SheetCell {
    QString type;    // "n" for a number, "s" for a text (shared, inline or formula string)
    QString value;   // the number as written, or the text; a formula's kept result
    QString format;  // number format code of its style; "" for General
    QString formula; // the formula, without "=", when the cell has one
};

// A written workbook, read back from its XML parts.
class Workbook {
public:
    explicit Workbook(const QString& path)
        : path_(path) {
        readSheetNames();
        readSharedStrings();
        readStyles();
    }

    bool valid() const { return !sheetNames.isEmpty(); }
    QStringList sheetNames;

    // Cells of sheet `index` (from 1) by reference ("A1").
    QMap<QString, SheetCell> cells(int index = 1) const {
        QMap<QString, SheetCell> out;
        QXmlStreamReader xml(part(QStringLiteral("xl/worksheets/sheet%1.xml").arg(index)));
        QString ref;
        SheetCell cell;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == u"c") {
                ref = xml.attributes().value("r").toString();
                cell = SheetCell{xml.attributes().value("t").toString(),
                                 {},
                                 formatOfStyle(xml.attributes().value("s").toInt()),
                                 {}};
            } else if (xml.isStartElement() && (xml.name() == u"v" || xml.name() == u"t")) {
                cell.value += xml.readElementText();
            } else if (xml.isStartElement() && xml.name() == u"f") {
                cell.formula = xml.readElementText();
            } else if (xml.isEndElement() && xml.name() == u"c") {
                if (cell.type == u"s")
                    cell.value = shared_.value(cell.value.toInt());
                cell.type = cell.type.isEmpty() || cell.type == u"n" ? QStringLiteral("n")
                                                                     : QStringLiteral("s");
                if (!cell.value.isEmpty())
                    out.insert(ref, cell);
            }
        }
        return out;
    }

    // Outline level of each row (from 1) that states one.
    QMap<int, int> rowLevels(int index = 1) const {
        QMap<int, int> out;
        QXmlStreamReader xml(part(QStringLiteral("xl/worksheets/sheet%1.xml").arg(index)));
        while (!xml.atEnd())
            if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"row" &&
                xml.attributes().hasAttribute("outlineLevel"))
                out.insert(xml.attributes().value("r").toInt(),
                           xml.attributes().value("outlineLevel").toInt());
        return out;
    }

    // An attribute of the first element of that name in a part; empty when there is none.
    QString attribute(const QString& partName, QStringView element, const QString& name) const {
        QXmlStreamReader xml(part(partName));
        while (!xml.atEnd())
            if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == element)
                return xml.attributes().value(name).toString();
        return {};
    }

    // Width of a column (from 1) as the sheet states it; 0 when it states none.
    double columnWidth(int column, int sheet = 1) const {
        QXmlStreamReader xml(part(QStringLiteral("xl/worksheets/sheet%1.xml").arg(sheet)));
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == u"col") {
                const auto a = xml.attributes();
                if (a.value("min").toInt() <= column && column <= a.value("max").toInt())
                    return a.value("width").toDouble();
            }
        }
        return 0;
    }

    QByteArray part(const QString& name) const {
        QProcess unzip;
        unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), path_, name});
        unzip.waitForFinished(30000);
        return unzip.readAllStandardOutput();
    }

private:
    void readSheetNames() {
        QXmlStreamReader xml(part(QStringLiteral("xl/workbook.xml")));
        while (!xml.atEnd())
            if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"sheet")
                sheetNames << xml.attributes().value("name").toString();
    }

    void readSharedStrings() {
        QXmlStreamReader xml(part(QStringLiteral("xl/sharedStrings.xml")));
        QString text;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == u"si")
                text.clear();
            else if (xml.isStartElement() && xml.name() == u"t")
                text += xml.readElementText();
            else if (xml.isEndElement() && xml.name() == u"si")
                shared_ << text;
        }
    }

    void readStyles() {
        QXmlStreamReader xml(part(QStringLiteral("xl/styles.xml")));
        QHash<int, QString> codes{{14, QStringLiteral("mm-dd-yy")},
                                  {22, QStringLiteral("m/d/yy h:mm")}};
        bool inCellXfs = false;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == u"numFmt")
                codes.insert(xml.attributes().value("numFmtId").toInt(),
                             xml.attributes().value("formatCode").toString());
            else if (xml.isStartElement() && xml.name() == u"cellXfs")
                inCellXfs = true;
            else if (xml.isEndElement() && xml.name() == u"cellXfs")
                inCellXfs = false;
            else if (inCellXfs && xml.isStartElement() && xml.name() == u"xf")
                styleFormats_ << codes.value(xml.attributes().value("numFmtId").toInt());
        }
    }

    QString formatOfStyle(int style) const { return styleFormats_.value(style); }

    QString path_;
    QStringList shared_;
    QStringList styleFormats_;
};

// A one-page listing of the query's PRODUTO and PESO fields.
struct Listing {
    qelta::report::Report report;
    qelta::report::QueryPipeline pipeline;

    explicit Listing(qelta::db::Query& query)
        : pipeline(QStringLiteral("ppDBPipeline1"), query) {
        using namespace qelta::report;
        report.name = QStringLiteral("ppRelatorio");
        report.setPipeline(&pipeline);
        report.pageHeader().height = 10;
        report.pageHeader().add<Label>("ppTitulo", MmRect{0, 0, 120, 6},
                                       "Estoque Físico Valorizado", font(12));
        report.detail().height = 5;
        report.detail().add<DBText>("ppProduto", MmRect{0, 0, 60, 4}, "PRODUTO", font(9));
        auto* peso = report.detail().add<DBText>("ppPeso", MmRect{70, 0, 30, 4}, "PESO", font(9),
                                                 Qt::AlignRight);
        peso->format = {"#,0.000;-#,0.000", false};
    }
};

// Whether files can be made unwritable here: root writes into a read-only folder regardless.
inline bool permissionsAreEnforced(const QString& folder) {
    QFile probe(folder + QStringLiteral("/probe"));
    const bool written = probe.open(QIODevice::WriteOnly);
    probe.remove();
    return !written;
}

} // namespace fixture
