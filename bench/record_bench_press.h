// SPDX-License-Identifier: GPL-3.0-or-later
// record_bench's press: a fresh copy of the program started, F2 typed through XTEST
// while a clock child writes the time into the screen, and the time its first stored
// frame shows.
#pragma once

#include "core/settings.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <cctype>
#include <chrono>
#include <functional>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <thread>
#include <vector>

namespace record_bench {

inline qint64 steadyMs()
{
    using namespace std::chrono;
    return qint64(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// The time written into the screen: 40 bits of the steady clock's milliseconds as black
// and white 16 × 16 blocks along the top, twice (two rows), which survive JPEG.
inline constexpr int kClockBits = 40;
inline constexpr int kClockBlock = 16;

inline void paintClock(QPainter& p, qint64 ms)
{
    for (int row = 0; row < 2; ++row)
        for (int bit = 0; bit < kClockBits; ++bit)
            p.fillRect(bit * kClockBlock, row * kClockBlock, kClockBlock, kClockBlock,
                       (ms >> bit) & 1 ? Qt::white : Qt::black);
}

// The time a picture shows; nothing when its two rows disagree (no clock there, or one
// caught half painted).
inline std::optional<qint64> readClock(const QImage& picture)
{
    if (picture.width() < kClockBits * kClockBlock || picture.height() < 2 * kClockBlock)
        return std::nullopt;
    qint64 rows[2] = {0, 0};
    for (int row = 0; row < 2; ++row)
        for (int bit = 0; bit < kClockBits; ++bit) {
            const QRgb c = picture.pixel(bit * kClockBlock + kClockBlock / 2, row * kClockBlock + kClockBlock / 2);
            if (qGray(c) > 128)
                rows[row] |= qint64(1) << bit;
        }
    if (rows[0] != rows[1])
        return std::nullopt;
    return rows[0];
}

// The clock child's window: the steady clock repainted as often as the event loop
// allows, over the whole area, above every other window.
class Clock final : public QWidget {
public:
    explicit Clock(QSize size) : QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    {
        setGeometry(QRect(QPoint(0, 0), size));
        setAttribute(Qt::WA_OpaquePaintEvent);
        auto* timer = new QTimer(this);
        timer->setTimerType(Qt::PreciseTimer);
        connect(timer, &QTimer::timeout, this, [this] { repaint(0, 0, kClockBits * kClockBlock, 2 * kClockBlock); });
        timer->start(1);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter p(this);
        if (event->rect().height() > 2 * kClockBlock)
            p.fillRect(rect(), QColor(60, 70, 90));
        paintClock(p, steadyMs());
    }
};

// A connection of the bench's own to the X server: F2 typed through XTEST, and the
// windows of a process found.
class ScreenClient {
public:
    ScreenClient() : conn_(xcb_connect(nullptr, nullptr))
    {
        if (xcb_connection_has_error(conn_))
            return;
        root_ = xcb_setup_roots_iterator(xcb_get_setup(conn_)).data->root;
        xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(conn_);
        if (xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, 0xffbf /* XK_F2 */)) {
            f2_ = codes[0];
            std::free(codes);
        }
        xcb_key_symbols_free(symbols);
    }
    ~ScreenClient() { xcb_disconnect(conn_); }
    bool usable() const { return !xcb_connection_has_error(conn_) && f2_ != 0; }

    // F2 down and up; returns once the server has them.
    void typeF2()
    {
        xcb_test_fake_input(conn_, XCB_KEY_PRESS, f2_, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(conn_, XCB_KEY_RELEASE, f2_, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        std::free(xcb_get_input_focus_reply(conn_, xcb_get_input_focus(conn_), nullptr));
    }

    // Whether process `pid` has a top-level window (its _NET_WM_PID) yet.
    bool hasWindowOf(qint64 pid) { return search(root_, pid, 0); }

    // The windows of process `pid` that show on the screen, each as the rectangle of
    // its outermost frame.
    std::vector<QRect> shownWindowsOf(qint64 pid)
    {
        std::vector<QRect> out;
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(conn_, xcb_query_tree(conn_, root_), nullptr);
        if (!tree)
            return out;
        const xcb_window_t* frames = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
            xcb_get_window_attributes_reply_t* a =
                xcb_get_window_attributes_reply(conn_, xcb_get_window_attributes(conn_, frames[i]), nullptr);
            const bool viewable = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
            std::free(a);
            if (!viewable || !search(frames[i], pid, 0))
                continue;
            xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(conn_, xcb_get_geometry(conn_, frames[i]), nullptr);
            if (g)
                out.push_back(QRect(g->x, g->y, g->width + 2 * g->border_width, g->height + 2 * g->border_width));
            std::free(g);
        }
        std::free(tree);
        return out;
    }

    // Whether a tray (a _NET_SYSTEM_TRAY_S0 owner) runs on the screen.
    bool hasTray()
    {
        xcb_get_selection_owner_reply_t* r =
            xcb_get_selection_owner_reply(conn_, xcb_get_selection_owner(conn_, atom("_NET_SYSTEM_TRAY_S0")), nullptr);
        const bool owned = r && r->owner != XCB_WINDOW_NONE;
        std::free(r);
        return owned;
    }

    // A red desktop window under every other window (the server paints it), or none.
    void showRedDesktop(QSize size)
    {
        if (desktop_ != XCB_WINDOW_NONE)
            return;
        desktop_ = xcb_generate_id(conn_);
        const uint32_t values[] = {0xff0000};
        xcb_create_window(conn_, XCB_COPY_FROM_PARENT, desktop_, root_, 0, 0, uint16_t(size.width()),
                          uint16_t(size.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                          XCB_CW_BACK_PIXEL, values);
        const xcb_atom_t type = atom("_NET_WM_WINDOW_TYPE_DESKTOP");
        xcb_change_property(conn_, XCB_PROP_MODE_REPLACE, desktop_, atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 1,
                            &type);
        xcb_map_window(conn_, desktop_);
        std::free(xcb_get_input_focus_reply(conn_, xcb_get_input_focus(conn_), nullptr));
    }
    void removeRedDesktop()
    {
        if (desktop_ == XCB_WINDOW_NONE)
            return;
        xcb_destroy_window(conn_, desktop_);
        desktop_ = XCB_WINDOW_NONE;
        std::free(xcb_get_input_focus_reply(conn_, xcb_get_input_focus(conn_), nullptr));
    }

private:
    bool search(xcb_window_t window, qint64 pid, int depth)
    {
        xcb_get_property_reply_t* p = xcb_get_property_reply(
            conn_, xcb_get_property(conn_, 0, window, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 0, 1), nullptr);
        // Another program's window (a tray holding the program's icon, say) is not the program's.
        const bool named = p && xcb_get_property_value_length(p) == 4;
        bool found = named && *static_cast<const quint32*>(xcb_get_property_value(p)) == quint32(pid);
        std::free(p);
        if (named || depth > 2)
            return found;
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(conn_, xcb_query_tree(conn_, window), nullptr);
        if (!tree)
            return false;
        const xcb_window_t* children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree) && !found; ++i)
            found = search(children[i], pid, depth + 1);
        std::free(tree);
        return found;
    }
    xcb_atom_t atom(const char* name)
    {
        xcb_intern_atom_reply_t* r =
            xcb_intern_atom_reply(conn_, xcb_intern_atom(conn_, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(r);
        return a;
    }

    xcb_connection_t* conn_;
    xcb_window_t root_ = 0;
    xcb_keycode_t f2_ = 0;
    xcb_window_t desktop_ = XCB_WINDOW_NONE;
};

// A child of this bench in one of its window modes, started and shown.
inline bool startChild(QProcess& child, const char* mode, QSize size)
{
    child.start(QCoreApplication::applicationFilePath(),
                {QString::fromLatin1(mode), QStringLiteral("%1x%2").arg(size.width()).arg(size.height())});
    if (!child.waitForStarted())
        return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    return child.state() == QProcess::Running;
}

// A copy of the program in `folder` with settings of its own that record `fps` frames a
// second, as a fresh program started there finds them; "" with the reason when it could
// not be copied.
inline QString freshProgram(const QString& binary, int fps, const QTemporaryDir& folder, QString& why)
{
    const QString program = folder.filePath(QStringLiteral("tamberly"));
    if (!QFile::copy(binary, program)) {
        why = QStringLiteral("no program at %1").arg(binary);
        return {};
    }
    Settings settings(folder.filePath(QStringLiteral("gifpz.ini")));
    settings.write(QString::fromUtf8(kSectionRecording), QString::fromUtf8(kKeyFramesPerSecond), QString::number(fps));
    return program;
}

// How long after F2 went down a fresh program's first recording took its first picture
// (the clock the first frame shows); nothing, with the reason, when that was not measured.
inline std::optional<double> pressToFirstPicture(const QString& binary, int fps, ScreenClient& display, QString& why)
{
    QTemporaryDir folder;
    const QString program = freshProgram(binary, fps, folder, why);
    if (program.isEmpty())
        return std::nullopt;
    QProcess tamberly;
    tamberly.setWorkingDirectory(folder.path());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    tamberly.setProcessEnvironment(env);
    tamberly.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    tamberly.setStandardOutputFile(QProcess::nullDevice());
    tamberly.start(program, {});
    const auto end = [&] {
        tamberly.terminate();
        if (!tamberly.waitForFinished(5000)) {
            tamberly.kill();
            tamberly.waitForFinished(5000);
        }
    };
    QElapsedTimer waiting;
    waiting.start();
    while (tamberly.state() != QProcess::NotRunning && !display.hasWindowOf(tamberly.processId())
           && waiting.elapsed() < 20000)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (tamberly.state() == QProcess::NotRunning || waiting.elapsed() >= 20000) {
        why = QStringLiteral("the program showed no window");
        end();
        return std::nullopt;
    }
    // Started as a user starts it: the window up, then the key a moment later.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const qint64 pressed = steadyMs();
    display.typeF2();
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    display.typeF2();
    // The frames are stored once the file stops growing.
    QFile store(folder.filePath(QStringLiteral("LSzsj.lz")));
    qint64 size = -1;
    for (int i = 0; i < 40; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        const qint64 now = QFileInfo(store).size();
        if (now > 0 && now == size)
            break;
        size = now;
    }
    QByteArray bytes;
    if (store.open(QIODevice::ReadOnly))
        bytes = store.readAll();
    end();
    const qsizetype first = bytes.indexOf("#!%^&$!*");
    if (first <= 0) {
        why = QStringLiteral("the program stored no frame");
        return std::nullopt;
    }
    const QImage picture = QImage::fromData(bytes.left(first)).convertToFormat(QImage::Format_RGB32);
    const std::optional<qint64> shown = readClock(picture);
    if (!shown) {
        why = QStringLiteral("no clock in the first frame (%1x%2)").arg(picture.width()).arg(picture.height());
        return std::nullopt;
    }
    return double(*shown - pressed);
}

// One recording through the real program, as a user makes it: a fresh copy started
// with 每秒帧数 `fps` (and otherwise the defaults: 全屏, 录制时最小化), F2 typed, `seconds`
// waited, F2 typed again. What it shows: the figures the program logs at the stop (its
// pictures a second), the frames it stored, its first frame and where its windows were
// before the press.
struct ProgramRecording {
    std::vector<QRect> windows; // before the press
    QImage first;               // the first frame stored
    int frames = 0;             // frames stored
    int pictures = 0;           // pictures taken, as the program counts them
    double picturesPerSecond = 0;
    qint64 firstPictureMs = -1; // after the press reached the program, as it counts
};

inline std::optional<ProgramRecording> recordThroughProgram(const QString& binary, int fps, double seconds,
                                                            ScreenClient& display, QString& why)
{
    QTemporaryDir folder;
    const QString program = freshProgram(binary, fps, folder, why);
    if (program.isEmpty())
        return std::nullopt;
    QProcess tamberly;
    tamberly.setWorkingDirectory(folder.path());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("tamberly.recording.figures.debug=true"));
    tamberly.setProcessEnvironment(env);
    const QString log = folder.filePath(QStringLiteral("log.txt"));
    tamberly.setStandardErrorFile(log);
    tamberly.setStandardOutputFile(QProcess::nullDevice());
    tamberly.start(program, {});
    const auto end = [&] {
        tamberly.terminate();
        if (!tamberly.waitForFinished(5000)) {
            tamberly.kill();
            tamberly.waitForFinished(5000);
        }
    };
    const auto waitFor = [&](const std::function<bool()>& condition, int ms) {
        QElapsedTimer t;
        t.start();
        while (!condition()) {
            if (t.elapsed() > ms || tamberly.state() == QProcess::NotRunning)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    };
    ProgramRecording out;
    // The main window and both panels, placed and still.
    std::vector<QRect> last;
    if (!waitFor(
            [&] {
                const std::vector<QRect> now = display.shownWindowsOf(tamberly.processId());
                const bool settled = now.size() >= 3 && now == last;
                last = now;
                if (!settled)
                    std::this_thread::sleep_for(std::chrono::milliseconds(300));
                return settled;
            },
            30000)) {
        why = QStringLiteral("the program showed no window");
        end();
        return std::nullopt;
    }
    out.windows = last;
    display.typeF2();
    if (!waitFor([&] { return display.shownWindowsOf(tamberly.processId()).empty(); }, 5000)) {
        why = QStringLiteral("the program's windows did not leave the screen");
        end();
        return std::nullopt;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(int(seconds * 1000)));
    display.typeF2();
    QByteArray figures;
    const bool logged = waitFor(
        [&] {
            QFile f(log);
            figures = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
            return figures.contains("recording: ");
        },
        60000);
    // The windows come back once every frame is stored.
    waitFor([&] { return display.shownWindowsOf(tamberly.processId()).size() >= out.windows.size(); }, 30000);
    QFile store(folder.filePath(QStringLiteral("LSzsj.lz")));
    const QByteArray bytes = store.open(QIODevice::ReadOnly) ? store.readAll() : QByteArray();
    end();
    if (!logged) {
        why = QStringLiteral("the program logged no figures");
        return std::nullopt;
    }
    const QByteArray separator("#!%^&$!*");
    out.frames = int(bytes.count(separator));
    if (out.frames > 0)
        out.first = QImage::fromData(bytes.left(bytes.indexOf(separator))).convertToFormat(QImage::Format_RGB32);
    // "recording: first picture F ms after the start; P pictures taken in T ticks over S ms (R a second); ..."
    const QByteArray line = figures.mid(figures.indexOf("recording: "));
    const auto number = [&](const char* before) {
        const qsizetype at = line.indexOf(before);
        if (at < 0)
            return -1.0;
        qsizetype from = at + qsizetype(std::strlen(before)), to = from;
        while (to < line.size() && (std::isdigit(uchar(line[to])) || line[to] == '.'))
            ++to;
        return line.mid(from, to - from).toDouble();
    };
    out.firstPictureMs = qint64(number("first picture "));
    const qsizetype taken = line.indexOf(" pictures taken");
    qsizetype from = line.lastIndexOf(' ', taken - 1) + 1;
    out.pictures = taken > 0 ? line.mid(from, taken - from).toInt() : -1;
    out.picturesPerSecond = number("(");
    if (out.pictures <= 0 || out.picturesPerSecond <= 0 || out.frames == 0 || out.first.isNull()) {
        why = QStringLiteral("no pictures or frames: %1").arg(QString::fromUtf8(line.left(200)).trimmed());
        return std::nullopt;
    }
    if (out.frames > out.pictures) {
        why = QStringLiteral("%1 frames stored but only %2 pictures counted").arg(out.frames).arg(out.pictures);
        return std::nullopt;
    }
    return out;
}

// Pixels of `picture` inside the rectangles that are not the red desktop's.
inline int pixelsNotRed(const QImage& picture, const std::vector<QRect>& places)
{
    int n = 0;
    for (const QRect& place : places) {
        const QRect r = place & picture.rect();
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) {
                const QRgb p = picture.pixel(x, y);
                n += qRed(p) > 200 && qGreen(p) < 60 && qBlue(p) < 60 ? 0 : 1;
            }
    }
    return n;
}

} // namespace record_bench
