// SPDX-License-Identifier: GPL-3.0-or-later
// The common open/save dialog behind an interface tests can answer.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

struct FileDialogRequest {
    bool save = false;
    QString filter;           // "description|pattern|description|pattern…", patterns joined by ";"
    QString defaultExtension; // added to a typed name without one (save), without the dot
    QString title;
    QString fileName; // the name the dialog starts with
};

class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    // The chosen full path, or nullopt when the user cancelled.
    virtual std::optional<QString> run(const FileDialogRequest& request) = 0;
};

// Turns "desc|pat;pat|…" into Qt name filters whose patterns match either letter case
// ("*.bmp" matches "A.BMP"); the dialog hides the patterns, so the user sees the descriptions.
QStringList translateFileFilter(const QString& filter);

class QtFileDialogs final : public FileDialogs {
public:
    std::optional<QString> run(const FileDialogRequest& request) override;
};
