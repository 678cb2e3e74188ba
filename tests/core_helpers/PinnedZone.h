#pragma once

#include <QByteArray>

#include <ctime>

// Pins the process's time zone (the TZ variable) for the life of the object.
class PinnedZone {
public:
    explicit PinnedZone(const char* zone) : FOld(qgetenv("TZ")), FHadOld(qEnvironmentVariableIsSet("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~PinnedZone()
    {
        if (FHadOld)
            qputenv("TZ", FOld);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    QByteArray FOld;
    bool FHadOld;
};
