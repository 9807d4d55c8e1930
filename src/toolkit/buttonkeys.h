#pragma once

class QAbstractButton;

// A push button that is neither default nor auto-default ignores Enter, so that Enter in another
// control of its window never presses it. A button given this rule takes Enter while it has the
// focus itself, as it takes Space: Return or the keypad's Enter, with or without Shift, but not
// with Ctrl or Alt, which belong to shortcuts.
void takeEnterWhenFocused(QAbstractButton *button);
