#include "record_readers.h"
#include "record_test_util.h"

#include <nlohmann/json.hpp>

#include <QTest>

namespace QL_FILE_SCOPE {

using namespace Qt::StringLiterals;
using ql::json::Json;

// record_shapes.json holds, for every record, its required members (with a value that reads) and the
// exact JSON written for a record read from them alone: every key, in field order, spelled as the
// server spells it, with each absent member's default or null.

namespace {

const Json& shapes()
{
    static const Json all = ql::json::parse(ql::test::fixture("record_shapes.json"));
    return all;
}

const Json& shapeOf(const QString& record)
{
    return shapes().at(record.toStdString());
}

// The written JSON of what the reader made of the input, or the reader's failure.
QByteArray rewritten(const ql::test::RecordReader& reader, const Json& input)
{
    QByteArray written;
    const QString failure = ql::test::failureOf([&] { written = ql::test::text(reader.readAndWrite(input)); });
    return failure == u"none"_s ? written : failure.toUtf8();
}

} // namespace

class TestRecordShapes : public QObject {
    Q_OBJECT

private slots:
    void written_data() { records(); }

    // Absent and null read alike: the required members alone, or with every other key given as null,
    // write the same object.
    void written()
    {
        QFETCH(QString, record);
        const auto& reader = ql::test::recordReaders()[record];
        const Json& shape = shapeOf(record);
        const QByteArray expected = ql::test::text(shape.at("written"));

        QCOMPARE(rewritten(reader, shape.at("required")), expected);

        Json withNulls = shape.at("required");
        for (const auto& [key, value] : shape.at("written").items())
            if (!withNulls.contains(key))
                withNulls[key] = nullptr;
        QCOMPARE(rewritten(reader, withNulls), expected);
    }

    void requiredMembers_data() { records(); }

    // Each required member, missing or null, fails the read with a type failure.
    void requiredMembers()
    {
        QFETCH(QString, record);
        const auto& reader = ql::test::recordReaders()[record];
        const Json& required = shapeOf(record).at("required");
        for (const auto& [key, value] : required.items()) {
            Json missing = required;
            missing.erase(key);
            const QString withoutIt = ql::test::failureOf([&] { reader.readAndWrite(missing); });
            QVERIFY2(withoutIt.startsWith(u"TypeError: "_s), qPrintable(QString::fromStdString(key) + u": "_s + withoutIt));

            Json null = required;
            null[key] = nullptr;
            const QString nulled = ql::test::failureOf([&] { reader.readAndWrite(null); });
            QVERIFY2(nulled.startsWith(u"TypeError: "_s), qPrintable(QString::fromStdString(key) + u": "_s + nulled));
        }
    }

private:
    void records()
    {
        QTest::addColumn<QString>("record");
        for (const auto& [name, shape] : shapes().items()) {
            const QString record = QString::fromStdString(name);
            QVERIFY2(ql::test::recordReaders().contains(record), name.c_str());
            QTest::newRow(name.c_str()) << record;
        }
    }
};

#include "tst_record_shapes.moc"

} // namespace QL_FILE_SCOPE

QTEST_GUILESS_MAIN(QL_FILE_SCOPE::TestRecordShapes)
