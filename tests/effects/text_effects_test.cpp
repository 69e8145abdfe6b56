// SPDX-License-Identifier: GPL-3.0-or-later
// The typing and colour-changing text effects over a real frame store: what each frame
// shows, where the frames go, and the runs that are refused.
#include "effects/colour_text_effect.h"
#include "effects/effect_run.h"
#include "effects/effects_fixture.h"
#include "effects/typing_effect.h"

#include <cstring>

namespace {

struct TextEffects : EffectsFixture {
    void SetUp() override
    {
        EffectsFixture::SetUp();
        host.boardState.document.placementPoint = QPoint(10, 20);
    }
    TypingRequest typing(const QString& text, const QString& placement, const QString& speed = QStringLiteral("70"))
    {
        TypingRequest r;
        r.text = text;
        r.speedMs = speed;
        r.letterSpacing = QStringLiteral("1");
        r.lineSpacing = QStringLiteral("4");
        r.colour = 0x0000FF;
        r.fontSize = QStringLiteral("12");
        r.fontName = QStringLiteral("宋体");
        r.placement = placement;
        return r;
    }
    // The board as a text effect draws on it: 主画板's picture, the request's font.
    Canvas textBoard(Colour colour, const QImage& under = {}) const
    {
        Canvas b = host.boardState.canvases.mainBoard;
        CanvasFont font = b.font();
        font.size = 12;
        font.name = QStringLiteral("宋体");
        b.setFont(font);
        b.setTextColour(colour);
        if (!under.isNull())
            b.drawPicture(under, 0, 0, under.width(), under.height());
        return b;
    }
    bool finished() const { return messages().contains(QStringLiteral("添加完毕")); }
};

struct Letter {
    const char* text;
    int cells; // x = 10 + cells · xStep
    int line;  // y = 20 + line · yStep
};

TEST_F(TextEffects, TypingMakesOneFramePerCharacterWithEverythingTypedSoFar)
{
    const int cellWidth = measureLetterWidth(12);
    const int cellHeight = measureLetterHeight(12);
    ASSERT_GT(cellWidth, 0);
    struct Case {
        const char* text;
        std::vector<Letter> letters;
    };
    const Case cases[] = {
        {"ab", {{"a", 0, 0}, {"b", 1, 0}}},
        // A two-byte character takes two cells.
        {"中文", {{"中", 0, 0}, {"文", 2, 0}}},
        // A line break starts the next line at the placement point; it makes no frame.
        {"a\nb", {{"a", 0, 0}, {"b", 0, 1}}},
        {"a\r\n\r\nb", {{"a", 0, 0}, {"b", 0, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_TRUE(store.clearFrameStore());
        prompts->shown.clear();
        ASSERT_TRUE(ran(addTypingEffect(host, typing(QString::fromUtf8(c.text), QStringLiteral("帧列表后")))));
        EXPECT_TRUE(finished());
        ASSERT_EQ(store.count(), int(c.letters.size()));
        Canvas expected = textBoard(0x0000FF);
        for (size_t i = 0; i < c.letters.size(); ++i) {
            const Letter& l = c.letters[i];
            expected.drawText(10 + l.cells * cellWidth, 20 + l.line * cellHeight, QString::fromUtf8(l.text));
            EXPECT_EQ(picture(int(i) + 1), expected.image()) << "frame " << i + 1;
            EXPECT_EQ(store.frame(int(i) + 1).delayMs, 70);
        }
        EXPECT_EQ(host.list.rowCount(), store.count()); // the rows were rewritten
    }
}

TEST_F(TextEffects, TypedLettersInSongTiCoverNoneTypedBefore)
{
    // Each letter is written with its background: a letter wider than its cell would wipe
    // out the right edge of the one before.
    for (const char* text : {"HWim", "Hello, World!", "MMMM"}) {
        SCOPED_TRACE(text);
        ASSERT_TRUE(store.clearFrameStore());
        ASSERT_TRUE(ran(addTypingEffect(host, typing(QString::fromUtf8(text), QStringLiteral("帧列表后")))));
        ASSERT_EQ(store.count(), int(std::strlen(text)));
        Canvas expected = textBoard(0x0000FF);
        expected.drawText(10, 20, QString::fromUtf8(text));
        EXPECT_EQ(picture(store.count()), expected.image());
    }
}

TEST_F(TextEffects, TypingGoesAfterTheSelectedFrame)
{
    makeFrames({100, 100, 100}, 0);
    ASSERT_TRUE(ran(addTypingEffect(host, typing(QStringLiteral("ab"), QStringLiteral("选中帧后")))));
    EXPECT_EQ(delays(), (std::vector<int>{100, 70, 70, 100, 100}));
    EXPECT_EQ(picture(4).pixel(60, 30), baseColour(2));
}

TEST_F(TextEffects, TypingLaidOverFramesShowsTheTextSoFarOnEach)
{
    makeFrames({100, 100, 100}, 0);
    ASSERT_TRUE(
        ran(addTypingEffect(host, typing(QStringLiteral("abcd"), QStringLiteral("附加到选中帧及后面帧"), "100"))));
    EXPECT_TRUE(finished());
    EXPECT_EQ(delays(), (std::vector<int>{100, 100, 100, 100}));
    const char* typed[] = {"a", "ab", "abc", "abcd"};
    const int bases[] = {1, 2, 3, 3};
    for (int n = 1; n <= 4; ++n) {
        Canvas expected = textBoard(0x0000FF, plain(baseColour(bases[n - 1])));
        expected.drawText(10, 20, QString::fromUtf8(typed[n - 1]));
        EXPECT_EQ(picture(n), expected.image()) << "frame " << n;
    }
}

TEST_F(TextEffects, TypingCanLeaveTheWholeTextOnTheFramesAfterTheLastStep)
{
    for (const bool keep : {false, true}) {
        SCOPED_TRACE(keep ? "checked" : "unchecked");
        ASSERT_TRUE(store.clearFrameStore());
        makeFrames({100, 100, 100, 100, 100}, 0);
        TypingRequest r = typing(QStringLiteral("ab"), QStringLiteral("附加到选中帧及后面帧"), "100");
        r.textOnLaterFrames = keep;
        ASSERT_TRUE(ran(addTypingEffect(host, r)));
        ASSERT_EQ(store.count(), 5);
        for (int n = 3; n <= 5; ++n) {
            Canvas expected = textBoard(0x0000FF, plain(baseColour(n)));
            if (keep)
                expected.drawText(10, 20, QStringLiteral("ab"));
            EXPECT_EQ(picture(n), expected.image()) << "frame " << n;
        }
    }
}

TEST_F(TextEffects, RefusedRunsSayWhyAndAddNothing)
{
    struct Case {
        const char* name;
        const char* text;
        const char* placement;
        const char* speed;
        int selectedRow;
        bool recording;
        const char* message;
    };
    const Case cases[] = {
        {"no text", "", "帧列表后", "100", 0, false, "输入要添加打字效果的文本"},
        {"lay-over without a row", "ab", "附加到选中帧及后面帧", "100", -1, false, "请在帧列表选择要添加的位置"},
        {"after a row without a row", "ab", "选中帧后", "100", -1, false, "请在帧列表选择要添加的位置"},
        {"a stale row", "ab", "选中帧后", "100", 7, false, "请在帧列表选择要添加的位置"},
        {"lay-over with an empty delay box", "ab", "附加到选中帧及后面帧", "", 0, false, "请输入大于0的毫秒数"},
        {"a negative delay", "ab", "帧列表后", "-5", 0, false, "请输入大于0的毫秒数"},
        {"while recording or playing", "ab", "帧列表后", "100", 0, true, "录制、播放或保存时不能添加效果帧"},
    };
    makeFrames({100, 100});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompts->shown.clear();
        host.list.current = c.selectedRow;
        host.recording = c.recording;
        const std::vector<FrameRecord> before = store.frameList();
        EXPECT_FALSE(addTypingEffect(
            host, typing(QString::fromUtf8(c.text), QString::fromUtf8(c.placement), QString::fromUtf8(c.speed))));
        ColourTextRequest colour;
        colour.text = QString::fromUtf8(c.text);
        colour.delayMs = QString::fromUtf8(c.speed);
        colour.placement = QString::fromUtf8(c.placement);
        colour.colours = {QStringLiteral("255")};
        EXPECT_FALSE(addColorTextEffect(host, colour));
        EXPECT_EQ(messages(), QStringList(2, QString::fromUtf8(c.message)));
        EXPECT_EQ(store.frameList(), before);
    }
}

TEST_F(TextEffects, ColourTextMakesOneFramePerColourOfTheList)
{
    ColourTextRequest r;
    r.text = QStringLiteral("变色");
    r.delayMs = QStringLiteral("90");
    r.fontSize = QStringLiteral("12");
    r.fontName = QStringLiteral("宋体");
    r.placement = QStringLiteral("帧列表后");
    r.colours = {QStringLiteral("255"), QStringLiteral("65280"), QStringLiteral("16711680"), QStringLiteral("abc")};
    ASSERT_TRUE(ran(addColorTextEffect(host, r)));
    EXPECT_TRUE(finished());
    EXPECT_EQ(delays(), (std::vector<int>{90, 90, 90, 90}));
    // Red, green, blue, and black for an item that is no number.
    const Colour colours[] = {0x0000FF, 0x00FF00, 0xFF0000, 0x000000};
    for (int n = 1; n <= 4; ++n) {
        Canvas expected = textBoard(colours[n - 1]);
        expected.drawText(10, 20, r.text);
        EXPECT_EQ(picture(n), expected.image()) << "frame " << n;
    }
}

TEST_F(TextEffects, ColourTextLaidOverColoursTheFramesItReaches)
{
    makeFrames({100, 100, 100, 100, 100}, 1);
    ColourTextRequest r;
    r.text = QStringLiteral("ab");
    r.delayMs = QStringLiteral("100");
    r.fontSize = QStringLiteral("12");
    r.fontName = QStringLiteral("宋体");
    r.placement = QStringLiteral("附加到选中帧及后面帧");
    r.colours = {QStringLiteral("255"), QStringLiteral("65280"), QStringLiteral("16711680")};
    ASSERT_TRUE(ran(addColorTextEffect(host, r)));
    ASSERT_EQ(store.count(), 5);
    EXPECT_EQ(picture(1), plain(baseColour(1)));
    EXPECT_EQ(picture(5), plain(baseColour(5)));
    const Colour colours[] = {0x0000FF, 0x00FF00, 0xFF0000};
    for (int n = 2; n <= 4; ++n) {
        Canvas expected = textBoard(colours[n - 2], plain(baseColour(n)));
        expected.drawText(10, 20, r.text);
        EXPECT_EQ(picture(n), expected.image()) << "frame " << n;
    }
}

TEST_F(TextEffects, ColourTextWithoutColoursEndsWithoutFrames)
{
    ColourTextRequest r;
    r.text = QStringLiteral("ab");
    r.delayMs = QStringLiteral("100");
    r.placement = QStringLiteral("帧列表后");
    EXPECT_TRUE(ran(addColorTextEffect(host, r)));
    EXPECT_TRUE(finished());
    EXPECT_EQ(store.count(), 0);
}

} // namespace
