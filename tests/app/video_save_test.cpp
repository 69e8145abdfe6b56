// SPDX-License-Identifier: GPL-3.0-or-later
// The AVI, SWF and self-playing branches of 保存钮, through the real window and
// dialog, checked by independent readers: ffprobe and ffmpeg for the AVI and SWF,
// a small tag walker for the movie's frames, python's zlib and the player itself
// for the self-playing file.
#include "app/app_state.h"
#include "app/main_window.h"
#include "codec/picture.h"
#include "app/animation_file_fixture.h"
#include "export/avi_writer.h"
#include "export/exe_writer.h"
#include "export/save_animation_dialog.h"
#include "export/swf_writer.h"
#include "player/payload_reader.h"
#include "recording/recording_panel.h"
#include "support/fakes.h"
#include "support/temp_folder.h"
#include "support/wait.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QtEndian>
#include <gtest/gtest.h>

namespace {

struct ProcessRun {
    int exitCode = -1;
    QString out, err;
};

ProcessRun run(const QString& program, const QStringList& args, const QByteArray& input = {})
{
    QProcess p;
    p.start(program, args);
    if (!input.isEmpty()) {
        p.write(input);
    }
    p.closeWriteChannel();
    ProcessRun r;
    if (!p.waitForFinished(60000))
        return r;
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// ffprobe's key=value lines for the streams of a file.
QString probe(const QString& path)
{
    return run(QStringLiteral("ffprobe"), {"-v", "error", "-count_frames", "-show_streams", "-show_format", path}).out;
}

// ffmpeg decodes every stream; its complaints.
QString decodeErrors(const QString& path)
{
    const ProcessRun r = run(QStringLiteral("ffmpeg"), {"-v", "error", "-i", path, "-f", "null", "-"});
    return r.exitCode == 0 ? r.err : QStringLiteral("ffmpeg failed: ") + r.err;
}

QRgb frameColour(int i)
{
    return qRgb(40 * i % 256, 255 - 30 * i % 256, 90);
}

QImage solid(int w, int h, QRgb colour)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// A sound made by ffmpeg.
QString makeSound(const TempFolder& folder, const QString& name, const QStringList& codec)
{
    const QString path = folder.file(name);
    QStringList args{"-v", "error", "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=22050:duration=2", "-ac", "1"};
    args << codec << "-y" << path;
    EXPECT_EQ(run(QStringLiteral("ffmpeg"), args).exitCode, 0);
    return path;
}

struct SwfTag {
    int code;
    QByteArray body;
};
struct SwfFile {
    QByteArray signature;
    int version = 0;
    quint32 length = 0;
    double rate = 0;
    int headerFrames = 0;
    std::vector<SwfTag> tags;
};

// The movie's header and tags, read independently of the writer.
std::optional<SwfFile> walkSwf(const QByteArray& bytes)
{
    if (bytes.size() < 21)
        return std::nullopt;
    SwfFile swf;
    swf.signature = bytes.left(3);
    swf.version = uchar(bytes[3]);
    swf.length = qFromLittleEndian<quint32>(bytes.constData() + 4);
    const int nbits = uchar(bytes[8]) >> 3;
    qsizetype at = 8 + (5 + 4 * nbits + 7) / 8;
    swf.rate = qFromLittleEndian<quint16>(bytes.constData() + at) / 256.0;
    swf.headerFrames = qFromLittleEndian<quint16>(bytes.constData() + at + 2);
    at += 4;
    while (at + 2 <= bytes.size()) {
        const quint16 head = qFromLittleEndian<quint16>(bytes.constData() + at);
        at += 2;
        qint64 len = head & 0x3f;
        if (len == 0x3f) {
            len = qFromLittleEndian<quint32>(bytes.constData() + at);
            at += 4;
        }
        if (at + len > bytes.size())
            return std::nullopt;
        swf.tags.push_back({head >> 6, bytes.mid(at, len)});
        at += len;
        if ((head >> 6) == 0)
            break;
    }
    return swf;
}

struct VideoSave : SaveDialogWindow {
    std::vector<int> progress;

    void SetUp() override
    {
        SaveDialogWindow::SetUp();
        openDialog();
        QObject::connect(window->progressBar(), &QProgressBar::valueChanged, [this](int v) { progress.push_back(v); });
    }
    // Frames of 50 × 40 in distinct colours, stored as JPEG (the recording's default) or BMP.
    void addFrames(std::initializer_list<int> delays, bool jpeg = true)
    {
        int i = 0;
        for (int delay : delays) {
            const QImage image = solid(50, 40, frameColour(i++));
            ASSERT_TRUE(
                state->core.frameStore.addFrame(jpeg ? encodeJpeg(image, 95) : encodeBmp(image), 0, false, delay));
        }
    }
    // Presses 保存钮 with the file dialogs answered in turn.
    void save(AnimationFormat format, const QStringList& answers)
    {
        dialog->formatButton(format)->click();
        for (const QString& a : answers)
            dialogs->answers.push_back(a);
        prompts->shown.clear();
        progress.clear();
        dialog->saveButton()->click();
        ASSERT_TRUE(waitForJobs(state->core.jobs));
    }
    bool noTemporaryFolder() const { return !QDir(folder.path()).exists(QStringLiteral("lsml")); }
};

// ---- AVI ------------------------------------------------------------------

TEST_F(VideoSave, AviHoldsEveryFrameAtThePanelsRateWithTheWavSound)
{
    addFrames({100, 2000, 50, 100, 2000, 50, 100, 2000, 50, 100});
    window->recordingPanel()->rateBox()->setCurrentText(QStringLiteral("5"));
    const QString wav = makeSound(out, QStringLiteral("s.wav"), {"-c:a", "pcm_s16le"});
    dialog->formatButton(AnimationFormat::avi)->click();
    dialog->newSoundCheck()->setChecked(true);
    const QString path = out.file(QStringLiteral("a.avi"));
    save(AnimationFormat::avi, {path, wav});
    ASSERT_EQ(prompts->texts(), QStringList{QStringLiteral("保存成功")});
    // The dialogs of the branch.
    ASSERT_EQ(dialogs->requests.size(), 2u);
    EXPECT_EQ(dialogs->requests[0].filter, QStringLiteral("avi视频格式(*.avi)|*.avi"));
    EXPECT_EQ(dialogs->requests[0].defaultExtension, QStringLiteral("avi"));
    EXPECT_EQ(dialogs->requests[1].filter, QStringLiteral("声音文件(*.wav)|*.wav"));

    const QString info = probe(path);
    EXPECT_TRUE(info.contains("codec_name=rawvideo")) << info.toStdString();
    EXPECT_TRUE(info.contains("width=50") && info.contains("height=40")) << info.toStdString();
    EXPECT_TRUE(info.contains("r_frame_rate=5/1")) << info.toStdString();
    EXPECT_TRUE(info.contains("nb_read_frames=10")) << info.toStdString();
    EXPECT_TRUE(info.contains("codec_name=pcm_s16le")) << info.toStdString();
    EXPECT_TRUE(info.contains("sample_rate=22050")) << info.toStdString();
    EXPECT_TRUE(info.contains("duration=2.000000")) << info.toStdString();
    EXPECT_EQ(decodeErrors(path).toStdString(), "");

    // Frame 4 (colour 3) is the JPEG's pixels as uncompressed BGR.
    const QString png = out.file(QStringLiteral("f4.png"));
    ASSERT_EQ(run(QStringLiteral("ffmpeg"),
                  {"-v", "error", "-i", path, "-vf", "select=eq(n\\,3)", "-frames:v", "1", "-y", png})
                  .exitCode,
              0);
    const QImage fourth(png);
    ASSERT_FALSE(fourth.isNull());
    const QRgb want = frameColour(3);
    const QRgb got = fourth.pixel(25, 20);
    EXPECT_LE(qAbs(qRed(got) - qRed(want)) + qAbs(qGreen(got) - qGreen(want)) + qAbs(qBlue(got) - qBlue(want)), 12);

    // 进度条1 counts in per cent, and is empty again at the end.
    EXPECT_EQ(window->progressBar()->maximum(), 100);
    EXPECT_EQ(window->progressBar()->value(), 0);
    for (const int v : progress)
        EXPECT_TRUE(v % 10 == 0 && v <= 100) << v;
    EXPECT_TRUE(noTemporaryFolder());
}

TEST_F(VideoSave, AviOfMixedSizesAndNoSound)
{
    // A larger BMP frame is cut to the first frame's size; a smaller one is padded.
    ASSERT_TRUE(state->core.frameStore.addFrame(encodeBmp(solid(31, 17, qRgb(200, 10, 10))), 0, false, 100));
    ASSERT_TRUE(state->core.frameStore.addFrame(encodePng(solid(64, 64, qRgb(10, 200, 10))), 0, false, 100));
    ASSERT_TRUE(state->core.frameStore.addFrame(encodeBmp(solid(5, 5, qRgb(10, 10, 200))), 0, false, 100));
    window->recordingPanel()->rateBox()->setCurrentText(QStringLiteral("2秒")); // "2" of it
    const QString path = out.file(QStringLiteral("m.avi"));
    save(AnimationFormat::avi, {path});
    ASSERT_EQ(prompts->texts(), QStringList{QStringLiteral("保存成功")});
    const QString info = probe(path);
    EXPECT_TRUE(info.contains("width=31") && info.contains("height=17")) << info.toStdString();
    EXPECT_TRUE(info.contains("nb_read_frames=3")) << info.toStdString();
    EXPECT_TRUE(info.contains("r_frame_rate=2/1")) << info.toStdString();
    EXPECT_FALSE(info.contains("codec_type=audio")) << info.toStdString();
    EXPECT_EQ(decodeErrors(path).toStdString(), "");
}

TEST(AviWriter, StoredBmpsAndDecodedPicturesInTurnAndAFrameThatCannotBeRead)
{
    // Stored BMPs of the movie's size go in from the store's bytes, others are decoded;
    // a frame that cannot be read ends the write, whichever way it would have come in.
    TempFolder folder;
    FrameStore store;
    ASSERT_TRUE(store.create(folder.path()));
    const QRgb red = qRgb(200, 10, 10), green = qRgb(10, 200, 10), blue = qRgb(10, 10, 200),
               white = qRgb(250, 250, 250), yellow = qRgb(220, 220, 0), background = qRgb(0, 0, 60);
    const std::vector<QByteArray> pictures{encodeBmp(solid(31, 17, red)),   encodePng(solid(31, 17, green)),
                                           encodePng(solid(31, 17, green)), encodeBmp(solid(31, 17, blue)),
                                           encodeBmp(solid(31, 17, blue)),  encodePng(solid(31, 17, white)),
                                           encodeBmp(solid(5, 5, yellow))};
    for (const QByteArray& picture : pictures)
        ASSERT_TRUE(store.addFrame(picture, 0, false, 100));
    AviVideo video;
    video.size = QSize(31, 17);
    video.rate = 4;
    video.background = background;
    const QString path = folder.file(QStringLiteral("turns.avi"));
    QString why;
    ASSERT_EQ(writeAviFile(store.snapshot(), video, std::nullopt, path, {}, &why), WriteResult::saved)
        << why.toStdString();
    EXPECT_EQ(decodeErrors(path).toStdString(), "");

    const QString rgb = folder.file(QStringLiteral("frames.rgb"));
    ASSERT_EQ(
        run(QStringLiteral("ffmpeg"), {"-v", "error", "-i", path, "-f", "rawvideo", "-pix_fmt", "rgb24", "-y", rgb})
            .exitCode,
        0);
    QFile raw(rgb);
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    const QByteArray bytes = raw.readAll();
    const qsizetype frameSize = 31 * 17 * 3;
    ASSERT_EQ(bytes.size(), frameSize * 7);
    const auto pixel = [&](int frame, int x, int y) {
        const char* p = bytes.constData() + frameSize * frame + (y * 31 + x) * 3;
        return qRgb(uchar(p[0]), uchar(p[1]), uchar(p[2]));
    };
    const QRgb want[] = {red, green, green, blue, blue, white, background};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(pixel(i, 20, 10), want[i]) << "frame " << i + 1;
        EXPECT_EQ(pixel(i, 30, 16), want[i]) << "frame " << i + 1;
    }
    EXPECT_EQ(pixel(6, 2, 2), yellow);

    // Frame 3 (decoded) or 5 (a stored BMP) says its bytes lie past the end of the store file.
    for (const int n : {3, 5}) {
        SCOPED_TRACE(n);
        const FrameRecord kept = store.frame(n);
        store.changeFrame(n).offset = qint64(1) << 40;
        const QString broken = folder.file(QStringLiteral("broken.avi"));
        EXPECT_EQ(writeAviFile(store.snapshot(), video, std::nullopt, broken, {}, &why), WriteResult::failed);
        EXPECT_EQ(why, QStringLiteral("第 %1 帧无法读取或解码").arg(n));
        EXPECT_FALSE(QFile::exists(broken));
        store.changeFrame(n) = kept;
    }
}

TEST_F(VideoSave, RefusedSavesWriteNothing)
{
    addFrames({100, 100});
    TempFolder sounds;
    sounds.write(QStringLiteral("bad.wav"), QByteArray("RIFF\x04\0\0\0WAVEjunk", 16));
    sounds.write(QStringLiteral("bad.mp3"), QByteArray(3000, '\x55'));
    QDir(out.path()).mkdir(QStringLiteral("taken")); // a folder where the file should go
    const QString taken = out.file(QStringLiteral("taken"));
    struct Case {
        const char* name;
        AnimationFormat format;
        QString panelRate, dialogRate;
        bool newSound;
        QStringList answers;
        QString message;
    };
    const Case cases[] = {
        {"avi rate 自定", AnimationFormat::avi, "自定", "12", false, {out.file("x.avi")}, "帧率必须是大于0的数字"},
        {"avi rate 0", AnimationFormat::avi, "0", "12", false, {out.file("x.avi")}, "帧率必须是大于0的数字"},
        {"swf rate abc", AnimationFormat::swf, "5", "abc", false, {out.file("x.swf")}, "帧率必须是大于0的数字"},
        {"swf rate -3", AnimationFormat::swf, "5", "-3", false, {out.file("x.swf")}, "帧率必须是大于0的数字"},
        {"avi damaged wav",
         AnimationFormat::avi,
         "5",
         "12",
         true,
         {out.file("x.avi"), sounds.file("bad.wav")},
         "无法使用声音文件：bad.wav"},
        {"swf no mp3 frames",
         AnimationFormat::swf,
         "5",
         "12",
         true,
         {out.file("x.swf"), sounds.file("bad.mp3")},
         "无法使用声音文件：bad.mp3"},
        {"avi write fails", AnimationFormat::avi, "5", "12", false, {taken}, "保存失败：已有同名的文件夹"},
        {"swf write fails", AnimationFormat::swf, "5", "12", false, {taken}, "保存失败：已有同名的文件夹"},
        {"exe write fails", AnimationFormat::exe, "5", "12", false, {taken}, "保存失败：已有同名的文件夹"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window->recordingPanel()->rateBox()->setCurrentText(c.panelRate);
        dialog->formatButton(c.format)->click();
        dialog->frameRateBox()->setText(c.dialogRate);
        dialog->newSoundCheck()->setChecked(c.newSound);
        dialogs->answers.clear();
        save(c.format, c.answers);
        EXPECT_EQ(prompts->texts().join('/').toStdString(), c.message.toStdString());
        EXPECT_EQ(QDir(out.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"taken"});
        EXPECT_TRUE(QDir(taken).isEmpty());
    }
}

TEST(AviLayout, FilesPastFourGibAreRefusedBeforeWriting)
{
    AviVideo video;
    video.size = QSize(1920, 1080);
    video.rate = 10;
    EXPECT_LT(aviFileSize(video, 690, std::nullopt), kMaxAviFileSize);
    EXPECT_GT(aviFileSize(video, 700, std::nullopt), kMaxAviFileSize);
    FrameStore store;
    TempFolder folder;
    ASSERT_TRUE(store.create(folder.path()));
    for (int i = 0; i < 700; ++i)
        ASSERT_TRUE(store.addFrame("BM", 0, false, 100));
    QString why;
    EXPECT_EQ(writeAviFile(store.snapshot(), video, std::nullopt, folder.file("big.avi"), {}, &why),
              WriteResult::failed);
    EXPECT_FALSE(QFile::exists(folder.file("big.avi")));
    EXPECT_TRUE(why.contains("4 GiB"));
}

// ---- SWF ------------------------------------------------------------------

TEST(SwfTiming, RateAndMovieFrames)
{
    const struct {
        const char* text;
        std::optional<double> rate;
        qint64 period;
    } rates[] = {
        {"12", 12, 83},         {"12.5", 12.5, 80},      {"5秒", 5, 200},          {"1000", 255, 3},
        {"0", std::nullopt, 0}, {"-3", std::nullopt, 0}, {"abc", std::nullopt, 0}, {"0.001", std::nullopt, 0},
    };
    for (const auto& r : rates) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(swfFrameRate(QString::fromUtf8(r.text)), r.rate);
        if (r.rate) {
            EXPECT_EQ(swfFramePeriodMs(*r.rate), r.period);
        }
    }
    const struct {
        qint64 delay, period, frames;
    } frames[] = {
        {0, 200, 1},    {200, 200, 1},  {600, 200, 1},  {601, 200, 2},  {800, 200, 2},
        {1000, 200, 3}, {1001, 200, 4}, {2000, 200, 8}, {1000, 83, 11}, {100, 83, 1},
    };
    for (const auto& f : frames)
        EXPECT_EQ(swfMovieFrames(f.delay, f.period), f.frames) << f.delay << " ms at " << f.period;
}

TEST_F(VideoSave, SwfPlacesEveryFrameAndPlaysTheSoundFromFirstToLast)
{
    addFrames({1000, 100, 250});
    state->board.canvases.mainBoard.resize(60, 45);
    state->board.canvases.mainBoard.setBackgroundColour(0x00332211);
    const QString mp3 = makeSound(out, QStringLiteral("s.mp3"), {"-c:a", "libmp3lame", "-b:a", "32k"});
    dialog->formatButton(AnimationFormat::swf)->click();
    dialog->frameRateBox()->setText(QStringLiteral("12"));
    dialog->newSoundCheck()->setChecked(true);
    const QString path = out.file(QStringLiteral("m.swf"));
    save(AnimationFormat::swf, {path, mp3});
    ASSERT_EQ(prompts->texts(), QStringList{QStringLiteral("保存成功")});
    EXPECT_EQ(dialogs->requests[0].filter, QStringLiteral("SWF视频格式(*.swf)|*.swf"));
    EXPECT_EQ(dialogs->requests[1].filter, QStringLiteral("声音文件(*.mp3;*.flv)|*.flv;*.mp3"));
    EXPECT_EQ(window->progressBar()->maximum(), 3);
    EXPECT_EQ(window->progressBar()->value(), 0);
    EXPECT_TRUE(noTemporaryFolder());

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const std::optional<SwfFile> swf = walkSwf(bytes);
    ASSERT_TRUE(swf);
    EXPECT_EQ(swf->signature, "FWS");
    EXPECT_EQ(swf->version, 8);
    EXPECT_EQ(swf->length, quint32(bytes.size()));
    EXPECT_EQ(swf->rate, 12.0);
    // P = 83: 1000 ms gives 11 movie frames, 100 ms one, 250 ms (above 3 × 83) two.
    int shows = 0, bitmaps = 0, places = 0, firstShow = -1, lastShow = -1, head = -1, lastBlock = -1;
    for (int i = 0; i < int(swf->tags.size()); ++i) {
        const SwfTag& t = swf->tags[size_t(i)];
        if (t.code == 1) {
            ++shows;
            lastShow = i;
            if (firstShow < 0)
                firstShow = i;
        }
        bitmaps += t.code == 36;
        places += t.code == 26;
        if (t.code == 45)
            head = i;
        if (t.code == 19)
            lastBlock = i;
        if (t.code == 9) {
            EXPECT_EQ(t.body, QByteArray("\x11\x22\x33", 3));
        }
    }
    EXPECT_EQ(shows, 14);
    EXPECT_EQ(swf->headerFrames, 14);
    EXPECT_EQ(bitmaps, 3);
    EXPECT_EQ(places, 3);
    EXPECT_EQ(swf->tags.back().code, 0);
    // The sound starts before the first frame is shown and has nothing after the last.
    EXPECT_GE(head, 0);
    EXPECT_LT(head, firstShow);
    EXPECT_LT(lastBlock, lastShow);

    const QString info = probe(path);
    EXPECT_TRUE(info.contains("codec_name=rawvideo")) << info.toStdString();
    EXPECT_TRUE(info.contains("codec_name=mp3")) << info.toStdString();
    EXPECT_TRUE(info.contains("width=50")) << info.toStdString();
    EXPECT_EQ(decodeErrors(path).toStdString(), "");
}

TEST_F(VideoSave, SwfTakesTheRecordedWavAndFlvSound)
{
    addFrames({500, 500});
    TempFolder sounds;
    const QString flv = makeSound(sounds, QStringLiteral("s.flv"), {"-c:a", "libmp3lame", "-b:a", "32k"});
    const QString wav48 = sounds.file(QStringLiteral("w.wav"));
    ASSERT_EQ(run("ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "sine=sample_rate=48000:duration=1", "-ac", "2",
                             "-c:a", "pcm_u8", "-y", wav48})
                  .exitCode,
              0);
    const struct {
        QString sound;
        const char* codec;
        const char* rate;
    } cases[] = {
        {flv, "codec_name=mp3", "sample_rate=22050"},
        {wav48, "codec_name=pcm_s16le", "sample_rate=44100"}, // 8-bit 48 kHz made 16-bit 44.1 kHz
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.codec);
        dialog->formatButton(AnimationFormat::swf)->click();
        dialog->newSoundCheck()->setChecked(true);
        const QString path = out.file(QStringLiteral("s.swf"));
        save(AnimationFormat::swf, {path, c.sound});
        ASSERT_EQ(prompts->texts(), QStringList{QStringLiteral("保存成功")});
        const QString info = probe(path);
        EXPECT_TRUE(info.contains(c.codec)) << info.toStdString();
        EXPECT_TRUE(info.contains(c.rate)) << info.toStdString();
        EXPECT_EQ(decodeErrors(path).toStdString(), "");
    }
}

TEST_F(VideoSave, TheRecordedSoundIsTakenFromTheProgramsOwnFolderOnly)
{
    addFrames({500, 500});
    const QString wav = QDir(folder.path()).filePath(QStringLiteral("lsml/录制文件.wav"));
    ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("lsml")));
    ASSERT_EQ(run("ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "sine=sample_rate=22050:duration=1", "-c:a",
                             "pcm_s16le", "-y", wav})
                  .exitCode,
              0);
    window->recordingPanel()->soundCheck()->setChecked(true);
    const QString path = out.file(QStringLiteral("r.swf"));
    save(AnimationFormat::swf, {path});
    ASSERT_EQ(prompts->texts(), QStringList{QStringLiteral("保存成功")});
    EXPECT_TRUE(probe(path).contains(QStringLiteral("codec_type=audio"))) << probe(path).toStdString();

    // The same recording in the shared temporary folder is nobody's recording of ours.
    const QString shared = QDir(QDir::tempPath()).filePath(QStringLiteral("录制文件.wav"));
    if (QFileInfo::exists(shared))
        GTEST_SKIP() << "a file of that name is already in the temporary folder";
    ASSERT_TRUE(QFile::rename(wav, shared));
    save(AnimationFormat::swf, {path});
    QFile::remove(shared);
    ASSERT_EQ(prompts->texts(), QStringList{QStringLiteral("保存成功")});
    EXPECT_FALSE(probe(path).contains(QStringLiteral("codec_type=audio"))) << probe(path).toStdString();
}

// ---- Self-playing file ----------------------------------------------------

QStringList splitAt(const QByteArray& bytes, const QByteArray& separator)
{
    QStringList pieces;
    qsizetype from = 0, at;
    while ((at = bytes.indexOf(separator, from)) >= 0) {
        pieces << QString::number(at - from);
        from = at + separator.size();
    }
    pieces << QString::number(bytes.size() - from);
    return pieces;
}

TEST_F(VideoSave, ExeCarriesThePlayerThePayloadAndTheSound)
{
    addFrames({100, 2000});
    // The pictures follow the list's order, not the store's: this one is stored last.
    ASSERT_TRUE(state->core.frameStore.addFrame(encodeBmp(solid(8, 8, qRgb(1, 2, 3))), 1, false, 100));
    const QString mp3 = makeSound(out, QStringLiteral("s.mp3"), {"-c:a", "libmp3lame", "-b:a", "32k"});
    const struct {
        const char* name;
        bool withSound;
        int pieces;
    } cases[] = {{"plain", false, 3}, {"with_mp3", true, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dialog->formatButton(AnimationFormat::exe)->click();
        dialog->newSoundCheck()->setChecked(c.withSound);
        const QString path = out.file(QString::fromUtf8(c.name)); // typed without ".exe": kept so
        QStringList answers{path};
        if (c.withSound)
            answers << mp3;
        save(AnimationFormat::exe, answers);
        ASSERT_EQ(prompts->texts(), QStringList{QStringLiteral("保存成功")});
        EXPECT_EQ(dialogs->requests.back().filter,
                  c.withSound ? QStringLiteral("声音文件(*.mp3)|*.mp3") : QStringLiteral("录像文件(*.exe)|*.exe"));
        EXPECT_TRUE(QFileInfo(path).isExecutable());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        const QByteArrayView player = playerProgram();
        ASSERT_GT(player.size(), 0);
        EXPECT_TRUE(bytes.startsWith(QByteArray(player.data(), player.size())));
        EXPECT_TRUE(bytes.endsWith("$#@*&$" + exePad()));
        EXPECT_EQ(exePad().size(), 1324);
        EXPECT_EQ(splitAt(bytes, "$#@*&$").size(), c.pieces);
        if (c.withSound) {
            QFile sound(mp3);
            ASSERT_TRUE(sound.open(QIODevice::ReadOnly));
            EXPECT_TRUE(bytes.contains("$#@*&$MP3" + sound.readAll() + "$#@*&$PADDING"));
        }

        // The player reads it back.
        const ProcessRun info = run(path, {"--info"});
        EXPECT_EQ(info.exitCode, 0) << info.err.toStdString();
        EXPECT_EQ(
            info.out.trimmed().toStdString(),
            QStringLiteral("frames=3 delays=100|100|2000| sound=%1").arg(c.withSound ? "MP3" : "none").toStdString());

        // python's zlib inflates the block: the pictures in list order, then the delays.
        const qsizetype block = player.size() + 6;
        const QString script =
            QStringLiteral(
                "import sys,zlib,struct\n"
                "d=open(sys.argv[1],'rb').read()[%1:]\n"
                "magic,n=struct.unpack('<II',d[:8])\n"
                "z=zlib.decompressobj(); p=z.decompress(d[8:])\n"
                "assert magic==0x033E0F0D and len(p)==n, (hex(magic), n, len(p))\n"
                "parts=p.split(b'#!%^&$!*')\n"
                "print(len(parts)-1, parts[-1].decode(), [len(x) for x in parts[:-1]], z.unused_data[:6].decode())\n")
                .arg(block);
        const ProcessRun py = run(QStringLiteral("python3"), {"-c", script, path});
        EXPECT_EQ(py.exitCode, 0) << py.err.toStdString();
        QStringList lengths;
        for (int n = 1; n <= 3; ++n)
            lengths << QString::number(state->core.frameStore.frame(n).length);
        EXPECT_EQ(py.out.trimmed().toStdString(),
                  QStringLiteral("3 100|100|2000| [%1] $#@*&$").arg(lengths.join(", ")).toStdString());
    }
}

TEST(ExeWriter, PayloadCompressedInPiecesIsOneZlibStream)
{
    // Pictures that do not compress (which go in stored), flat ones with specks (a
    // screen; the fast level) and ones of long repeats (the thorough level), their
    // ends and separators falling before, on and across the borders of the pieces the
    // writer compresses on other threads.
    TempFolder folder;
    FrameStore store;
    ASSERT_TRUE(store.create(folder.path()));
    QRandomGenerator random(7);
    const qsizetype mib = qsizetype(1) << 20;
    QByteArray payload;
    qsizetype compressible = 0;
    enum Kind { noise, repeats, flat };
    // Each begins as a 1 x 1 BMP: the file takes only whole pictures, whatever follows them.
    QImage dot(1, 1, QImage::Format_RGB32);
    dot.fill(qRgb(9, 8, 7));
    const QByteArray smallest = encodeBmp(dot);
    const qsizetype least = smallest.size();
    const std::vector<std::pair<qsizetype, Kind>> pictures{{4 * mib - 4, noise}, {5 * mib, repeats}, {6 * mib, noise},
                                                           {least, noise},       {4 * mib, noise},   {least, flat},
                                                           {3 * mib, repeats},   {5 * mib, flat},    {mib + 1, noise}};
    for (const auto& [size, kind] : pictures) {
        QByteArray picture(size, '\0');
        if (kind == repeats) {
            for (qsizetype i = 0; i < picture.size(); ++i)
                picture[i] = char(i % 251 + (i >> 16));
            compressible += picture.size();
        } else if (kind == flat) {
            for (qsizetype i = 0; i < picture.size(); ++i)
                picture[i] = char(i % 3000 < 1500 ? 30 : 200);
            for (qsizetype i = 0; i + 5 < picture.size(); i += 97 + qsizetype(random.bounded(50)))
                for (int k = 0; k < 5; ++k)
                    picture[i + k] = char(random.bounded(256));
            compressible += picture.size();
        } else {
            random.fillRange(reinterpret_cast<quint32*>(picture.data()), size / 4);
        }
        picture.replace(0, least, smallest);
        ASSERT_TRUE(store.addFrame(picture, 0, false, 40));
        payload += picture + "#!%^&$!*";
    }
    payload += QByteArray("40|").repeated(store.count());
    // Pieces compressed on every thread, on one, or all stored; compressed files are the
    // same whatever the number of threads.
    QByteArray compressed;
    for (const int threads : {-1, 0, 1}) {
        SCOPED_TRACE(threads);
        const QString path = folder.file(QStringLiteral("pieces%1.exe").arg(threads));
        QString why;
        ASSERT_EQ(writeExeFile(store.snapshot(), playerProgram(), {}, path, {}, &why, threads), WriteResult::saved)
            << why.toStdString();

        // python's zlib checks the stream's end and its Adler-32 over the whole payload.
        const QString script =
            QStringLiteral("import sys,zlib,hashlib\n"
                           "d=open(sys.argv[1],'rb').read()[%1:]\n"
                           "z=zlib.decompressobj(); p=z.decompress(d[8:])\n"
                           "print(z.eof, len(p), hashlib.sha1(p).hexdigest(), z.unused_data[:6].decode())\n")
                .arg(playerProgram().size() + 6);
        const ProcessRun py = run(QStringLiteral("python3"), {"-c", script, path});
        EXPECT_EQ(py.exitCode, 0) << py.err.toStdString();
        const QString sha1 = QString::fromLatin1(QCryptographicHash::hash(payload, QCryptographicHash::Sha1).toHex());
        EXPECT_EQ(py.out.trimmed().toStdString(),
                  QStringLiteral("True %1 %2 $#@*&$").arg(payload.size()).arg(sha1).toStdString());

        // The player's reader hands the pictures back as they were stored.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        const std::optional<player::Layout> layout = player::findLayout(bytes);
        ASSERT_TRUE(layout);
        player::PayloadStream stream(layout->block);
        QByteArray piece;
        for (int n = 1; n <= store.count(); ++n) {
            ASSERT_EQ(stream.next(piece), player::PayloadStream::Piece::picture) << n;
            EXPECT_EQ(piece, store.readFramePicture(n).value()) << n;
        }
        EXPECT_EQ(stream.next(piece), player::PayloadStream::Piece::delays);
        if (threads != 0) {
            // Stored pictures cost a few bytes a block; the others shrink.
            EXPECT_LT(layout->block.size(), payload.size() - compressible / 2);
            if (compressed.isEmpty())
                compressed = bytes;
            else
                EXPECT_EQ(bytes, compressed) << "the file depends on the number of threads";
        }
    }

    // Told to stop half way, the writer leaves nothing behind.
    const QString stoppedPath = folder.file(QStringLiteral("stopped.exe"));
    WriteHooks hooks;
    hooks.progress = [&hooks](qint64 done, qint64) {
        if (done == 3)
            hooks.stop.requestStop();
    };
    EXPECT_EQ(writeExeFile(store.snapshot(), playerProgram(), {}, stoppedPath, hooks), WriteResult::stopped);
    EXPECT_FALSE(QFileInfo::exists(stoppedPath));
}

TEST(Player, DamagedFilesAreReportedWithoutACrash)
{
    TempFolder folder;
    QFile playerFile(QStringLiteral(TAMBERLY_PLAYER));
    ASSERT_TRUE(playerFile.open(QIODevice::ReadOnly));
    const QByteArray player = playerFile.readAll();
    // The player's own bytes never hold the separator.
    EXPECT_FALSE(player.contains("$#@*&$"));

    const auto block = [](const QByteArray& payload, qint64 declared = -1) {
        QByteArray header(8, '\0');
        qToLittleEndian<quint32>(0x033E0F0D, header.data());
        qToLittleEndian<quint32>(quint32(declared < 0 ? payload.size() : declared), header.data() + 4);
        return header + qCompress(payload).mid(4); // qCompress: 4-byte length, then zlib
    };
    const QByteArray good = block("BMa#!%^&$!*BMb#!%^&$!*100|300|");
    const QByteArray pad = exePad();
    const struct {
        const char* name;
        QByteArray tail;
        int exitCode;
        QString text;
    } cases[] = {
        {"good", "$#@*&$" + good + "$#@*&$" + pad, 0, "frames=2 delays=100|300| sound=none"},
        {"one separator", "$#@*&$" + good + pad, 1, "文件错误！"},
        {"no separator", pad, 1, "文件错误！"},
        {"cut block", "$#@*&$" + good.left(good.size() - 5) + "$#@*&$" + pad, 1, "打开录像文件失败！"},
        {"no picture separator", "$#@*&$" + block("100|") + "$#@*&$" + pad, 1, "打开录像文件失败！"},
        {"length lies", "$#@*&$" + block("BMa#!%^&$!*100|", 5) + "$#@*&$" + pad, 1, "打开录像文件失败！"},
        {"not zlib", "$#@*&$" + good.left(8) + QByteArray(40, 'x') + "$#@*&$" + pad, 1, "打开录像文件失败！"},
        {"short header", "$#@*&$abc$#@*&$" + pad, 1, "打开录像文件失败！"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = folder.file(QString::fromUtf8(c.name).replace(' ', '_'));
        ASSERT_TRUE(folder.write(QFileInfo(path).fileName(), player + c.tail));
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const ProcessRun r = run(path, {"--info"});
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err.toStdString();
        EXPECT_EQ((c.exitCode == 0 ? r.out : r.err).trimmed().toStdString(), c.text.toStdString());
    }

    // "--first-frame" plays until the first frame is drawn, then ends.
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.start(folder.file(QStringLiteral("good")), {QStringLiteral("--first-frame")});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    EXPECT_EQ(p.readAllStandardOutput().trimmed().toStdString(), "first frame shown");
}

TEST(Player, StreamHandsOutPicturesThenDelaysAndStartsAgain)
{
    QByteArray payload;
    // Pictures larger than one inflate step, with the separator across step borders.
    const QByteArray big(3 * 1024 * 1024 + 5, 'q');
    payload += big + "#!%^&$!*" + "tiny" + "#!%^&$!*" + big + "#!%^&$!*" + "7|8|x|";
    QByteArray header(8, '\0');
    qToLittleEndian<quint32>(0x033E0F0D, header.data());
    qToLittleEndian<quint32>(quint32(payload.size()), header.data() + 4);
    const QByteArray block = header + qCompress(payload).mid(4);
    player::PayloadStream stream(block);
    QByteArray piece;
    const QByteArray expected[] = {big, "tiny", big};
    for (const QByteArray& want : expected) {
        ASSERT_EQ(stream.next(piece), player::PayloadStream::Piece::picture);
        EXPECT_EQ(piece, want);
    }
    ASSERT_EQ(stream.next(piece), player::PayloadStream::Piece::delays);
    EXPECT_EQ(piece, "7|8|x|");
    EXPECT_EQ(stream.next(piece), player::PayloadStream::Piece::error);
    // A missing or unreadable delay is 100 ms.
    EXPECT_EQ(player::pairDelays("7|8|x|", 4), (QList<int>{7, 8, 100, 100}));
    const std::optional<player::PayloadInfo> info = player::scanPayload(block);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->frames, 3);
}

} // namespace
