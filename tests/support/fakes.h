// SPDX-License-Identifier: GPL-3.0-or-later
// Answering stand-ins for the message boxes and the file dialog.
#pragma once

#include "platform/file_dialog.h"
#include "platform/prompts.h"

#include <QStringList>
#include <deque>
#include <vector>

class FakePrompts final : public Prompts {
public:
    struct Shown {
        QString text;
        QString title;
    };
    std::vector<Shown> shown;      // every box, in order
    std::deque<bool> yesNoAnswers; // next answers; an unscripted question answers No
    std::deque<PromptAnswer> yesNoCancelAnswers;
    std::deque<std::optional<QString>> textAnswers;

    void message(const QString& text, const QString& title, PromptIcon) override { shown.push_back({text, title}); }
    bool askYesNo(const QString& text, const QString& title, PromptIcon) override
    {
        shown.push_back({text, title});
        if (yesNoAnswers.empty())
            return false;
        const bool answer = yesNoAnswers.front();
        yesNoAnswers.pop_front();
        return answer;
    }
    PromptAnswer askYesNoCancel(const QString& text, const QString& title, PromptIcon) override
    {
        shown.push_back({text, title});
        if (yesNoCancelAnswers.empty())
            return PromptAnswer::Cancel;
        const PromptAnswer answer = yesNoCancelAnswers.front();
        yesNoCancelAnswers.pop_front();
        return answer;
    }
    std::optional<QString> askText(const QString& prompt, const QString& title, const QString&) override
    {
        shown.push_back({prompt, title});
        if (textAnswers.empty())
            return std::nullopt;
        auto answer = textAnswers.front();
        textAnswers.pop_front();
        return answer;
    }
    QStringList texts() const
    {
        QStringList out;
        for (const Shown& s : shown)
            out << s.text;
        return out;
    }
};

class FakeFileDialogs final : public FileDialogs {
public:
    std::vector<FileDialogRequest> requests;
    std::deque<std::optional<QString>> answers; // an unscripted dialog is cancelled

    std::optional<QString> run(const FileDialogRequest& request) override
    {
        requests.push_back(request);
        if (answers.empty())
            return std::nullopt;
        auto answer = answers.front();
        answers.pop_front();
        return answer;
    }
};
