// SPDX-License-Identifier: GPL-3.0-or-later
// 加入图片: browse, preview, size boxes, transparency and the shape it adds.
#include "board/add_picture.h"
#include "board/board_fixture.h"
#include "codec/picture.h"
#include "core/file_helpers.h"
#include "support/png_chunks.h"
#include "support/fakes.h"
#include "support/temp_folder.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QtEndian>

#include <array>
#include <functional>

#include <sys/stat.h>

namespace {

// A black PNG of one bit a pixel, its rows deflated straight into the file (an image of
// 9000 × 9000 would take hundreds of megabytes to write the usual way).
QByteArray blackPng(int width, int height)
{
    QByteArray header(13, '\0');
    qToBigEndian<quint32>(quint32(width), header.data());
    qToBigEndian<quint32>(quint32(height), header.data() + 4);
    header[8] = 1;                                                // bits a pixel
    header[9] = 0;                                                // grey
    const QByteArray row = QByteArray(1 + (width + 7) / 8, '\0'); // no filter, black
    // qCompress: the length, then a zlib stream as IDAT holds it.
    const QByteArray deflated = qCompress(row.repeated(height), 1).mid(4);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) + pngChunk("IDAT", deflated)
           + pngChunk("IEND", {});
}

struct AddPicture : SmallBoard {
    TempFolder folder;
    FakeFileDialogs files;
    CommonDialog common{files};
    FakePrompts prompts;
    std::unique_ptr<AddPictureDialog> dialog;

    void SetUp() override
    {
        board.canvases.mainBoard.resize(300, 200);
        board.canvases.mainBoard.setBackgroundColour(kGreen);
        board.canvases.mainBoard.clear();
        createWorkBoards(board.canvases);
        dialog = std::make_unique<AddPictureDialog>(board, common, prompts);
    }
    // A w × h picture file: white with a black centre pixel, the top-left pixel `corner`.
    QString pictureFile(const QString& name, int w, int h, QRgb corner, QByteArray (*encode)(const QImage&))
    {
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(qRgb(255, 255, 255));
        image.setPixel(w / 2, h / 2, qRgb(0, 0, 0));
        image.setPixel(0, 0, corner);
        EXPECT_TRUE(folder.write(name, encode(image)));
        return folder.file(name);
    }
};

TEST_F(AddPicture, BrowsedPictureIsAddedAtItsOwnOrTypedSize)
{
    files.answers = {pictureFile("a.bmp", 120, 80, qRgb(255, 255, 255), encodeBmp)};
    dialog->browseButton()->click();
    EXPECT_EQ(dialog->widthBox()->text(), "120");
    EXPECT_EQ(dialog->heightBox()->text(), "80");
    EXPECT_FALSE(dialog->preview()->pixmap().isNull());
    EXPECT_EQ(dialog->size(), QSize(443, 368));
    EXPECT_EQ(dialog->windowTitle(), "加入图片");
    dialog->okButton()->click();
    ASSERT_EQ(board.document.shapeList.count(), 1);
    EXPECT_EQ(board.document.shapeList.at(1).rect, (Rect{0, 0, 120, 80}));
    EXPECT_EQ(board.document.shapeList.at(1).kind, kKindPicture);
    EXPECT_EQ(board.document.selectedShape, 0);
    EXPECT_EQ(board.canvases.mainBoard.pixel(60, 40), kBlack);
    EXPECT_EQ(board.canvases.mainBoard.pixel(130, 40), kGreen);

    dialog->widthBox()->setText("240");
    dialog->heightBox()->setText("160");
    dialog->okButton()->click();
    EXPECT_EQ(board.document.shapeList.at(2).rect, (Rect{0, 0, 240, 160}));
    EXPECT_EQ(board.canvases.mainBoard.pixel(239, 159), kWhite);
    EXPECT_TRUE(prompts.shown.empty());
}

TEST_F(AddPicture, TransparencyBoxGivesTheKeyColour)
{
    struct Case {
        const char* name;
        QByteArray (*encode)(const QImage&);
        QRgb corner;
        QString text;
        Colour expected;
    };
    const Case cases[] = {
        {"top-left white BMP", encodeBmp, qRgb(255, 255, 255), "左上角色", 16777215},
        {"top-left of a PNG too", encodePng, qRgb(0, 0, 255), "左上角色", kBlue},
        {"top-left black means none", encodeBmp, qRgb(0, 0, 0), "左上角色", 0},
        {"none", encodeBmp, qRgb(255, 255, 255), "无", 0},
        {"a number", encodeBmp, qRgb(255, 255, 255), "255", kRed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        board.document.clearShapes();
        dialog->pathBox()->setText(pictureFile("t.pic", 10, 6, c.corner, c.encode));
        dialog->widthBox()->clear();
        dialog->transparencyBox()->setCurrentText(c.text);
        dialog->okButton()->click();
        ASSERT_EQ(board.document.shapeList.count(), 1);
        EXPECT_EQ(Colour(board.document.shapeList.at(1).points.at(0).x()), c.expected);
    }
    // White keyed out: the board shows through the white pixels, now and after a redraw.
    board.document.clearShapes();
    board.canvases.mainBoard.clear();
    dialog->pathBox()->setText(pictureFile("w.bmp", 10, 6, qRgb(255, 255, 255), encodeBmp));
    dialog->transparencyBox()->setCurrentText("左上角色");
    dialog->okButton()->click();
    EXPECT_EQ(board.canvases.mainBoard.pixel(1, 1), kGreen);
    EXPECT_EQ(board.canvases.mainBoard.pixel(5, 3), kBlack);

    dialog->colourChosen(0x123456);
    EXPECT_EQ(dialog->transparencyBox()->currentText(), QString::number(0x123456));
}

// Enter presses 确定 wherever the focus is: after a typed path, a choice in 透明色, or a
// browse (which leaves the focus on 浏览...); it never opens the file dialog again.
TEST_F(AddPicture, EnterPressesOk)
{
    const QString file = pictureFile("e.bmp", 12, 8, qRgb(255, 255, 255), encodeBmp);
    struct Case {
        const char* name;
        std::function<void(AddPictureDialog&)> prepare; // leaves the focus where Enter goes
    };
    const Case cases[] = {
        {"typed path",
         [&](AddPictureDialog& d) {
             d.pathBox()->setFocus();
             QTest::keyClicks(d.pathBox(), file);
         }},
        {"透明色 chosen",
         [&](AddPictureDialog& d) {
             d.pathBox()->setText(file);
             d.transparencyBox()->setFocus();
             QTest::keyClick(d.focusWidget(), Qt::Key_Down);
             ASSERT_EQ(d.transparencyBox()->currentText(), "左上角色");
         }},
        {"after browsing",
         [&](AddPictureDialog& d) {
             files.answers = {file};
             d.browseButton()->setFocus();
             d.browseButton()->click();
             ASSERT_EQ(d.pathBox()->text(), file);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        board.document.clearShapes();
        dialog = std::make_unique<AddPictureDialog>(board, common, prompts);
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        dialog->activateWindow();
        c.prepare(*dialog);
        const size_t asked = files.requests.size();
        ASSERT_NE(dialog->focusWidget(), nullptr);
        QTest::keyClick(dialog->focusWidget(), Qt::Key_Return);
        EXPECT_EQ(files.requests.size(), asked) << "no file dialog";
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(dialog->result(), QDialog::Accepted);
        EXPECT_EQ(board.document.shapeList.count(), 1);
    }
}

TEST_F(AddPicture, NothingIsAddedForCancelAMissingPathOrAFileThatIsNoPicture)
{
    dialog->cancelButton()->click();
    dialog->pathBox()->clear();
    dialog->okButton()->click();
    dialog->pathBox()->setText(folder.file("missing.bmp"));
    dialog->okButton()->click();
    EXPECT_TRUE(prompts.shown.empty()); // a missing file closes quietly

    ASSERT_TRUE(folder.write("bad.bmp", "BM not really"));
    const QString fifo = folder.file("pipe.bmp");
    ASSERT_EQ(mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    for (const QString& path : {folder.file("bad.bmp"), fifo, folder.path()}) {
        SCOPED_TRACE(path.toStdString());
        prompts.shown.clear();
        dialog->pathBox()->setText(path);
        dialog->okButton()->click(); // a pipe would block a reader that opened it
        EXPECT_EQ(prompts.texts(), QStringList{"无法打开图片文件：" + path});
    }
    EXPECT_TRUE(board.document.shapeList.isEmpty());
    EXPECT_EQ(board.document.pictures.liveCount(), 0);
    EXPECT_EQ(pixelsOtherThan(board.canvases.mainBoard, kGreen), 0);
}

TEST_F(AddPicture, APictureTooLargeIsNotAddedAndTheMessageGivesTheLimit)
{
    struct Case {
        const char* name;
        std::function<QString()> file;
        QString told; // %1: the path
    };
    const Case cases[] = {
        {"too many pixels",
         [&] {
             EXPECT_TRUE(folder.write("large.png", blackPng(9000, 9000)));
             return folder.file("large.png");
         },
         "图片太大：%1（9000×9000）。图片最多 67108864 像素，宽和高都不超过 32768。"},
        {"too wide",
         [&] {
             EXPECT_TRUE(folder.write("wide.png", blackPng(40000, 20)));
             return folder.file("wide.png");
         },
         "图片太大：%1（40000×20）。图片最多 67108864 像素，宽和高都不超过 32768。"},
        {"too large a file",
         [&] {
             const QString path = folder.file("huge.bmp");
             QFile file(path);
             EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.resize(kMaxPictureFileBytes + 1));
             return path;
         },
         "图片文件太大：%1。图片文件最大 64MB。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompts.shown.clear();
        const QString path = c.file();
        dialog->pathBox()->setText(path);
        dialog->okButton()->click();
        EXPECT_EQ(prompts.texts(), QStringList{c.told.arg(path)});
    }
    EXPECT_TRUE(board.document.shapeList.isEmpty());
    EXPECT_EQ(pixelsOtherThan(board.canvases.mainBoard, kGreen), 0);

    // The widest picture there may be is added.
    ASSERT_TRUE(folder.write("widest.png", blackPng(32768, 2)));
    prompts.shown.clear();
    dialog->pathBox()->setText(folder.file("widest.png"));
    dialog->okButton()->click();
    EXPECT_TRUE(prompts.shown.empty());
    ASSERT_EQ(board.document.shapeList.count(), 1);
    EXPECT_EQ(board.document.shapeList.at(1).rect, (Rect{0, 0, 32768, 2}));
}

} // namespace
