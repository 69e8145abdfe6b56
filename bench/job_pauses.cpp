// SPDX-License-Identifier: GPL-3.0-or-later
// How long the window stops answering while long work runs.
//
//   job_pauses [--only NAME[,NAME...]] [--dir DIR] [--frames N] [--store-mb M] [--rows R]
//              [--flakes F] [--size WxH]
//
// Runs each case on the real main window (offscreen unless QT_QPA_PLATFORM says otherwise)
// while a 1 ms timer pings the window's event loop: the longest gap between two pings is the
// longest the window would not have answered. Prints per case how long its start took (a
// job's hand-over, or the whole of a command that runs on the window's thread), how long it
// ran until over, the longest pause and the number of pings. Goal: no pause over 100 ms.
// Exits 1 when a case could not be measured (its input could not be made, its work did not
// start or end, its result is wrong, or the timer hardly ran), 2 when a pause was over 100 ms.
//
// Each case goes the way a user's click goes: the menu item, with its file dialog answered
// by the bench (the window's own Yes/No questions answered Yes), or the button of the window
// the item opens. 文件/保存动画's dialog is modal: it is made as the item makes it, and its
// format button and 保存钮 clicked.
//
// The cases (the table kCases below; a job kind is one more row: its name, what it runs, how
// its input is made, how it starts, when it is over and how its result is checked):
//   crop        剪裁所有帧 over N (default 200) 1920x1080 JPEG frames of varied content, cut to 1280x720
//   delete      删除帧 of every other frame and the last tenth of an M MiB store (default 3072) of
//               1920x1080 BMP frames, the current row among them, until the store's worker has
//               given the space back; the command itself shows the next frame (read from the
//               store, perhaps from the disk)
//   clear       全部删除 of that store, filled to M MiB again, until the space is back
//   delays      延迟框 typed with R (default 100,000) rows selected in the frame panel
//   board-size  画板宽框 and then 画板高框 of the properties panel typed 20000 key by key,
//               until the board has taken the size the last key gives
//   gif, avi, swf, exe
//               文件/保存动画 of the N JPEG frames in each format ("保存成功", the file's start)
//   draft-save  文件/保存草稿 of the N JPEG frames; draft-open 文件/打开草稿 of that draft
//   gif-open    文件/打开GIF动画 of the GIF the gif case wrote (N 1920x1080 frames)
//   gif-split   文件/分解GIF动画 of that GIF: chosen (shown in the box) first, then 开始分解
//               measured, the box playing the GIF meanwhile
//   pictures    帧操作/保存所有帧 of the N JPEG frames as PNG files
//   pictures-in 帧操作/添加图片 of 30 PNG pictures of 4000x3000 of varied content, chosen in the
//               program's file chooser (all rows at once), fitted to the 1920x1080 board
//   snow        特效/雪花效果, F (default 100,000) flakes on one path, 10 frames of 1920x1080
//   typing      特效/打字效果, a frame of 1920x1080 per letter
//   colours     特效/变色文字 in 30 colours, a frame of 1920x1080 each
//   motion      特效/动态显示图片 of a 7000x7000 JPEG (decoded in the job), 10 frames of 1920x1080
// draft-open, gif-open and gif-split run the case that writes their file first when it has
// not run. Not measured: 工具/一键转移至PS, which pastes every frame into a running editor
// found by its window: it needs an X server, a clipboard owner and such an editor window
// answering Ctrl+V, and a stand-in would measure the stand-in rather than the transfer.
// Frames and boards are WxH (default 1920x1080; "1920x1080" above stands for it).
// DIR (default: the temporary folder) holds the program folder, and so the store, and the
// files the cases write: put it on the disk to measure.
#include "app/app_state.h"
#include "app/frame_panel.h"
#include "app/main_window.h"
#include "board/frame_crop.h"
#include "board/frame_display.h"
#include "board/render.h"
#include "codec/picture.h"
#include "core/core_state.h"
#include "core/frame_commands.h"
#include "core/frame_list_view.h"
#include "core/frame_marks.h"
#include "board/board_size_asks.h"
#include "board/properties.h"
#include "core/file_helpers.h"
#include "effects/colour_text_effect_dialog.h"
#include "effects/picture_motion_effect_dialog.h"
#include "effects/placement.h"
#include "effects/snow_effect_dialog.h"
#include "effects/typing_effect_dialog.h"
#include "export/decompose_gif_dialog.h"
#include "export/gif_preview.h"
#include "export/save_animation.h"
#include "export/save_animation_dialog.h"
#include "dialogs/file_chooser.h"

#include "bench_window.h"

#include <QAction>
#include <QApplication>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QThread>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <future>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr double kGoalMs = 100;

// The frames' and the boards' size (--size).
QSize gSize(1920, 1080);

struct Bench {
    Bench(AppState& s, MainWindow& w, PrintingPrompts& p, AnsweringFileDialogs& f, QString d)
        : state(s), window(w), prompts(p), files(f), dir(std::move(d))
    {
    }
    AppState& state;
    MainWindow& window;
    PrintingPrompts& prompts;
    AnsweringFileDialogs& files;
    QString dir; // for the files a case writes
    int frames = 200;
    qint64 storeMb = 3072;
    int rows = 100000;
    int flakes = 100000;
    // What a case keeps between its steps.
    int expectedCount = 0;
    qint64 diskBefore = 0;
    qint64 bytesFreed = 0;
    std::optional<JobResult> result;
    QString output;                                  // the file a case writes or reads
    QSet<QString> made;                              // files a case wrote and checked
    std::unique_ptr<SaveAnimationDialog> saveDialog; // made as 文件/保存动画 makes it
    QPointer<QWidget> dialog;                        // a modeless window a case opened

    CoreState& core() { return state.core; }
    FrameStore& store() { return state.core.frameStore; }
    FrameListView& view() { return window.frameView(); }
    QTreeWidget& list() { return *window.framePanel()->frameList(); }
};

struct Case {
    const char* name;
    const char* runs;                       // what it runs, as printed
    std::function<QString(Bench&)> prepare; // empty when the input is ready, else why not
    std::function<bool(Bench&)> start;      // from the event loop; false when nothing started
    std::function<bool(Bench&)> over;       // asked from the event loop until true
    std::function<QString(Bench&)> check;   // empty when the result is right, else what is wrong
};

qint64 diskBytes(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? qint64(st.st_blocks) * 512 : -1;
}

void syncFile(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Frame i of a clip whose look changes every 50 frames, so that no single kind of picture
// decides the figures.
QImage makeFrame(int i)
{
    QImage image(gSize, QImage::Format_RGB32);
    QRandomGenerator random(quint32(i * 7919 + 1));
    switch ((i / 50) % 3) {
    case 0:
        for (int y = 0; y < gSize.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < gSize.width(); ++x)
                line[x] = qRgb((x + i) & 255, (y * 2) & 255, (x + y + 3 * i) & 255);
        }
        break;
    case 1:
        image.fill(qRgb(40, 90, 160));
        for (qint64 n = 0; n < qint64(gSize.width()) * gSize.height() / 10; ++n)
            image.setPixel(int(random.bounded(gSize.width())), int(random.bounded(gSize.height())),
                           random.generate() | 0xFF000000u);
        break;
    default: {
        image.fill(qRgb(200, 210, 190));
        QPainter p(&image);
        for (int s = 0; s < 40; ++s) {
            p.setBrush(QColor::fromRgb(random.generate()));
            p.drawEllipse((s * 97 + i * 5) % gSize.width(), (s * 53 + i * 3) % gSize.height(), 120, 90);
        }
        break;
    }
    }
    return image;
}

// No frames, no rows, every byte given back.
void emptyStore(Bench& b)
{
    b.store().clearFrameStore();
    b.view().removeAllRows();
    b.store().reclaimSpace();
}

QString jpegFrames(Bench& b, int count)
{
    static std::vector<QByteArray> made;
    while (int(made.size()) < count)
        made.push_back(encodeJpeg(makeFrame(int(made.size()))));
    emptyStore(b);
    // The board the frames' size, as after recording them: the GIF save takes the board's.
    setBoardSize(b.state.board.canvases, gSize.width(), gSize.height());
    for (int i = 0; i < count; ++i)
        if (!b.store().addFrame(made[size_t(i)], 0, false, 100))
            return QStringLiteral("frame %1 could not be stored").arg(i + 1);
    refreshFrameMarks(b.store(), b.view(), true);
    return {};
}

// BMP frames added until the store holds `megabytes` MiB, on the disk as a long recording's are.
QString bmpStore(Bench& b, qint64 megabytes)
{
    const QByteArray hd = encodeBmp(makeFrame(0));
    for (int i = b.store().count(); *b.store().fileLength() < (megabytes << 20); ++i) {
        QByteArray p = hd;
        p[100] = char(i);
        p[101] = char(i >> 8);
        if (!b.store().addFrame(p, 0, false, 100))
            return QStringLiteral("the store could not be written (disk full?)");
    }
    syncFile(b.store().path());
    refreshFrameMarks(b.store(), b.view(), true);
    return {};
}

// No job runs, and the frame a job ended by showing is in place on the board.
bool jobOver(Bench& b)
{
    return !b.core().jobs.busy() && !frameShowingPending(b.state.board.canvases);
}

// Lets the event loop run until no job runs (an hour at most).
bool waitForJobs(Bench& b)
{
    QElapsedTimer clock;
    clock.start();
    while (b.core().jobs.busy() && clock.elapsed() < 3600 * 1000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    }
    return !b.core().jobs.busy();
}

// A menu item whose file dialog is answered with `name` in the bench's folder.
bool startMenu(Bench& b, const char* item, const QString& name)
{
    b.output = QDir(b.dir).filePath(name);
    b.files.answers = {b.output};
    QAction* action = b.window.menus().action(QString::fromUtf8(item));
    if (!action)
        return false;
    action->trigger();
    return b.core().jobs.busy();
}

// 文件/保存动画: the program opens the dialog modal, so it is made here as the menu item
// makes it, the format chosen and 保存钮 clicked; the file dialog gets `name`.
bool startSave(Bench& b, AnimationFormat format, const QString& name)
{
    b.output = QDir(b.dir).filePath(name);
    QFile::remove(b.output);
    b.files.answers = {b.output};
    b.saveDialog = std::make_unique<SaveAnimationDialog>(b.window.exportHost());
    b.saveDialog->formatButton(format)->click();
    b.saveDialog->saveButton()->click();
    return b.core().jobs.busy();
}

QString checkSave(Bench& b, const char* magic)
{
    b.saveDialog.reset();
    if (b.prompts.texts != QStringList{QStringLiteral("保存成功")})
        return QStringLiteral("not told \"保存成功\" alone");
    QFile file(b.output);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("no file");
    if (!file.read(16).contains(magic))
        return QStringLiteral("the file does not start as it should");
    // Every frame differs from the one before: each takes some bytes.
    if (file.size() < qint64(b.frames) * 1000)
        return QStringLiteral("the file is too short for its frames");
    b.made.insert(b.output);
    return {};
}

// The frames a draft or a GIF put in place: as many as were saved, with their rows.
QString checkFramesIn(Bench& b, QSize size, const QStringList& told = {})
{
    if (b.prompts.texts != told)
        return QStringLiteral("told %1").arg(b.prompts.texts.join(QLatin1Char('|')));
    if (b.store().count() != b.frames || b.list().topLevelItemCount() != b.frames)
        return QStringLiteral("%1 frames, %2 rows, %3 expected")
            .arg(b.store().count())
            .arg(b.list().topLevelItemCount())
            .arg(b.frames);
    const QSize first = pictureSize(b.store().readFramePicture(1).value_or(QByteArray()));
    if (!first.isValid() || (size.isValid() && first != size))
        return QStringLiteral("frame 1 is no picture of its size (%1x%2)").arg(first.width()).arg(first.height());
    return {};
}

// Effects draw on a board of the frames' size and add their frames after none.
QString effectInput(Bench& b)
{
    emptyStore(b);
    setBoardSize(b.state.board.canvases, gSize.width(), gSize.height());
    if (b.state.board.canvases.mainBoard.size() != gSize)
        return QStringLiteral("the board is not %1x%2").arg(gSize.width()).arg(gSize.height());
    return {};
}

// The effect's window as its menu item opens it.
template <typename Dialog>
Dialog* openEffect(Bench& b, const char* item)
{
    QAction* action = b.window.menus().action(QString::fromUtf8(item));
    if (!action)
        return nullptr;
    action->trigger();
    Dialog* dialog = nullptr;
    for (Dialog* d : b.window.findChildren<Dialog*>())
        if (d->isVisible())
            dialog = d;
    b.dialog = dialog;
    return dialog;
}

QString checkEffect(Bench& b)
{
    if (b.prompts.texts != QStringList{QStringLiteral("添加完毕")})
        return QStringLiteral("not told \"添加完毕\" alone");
    if (b.store().count() != b.expectedCount || b.list().topLevelItemCount() != b.expectedCount)
        return QStringLiteral("%1 frames, %2 expected").arg(b.store().count()).arg(b.expectedCount);
    for (const int n : {1, b.expectedCount})
        if (pictureSize(b.store().readFramePicture(n).value_or(QByteArray())) != gSize)
            return QStringLiteral("frame %1 is not of the frames' size").arg(n);
    if (b.store().frame(1).digest == b.store().frame(b.expectedCount).digest)
        return QStringLiteral("the first and the last frame are the same");
    return {};
}

// The board-size case: the keys typed into the size boxes, one every 40 ms as a user
// types them, 20000 into 画板宽框 and then 20000 into 画板高框.
struct SizeTyping {
    int sent = 0;
};
SizeTyping gSizeTyping;
constexpr int kSizeKeys = 10;

QLineEdit* sizeBox(Bench& b, const char* name)
{
    return b.window.findChild<QLineEdit*>(QString::fromUtf8(name));
}

QString boardSizeInput(Bench& b)
{
    if (!sizeBox(b, "画板宽框"))
        if (QAction* item = b.window.menus().action(QStringLiteral("工具/属性面板")))
            item->trigger();
    if (!sizeBox(b, "画板宽框") || !sizeBox(b, "画板高框"))
        return QStringLiteral("no size boxes");
    setBoardSize(b.state.board.canvases, kMainBoardWidth, kMainBoardHeight);
    if (b.state.board.canvases.mainBoard.size() != QSize(kMainBoardWidth, kMainBoardHeight))
        return QStringLiteral("the board did not take its first size");
    gSizeTyping = {};
    return {};
}

bool startBoardSizeTyping(Bench& b)
{
    for (int i = 0; i < kSizeKeys; ++i)
        QTimer::singleShot(40 * (i + 1), &b.window, [&b, i] {
            QLineEdit* box = sizeBox(b, i < kSizeKeys / 2 ? "画板宽框" : "画板高框");
            if (!box)
                return;
            if (i % (kSizeKeys / 2) == 0) {
                box->setFocus();
                box->selectAll();
            }
            const bool first = i % (kSizeKeys / 2) == 0;
            const QString digit = first ? QStringLiteral("2") : QStringLiteral("0");
            QKeyEvent press(QEvent::KeyPress, first ? Qt::Key_2 : Qt::Key_0, Qt::NoModifier, digit);
            QKeyEvent release(QEvent::KeyRelease, first ? Qt::Key_2 : Qt::Key_0, Qt::NoModifier, digit);
            QCoreApplication::sendEvent(box, &press);
            QCoreApplication::sendEvent(box, &release);
            ++gSizeTyping.sent;
        });
    return true;
}

bool boardSizeTaken(Bench& b)
{
    return gSizeTyping.sent == kSizeKeys && !boardSizePending(b.state.board.canvases)
           && b.state.board.canvases.mainBoard.size() == Canvas::sizeFor(20000, 20000);
}

QString checkBoardSize(Bench& b)
{
    const WorkBoards& c = b.state.board.canvases;
    if (sizeBox(b, "画板宽框")->text() != QStringLiteral("20000"))
        return QStringLiteral("画板宽框 shows %1").arg(sizeBox(b, "画板宽框")->text());
    if (c.compositeBoard.size() != c.mainBoard.size() || c.savedBoard.size() != c.mainBoard.size())
        return QStringLiteral("the work boards are not of the board's size");
    return {};
}

// The pictures 添加图片 takes: 4000x3000 PNG files of four kinds of content, made once in
// the bench's folder.
constexpr int kPicturesIn = 30;
const QSize kPictureInSize(4000, 3000);

QImage makePictureIn(int i)
{
    QImage image(kPictureInSize, QImage::Format_RGB32);
    QRandomGenerator random(quint32(i * 104729 + 11));
    const int w = image.width(), h = image.height();
    switch (i % 4) {
    case 0: // smooth, as a photograph's sky
        for (int y = 0; y < h; ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < w; ++x)
                line[x] = qRgb((x / 16 + i * 9) & 255, (y / 12) & 255, ((x + y) / 28 + i) & 255);
        }
        break;
    case 1: // grain over a colour, as a photograph's detail
        image.fill(qRgb(90, 120 + i, 60));
        for (int y = 0; y < h; ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < w; x += 3)
                line[x] = random.generate() | 0xFF000000u;
        }
        break;
    case 2: { // shapes, as a drawing
        image.fill(qRgb(240, 236, 220));
        QPainter p(&image);
        for (int s = 0; s < 300; ++s) {
            p.setBrush(QColor::fromRgb(random.generate()));
            p.drawEllipse(int(random.bounded(w)), int(random.bounded(h)), 100 + int(random.bounded(500)),
                          80 + int(random.bounded(400)));
        }
        break;
    }
    default: { // a screen: flat areas and text
        image.fill(qRgb(250, 250, 250));
        QPainter p(&image);
        p.fillRect(0, 0, w, 120, qRgb(40, 60, 110));
        QFont font = p.font();
        font.setPixelSize(28);
        p.setFont(font);
        for (int y = 160; y < h; y += 40)
            p.drawText(40 + (y / 40 % 5) * 20, y,
                       QStringLiteral("line %1 of picture %2: the quick brown fox").arg(y).arg(i));
        break;
    }
    }
    return image;
}

QString picturesIn(Bench& b)
{
    const QString folder = QDir(b.dir).filePath(QStringLiteral("pictures-in"));
    QDir(b.dir).mkpath(QStringLiteral("pictures-in"));
    std::vector<std::future<QString>> making;
    for (int i = 0; i < kPicturesIn; ++i) {
        const QString path = QDir(folder).filePath(QStringLiteral("p%1.png").arg(i, 2, 10, QLatin1Char('0')));
        if (QFileInfo(path).size() > 0)
            continue;
        making.push_back(std::async(std::launch::async, [i, path] {
            QSaveFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write(encodePng(makePictureIn(i))) <= 0 || !file.commit())
                return QStringLiteral("%1 could not be written").arg(path);
            return QString();
        }));
        if (making.size() >= 4) {
            if (const QString why = making.front().get(); !why.isEmpty())
                return why;
            making.erase(making.begin());
        }
    }
    for (auto& m : making)
        if (const QString why = m.get(); !why.isEmpty())
            return why;
    emptyStore(b);
    setBoardSize(b.state.board.canvases, gSize.width(), gSize.height());
    b.output = folder;
    return {};
}

// 帧操作/添加图片 with every picture of the folder chosen in the program's chooser: all rows
// at once, so that the chooser shows no single picture's preview.
bool startPicturesIn(Bench& b)
{
    QTimer::singleShot(0, [&b] {
        auto* chooser = qobject_cast<FileChooserDialog*>(QApplication::activeModalWidget());
        if (!chooser)
            return;
        chooser->goToPlace(b.output);
        QListWidget* list = chooser->fileList();
        list->setCurrentRow(int(chooser->rowTitles().indexOf(QStringLiteral("p00.png"))),
                            QItemSelectionModel::NoUpdate);
        list->selectAll();
        QCoreApplication::processEvents();
        chooser->findChild<QPushButton*>(QStringLiteral("按钮1"))->click();
    });
    QAction* action = b.window.menus().action(QStringLiteral("帧操作/添加图片"));
    if (!action)
        return false;
    action->trigger();
    return b.core().jobs.busy();
}

// Another case's file, made by running that case unless it is there already.
QString ensureFile(Bench& b, const char* maker);

// The middle two thirds of the frames (1280x720 of 1920x1080).
Rect cropBand()
{
    const int w = gSize.width(), h = gSize.height();
    return Rect{w / 8, h / 8, w / 8 + w * 2 / 3, h / 8 + h * 2 / 3};
}

const Case kCases[] = {
    {"crop", "剪裁所有帧 over 1920x1080 JPEG frames", [](Bench& b) { return jpegFrames(b, b.frames); },
     [](Bench& b) {
         b.result.reset();
         b.core().frameFormat = PictureFormat::jpeg;
         return startFrameCrop(b.core(), b.core(), b.state.board.document, b.state.board.canvases, cropBand(),
                               0xFFFFFF);
     },
     jobOver,
     [](Bench& b) -> QString {
         if (b.prompts.messages > 0)
             return QStringLiteral("a message was shown");
         if (b.store().count() != b.frames || b.list().topLevelItemCount() != b.frames)
             return QStringLiteral("frames or rows went missing");
         for (const int n : {1, b.frames})
             if (pictureSize(b.store().readFramePicture(n).value_or(QByteArray()))
                 != QSize(gSize.width() * 2 / 3, gSize.height() * 2 / 3))
                 return QStringLiteral("frame %1 was not cut").arg(n);
         return {};
     }},
    {"delete", "删除帧 of half the frames of a large store, the space given back",
     [](Bench& b) {
         emptyStore(b);
         if (const QString why = bmpStore(b, b.storeMb); !why.isEmpty())
             return why;
         const int count = b.store().count();
         // The current row is deleted: the command shows the next frame.
         b.window.framePanel()->selectRow(0);
         b.list().clearSelection();
         int doomed = 0;
         b.bytesFreed = 0;
         for (int r = 0; r < count; ++r)
             if (r % 2 == 0 || r >= count - count / 10) {
                 b.list().topLevelItem(r)->setSelected(true);
                 b.bytesFreed += b.store().frame(r + 1).length;
                 ++doomed;
             }
         b.expectedCount = count - doomed;
         b.diskBefore = diskBytes(b.store().path());
         return QString();
     },
     [](Bench& b) {
         deleteSelectedFrames(b.core(), b.core(), b.view());
         return true;
     },
     [](Bench& b) { return !b.store().reclaimPending() && !frameShowingPending(b.state.board.canvases); },
     [](Bench& b) -> QString {
         if (b.store().count() != b.expectedCount || b.list().topLevelItemCount() != b.expectedCount)
             return QStringLiteral("%1 frames left, %2 expected").arg(b.store().count()).arg(b.expectedCount);
         // The frame now current is the one under the shapes.
         const BoardDocument& document = b.state.board.document;
         const int current = b.core().currentFrame;
         const std::optional<QImage> shown =
             document.shapeList.isEmpty() || !isFrameBackground(document.shapeList.at(1)) ? std::nullopt
             : document.pictures.picture(document.shapeList.at(1).picture)
                 ? std::optional<QImage>(*document.pictures.picture(document.shapeList.at(1).picture))
                 : std::nullopt;
         const std::optional<QByteArray> bytes = b.store().readFramePicture(current);
         if (!shown || !bytes || decodePicture(*bytes) != shown)
             return QStringLiteral("frame %1 is not the one shown").arg(current);
         if (diskBytes(b.store().path()) > b.diskBefore - b.bytesFreed / 2)
             return QStringLiteral("the space was not given back");
         return {};
     }},
    {"clear", "全部删除 of a large store, the space given back",
     [](Bench& b) {
         const QString why = bmpStore(b, b.storeMb);
         b.diskBefore = diskBytes(b.store().path());
         return why;
     },
     [](Bench& b) {
         deleteAllFrames(b.core(), b.core(), b.view());
         return true;
     },
     [](Bench& b) { return !b.store().reclaimPending(); },
     [](Bench& b) -> QString {
         if (b.store().count() != 0 || b.list().topLevelItemCount() != 0)
             return QStringLiteral("frames are left");
         if (b.store().fileLength() != 0 || diskBytes(b.store().path()) > (qint64(1) << 20))
             return QStringLiteral("the space was not given back");
         return {};
     }},
    {"delays", "延迟框 typed with every row selected",
     [](Bench& b) {
         emptyStore(b);
         for (int i = 0; i < b.rows; ++i)
             if (!b.store().addFrame(QByteArray(), 0, false, 100))
                 return QStringLiteral("the frames could not be stored");
         refreshFrameMarks(b.store(), b.view(), true);
         b.list().selectAll();
         return QString();
     },
     [](Bench& b) {
         // As typed: the box tells the panel, which sets the selected rows' delays.
         QLineEdit* box = b.window.framePanel()->delayBox();
         box->setText(QStringLiteral("5"));
         emit box->textEdited(box->text());
         return true;
     },
     [](Bench&) { return true; },
     [](Bench& b) -> QString {
         for (const int n : {1, b.rows / 2, b.rows})
             if (b.store().frame(n).delayMs != 5 || b.list().topLevelItem(n - 1)->text(1) != QStringLiteral("5"))
                 return QStringLiteral("frame %1 did not get the delay").arg(n);
         return {};
     }},
    {"board-size", "画板宽框 and 画板高框 typed 20000 each, key by key", boardSizeInput, startBoardSizeTyping,
     boardSizeTaken, checkBoardSize},
    {"gif", "文件/保存动画, GIF, of 1920x1080 JPEG frames", [](Bench& b) { return jpegFrames(b, b.frames); },
     [](Bench& b) { return startSave(b, AnimationFormat::gif, QStringLiteral("anim.gif")); }, jobOver,
     [](Bench& b) -> QString {
         if (const QString why = checkSave(b, "GIF89a"); !why.isEmpty())
             return why;
         // The logical screen: the frames' size.
         QFile file(b.output);
         const QByteArray head = file.open(QIODevice::ReadOnly) ? file.read(10) : QByteArray();
         const auto word = [&head](int at) { return int(quint8(head[at])) | int(quint8(head[at + 1])) << 8; };
         if (head.size() < 10 || word(6) != gSize.width() || word(8) != gSize.height())
             return QStringLiteral("the GIF is not of the frames' size");
         return {};
     }},
    {"avi", "文件/保存动画, AVI, of 1920x1080 JPEG frames", [](Bench& b) { return jpegFrames(b, b.frames); },
     [](Bench& b) { return startSave(b, AnimationFormat::avi, QStringLiteral("anim.avi")); }, jobOver,
     [](Bench& b) { return checkSave(b, "RIFF"); }},
    {"swf", "文件/保存动画, SWF, of 1920x1080 JPEG frames", [](Bench& b) { return jpegFrames(b, b.frames); },
     [](Bench& b) { return startSave(b, AnimationFormat::swf, QStringLiteral("anim.swf")); }, jobOver,
     [](Bench& b) { return checkSave(b, "WS"); }},
    {"exe", "文件/保存动画, self-playing program, of 1920x1080 JPEG frames",
     [](Bench& b) { return jpegFrames(b, b.frames); },
     [](Bench& b) { return startSave(b, AnimationFormat::exe, QStringLiteral("anim.exe")); }, jobOver,
     [](Bench& b) {
         return checkSave(b, "\x7f"
                             "ELF");
     }},
    {"draft-save", "文件/保存草稿 of 1920x1080 JPEG frames", [](Bench& b) { return jpegFrames(b, b.frames); },
     [](Bench& b) { return startMenu(b, "文件/保存草稿", QStringLiteral("anim.cg")); }, jobOver,
     [](Bench& b) -> QString {
         if (!b.prompts.texts.contains(QStringLiteral("保存完毕！")))
             return QStringLiteral("no \"保存完毕！\"");
         if (QFileInfo(b.output).size() < qint64(b.frames) * 1000)
             return QStringLiteral("the draft is not there or too short");
         b.made.insert(b.output);
         return {};
     }},
    {"draft-open", "文件/打开草稿 of 1920x1080 JPEG frames", [](Bench& b) { return ensureFile(b, "draft-save"); },
     [](Bench& b) { return startMenu(b, "文件/打开草稿", QStringLiteral("anim.cg")); }, jobOver,
     [](Bench& b) { return checkFramesIn(b, gSize); }},
    {"gif-open", "文件/打开GIF动画 of 1920x1080 frames", [](Bench& b) { return ensureFile(b, "gif"); },
     [](Bench& b) { return startMenu(b, "文件/打开GIF动画", QStringLiteral("anim.gif")); }, jobOver,
     [](Bench& b) { return checkFramesIn(b, gSize); }},
    {"gif-split", "文件/分解GIF动画, 开始分解, of 1920x1080 frames",
     [](Bench& b) -> QString {
         if (const QString why = ensureFile(b, "gif"); !why.isEmpty())
             return why;
         // 按钮2 first, as a user chooses the GIF before 开始分解: not part of the job.
         b.output = QDir(b.dir).filePath(QStringLiteral("anim.gif"));
         b.files.answers = {b.output};
         b.window.menus().action(QStringLiteral("文件/分解GIF动画"))->trigger();
         auto* dialog = b.window.findChild<DecomposeGifDialog*>();
         if (!dialog)
             return QStringLiteral("the dialog did not open");
         b.dialog = dialog;
         QElapsedTimer clock;
         clock.start();
         dialog->openButton()->click();
         const double clickMs = clock.nsecsElapsed() / 1e6;
         // The box plays the GIF once it was checked, and goes on playing while the job runs.
         while (!dialog->movie()->isValid() && clock.elapsed() < 600 * 1000) {
             QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
             QThread::msleep(1);
         }
         if (!dialog->movie()->isValid())
             return QStringLiteral("the box did not show the GIF");
         std::printf("(gif-split: choosing the GIF took %.1f ms, the box showed it after %.1f ms)\n", clickMs,
                     clock.nsecsElapsed() / 1e6);
         if (dialog->gifPath() != b.output)
             return QStringLiteral("the GIF was not taken");
         return {};
     },
     [](Bench& b) {
         auto* dialog = qobject_cast<DecomposeGifDialog*>(b.dialog.data());
         if (!dialog)
             return false;
         dialog->decomposeButton()->click();
         return b.core().jobs.busy();
     },
     jobOver,
     [](Bench& b) -> QString {
         // Frames as the box shows them: of the box's size.
         const QString wrong = checkFramesIn(b, QSize(), {QStringLiteral("分解完毕！")});
         if (b.dialog)
             b.dialog->close();
         return wrong;
     }},
    {"pictures", "帧操作/保存所有帧 as PNG files of 1920x1080 JPEG frames",
     [](Bench& b) {
         QDir(b.dir).mkpath(QStringLiteral("pictures"));
         return jpegFrames(b, b.frames);
     },
     [](Bench& b) { return startMenu(b, "帧操作/保存所有帧", QStringLiteral("pictures/f.png")); }, jobOver,
     [](Bench& b) -> QString {
         for (int n = 1; n <= b.frames; ++n) {
             const QString path = QDir(b.dir).filePath(QStringLiteral("pictures/f%1.png").arg(n));
             QFile file(path);
             if (!file.open(QIODevice::ReadOnly) || !file.read(8).startsWith("\x89PNG"))
                 return QStringLiteral("%1 is not there or no PNG").arg(path);
         }
         return {};
     }},
    {"pictures-in", "帧操作/添加图片 of 30 PNG pictures of 4000x3000, fitted to a 1920x1080 board", picturesIn,
     startPicturesIn, jobOver,
     [](Bench& b) -> QString {
         if (!b.prompts.texts.isEmpty())
             return QStringLiteral("told %1").arg(b.prompts.texts.join(QLatin1Char('|')));
         if (b.store().count() != kPicturesIn || b.list().topLevelItemCount() != kPicturesIn)
             return QStringLiteral("%1 frames, %2 rows, %3 expected")
                 .arg(b.store().count())
                 .arg(b.list().topLevelItemCount())
                 .arg(kPicturesIn);
         for (const int n : {1, kPicturesIn})
             if (pictureSize(b.store().readFramePicture(n).value_or(QByteArray())) != gSize)
                 return QStringLiteral("frame %1 was not fitted to the board").arg(n);
         if (b.store().frame(1).digest == b.store().frame(kPicturesIn).digest)
             return QStringLiteral("the first and the last frame are the same");
         return {};
     }},
    {"snow", "特效/雪花效果 with 100,000 flakes on a 1920x1080 board", [](Bench& b) { return effectInput(b); },
     [](Bench& b) {
         auto* dialog = openEffect<SnowEffectDialog>(b, "特效/雪花效果");
         if (!dialog)
             return false;
         dialog->countBox()->setText(QString::number(b.flakes));
         dialog->framesBox()->setText(QStringLiteral("10"));
         dialog->placementBox()->setCurrentText(placementCaption(PlacementMode::appendAtEnd));
         // White flakes show on a dark night, whatever the cases before left on the board.
         Canvas& board = b.state.board.canvases.mainBoard;
         board.setBackgroundColour(0x402010);
         board.clearBackgroundPicture();
         board.clear();
         SnowPathBoard* path = dialog->pathBoard();
         path->startSnowPath(QPoint(20, 5));
         for (int y = 6; y < path->height() - 5; ++y)
             path->drawSnowPath(QPoint(20 + y / 4, y));
         path->endSnowPath();
         dialog->keepPathButton()->click();
         b.expectedCount = 10;
         dialog->addButton()->click();
         return b.core().jobs.busy();
     },
     jobOver, [](Bench& b) { return checkEffect(b); }},
    {"typing", "特效/打字效果, a frame per letter on a 1920x1080 board", [](Bench& b) { return effectInput(b); },
     [](Bench& b) {
         auto* dialog = openEffect<TypingEffectDialog>(b, "特效/打字效果");
         if (!dialog)
             return false;
         const QString text = QStringLiteral("The quick brown fox jumps over the lazy dog, twice over");
         dialog->textBox()->setPlainText(text);
         dialog->sizeBox()->setText(QStringLiteral("72"));
         dialog->placementBox()->setCurrentText(placementCaption(PlacementMode::appendAtEnd));
         b.expectedCount = int(text.size());
         dialog->addButton()->click();
         return b.core().jobs.busy();
     },
     jobOver, [](Bench& b) { return checkEffect(b); }},
    {"colours", "特效/变色文字 in 30 colours on a 1920x1080 board", [](Bench& b) { return effectInput(b); },
     [](Bench& b) {
         auto* dialog = openEffect<ColorTextEffectDialog>(b, "特效/变色文字");
         if (!dialog)
             return false;
         dialog->textBox()->setPlainText(QStringLiteral("Tamberly"));
         dialog->sizeBox()->setText(QStringLiteral("200"));
         dialog->placementBox()->setCurrentText(placementCaption(PlacementMode::appendAtEnd));
         for (int i = 0; i < 30; ++i) {
             dialog->colourValueBox()->setText(QString::number(i * 0x080402));
             dialog->addColourButton()->click();
         }
         b.expectedCount = dialog->colourList()->count();
         dialog->addButton()->click();
         return b.core().jobs.busy();
     },
     jobOver, [](Bench& b) { return checkEffect(b); }},
    {"motion", "特效/动态显示图片 of a 7000x7000 JPEG on a 1920x1080 board",
     [](Bench& b) -> QString {
         if (const QString why = effectInput(b); !why.isEmpty())
             return why;
         b.output = QDir(b.dir).filePath(QStringLiteral("large.jpg"));
         if (QFileInfo::exists(b.output))
             return {};
         QImage large(7000, 7000, QImage::Format_RGB32);
         large.fill(qRgb(30, 60, 90));
         QPainter p(&large);
         QRandomGenerator random(7);
         for (int s = 0; s < 400; ++s) {
             p.setBrush(QColor::fromRgb(random.generate()));
             p.drawEllipse(int(random.bounded(6800)), int(random.bounded(6800)), 300, 200);
         }
         p.end();
         QSaveFile file(b.output);
         if (!file.open(QIODevice::WriteOnly) || file.write(encodeJpeg(large)) <= 0 || !file.commit())
             return QStringLiteral("the picture could not be written");
         return {};
     },
     [](Bench& b) {
         auto* dialog = openEffect<PictureMotionEffectDialog>(b, "特效/动态显示图片");
         if (!dialog)
             return false;
         b.files.answers = {b.output};
         dialog->openButton()->click();
         dialog->framesBox()->setText(QStringLiteral("10"));
         dialog->placementBox()->setCurrentText(placementCaption(PlacementMode::appendAtEnd));
         b.expectedCount = 10;
         dialog->addButton()->click();
         return b.core().jobs.busy();
     },
     jobOver, [](Bench& b) { return checkEffect(b); }},
};

QString ensureFile(Bench& b, const char* maker)
{
    const Case* c = std::find_if(std::begin(kCases), std::end(kCases),
                                 [&](const Case& k) { return std::strcmp(k.name, maker) == 0; });
    const QString wanted =
        QDir(b.dir).filePath(std::strcmp(maker, "gif") == 0 ? QStringLiteral("anim.gif") : QStringLiteral("anim.cg"));
    if (QFileInfo(wanted).size() > 0 && b.made.contains(wanted))
        return {};
    b.prompts.texts.clear();
    if (const QString why = c->prepare(b); !why.isEmpty())
        return why;
    if (!c->start(b) || !waitForJobs(b))
        return QStringLiteral("%1 did not run").arg(maker);
    if (const QString why = c->check(b); !why.isEmpty())
        return QStringLiteral("%1: %2").arg(maker, why);
    b.made.insert(wanted);
    b.prompts.texts.clear();
    return {};
}

struct Figures {
    bool started = false;
    bool over = false;
    double startMs = 0; // the start alone: a job's hand-over, or the whole of a command
    double ranMs = 0;
    double longestPauseMs = 0;
    double longestPauseAtMs = 0; // when it ended, from the start
    bool longestPauseInJob = false;
    int longestPauseFrames = 0; // the frames stored when it ended
    int pings = 0;
};

// Runs the case from the event loop with a 1 ms timer pinging it, until it is over and
// 100 ms more have passed (an hour at most).
Figures measure(Bench& b, const Case& c)
{
    Figures f;
    QElapsedTimer clock;
    clock.start();
    qint64 lastPing = -1;
    qint64 startedAt = -1;
    qint64 overAt = -1;
    QEventLoop loop;
    QTimer ping;
    ping.setTimerType(Qt::PreciseTimer);
    ping.setInterval(1);
    QObject::connect(&ping, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        if (startedAt >= 0 && lastPing >= 0) {
            if ((now - lastPing) / 1e6 > f.longestPauseMs) {
                f.longestPauseMs = (now - lastPing) / 1e6;
                f.longestPauseAtMs = (now - startedAt) / 1e6;
                f.longestPauseInJob = b.core().jobs.busy();
                f.longestPauseFrames = b.store().count();
            }
            ++f.pings;
        }
        lastPing = now;
        if (f.started && overAt < 0 && c.over(b)) {
            overAt = now;
            f.over = true;
            f.ranMs = (overAt - startedAt) / 1e6;
            QTimer::singleShot(100, &loop, &QEventLoop::quit);
        }
    });
    QTimer::singleShot(50, &loop, [&] {
        startedAt = clock.nsecsElapsed();
        f.started = c.start(b);
        f.startMs = (clock.nsecsElapsed() - startedAt) / 1e6;
        if (!f.started)
            loop.quit();
    });
    QTimer::singleShot(3600 * 1000, &loop, &QEventLoop::quit);
    ping.start();
    loop.exec();
    return f;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStringList only;
    QString dir;
    int frames = 200, rows = 100000, flakes = 100000;
    qint64 storeMb = 3072;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--only"))
            only = QString::fromLocal8Bit(argv[i + 1]).split(QLatin1Char(','));
        else if (!std::strcmp(argv[i], "--dir"))
            dir = QString::fromLocal8Bit(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--frames"))
            frames = std::max(1, std::atoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--store-mb"))
            storeMb = std::max<qint64>(16, std::atoll(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--rows"))
            rows = std::max(1, std::atoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--flakes"))
            flakes = std::max(1, std::atoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--size")) {
            const QStringList wh = QString::fromLocal8Bit(argv[i + 1]).split(QLatin1Char('x'));
            const int w = wh.size() == 2 ? wh[0].toInt() : 0, h = wh.size() == 2 ? wh[1].toInt() : 0;
            if (w < 320 || h < 240 || w > 8192 || h > 8192) {
                std::fprintf(stderr, "--size: WxH from 320x240 to 8192x8192\n");
                return 1;
            }
            gSize = QSize(w, h);
        }
    }
    for (const QString& name : only)
        if (std::none_of(std::begin(kCases), std::end(kCases), [&](const Case& c) { return name == c.name; })) {
            std::fprintf(stderr, "no case %s\n", qPrintable(name));
            return 1;
        }
    QTemporaryDir temp((dir.isEmpty() ? QDir::tempPath() : dir) + QStringLiteral("/job_pauses-XXXXXX"));
    if (!temp.isValid()) {
        std::fprintf(stderr, "NOT MEASURED: no folder to work in\n");
        return 1;
    }

    const std::unique_ptr<BenchWindow> program = startBenchWindow(temp.path());
    if (!program) {
        std::fprintf(stderr, "NOT MEASURED: the main window did not start\n");
        return 1;
    }
    std::unique_ptr<AppState>& state = program->state;
    PrintingPrompts& shown = *program->shown;
    AnsweringFileDialogs& files = *program->files;
    std::unique_ptr<MainWindow>& window = program->window;
    Bench bench(*state, *window, shown, files, temp.path());
    bench.frames = frames;
    bench.storeMb = storeMb;
    bench.rows = rows;
    bench.flakes = flakes;

    int verdict = 0;
    std::printf("frames and boards of %dx%d\n", gSize.width(), gSize.height());
    std::printf("%-10s %9s %8s %14s %6s  %s\n", "case", "start ms", "ran ms", "longest pause", "pings", "what");
    for (const Case& c : kCases) {
        if (!only.isEmpty() && !only.contains(QString::fromLatin1(c.name)))
            continue;
        std::fflush(stdout);
        shown.messages = 0;
        shown.texts.clear();
        if (const QString why = c.prepare(bench); !why.isEmpty()) {
            std::fprintf(stderr, "NOT MEASURED: %s: %s\n", c.name, qPrintable(why));
            verdict = 1;
            continue;
        }
        shown.messages = 0;
        shown.texts.clear();
        const Figures f = measure(bench, c);
        const QString wrong = !f.started ? QStringLiteral("it did not start")
                              : !f.over  ? QStringLiteral("it did not end")
                                         : c.check(bench);
        std::printf("%-10s %9.1f %8.1f %11.1f ms %6d  %s\n", c.name, f.startMs, f.ranMs, f.longestPauseMs, f.pings,
                    c.runs);
        if (!wrong.isEmpty() || f.pings < 10) {
            std::fprintf(stderr, "NOT MEASURED: %s: %s\n", c.name,
                         qPrintable(wrong.isEmpty() ? QStringLiteral("the timer hardly ran") : wrong));
            verdict = 1;
        } else if (f.longestPauseMs > kGoalMs) {
            std::printf("(%s: the longest pause ended %.1f ms after the start, %s, with %d frames stored)\n", c.name,
                        f.longestPauseAtMs, f.longestPauseInJob ? "a job running" : "no job running",
                        f.longestPauseFrames);
            std::printf("GOAL MISSED: %s paused the window for %.1f ms (goal: %.0f ms)\n", c.name, f.longestPauseMs,
                        kGoalMs);
            if (verdict == 0)
                verdict = 2;
        }
    }
    bench.saveDialog.reset();
    delete bench.dialog;
    window->close();
    window.reset();
    exitProgram(*state);
    if (verdict == 0)
        std::printf("GOAL met: no pause over %.0f ms\n", kGoalMs);
    return verdict;
}
