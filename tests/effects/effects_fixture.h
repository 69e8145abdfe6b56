// SPDX-License-Identifier: GPL-3.0-or-later
// A board, a real frame store in a temporary folder, the frame panel's list as plain
// rows and the core's job service, behind the effects' host.
#pragma once

#include "board/board_state.h"
#include "codec/picture.h"
#include "core/core_state.h"
#include "core/frame_marks.h"
#include "effects/effects_host.h"
#include "support/fake_frame_list.h"
#include "support/fakes.h"
#include "support/temp_folder.h"
#include "support/wait.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

// The frame panel's rows as a run's changes reach them: every row written is told to
// `onRowWritten` (a test stops or fails a run there, at a known frame).
class WatchedRows final : public FrameListView {
public:
    explicit WatchedRows(FakeFrameList& rows) : rows_(rows) {}
    std::function<void()> onRowWritten;

    int rowCount() const override { return rows_.rowCount(); }
    int currentRow() const override { return rows_.currentRow(); }
    std::vector<int> selectedRows() const override { return rows_.selectedRows(); }
    void setCurrentRow(int row) override { rows_.setCurrentRow(row); }
    void appendRow(const QString& number) override { rows_.appendRow(number); }
    void setRow(int row, const QString& number, const QString& delay, const QString& mark) override
    {
        rows_.setRow(row, number, delay, mark);
        if (onRowWritten)
            onRowWritten();
    }
    QString delayCell(int row) const override { return rows_.delayCell(row); }
    void setDelayCell(int row, const QString& text) override { rows_.setDelayCell(row, text); }
    void removeRow(int row) override { rows_.removeRow(row); }
    void removeLastRow() override { rows_.removeLastRow(); }
    void removeAllRows() override { rows_.removeAllRows(); }
    void setStatusText(const QString& text) override { rows_.setStatusText(text); }
    QByteArray boardPicture() override { return rows_.boardPicture(); }
    void showFramePicture(int frame) override { rows_.showFramePicture(frame); }
    void clearBoardPicture() override { rows_.clearBoardPicture(); }

private:
    FakeFrameList& rows_;
};

class FakeEffectsHost final : public EffectsHost {
public:
    CoreState coreState;
    BoardState boardState;
    FakeFrameList list;
    WatchedRows rows{list};
    QString delayText = QStringLiteral("100");
    bool recording = false;

    FakeEffectsHost()
    {
        setParts({&coreState, &coreState, &boardState.canvases, &boardState.document, &rows, nullptr});
    }

    QString delayBoxText() const override { return delayText; }
    void showSelectedFrameDelay() override { ++selectedDelayShown; }
    int selectedDelayShown = 0;
    bool recordingOrPlaying() const override { return recording; }
    // As the window's: the store's failures in message boxes.
    FrameStore::ErrorReporter storeErrorReporter() override
    {
        return [this](const QString& message) { coreState.prompts->message(message); };
    }
};

struct EffectsFixture : ::testing::Test {
    TempFolder folder;
    FakeEffectsHost host;
    FakePrompts* prompts = nullptr;
    FrameStore& store = host.coreState.frameStore;

    static constexpr int kWidth = 120;
    static constexpr int kHeight = 60;

    // 进度条1 as the job service draws it, and the frames and rows there were at that
    // moment (the window sees them so between a run's changes).
    struct Progress {
        qint64 value = 0;
        qint64 maximum = 0;
        int frames = 0;
        int rows = 0;
    };
    std::vector<Progress> progress;

    void SetUp() override
    {
        auto fake = std::make_unique<FakePrompts>();
        prompts = fake.get();
        host.coreState.prompts = std::move(fake);
        ASSERT_TRUE(store.create(folder.path()));
        store.setDelayTextSource([this] { return host.delayText; });
        store.setErrorReporter(host.storeErrorReporter());
        host.coreState.jobs.setProgressSink([this](qint64 value, qint64 maximum) {
            progress.push_back({value, maximum, store.count(), host.list.rowCount()});
        });
        host.boardState.canvases.mainBoard.resize(kWidth, kHeight);
        createWorkBoards(host.boardState.canvases);
    }
    void TearDown() override
    {
        // A run that is still going ends before the store and the board go.
        host.coreState.jobs.stopAndWait();
    }

    // Waits while a run goes until `done` holds, handling the window's events as they come
    // (waitForJobs sleeps between rounds, which would slow a run of many frames down to a
    // frame a round). False when `done` does not hold in the end.
    bool whileRunning(const std::function<bool()>& done, int ms = 60000)
    {
        QElapsedTimer clock;
        clock.start();
        while (!done() && jobs().busy() && clock.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        return done();
    }
    // A run that started, waited for until it has ended.
    bool ran(bool started)
    {
        return started && whileRunning([this] { return !jobs().busy(); });
    }
    JobService& jobs() { return host.coreState.jobs; }

    // Frames of one plain colour each (grey 10, 20, … by number), with these delays; the
    // panel's rows follow them and `selectedRow` is current.
    void makeFrames(const std::vector<int>& delays, int selectedRow = -1)
    {
        for (size_t i = 0; i < delays.size(); ++i) {
            ASSERT_TRUE(store.addFrame(encodeBmp(plain(baseColour(int(i) + 1))), 0, false, 1));
            store.changeFrame(store.count()).delayMs = delays[i]; // 0 too (addFrame would take the delay box)
        }
        refreshFrameMarks(store, host.list, true);
        if (selectedRow >= 0)
            host.list.setCurrentRow(selectedRow);
    }
    static QRgb baseColour(int frame) { return qRgb(10 * frame, 10 * frame, 10 * frame); }
    static QImage plain(QRgb colour)
    {
        QImage image(kWidth, kHeight, QImage::Format_RGB32);
        image.fill(colour);
        return image;
    }
    QImage picture(int n)
    {
        const std::optional<QByteArray> bytes = store.readFramePicture(n);
        if (!bytes)
            return {};
        return decodePicture(*bytes).value_or(QImage());
    }
    std::vector<int> delays() const
    {
        std::vector<int> out;
        for (const FrameRecord& r : store.frameList())
            out.push_back(r.delayMs);
        return out;
    }
    QStringList messages() const { return prompts->texts(); }
};
