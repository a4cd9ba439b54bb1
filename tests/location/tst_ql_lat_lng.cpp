// Positions: clamping (never wrapping), equality, the text form with the shared number form, and the
// automatic check-in body of a position.

#include "kernel/json/json.h"

#include "core/location/auto_check_in_request.h"
#include "kernel/json/codec.h"
#include "ql_maps/ql_lat_lng.h"
#include <nlohmann/json.hpp>

#include <QTest>

#include <limits>

namespace QL_FILE_SCOPE {

using namespace Qt::StringLiterals;
using ql::maps::QLLatLng;

// Each `_data` slot fills the rows of the slot whose name it completes, and Qt Test runs that slot
// once for each row.
class TestQLLatLng : public QObject {
    Q_OBJECT

private slots:
    void clamps_data()
    {
        QTest::addColumn<double>("lat");
        QTest::addColumn<double>("lng");
        QTest::addColumn<double>("heldLat");
        QTest::addColumn<double>("heldLng");
        QTest::newRow("inside") << 45.0 << 7.5 << 45.0 << 7.5;
        // Latitude 91 is held as 90 and longitude -181 as -180; wrapping would turn that longitude
        // into 179.
        QTest::newRow("just past both maxima") << 91.0 << -181.0 << 90.0 << -180.0;
        QTest::newRow("far past the maxima, not wrapped") << 95.0 << 200.0 << 90.0 << 180.0;
        QTest::newRow("far past the minima, not wrapped") << -95.0 << -200.0 << -90.0 << -180.0;
        QTest::newRow("on the edges") << -90.0 << 180.0 << -90.0 << 180.0;
        // 360 is the telling case: wrapping would give 0, clamping gives the upper bound 180.
        QTest::newRow("a full turn is not wrapped") << 0.0 << 360.0 << 0.0 << 180.0;
    }

    void clamps()
    {
        QFETCH(double, lat);
        QFETCH(double, lng);
        QFETCH(double, heldLat);
        QFETCH(double, heldLng);
        const QLLatLng position(lat, lng);
        QCOMPARE(position.latitude(), heldLat);
        QCOMPARE(position.longitude(), heldLng);
        // QCOMPARE on two doubles tolerates a tiny relative difference, so the position is also
        // compared as a whole through its own exact equality.
        QCOMPARE(position, QLLatLng(heldLat, heldLng));
    }

    void equality()
    {
        QVERIFY(QLLatLng(51.5, -0.1276) == QLLatLng(51.5, -0.1276));
        // Both numbers are valid in either place, so nothing is clamped here and the order alone
        // makes the two differ.
        QVERIFY(QLLatLng(51.5, -0.1276) != QLLatLng(-0.1276, 51.5));
        // The longitudes differ in the seventeenth significant digit, so equality has to work
        // without a tolerance.
        QVERIFY(QLLatLng(51.5, -0.1276) != QLLatLng(51.5, -0.12760000000000002));
    }

    // Shortest round-trip form; whole numbers keep one decimal zero, as JSON bodies write them.
    void numberText_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << 45.0 << u"45.0"_s;
        QTest::newRow("half") << 7.5 << u"7.5"_s;
        QTest::newRow("zero") << 0.0 << u"0.0"_s;
        // -0.0 equals 0.0 as a number, so the text comparison is what shows that the sign is kept.
        QTest::newRow("negative zero") << -0.0 << u"-0.0"_s;
        QTest::newRow("negative whole") << -180.0 << u"-180.0"_s;
        QTest::newRow("short fraction") << -0.1276 << u"-0.1276"_s;
        QTest::newRow("0.1 + 0.2") << 0.1 + 0.2 << u"0.30000000000000004"_s;
        QTest::newRow("window bound") << 560.0 << u"560.0"_s;
        // Exponents carry a sign and at least two digits, hence 1e-07 and not 1e-7, and they get
        // no added decimal zero.
        QTest::newRow("tiny") << 1e-7 << u"1e-07"_s;
        QTest::newRow("huge") << 1e21 << u"1e+21"_s;
    }

    void numberText()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(ql::json::realText(value), text);
        // It reads back as the same double, and JSON bodies write the same text.
        QCOMPARE(text.toDouble(), value);
        QCOMPARE(QString::fromStdString(nlohmann::ordered_json(value).dump()), text);
    }

    void textForm()
    {
        QCOMPARE(QLLatLng(45, 7.5).toString(), u"QLLatLng(45.0, 7.5)"_s);
        // The text is made from the held values, so the clamped pair appears and not the
        // arguments.
        QCOMPARE(QLLatLng(91, -181).toString(), u"QLLatLng(90.0, -180.0)"_s);
        QCOMPARE(QLLatLng(51.5, -0.1276).toString(), u"QLLatLng(51.5, -0.1276)"_s);
    }

    void autoCheckInRequest()
    {
        // The position supplies the two coordinates and the other members come out as fixed
        // values. The comparison is on the dumped text, so key order and the explicit nulls count
        // too.
        const auto body = ql::location::toAutoCheckInRequest(QLLatLng(51.5, -0.1276)).toJson();
        QCOMPARE(QString::fromStdString(body.dump()),
                 u"{\"latitude\":51.5,\"longitude\":-0.1276,\"buttonId\":-1,\"buttonName\":\"Auto check-in enabled\","
                 "\"fakeGis\":false,\"escortlineId\":null,\"phoneNumber\":null}"_s);
    }
};

#include "tst_ql_lat_lng.moc"

} // namespace QL_FILE_SCOPE

QTEST_GUILESS_MAIN(QL_FILE_SCOPE::TestQLLatLng)
