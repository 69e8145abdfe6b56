// SPDX-License-Identifier: GPL-3.0-or-later
// Message boxes for benchmarks: every message is printed and counted, every question
// answered Yes. File dialogs answered with the paths a bench gives them in turn.
#pragma once

#include "platform/file_dialog.h"
#include "platform/prompts.h"

#include <QString>
#include <QStringList>

#include <cstdio>
#include <deque>

class PrintingPrompts final : public Prompts {
public:
    int messages = 0;
    QStringList texts; // every message since the bench last emptied it

    void message(const QString& text, const QString&, PromptIcon) override
    {
        ++messages;
        texts.append(text);
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
    }
    bool askYesNo(const QString&, const QString&, PromptIcon) override { return true; }
    PromptAnswer askYesNoCancel(const QString&, const QString&, PromptIcon) override { return PromptAnswer::Yes; }
    std::optional<QString> askText(const QString&, const QString&, const QString& initial) override { return initial; }
};

// An open or save dialog answered with the next path queued; cancelled when none is.
class AnsweringFileDialogs final : public FileDialogs {
public:
    std::deque<QString> answers;

    std::optional<QString> run(const FileDialogRequest&) override
    {
        if (answers.empty()) {
            std::fprintf(stderr, "file dialog: no answer queued, cancelled\n");
            return std::nullopt;
        }
        QString path = answers.front();
        answers.pop_front();
        return path;
    }
};
