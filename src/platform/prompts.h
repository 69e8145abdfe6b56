// SPDX-License-Identifier: GPL-3.0-or-later
// Message box, Yes/No question and input box behind one interface, so that tests can
// answer them. The program uses DialogPrompts.
#pragma once

#include <QString>
#include <optional>

class QWidget;

enum class PromptIcon { None, Information, Warning, Critical, Question };
enum class PromptAnswer { Yes, No, Cancel };

class Prompts {
public:
    virtual ~Prompts() = default;
    virtual void message(const QString& text, const QString& title = {}, PromptIcon icon = PromptIcon::None) = 0;
    virtual bool askYesNo(const QString& text, const QString& title = {}, PromptIcon icon = PromptIcon::None) = 0;
    virtual PromptAnswer askYesNoCancel(const QString& text, const QString& title = {},
                                        PromptIcon icon = PromptIcon::None) = 0;
    // nullopt when the box was cancelled.
    virtual std::optional<QString> askText(const QString& prompt, const QString& title = {},
                                           const QString& initial = {}) = 0;
};

// Modal Qt boxes over the given parent window (none: centred on the screen).
class DialogPrompts final : public Prompts {
public:
    explicit DialogPrompts(QWidget* parent = nullptr) : parent_(parent) {}
    void setParent(QWidget* parent) { parent_ = parent; }

    void message(const QString& text, const QString& title, PromptIcon icon) override;
    bool askYesNo(const QString& text, const QString& title, PromptIcon icon) override;
    PromptAnswer askYesNoCancel(const QString& text, const QString& title, PromptIcon icon) override;
    std::optional<QString> askText(const QString& prompt, const QString& title, const QString& initial) override;

private:
    QWidget* parent_;
};
