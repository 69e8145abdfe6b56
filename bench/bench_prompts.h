// SPDX-License-Identifier: GPL-3.0-or-later
// Message boxes for benchmarks: every message is printed and counted, every question
// answered Yes.
#pragma once

#include "platform/prompts.h"

#include <QString>

#include <cstdio>

class PrintingPrompts final : public Prompts {
public:
    int messages = 0;

    void message(const QString& text, const QString&, PromptIcon) override
    {
        ++messages;
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
    }
    bool askYesNo(const QString&, const QString&, PromptIcon) override { return true; }
    PromptAnswer askYesNoCancel(const QString&, const QString&, PromptIcon) override { return PromptAnswer::Yes; }
    std::optional<QString> askText(const QString&, const QString&, const QString& initial) override { return initial; }
};
