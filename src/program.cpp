#include "program.h"

#include "appicon.h"
#include "toolkit/programstyle.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QTimer>
#include <QTranslator>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <langinfo.h>
#include <mutex>

namespace {
// Qt may report from its own threads while the application is being made.
std::mutex guardMutex;
DisplayGuard *activeGuard = nullptr;
QtMessageHandler replacedHandler = nullptr;

// What Qt's xcb plugin says, under its own category, when it cannot connect; the display's name
// follows, empty when none was given.
constexpr char XcbCategory[] = "qt.qpa.xcb";
constexpr char XcbNoConnection[] = "could not connect to display ";

QByteArray noDisplayLine(const QString &display)
{
    if (display.isEmpty())
        return "life: cannot open a display: DISPLAY is not set; start the program from a "
               "desktop session\n";
    return "life: cannot open the display \"" + display.toLocal8Bit() +
           "\": no X server answers or it refuses the connection; start the program from a "
           "desktop session\n";
}

// Qt 6 encodes all 8-bit text as UTF-8, but writes the legacy WM_NAME through Xlib, which
// converts from the C library's character type: under the POSIX locale of containers, chroots
// and ssh sessions without a forwarded locale, the title's UTF-8 bytes went out as Latin-1.
// Only the character type changes; Qt's own locale and the messages' language stay.
void useUtf8CharacterType()
{
    const char *codeset = nl_langinfo(CODESET);
    if (qstricmp(codeset, "UTF-8") == 0 || qstricmp(codeset, "utf8") == 0)
        return;
    for (const char *name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"})
        if (std::setlocale(LC_CTYPE, name))
            return;
}
} // namespace

void setUpApplication()
{
    // QApplication has set the locale from the environment by now; nothing has used it yet.
    useUtf8CharacterType();
    // The application's name is what the task bar and the desktop entry show; no display name
    // is set, so every title bar reads exactly its window's caption.
    QApplication::setApplicationName(QStringLiteral("Life"));
    QApplication::setApplicationVersion(QStringLiteral(LIFE_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("org.gameoflife.Life"));
    QApplication::setWindowIcon(lifeIcon());
    ProgramStyle::install();
    // The confirmation box sets its English caption and buttons itself, and "OK" is the
    // program's own text: neither follows the translation.
    installQtTranslation(QLocale::system());
}

QTranslator *installQtTranslation(const QLocale &locale)
{
    auto *translator = new QTranslator(qApp);
    if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return nullptr;
    }
    // A translation also brings its language's direction; the windows are Russian, left to
    // right, under a Hebrew or Arabic desktop too.
    QGuiApplication::setLayoutDirection(Qt::LeftToRight);
    QCoreApplication::installTranslator(translator);
    return translator;
}

DisplayGuard::DisplayGuard()
{
    const std::lock_guard lock(guardMutex);
    activeGuard = this;
    replacedHandler = qInstallMessageHandler(&DisplayGuard::handler);
}

DisplayGuard::~DisplayGuard()
{
    release();
}

void DisplayGuard::release()
{
    std::vector<Held> held;
    {
        const std::lock_guard lock(guardMutex);
        if (activeGuard != this)
            return;
        qInstallMessageHandler(replacedHandler);
        activeGuard = nullptr;
        held.swap(m_held);
    }
    for (const Held &message : held)
        replacedHandler(
            message.type,
            QMessageLogContext(message.file, message.line, message.function, message.category),
            message.text);
}

void DisplayGuard::handler(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    std::unique_lock lock(guardMutex);
    DisplayGuard *guard = activeGuard;
    if (!guard) {
        // Another thread's message, just as the guard was released.
        lock.unlock();
        replacedHandler(type, context, text);
        return;
    }
    if (type != QtFatalMsg) {
        guard->m_held.push_back(
            {type, context.file, context.line, context.function, context.category, text});
        return;
    }
    // No platform plugin could start (the one fatal message of the QApplication's making that
    // matters here). Where the xcb plugin said it could not connect, that was the reason.
    for (const Held &held : guard->m_held) {
        if (held.category && qstrcmp(held.category, XcbCategory) == 0 &&
            held.text.startsWith(QLatin1String(XcbNoConnection))) {
            const QByteArray line =
                noDisplayLine(held.text.mid(int(qstrlen(XcbNoConnection))).trimmed());
            std::fputs(line.constData(), stderr);
            std::fflush(stderr);
            // Half made, the application must not run its exit handlers.
            std::_Exit(EXIT_FAILURE);
        }
    }
    // Any other failure goes on as Qt would have it: what was held first, then this message,
    // after which Qt aborts.
    lock.unlock();
    guard->release();
    replacedHandler(type, context, text);
}

namespace {
// Calls `act` before the first input event that can issue a command reaches any object, seen by
// the application before its receiver. The pointer passing over a window issues none: on X the
// window usually maps under the pointer, and its enter event comes before the first paint.
class InputWatch : public QObject
{
public:
    explicit InputWatch(std::function<void()> act) : m_act(std::move(act)) {}

    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->isInputEvent() && !passing(event->type()))
            m_act();
        return false;
    }

private:
    static bool passing(QEvent::Type type)
    {
        switch (type) {
        case QEvent::Enter:
        case QEvent::HoverEnter:
        case QEvent::HoverMove:
        case QEvent::HoverLeave:
        case QEvent::MouseMove:
            return true;
        default:
            return false;
        }
    }

    std::function<void()> m_act;
};
} // namespace

// Watches for the moment to make the dialogs: one pass of the event loop after the main
// window's first paint, so that the frame is flushed first; or the first input event that can
// issue a command, if that comes sooner.
class ProgramWindows::DialogTrigger : public QObject
{
public:
    explicit DialogTrigger(ProgramWindows &windows)
        : m_windows(windows), m_input([&windows] { windows.makeDialogs(); })
    {
        windows.form1.installEventFilter(this);
        qApp->installEventFilter(&m_input);
    }

    void stop()
    {
        qApp->removeEventFilter(&m_input);
        m_windows.form1.removeEventFilter(this);
    }

    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !m_painted) {
            m_painted = true;
            QTimer::singleShot(0, this, [this] { m_windows.makeDialogs(); });
        }
        return false;
    }

private:
    ProgramWindows &m_windows;
    InputWatch m_input;
    bool m_painted = false;
};

namespace {
ProgramWindows *currentWindows = nullptr;
} // namespace

ProgramWindows::ProgramWindows()
{
    currentWindows = this;
    Form1 = &form1;
    m_trigger = std::make_unique<DialogTrigger>(*this);
}

ProgramWindows::~ProgramWindows()
{
    m_trigger.reset();
    Form3 = nullptr;
    Form2 = nullptr;
    Form1 = nullptr;
    currentWindows = nullptr;
}

ProgramWindows *ProgramWindows::current()
{
    return currentWindows;
}

void ProgramWindows::makeDialogs()
{
    if (m_form2)
        return;
    m_trigger->stop();
    Form2 = &m_form2.emplace(&form1);
    Form3 = &m_form3.emplace(&form1);
}

void ensureDialogs()
{
    if (ProgramWindows *const windows = ProgramWindows::current())
        windows->makeDialogs();
}

void ProgramWindows::show()
{
    form1.show();
    form1.activateWindow();
}
