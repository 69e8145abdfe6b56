// SPDX-License-Identifier: GPL-3.0-or-later
// The properties panel's rule: a change lands on the selected shape when its kind takes
// it, otherwise on the board's style, and only the board's style is saved in "绘图".
#include "board/properties.h"

#include "board/board_fixture.h"
#include "core/settings.h"
#include "platform/gbk.h"
#include "support/temp_folder.h"

#include <algorithm>
#include <functional>

namespace {

// A board with one shape of a kind selected (none for the empty kind) and its own
// settings file.
struct Case {
    BoardState board;
    TempFolder folder;
    Settings settings{settingsPathIn(folder.path())};
    int textBoxCalls = 0;

    explicit Case(const QString& kind = {})
    {
        board.canvases.mainBoard.resize(80, 60);
        createWorkBoards(board.canvases);
        board.tools.options.panelReady = true;
        if (kind.isEmpty())
            return;
        ShapeRecord shape = makeShape(kind, Rect{10, 10, 40, 30});
        shape.text = QStringLiteral("字");
        board.document.addShape(shape);
        board.document.selectedShape = 1;
    }
    PanelContext context()
    {
        return PanelContext{board, &settings, [this](const CanvasFont&, Colour) { ++textBoxCalls; }};
    }
    QByteArray file() const { return folder.read(kSettingsFileName); }
};

// One control applied once, the style field it changes on a shape and on the board.
struct Change {
    const char* name;
    const char* key; // written with no selection; nullptr: never saved
    std::function<void(PanelContext)> apply;
    std::function<qint64(const StyleRecord&)> onShape;
    std::function<qint64(const Canvas&)> onBoard;
    QString takingKind; // the selected kind it lands on
};

std::vector<Change> changes()
{
    return {
        {"pen colour", kKeyPenColour, [](PanelContext c) { changePickerColour(c, PickerTag::Pen, 255); },
         [](const StyleRecord& s) { return s.penColor; }, [](const Canvas& b) { return qint64(b.penColour()); },
         kKindRectangle},
        {"brush colour", kKeyBrushColour, [](PanelContext c) { changePickerColour(c, PickerTag::Brush, 255); },
         [](const StyleRecord& s) { return s.brushColor; }, [](const Canvas& b) { return qint64(b.brushColour()); },
         kKindRectangle},
        {"pen type", nullptr, [](PanelContext c) { changeStyle(c, StyleControl::PenType, 3); },
         [](const StyleRecord& s) { return s.penType; }, [](const Canvas& b) { return qint64(b.penType()); },
         kKindRectangle},
        {"brush type", nullptr, [](PanelContext c) { changeStyle(c, StyleControl::BrushType, 9); },
         [](const StyleRecord& s) { return s.brushType; }, [](const Canvas& b) { return qint64(b.brushType()); },
         kKindRectangle},
        {"drawing unit", nullptr, [](PanelContext c) { changeStyle(c, StyleControl::DrawingUnit, 2); },
         [](const StyleRecord& s) { return s.drawingUnit; }, [](const Canvas& b) { return qint64(b.drawingUnit()); },
         kKindRectangle},
        {"draw mode", nullptr, [](PanelContext c) { changeStyle(c, StyleControl::DrawMode, 6); },
         [](const StyleRecord& s) { return s.drawMode; }, [](const Canvas& b) { return qint64(b.drawMode()); },
         kKindRectangle},
        {"pen width", kKeyPenWidth, [](PanelContext c) { changeStyle(c, StyleControl::PenWidth, 0, "7"); },
         [](const StyleRecord& s) { return s.penWidth; }, [](const Canvas& b) { return qint64(b.penWidth()); },
         kKindRectangle},
        {"text colour", kKeyTextColour, [](PanelContext c) { changePickerColour(c, PickerTag::Text, 255); },
         [](const StyleRecord& s) { return s.textColor; }, [](const Canvas& b) { return qint64(b.textColour()); },
         kKindText},
        {"text background", nullptr, [](PanelContext c) { changePickerColour(c, PickerTag::TextBack, 255); },
         [](const StyleRecord& s) { return s.textBackColor; },
         [](const Canvas& b) { return qint64(b.textBackColour()); }, kKindText},
        {"font size", kKeyFontSize, [](PanelContext c) { changeFontSize(c, "12"); },
         [](const StyleRecord& s) { return s.font.size; }, [](const Canvas& b) { return qint64(b.font().size); },
         kKindText},
    };
}

TEST(Properties, EachControlLandsOnAShapeOfAFittingKindOrOnTheBoardAndOnlyTheBoardIsSaved)
{
    const QString kinds[] = {QString(), kKindRectangle, kKindText, kKindPicture};
    for (const Change& change : changes()) {
        for (const QString& kind : kinds) {
            SCOPED_TRACE(std::string(change.name) + " with " + (kind.isEmpty() ? "no selection" : kind.toStdString()));
            Case t(kind);
            const qint64 boardBefore = change.onBoard(t.board.canvases.mainBoard);
            const StyleRecord shapeBefore = kind.isEmpty() ? StyleRecord{} : t.board.document.shapeList.at(1).style;
            change.apply(t.context());

            if (kind.isEmpty()) {
                EXPECT_NE(change.onBoard(t.board.canvases.mainBoard), boardBefore);
            } else {
                EXPECT_EQ(change.onBoard(t.board.canvases.mainBoard), boardBefore) << "the board keeps its style";
                const StyleRecord after = t.board.document.shapeList.at(1).style;
                if (kind == change.takingKind)
                    EXPECT_NE(change.onShape(after), change.onShape(shapeBefore));
                else
                    EXPECT_EQ(after, shapeBefore);
            }
            const QByteArray file = t.file();
            if (kind.isEmpty() && change.key)
                EXPECT_TRUE(file.contains(toGbk(QStringLiteral("[绘图]")))
                            && file.contains(toGbk(QString::fromUtf8(change.key)) + "="))
                    << file.toStdString();
            else
                EXPECT_TRUE(file.isEmpty()) << file.toStdString();
        }
    }
}

TEST(Properties, PenColourWithNoSelectionIsOnBothBoardsAndSavedAsDecimalGbk)
{
    Case t;
    changePickerColour(t.context(), PickerTag::Pen, 255);
    EXPECT_EQ(t.board.canvases.mainBoard.penColour(), 255u);
    EXPECT_EQ(t.board.canvases.compositeBoard.penColour(), 255u);
    EXPECT_TRUE(t.file().contains(toGbk(QStringLiteral("画笔颜色=255"))));
}

TEST(Properties, SprayAndBackgroundPickersActAsWithoutSelectionWhatEverIsSelected)
{
    for (const QString& kind : {kKindRectangle, kKindText, kKindPicture}) {
        SCOPED_TRACE(kind.toStdString());
        Case t(kind);
        changePickerColour(t.context(), PickerTag::Spray, 0x123456);
        changePickerColour(t.context(), PickerTag::Background, 0x00FF00);
        EXPECT_EQ(t.board.tools.options.sprayColour, 0x123456u);
        EXPECT_EQ(t.board.canvases.mainBoard.backgroundColour(), 0x00FF00u);
        EXPECT_EQ(t.board.canvases.compositeBoard.backgroundColour(), 0x00FF00u);
        EXPECT_TRUE(t.file().contains(toGbk(QStringLiteral("喷枪颜色=1193046"))));
        EXPECT_TRUE(t.file().contains(toGbk(QStringLiteral("画板背景色=65280"))));
    }
}

TEST(Properties, NothingChangesUntilThePanelIsReady)
{
    Case t;
    t.board.tools.options.panelReady = false;
    const StyleRecord before = readBoardStyle(t.board.canvases);
    changeStyle(t.context(), StyleControl::PenWidth, 0, "9");
    changeStyle(t.context(), StyleControl::PenType, 3);
    changeFontSize(t.context(), "30");
    EXPECT_EQ(readBoardStyle(t.board.canvases), before);
    EXPECT_TRUE(t.file().isEmpty());
}

TEST(Properties, TypedNumbersAreReadAndBounded)
{
    struct Row {
        const char* typed;
        int radius, rate, penWidth, fontSize, corner, eraser;
    };
    const Row rows[] = {
        {"25", 12, 25, 25, 25, 25, 25},
        {"abc", 1, 0, 0, kMinFontSize, 0, 1}, // no number: 0, where 0 can be
        {"1", 1, 1, 1, 1, 1, 1},              // a range of 1 still sprays at radius 1
        {"-40", 1, 0, 0, kMinFontSize, 0, 1},
        {"99999999", kMaxSprayRadius, kMaxSprayDotsPerTick, kMaxPenWidth, kMaxFontSize, kMaxCornerSize, kMaxEraserSide},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.typed);
        Case t;
        const QString typed = QString::fromUtf8(row.typed);
        setSprayRange(t.context(), typed);
        setSprayRate(t.context(), typed);
        changeStyle(t.context(), StyleControl::PenWidth, 0, typed);
        changeFontSize(t.context(), typed);
        setCornerWidth(t.board.tools, typed);
        setCornerHeight(t.board.tools, typed);
        EXPECT_EQ(t.board.tools.options.sprayRadius, row.radius);
        EXPECT_EQ(t.board.tools.options.sprayDotsPerTick, row.rate);
        EXPECT_EQ(t.board.canvases.mainBoard.penWidth(), row.penWidth);
        EXPECT_EQ(t.board.canvases.mainBoard.font().size, row.fontSize);
        EXPECT_EQ(t.board.tools.cornerWidth, row.corner);
        EXPECT_EQ(t.board.tools.cornerHeight, row.corner);
        EXPECT_EQ(eraserSide(typed), row.eraser);
        // What was typed is what is saved.
        EXPECT_TRUE(t.file().contains(toGbk(QStringLiteral("喷射范围=") + typed)));
    }
}

TEST(Properties, BoardSizeIsBoundedAndKeepsWhatTheBoardShows)
{
    struct Row {
        int width, height, expectWidth, expectHeight;
    };
    const Row rows[] = {{320, 60, 320, 60}, {0, -5, 1, 1}, {-100000, 40, 1, 40}, {40, 1 << 30, 40, kMaxBoardSide}};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.width << " x " << row.height);
        Case t;
        t.board.canvases.mainBoard.setPixel(0, 0, kRed);
        setBoardSize(t.board.canvases, row.width, row.height);
        EXPECT_EQ(t.board.canvases.mainBoard.width(), row.expectWidth);
        EXPECT_LE(t.board.canvases.mainBoard.height(), row.expectHeight); // the canvas caps the pixel count too
        EXPECT_GE(t.board.canvases.mainBoard.height(), 1);
        EXPECT_EQ(t.board.canvases.compositeBoard.size(), t.board.canvases.mainBoard.size());
        EXPECT_EQ(t.board.canvases.savedBoard.size(), t.board.canvases.mainBoard.size());
        EXPECT_EQ(t.board.canvases.mainBoard.pixel(0, 0), kRed);
    }
    Case t;
    setBoardSize(t.board.canvases, 100, 70, false);
    EXPECT_EQ(t.board.canvases.mainBoard.size(), QSize(100, 70));
    EXPECT_EQ(t.board.canvases.compositeBoard.size(), QSize(80, 60)) << "a drag leaves the work boards to the release";
}

TEST(Properties, PickedColourGoesToThePickerOfItsTagOnce)
{
    ToolOptions options;
    pressPicker(options, PickerTag::Brush);
    EXPECT_TRUE(options.pickerArmed);
    options.pickerTag = PickerTag::Brush; // 取色 wrote into the brush picker
    EXPECT_EQ(resolvePickerTag(options, PickerTag::Pen), PickerTag::Brush);
    EXPECT_EQ(options.pickerTag, PickerTag::None);
    EXPECT_EQ(resolvePickerTag(options, PickerTag::Pen), PickerTag::Pen);
    EXPECT_EQ(options.pickerControl, PickerTag::Pen);
}

TEST(Properties, ChosenFontGoesToASelectedTextOtherwiseToTheBoardWithItsColour)
{
    CanvasFont chosen;
    chosen.name = QStringLiteral("黑体");
    chosen.size = 20;
    chosen.bold = true;
    chosen.angle = 45; // the board's angle stays
    {
        Case t(kKindText);
        const CanvasFont boardFont = t.board.canvases.mainBoard.font();
        applyChosenFont(t.context(), chosen, 255);
        EXPECT_EQ(t.board.document.shapeList.at(1).style.font.name, chosen.name);
        EXPECT_EQ(t.board.document.shapeList.at(1).style.font.angle, boardFont.angle);
        EXPECT_EQ(t.board.canvases.mainBoard.font(), boardFont);
        EXPECT_EQ(t.board.canvases.mainBoard.textColour(), 0u);
    }
    {
        Case t(kKindPicture);
        applyChosenFont(t.context(), chosen, 255);
        EXPECT_EQ(t.board.canvases.mainBoard.font().size, 20);
        EXPECT_TRUE(t.board.canvases.mainBoard.font().bold);
        EXPECT_EQ(t.board.canvases.mainBoard.textColour(), 255u);
        EXPECT_EQ(t.textBoxCalls, 1);
        EXPECT_TRUE(t.file().isEmpty());
    }
}

} // namespace
