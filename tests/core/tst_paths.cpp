/*
 * Checks the path and file helpers against real temporary folders: how the home and download
 * folders are found, how a free name is picked, and how files are created without replacing
 * others. A slot ending in _data feeds its rows to the slot of the same name, and each row gets
 * fresh folders. HOME, XDG_CONFIG_HOME and the umask belong to the whole process, so a test that
 * changes one saves it and puts it back for the slots after it. Files made by touch() hold "old",
 * so reading "old" later shows that nothing replaced them.
 */
#include "core/paths.h"

#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>

using namespace tovalia;

class TestPaths : public QObject {
    Q_OBJECT

    static void touch(const QString &path)
    {
        QFile f(path);
        // QVERIFY returns only from touch() when opening fails: the failure is recorded, but the
        // calling test goes on to its next line.
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("old");
    }

private Q_SLOTS:
    void homeAndJoin()
    {
        const QByteArray saved = qgetenv("HOME");
        // A sandbox container path must give back the home in front of it: everything from
        // /Library on is dropped. This stands outside the macOS guard, so the cut applies on other
        // systems too.
        qputenv("HOME", "/Users/amy/Library/Containers/app.tovalia/Data");
        QCOMPARE(userHome(), QStringLiteral("/Users/amy"));
#ifdef Q_OS_MACOS
        QCOMPARE(downloadsDir(), QStringLiteral("/Users/amy/Downloads"));
#endif
        qputenv("HOME", "/home/amy");
        QCOMPARE(userHome(), QStringLiteral("/home/amy"));
        qunsetenv("HOME");
        QCOMPARE(userHome(), QString());
        // With HOME unset the exact folder may differ by system, so only its form is checked.
        // "/Downloads" matches what joining onto an empty folder gives, as joinPath("", "n") gives
        // "/n" below.
        QVERIFY(!downloadsDir().isEmpty());
        QVERIFY(QDir::isAbsolutePath(downloadsDir()) || downloadsDir() == QStringLiteral("/Downloads"));
        qputenv("HOME", saved);

        QCOMPARE(joinPath("/d/", "n"), QStringLiteral("/d/n"));
        QCOMPARE(joinPath("/d", "n"), QStringLiteral("/d/n"));
        QCOMPARE(joinPath("", "n"), QStringLiteral("/n"));
        // Backslashes separate folders on every system here, and in the next check a trailing
        // slash means an empty name, not the last folder's name.
        QCOMPARE(fileNameOf("C:\\x\\y.txt"), QStringLiteral("y.txt"));
        QCOMPARE(fileNameOf("/a/b/"), QString());
        QCOMPARE(fileNameOf("plain"), QStringLiteral("plain"));
    }

    void downloadsFollowTheDesktop_data()
    {
        QTest::addColumn<QByteArray>("userDirs"); // the desktop's user-dirs file; empty: none
        QTest::addColumn<QString>("folder");      // the download folder below the home folder
        // $HOME inside the setting has to be expanded, and the rest read as UTF-8: the expected
        // folder is 下載 below the temporary home.
        QTest::newRow("named in Chinese") << QByteArray("XDG_DOWNLOAD_DIR=\"$HOME/下載\"\n") << "下載";
        QTest::newRow("no setting") << QByteArray() << "Downloads";
    }
    // The download folder is where the desktop keeps it (its user-dirs setting), made by the first
    // write when it is missing; files in it are still created new, never overwritten.
    void downloadsFollowTheDesktop()
    {
        QFETCH(QByteArray, userDirs);
        QFETCH(QString, folder);
#ifdef Q_OS_MACOS
        QSKIP("macOS keeps the real home's Downloads folder");
#endif
        QTemporaryDir home;
        QTemporaryDir config;
        if (!userDirs.isEmpty()) {
            // The file closes at the end of this block, which flushes the buffered text before
            // downloadsDir() looks for it.
            QFile dirs(config.filePath("user-dirs.dirs"));
            QVERIFY(dirs.open(QIODevice::WriteOnly));
            dirs.write(userDirs);
        }
        const QByteArray savedHome = qgetenv("HOME");
        const QByteArray savedConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("HOME", home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
        // Everything that depends on the changed environment runs before it is restored, and the
        // checks come after. A failed QCOMPARE leaves the slot at once and would otherwise leave
        // HOME pointing at a deleted folder.
        const QString dir = downloadsDir();
        const NewFileResult first = writeNewFile(dir, "bookings.csv", "first");
        const NewFileResult second = writeNewFile(dir, "bookings.csv", "second");
        qputenv("HOME", savedHome);
        // A null value means the variable was not set at all, which differs from set but empty, so
        // it is unset again.
        if (savedConfig.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", savedConfig);

        QCOMPARE(dir, home.filePath(folder));
        QVERIFY(!first.error);
        QCOMPARE(first.path, home.filePath(folder + "/bookings.csv"));
        QCOMPARE(second.path, home.filePath(folder + "/bookings-2.csv"));
        QFile f(first.path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("first"));
    }

    void uniqueNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("taken");
        QTest::addColumn<QString>("expected");
        QTest::newRow("free") << "a.b.csv" << QStringList{} << "a.b.csv";
        // The number goes before the last dot only, and counting starts at 2: a.b.csv becomes
        // a.b-2.csv, then a.b-3.csv.
        QTest::newRow("taken") << "a.b.csv" << QStringList{"a.b.csv"} << "a.b-2.csv";
        QTest::newRow("two taken") << "a.b.csv" << QStringList{"a.b.csv", "a.b-2.csv"} << "a.b-3.csv";
        // A dot in first place starts no extension, so the number goes at the end; splitting there
        // would give "-2.env".
        QTest::newRow("leading dot") << ".env" << QStringList{".env"} << ".env-2";
        QTest::newRow("no dot") << "notes" << QStringList{"notes"} << "notes-2";
    }
    void uniqueNames()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, taken);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        for (const QString &t : taken)
            touch(dir.filePath(t));
        QCOMPARE(uniqueFile(dir.path(), name), dir.filePath(expected));
    }

    void allNumbersTaken()
    {
        QTemporaryDir dir;
        touch(dir.filePath("r.csv"));
        for (int n = 2; n <= 99; ++n)
            touch(dir.filePath(QStringLiteral("r-%1.csv").arg(n)));
        // With r.csv and r-2.csv to r-99.csv all present, the search stops at its last number and
        // returns a taken name. A path from uniqueFile() is therefore no promise that the file is
        // free.
        QCOMPARE(uniqueFile(dir.path(), "r.csv"), dir.filePath("r-99.csv"));
        // Writing never returns a file that exists: it moves on to a time-stamped name.
        const NewFileResult r = writeNewFile(dir.path(), "r.csv", "new");
        QVERIFY(!r.error);
        QVERIFY(r.path.startsWith(dir.filePath("r-")));
        QVERIFY(r.path.endsWith(".csv"));
        QFile f(dir.filePath("r-99.csv"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("old"));
    }

    void writeNeverOverwrites()
    {
        QTemporaryDir dir;
        touch(dir.filePath("b.json"));
        NewFileResult r = writeNewFile(dir.path(), "b.json", "fresh", true);
        QCOMPARE(r.path, dir.filePath("b-2.json"));
        QFile f(r.path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("fresh"));
        // The last argument of writeNewFile() asked for an owner-only file, so neither group nor
        // others may read it, even though the name had to be numbered.
        QCOMPARE(f.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());

        // A name checked free and taken before the write is not overwritten.
        const QString checked = uniqueFile(dir.path(), "c.txt");
        touch(checked);
        r = writeNewFile(dir.path(), "c.txt", "x");
        QCOMPARE(r.path, dir.filePath("c-2.txt"));
        QFile original(checked);
        QVERIFY(original.open(QIODevice::ReadOnly));
        QCOMPARE(original.readAll(), QByteArray("old"));

        // A folder that cannot be made (a file stands in its way) fails the write.
        touch(dir.filePath("blocked"));
        r = writeNewFile(dir.filePath("blocked"), "d.txt", "x");
        QVERIFY(r.error);
        // A failed write gives an error and an empty path together, so no caller is handed the
        // name of a file that was not made.
        QVERIFY(r.path.isEmpty());
    }

    void namesOutsideTheFolderRefused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("parent") << "../x.txt";
        QTest::newRow("subfolder") << "a/b.txt";
        QTest::newRow("dot-dot") << "..";
        QTest::newRow("dot") << ".";
        QTest::newRow("backslash") << "a\\b.txt";
        // The length of 7 keeps the NUL and what follows it. Without it the conversion would stop
        // at the NUL and the row would test the plain name "a".
        QTest::newRow("nul") << QString::fromUtf16(u"a\0b.txt", 7);
        QTest::newRow("empty") << "";
    }
    void namesOutsideTheFolderRefused()
    {
        QFETCH(QString, name);
        QTemporaryDir root;
        QVERIFY(QDir(root.path()).mkdir("out"));
        QVERIFY(QDir(root.path()).mkdir("a"));
        // The target is a subfolder of the temporary root, so a file escaping through "../x.txt"
        // would land in the root, where the scan at the end finds it.
        const QString dir = root.filePath("out");
        QCOMPARE(uniqueFile(dir, name), QString());
        for (bool ownerOnly : {false, true}) {
            const NewFileResult r = writeNewFile(dir, name, "x", ownerOnly);
            QVERIFY(r.error);
            QVERIFY(!r.error->isEmpty());
            QVERIFY(r.path.isEmpty());
        }
        // Hidden and system entries are included so that leftover dot files count as well. Folders
        // are not listed, so "out" and "a" do not trip the check.
        QDirIterator it(root.path(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        QVERIFY2(!it.hasNext(), qPrintable(it.hasNext() ? it.next() : QString()));
    }

    void backupNeverReadableByOthers()
    {
        // A mask of 022 lets new files be readable by everyone by default, so an owner-only result
        // must come from writeNewFile() and not from a strict mask in the environment.
        const mode_t savedMask = ::umask(022);
        QTemporaryDir dir;
        QFileDevice::Permissions seen;
        QString seenPath;
        // The writer looks at the file while it is being written, as a slow write would leave it.
        const NewFileResult r = writeNewFile(dir.path(), "backup.json", [&](QIODevice &out) {
            auto *file = qobject_cast<QFile *>(&out);
            seenPath = file ? file->fileName() : QString();
            seen = QFileInfo(seenPath).permissions();
            // The writer reports success only if both bytes were taken; returning false makes the
            // whole write fail, as the "broken.csv" case below shows.
            return out.write("{}") == 2;
        }, true);
        ::umask(savedMask);
        QVERIFY(!r.error);
        // The file is written under its final name. The check also fails if the device was not a
        // QFile, since seenPath is then empty.
        QCOMPARE(seenPath, r.path);
        const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther;
        QCOMPARE(seen & others, QFileDevice::Permissions());
        QVERIFY(seen & QFileDevice::ReadOwner);
        QCOMPARE(QFileInfo(r.path).permissions() & others, QFileDevice::Permissions());

        // An ordinary export keeps the folder's usual mode; a failing writer leaves nothing behind.
        const NewFileResult plain = writeNewFile(dir.path(), "export.csv", "a,b");
        QVERIFY(QFileInfo(plain.path).permissions() & QFileDevice::ReadOther);
        const NewFileResult failed = writeNewFile(dir.path(), "broken.csv", [](QIODevice &) { return false; });
        QVERIFY(failed.error);
        QVERIFY(!QFileInfo::exists(dir.filePath("broken.csv")));
    }

    // A download's own file: hidden, owner-only from its creation, in a folder made for it, and
    // gone with it unless it was moved away first; a move never replaces a file.
    void partialFiles()
    {
        const mode_t savedMask = ::umask(022);
        QTemporaryDir dir;
        const QString folder = dir.filePath("Downloads");
        QString left;
        {
            PartialFile partial;
            QVERIFY(partial.open(folder, "backup"));
            // The path is copied out because the object is gone when the check after the block
            // needs it.
            left = partial.path();
            QVERIFY(QFileInfo(left).fileName().startsWith(".backup-"));
            QVERIFY(left.endsWith(".part"));
            // Qt reports the current user's rights in the User bits besides the Owner bits. They
            // are masked out so that the comparison is exactly owner read and write.
            QCOMPARE(QFileInfo(left).permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
                     QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            QVERIFY(partial.file().write("{}") == 2);
        }
        QVERIFY(!QFileInfo::exists(left));

        touch(folder + "/b.json");
        QString moved;
        {
            PartialFile partial;
            QVERIFY(partial.open(folder, "backup"));
            partial.file().write("{\"n\":1}");
            // Closing flushes the buffered bytes, so the file is complete before it gets its new
            // name.
            partial.file().close();
            const NewFileResult r = moveToNewFile(partial.path(), folder, "b.json");
            QVERIFY(!r.error);
            moved = r.path;
            QVERIFY(!QFileInfo::exists(partial.path()));
        }
        ::umask(savedMask);
        // These checks run after the PartialFile has ended, so they also show that its cleanup
        // does not reach the moved file.
        QCOMPARE(moved, folder + "/b-2.json");
        QFile kept(moved);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("{\"n\":1}"));
        QFile old(folder + "/b.json");
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("old"));
    }
};

QTEST_GUILESS_MAIN(TestPaths)
#include "tst_paths.moc"
