#pragma once

#include <QtGlobal>

// The program's pseudo-random generator: a linear congruential generator on a 32-bit state
// (multiplier 134775813, increment 1). A draw below n is the upper half of the 64-bit product of
// the new state and n, so every value below n is equally likely up to 1 part in 2^32.
class Random
{
public:
    void seed(quint32 state) { m_state = state; }
    quint32 state() const { return m_state; }

    // A uniform draw from 0 to n - 1; n must be at least 1.
    quint32 below(quint32 n)
    {
        m_state = m_state * 134775813u + 1u;
        return static_cast<quint32>((static_cast<quint64>(m_state) * n) >> 32);
    }

    // The time of day in UTC in milliseconds since midnight.
    static quint32 timeOfDaySeed();

private:
    quint32 m_state = 0;
};
