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
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <thread>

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

private:
    bool search(xcb_window_t window, qint64 pid, int depth)
    {
        xcb_get_property_reply_t* p = xcb_get_property_reply(
            conn_, xcb_get_property(conn_, 0, window, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 0, 1), nullptr);
        bool found = p && xcb_get_property_value_length(p) == 4
                     && *static_cast<const quint32*>(xcb_get_property_value(p)) == quint32(pid);
        std::free(p);
        if (found || depth > 2)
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

// How long after F2 went down a fresh program's first recording took its first picture
// (the clock the first frame shows); nothing, with the reason, when that was not measured.
inline std::optional<double> pressToFirstPicture(const QString& binary, int fps, ScreenClient& display, QString& why)
{
    QTemporaryDir folder;
    const QString program = folder.filePath(QStringLiteral("tamberly"));
    if (!QFile::copy(binary, program)) {
        why = QStringLiteral("no program at %1").arg(binary);
        return std::nullopt;
    }
    {
        Settings settings(folder.filePath(QStringLiteral("gifpz.ini")));
        settings.write(QString::fromUtf8(kSectionRecording), QString::fromUtf8(kKeyFramesPerSecond),
                       QString::number(fps));
    }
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

} // namespace record_bench
