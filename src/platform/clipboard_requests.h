// SPDX-License-Identifier: GPL-3.0-or-later
// Counts the requests other programs make for the contents of the clipboard that this
// program holds. On X a pasting program fetches the data from us only after its paste
// key, so whoever replaces the clipboard's contents must first see the paste fetched.
#pragma once

#include <QtGlobal>
#include <memory>

class ClipboardRequests {
public:
    // Starts counting (on the X platform only; elsewhere the count stays 0).
    ClipboardRequests();
    ~ClipboardRequests();
    ClipboardRequests(const ClipboardRequests&) = delete;
    ClipboardRequests& operator=(const ClipboardRequests&) = delete;

    // False where requests cannot be seen (not the X platform).
    bool watching() const;
    // Requests for the clipboard's data (not for its list of formats) seen so far.
    quint64 dataRequests() const;

private:
    struct Filter;
    std::unique_ptr<Filter> filter_;
};
