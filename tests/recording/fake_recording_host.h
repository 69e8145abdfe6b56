// SPDX-License-Identifier: GPL-3.0-or-later
// A recording host without a window: it owns the state the recorder works on and
// remembers what it was told (timer, status parts, shown states, minimising, rows).
#pragma once

#include "board/board_state.h"
#include "board/frame_display.h"
#include "core/core_state.h"
#include "core/frame_marks.h"
#include "recording/recording_host.h"
#include "recording/recording_state.h"
#include "support/fake_frame_list.h"
#include "support/fakes.h"
#include "support/temp_folder.h"

#include <QWidget>
#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <vector>

class FakeRecordingHost final : public RecordingHost {
public:
    // What one showRecorderState call had to show.
    struct Shown {
        RecorderState state = RecorderState::idle;
        bool paused = false;
        CaptureSourceKind source = CaptureSourceKind::FullScreen;
        bool operator==(const Shown&) const = default;
        friend void PrintTo(const Shown& s, std::ostream* os)
        {
            *os << "{state " << int(s.state) << ", paused " << s.paused << ", source " << int(s.source) << "}";
        }
    };
    // The recording panel's choices as a fresh program has them.
    struct Panel {
        QString rate = QStringLiteral("3");
        QString frameLimit = QStringLiteral("不限");
        QString sizeLimit = QStringLiteral("512");
        int format = 2; // jpg
        bool cursor = false;
        bool sound = false;
        bool loop = false;
    };

    TempFolder folder; // first: the store's file lives in it
    CoreState coreState;
    BoardState boardState;
    RecordingState recordingState;
    FakePrompts* prompts = nullptr;
    FakeFrameList rows;

    bool timerRunning = false;
    int interval = 0;
    std::vector<int> timerStarts; // every startTimer interval, in order
    bool picking = false;
    Panel panel;
    std::array<QString, 3> status;
    std::vector<Shown> shown;     // one entry per showRecorderState call
    std::vector<QString> notices; // showRecordingNotice texts
    int minimiseShows = 0;        // showMinimiseWhileRecording calls
    bool minimised = false;       // by the user, say; the recorder only restores it
    bool visible = true;
    int minimiseCount = 0;
    int restoreCount = 0;
    std::vector<int> settledAfterPictures; // pictures taken at each settleMinimised call
    ScreenWindow own = 0;
    std::vector<ScreenWindow> windowsSentAway; // what minimising says it asked to go
    int rowRefreshes = 0;
    int firstFrameShows = 0;

    explicit FakeRecordingHost(std::shared_ptr<CaptureSource> source)
    {
        setParts({&coreState, &coreState, &boardState.canvases, &boardState.document, nullptr, nullptr});
        auto fake = std::make_unique<FakePrompts>();
        prompts = fake.get();
        coreState.prompts = std::move(fake);
        coreState.settingsPath = folder.file(QStringLiteral("gifpz.ini"));
        coreState.settings = std::make_unique<Settings>(coreState.settingsPath);
        FrameStore& store = coreState.frameStore;
        if (!store.create(folder.path()))
            ADD_FAILURE() << "no frame store: " << store.errorText().toStdString();
        store.setErrorReporter([this](const QString& message) { coreState.prompts->message(message); });
        createWorkBoards(boardState.canvases);
        recordingState.captureSource = std::move(source);
    }
    ~FakeRecordingHost() override
    {
        unloadShapePictures(boardState.document);
        boardState.document.shapeList.clear();
        coreState.frameStore.closeAndDelete();
    }

    // The state last shown; an empty one when nothing was shown yet.
    Shown lastShown() const
    {
        if (shown.empty()) {
            ADD_FAILURE() << "the recorder's state was never shown";
            return {};
        }
        return shown.back();
    }

    RecordingState& recording() override { return recordingState; }

    void startTimer(int intervalMs) override
    {
        timerRunning = true;
        interval = intervalMs;
        timerStarts.push_back(intervalMs);
    }
    void stopTimer() override
    {
        timerRunning = false;
        interval = 0;
    }
    int timerInterval() const override { return interval; }
    void startWindowPicking() override { picking = true; }
    void stopWindowPicking() override { picking = false; }
    bool windowPicking() const override { return picking; }

    QString rateText() const override { return panel.rate; }
    QString frameLimitText() const override { return panel.frameLimit; }
    QString sizeLimitText() const override { return panel.sizeLimit; }
    int frameFormatIndex() const override { return panel.format; }
    bool recordCursor() const override { return panel.cursor; }
    bool recordSound() const override { return panel.sound; }
    bool loopPlayback() const override { return panel.loop; }

    void setStatusPart(int part, const QString& text) override
    {
        if (part < 0 || part >= int(status.size())) {
            ADD_FAILURE() << "no status part " << part;
            return;
        }
        status[size_t(part)] = text;
    }
    void showRecordingNotice(const QString& text) override { notices.push_back(text); }
    void showRecorderState() override
    {
        shown.push_back({recordingState.recorderState, recordingState.paused, recordingState.sourceKind});
    }
    void showMinimiseWhileRecording() override { ++minimiseShows; }

    std::vector<ScreenWindow> minimiseToTray() override
    {
        ++minimiseCount;
        visible = false; // the tray icon takes the window's place
        return windowsSentAway;
    }
    void settleMinimised() override { settledAfterPictures.push_back(recordingState.figures.pictures); }
    void restoreFromTray() override
    {
        ++restoreCount;
        minimised = false;
        visible = true;
    }
    bool windowMinimised() const override { return minimised; }
    bool windowVisible() const override { return visible; }
    ScreenWindow ownWindow() const override { return own; }

    void refreshFrameRows() override
    {
        ++rowRefreshes;
        refreshFrameMarks(coreState.frameStore, rows, true);
    }
    // As the frame panel's list does when its first row becomes current.
    void showFirstFrame() override
    {
        ++firstFrameShows;
        if (rows.rowCount() == 0)
            return;
        rows.setCurrentRow(0);
        showSelectedFrame(coreState, boardState.document, boardState.canvases, rows);
    }
};
