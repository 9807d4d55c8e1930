#pragma once

#include <functional>

// The program's one sound: the system beep for input it refuses, a key a field does not take
// or a paste that holds no pattern. Replaceable so that refusals can be observed.
namespace Sound {
void beep();
// Puts `beep` in the system beep's place and returns the function it replaces; an empty
// function brings the system beep back.
using Function = std::function<void()>;
Function setBeep(Function beep);
} // namespace Sound
