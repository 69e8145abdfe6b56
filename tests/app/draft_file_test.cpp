// SPDX-License-Identifier: GPL-3.0-or-later
// Drafts: the record layout byte for byte, round trips through 保存草稿 and 打开草稿 of the
// real window, and damaged drafts that must change nothing.
#include "app/animation_file_fixture.h"

#include "board/board_state.h"
#include "board/frame_display.h"
#include "board/render.h"
#include "codec/picture.h"
#include "export/draft_file.h"
#include "core/frame_marks.h"
#include "platform/gbk.h"
#include "support/file_size_limit.h"

#include <QDir>
#include <QFile>
#include <QPainter>

#include <algorithm>
#include <numeric>

namespace {

const QString kOpenFailed = QStringLiteral("打开失败！请确定文件是否正确。");

QByteArray bmp(int w, int h, QRgb colour)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    return encodeBmp(image);
}

QImage pattern(int w, int h, int seed)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb((x * 37 + seed) & 255, (y * 53 + seed * 7) & 255, (x * y + seed) & 255));
    return image;
}

StyleRecord style(bool bold)
{
    StyleRecord s;
    s.drawingUnit = 0;
    s.penType = 1;
    s.drawMode = 12;
    s.penWidth = 2;
    s.penColor = 255;
    s.brushType = 1;
    s.brushColor = 16777215;
    s.font.bold = bold;
    s.font.size = 9;
    return s;
}

ShapeRecord shape(const QString& kind, QList<QPoint> points, Rect rect, const QString& text = {}, bool bold = false)
{
    ShapeRecord s;
    s.kind = kind;
    s.points = std::move(points);
    s.rect = rect;
    s.text = text;
    s.style = style(bold);
    return s;
}

struct Frame {
    QByteArray bytes;
    qint32 delay;
};

struct DraftFile : AnimationFileWindow {
    // Frames added, then the list put in a different order from the store.
    void addFrames(const std::vector<Frame>& frames)
    {
        for (const Frame& f : frames)
            ASSERT_TRUE(store().addFrame(f.bytes, 0, false, f.delay));
    }
    void addPictureShape(const QImage& picture, Rect rect)
    {
        ShapeRecord s = shape(kKindPicture, {QPoint(rect.left, rect.top)}, rect);
        s.picture = board().document.pictures.add(picture);
        board().document.addShape(s, PictureHold::Adopt);
    }
    std::vector<Frame> framesNow()
    {
        std::vector<Frame> out;
        for (int i = 1; i <= store().count(); ++i)
            out.push_back({store().readFramePicture(i).value_or(QByteArray("unreadable")), store().frame(i).delayMs});
        return out;
    }
    // The user's shapes without their picture numbers, and the pictures they show. The
    // frame panel makes a row current on its own once it has rows, which puts that frame
    // under the shapes: the frame background is looked at by itself.
    std::vector<ShapeRecord> shapesNow() const
    {
        std::vector<ShapeRecord> out;
        for (ShapeRecord s : state->board.document.shapeList) {
            if (isFrameBackground(s))
                continue;
            s.picture = 0;
            out.push_back(s);
        }
        return out;
    }
    std::vector<QImage> picturesNow() const
    {
        std::vector<QImage> out;
        const PictureStore& pictures = state->board.document.pictures;
        for (const ShapeRecord& s : state->board.document.shapeList)
            if (s.kind == kKindPicture && !isFrameBackground(s))
                out.push_back(s.picture ? pictures.picture(s.picture)->convertToFormat(QImage::Format_RGB32)
                                        : QImage());
        return out;
    }
    void clearEverything()
    {
        store().clearFrameStore();
        board().document.clearShapes();
    }
};

bool sameFrames(const std::vector<Frame>& a, const std::vector<Frame>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].bytes != b[i].bytes || a[i].delay != b[i].delay)
            return false;
    return true;
}

TEST(DraftFormat, RecordIsWrittenByteForByte)
{
    const ShapeRecord line = shape(kKindLine, {QPoint(0, 0)}, Rect{10, 20, 110, 80});
    EXPECT_EQ(encodeShapeRecord(line, 0),
              toGbk(QStringLiteral("直线|0,0,|10,20,110,80|0||0,1,12,2,255,1,16777215,0,0,0,假,假,假,假,9,宋体=")));
}

TEST(DraftFormat, RecordsReadAsWrittenAndWithoutPoints)
{
    // A record without points has the single point every shape has.
    const QByteArray draft =
        QByteArray("#!%^&$!*(&^%##)")
        + toGbk(
            QStringLiteral("直线||-5,-6,7,8|0||0,1,12,2,255,1,16777215,0,0,0,真,假,真,假,9,宋体="
                           "画线|1,2,3,4,5,6,7,8,9,10,|0,0,0,0|0|x|0,1,12,2,255,1,16777215,0,0,0,假,假,假,假,12,黑体="))
        + "*&(!%";
    const auto parsed = parseDraft(draft);
    ASSERT_TRUE(parsed);
    ASSERT_EQ(parsed->shapes.size(), 2u);
    const ShapeRecord& a = parsed->shapes[0].shape;
    EXPECT_EQ(a.points, QList<QPoint>{QPoint(0, 0)});
    EXPECT_EQ(a.rect, (Rect{-5, -6, 7, 8}));
    EXPECT_TRUE(a.style.font.bold);
    EXPECT_TRUE(a.style.font.underline);
    EXPECT_FALSE(a.style.font.italic);
    const ShapeRecord& b = parsed->shapes[1].shape;
    EXPECT_EQ(b.points, (QList<QPoint>{{1, 2}, {3, 4}, {5, 6}, {7, 8}, {9, 10}}));
    EXPECT_FALSE(b.style.font.bold);
    EXPECT_EQ(b.style.font.name, QStringLiteral("黑体"));
    EXPECT_EQ(b.text, "x");
    EXPECT_TRUE(parsed->frames.empty());
}

TEST_F(DraftFile, RoundTripsThroughTheWindowAndARestart)
{
    struct Case {
        const char* name;
        std::function<void(DraftFile&)> setUp;
    };
    const std::vector<Case> cases = {
        {"frames only",
         [](DraftFile& t) {
             t.addFrames({{bmp(30, 20, qRgb(1, 2, 3)), 100}, {bmp(30, 20, qRgb(9, 8, 7)), 0}});
         }},
        {"shapes only",
         [](DraftFile& t) {
             t.board().document.addShape(shape(kKindRectangle, {QPoint(0, 0)}, Rect{-10, -20, 30, 40}));
             t.board().document.addShape(
                 shape(kKindFreehand, {{1, 1}, {2, 5}, {-3, 4}, {8, -9}, {0, 0}}, Rect{-3, -9, 8, 5}));
         }},
        {"frames and shapes, store order not list order, bold on one shape only",
         [](DraftFile& t) {
             t.addFrames({{bmp(40, 30, qRgb(200, 0, 0)), 50},
                          {bmp(40, 30, qRgb(0, 200, 0)), 60},
                          {bmp(40, 30, qRgb(0, 0, 200)), 70}});
             std::swap(t.store().changeFrame(1), t.store().changeFrame(3));
             BoardDocument& document = t.board().document;
             document.addShape(shape(kKindText, {QPoint(3, 4)}, Rect{3, 4, 60, 20}, QStringLiteral("粗体"), true));
             document.addShape(shape(kKindText, {QPoint(5, 6)}, Rect{5, 6, 60, 20}, QStringLiteral("细体"), false));
         }},
        {"two pictures with a rectangle between, one resized",
         [](DraftFile& t) {
             t.addFrames({{bmp(50, 40, qRgb(5, 5, 5)), 10}});
             setFrameBackgroundShape(t.store(), t.board().document, t.board().canvases, 1);
             settleFrameShowing(t.board().canvases);
             t.addPictureShape(pattern(12, 9, 1), Rect{1, 2, 13, 11});
             t.board().document.addShape(shape(kKindRectangle, {QPoint(0, 0)}, Rect{0, 0, 5, 5}));
             t.addPictureShape(pattern(7, 5, 2), Rect{10, 10, 40, 35}); // stretched when drawn
         }},
        {"texts holding the format's own characters",
         [](DraftFile& t) {
             ShapeRecord s = shape(QStringLiteral("文字"), {QPoint(1, 1)}, Rect{1, 1, 90, 30},
                                   QStringLiteral("a|b=c,d%e\x1b f(&^%##)g*&(!%h^&%$i#!%^&$!*j@*$\n第二行，珅"));
             s.style.font.name = QStringLiteral("Font,With|Odd=Name%");
             t.board().document.addShape(s);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearEverything();
        c.setUp(*this);
        const std::vector<Frame> frames = framesNow();
        // The frames' order in the store file (list positions by offset): where the blocks
        // start depends on whether the store's worker was still giving back the space of
        // the frames cleared before, but their order survives a draft.
        const auto storeOrder = [&] {
            const std::vector<FrameRecord> list = store().frameList();
            std::vector<size_t> order(list.size());
            std::iota(order.begin(), order.end(), size_t(0));
            std::stable_sort(order.begin(), order.end(),
                             [&](size_t a, size_t b) { return list[a].offset < list[b].offset; });
            return order;
        };
        const std::vector<size_t> order = storeOrder();
        const auto shapes = shapesNow();
        const auto pictures = picturesNow();
        const QString path = files.file(QStringLiteral("draft.cg"));
        QFile::remove(path);
        menu("保存草稿", path);
        ASSERT_EQ(lastMessage(), "保存完毕！");

        restart();
        menu("打开草稿", path);
        EXPECT_NE(lastMessage(), kOpenFailed);
        EXPECT_TRUE(sameFrames(framesNow(), frames));
        EXPECT_EQ(storeOrder(), order);
        EXPECT_EQ(shapesNow(), shapes);
        EXPECT_EQ(picturesNow(), pictures);
        EXPECT_EQ(board().document.selectedShape, 0);
        if (!board().document.shapeList.isEmpty() && isFrameBackground(board().document.shapeList.at(1))) {
            const QImage* shown = board().document.pictures.picture(board().document.shapeList.at(1).picture);
            ASSERT_TRUE(shown);
            EXPECT_EQ(shown->convertToFormat(QImage::Format_RGB32),
                      decodePicture(frames.front().bytes)->convertToFormat(QImage::Format_RGB32));
        }
        if (!frames.empty()) {
            const QSize first = decodePicture(frames.front().bytes)->size();
            EXPECT_EQ(board().canvases.mainBoard.size(), first);
            EXPECT_EQ(board().canvases.compositeBoard.size(), first);
            EXPECT_EQ(window->framePanel()->rowCount(), int(frames.size()));
            // The store is open for reading and writing afterwards.
            EXPECT_TRUE(store().replaceFramePicture(1, bmp(3, 3, qRgb(1, 1, 1)), 0)) << lastMessage().toStdString();
            EXPECT_EQ(store().readFramePicture(1), bmp(3, 3, qRgb(1, 1, 1)));
            EXPECT_EQ(store().deleteFrame(1), 1);
            EXPECT_EQ(store().count(), int(frames.size()) - 1);
        }
    }
}

TEST_F(DraftFile, SavingLeavesTheStoreUsableAndAnEmptyBoardIsRefused)
{
    menu("保存草稿");
    EXPECT_EQ(lastMessage(), "没有可保存的图形或帧");
    EXPECT_EQ(prompts->shown.back().title, "错误：");

    addFrames({{bmp(10, 10, qRgb(1, 1, 1)), 20}, {bmp(10, 10, qRgb(2, 2, 2)), 30}});
    menu("保存草稿", files.file("a.cg"));
    ASSERT_EQ(lastMessage(), "保存完毕！");
    EXPECT_TRUE(store().addFrame(bmp(4, 4, qRgb(3, 3, 3)), 0, false, 5));
    EXPECT_EQ(store().readFramePicture(3), bmp(4, 4, qRgb(3, 3, 3)));
    EXPECT_EQ(store().deleteFrame(1), 1);
    EXPECT_EQ(store().readFramePicture(1), bmp(10, 10, qRgb(2, 2, 2)));
}

TEST_F(DraftFile, AFailedSaveSaysSoAndKeepsTheOldFile)
{
    addFrames({{bmp(10, 10, qRgb(1, 1, 1)), 20}});
    const QString path = files.file("keep.cg");
    ASSERT_TRUE(files.write("keep.cg", "the old draft"));

    // A frame whose bytes are not in the store file.
    const qint64 offset = store().frame(1).offset;
    store().changeFrame(1).offset = qint64(1) << 40;
    menu("保存草稿", path);
    EXPECT_EQ(lastMessage(), "草稿保存失败：第 1 帧无法读取或解码");
    EXPECT_EQ(files.read("keep.cg"), "the old draft");
    store().changeFrame(1).offset = offset;

    // A folder that does not exist.
    menu("保存草稿", files.file("no/such/folder.cg"));
    EXPECT_EQ(lastMessage(), "草稿保存失败：文件夹不存在");

    // Frames past what the table's 32-bit offsets can address (a record that says so:
    // the draft is refused before any picture is read).
    const qint64 length = store().frame(1).length;
    store().changeFrame(1).length = qint64(1) << 31;
    menu("保存草稿", path);
    EXPECT_TRUE(lastMessage().contains("2 GB")) << lastMessage().toStdString();
    EXPECT_EQ(files.read("keep.cg"), "the old draft");
    store().changeFrame(1).length = length;

    // No store file at all.
    QFile::remove(store().path());
    menu("保存草稿", path);
    EXPECT_EQ(lastMessage(), "没有制作的动画可保存");
    EXPECT_EQ(files.read("keep.cg"), "the old draft");
}

TEST_F(DraftFile, ADraftHoldsOnlyTheFramesBytesAfterDeletes)
{
    // Deleted frames leave unused bytes in the store; the draft leaves them out.
    addFrames({{bmp(30, 20, qRgb(1, 1, 1)), 10},
               {bmp(30, 20, qRgb(2, 2, 2)), 20},
               {bmp(40, 20, qRgb(3, 3, 3)), 30},
               {bmp(30, 20, qRgb(4, 4, 4)), 40}});
    ASSERT_EQ(store().deleteFrames({1, 3}), 2);
    std::swap(store().changeFrame(1), store().changeFrame(2)); // list order is not file order
    const std::vector<Frame> frames = framesNow();
    const QString path = files.file(QStringLiteral("holes.cg"));
    menu("保存草稿", path);
    ASSERT_EQ(lastMessage(), "保存完毕！");
    const QByteArray draft = files.read("holes.cg");
    EXPECT_TRUE(draft.startsWith(bmp(30, 20, qRgb(2, 2, 2)) + "#!%^&$!*" + bmp(30, 20, qRgb(4, 4, 4)) + "#!%^&$!*"));

    restart();
    menu("打开草稿", path);
    EXPECT_TRUE(sameFrames(framesNow(), frames));
}

TEST_F(DraftFile, ShapesWithoutFramesLeaveTheFramesAlone)
{
    board().document.addShape(shape(kKindEllipse, {QPoint(0, 0)}, Rect{1, 2, 3, 4}));
    const QString path = files.file("shapes.cg");
    menu("保存草稿", path);
    ASSERT_TRUE(files.read("shapes.cg").startsWith("#!%^&$!*(&^%##)"));
    board().document.clearShapes();
    addFrames({{bmp(8, 8, qRgb(7, 7, 7)), 40}});
    const auto frames = framesNow();
    menu("打开草稿", path);
    EXPECT_TRUE(sameFrames(framesNow(), frames));
    ASSERT_EQ(board().document.shapeList.count(), 1);
    EXPECT_EQ(board().document.shapeList.at(1).kind, kKindEllipse);
}

TEST_F(DraftFile, RecordsSharingABlockGetOneEach)
{
    // The table of an older draft may point two frames at one block.
    QByteArray draft = bmp(6, 6, qRgb(1, 2, 3)) + "#!%^&$!*";
    const qint32 length = qint32(bmp(6, 6, qRgb(1, 2, 3)).size());
    for (int k = 0; k < 2; ++k) {
        FrameRecord r;
        r.offset = 0;
        r.length = length;
        r.delayMs = 10 * (k + 1);
        r.digest = "d";
        draft += *encodeFrameTable({r});
    }
    ASSERT_TRUE(files.write("shared.cg", draft));
    menu("打开草稿", files.file("shared.cg"));
    ASSERT_EQ(store().count(), 2);
    EXPECT_NE(store().frame(1).offset, store().frame(2).offset);
    EXPECT_EQ(store().deleteFrame(1), 1);
    EXPECT_EQ(store().readFramePicture(1), bmp(6, 6, qRgb(1, 2, 3)));
    EXPECT_EQ(store().frame(1).delayMs, 20);
}

TEST_F(DraftFile, ADamagedDraftChangesNothing)
{
    // A sound draft to damage: two frames and a picture shape after a text.
    addFrames({{bmp(20, 10, qRgb(9, 9, 9)), 30}, {bmp(20, 10, qRgb(8, 8, 8)), 40}});
    board().document.addShape(shape(kKindText, {QPoint(2, 2)}, Rect{2, 2, 20, 20}, "t"));
    addPictureShape(pattern(4, 3, 5), Rect{0, 0, 4, 3});
    menu("保存草稿", files.file("good.cg"));
    const QByteArray good = files.read("good.cg");
    ASSERT_FALSE(good.isEmpty());
    const qsizetype tableAt = good.lastIndexOf("#!%^&$!*") + 8;
    const qsizetype shapesAt = good.indexOf("(&^%##)");
    const qsizetype picturesAt = good.indexOf("*&(!%");
    const auto replaced = [&](qsizetype at, qsizetype count, const QByteArray& with) {
        QByteArray b = good;
        return b.replace(at, count, with);
    };
    const auto int32 = [](qint32 v) { return QByteArray(reinterpret_cast<const char*>(&v), 4); };
    const QByteArray text = good.mid(shapesAt + 7, picturesAt - shapesAt - 7);
    const auto withText = [&](const QString& from, const QString& to) {
        QByteArray t = text;
        t.replace(toGbk(from), toGbk(to));
        EXPECT_NE(t, text) << from.toStdString();
        return good.left(shapesAt + 7) + t + good.mid(picturesAt);
    };
    const std::vector<std::pair<const char*, QByteArray>> damaged = {
        {"no separator", QByteArray("just some bytes")},
        {"table cut short", good.left(tableAt + 10)},
        {"offset beyond the pictures", replaced(tableAt, 4, int32(1 << 20))},
        {"negative length", replaced(tableAt + 7, 4, int32(-5))},
        {"length that misses the separator", replaced(tableAt + 7, 4, int32(3))},
        {"negative delay", replaced(tableAt + 14, 4, int32(-1))},
        {"table separator broken", replaced(tableAt + 4, 3, "xyz")},
        {"five fields", withText(QStringLiteral("|t|"), QStringLiteral("t|"))},
        {"fifteen style values", withText(QStringLiteral("0,假,"), QStringLiteral("假,"))},
        {"flag that is no flag", withText(QStringLiteral("假,假,假,假,9"), QStringLiteral("假,假,x,假,9"))},
        {"number that is no number", withText(QStringLiteral("|2,2,20,20|"), QStringLiteral("|2,2,2x,20|"))},
        {"odd count of point values", withText(QStringLiteral("|2,2,|"), QStringLiteral("|2,2,3,|"))},
        {"picture number without a picture", withText(QStringLiteral("|1|"), QStringLiteral("|2|"))},
        {"no pictures marker", good.left(picturesAt)},
        {"picture that is no picture", good.left(picturesAt + 5) + "not a bmp^&%$"},
        {"picture without its end", good.left(good.size() - 4)},
    };
    const auto framesBefore = framesNow();
    const auto shapesBefore = shapesNow();
    const auto picturesBefore = picturesNow();
    const QSize boardBefore = board().canvases.mainBoard.size();
    for (const auto& [name, bytes] : damaged) {
        SCOPED_TRACE(name);
        prompts->shown.clear();
        ASSERT_TRUE(files.write("bad.cg", bytes));
        menu("打开草稿", files.file("bad.cg"));
        EXPECT_EQ(lastMessage(), kOpenFailed);
        EXPECT_TRUE(sameFrames(framesNow(), framesBefore));
        EXPECT_EQ(shapesNow(), shapesBefore);
        EXPECT_EQ(picturesNow(), picturesBefore);
        EXPECT_EQ(board().canvases.mainBoard.size(), boardBefore);
    }
    // The sound draft itself opens.
    prompts->shown.clear();
    menu("打开草稿", files.file("good.cg"));
    EXPECT_TRUE(prompts->shown.empty());
}

// Frames enough for a job that takes a while: `count` frames of 320 × 240 (230 KB each).
void addLargeFrames(DraftFile& t, int count)
{
    for (int i = 0; i < count; ++i)
        ASSERT_TRUE(t.store().addFrame(bmp(320, 240, qRgb(i % 256, i / 256, 7)), 0, false, 40 + i % 3));
    refreshFrameMarks(t.store(), t.window->frameView(), true);
}

QStringList filesIn(const TempFolder& folder)
{
    return QDir(folder.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// A save runs as a job: 进度条1 counts from the first frame, and closing the window stops
// it with no message, no new file and the old draft at that name as it was.
TEST_F(DraftFile, AStoppedSaveLeavesTheOldFileAndNoOther)
{
    // The window is closed at the first look while the save runs. On a loaded machine that
    // look may come late enough for the save to pass its last look at the stop request
    // first: then the new draft is in place, as it should be, and the window opens again
    // for another try, with a longer save.
    bool stopped = false;
    for (int attempt = 1; attempt <= 6 && !stopped; ++attempt) {
        SCOPED_TRACE(attempt);
        if (attempt > 1)
            restart();
        addLargeFrames(*this, 300 * std::min(attempt, 3));
        ASSERT_TRUE(files.write("keep.cg", "the old draft"));
        bool closed = false;
        BarWatch watch(*window, [&] {
            if (!closed && state->core.jobs.busy()) {
                closed = true;
                window->close();
            }
        });
        startFromMenu("保存草稿", files.file("keep.cg"));
        ASSERT_TRUE(waitForJobs(state->core.jobs));
        EXPECT_EQ(filesIn(files), QStringList{"keep.cg"});
        if (!closed || files.read("keep.cg") != "the old draft")
            continue; // the whole draft was in place before the close reached the save
        stopped = true;
        ASSERT_FALSE(watch.seen.empty());
        EXPECT_EQ(watch.seen.front().first, 0);
        EXPECT_GT(watch.seen.front().second, 0);
        EXPECT_TRUE(prompts->shown.empty()) << lastMessage().toStdString();
    }
    EXPECT_TRUE(stopped) << "every save ended before the close reached it";
}

// A write that fails half-way ends the save with one message naming the reason; the old
// draft stays and nothing else is left.
TEST_F(DraftFile, AFailedWriteEndsTheSaveWithOneMessage)
{
    addLargeFrames(*this, 40);
    ASSERT_TRUE(files.write("keep.cg", "the old draft"));
    {
        const FileSizeLimit disk(1 << 20);
        menu("保存草稿", files.file("keep.cg"));
    }
    ASSERT_EQ(prompts->texts(), QStringList{"草稿保存失败：文件超出了磁盘或系统允许的大小"});
    EXPECT_EQ(files.read("keep.cg"), "the old draft");
    EXPECT_EQ(filesIn(files), QStringList{"keep.cg"});
}

// Opening runs as a job too. Stopped while the draft is read, it leaves the frames as they
// were; stopped while the frames go in, the frames stored until then stay, each with its
// row; a store that cannot grow ends it with one message naming the reason.
TEST_F(DraftFile, AnOpeningStoppedOrFailedLeavesTheListMatchingTheStore)
{
    constexpr int kFrames = 300;
    addLargeFrames(*this, kFrames);
    const QString path = files.file("large.cg");
    menu("保存草稿", path);
    ASSERT_EQ(lastMessage(), "保存完毕！");
    const QByteArray last = *store().readFramePicture(kFrames);

    restart();
    ClosedOpening closedOpening;
    closeTheWindowWhileOpening(*this, "打开草稿", path, closedOpening);
    if (HasFatalFailure())
        return;
    EXPECT_TRUE(closedOpening.barMoved);
    int stored = closedOpening.stored;
    EXPECT_LT(stored, kFrames);
    EXPECT_EQ(store().readFramePicture(stored), bmp(320, 240, qRgb((stored - 1) % 256, (stored - 1) / 256, 7)));

    restart();
    {
        const FileSizeLimit disk(1 << 20);
        menu("打开草稿", path);
    }
    ASSERT_EQ(prompts->shown.size(), 1u) << prompts->texts().join(" | ").toStdString();
    EXPECT_TRUE(lastMessage().startsWith("写入帧文件失败")) << lastMessage().toStdString();
    EXPECT_TRUE(lastMessage().contains("File too large")) << lastMessage().toStdString();
    stored = store().count();
    EXPECT_GT(stored, 0);
    EXPECT_LT(stored, kFrames);
    EXPECT_EQ(window->framePanel()->rowCount(), stored);
    expectNoBlockLeftOver(store());

    // And whole, the last frame is the last saved.
    restart();
    menu("打开草稿", path);
    EXPECT_TRUE(prompts->shown.empty()) << lastMessage().toStdString();
    ASSERT_EQ(store().count(), kFrames);
    EXPECT_EQ(window->framePanel()->rowCount(), kFrames);
    EXPECT_EQ(store().readFramePicture(kFrames), last);
}

} // namespace
