/*
 * beep() looks up, at every call, the one stored function that setBeep() swaps.
 */
#include "toolkit/sound.h"

#include <QApplication>

#include <utility>

namespace {
Sound::Function &replacement()
{
    // Built on first use, so static initializers elsewhere can already call setBeep().
    static Sound::Function function;
    return function;
}
} // namespace

void Sound::beep()
{
    if (const Function &function = replacement())
        function();
    else
        QApplication::beep();
}

Sound::Function Sound::setBeep(Function beep)
{
    return std::exchange(replacement(), std::move(beep));
}
