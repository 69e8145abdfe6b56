// SPDX-License-Identifier: GPL-3.0-or-later
// 文件/分解GIF动画: the dialog "GIF动画分解" shows a GIF in its animation box and, on
// "开始分解", makes every frame as the box shows it (drawn over the box's background)
// a frame of the animation, with the GIF's delays.
#pragma once

#include "platform/executor.h"

#include <QByteArray>
#include <QDialog>
#include <QString>

class AnimationFileHost;
class GifPreview;
class QLabel;
class QPushButton;

class DecomposeGifDialog final : public QDialog {
    Q_OBJECT
public:
    DecomposeGifDialog(AnimationFileHost& host, QWidget* parent);
    ~DecomposeGifDialog() override;

    QPushButton* openButton() const { return openButton_; }           // 按钮2
    QPushButton* decomposeButton() const { return decomposeButton_; } // 按钮_分解
    QLabel* animationBox() const { return box_; }                     // 动画框1
    GifPreview* movie() const { return movie_; }                      // GIF显示
    QString gifPath() const { return path_; }

    // 按钮2: asks for the GIF and shows it in the box.
    void chooseGif();
    // The chosen GIF shown in the box (a file the reader refuses is not shown). The file is
    // read and checked on a worker, the box left empty meanwhile: a long GIF
    // takes seconds to check, and the window goes on answering. It is shown once checked,
    // unless another GIF was chosen since.
    void showGif(const QString& path);
    // 按钮_分解: starts the job that decodes the GIF as the box shows it and makes its
    // frames the animation's.
    void decompose();
    // Whether this dialog's decomposition is under way.
    bool decomposing() const { return decomposing_; }

protected:
    // Esc and the close box: while a decomposition goes, they stop it (the dialog closes
    // once it has ended).
    void reject() override;

private:
    // Ends the check of the GIF chosen before, if one still runs, and empties the box.
    void stopShowing();

    AnimationFileHost& host_;
    QString path_;
    QLabel* box_ = nullptr;
    GifPreview* movie_ = nullptr;
    QPushButton* openButton_ = nullptr;
    QPushButton* decomposeButton_ = nullptr;
    bool decomposing_ = false;
    bool closeWhenStopped_ = false;
    Task<void> checker_;
    quint64 showing_ = 0; // the choice whose check may show its GIF
};

// Opens the dialog modeless over the host's window; it deletes itself when closed.
DecomposeGifDialog* openDecomposeGifDialog(AnimationFileHost& host);
