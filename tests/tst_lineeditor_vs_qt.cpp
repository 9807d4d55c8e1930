// LineEditor beside QLineEdit under random event sequences: keys, mouse, clipboard, drops and
// input-method events, on texts of many scripts, are sent to both editors (same size, font and
// text), and after every event the texts, carets, selections and what reached the clipboard and
// the X selection must be the same, and LineEditor's caret must be inside the editor.
//
// LIFE_EDITOR_SEQUENCES sets the number of sequences (sequence i uses the seed LIFE_EDITOR_SEED
// + i). With LIFE_EDITOR_SCHEME=x11 the program starts its own X server (Xvfb) and runs on xcb,
// whose generic Unix theme reports the X11 keyboard scheme and whose clipboard has the X
// selection; otherwise it runs where it is put (offscreen: the Windows scheme).

#include "dependency.h"
#include "toolkit/lineeditor.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QImage>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QTest>
#include <QTextCharFormat>

#ifdef LIFE_KEYBOARD_SCHEME
#include <private/qguiapplication_p.h>
#include <qpa/qplatformtheme.h>
#endif

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

bool x11Run()
{
    return qEnvironmentVariable("LIFE_EDITOR_SCHEME") == QLatin1String("x11");
}

int envInt(const char *name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok ? value : fallback;
}

// ---------------------------------------------------------------------------------------------
// Texts: words of "letters" (whole characters, some of several code units) between separators.

struct Script
{
    const char *name;
    QStringList letters;
    QStringList separators;
};

QStringList range(char16_t from, char16_t to)
{
    QStringList list;
    for (char16_t c = from; c <= to; ++c)
        list.append(QString(QChar(c)));
    return list;
}

const std::vector<Script> &scripts()
{
    static const std::vector<Script> all = [] {
        const QStringList latin = range(u'a', u'z') + range(u'A', u'D') + range(u'0', u'3');
        const QStringList hebrew = range(0x05D0, 0x05EA);
        std::vector<Script> s;
        s.push_back({"Latin", latin, {u" "_qs, u" "_qs, u", "_qs, u"."_qs, u"-"_qs, u"  "_qs}});
        s.push_back(
            {"Cyrillic", range(0x0430, 0x044F) + QStringList{u"Ё"_qs}, {u" "_qs, u", "_qs}});
        s.push_back({"Hebrew", hebrew, {u" "_qs, u" "_qs, u". "_qs}});
        s.push_back({"Arabic", range(0x0627, 0x064A), {u" "_qs, u"، "_qs}});
        s.push_back({"mixed right-to-left",
                     hebrew + QStringList{u"123"_qs, u"4"_qs, u"abc"_qs, u"x"_qs, u"("_qs, u")"_qs},
                     {u" "_qs, u" "_qs, u" - "_qs, u", "_qs}});
        s.push_back({"combining marks",
                     {u"e\u0301"_qs, u"a\u0308\u0323"_qs, u"o"_qs, u"n\u0303"_qs, u"i"_qs,
                      u"\u0915\u094D\u0937"_qs, u"u\u20DD"_qs},
                     {u" "_qs}});
        s.push_back({"emoji with ZWJ",
                     {u"\U0001F468\u200D\U0001F469\u200D\U0001F467"_qs, u"\U0001F44D\U0001F3FD"_qs,
                      u"\U0001F1EB\U0001F1F7"_qs, u"\u2764\uFE0F"_qs, u"\U0001F600"_qs, u"a"_qs},
                     {u" "_qs, u""_qs}});
        s.push_back({"surrogate pairs",
                     {u"\U0001D49C"_qs, u"\U0001D4B7"_qs, u"\U00020000"_qs, u"\U00010437"_qs,
                      u"b"_qs, u"c"_qs},
                     {u" "_qs, u"."_qs}});
        s.push_back({"tabs and control characters",
                     latin.mid(0, 8),
                     {u" "_qs, u"\t"_qs, u"\x01"_qs, u"\n"_qs, u"\r"_qs, u"\u2028"_qs, u"\u200B"_qs,
                      u"\x1b"_qs, u"\t\t"_qs, u"\uFEFF"_qs}});
        return s;
    }();
    return all;
}

// ---------------------------------------------------------------------------------------------
// Events

enum class Kind
{
    Key,
    Click,       // press and release at a point (Shift: shift-click)
    DoubleClick, // press, release, double-click, release
    TripleClick, // a double click, then a press and release at the same point
    Drag,        // press at a point, move to another, release there
    MiddleClick, // the X selection pasted
    Drop,        // dragged text enters at a point, moves to another and is dropped there
    Preedit,     // the input method composes
    Commit,      // the input method commits, maybe replacing text around the caret
    ImSelection, // the input method sets the selection, in the positions its queries gave
    Clipboard,   // another program puts a text on the clipboard (or the X selection)
    FocusOut,    // the focus goes and comes back
    Clear,       // the program calls clear()
};

struct Event
{
    Kind kind = Kind::Key;
    int key = 0;
    Qt::KeyboardModifiers mods;
    QString text;
    int a = 0, b = 0;       // Selection: start from the caret, length; Commit: replacement
    double x1 = 0, x2 = 0;  // mouse points, as parts of the editor's width
    int dy = 0;             // Drag: pixels from the press to the move, upwards below 0
    bool selection = false; // Clipboard: the X selection
};

QString shown(const QString &text, int max = 40)
{
    QString out;
    for (const QChar c : text.left(max)) {
        if (c.unicode() < 0x20 || (c.unicode() >= 0x2028 && c.unicode() <= 0x202F) ||
            c.unicode() == 0x200B || c.unicode() == 0xFEFF)
            out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else
            out += c;
    }
    if (text.size() > max)
        out += QStringLiteral("...(%1 in all)").arg(text.size());
    return u'"' + out + u'"';
}

QString keyName(int key, Qt::KeyboardModifiers mods)
{
    return QKeySequence(key | int(mods)).toString(QKeySequence::PortableText);
}

QString describe(const Event &e)
{
    switch (e.kind) {
    case Kind::Key:
        return QStringLiteral("key %1 text %2").arg(keyName(e.key, e.mods), shown(e.text));
    case Kind::Click:
        return QStringLiteral("%1click at %2").arg(e.mods ? "shift-" : "").arg(e.x1);
    case Kind::DoubleClick:
        return QStringLiteral("double click at %1").arg(e.x1);
    case Kind::TripleClick:
        return QStringLiteral("triple click at %1").arg(e.x1);
    case Kind::Drag:
        return QStringLiteral("%1drag from %2 to %3, %4 px down")
            .arg(e.mods ? "shift-" : "")
            .arg(e.x1)
            .arg(e.x2)
            .arg(e.dy);
    case Kind::MiddleClick:
        return QStringLiteral("middle click at %1").arg(e.x1);
    case Kind::Drop:
        return QStringLiteral("drop %1 entering at %2, dropped at %3")
            .arg(shown(e.text))
            .arg(e.x1)
            .arg(e.x2);
    case Kind::Preedit:
        return QStringLiteral("preedit %1 cursor %2%3")
            .arg(shown(e.text))
            .arg(e.a)
            .arg(e.b ? " formatted" : "");
    case Kind::Commit:
        return QStringLiteral("commit %1 replacing %2 from %3")
            .arg(shown(e.text))
            .arg(e.b)
            .arg(e.a);
    case Kind::ImSelection:
        return QStringLiteral("input method selects %1 from caret%2%3")
            .arg(e.b)
            .arg(e.a >= 0 ? "+" : "")
            .arg(e.a);
    case Kind::Clipboard:
        return QStringLiteral("%1 := %2")
            .arg(e.selection ? "X selection" : "clipboard", shown(e.text));
    case Kind::FocusOut:
        return QStringLiteral("focus out and in (%1)").arg(e.a);
    case Kind::Clear:
        return QStringLiteral("clear()");
    }
    return QString();
}

struct Sequence
{
    const Script *script = nullptr;
    QString text;
    int start = 0, startLength = 0; // the selection set first
    int width = 64;
    int pixelSize = 19;
    std::vector<Event> events;
};

class Generator
{
public:
    explicit Generator(std::uint32_t seed) : m_rng(seed) {}

    Sequence sequence()
    {
        Sequence s;
        s.script = &scripts()[pick(int(scripts().size()))];
        const int lengthClass = pick(1000);
        int length = lengthClass < 80    ? 0
                     : lengthClass < 580 ? 1 + pick(16)
                     : lengthClass < 830 ? 17 + pick(184)
                     : lengthClass < 985 ? 200 + pick(2800)
                     : lengthClass < 999 ? 20000
                                         : 100000; // QLineEdit takes seconds over these
        s.text = textOf(*s.script, length);
        const int size = int(s.text.size());
        // The editors start as a user could leave them: no surrogate pair split by the caret or
        // the selection (a half pair typed over leaves a lone surrogate, where each editor's
        // direction and steps are its own).
        const auto whole = [&](int position) {
            return position > 0 && position < size && s.text.at(position).isLowSurrogate() &&
                           s.text.at(position - 1).isHighSurrogate()
                       ? position - 1
                       : position;
        };
        s.start = whole(pick(size + 1));
        s.startLength = pick(3) == 0 ? whole(pick(size + 1)) - s.start : 0;
        static const int widths[] = {20, 64, 64, 150};
        s.width = widths[pick(4)];
        s.pixelSize = pick(2) ? 19 : 13;
        const int count = size >= 20000 ? 3 + pick(4) : 4 + pick(13);
        for (int i = 0; i < count; ++i)
            s.events.push_back(event(*s.script));
        return s;
    }

private:
    int pick(int n) { return n <= 1 ? 0 : std::uniform_int_distribution<int>(0, n - 1)(m_rng); }
    double part() { return std::uniform_real_distribution<double>(-0.1, 1.1)(m_rng); }
    const QString &one(const QStringList &list) { return list.at(pick(int(list.size()))); }

    QString textOf(const Script &script, int length)
    {
        QString text;
        text.reserve(length + 16);
        while (text.size() < length) {
            const int letters = 1 + pick(8);
            for (int i = 0; i < letters; ++i)
                text += one(script.letters);
            text += one(script.separators);
        }
        text.truncate(length);
        // Cut where a surrogate pair would be split, as a user could not type that.
        if (!text.isEmpty() && text.back().isHighSurrogate())
            text.chop(1);
        return text;
    }

    Event key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString &text = {})
    {
        Event e;
        e.kind = Kind::Key;
        e.key = k;
        e.mods = mods;
        e.text = text;
        return e;
    }

    Event event(const Script &script)
    {
        const Qt::KeyboardModifiers none = Qt::NoModifier, shift = Qt::ShiftModifier,
                                    ctrl = Qt::ControlModifier, alt = Qt::AltModifier;
        const int kind = pick(100);
        if (kind < 22) { // typing
            const QString letter = pick(5) == 0 ? one(script.separators) : one(script.letters);
            if (letter.isEmpty())
                return key(Qt::Key_Space, none, u" "_qs);
            const char16_t c = letter.at(0).unicode();
            const int k = c >= u'a' && c <= u'z' ? Qt::Key_A + (c - u'a') : Qt::Key_unknown;
            return key(k, pick(10) == 0 ? alt : none, letter);
        }
        if (kind < 58) {
            static const std::vector<std::pair<int, Qt::KeyboardModifiers>> keys = {
                {Qt::Key_Backspace, none},
                {Qt::Key_Backspace, none},
                {Qt::Key_Backspace, Qt::ShiftModifier},
                {Qt::Key_Backspace, Qt::ControlModifier},
                {Qt::Key_Backspace, Qt::AltModifier},
                {Qt::Key_Backspace, Qt::ControlModifier | Qt::ShiftModifier},
                {Qt::Key_Backspace, Qt::AltModifier | Qt::ShiftModifier},
                {Qt::Key_Delete, none},
                {Qt::Key_Delete, Qt::ControlModifier},
                {Qt::Key_Delete, Qt::ShiftModifier},
                {Qt::Key_Delete, Qt::ControlModifier | Qt::ShiftModifier},
                {Qt::Key_Left, none},
                {Qt::Key_Left, none},
                {Qt::Key_Right, none},
                {Qt::Key_Right, none},
                {Qt::Key_Left, Qt::ShiftModifier},
                {Qt::Key_Right, Qt::ShiftModifier},
                {Qt::Key_Left, Qt::ControlModifier},
                {Qt::Key_Right, Qt::ControlModifier},
                {Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier},
                {Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier},
                {Qt::Key_Home, none},
                {Qt::Key_End, none},
                {Qt::Key_Home, Qt::ShiftModifier},
                {Qt::Key_End, Qt::ShiftModifier},
                {Qt::Key_Home, Qt::ControlModifier},
                {Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier},
                {Qt::Key_Up, none},
                {Qt::Key_Down, Qt::ShiftModifier},
                {Qt::Key_A, Qt::ControlModifier},
                {Qt::Key_Z, Qt::ControlModifier},
                {Qt::Key_Z, Qt::ControlModifier},
                {Qt::Key_Y, Qt::ControlModifier},
                {Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier},
                {Qt::Key_X, Qt::ControlModifier},
                {Qt::Key_C, Qt::ControlModifier},
                {Qt::Key_V, Qt::ControlModifier},
                {Qt::Key_Insert, Qt::ShiftModifier},
                {Qt::Key_Insert, Qt::ControlModifier},
                {Qt::Key_Insert, Qt::ControlModifier | Qt::ShiftModifier},
                {Qt::Key_K, Qt::ControlModifier},
                {Qt::Key_U, Qt::ControlModifier},
                {Qt::Key_E, Qt::ControlModifier},
                {Qt::Key_Copy, none},
                {Qt::Key_Paste, none},
                {Qt::Key_Cut, none},
                {Qt::Key_F16, none},
                {Qt::Key_F18, none},
                {Qt::Key_F20, none},
                {Qt::Key_Escape, none},
                {Qt::Key_Return, none},
                {Qt::Key_Tab, none},
                {Qt::Key_Up, Qt::ControlModifier},
                {Qt::Key_Down, Qt::ControlModifier | Qt::ShiftModifier},
                {Qt::Key_Direction_L, none},
                {Qt::Key_Direction_R, none},
            };
            const auto &[k, mods] = keys.at(pick(int(keys.size())));
            QString text;
            if (k == Qt::Key_Backspace && !(mods & Qt::ControlModifier))
                text = u"\b"_qs;
            else if (k == Qt::Key_Delete && !(mods & Qt::ControlModifier))
                text = u"\x7f"_qs;
            else if (k >= Qt::Key_A && k <= Qt::Key_Z && mods == Qt::ControlModifier)
                text = QString(QChar(k - Qt::Key_A + 1));
            else if (k == Qt::Key_Escape)
                text = u"\x1b"_qs;
            else if (k == Qt::Key_Return)
                text = u"\r"_qs;
            else if (k == Qt::Key_Tab)
                text = u"\t"_qs;
            return key(k, mods, text);
        }
        Event e;
        e.x1 = part();
        e.x2 = part();
        if (kind < 63) {
            e.kind = Kind::Click;
            e.mods = pick(3) == 0 ? shift : none;
        } else if (kind < 67) {
            e.kind = Kind::DoubleClick;
        } else if (kind < 69) {
            e.kind = Kind::TripleClick;
        } else if (kind < 72) {
            e.kind = Kind::Drag;
            e.mods = pick(4) == 0 ? shift : none;
            // Out of the line upwards or downwards, past the platform's threshold, at times.
            static const int offsets[] = {0, 0, 0, 0, 5, -5, 15, -15, 30, -30};
            e.dy = offsets[pick(10)];
        } else if (kind < 74) {
            e.kind = Kind::MiddleClick;
        } else if (kind < 76) {
            e.kind = Kind::Drop;
            e.text = textOf(script, 1 + pick(6));
        } else if (kind < 84) {
            e.kind = Kind::Preedit;
            e.text = pick(6) == 0 ? QString() : textOf(script, 1 + pick(4));
            e.a = pick(int(e.text.size()) + 1);
            e.b = pick(2);
        } else if (kind < 90) {
            e.kind = Kind::Commit;
            e.text = pick(5) == 0 ? QString() : textOf(script, 1 + pick(4));
            if (pick(3) == 0) {
                e.a = pick(7) - 4;
                e.b = pick(4);
            }
        } else if (kind < 93) {
            e.kind = Kind::ImSelection;
            e.a = pick(9) - 6;
            e.b = pick(7) - 2;
        } else if (kind < 97) {
            e.kind = Kind::Clipboard;
            e.text = pick(6) == 0 ? QString() : textOf(script, 1 + pick(10));
            e.selection = pick(2);
        } else if (kind < 99) {
            e.kind = Kind::FocusOut;
            static const int reasons[] = {Qt::MouseFocusReason, Qt::TabFocusReason,
                                          Qt::OtherFocusReason, Qt::ActiveWindowFocusReason,
                                          Qt::PopupFocusReason};
            e.a = reasons[pick(5)];
        } else {
            e.kind = Kind::Clear;
        }
        (void)ctrl;
        return e;
    }

    std::mt19937 m_rng;
};

// ---------------------------------------------------------------------------------------------
// Driving the two editors

struct State
{
    QString text;
    int cursor = 0;
    int selectionStart = -1;
    int selectionLength = 0;
    QString clipboard;
    QString selection;
    bool operator==(const State &) const = default;
};

template <typename Edit> State stateOf(const Edit *edit)
{
    State s{edit->text(),
            edit->cursorPosition(),
            edit->selectionStart(),
            int(edit->selectedText().size()),
            {},
            {}};
    QClipboard *clipboard = QGuiApplication::clipboard();
    s.clipboard = clipboard->text(QClipboard::Clipboard);
    if (clipboard->supportsSelection())
        s.selection = clipboard->text(QClipboard::Selection);
    return s;
}

QString describe(const State &s)
{
    return QStringLiteral("text %1, caret %2, selection %3+%4, clipboard %5, X selection %6")
        .arg(shown(s.text, 60))
        .arg(s.cursor)
        .arg(s.selectionStart)
        .arg(s.selectionLength)
        .arg(shown(s.clipboard), shown(s.selection));
}

// Where the first difference of two texts is, shown around it.
QString textDifference(const QString &a, const QString &b)
{
    qsizetype i = 0;
    while (i < a.size() && i < b.size() && a.at(i) == b.at(i))
        ++i;
    const qsizetype from = std::max<qsizetype>(0, i - 10);
    return QStringLiteral("texts differ at %1: LineEditor %2, QLineEdit %3")
        .arg(i)
        .arg(shown(a.mid(from, 30)), shown(b.mid(from, 30)));
}

// The text position at x, as each editor maps its pixels; QLineEdit scrolls when it paints.
int positionAt(QWidget *w, int x, bool paint = true)
{
    if (auto *reference = qobject_cast<QLineEdit *>(w)) {
        if (paint) {
            QImage canvas(reference->size(), QImage::Format_RGB32);
            reference->render(&canvas);
        }
        return reference->cursorPositionAt(QPoint(x, reference->height() / 2));
    }
    return static_cast<LineEditor *>(w)->positionAt(x);
}

// A point of the editor at a text position, the nearest to `preferred`; none where the editor does
// not show the position.
std::optional<int> xAt(QWidget *w, int position, int preferred)
{
    if (positionAt(w, preferred) == position)
        return preferred;
    // Outwards from the preferred point, so that the first one found is the nearest.
    const int from = -6, to = w->width() + 6;
    for (int d = 1; preferred - d >= from || preferred + d <= to; ++d) {
        if (preferred - d >= from && positionAt(w, preferred - d, false) == position)
            return preferred - d;
        if (preferred + d <= to && positionAt(w, preferred + d, false) == position)
            return preferred + d;
    }
    return std::nullopt;
}

// The text positions under the points one editor was sent during an event.
std::vector<int> sentPoints;

// Mouse events go to text positions: each editor gets the point where it shows the position at
// that moment, as a user aims at a character whichever way the editor has scrolled.
struct Aim
{
    int position;
    int preferred;
    std::optional<int> x = std::nullopt; // a point kept through the event, as for a click
};

// A click stays where it began, as the mouse does.
Aim held(QWidget *w, const Aim &aim)
{
    return {aim.position, aim.preferred,
            xAt(w, aim.position, aim.preferred).value_or(aim.preferred)};
}

void sendMouse(QWidget *w, QEvent::Type type, const Aim &aim, Qt::MouseButton button,
               Qt::MouseButtons buttons, Qt::KeyboardModifiers mods, int dy = 0)
{
    const int x = aim.x ? *aim.x : xAt(w, aim.position, aim.preferred).value_or(aim.preferred);
    sentPoints.push_back(positionAt(w, x));
    if (qEnvironmentVariableIsSet("LIFE_EDITOR_TRACE"))
        qInfo("%s %d at x %d for position %d (preferred %d)", w->metaObject()->className(),
              int(type), x, aim.position, aim.preferred);
    const QPointF local(x, w->height() / 2.0 + dy);
    QMouseEvent event(type, local, w->mapToGlobal(local), button, buttons, mods);
    QApplication::sendEvent(w, &event);
}

void sendDrag(QWidget *w, const QString &text, const Aim &enter, const Aim &dropAt)
{
    QMimeData data;
    data.setText(text);
    const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
    const int y = w->height() / 2;
    QDragEnterEvent entering(
        QPoint(xAt(w, enter.position, enter.preferred).value_or(enter.preferred), y), actions,
        &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &entering);
    if (!entering.isAccepted())
        return;
    const int x = xAt(w, dropAt.position, dropAt.preferred).value_or(dropAt.preferred);
    QDragMoveEvent move(QPoint(x, y), actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &move);
    const int dropX = xAt(w, dropAt.position, dropAt.preferred).value_or(dropAt.preferred);
    sentPoints.insert(sentPoints.end(), {positionAt(w, x), positionAt(w, dropX)});
    if (qEnvironmentVariableIsSet("LIFE_EDITOR_TRACE"))
        qInfo("%s drop at x %d, %d for position %d (preferred %d)", w->metaObject()->className(), x,
              dropX, dropAt.position, dropAt.preferred);
    QDropEvent drop(QPointF(dropX, y), actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &drop);
}

// The editor's part of one event; p1 and p2 are where its mouse points aim.
void apply(QWidget *w, const Event &e, const Aim &aim1, const Aim &p2)
{
    const Aim p1 = e.kind == Kind::Drop ? aim1 : held(w, aim1);
    switch (e.kind) {
    case Kind::Key: {
        // As the application delivers a key: the editor may claim it from the shortcuts first.
        QKeyEvent override(QEvent::ShortcutOverride, e.key, e.mods, e.text);
        QApplication::sendEvent(w, &override);
        QKeyEvent press(QEvent::KeyPress, e.key, e.mods, e.text);
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, e.key, e.mods, e.text);
        QApplication::sendEvent(w, &release);
        break;
    }
    case Kind::Click:
        sendMouse(w, QEvent::MouseButtonPress, p1, Qt::LeftButton, Qt::LeftButton, e.mods);
        sendMouse(w, QEvent::MouseButtonRelease, p1, Qt::LeftButton, Qt::NoButton, e.mods);
        break;
    case Kind::DoubleClick:
    case Kind::TripleClick:
        sendMouse(w, QEvent::MouseButtonPress, p1, Qt::LeftButton, Qt::LeftButton, e.mods);
        sendMouse(w, QEvent::MouseButtonRelease, p1, Qt::LeftButton, Qt::NoButton, e.mods);
        sendMouse(w, QEvent::MouseButtonDblClick, p1, Qt::LeftButton, Qt::LeftButton, e.mods);
        sendMouse(w, QEvent::MouseButtonRelease, p1, Qt::LeftButton, Qt::NoButton, e.mods);
        if (e.kind == Kind::TripleClick) {
            sendMouse(w, QEvent::MouseButtonPress, p1, Qt::LeftButton, Qt::LeftButton, e.mods);
            sendMouse(w, QEvent::MouseButtonRelease, p1, Qt::LeftButton, Qt::NoButton, e.mods);
        }
        break;
    case Kind::Drag:
        sendMouse(w, QEvent::MouseButtonPress, p1, Qt::LeftButton, Qt::LeftButton, e.mods);
        sendMouse(w, QEvent::MouseMove, p2, Qt::NoButton, Qt::LeftButton, e.mods, e.dy);
        sendMouse(w, QEvent::MouseButtonRelease, p2, Qt::LeftButton, Qt::NoButton, e.mods, e.dy);
        break;
    case Kind::MiddleClick:
        sendMouse(w, QEvent::MouseButtonPress, p1, Qt::MiddleButton, Qt::MiddleButton, e.mods);
        sendMouse(w, QEvent::MouseButtonRelease, p1, Qt::MiddleButton, Qt::NoButton, e.mods);
        break;
    case Kind::Drop:
        sendDrag(w, e.text, p1, p2);
        break;
    case Kind::Preedit: {
        QList<QInputMethodEvent::Attribute> attributes;
        attributes.append({QInputMethodEvent::Cursor, e.a, 1, QVariant()});
        // A format only over a preedit string that has characters: QLineEdit keeps the empty
        // range of an empty one in its layout until the next input-method event, and there it
        // splits a Devanagari conjunct into steps of the caret (tst_lineeditor shows it); the
        // editor steps over the whole conjunct.
        if (e.b && !e.text.isEmpty()) {
            QTextCharFormat format;
            format.setFontUnderline(true);
            attributes.append({QInputMethodEvent::TextFormat, 0, int(e.text.size()), format});
        }
        QInputMethodEvent event(e.text, attributes);
        QApplication::sendEvent(w, &event);
        break;
    }
    case Kind::Commit: {
        QInputMethodEvent event;
        event.setCommitString(e.text, e.a, e.b);
        QApplication::sendEvent(w, &event);
        break;
    }
    case Kind::ImSelection: {
        // An input method speaks in the positions that the editor's queries gave it.
        const int caret = w->inputMethodQuery(Qt::ImCursorPosition).toInt();
        QInputMethodEvent event(QString(),
                                {{QInputMethodEvent::Selection, caret + e.a, e.b, QVariant()}});
        QApplication::sendEvent(w, &event);
        break;
    }
    case Kind::Clipboard:
        break;
    case Kind::Clear:
        if (auto *reference = qobject_cast<QLineEdit *>(w))
            reference->clear();
        else
            static_cast<LineEditor *>(w)->clear();
        break;
    case Kind::FocusOut: {
        QFocusEvent out(QEvent::FocusOut, Qt::FocusReason(e.a));
        QApplication::sendEvent(w, &out);
        QFocusEvent in(QEvent::FocusIn, Qt::FocusReason(e.a));
        QApplication::sendEvent(w, &in);
        break;
    }
    }
}

bool usesMouse(Kind kind)
{
    return kind == Kind::Click || kind == Kind::DoubleClick || kind == Kind::TripleClick ||
           kind == Kind::Drag || kind == Kind::MiddleClick || kind == Kind::Drop;
}

// The two editors of one sequence.
struct Pair
{
    LineEditor editor;
    QLineEdit reference;

    explicit Pair(const Sequence &s)
    {
        QFont font(QStringLiteral("Liberation Serif"));
        font.setPixelSize(s.pixelSize);
        for (QWidget *w : {static_cast<QWidget *>(&editor), static_cast<QWidget *>(&reference)}) {
            w->setFont(font);
            w->resize(s.width, 20);
            w->ensurePolished();
        }
        editor.setFrame(false);
        editor.setAlignment(Qt::AlignLeft | Qt::AlignTop);
        editor.setTextMargins(0, 1, 0, 0);
        reference.setMaxLength(INT_MAX);
        reference.setFrame(false);
        reference.setAlignment(Qt::AlignLeft | Qt::AlignTop);
        reference.setTextMargins(0, 1, 0, 0);
        editor.setText(s.text);
        reference.setText(s.text);
        editor.setSelection(s.start, s.startLength);
        reference.setSelection(s.start, s.startLength);
    }
};

struct Outcome
{
    int failedAt = -1; // index of the event after which the editors differ
    QString why;
    int skipped = 0; // mouse events at a position that only one editor showed
    int apart = 0;   // sequences ended where the editors were sent different points
    int broken = 0;  // sequences ended where QLineEdit's own state went wrong
};

// Also a caret inside QLineEdit's own selection, as undo after clear() leaves it (tst_lineeditor
// shows it): no selection of LineEditor can be that.
bool referenceBroken(const QLineEdit &reference)
{
    if (!reference.hasSelectedText())
        return reference.cursorPosition() > reference.text().size();
    return reference.selectionStart() < 0 || reference.selectionEnd() > reference.text().size() ||
           reference.selectionEnd() - reference.selectionStart() !=
               reference.selectedText().size() ||
           (reference.cursorPosition() != reference.selectionStart() &&
            reference.cursorPosition() != reference.selectionEnd());
}

bool movesTheCaret(int key)
{
    switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        return true;
    default:
        return false;
    }
}

Outcome run(const Sequence &s, const std::optional<int> &upTo = std::nullopt)
{
    Outcome outcome;
    QClipboard *clipboard = QGuiApplication::clipboard();
    const bool hasSelection = clipboard->supportsSelection();
    QString clip = u"clip"_qs, sel = u"sel"_qs;
    const auto putBack = [&] {
        if (clipboard->text(QClipboard::Clipboard) != clip)
            clipboard->setText(clip, QClipboard::Clipboard);
        if (hasSelection && clipboard->text(QClipboard::Selection) != sel)
            clipboard->setText(sel, QClipboard::Selection);
    };
    Pair pair(s);
    bool doubleClicked = false, doubleClickAlike = false, composing = false;
    const int count = upTo ? *upTo : int(s.events.size());
    for (int i = 0; i < count; ++i) {
        const Event &e = s.events[size_t(i)];
        if (e.kind == Kind::Clipboard) {
            (e.selection ? sel : clip) = e.text;
            continue;
        }
        // While an input method composes, it takes the keys that type, delete or move the caret
        // (through the composition, or out of it once it is committed): an editor sees none of
        // them, and what QLineEdit makes of them differs from what an input method would.
        if (e.kind == Kind::Preedit)
            composing = !e.text.isEmpty();
        else if (e.kind == Kind::Commit)
            composing = false;
        if (composing && e.kind == Kind::Key &&
            (!e.text.isEmpty() || e.key == Qt::Key_Backspace || e.key == Qt::Key_Delete ||
             movesTheCaret(e.key)))
            continue;
        Aim p1{0, 0}, p2{0, 0};
        if (usesMouse(e.kind)) {
            // Points that both editors show, aimed at where QLineEdit has them.
            const int x1 = qRound(e.x1 * pair.reference.width());
            const int x2 = qRound(e.x2 * pair.reference.width());
            p1 = {positionAt(&pair.reference, x1), x1};
            p2 = {positionAt(&pair.reference, x2), x2};
            const std::optional<int> editorX = xAt(&pair.editor, p1.position, x1);
            if (!editorX || !xAt(&pair.editor, p2.position, x2)) {
                ++outcome.skipped;
                continue;
            }
            // Nothing here lets a double click's time run out, so any later press near its
            // point makes a triple click; near is measured in each editor's pixels, which the
            // editors share only where they have scrolled alike.
            const bool alike = *editorX == xAt(&pair.reference, p1.position, x1);
            if (doubleClicked && (!doubleClickAlike || !alike)) {
                ++outcome.skipped;
                continue;
            }
            if (e.kind == Kind::DoubleClick || e.kind == Kind::TripleClick) {
                doubleClicked = true;
                doubleClickAlike = alike;
            }
        }
        Event sent = e;
        if (e.kind == Kind::Commit) {
            // An input method replaces only text it was told of, around the caret.
            const int caret = pair.reference.cursorPosition();
            const int size = int(pair.reference.text().size());
            sent.a = std::clamp(e.a, -caret, size - caret);
            sent.b = std::clamp(e.b, 0, size - caret - sent.a);
            if (pair.reference.hasSelectedText())
                sent.a = sent.b = 0; // the commit replaces the selection
        }
        putBack();
        sentPoints.clear();
        apply(&pair.editor, sent, p1, p2);
        const std::vector<int> editorPoints = sentPoints;
        const State mine = stateOf(&pair.editor);
        putBack();
        sentPoints.clear();
        apply(&pair.reference, sent, p1, p2);
        // Some input-method replacements past the text's end and redone deletions leave
        // QLineEdit with a selection outside its text; nothing sensible follows from there.
        if (referenceBroken(pair.reference)) {
            ++outcome.broken;
            return outcome;
        }
        const State theirs = stateOf(&pair.reference);
        if (qEnvironmentVariableIsSet("LIFE_EDITOR_TRACE"))
            qInfo("after %s: %s", qPrintable(describe(e)),
                  qPrintable(QStringLiteral("caret %1 selection %2+%3 / caret %4 selection %5+%6")
                                 .arg(mine.cursor)
                                 .arg(mine.selectionStart)
                                 .arg(mine.selectionLength)
                                 .arg(theirs.cursor)
                                 .arg(theirs.selectionStart)
                                 .arg(theirs.selectionLength)));
        clip = theirs.clipboard;
        sel = theirs.selection;
        if (!(mine == theirs) && editorPoints != sentPoints) {
            // The editors scrolled apart during the event (each scrolls its own way), so that its
            // later points fell on different text: not a difference in editing. The sequence
            // ends here.
            ++outcome.apart;
            return outcome;
        }
        if (!(mine == theirs)) {
            outcome.failedAt = i;
            outcome.why = QStringLiteral("LineEditor: %1\n  QLineEdit: %2")
                              .arg(describe(mine), describe(theirs));
            if (mine.text != theirs.text)
                outcome.why += u"\n  "_qs + textDifference(mine.text, theirs.text);
            return outcome;
        }
        const QRect caret = pair.editor.cursorRect();
        const int caretX = caret.left() + 1;
        if (caretX < 0 || caretX > pair.editor.width()) {
            outcome.failedAt = i;
            outcome.why = QStringLiteral("LineEditor's caret at x = %1, outside the editor of "
                                         "width %2 (caret %3)")
                              .arg(caretX)
                              .arg(pair.editor.width())
                              .arg(mine.cursor);
            return outcome;
        }
    }
    return outcome;
}

QString listing(const Sequence &s, int upTo)
{
    QString out = QStringLiteral("  %1 text of %2 code units %3, selection %4+%5, editor %6 "
                                 "pixels wide, font %7 px\n")
                      .arg(QLatin1String(s.script->name))
                      .arg(s.text.size())
                      .arg(shown(s.text, 30))
                      .arg(s.start)
                      .arg(s.startLength)
                      .arg(s.width)
                      .arg(s.pixelSize);
    for (int i = 0; i <= upTo && i < int(s.events.size()); ++i)
        out += QStringLiteral("  %1. %2\n").arg(i + 1).arg(describe(s.events[size_t(i)]));
    return out;
}

} // namespace

class TestLineEditorVsQt : public QObject
{
    Q_OBJECT
public:
    explicit TestLineEditorVsQt(bool xServer) : m_xServer(xServer) {}

private slots:
    void initTestCase();
    void randomSequences();

private:
    bool m_xServer;
};

// The run really is under the keyboard scheme it is named after: the key bindings and QLineEdit
// follow it.
void TestLineEditorVsQt::initTestCase()
{
    // Fonts without the shaping tables of a script say so once per font: not the editors' affair.
    static const QtMessageHandler testHandler = qInstallMessageHandler(nullptr);
    qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext &context, const QString &message) {
            if (!message.startsWith(QLatin1String("OpenType support missing")))
                testHandler(type, context, message);
        });
    if (x11Run() && !m_xServer)
        LIFE_MISSING_DEPENDENCY(
            "no X server could be started (package xvfb): the X11 scheme is not tested");
#ifdef LIFE_KEYBOARD_SCHEME
    const QPlatformTheme *theme = QGuiApplicationPrivate::platformTheme();
    QVERIFY(theme);
    const int scheme = theme->themeHint(QPlatformTheme::KeyboardScheme).toInt();
    if (x11Run())
        QVERIFY2(scheme == QPlatformTheme::X11KeyboardScheme ||
                     scheme == QPlatformTheme::KdeKeyboardScheme ||
                     scheme == QPlatformTheme::GnomeKeyboardScheme,
                 qPrintable(QString::number(scheme)));
    else
        QCOMPARE(scheme, int(QPlatformTheme::WindowsKeyboardScheme));
#endif
    // Alt+Backspace undoes only under the Windows scheme.
    const QList<QKeySequence> undo = QKeySequence::keyBindings(QKeySequence::Undo);
    QCOMPARE(undo.contains(QKeySequence(Qt::AltModifier | Qt::Key_Backspace)), !x11Run());
    QLineEdit reference(u"abcdef"_qs);
    reference.setSelection(2, 2);
    QTest::keyClick(&reference, Qt::Key_Right);
    QCOMPARE(reference.cursorPosition(), x11Run() ? 4 : 5);
    QCOMPARE(QGuiApplication::clipboard()->supportsSelection(), x11Run());
}

void TestLineEditorVsQt::randomSequences()
{
    const int sequences = envInt("LIFE_EDITOR_SEQUENCES", 2000);
    const auto firstSeed = std::uint32_t(envInt("LIFE_EDITOR_SEED", 1));
    QElapsedTimer timer;
    timer.start();
    qint64 events = 0, skipped = 0, apart = 0, broken = 0;
    int failures = 0;
    QString report;
    for (int i = 0; i < sequences; ++i) {
        const std::uint32_t seed = firstSeed + std::uint32_t(i);
        const Sequence s = Generator(seed).sequence();
        const Outcome outcome = run(s);
        events += qint64(s.events.size());
        skipped += outcome.skipped;
        apart += outcome.apart;
        broken += outcome.broken;
        if (outcome.failedAt < 0)
            continue;
        if (++failures <= envInt("LIFE_EDITOR_REPORTS", 12))
            report += QStringLiteral("\nseed %1 (LIFE_EDITOR_SEED=%1 LIFE_EDITOR_SEQUENCES=1%2) "
                                     "differs after event %3:\n%4  %5\n")
                          .arg(seed)
                          .arg(x11Run() ? " LIFE_EDITOR_SCHEME=x11" : "")
                          .arg(outcome.failedAt + 1)
                          .arg(listing(s, outcome.failedAt), outcome.why);
    }
    qInfo("%d sequences, %lld events in %.1f s; %d differ. Not compared: %lld mouse events at "
          "a position one editor did not show, the rest of %lld sequences where the editors "
          "were aimed at different points, of %lld where QLineEdit's selection left its text or "
          "its caret",
          sequences, events, double(timer.elapsed()) / 1000.0, failures, skipped, apart, broken);
    if (failures > 0)
        std::fprintf(stderr, "%s\n", qPrintable(report));
    QVERIFY2(failures == 0, qPrintable(QStringLiteral("%1 of %2 sequences differ (the first "
                                                      "ones are listed above)")
                                           .arg(failures)
                                           .arg(sequences)));
}

namespace {
// A private X server for the X11 run, on the first free display (Xvfb writes its number).
class XServer
{
public:
    XServer(const XServer &) = delete;
    XServer &operator=(const XServer &) = delete;
    XServer() = default;
    ~XServer()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }

    bool start()
    {
        int fds[2];
        if (pipe(fds) != 0)
            return false;
        m_pid = fork();
        if (m_pid == 0) {
            close(fds[0]);
            const int null = open("/dev/null", O_WRONLY);
            if (null >= 0) {
                dup2(null, 1);
                dup2(null, 2);
            }
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24",
                   "-nolisten", "tcp", "-noreset", static_cast<char *>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        if (m_pid < 0) {
            close(fds[0]);
            return false;
        }
        std::string number;
        char c = 0;
        while (read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (number.empty())
            return false;
        m_display = ':' + number;
        return true;
    }
    const std::string &display() const { return m_display; }

private:
    pid_t m_pid = -1;
    std::string m_display;
};
} // namespace

int main(int argc, char **argv)
{
    XServer server;
    bool xServer = false;
    if (x11Run()) {
        xServer = server.start();
        if (xServer) {
            setenv("DISPLAY", server.display().c_str(), 1);
            setenv("QT_QPA_PLATFORM", "xcb", 1);
            // The generic Unix theme, whatever desktop the test is started from.
            unsetenv("XDG_CURRENT_DESKTOP");
            unsetenv("DESKTOP_SESSION");
            unsetenv("QT_QPA_PLATFORMTHEME");
            unsetenv("KDE_FULL_SESSION");
            unsetenv("GNOME_DESKTOP_SESSION_ID");
        } else {
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
        }
    }
    QApplication app(argc, argv);
    TestLineEditorVsQt test(xServer);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_lineeditor_vs_qt.moc"
