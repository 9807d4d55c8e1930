/*
 * Turns the UTC clock into a seed from 0 to 86399999.
 */
#include "toolkit/random.h"

#include <QDateTime>

quint32 Random::timeOfDaySeed()
{
    return static_cast<quint32>(QDateTime::currentDateTimeUtc().time().msecsSinceStartOfDay());
}
