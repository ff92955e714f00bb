// Picking a large restore file on the backup page: a backup file of N MB (57 unless given) is
// chosen in the open panel, and the page reads and checks it. Printed: the longest the UI thread
// was held up by one event from the click to the checklist shown (and which event it was), the
// time until the checklist, and, for comparison, how long the same read and check take when run
// on the UI thread itself. The worst stall of the runs and the fastest times.
//
//   bench_ui_backup_pick [MEGABYTES] [RUNS]
#include "bench_demo_console.h"
#include "core/task_util.h"
#include "models/setup/backup_rules.h"
#include "pages/setup/backup_page.h"
#include "widgets/common/file_panels.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace tovalia;
using namespace tovalia::bench;
using namespace Qt::StringLiterals;

namespace {

// A backup document of about `bytes` bytes: many customers of a few members each.
QByteArray backupOfSize(qint64 bytes)
{
    QByteArray out = "{\"format\":\"brisel-backup\",\"version\":1,\"created_at\":1765000000,\"shop_name\":\"小島咖啡\","
                     "\"worker_version\":\"0.12.0\",\"sections\":[\"settings\",\"customers\"],"
                     "\"counts\":{\"settings\":{\"config\":1},\"customers\":{\"customers\":0}},"
                     "\"settings\":{\"config\":{\"shop_name\":\"小島咖啡\"}},\"customers\":{\"customers\":[";
    out.reserve(bytes + 256);
    for (int id = 1; out.size() < bytes; ++id) {
        if (id > 1)
            out += ',';
        out += "{\"id\":" + QByteArray::number(id) + ",\"name\":\"王小明\",\"phone\":\"0912345678\","
               "\"note\":\"喜歡靠窗的位子，每週三下午來\",\"tags\":[\"常客\",\"咖啡\"],\"visits\":" +
               QByteArray::number(id % 97) + "}";
    }
    out += "]}}";
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    startLikeTheConsole();
    TimedApplication app(argc, argv);
    const qint64 megabytes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 57;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;

    QTemporaryDir dir;
    const QString path = dir.filePath(u"backup.json"_s);
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(backupOfSize(megabytes * 1024 * 1024)) < 0) {
            std::fprintf(stderr, "the backup file could not be written\n");
            return 1;
        }
    }
    setFilePanel([path](QWidget *, const FilePanelRequest &, FilePanelCallback done) { done({path}); });

    std::vector<double> stall, shown, onUiThread;
    QString stalledBy;
    for (int run = 0; run < runs; ++run) {
        QWidget window;
        window.resize(1200, 900);
        auto *layout = new QVBoxLayout(&window);
        auto *page = new BackupPage(nullptr);
        layout->addWidget(page);
        window.show();
        spinUntil([] { return false; }, 100);

        int changes = 0;
        QObject::connect(page->controller(), &BackupController::changed, page, [&changes] { ++changes; });
        app.longest = {};
        QElapsedTimer since;
        since.start();
        startDetached(page->controller()->pickFile(), "bench pick");
        spinUntil([&] { return changes >= 2 && !page->isReadingFile(); }, 120000);
        shown.push_back(since.nsecsElapsed() / 1e6);
        if (!page->file()) {
            std::fprintf(stderr, "the file was not taken: %s\n", qPrintable(page->fileError().value_or(QString())));
            return 1;
        }
        stall.push_back(app.longest.ms);
        if (app.longest.ms >= *std::max_element(stall.begin(), stall.end()))
            stalledBy = app.longest.what;

        QElapsedTimer inline_;
        inline_.start();
        const RestoreFileRead read = readRestoreFile(path);
        onUiThread.push_back(inline_.nsecsElapsed() / 1e6);
        if (!read.file)
            return 1;
    }
    std::printf("backup file: %lld MB, %d runs\n", static_cast<long long>(megabytes), runs);
    std::printf("longest UI-thread stall while picking: %.1f ms (%s)\n", *std::max_element(stall.begin(), stall.end()),
                qPrintable(stalledBy));
    std::printf("click to checklist: %.0f ms\n", *std::min_element(shown.begin(), shown.end()));
    std::printf("the same read and check on the UI thread: %.0f ms\n", *std::min_element(onUiThread.begin(), onUiThread.end()));
    return 0;
}
