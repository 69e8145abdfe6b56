// SPDX-License-Identifier: GPL-3.0-or-later
// The update server's version list "xgifgx.txt": a GBK text of tag lines in square
// brackets, each followed by CR LF and the field's value, each value ended by CR LF and
// the next tag line.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

inline constexpr char kFirstRunVersion[] = "3.0.0.0";
inline constexpr char kUpdateWindowTitle[] = "Tamberly——自动更新";
inline constexpr char kUpdateFolder[] = "/rjgxwjj/";
inline constexpr char kVersionListName[] = "xgifgx.txt";

// Group 1 of the first match of each field's expression; "." also matches line breaks,
// so that the file names may take several lines.
inline constexpr char kVersionPattern[] = R"(\[版本\]\s{2}(.+?)\s{2}\[)";
inline constexpr char kFilesPattern[] = R"(\[更新软件\]\s{2}(.+?)\s{2}\[)";
inline constexpr char kForcedPattern[] = R"(\[强行更新\]\s{2}(.+)\s{2}\[)"; // greedy
inline constexpr char kNotesPattern[] = R"(\[更新说明\]\s{2}(.+?)\s{2}\[)";

// A version list offering another version than the recorded one.
struct UpdateOffer {
    QString version;
    QStringList files; // the [更新软件] value split at CR LF
    QString forced;    // the [强行更新] value: "真" forces the update
    QString notes;     // the [更新说明] value
    bool isForced() const { return forced == QStringLiteral("真"); }
};

// Group 1 of the first match of `pattern` in `text`, "." matching line breaks (the shared
// regular-expression extractor); empty for no match.
QString extractField(const char* pattern, const QString& text);

// What a list offers against the recorded version: nothing when the bytes hold no
// "版本", no version, the recorded version itself (compared as text: any other text
// counts as new, an older one too) or no file name.
std::optional<UpdateOffer> readVersionList(const QByteArray& bytes, const QString& recordedVersion);
