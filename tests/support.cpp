/*
 * Drives windows and the event loop for the test programs and records what the program does
 * meanwhile. waitUntil() is the base of most of it: activation, runModal() and
 * PaintCounter::settle() all spin the loop through it with a deadline. The observers are scoped
 * objects that install a hook, filter or handler in their constructor and take it out in their
 * destructor, so they must live across the action being watched. The Parameters helpers share the
 * global Form2, and the accessibility recorder reaches its current object through a file-level
 * pointer.
 */
#include "support.h"

#include "game.h"
#include "toolkit/stringgrid.h"

#include <QApplication>
#include <QBackingStore>
#include <QDeadlineTimer>
#include <QDialog>
#include <QPaintEvent>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <limits>

#ifdef LIFE_ACCESSIBILITY_EVENTS
#include <private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>
#else
// Lets platformAccessibility() name its return type in a build without the private headers, where
// it returns null.
class QPlatformAccessibility;
#endif

// Rounds the two edges of each axis instead of an origin and a size, so adjoining areas meet
// without gap or overlap. At a ratio of 1.5, left 1 and width 1 give edges 2 and 3, hence the
// single pixel 2; scaling the width alone would give 2 pixels. The -1 is there because a QRect
// made from two points includes its bottom right one.
QRect deviceRect(const QWidget &window, const QRect &logical)
{
    const qreal dpr = window.devicePixelRatioF();
    const auto at = [dpr](int v) { return qRound(v * dpr); };
    return QRect(
        QPoint(at(logical.left()), at(logical.top())),
        QPoint(at(logical.left() + logical.width()) - 1, at(logical.top() + logical.height()) - 1));
}

namespace {
// `pixmap` must hold the whole window, since the cut is made at the widget's place in that window.
// One common format and a ratio of 1 keep images from different sources comparable pixel by pixel.
QImage deviceImage(const QPixmap &pixmap, const QWidget &widget)
{
    const QWidget *window = widget.window();
    QImage image = pixmap.toImage().convertToFormat(QImage::Format_RGB32);
    image.setDevicePixelRatio(1);
    return image.copy(deviceRect(*window, QRect(widget.mapTo(window, QPoint()), widget.size())));
}
} // namespace

QImage screenDevicePixels(const QWidget &widget)
{
    QWidget *window = widget.window();
    // The offscreen platform's screen is its windows' backing stores; its grabWindow() cuts a
    // window to its logical size in device pixels.
    if (QGuiApplication::platformName() == QLatin1String("offscreen")) {
        // The cast relies on the offscreen backing store painting into a QImage.
        const auto *image = static_cast<const QImage *>(window->backingStore()->paintDevice());
        return deviceImage(QPixmap::fromImage(*image), widget);
    }
    return deviceImage(
        window->screen()->grabWindow(window->winId(), 0, 0, window->width(), window->height()),
        widget);
}

QImage repaintedDevicePixels(const QWidget &widget)
{
    return deviceImage(widget.window()->grab(), widget);
}

bool showActive(QWidget &window)
{
    window.show();
    window.activateWindow();
    return waitUntil([&window] { return window.isActiveWindow(); });
}

GridFixture::GridFixture()
{
    auto *layout = new QVBoxLayout(&window);
    grid = new StringGrid(&window);
    button = new QPushButton(QStringLiteral("b"), &window);
    layout->addWidget(grid);
    layout->addWidget(button);
    grid->setColCount(25);
    grid->setRowCount(25);
    grid->setDefaultColWidth(20);
    grid->setDefaultRowHeight(20);
    grid->setFontHeight(-19);
    window.resize(510, 420);
    window.show();
    window.activateWindow();
    grid->setFocus();
    ready = waitUntil([this] { return window.isActiveWindow() && grid->hasFocus(); });
}

QPoint GridFixture::centre(int col, int row) const
{
    return grid->cellRect(col, row).center();
}

// Tests `done` before handling any event, so a condition that already holds returns at once. With
// a timeout of 0 no event is processed: `done` is merely asked again and that answer returned.
bool waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs, Qt::PreciseTimer);
    // Ends a wait for more events at the deadline, when nothing else would. Started again if it
    // fired before the deadline (a coarse timer may fire early).
    QTimer wake;
    wake.setSingleShot(true);
    wake.setTimerType(Qt::PreciseTimer);
    while (!done()) {
        const qint64 left = deadline.remainingTime();
        if (left <= 0)
            return done();
        if (!wake.isActive())
            wake.start(int(left));
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

namespace {
// A window may ignore close() in its close event; a dialog is then rejected, which hides it and
// ends its exec().
void closeModal(QWidget *modal)
{
    modal->close();
    if (modal->isVisible())
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->reject();
}
} // namespace

// `command` blocks inside exec(), so everything else happens in timer callbacks run by the modal
// window's own event loop. The callbacks capture locals by reference, which holds because the
// timers are destroyed before this function's frame ends.
ModalRun runModal(const std::function<void()> &command,
                  const std::function<void(QWidget *modal)> &script, int timeoutMs)
{
    ModalRun run;
    // Looks for the modal window at every pass of the loops that run until it has appeared; the
    // first of them is the modal window's own.
    QTimer look;
    look.setInterval(0);
    QObject::connect(&look, &QTimer::timeout, [&] {
        // The script or the nested event loop may delete the window, so it is held by a QPointer
        // and tested again after each of them.
        QPointer<QWidget> modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        // Stopped at the first window found, so the script runs once.
        look.stop();
        run.window = modal->objectName().isEmpty()
                         ? QString::fromLatin1(modal->metaObject()->className())
                         : modal->objectName();
        // A window that vanishes ends the wait early; the final `&& modal` then keeps `active`
        // false.
        run.active =
            waitUntil([&] { return !modal || modal->isActiveWindow(); }, timeoutMs) && modal;
        if (modal && script)
            script(modal);
        // The watchdog can fire while the script spins the event loop, and a window it closed must
        // not count as closed by the script.
        run.closedByScript = !run.timedOut && (!modal || !modal->isVisible());
        if (modal && modal->isVisible())
            closeModal(modal);
    });
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            run.timedOut = true;
            closeModal(modal);
        }
    });
    // Both timers have to run before the command, which does not return while its modal window is
    // open.
    look.start();
    watchdog.start(timeoutMs);
    command();
    return run;
}

ParametersDialog::ParametersDialog()
{
    Form2 = &dialog;
}

// Clears the global only if it still points to this dialog, leaving one installed since in place.
ParametersDialog::~ParametersDialog()
{
    if (Form2 == &dialog)
        Form2 = nullptr;
}

// Without Form2 the result is a default ModalRun, whose opened() is false. The texts go into the
// fields unchecked, so a test can also enter ones that are out of range or not numbers.
ModalRun runParameters(TForm1 &form, const QString &x, const QString &y, const QString &z,
                       ParametersClose how)
{
    if (!Form2)
        return {};
    Form2->SpinEdit1->setText(x);
    Form2->SpinEdit2->setText(y);
    Form2->SpinEdit3->setText(z);
    return runModal([&] { form.N1Click(); },
                    [how](QWidget *) {
                        if (how == ParametersClose::Ok)
                            QTest::mouseClick(Form2->Button1, Qt::LeftButton);
                        else
                            Form2->close();
                    });
}

ModalRun runParameters(TForm1 &form, int x, int y)
{
    if (!Form2)
        return {};
    return runParameters(form, QString::number(x), QString::number(y), Form2->SpinEdit3->text());
}

ConfirmAnswers::ConfirmAnswers(QMessageBox::StandardButton answer) : answer(answer)
{
    // Reads the member at each question, so a test may change `answer` between two confirmations.
    // The hook keeps `this`, which is why the class cannot be copied.
    setConfirmHook([this](const QString &message) {
        questions << message;
        return this->answer;
    });
}

ConfirmAnswers::~ConfirmAnswers()
{
    setConfirmHook({});
}

// setBeep() hands back the function it replaces; the destructor reinstalls it, so nested counters
// must end in reverse order.
BeepCounter::BeepCounter() : m_previous(Sound::setBeep([this] { ++count; })) {}

BeepCounter::~BeepCounter()
{
    Sound::setBeep(std::move(m_previous));
}

namespace {
const QEvent::Type MarkerEvent = static_cast<QEvent::Type>(QEvent::registerEventType());
// Events posted while the posted events are being delivered wait for the next pass, behind the
// marker: a write posts the grid's flush, which posts the update request, which paints. Three
// rounds cover such chains; the quiet time covers timers (zero timers, the platform's update
// timer of at most 5 ms).
constexpr int QuietRounds = 3;
constexpr int QuietMs = 30;
} // namespace

// The widget is not owned and must outlive the counter, whose destructor still uses it.
PaintCounter::PaintCounter(QWidget *widget) : m_widget(widget)
{
    widget->installEventFilter(this);
}

PaintCounter::~PaintCounter()
{
    m_widget->removeEventFilter(this);
}

void PaintCounter::reset()
{
    paints = 0;
    region = QRegion();
}

// With nothing painting, three markers come back, the 30 ms wait passes and the result is true. A
// paint in any round, or during the quiet wait, sets the count back to 0, so three further quiet
// rounds are needed.
bool PaintCounter::settle(int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    int quietRounds = 0;
    for (;;) {
        const int before = paints;
        m_markerBack = false;
        // The lowest priority sorts the marker behind the events already posted; the event queue
        // takes ownership of it.
        QCoreApplication::postEvent(this, new QEvent(MarkerEvent), std::numeric_limits<int>::min());
        if (!waitUntil([this] { return m_markerBack; }, int(deadline.remainingTime())))
            return false;
        if (paints == before && ++quietRounds == QuietRounds) {
            waitUntil([&] { return paints != before; }, QuietMs);
            if (paints == before)
                return true;
        }
        if (paints != before)
            quietRounds = 0;
        if (deadline.hasExpired())
            return false;
    }
}

// Returns false so that the widget still gets its events and really paints.
bool PaintCounter::eventFilter(QObject *, QEvent *event)
{
    if (event->type() == QEvent::Paint) {
        ++paints;
        region += static_cast<QPaintEvent *>(event)->region();
    }
    return false;
}

bool PaintCounter::event(QEvent *event)
{
    if (event->type() == MarkerEvent) {
        m_markerBack = true;
        return true;
    }
    return QObject::event(event);
}

namespace {
// The update handler is a plain function without a context argument, so it finds the live recorder
// here; only one can record at a time.
AccessibilityEvents *recorder = nullptr;

// Copies the details out because the event belongs to its sender and is gone after the call. Each
// type fills only its own fields; the others keep their defaults, such as position -1.
void recordEvent(QAccessibleEvent *event)
{
    if (!recorder)
        return;
    AccessibilityEvents::Event recorded;
    recorded.type = event->type();
    recorded.object = event->object();
    recorded.child = event->child();
    switch (event->type()) {
    case QAccessible::ValueChanged:
        recorded.value = static_cast<QAccessibleValueChangeEvent *>(event)->value();
        break;
    case QAccessible::TableModelChanged: {
        const auto *change = static_cast<QAccessibleTableModelChangeEvent *>(event);
        recorded.modelChange = change->modelChangeType();
        // Both corners are included: columns 2 to 4 of row 1 give a rectangle 3 wide and 1 high.
        recorded.cells = QRect(QPoint(change->firstColumn(), change->firstRow()),
                               QPoint(change->lastColumn(), change->lastRow()));
        break;
    }
    case QAccessible::TextUpdated: {
        const auto *update = static_cast<QAccessibleTextUpdateEvent *>(event);
        recorded.position = update->changePosition();
        recorded.removed = update->textRemoved();
        recorded.inserted = update->textInserted();
        break;
    }
    case QAccessible::TextInserted: {
        const auto *insert = static_cast<QAccessibleTextInsertEvent *>(event);
        recorded.position = insert->changePosition();
        recorded.inserted = insert->textInserted();
        break;
    }
    case QAccessible::TextRemoved: {
        const auto *remove = static_cast<QAccessibleTextRemoveEvent *>(event);
        recorded.position = remove->changePosition();
        recorded.removed = remove->textRemoved();
        break;
    }
    default:
        break;
    }
    recorder->events.append(recorded);
}

QPlatformAccessibility *platformAccessibility()
{
#ifdef LIFE_ACCESSIBILITY_EVENTS
    return QGuiApplicationPrivate::platformIntegration()->accessibility();
#else
    return nullptr;
#endif
}
} // namespace

// The recorder and handler are in place before accessibility is switched on, so events sent by the
// switch itself are caught. The destructor undoes the steps in reverse, and the pointer is cleared
// last.
AccessibilityEvents::AccessibilityEvents()
{
    recorder = this;
    QAccessible::installUpdateHandler(recordEvent);
#ifdef LIFE_ACCESSIBILITY_EVENTS
    if (QPlatformAccessibility *accessibility = platformAccessibility())
        accessibility->setActive(true);
#endif
}

AccessibilityEvents::~AccessibilityEvents()
{
#ifdef LIFE_ACCESSIBILITY_EVENTS
    if (QPlatformAccessibility *accessibility = platformAccessibility())
        accessibility->setActive(false);
#endif
    QAccessible::installUpdateHandler(nullptr);
    recorder = nullptr;
}

bool AccessibilityEvents::available()
{
    return platformAccessibility() != nullptr;
}

// Objects are held by QPointer, so events of a deleted object no longer match its old address;
// they match a null `object` instead.
QList<AccessibilityEvents::Event> AccessibilityEvents::of(QAccessible::Event type,
                                                          const QObject *object) const
{
    QList<Event> found;
    for (const Event &event : events)
        if (event.type == type && event.object == object)
            found.append(event);
    return found;
}
