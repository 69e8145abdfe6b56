// SPDX-License-Identifier: GPL-3.0-or-later
// The file chooser's folder listing against ls on the same folder.
//
//   listing_bench [--files N] [--dir DIR] [--runs R]
//
// Makes N files (mixed extensions, a few folders and links) in a new folder, or lists DIR
// as it is, and prints the median time of listFolderEntries (enumerate, type filter,
// folders first, sort and group by extension) with the chooser's icons for every row, and
// of `ls -1 -p` (the reference, started as a process), with their ratio.
#include "dialogs/chooser_icons.h"
#include "dialogs/folder_listing.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void makeFolder(const QString& path, int files)
{
    const char* extensions[] = {"png", "jpg", "gif", "bmp", "txt", "ini", "html", "zip", "mp3", "doc", "", "tar.gz"};
    QDir dir(path);
    for (int i = 0; i < files; ++i) {
        const QString ext = QString::fromLatin1(extensions[(i * 7 + i / 13) % 12]);
        QString name = QStringLiteral("File_%1_%2").arg((i * 2654435761u) % 100000).arg(i);
        if (!ext.isEmpty())
            name += QLatin1Char('.') + ext;
        QFile f(dir.filePath(name));
        f.open(QIODevice::WriteOnly);
        if (i % 500 == 0)
            dir.mkdir(QStringLiteral("folder_%1").arg(i));
        if (i % 1000 == 1)
            QFile::link(dir.filePath(name), dir.filePath(QStringLiteral("link_%1.png").arg(i)));
    }
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    int files = 10000;
    int runs = 7;
    QString folder;
    for (int i = 1; i + 1 < argc; i += 2) {
        const QString key = QString::fromLocal8Bit(argv[i]);
        if (key == "--files")
            files = atoi(argv[i + 1]);
        else if (key == "--runs")
            runs = atoi(argv[i + 1]);
        else if (key == "--dir")
            folder = QString::fromLocal8Bit(argv[i + 1]);
    }
    QTemporaryDir temp;
    if (folder.isEmpty()) {
        folder = temp.path();
        makeFolder(folder, files);
    }
    const QString filters[] = {QString(), chooserFilterItems().at(2)};
    for (const QString& filter : filters) {
        std::vector<double> ours;
        std::vector<double> reference;
        size_t rows = 0;
        for (int r = 0; r < runs; ++r) {
            QElapsedTimer timer;
            timer.start();
            ChooserIconList icons;
            const std::vector<FolderEntry> entries = listFolderEntries(folder, filter);
            for (const FolderEntry& e : entries)
                icons.iconFor(e.target, e.folder);
            ours.push_back(timer.nsecsElapsed() / 1e6);
            rows = entries.size();

            timer.restart();
            QProcess ls;
            ls.start(QStringLiteral("ls"), {QStringLiteral("-1"), QStringLiteral("-p"), folder});
            ls.waitForFinished(-1);
            ls.readAllStandardOutput();
            reference.push_back(timer.nsecsElapsed() / 1e6);
        }
        std::printf("%-34s rows %6zu  listing %8.1f ms  ls %8.1f ms  ratio %.2f\n",
                    filter.isEmpty() ? "all files" : "picture files", rows, median(ours), median(reference),
                    median(ours) / std::max(0.001, median(reference)));
    }
    return 0;
}
