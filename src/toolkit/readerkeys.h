#pragma once

#include <QKeyEvent>
#include <QObject>
#include <QPointer>

#include <deque>
#include <memory>

// A screen reader sees each key before the program does and may take it for a command of its own
// (Orca's keypad Enter is where-am-I, twice quickly its detailed form). Qt 6.4's AT-SPI bridge
// asks it through the registry and waits 100 ms for the answer; past that it gives the program
// the key and every key held back with it, and takes the late answer for the next key's. A
// reader busy speaking the last command answers later than that: the second keypad Enter of a
// detailed where-am-I reached the board and opened the cell editor. GTK's bridge waits for the
// answer. ReaderKeys asks in front of Qt's bridge and waits as GTK's does, matching each answer
// to its own key; keys go on to the program in the order they came.
class ReaderKeys : public QObject
{
    Q_OBJECT
public:
    // How long a reader may take to answer before the key is taken as not its own.
    static constexpr int AnswerTimeoutMs = 3000;

    explicit ReaderKeys(QObject *parent = nullptr) : QObject(parent) {}

    // Once the accessibility bridge is up, puts the one ReaderKeys in front of it. Called once by
    // the toolkit's accessibility factory.
    static void install();

    // Holds a copy of the key for `target` until answer() tells whether the reader took it. Keys
    // held meanwhile wait behind it. Returns the key's ticket for answer().
    quint64 hold(QObject *target, const QKeyEvent &event);
    // The reader's answer for a held key: a key it took is dropped; one it left (or whose
    // question failed) is posted to its target once every key before it is answered.
    void answer(quint64 ticket, bool taken);
    int heldCount() const { return int(m_held.size()); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void moveToFront();

private:
    struct Held
    {
        quint64 ticket;
        QPointer<QObject> target;
        std::unique_ptr<QKeyEvent> event;
        bool answered = false;
        bool taken = false;
    };

    bool ask(const QKeyEvent &event);
    void release();

    std::deque<Held> m_held;
    quint64 m_nextTicket = 1;
};
