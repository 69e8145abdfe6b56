// SPDX-License-Identifier: GPL-3.0-or-later
// Board rendering figures.
//
//   render_bench [--runs N]
//
// Full redraw (redrawShapes onto 主画板) of 200 mixed shapes on a 1920x1080 board:
// 20 pictures with a transparent colour, 8 freehand lines of 500 points, rectangles
// (square and rounded), ellipses, texts, arrows, lines and polygons. Prints the median
// and the fastest time in ms over N runs (30 by default).
//
// Then refreshFrameMarks on 10,000 frames (1,000 distinct pictures), with the frame
// panel's rows rewritten and without, against the textbook marking that compares every
// frame with every later one through a growing "done" text (the reference).
#include "board/board_state.h"
#include "board/render.h"
#include "app/frame_panel.h"
#include "core/frame_list_view.h"
#include "core/frame_marks.h"
#include "core/frame_store.h"

#include <QElapsedTimer>
#include <QApplication>
#include <QTemporaryDir>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr Colour kKey = 0x00FF00; // the pictures' transparent colour

// A picture with a key-coloured border and a gradient inside.
QImage keyedPicture(int width, int height, int seed)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const bool border = x < width / 8 || y < height / 8 || x >= width - width / 8 || y >= height - height / 8;
            line[x] = border ? toQRgb(kKey) : qRgb((x * 255) / width, (y * 255) / height, (seed * 37) & 0xff);
        }
    }
    return image;
}

ShapeRecord styled(const QString& kind, Rect rect, int i)
{
    ShapeRecord shape;
    shape.kind = kind;
    shape.rect = rect;
    shape.style.penType = 1;
    shape.style.penWidth = 1 + i % 4;
    shape.style.penColor = qint32((i * 0x123457) & 0xFFFFFF);
    shape.style.brushType = i % 3 == 0 ? 0 : (i % 3 == 1 ? 1 : 2 + i % 6);
    shape.style.brushColor = qint32((i * 0x0A0B0C + 0x404040) & 0xFFFFFF);
    shape.style.drawMode = kDrawModeCopyPen;
    shape.style.textColor = qint32((i * 0x030507) & 0xFFFFFF);
    shape.style.textBackColor = 0xFFFFFF;
    shape.style.font.size = 9 + i % 20;
    return shape;
}

void addShapes(BoardDocument& document)
{
    unsigned seed = 12345;
    auto next = [&seed](int range) {
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 8) % unsigned(range));
    };
    auto randomRect = [&](int maxSide) {
        const int x = next(kWidth - maxSide), y = next(kHeight - maxSide);
        return Rect{x, y, x + 20 + next(maxSide - 20), y + 20 + next(maxSide - 20)};
    };

    for (int i = 0; i < 200; ++i) {
        const int kindIndex = i % 10;
        if (kindIndex == 0) { // 20 pictures
            const int number = document.pictures.add(keyedPicture(160 + i, 120 + i / 2, i));
            ShapeRecord shape = styled(kKindPicture, randomRect(400), i);
            shape.points = {QPoint(int(kKey), 0)};
            shape.picture = number;
            document.addShape(shape, PictureHold::Adopt);
        } else if (kindIndex == 1 && i < 80) { // 8 freehand lines of 500 points
            ShapeRecord shape = styled(kKindFreehand, Rect{}, i);
            shape.points.clear();
            double x = next(kWidth), y = next(kHeight);
            for (int p = 0; p < 500; ++p) {
                x = std::clamp(x + std::cos(p * 0.1 + i) * 8.0, 0.0, kWidth - 1.0);
                y = std::clamp(y + std::sin(p * 0.13 + i) * 8.0, 0.0, kHeight - 1.0);
                shape.points << QPoint(int(x), int(y));
            }
            document.addShape(shape);
        } else {
            static const QString kinds[] = {kKindRectangle, kKindRectangle, kKindEllipse, kKindText,
                                            kKindArrow,     kKindLine,      kKindPolygon, kKindEllipse};
            const QString& kind = kinds[i % 8];
            ShapeRecord shape = styled(kind, randomRect(300), i);
            if (kind == kKindRectangle && i % 2)
                shape.points = {QPoint(10, 10)};
            if (kind == kKindArrow || kind == kKindLine)
                shape.points = {QPoint(i % 2, (i / 2) % 2)};
            if (kind == kKindText)
                shape.text = QStringLiteral("动画文字 Text %1").arg(i);
            if (kind == kKindPolygon) {
                const Rect r = shape.rect;
                shape.points = {QPoint(r.left, r.top), QPoint(r.right, r.top), QPoint(r.right, r.bottom),
                                QPoint(r.left, r.bottom), QPoint((r.left + r.right) / 2, r.top)};
            }
            document.addShape(shape);
        }
    }
}

// Marks as the textbook does it: quadratic in the frame count.
QString referenceMarks(FrameStore& store)
{
    QString done = QStringLiteral(",");
    QString marks;
    int next = 1;
    for (int i = 1; i <= store.count(); ++i) {
        if (!done.contains(QLatin1Char(',') + QString::number(i) + QLatin1Char(','))) {
            store.changeFrame(i).mark = next;
            done += QString::number(i) + QLatin1Char(',');
            for (int j = i + 1; j <= store.count(); ++j)
                if (store.frame(j).digest == store.frame(i).digest) {
                    store.changeFrame(j).mark = next;
                    done += QString::number(j) + QLatin1Char(',');
                }
            ++next;
        }
        marks += QString::number(store.frame(i).mark);
    }
    return marks;
}

// The frame panel's real list widget as the marks refresh sees it.
class PanelRows final : public FrameListView {
public:
    explicit PanelRows(FramePanel& panel) : panel_(panel) {}
    int rowCount() const override { return panel_.rowCount(); }
    int currentRow() const override { return panel_.currentRow(); }
    std::vector<int> selectedRows() const override { return panel_.selectedRows(); }
    void setCurrentRow(int row) override { panel_.selectRow(row); }
    void appendRow(const QString& number) override { panel_.appendRow(number); }
    void setRow(int row, const QString& number, const QString& delay, const QString& mark) override
    {
        panel_.setRow(row, number, delay, mark);
    }
    QString delayCell(int row) const override { return panel_.delayCell(row); }
    void setDelayCell(int row, const QString& text) override { panel_.setDelayCell(row, text); }
    void removeRow(int row) override { panel_.removeRow(row); }
    void removeLastRow() override { panel_.removeLastRow(); }
    void removeAllRows() override { panel_.removeAllRows(); }
    void setStatusText(const QString& text) override { panel_.setStatusText(text); }
    QByteArray boardPicture() override { return {}; }
    void showFramePicture(int) override {}
    void clearBoardPicture() override {}

private:
    FramePanel& panel_;
};

int benchMarks()
{
    constexpr int kFrames = 10000;
    QTemporaryDir dir;
    FrameStore store;
    if (!dir.isValid() || !store.create(dir.path()))
        return 1;
    for (int i = 0; i < kFrames; ++i)
        if (!store.addFrame(QByteArray::number(i % 1000), 0, false, 100))
            return 1;
    FramePanel widget(nullptr);
    PanelRows panel(widget);
    auto time = [](auto&& run) {
        QElapsedTimer timer;
        timer.start();
        run();
        return timer.nsecsElapsed() / 1e6;
    };
    QString ours, reference;
    const double rows = time([&] { ours = refreshFrameMarks(store, panel, true); });
    const double again = time([&] { refreshFrameMarks(store, panel, true); });
    const double marksOnly = time([&] { refreshFrameMarks(store, panel, false); });
    const double textbook = time([&] { reference = referenceMarks(store); });
    std::printf("refreshFrameMarks, %d frames: %.1f ms with new rows, %.1f ms rewriting rows, %.1f ms marks only; "
                "reference %.1f ms (ratio reference/ours %.0fx); same marks: %s\n",
                kFrames, rows, again, marksOnly, textbook, textbook / marksOnly, ours == reference ? "yes" : "NO");
    return ours == reference ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    int runs = 30;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--runs") == 0)
            runs = std::max(1, std::atoi(argv[++i]));

    BoardState board;
    board.canvases.mainBoard.resize(kWidth, kHeight);
    createWorkBoards(board.canvases);
    addShapes(board.document);

    redrawShapes(board.document, board.canvases); // warm-up: fonts, pattern brushes
    std::vector<double> times;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer timer;
        timer.start();
        redrawShapes(board.document, board.canvases);
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    std::printf("full redraw, %d shapes on %dx%d: median %.2f ms, fastest %.2f ms (%d runs)\n",
                board.document.shapeList.count(), kWidth, kHeight, times[times.size() / 2], times.front(), runs);

    board.document.clearShapes();
    return benchMarks();
}
