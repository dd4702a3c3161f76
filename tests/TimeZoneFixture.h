// Runs a test under a given time zone: TZ set and the C library told, for the scope of the
// object; the zone the test program had comes back afterwards.
#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <ctime>

namespace fixture {

class TimeZone {
public:
    explicit TimeZone(const QByteArray& zone)
        : saved_(qgetenv("TZ"))
        , had_(qEnvironmentVariableIsSet("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~TimeZone()
    {
        if (had_)
            qputenv("TZ", saved_);
        else
            qunsetenv("TZ");
        tzset();
    }
    TimeZone(const TimeZone&) = delete;
    TimeZone& operator=(const TimeZone&) = delete;

private:
    QByteArray saved_;
    bool had_;
};

} // namespace fixture
