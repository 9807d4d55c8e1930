// Drives the built program from outside, as a person would, on a private X server without a
// window manager: xdotool moves the mouse and types; the windows are found, measured and
// photographed through libxcb, by the properties a window manager reads; every check is made on
// the pixels of the screen, on those properties or on the process's end.

#include "dependency.h"
#include "xtextproperty.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

namespace {
// Generous: the server, the program and every tool start on a possibly loaded machine.
constexpr int Timeout = 30000;

const QString MainTitle = QStringLiteral("Жизнь");
const QString ConfirmTitle = QStringLiteral("Confirm");

constexpr QRgb Navy = qRgb(0, 0, 128);

// The main window's client layout, in pixels.
constexpr int ClientWidth = 510;
constexpr int ClientHeight = 428;
constexpr int ToolStripHeight = 37;
constexpr int CounterLeft = 5;
constexpr int CounterTop = 7;
constexpr int CounterWidth = 52;
constexpr int CounterHeight = 25;
constexpr int HeaderSize = 20;
constexpr int CellSize = 20;
constexpr int GridLine = 1;
constexpr int MenuBarItems = 6; // "Память" is one of them; its three items drop down

// Where the window's parts are on the screen, found from a screenshot.
struct Layout
{
    QRect window;
    int menuBarHeight = 0;
    QRect counterFill; // the counter box inside its frame
    QPoint grid;       // the board grid's top-left corner

    QRect cell(int col, int row) const
    {
        const int pitch = CellSize + GridLine;
        return QRect(grid.x() + HeaderSize + GridLine + (col - 1) * pitch,
                     grid.y() + HeaderSize + GridLine + (row - 1) * pitch, CellSize, CellSize);
    }
};

bool nearNavy(QRgb p)
{
    // The glyphs are antialiased on the light cell background; their cores stay close to navy.
    return qRed(p) <= 64 && qGreen(p) <= 64 && qBlue(p) >= 96 && qBlue(p) <= 180;
}

int count(const QImage &shot, const QRect &rect, bool (*test)(QRgb))
{
    int n = 0;
    const QRect r = rect & shot.rect();
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += test(shot.pixel(x, y)) ? 1 : 0;
    return n;
}

// The cells from (col, row) on, one string per row joined by '/': 'X' where a glyph is drawn.
QString picture(const QImage &shot, const Layout &layout, int col, int row, int cols, int rows)
{
    QStringList lines;
    for (int r = row; r < row + rows; ++r) {
        QString line;
        for (int c = col; c < col + cols; ++c)
            line +=
                count(shot, layout.cell(c, r), nearNavy) >= 4 ? QLatin1Char('X') : QLatin1Char('.');
        lines << line;
    }
    return lines.join(QLatin1Char('/'));
}

// The bounding box of the light text drawn in the counter box; null while it shows none.
QRect counterInk(const QImage &shot, const Layout &layout)
{
    QRect ink;
    const QRect r = layout.counterFill & shot.rect();
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (qGray(shot.pixel(x, y)) > 128)
                ink |= QRect(x, y, 1, 1);
    return ink;
}
} // namespace

class TestXvfb : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void windowPropertiesUnderAnyLocale_data();
    void windowPropertiesUnderAnyLocale();
    void blinkerTurnsOnF5();
    void exitAsksFirst_data();
    void exitAsksFirst();
    void closingTheWindowEndsAtOnce();
    void menuBarFromTheKeyboard();
    void cellEditorKeepsItsTextThroughTheMenuBar_data();
    void cellEditorKeepsItsTextThroughTheMenuBar();

private:
    bool xdotool(const QStringList &args);
    void startLife(const std::optional<QStringList> &locale = std::nullopt);
    void waitForNewWindow(const QString &title, const std::vector<xcb_window_t> &known,
                          xcb_window_t *found);
    std::vector<xcb_window_t> programWindows();
    void collectProgramWindows(xcb_window_t parent, int depth, std::vector<xcb_window_t> &windows);
    bool isProgramWindow(xcb_window_t window);
    // Starts openbox on the display and waits until it manages windows.
    void startWindowManager(const QString &openbox);
    // The window's frame on the screen, as the window manager reports it (_NET_FRAME_EXTENTS).
    QRect frameRect(xcb_window_t window);
    xcb_window_t windowTitled(const QString &title);
    xcb_atom_t atom(const char *name);
    QByteArray property(xcb_window_t window, xcb_atom_t name, xcb_atom_t *type = nullptr,
                        int *format = nullptr);
    QString netWmName(xcb_window_t window)
    {
        return QString::fromUtf8(property(window, m_netWmName));
    }
    QString describe(xcb_window_t window);
    QRect windowRect(xcb_window_t window);
    xcb_window_t focusedWindow();
    QImage screenshot();
    void locate(Layout &layout);
    // Starts the program and finds its window's parts; false (the test failed) when either fails.
    bool startLifeAndLocate(Layout &layout);
    std::vector<std::pair<int, int>> menuBarItems(const QImage &shot, const Layout &layout);
    int exitItemX(const QImage &shot, const Layout &layout);

    QString m_xdotool;
    QProcess m_xvfb;
    QProcess m_windowManager;
    QString m_display;
    xcb_connection_t *m_xcb = nullptr;
    xcb_screen_t *m_screen = nullptr;
    xcb_atom_t m_netWmName = XCB_ATOM_NONE;
    xcb_atom_t m_netWmPid = XCB_ATOM_NONE;
    QTemporaryDir m_runtimeDir;
    std::unique_ptr<QProcess> m_life;
    xcb_window_t m_lifeWindow = 0;
    QImage m_lastShot;
};

void TestXvfb::initTestCase()
{
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    m_xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    if (xvfb.isEmpty())
        LIFE_MISSING_DEPENDENCY(
            "Xvfb is not installed (package xvfb): no X server to run the program on");
    if (m_xdotool.isEmpty())
        LIFE_MISSING_DEPENDENCY(
            "xdotool is not installed (package xdotool): nothing to drive the program with");
    QVERIFY2(QFileInfo(QStringLiteral(LIFE_BINARY)).isExecutable(), LIFE_BINARY);
    QVERIFY(m_runtimeDir.isValid());
    QFile::setPermissions(m_runtimeDir.path(),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // The server writes its display number to the given descriptor once it takes connections.
    m_xvfb.setProgram(xvfb);
    m_xvfb.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"),
                         QStringLiteral("-screen"), QStringLiteral("0"),
                         QStringLiteral("1024x768x24"), QStringLiteral("-dpi"),
                         QStringLiteral("96"), QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                         QStringLiteral("-noreset")});
    m_xvfb.start();
    QVERIFY2(m_xvfb.waitForStarted(Timeout), qPrintable(m_xvfb.errorString()));
    QByteArray number;
    while (!number.contains('\n') && m_xvfb.waitForReadyRead(Timeout))
        number += m_xvfb.readAllStandardOutput();
    QVERIFY2(number.contains('\n'), m_xvfb.readAllStandardError().constData());
    m_display = QLatin1Char(':') + QString::fromLatin1(number.trimmed());
    qInfo("Xvfb on display %s", qPrintable(m_display));

    m_xcb = xcb_connect(m_display.toLatin1().constData(), nullptr);
    QVERIFY2(!xcb_connection_has_error(m_xcb), "cannot connect to Xvfb through libxcb");
    m_screen = xcb_setup_roots_iterator(xcb_get_setup(m_xcb)).data;
    m_netWmName = atom("_NET_WM_NAME");
    m_netWmPid = atom("_NET_WM_PID");
    // Screenshots are read as 32-bit pixels of 0xffRRGGBB in the machine's byte order.
    bool rgb32 = false;
    for (auto f = xcb_setup_pixmap_formats_iterator(xcb_get_setup(m_xcb)); f.rem;
         xcb_format_next(&f))
        rgb32 = rgb32 || (f.data->depth == 24 && f.data->bits_per_pixel == 32);
    for (auto d = xcb_screen_allowed_depths_iterator(m_screen); d.rem; xcb_depth_next(&d))
        for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
            if (v.data->visual_id == m_screen->root_visual)
                rgb32 = rgb32 && v.data->red_mask == 0xff0000 && v.data->green_mask == 0xff00 &&
                        v.data->blue_mask == 0xff;
    QVERIFY2(rgb32 && m_screen->root_depth == 24 &&
                 xcb_get_setup(m_xcb)->image_byte_order ==
                     (QSysInfo::ByteOrder == QSysInfo::LittleEndian ? XCB_IMAGE_ORDER_LSB_FIRST
                                                                    : XCB_IMAGE_ORDER_MSB_FIRST),
             "the screen's pixels are not 24-bit RGB in 32-bit words");
}

void TestXvfb::cleanupTestCase()
{
    if (m_xcb)
        xcb_disconnect(m_xcb);
    if (m_xvfb.state() != QProcess::NotRunning) {
        m_xvfb.terminate();
        if (!m_xvfb.waitForFinished(Timeout)) {
            m_xvfb.kill();
            m_xvfb.waitForFinished(Timeout);
        }
    }
}

void TestXvfb::cleanup()
{
    if (QTest::currentTestFailed() && m_xvfb.state() == QProcess::Running) {
        if (m_lastShot.isNull() || (m_life && m_life->state() == QProcess::Running))
            screenshot();
        QString name =
            QStringLiteral("tst_xvfb-%1").arg(QString::fromLatin1(QTest::currentTestFunction()));
        if (QTest::currentDataTag())
            name += QLatin1Char('-') + QString::fromUtf8(QTest::currentDataTag())
                                           .replace(QLatin1Char(' '), QLatin1Char('_'));
        const QString path =
            QDir(QCoreApplication::applicationDirPath()).filePath(name + QStringLiteral(".png"));
        if (m_lastShot.save(path))
            qInfo("screenshot saved as %s", qPrintable(path));
    }
    if (m_life) {
        if (m_life->state() != QProcess::NotRunning) {
            m_life->kill();
            m_life->waitForFinished(Timeout);
        }
        const QByteArray output = m_life->readAll();
        if (QTest::currentTestFailed() && !output.isEmpty())
            qInfo("the program's output:\n%s", output.constData());
        m_life.reset();
    }
    m_lifeWindow = 0;
    m_lastShot = QImage();
    if (m_windowManager.state() != QProcess::NotRunning) {
        m_windowManager.terminate();
        if (!m_windowManager.waitForFinished(Timeout)) {
            m_windowManager.kill();
            m_windowManager.waitForFinished(Timeout);
        }
    }
}

void TestXvfb::startWindowManager(const QString &openbox)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_display);
    env.insert(QStringLiteral("HOME"), m_runtimeDir.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_runtimeDir.path());
    m_windowManager.setProcessEnvironment(env);
    m_windowManager.setProcessChannelMode(QProcess::MergedChannels);
    m_windowManager.start(openbox, {QStringLiteral("--sm-disable")});
    QVERIFY2(m_windowManager.waitForStarted(Timeout), qPrintable(m_windowManager.errorString()));
    // A window manager that follows the EWMH names itself on the root window once it runs.
    const xcb_atom_t check = atom("_NET_SUPPORTING_WM_CHECK");
    QTRY_VERIFY_WITH_TIMEOUT(property(m_screen->root, check).size() == 4, Timeout);
}

QRect TestXvfb::frameRect(xcb_window_t window)
{
    const QByteArray extents = property(window, atom("_NET_FRAME_EXTENTS"));
    if (extents.size() != 16)
        return QRect();
    const auto *e = reinterpret_cast<const quint32 *>(extents.constData()); // left right top bottom
    return windowRect(window).adjusted(-int(e[0]), -int(e[2]), int(e[1]), int(e[3]));
}

// Runs xdotool on the test's display; true when it succeeded.
bool TestXvfb::xdotool(const QStringList &args)
{
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_display);
    tool.setProcessEnvironment(env);
    tool.start(m_xdotool, args);
    if (!tool.waitForFinished(Timeout)) {
        qWarning("xdotool did not finish");
        tool.kill();
        tool.waitForFinished();
        return false;
    }
    return tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

// Starts the program and waits for its main window. `locale`, where given, replaces the locale
// variables of the test's own environment.
void TestXvfb::startLife(const std::optional<QStringList> &locale)
{
    m_life = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtimeDir.path());
    for (const char *scaling :
         {"QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "QT_ENABLE_HIGHDPI_SCALING", "QT_FONT_DPI"})
        env.remove(QString::fromLatin1(scaling));
    if (locale) {
        for (const QString &name : env.keys())
            if (name == QLatin1String("LANG") || name == QLatin1String("LANGUAGE") ||
                name.startsWith(QLatin1String("LC_")))
                env.remove(name);
        for (const QString &setting : *locale)
            env.insert(setting.section(QLatin1Char('='), 0, 0),
                       setting.section(QLatin1Char('='), 1));
    }
    m_life->setProcessEnvironment(env);
    m_life->setProcessChannelMode(QProcess::MergedChannels);
    m_life->start(QStringLiteral(LIFE_BINARY), {});
    QVERIFY2(m_life->waitForStarted(Timeout), qPrintable(m_life->errorString()));
    waitForNewWindow(MainTitle, {}, &m_lifeWindow);
}

// Waits for the program to map a window that is not in `known` and checks its title: a window
// of another title fails at once, saying what it is, as does the program's end.
void TestXvfb::waitForNewWindow(const QString &title, const std::vector<xcb_window_t> &known,
                                xcb_window_t *found)
{
    *found = 0;
    const auto appeared = [&] {
        for (xcb_window_t window : programWindows())
            if (std::find(known.begin(), known.end(), window) == known.end())
                *found = window;
        return *found != 0 || m_life->state() == QProcess::NotRunning;
    };
    QTRY_VERIFY2_WITH_TIMEOUT(
        appeared(),
        qPrintable(QStringLiteral("the program mapped no new window in %1 s").arg(Timeout / 1000)),
        Timeout);
    QVERIFY2(*found, qPrintable(QStringLiteral("the program ended (status %1) before it mapped "
                                               "a window titled \"%2\"")
                                    .arg(m_life->exitCode())
                                    .arg(title)));
    if (netWmName(*found) != title) {
        const QString what = describe(*found);
        *found = 0;
        QFAIL(qPrintable(QStringLiteral("the program mapped %1, not \"%2\"").arg(what, title)));
    }
}

// The program's mapped top-level windows that a window manager would manage: without one they are
// the root's children, under one they sit inside its frames; override-redirect windows (menus,
// tooltips) are not managed.
std::vector<xcb_window_t> TestXvfb::programWindows()
{
    std::vector<xcb_window_t> windows;
    collectProgramWindows(m_screen->root, 0, windows);
    return windows;
}

void TestXvfb::collectProgramWindows(xcb_window_t parent, int depth,
                                     std::vector<xcb_window_t> &windows)
{
    xcb_query_tree_reply_t *tree =
        xcb_query_tree_reply(m_xcb, xcb_query_tree(m_xcb, parent), nullptr);
    if (!tree)
        return;
    const xcb_window_t *children = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
        xcb_get_window_attributes_reply_t *attributes = xcb_get_window_attributes_reply(
            m_xcb, xcb_get_window_attributes(m_xcb, children[i]), nullptr);
        const bool managed = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE &&
                             !attributes->override_redirect;
        std::free(attributes);
        if (!managed)
            continue;
        if (isProgramWindow(children[i]))
            windows.push_back(children[i]);
        else if (depth < 3 && m_windowManager.state() == QProcess::Running)
            collectProgramWindows(children[i], depth + 1, windows);
    }
    std::free(tree);
}

bool TestXvfb::isProgramWindow(xcb_window_t window)
{
    const QByteArray pid = property(window, m_netWmPid);
    return m_life && pid.size() == 4 &&
           *reinterpret_cast<const quint32 *>(pid.constData()) == quint32(m_life->processId());
}

// The program's mapped window of exactly that _NET_WM_NAME; 0 for none.
xcb_window_t TestXvfb::windowTitled(const QString &title)
{
    for (xcb_window_t window : programWindows())
        if (netWmName(window) == title)
            return window;
    return 0;
}

xcb_atom_t TestXvfb::atom(const char *name)
{
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
        m_xcb, xcb_intern_atom(m_xcb, 0, static_cast<uint16_t>(qstrlen(name)), name), nullptr);
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return result;
}

// A whole property's bytes, of any type; empty where the window has none.
QByteArray TestXvfb::property(xcb_window_t window, xcb_atom_t name, xcb_atom_t *type, int *format)
{
    QByteArray value;
    xcb_get_property_reply_t *reply = xcb_get_property_reply(
        m_xcb, xcb_get_property(m_xcb, 0, window, name, XCB_GET_PROPERTY_TYPE_ANY, 0, 1 << 16),
        nullptr);
    if (reply) {
        value = QByteArray(static_cast<const char *>(xcb_get_property_value(reply)),
                           xcb_get_property_value_length(reply));
        if (type)
            *type = reply->type;
        if (format)
            *format = reply->format;
        std::free(reply);
    }
    return value;
}

// A window by its titles, for failure messages.
QString TestXvfb::describe(xcb_window_t window)
{
    const QByteArray wmName = property(window, XCB_ATOM_WM_NAME);
    return QStringLiteral("window 0x%1 titled \"%2\" (_NET_WM_NAME), WM_NAME bytes %3")
        .arg(window, 0, 16)
        .arg(netWmName(window), QString::fromLatin1(wmName.toHex(' ')));
}

// Where the window is on the screen: without a window manager, its client area.
QRect TestXvfb::windowRect(xcb_window_t window)
{
    QRect rect;
    xcb_get_geometry_reply_t *geometry =
        xcb_get_geometry_reply(m_xcb, xcb_get_geometry(m_xcb, window), nullptr);
    xcb_translate_coordinates_reply_t *origin = xcb_translate_coordinates_reply(
        m_xcb, xcb_translate_coordinates(m_xcb, window, m_screen->root, 0, 0), nullptr);
    if (geometry && origin)
        rect = QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
    std::free(geometry);
    std::free(origin);
    return rect;
}

// The top-level window that holds the keyboard focus.
xcb_window_t TestXvfb::focusedWindow()
{
    xcb_get_input_focus_reply_t *focus =
        xcb_get_input_focus_reply(m_xcb, xcb_get_input_focus(m_xcb), nullptr);
    xcb_window_t window = focus ? focus->focus : 0;
    std::free(focus);
    while (window > XCB_INPUT_FOCUS_POINTER_ROOT) {
        xcb_query_tree_reply_t *tree =
            xcb_query_tree_reply(m_xcb, xcb_query_tree(m_xcb, window), nullptr);
        const xcb_window_t parent = tree ? tree->parent : 0;
        std::free(tree);
        if (parent == m_screen->root || parent == 0 || isProgramWindow(window))
            break;
        window = parent;
    }
    return window;
}

QImage TestXvfb::screenshot()
{
    const int width = m_screen->width_in_pixels;
    const int height = m_screen->height_in_pixels;
    xcb_get_image_reply_t *image =
        xcb_get_image_reply(m_xcb,
                            xcb_get_image(m_xcb, XCB_IMAGE_FORMAT_Z_PIXMAP, m_screen->root, 0, 0,
                                          uint16_t(width), uint16_t(height), ~0u),
                            nullptr);
    m_lastShot = QImage();
    if (image && xcb_get_image_data_length(image) == qsizetype(width) * height * 4)
        m_lastShot = QImage(xcb_get_image_data(image), width, height, qsizetype(width) * 4,
                            QImage::Format_RGB32)
                         .copy();
    std::free(image);
    return m_lastShot;
}

// Finds the counter box, the one navy area of the window before any cell is filled, and derives
// the menu bar's height and the grid's corner from it and the window's position.
void TestXvfb::locate(Layout &layout)
{
    layout.window = windowRect(m_lifeWindow);
    QCOMPARE(layout.window.width(), ClientWidth);

    const auto navyBox = [&](const QImage &shot) {
        QRect box;
        const QRect band = QRect(layout.window.topLeft(), QSize(ClientWidth, 120)) & shot.rect();
        for (int y = band.top(); y <= band.bottom(); ++y)
            for (int x = band.left(); x <= band.right(); ++x)
                if (shot.pixel(x, y) == Navy)
                    box |= QRect(x, y, 1, 1);
        return box;
    };
    QTRY_VERIFY2_WITH_TIMEOUT(!(layout.counterFill = navyBox(screenshot())).isNull(),
                              "no navy counter box in the window", Timeout);

    // The fill sits inside the box's sunken frame, as thick on every side.
    const int frame = layout.counterFill.left() - layout.window.left() - CounterLeft;
    QVERIFY2(frame >= 0 && frame <= 2, qPrintable(QStringLiteral("counter box fill starts %1 px "
                                                                 "into the window")
                                                      .arg(frame + CounterLeft)));
    QCOMPARE(layout.counterFill.size(), QSize(CounterWidth - 2 * frame, CounterHeight - 2 * frame));
    const int toolStripTop = layout.counterFill.top() - frame - CounterTop;
    layout.menuBarHeight = toolStripTop - layout.window.top();
    QVERIFY2(layout.menuBarHeight > 10, "no menu bar above the tool strip");
    QCOMPARE(layout.window.height() - layout.menuBarHeight, ClientHeight);
    layout.grid = QPoint(layout.window.left(), toolStripTop + ToolStripHeight);
}

bool TestXvfb::startLifeAndLocate(Layout &layout)
{
    startLife();
    if (QTest::currentTestFailed())
        return false;
    locate(layout);
    return !QTest::currentTestFailed();
}

// The menu bar's items, left to right, as the columns their captions cover: the runs of dark
// text pixels along the bar, apart by more than a space.
std::vector<std::pair<int, int>> TestXvfb::menuBarItems(const QImage &shot, const Layout &layout)
{
    std::vector<std::pair<int, int>> items;
    const int gap = 9;
    for (int x = layout.window.left(); x <= layout.window.right(); ++x) {
        bool ink = false;
        for (int y = layout.window.top() + 2; y < layout.window.top() + layout.menuBarHeight - 2;
             ++y)
            ink = ink || qGray(shot.pixel(x, y)) < 64;
        if (!ink)
            continue;
        if (!items.empty() && x - items.back().second <= gap)
            items.back().second = x;
        else
            items.emplace_back(x, x);
    }
    return items;
}

// The horizontal centre of the last item on the menu bar, "Выход".
int TestXvfb::exitItemX(const QImage &shot, const Layout &layout)
{
    const std::vector<std::pair<int, int>> items = menuBarItems(shot, layout);
    if (items.size() != MenuBarItems) {
        qWarning("%zu items on the menu bar", items.size());
        return -1;
    }
    return (items.back().first + items.back().second) / 2;
}

void TestXvfb::windowPropertiesUnderAnyLocale_data()
{
    QTest::addColumn<QStringList>("locale");
    QTest::newRow("no locale set, as on a bare system") << QStringList();
    QTest::newRow("LC_ALL=C") << QStringList{QStringLiteral("LC_ALL=C")};
    QTest::newRow("LANG=C.UTF-8") << QStringList{QStringLiteral("LANG=C.UTF-8")};
}

// What window managers and task bars read: the title in the EWMH property and in the legacy
// one, the icon name, and WM_CLASS, which the desktop entry's StartupWMClass names.
void TestXvfb::windowPropertiesUnderAnyLocale()
{
    QFETCH(QStringList, locale);
    startLife(locale);
    if (QTest::currentTestFailed())
        return;

    xcb_atom_t type = XCB_ATOM_NONE;
    int format = 0;
    const QByteArray wmName = property(m_lifeWindow, XCB_ATOM_WM_NAME, &type, &format);
    QString error;
    const QString legacyTitle =
        decodeTextProperty(m_display.toLatin1(), type, format, wmName, &error);
    QVERIFY2(error.isEmpty(), qPrintable(QStringLiteral("WM_NAME: ") + error));
    QCOMPARE(legacyTitle, MainTitle);
    // What panels show for the window where they show no title: the application's name.
    const QByteArray wmIconName = property(m_lifeWindow, XCB_ATOM_WM_ICON_NAME, &type, &format);
    const QString iconName =
        decodeTextProperty(m_display.toLatin1(), type, format, wmIconName, &error);
    QVERIFY2(error.isEmpty(), qPrintable(QStringLiteral("WM_ICON_NAME: ") + error));
    QCOMPARE(iconName, QStringLiteral("Life"));

    const QList<QByteArray> wmClass = property(m_lifeWindow, XCB_ATOM_WM_CLASS).split('\0');
    QCOMPARE(wmClass, (QList<QByteArray>{"life", "Life", ""}));
    QFile entry(QStringLiteral(LIFE_DESKTOP_ENTRY));
    QVERIFY2(entry.open(QIODevice::ReadOnly), LIFE_DESKTOP_ENTRY);
    QByteArray startupClass;
    for (const QByteArray &line : entry.readAll().split('\n'))
        if (line.startsWith("StartupWMClass="))
            startupClass = line.mid(int(qstrlen("StartupWMClass=")));
    QCOMPARE(startupClass, wmClass.value(1));
}

void TestXvfb::blinkerTurnsOnF5()
{
    Layout layout;
    if (!startLifeAndLocate(layout))
        return;
    QVERIFY2(counterInk(m_lastShot, layout).isNull(), "the counter box is not empty at start");

    for (int row = 4; row <= 6; ++row) {
        const QPoint centre = layout.cell(5, row).center();
        // "type" takes all the words after it as text, so Return goes in a call of its own.
        QVERIFY(xdotool({QStringLiteral("mousemove"), QString::number(centre.x()),
                         QString::number(centre.y()), QStringLiteral("click"), QStringLiteral("1"),
                         QStringLiteral("type"), QStringLiteral("X")}));
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
    }
    QTRY_COMPARE_WITH_TIMEOUT(picture(screenshot(), layout, 4, 3, 3, 5),
                              QStringLiteral(".../.X./.X./.X./..."), Timeout);
    QVERIFY2(counterInk(m_lastShot, layout).isNull(), "the counter box changed before F5");

    QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("F5")}));
    QTRY_COMPARE_WITH_TIMEOUT(picture(screenshot(), layout, 4, 3, 3, 5),
                              QStringLiteral(".../.../XXX/.../..."), Timeout);
    // The counter reads "1", drawn light on navy at the box's left.
    QTRY_VERIFY2_WITH_TIMEOUT(!counterInk(screenshot(), layout).isNull(),
                              "the counter box shows no text after F5", Timeout);
    const QRect ink = counterInk(m_lastShot, layout);
    QVERIFY2(ink.right() < layout.counterFill.center().x(),
             "the counter's text is not aligned left");
    QVERIFY2(ink.width() < CounterWidth / 4, "the counter shows more than one digit");
}

void TestXvfb::exitAsksFirst_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("ends");
    QTest::addColumn<bool>("windowManager"); // openbox frames the windows
    QTest::newRow("Return chooses the default Yes") << QStringLiteral("Return") << true << false;
    QTest::newRow("Escape chooses No") << QStringLiteral("Escape") << false << false;
    QTest::newRow("Escape chooses No, under a window manager")
        << QStringLiteral("Escape") << false << true;
}

void TestXvfb::exitAsksFirst()
{
    QFETCH(QString, key);
    QFETCH(bool, ends);
    QFETCH(bool, windowManager);
    if (windowManager) {
        const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
        if (openbox.isEmpty())
            LIFE_MISSING_DEPENDENCY(
                "openbox is not installed (package openbox): no window manager to run under");
        startWindowManager(openbox);
        if (QTest::currentTestFailed())
            return;
    }
    Layout layout;
    if (!startLifeAndLocate(layout))
        return;
    const int x = exitItemX(m_lastShot, layout);
    QVERIFY2(x >= 0, "the menu bar does not show its six items");
    QVERIFY(xdotool({QStringLiteral("mousemove"), QString::number(x),
                     QString::number(layout.window.top() + layout.menuBarHeight / 2),
                     QStringLiteral("click"), QStringLiteral("1")}));

    xcb_window_t box = 0;
    waitForNewWindow(ConfirmTitle, {m_lifeWindow}, &box);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(m_life->state(), QProcess::Running);
    // Centred by its frame: the window manager's, or without one the client area.
    if (windowManager) {
        QTRY_VERIFY_WITH_TIMEOUT(!frameRect(box).isNull(), Timeout);
        QVERIFY2(frameRect(box).height() > windowRect(box).height(),
                 "the window manager drew no frame");
    }
    const auto framed = [&] { return windowManager ? frameRect(box) : windowRect(box); };
    const QPoint screenCentre(m_screen->width_in_pixels / 2, m_screen->height_in_pixels / 2);
    QTRY_VERIFY2_WITH_TIMEOUT(
        (framed().center() - screenCentre).manhattanLength() <= 2,
        qPrintable(QStringLiteral("the confirmation box's frame (%1, %2, %3 x %4) is not centred "
                                  "on the screen")
                       .arg(framed().x())
                       .arg(framed().y())
                       .arg(framed().width())
                       .arg(framed().height())),
        Timeout);
    // The main window owns the box: a window manager lists no task-bar entry of its own for it.
    const QByteArray owner = property(box, XCB_ATOM_WM_TRANSIENT_FOR);
    QCOMPARE(owner.size(), 4);
    QCOMPARE(*reinterpret_cast<const xcb_window_t *>(owner.constData()), m_lifeWindow);
    // The box takes the keyboard focus itself: the key goes to whatever window has it.
    QTRY_COMPARE_WITH_TIMEOUT(focusedWindow(), box, Timeout);
    QVERIFY(xdotool({QStringLiteral("key"), key}));

    if (ends) {
        QTRY_COMPARE_WITH_TIMEOUT(m_life->state(), QProcess::NotRunning, Timeout);
        QCOMPARE(m_life->exitStatus(), QProcess::NormalExit);
        QCOMPARE(m_life->exitCode(), 0);
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(windowTitled(ConfirmTitle), xcb_window_t(0), Timeout);
        QCOMPARE(m_life->state(), QProcess::Running);
        QCOMPARE(windowTitled(MainTitle), m_lifeWindow);
    }
}

void TestXvfb::closingTheWindowEndsAtOnce()
{
    Layout layout;
    if (!startLifeAndLocate(layout))
        return;

    // What a window manager does for the close box or Alt+F4: ask the client with
    // WM_DELETE_WINDOW, which it must have listed in WM_PROTOCOLS.
    const xcb_atom_t protocols = atom("WM_PROTOCOLS");
    const xcb_atom_t deleteWindow = atom("WM_DELETE_WINDOW");
    const QByteArray listed = property(m_lifeWindow, protocols);
    const auto *atoms = reinterpret_cast<const xcb_atom_t *>(listed.constData());
    QVERIFY2(std::find(atoms, atoms + listed.size() / 4, deleteWindow) != atoms + listed.size() / 4,
             "the main window does not accept WM_DELETE_WINDOW");

    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = m_lifeWindow;
    event.type = protocols;
    event.data.data32[0] = deleteWindow;
    event.data.data32[1] = XCB_CURRENT_TIME;
    xcb_generic_error_t *error = xcb_request_check(
        m_xcb, xcb_send_event_checked(m_xcb, 0, m_lifeWindow, XCB_EVENT_MASK_NO_EVENT,
                                      reinterpret_cast<const char *>(&event)));
    const bool sent = !error;
    std::free(error);
    QVERIFY2(sent, "the X server refused the close request");

    QTRY_COMPARE_WITH_TIMEOUT(m_life->state(), QProcess::NotRunning, Timeout);
    QCOMPARE(m_life->exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_life->exitCode(), 0);
}

// F10 lights the first item of the menu bar, "Параметры", and no other part of the bar; Escape
// leaves the bar, and the window looks as it did before, the board's current cell framed.
void TestXvfb::menuBarFromTheKeyboard()
{
    Layout layout;
    if (!startLifeAndLocate(layout))
        return;
    QTRY_COMPARE_WITH_TIMEOUT(focusedWindow(), m_lifeWindow, Timeout);
    // The window as the grid draws it with the focus: its current cell, the first, framed in
    // dots rather than filled. The first picture with the counter box may come before the grid
    // has the focus, and Escape gives the focus back to the grid.
    const auto focusedLook = [&] {
        const QImage shot = screenshot();
        const QRect cell = layout.cell(1, 1);
        int dots = 0;
        for (int x = cell.left(); x <= cell.right(); ++x)
            dots += qGray(shot.pixel(x, cell.top())) < 64;
        return dots >= CellSize / 3 && qGray(shot.pixel(cell.center())) > 192;
    };
    QTRY_VERIFY2_WITH_TIMEOUT(focusedLook(), "the grid's current cell is not drawn focused",
                              Timeout);
    const QImage before = m_lastShot.copy(layout.window);
    const std::vector<std::pair<int, int>> items = menuBarItems(m_lastShot, layout);
    QCOMPARE(items.size(), size_t(MenuBarItems));

    // The pixels of `area` (in window coordinates) that differ from the window before, and their
    // bounding box.
    const auto changed = [&](const QRect &area, QRect *box = nullptr) {
        const QImage now = screenshot().copy(area.translated(layout.window.topLeft()));
        int pixels = 0;
        for (int y = 0; y < now.height(); ++y)
            for (int x = 0; x < now.width(); ++x)
                if (now.pixel(x, y) != before.pixel(area.left() + x, area.top() + y)) {
                    if (box)
                        *box |= QRect(area.left() + x, area.top() + y, 1, 1);
                    ++pixels;
                }
        return pixels;
    };
    const QRect bar(0, 0, ClientWidth, layout.menuBarHeight);

    QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("F10")}));
    // The grid changes too: without the focus it shows its current cell filled.
    QTRY_VERIFY2_WITH_TIMEOUT(changed(bar) > 0, "F10 lit nothing on the menu bar", Timeout);
    QRect lit;
    const int litPixels = changed(bar, &lit);
    const int firstLeft = items[0].first - layout.window.left();
    const int firstWidth = items[0].second - items[0].first + 1;
    const int secondLeft = items[1].first - layout.window.left();
    QVERIFY2(lit.left() <= firstLeft && lit.right() < secondLeft && lit.width() >= firstWidth,
             qPrintable(QStringLiteral("lit %1..%2 on the bar, the first item's caption %3..%4, "
                                       "the second's from %5")
                            .arg(lit.left())
                            .arg(lit.right())
                            .arg(firstLeft)
                            .arg(firstLeft + firstWidth - 1)
                            .arg(secondLeft)));
    // A fill behind the caption, not a faint outline.
    QVERIFY2(litPixels >= lit.width() * lit.height() / 2,
             qPrintable(QStringLiteral("%1 pixels changed in %2 x %3")
                            .arg(litPixels)
                            .arg(lit.width())
                            .arg(lit.height())));

    QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
    QTRY_COMPARE_WITH_TIMEOUT(changed(QRect(QPoint(), layout.window.size())), 0, Timeout);
    QCOMPARE(m_life->state(), QProcess::Running);
}

void TestXvfb::cellEditorKeepsItsTextThroughTheMenuBar_data()
{
    QTest::addColumn<QString>("enter"); // the key that enters the menu bar's keyboard mode
    QTest::newRow("F10") << QStringLiteral("F10");
    QTest::newRow("a lone Alt") << QStringLiteral("Alt_L");
}

// Typed through the X server: a, the menu bar's keyboard mode, Escape, b, Enter in the current
// cell, then a and b in the cell to its right: both cells read "ab", so they look the same.
void TestXvfb::cellEditorKeepsItsTextThroughTheMenuBar()
{
    QFETCH(QString, enter);
    Layout layout;
    if (!startLifeAndLocate(layout))
        return;
    QTRY_COMPARE_WITH_TIMEOUT(focusedWindow(), m_lifeWindow, Timeout);
    QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("a"), enter, QStringLiteral("Escape"),
                     QStringLiteral("b"), QStringLiteral("Return"), QStringLiteral("Right"),
                     QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("Return"),
                     QStringLiteral("Right")}));
    // The second cell has its text once the third is current.
    const auto sameText = [&] {
        const QImage shot = screenshot();
        return count(shot, layout.cell(2, 1), nearNavy) >= 4 &&
               shot.copy(layout.cell(1, 1)) == shot.copy(layout.cell(2, 1));
    };
    QTRY_VERIFY2_WITH_TIMEOUT(sameText(), "the first cell does not read as the second, \"ab\"",
                              Timeout);
    QCOMPARE(m_life->state(), QProcess::Running);
}

QTEST_GUILESS_MAIN(TestXvfb)
#include "tst_xvfb.moc"
