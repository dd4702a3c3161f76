// Files a plant database is expected in but that cannot serve as one, for the tests of the
// programs that open a plant: one that is no database, one without the plant's tables, a copy of
// a plant another writer holds (an exclusive transaction kept open while this lives), and a plant
// whose boxes take minutes to read.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTest>
#include <sqlite3.h>

namespace fixture {

// The cases as test data: the file's content ("HELD": a plant, locked) and the start of the
// message the program gives, with FILE for the file's path.
inline void addFileFailureRows()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("message");
    QTest::newRow("no database") << QByteArray("plain text\n") << "FILE: file is not a database";
    QTest::newRow("no plant database")
        << QByteArray() << "FILE is not a plant database: it has no QELTA_FIS.EMPRESA";
    QTest::newRow("held by another writer")
        << QByteArray("HELD")
        << "FILE: ORA-00054: resource busy and acquire with NOWAIT specified or timeout expired";
}

// Puts the boxes of the plant in `file` behind a view that counts to 200 million before it gives
// a row, so that every statement reading them runs for a minute or more (about three million a
// second): a cancel must stop such a statement while it runs. False when the file could not be
// changed.
inline bool slowDownBoxes(const QString& file)
{
    sqlite3* db = nullptr;
    const bool changed =
        sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) ==
            SQLITE_OK &&
        sqlite3_exec(
            db,
            // The legacy rename leaves the views that read the boxes naming the view.
            "PRAGMA legacy_alter_table = ON;"
            "ALTER TABLE \"QELTA_PCP.LOTE_ENTRADA\" RENAME TO \"LOTE_ENTRADA_LENTO\";"
            "CREATE VIEW \"QELTA_PCP.LOTE_ENTRADA\" AS SELECT * FROM \"LOTE_ENTRADA_LENTO\""
            " WHERE (WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n"
            " WHERE x < 200000000) SELECT count(*) FROM n) > 0;",
            nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close_v2(db);
    return changed;
}

class FaultyPlantFile {
public:
    // Writes `file` as `content` asks, copying `plant` for a held one. No other descriptor of the
    // file may be closed while the lock is held: that would release this process's locks on it.
    FaultyPlantFile(const QByteArray& content, const QString& plant, const QString& file)
    {
        QFile::remove(file);
        if (content != "HELD") {
            QFile f(file);
            written_ = f.open(QIODevice::WriteOnly) && f.write(content) == content.size();
            return;
        }
        written_ = QFile::copy(plant, file) &&
                   sqlite3_open_v2(file.toUtf8().constData(), &holder_, SQLITE_OPEN_READWRITE,
                                   nullptr) == SQLITE_OK &&
                   sqlite3_exec(holder_, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~FaultyPlantFile() { sqlite3_close_v2(holder_); }
    FaultyPlantFile(const FaultyPlantFile&) = delete;
    FaultyPlantFile& operator=(const FaultyPlantFile&) = delete;

    bool written() const { return written_; }

private:
    sqlite3* holder_ = nullptr;
    bool written_ = false;
};

} // namespace fixture
