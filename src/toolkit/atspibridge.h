#pragma once

class QDBusConnection;

// What the program relies on of Qt 6.4's AT-SPI bridge, in one place: the text-query guard and
// the reader's keys both stand in front of it on its own connection. If a Qt release changes
// these, tst_textqueries and tst_readerkeys fail.
namespace AtSpiBridge {
// The bridge's connection to the accessibility bus, by the name the bridge gives it ("a11y").
QDBusConnection bus();
// Runs `setUp` each time the bridge comes up, once it has set itself up (the bridge does that
// after it has told of the activation), and soon if it is up already.
void whenUp(void (*setUp)());
} // namespace AtSpiBridge
