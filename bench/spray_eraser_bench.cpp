// SPDX-License-Identifier: GPL-3.0-or-later
// Spray gun and eraser figures on a 1920x1080 board.
//
//   spray_eraser_bench [--runs N]
//
// Spray: 10,000 dots a tick (the largest rate the panel takes) for N ticks while the
// pointer moves; prints the median and slowest tick time against the 10 ms tick, the
// dots drawn per second, and the same dots drawn the textbook way (a sine and a cosine
// per dot, QImage::setPixel on both pictures) as the reference.
//
// Eraser: 500 shapes of mixed kinds spread over the board (seeded), the eraser (20 x 20)
// dragged across them; prints the median and slowest move against the 16 ms budget.
#include "board/board_state.h"
#include "board/mouse_machine.h"
#include "board/render.h"
#include "board/tools.h"
#include "board/tools/spray_tool.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// The host the two tools need: an outline it keeps. The bench fires the spray's ticks itself.
class BenchHost final : public BoardHost {
public:
    QRect outline{0, 0, 20, 20};
    bool textBoxVisible() const override { return false; }
    QRect textBoxGeometry() const override { return {}; }
    void setTextBoxGeometry(const QRect&) override {}
    QString textBoxText() const override { return {}; }
    void setTextBoxText(const QString&) override {}
    void showTextBox() override {}
    void hideTextBox() override {}
    void focusTextBox() override {}
    bool askYesNo(const QString&) override { return false; }
    void openBoardPopupMenu() override {}
    void focusMainWindow() override {}
    void showToolChosen(int) override {}
    bool propertiesPanelLoaded() const override { return true; }
    void togglePropertiesPanel() override {}
    void fillPropertiesPanel() override {}
    void showShapeStyleInPanel(const ShapeRecord&) override {}
    void showPickedColour(quint32) override {}
    bool pickerArmed() const override { return false; }
    void applyPickedColour() override {}
    void showRoundedCornerControls(bool) override {}
    bool roundedCornerControlsShown() const override { return false; }
    void showPickerControls(bool) override {}
    bool pickerControlsShown() const override { return false; }
    bool roundedCorners() const override { return false; }
    QPoint boardScreenOrigin() const override { return {}; }
    QPoint pointerScreenPosition() const override { return {}; }
    void chooseEraser() override {}
    void hideEraserControls() override {}
    QRect eraserOutline() const override { return outline; }
    void moveEraserOutline(QPoint topLeft) override { outline.moveTopLeft(topLeft); }
    bool framesBusy() override { return false; }
    void cropFramesToBand(const Rect&) override {}
    void hideResizeHandles() override {}
};

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void benchSpray(int runs)
{
    BoardState board;
    board.canvases.mainBoard.resize(kWidth, kHeight);
    createWorkBoards(board.canvases);
    BenchHost host;
    selectTool(board, host, 8);
    board.tools.options.sprayRadius = 50;
    board.tools.options.sprayDotsPerTick = 10000;
    board.tools.options.sprayColour = 0x0000FF;
    board.tools.options.sprayRandom.seed(7);
    boardLeftDown(board, host, 200, 200, 0);
    ToolTimer& sprayTimer = board.tools.timers.timer(kSprayTimer);
    std::vector<double> ticks;
    QElapsedTimer timer;
    for (int i = 0; i < runs; ++i) {
        boardMouseMove(board, host, 200 + i * 5 % 1500, 200 + i * 3 % 700, 0);
        timer.start();
        sprayTimer.fire();
        ticks.push_back(timer.nsecsElapsed() / 1e6);
    }
    timer.start();
    boardLeftUp(board, host, 200, 200, 0);
    const double release = timer.nsecsElapsed() / 1e6;

    // The reference: each dot's sine and cosine computed, each pixel set through QImage.
    QImage main(kWidth, kHeight, QImage::Format_RGB32), composite(kWidth, kHeight, QImage::Format_RGB32);
    std::mt19937 random(7);
    std::vector<double> reference;
    for (int i = 0; i < runs; ++i) {
        const int cx = 200 + i * 5 % 1500, cy = 200 + i * 3 % 700;
        timer.start();
        for (int d = 0; d < 10000; ++d) {
            const int r = std::uniform_int_distribution<int>(1, 50)(random);
            const int a = std::uniform_int_distribution<int>(1, 360)(random);
            const double theta = float(a * 3.1415926535 / 180);
            const int x = int(r * std::cos(theta) + cx), y = int(r * std::sin(theta) + cy);
            if (main.valid(x, y)) {
                main.setPixel(x, y, qRgb(255, 0, 0));
                composite.setPixel(x, y, qRgb(255, 0, 0));
            }
        }
        reference.push_back(timer.nsecsElapsed() / 1e6);
    }
    const double m = median(ticks), ref = median(reference);
    std::printf("spray, 10000 dots a tick, %d ticks: median %.3f ms, slowest %.3f ms (tick 10 ms), %.0f dots/s; "
                "release %.3f ms\n",
                runs, m, *std::max_element(ticks.begin(), ticks.end()), m > 0 ? 10000 / (m / 1000) : 0.0, release);
    std::printf("reference (sine and cosine per dot, QImage::setPixel): median %.3f ms, ratio %.2f\n", ref,
                m > 0 ? ref / m : 0.0);
}

void benchEraser(int runs)
{
    BoardState board;
    board.canvases.mainBoard.resize(kWidth, kHeight);
    createWorkBoards(board.canvases);
    std::mt19937 random(11);
    const QString kinds[] = {kKindRectangle, kKindEllipse, kKindLine, kKindArrow, kKindText};
    for (int i = 0; i < 500; ++i) {
        ShapeRecord shape;
        shape.kind = kinds[i % 5];
        const int x = std::uniform_int_distribution<int>(0, kWidth - 120)(random);
        const int y = std::uniform_int_distribution<int>(0, kHeight - 80)(random);
        shape.rect = Rect{x, y, x + std::uniform_int_distribution<int>(10, 120)(random),
                          y + std::uniform_int_distribution<int>(10, 80)(random)};
        shape.text = QStringLiteral("橡皮");
        shape.style = readBoardStyle(board.canvases);
        shape.style.penType = 1;
        shape.style.brushType = i % 2;
        board.document.addShape(shape);
    }
    redrawShapes(board.document, board.canvases);
    BenchHost host;
    selectTool(board, host, 10);
    boardLeftDown(board, host, 10, 540, 0);
    std::vector<double> moves;
    QElapsedTimer timer;
    for (int i = 0; i < runs; ++i) {
        timer.start();
        boardMouseMove(board, host, 10 + i * 1900 / std::max(runs, 1), 540 + (i % 40) * 5, 0);
        moves.push_back(timer.nsecsElapsed() / 1e6);
    }
    boardLeftUp(board, host, 0, 0, 0);
    std::printf("eraser 20x20 over 500 shapes, %d moves: median %.3f ms, slowest %.3f ms (budget 16 ms)\n", runs,
                median(moves), *std::max_element(moves.begin(), moves.end()));
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    int runs = 200;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--runs") == 0)
            runs = std::max(1, std::atoi(argv[i + 1]));
    benchSpray(runs);
    benchEraser(runs);
    return 0;
}
