// SPDX-License-Identifier: GPL-3.0-or-later
// A board, a real frame store in a temporary folder and the frame panel's list as plain
// rows, behind the effects' host.
#pragma once

#include "board/board_state.h"
#include "codec/picture.h"
#include "core/core_state.h"
#include "core/frame_marks.h"
#include "effects/effects_host.h"
#include "support/fake_frame_list.h"
#include "support/fakes.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

class FakeEffectsHost final : public EffectsHost {
public:
    CoreGlobals coreState;
    BoardGlobals boardState;
    FakeFrameList list;
    QString delayText = QStringLiteral("100");
    bool busy = false;

    CoreGlobals& core() override { return coreState; }
    BoardGlobals& board() override { return boardState; }
    FrameListView& frameView() override { return list; }
    QWidget* dialogParent() override { return nullptr; }
    QString delayBoxText() const override { return delayText; }
    bool framesBusy() const override { return busy; }
    void setProgress(int value, int maximum) override { progress.emplace_back(value, maximum); }
    bool letEventsThrough() override
    {
        ++eventsLetThrough;
        return onEvents();
    }

    std::vector<std::pair<int, int>> progress; // 进度条1: value, maximum
    int eventsLetThrough = 0;
    std::function<bool()> onEvents = [] { return true; };
};

struct EffectsFixture : ::testing::Test {
    TempFolder folder;
    FakeEffectsHost host;
    FakePrompts* prompts = nullptr;
    FrameStore& store = host.coreState.frameStore;

    static constexpr int kWidth = 120;
    static constexpr int kHeight = 60;

    void SetUp() override
    {
        auto fake = std::make_unique<FakePrompts>();
        prompts = fake.get();
        host.coreState.prompts = std::move(fake);
        ASSERT_TRUE(store.create(folder.path()));
        store.setDelayTextSource([this] { return host.delayText; });
        host.boardState.canvases.mainBoard.resize(kWidth, kHeight);
        createWorkBoards(host.boardState.canvases);
    }

    // Frames of one plain colour each (grey 10, 20, … by number), with these delays; the
    // panel's rows follow them and `selectedRow` is current.
    void makeFrames(const std::vector<int>& delays, int selectedRow = -1)
    {
        for (size_t i = 0; i < delays.size(); ++i) {
            ASSERT_TRUE(store.addFrame(encodeBmp(plain(baseColour(int(i) + 1))), 0, false, 1));
            store.frame(store.count()).delayMs = delays[i]; // 0 too (addFrame would take the delay box)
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
