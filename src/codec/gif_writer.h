// SPDX-License-Identifier: GPL-3.0-or-later
// GIF89a writer: palettes of at most 256 colours from libimagequant, the header,
// loop block and trailer written with giflib, and each frame's control block,
// descriptor and pixels written here (LZW with the smallest code size the frame's
// indices allow, each pixel by either of two indices that show the same, and a
// full code table either cleared at once or kept, whichever codes the frame
// shorter). The first frame's palette becomes the screen's colour
// table; a later frame uses it when it holds the frame's colours and otherwise
// gets a palette of its own. Given a palette made for the whole clip beforehand
// (GifClipSurvey), that is the screen's table instead, and frames of many colours
// are mapped to it; for a clip of only a few more colours than a table holds, the
// palette made beforehand takes the first frame's place. Frames after the first
// store only the rectangle that changed, with pixels that keep what the screen
// shows transparent where that codes smaller, and also where what the screen shows
// is as close to the frame as its own colour would be; where the screen already
// shows a pixel's colour, the coder may store it either way. Frames are quantized
// on the executor's pool, one per core at most in flight, decided in order, and coded
// on the pool while the next is decided; no more frames than twice the core count
// are held.
#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QIODevice;
struct GifFileType;
template <class T>
class Task;

struct GifOptions {
    bool dither = true;      // Floyd–Steinberg dithering when a frame has more colours than its palette
    bool interlace = false;  // store rows in the four-pass interlaced order
    int loopCount = -1;      // -1: no NETSCAPE2.0 block (plays once); 0: forever; n: the block's count n (max 65535)
    bool deltaFrames = true; // a frame after the first stores only what differs from the one before
    // With deltaFrames, for frames of more than 256 colours: the RGB distance within
    // which a colour of the first frame's palette may stand for a pixel (while the
    // frame's mean error stays close to the first frame's).
    int nearColour = 8;
    int threads = 0; // frames quantized at once; 0: one per core, 1: on the caller's thread
    // Each frame's own work spread over every core, for pictures of one large frame
    // that must be ready at once. The bytes still do not depend on the core count.
    bool spreadFrameWork = false;
    // Set (at most 255 colours, GifClipSurvey makes it): the screen's colour table,
    // made beforehand for the whole clip. Frames of more than 256 colours are mapped
    // to it (dithered as asked) instead of getting tables of their own; frames of
    // fewer keep their colours exactly, in it when it holds them.
    std::vector<QRgb> clipPalette;
    // Set (at most 255 colours, GifClipSurvey makes it) and no clipPalette: the
    // screen's colour table in place of one made for the first frame, which shows
    // each pixel in its nearest colour; later frames use it while it serves them
    // about as well, as they would the first frame's. Either palette made beforehand
    // becomes the screen's table with its transparent entry first.
    std::vector<QRgb> screenPalette;
    // Set: every frame is shown as the board shows it, drawn over this colour, which
    // also fills the screen wherever the frame does not reach; no pixel of a frame
    // lets an earlier frame show through. Unset: pixels with alpha 0 are transparent
    // and all others count as opaque.
    std::optional<QRgb> background;
    // Asked while the writer waits for frames being worked on, now and then while it
    // works on a frame itself, and by libimagequant while GifClipSurvey makes the clip's
    // palette. True ends the writer as abandon() does: the call fails ("stopped") soon.
    // Asked on any thread.
    std::function<bool()> stopRequested;
};

// The colours of a whole clip, gathered in a pass over its frames before it is
// written, one frame at a time: all of them when there are at most 255 (those that
// frames change pixels to most often first), else a
// palette made for all the frames together (for frames of many colours, or, when
// the clip has only a few colours more than fit, one refined on their counts).
// Frames are taken as GifWriter takes them with the same screen and options.
class GifClipSurvey {
public:
    GifClipSurvey(QSize screen, GifOptions options);
    ~GifClipSurvey();
    GifClipSurvey(const GifClipSurvey&) = delete;
    GifClipSurvey& operator=(const GifClipSurvey&) = delete;
    void addFrame(const QImage& frame);
    // For GifOptions::clipPalette; empty when no frame had an opaque pixel.
    std::vector<QRgb> palette();
    // For GifOptions::screenPalette (palette() is then empty): for a clip of only a
    // few more colours than a table holds, most of its frames more than 255, a
    // palette refined on all its colours' counts; for a clip of more colours than a
    // table holds whose frames mostly hold fewer, the first frame's colours and those
    // that later frames change pixels to, as many frames as fit, so that those frames
    // stay exact in the screen's table; else empty.
    std::vector<QRgb> screenPalette() const;

private:
    std::vector<QRgb> changesPalette() const;

    struct State;
    std::unique_ptr<State> state_;
};

class GifWriter {
public:
    // The screen must be 1..65535 on each side. The header, the logical screen and,
    // when loopCount >= 0, the loop block are written with the first frame.
    GifWriter(QIODevice* out, QSize screen, GifOptions options = {});
    // A writer dropped before finish() writes nothing more.
    ~GifWriter();
    GifWriter(const GifWriter&) = delete;
    GifWriter& operator=(const GifWriter&) = delete;

    // Queues the frame, placed at the screen's top-left corner. Parts beyond the
    // screen are cropped; the delay is clamped to 0..65535 hundredths of a second.
    // Alpha is treated as options.background says. Earlier frames may be written
    // meanwhile; false once anything failed.
    bool addFrame(const QImage& frame, int delayCentiseconds);
    bool addFrame(const QImage& frame, int delayCentiseconds, bool dither);
    // A frame that leaves the screen as it is, shown for the delay (with a
    // background, the background when no frame was shown yet).
    bool addUnchangedFrame(int delayCentiseconds);
    // Writes the queued frames (the header when there were none) and the trailer.
    // The writer takes no frames afterwards.
    bool finish();
    // Ends the writer at once, writing nothing more: frames still being quantized or
    // coded are left to end on their own instead of being waited for.
    // The writer takes no frames afterwards.
    void abandon();

    // Empty while everything succeeded; after a failure every later call fails.
    QString errorText() const;
    // Frames written to the output so far.
    int framesWritten() const { return framesWritten_; }

    struct Sink {
        QIODevice* device = nullptr;
        bool failed = false;
        bool discard = false;
    };
    // A frame waiting for its palette, the same frame ready to write, and its bytes
    // waiting for their pixels' code.
    struct Job;
    struct Encoded;
    struct FrameBytes;

private:
    struct Pipeline;

    bool fail(const QString& text);
    bool gifFailed(const char* step);
    bool queue(Job job);
    bool queueChanges(Job job);
    bool writeOldest();
    // A frame decided on: what it stores (settlePixels), its bytes (the layout) and its
    // pixels' code (startCoding), written in order.
    bool writeEncoded(Encoded frame);
    // The frame against the screen: the screen's palette taken from the first frame,
    // an empty frame put on the screen's transparent entry, pixels the screen already
    // shows left out. False once a stop is seen.
    bool settlePixels(Encoded& frame);
    // Codes the frame's pixels, on the pool when frames are worked on there, and writes
    // the frames coded before it that are due.
    bool startCoding(FrameBytes frame);
    bool writeCoded();
    bool writeBlock(const std::vector<uint8_t>& block);
    // True, after abandoning the writer, once a stop is asked for.
    bool stopSeen();
    // Waits for the work; false, after abandoning the writer, when a stop comes first.
    template <typename T>
    bool waitUnlessStopped(const Task<T>& work);
    // Puts the frame written last into what the screen shows.
    void showWrittenFrame();
    // The screen descriptor (with the first frame's palette when it has one) and the loop block.
    bool writeHeader(const Encoded* first);

    GifFileType* gif_ = nullptr;
    Sink sink_;
    QSize screen_;
    GifOptions options_;
    QString error_;
    int framesWritten_ = 0;
    bool headerWritten_ = false;
    std::unique_ptr<Pipeline> pipeline_;
};
