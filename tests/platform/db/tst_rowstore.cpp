// The row store on its own: every kind of value reads back as it was appended, repeated texts of a
// column take their bytes once, and a column whose texts never repeat costs no more than its
// texts. Each case fills the store with columns that cycle through a list of values; a text with
// "%1" in it is made different on every row by the row's number.
#include "db/RowStore.h"

#include <QtTest>
#include <limits>
#include <vector>

using namespace qelta::db;

namespace {

using Columns = QList<QVariantList>;

// A value of a column's cycle as the store takes it: texts already in UTF-8.
struct Value {
    QVariant variant;
    QByteArray bytes; // of a text or blob
    bool perRow = false;
};
using Prepared = std::vector<std::vector<Value>>;

Prepared prepare(const Columns& columns)
{
    Prepared out;
    for (const QVariantList& cycle : columns) {
        std::vector<Value>& column = out.emplace_back();
        for (const QVariant& v : cycle) {
            Value p{v, {}, false};
            if (v.typeId() == QMetaType::QString) {
                p.bytes = v.toString().toUtf8();
                p.perRow = v.toString().contains(QLatin1String("%1"));
            } else if (v.typeId() == QMetaType::QByteArray) {
                p.bytes = v.toByteArray();
            }
            column.push_back(p);
        }
    }
    return out;
}

const Value& valueAt(const Prepared& columns, size_t column, qint64 row)
{
    const std::vector<Value>& cycle = columns[column];
    return cycle[size_t(row) % cycle.size()];
}

QByteArray rowText(const Value& v, qint64 row)
{
    return v.perRow ? v.variant.toString().arg(row).toUtf8() : v.bytes;
}

void append(RowStore& store, const Value& v, qint64 row)
{
    switch (v.variant.typeId()) {
    case QMetaType::UnknownType: store.appendNull(); break;
    case QMetaType::LongLong: store.appendInt(v.variant.toLongLong()); break;
    case QMetaType::Double: store.appendReal(v.variant.toDouble()); break;
    case QMetaType::QByteArray: store.appendBlob(v.bytes.constData(), size_t(v.bytes.size())); break;
    default: {
        const QByteArray utf8 = rowText(v, row);
        store.appendText(utf8.constData(), size_t(utf8.size()));
    }
    }
}

void fill(RowStore& store, const Columns& columns, qint64 rows)
{
    const Prepared prepared = prepare(columns);
    store.reset(int(columns.size()));
    for (qint64 r = 0; r < rows; ++r) {
        for (size_t c = 0; c < prepared.size(); ++c)
            append(store, valueAt(prepared, c, r), r);
        store.commit();
    }
}

bool same(const RowStore& store, const Cell& c, const Value& v, qint64 row)
{
    switch (v.variant.typeId()) {
    case QMetaType::UnknownType: return c.kind == Cell::Null;
    case QMetaType::LongLong: return c.kind == Cell::Int && c.i == v.variant.toLongLong();
    case QMetaType::Double: return c.kind == Cell::Real && c.d == v.variant.toDouble();
    case QMetaType::QByteArray: return c.kind == Cell::Blob && store.bytes(c) == v.bytes;
    default: return c.kind == Cell::Text && store.bytes(c) == rowText(v, row);
    }
}

// The first cell that reads back other than it was appended, or an empty text when all agree.
QString firstDifference(const RowStore& store, const Columns& columns, qint64 rows)
{
    if (store.rowCount() != rows)
        return QStringLiteral("%1 rows instead of %2").arg(store.rowCount()).arg(rows);
    const Prepared prepared = prepare(columns);
    for (qint64 r = 0; r < rows; ++r) {
        for (size_t c = 0; c < prepared.size(); ++c) {
            const Cell cell = store.cell(r, int(c));
            const Value& expected = valueAt(prepared, c, r);
            if (!same(store, cell, expected, r))
                return QStringLiteral("row %1, column %2: kind %3 \"%4\" instead of \"%5\"")
                    .arg(r)
                    .arg(c)
                    .arg(int(cell.kind))
                    .arg(cell.kind == Cell::Text ? store.text(cell).left(40) : QString(),
                         QString::fromUtf8(rowText(expected, r).left(40)));
        }
    }
    return {};
}

QVariant integer(qint64 v) { return QVariant::fromValue(v); }

const QString LongText = QString(100 * 1024, u'x') + QStringLiteral("ção");
const QString HugeText = QString(3 * 1024 * 1024, u'y');

// The header texts a report query selects on every row, beside the names that repeat.
Columns reportColumns()
{
    Columns columns;
    for (int c = 0; c < 32; ++c)
        columns.append(QVariantList{QStringLiteral("(01) - Frigorífico Modelo coluna %1").arg(c),
                                    QStringLiteral("CÂMARA DE ESTOCAGEM %1").arg(c),
                                    QStringLiteral("Corte suíno ç ã é %1").arg(c)});
    return columns;
}

} // namespace

class tst_RowStore : public QObject {
    Q_OBJECT

private slots:
    void readsBackWhatWasAppended_data()
    {
        QTest::addColumn<Columns>("columns");
        QTest::addColumn<qint64>("rows");
        QTest::newRow("empty-texts-and-nulls")
            << Columns{{QString(), QVariant(), QStringLiteral("CÂMARA 1"), QString()},
                       {QVariant()},
                       {QStringLiteral("ç ã é")}}
            << qint64(10000);
        QTest::newRow("long-texts") << Columns{{LongText, HugeText, QStringLiteral("curto")},
                                               {LongText}}
                                    << qint64(12);
        QTest::newRow("all-distinct-beside-repeated")
            << Columns{{QStringLiteral("NF %1")}, {QStringLiteral("CÂMARA 1"), QVariant()}}
            << qint64(200000);
        QTest::newRow("numbers-and-blobs")
            << Columns{{integer(std::numeric_limits<qint64>::min()),
                        integer(std::numeric_limits<qint64>::max()), integer(0), QVariant()},
                       {-0.5, 1e300, QVariant()},
                       {QByteArray("a\0b", 3), QByteArray(), QByteArray(70000, 'z')}}
            << qint64(5000);
    }

    void readsBackWhatWasAppended()
    {
        QFETCH(Columns, columns);
        QFETCH(qint64, rows);
        RowStore store;
        fill(store, columns, rows);
        QCOMPARE(firstDifference(store, columns, rows), QString());
    }

    // Bounds are per row, over one row's cells (9 bytes each) and the bytes of its own texts,
    // with room for the chunks still being filled.
    void holdsRepeatedTextsOnce_data()
    {
        QTest::addColumn<Columns>("columns");
        QTest::addColumn<qint64>("rows");
        QTest::addColumn<int>("bytesPerRow");
        QTest::newRow("report-header-texts") << reportColumns() << qint64(100000) << 300;
        QTest::newRow("empty-texts-and-nulls")
            << Columns{{QString(), QVariant()}, {QString(), QStringLiteral("x")}}
            << qint64(1000000) << 20;
        QTest::newRow("long-text-on-every-row") << Columns{{LongText}} << qint64(1000) << 12;
        // Without giving its dictionary up, the first column's table would cost more than its
        // texts.
        QTest::newRow("all-distinct-beside-repeated")
            << Columns{{QStringLiteral("documento %1 (NF)")},
                       {QStringLiteral("CÂMARA 1"), QStringLiteral("CÂMARA 2")}}
            << qint64(1000000) << 50;
    }

    void holdsRepeatedTextsOnce()
    {
        QFETCH(Columns, columns);
        QFETCH(qint64, rows);
        QFETCH(int, bytesPerRow);
        RowStore store;
        fill(store, columns, rows);
        const size_t slack = size_t(6) << 20; // the chunks being filled, and one long text
        QVERIFY2(store.bytesHeld() <= size_t(rows) * size_t(bytesPerRow) + slack,
                 qPrintable(QStringLiteral("%1 bytes a row")
                                .arg(double(store.bytesHeld()) / double(rows), 0, 'f', 1)));
        QCOMPARE(firstDifference(store, columns, rows), QString());
    }

    // The arena is overwritten by the next run, so a text it held before must not be found.
    void aResetForgetsTheTextsBefore()
    {
        RowStore store;
        const Columns before{{QStringLiteral("alfa")}};
        fill(store, before, 10);
        const Columns after{{QStringLiteral("beta %1"), QStringLiteral("alfa")}};
        fill(store, after, 100000);
        QCOMPARE(firstDifference(store, after, 100000), QString());
    }

    // A big result's memory goes back at the reset, but for a few blocks the next (usually
    // small) result fills; the rows after it are read whole.
    void aResetGivesABigResultBack()
    {
        RowStore store;
        const Columns big{{QStringLiteral("documento %1 (NF)")}, {qint64(7)}};
        fill(store, big, 2000000);
        QVERIFY(store.bytesHeld() > size_t(64) << 20);
        const Columns small{{QStringLiteral("produto %1")}};
        fill(store, small, 1000);
        QVERIFY2(store.bytesHeld() <= 3 * KeptAcrossResetBytes,
                 qPrintable(QString::number(store.bytesHeld())));
        fill(store, big, 2000000);
        QCOMPARE(firstDifference(store, big, 2000000), QString());
    }
};

QTEST_GUILESS_MAIN(tst_RowStore)
#include "tst_rowstore.moc"
