/*
 * Checks that each tool carried in the program matches its built program and how tools are written
 * into a work folder, replaced, chosen by processor width and removed. It also covers the file
 * helpers the provisioning relies on: path splitting, presence checks, text writing and quiet
 * deletion. Provisioning calls take a work folder from preparedWorkFolder() inside a Sandbox and a
 * Yield callback, which the tests count to show one call per tool or per deletion. Failures arrive
 * as Failure exceptions whose description names the path and the system's error text.
 */
#include <QDir>
#include <QFile>
#include <QTest>

#include "TestSupport.h"
#include "report/Failure.h"
#include "platform/FileHelpers.h"
#include "join/ToolSet.h"
#include "platform/ProcessorWidth.h"
#include "platform/WorkFolder.h"

#include <sys/stat.h>
#include <unistd.h>

using namespace TestSupport;

namespace {

// Uses lstat, so a link is described itself and not its target. The result of lstat is not
// checked; the struct starts zeroed.
struct stat StatOf(const QString &path)
{
    struct stat st {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st;
}

}  // namespace

class TestToolSet : public QObject
{
    Q_OBJECT
private slots:
    // Resource ids 107 and 108 both carry the same built encoder, and 109 and 110 the same built
    // decoder.
    void carriedToolsAreTheBuiltPrograms_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("program");
        QTest::newRow("101 converter") << 101 << converterPath();
        QTest::newRow("102 joiner") << 102 << pngjoinPath();
        QTest::newRow("107 encoder") << 107 << cwebpPath();
        QTest::newRow("108 encoder") << 108 << cwebpPath();
        QTest::newRow("109 decoder") << 109 << dwebpPath();
        QTest::newRow("110 decoder") << 110 << dwebpPath();
    }
    void carriedToolsAreTheBuiltPrograms()
    {
        QFETCH(int, id);
        QFETCH(QString, program);
        const QByteArray expected = readFile(program);
        // An empty read would let two empty arrays compare equal, so the built program must have
        // content for the check to mean anything.
        QVERIFY(!expected.isEmpty());
        QVERIFY(ToolSet::ToolBytes(id) == expected);
    }

    void unknownToolIsAFailure()
    {
        // 103 is not one of the carried ids, so the lookup throws instead of returning empty
        // bytes.
        QVERIFY_THROWS_EXCEPTION(Failure, ToolSet::ToolBytes(103));
    }

    // Five provisioning calls and five yields: one yield per tool written.
    void provisioningWritesTheFiveToolsAndRemovesThem()
    {
        Sandbox sandbox;
        const QString wf = preparedWorkFolder();
        int yields = 0;
        const Yield yield = [&] { ++yields; };

        ProvisionTool(ToolSet::Converter, ToolSet::ConverterFile, wf, yield);
        ProvisionTool(ToolSet::Encoder32, ToolSet::Encoder32File, wf, yield);
        ProvisionTool(ToolSet::Encoder64, ToolSet::Encoder64File, wf, yield);
        ProvisionDecoder(ProcessorWidth(), wf, yield);
        ProvisionTool(ToolSet::Joiner, ToolSet::JoinerFile, wf, yield);
        QCOMPARE(yields, 5);

        const QList<std::pair<QString, QString>> expected = {
            {ToolSet::Encoder32File, cwebpPath()}, {ToolSet::Encoder64File, cwebpPath()},
            {ToolSet::DecoderFile, dwebpPath()}, {ToolSet::ConverterFile, converterPath()},
            {ToolSet::JoinerFile, pngjoinPath()}};
        // The names are sorted before the comparison so that it does not depend on the order of
        // the expected list.
        QStringList names;
        for (const auto &[name, program] : expected)
            names << name;
        names.sort();
        QCOMPARE(entriesOf(wf), names);  // no temporary file is left behind
        for (const auto &[name, program] : expected) {
            const QString path = wf + QLatin1Char('/') + name;
            QVERIFY2(readFile(path) == readFile(program), qPrintable(name));
            // Each tool is left readable, writable and runnable by its owner only, and as a plain
            // file rather than a link.
            QCOMPARE(modeOf(path), 0700u);
            QVERIFY(S_ISREG(StatOf(path).st_mode));
        }

        // A stray webp.bat is planted; after RemoveTools only the joiner remains, so RemoveTools
        // deletes it along with the four other tools.
        QVERIFY(writeFile(wf + QStringLiteral("/webp.bat"), "rm -f temp_file.tmp\n"));
        RemoveTools(wf, yield);
        // The joiner is the full-size branch's to remove, right after its run.
        QCOMPARE(entriesOf(wf), QStringList{ToolSet::JoinerFile});
        DeleteQuietly(wf + QLatin1Char('/') + ToolSet::JoinerFile, yield);
        QCOMPARE(entriesOf(wf), QStringList{});
    }

    // Only the exact text "64" selects resource 110; an empty string or "64 " with a trailing
    // blank falls back to 109, so the width is not trimmed.
    void decoderBuildFollowsTheWidth_data()
    {
        QTest::addColumn<QString>("width");
        QTest::addColumn<int>("resource");
        QTest::newRow("64") << "64" << 110;
        QTest::newRow("32") << "32" << 109;
        QTest::newRow("empty") << "" << 109;
        QTest::newRow("64 with a blank") << "64 " << 109;
    }
    void decoderBuildFollowsTheWidth()
    {
        QFETCH(QString, width);
        QFETCH(int, resource);
        QCOMPARE(ToolSet::DecoderResourceFor(width), resource);
        Sandbox sandbox;
        const QString wf = preparedWorkFolder();
        // An empty Yield is accepted.
        ProvisionDecoder(width, wf, {});
        QVERIFY(readFile(wf + QStringLiteral("/dwebp.exe")) == ToolSet::ToolBytes(resource));
    }

    // A file under a tool's name is kept only when it is our copy; anything else is replaced
    // by a rename, so a link is never followed and its target never written.
    void presentToolFile_data()
    {
        QTest::addColumn<QString>("planted");
        QTest::addColumn<bool>("kept");
        QTest::newRow("other bytes") << "script" << false;
        QTest::newRow("link to an outside file") << "link" << false;
        QTest::newRow("our bytes, mode 0755") << "loose" << false;
        QTest::newRow("our bytes, another owner") << "foreign" << false;
        QTest::newRow("a FIFO") << "fifo" << false;
        QTest::newRow("our own copy") << "ours" << true;
    }
    void presentToolFile()
    {
        QFETCH(QString, planted);
        QFETCH(bool, kept);
        Sandbox sandbox;
        const QString wf = preparedWorkFolder();
        const QString tool = wf + QStringLiteral("/dwebp.exe");
        // The expected bytes are the 64-bit decoder's, since every provisioning here passes "64".
        const QByteArray ours = ToolSet::ToolBytes(ToolSet::Decoder64);
        // The outside file lies beyond the work folder, so any write through a planted link would
        // show up in its bytes.
        const QString outside = sandbox.path(QStringLiteral("outside"));
        const QByteArray outsideBytes = "#!/bin/sh\necho outside\n";
        QVERIFY(writeFile(outside, outsideBytes));

        if (planted == QLatin1String("script")) {
            QVERIFY(writeFile(tool, "#!/bin/sh\ntouch ran\n"));
            QVERIFY(::chmod(QFile::encodeName(tool).constData(), 0700) == 0);
        } else if (planted == QLatin1String("link")) {
            QVERIFY(QFile::link(outside, tool));
        } else if (planted == QLatin1String("fifo")) {
            QVERIFY(::mkfifo(QFile::encodeName(tool).constData(), 0700) == 0);
        } else {
            // The loose and foreign cases start from a real provisioned copy and then change only
            // its mode or its owner, so the bytes alone do not decide whether a file is kept.
            ProvisionDecoder(QStringLiteral("64"), wf, {});
            if (planted == QLatin1String("loose"))
                QVERIFY(::chmod(QFile::encodeName(tool).constData(), 0755) == 0);
            if (planted == QLatin1String("foreign"))
                QVERIFY(::chown(QFile::encodeName(tool).constData(), 65534, 65534) == 0);
        }
        // The inode before the second provisioning tells a kept file, with the same inode, from
        // one replaced by a rename, with a new inode.
        const ino_t before = StatOf(tool).st_ino;

        ProvisionDecoder(QStringLiteral("64"), wf, {});

        const struct stat after = StatOf(tool);
        QVERIFY(S_ISREG(after.st_mode));
        // Masking with 07777 compares the permission bits alone, so a mode of 0755 would fail
        // here.
        QCOMPARE(after.st_mode & 07777, 0700u);
        QCOMPARE(after.st_uid, ::geteuid());
        QVERIFY(readFile(tool) == ours);
        QCOMPARE(after.st_ino == before, kept);
        QVERIFY(readFile(outside) == outsideBytes);
        // Only the tool is left in the folder, so no temporary file from the replacement remains.
        QCOMPARE(entriesOf(wf), QStringList{QStringLiteral("dwebp.exe")});
    }

    void unwritableToolIsAFailure_data()
    {
        QTest::addColumn<QString>("why");
        QTest::addColumn<QString>("described");
        QTest::newRow("work folder missing") << "missing" << "No such file or directory";
        QTest::newRow("a folder under the tool's name") << "folder" << "Is a directory";
    }
    void unwritableToolIsAFailure()
    {
        QFETCH(QString, why);
        QFETCH(QString, described);
        Sandbox sandbox;
        // In the missing case this folder is never created; the folder case instead makes a real
        // work folder and puts a directory where the encoder file should go.
        QString wf = sandbox.path(QStringLiteral("no such folder"));
        if (why == QLatin1String("folder")) {
            wf = preparedWorkFolder();
            QVERIFY(QDir().mkdir(wf + QStringLiteral("/cwebp32.exe")));
        }
        try {
            ProvisionTool(ToolSet::Encoder32, ToolSet::Encoder32File, wf, {});
            QFAIL("no failure");
        } catch (const Failure &failure) {
            // The description has to name the full tool path and the system's error text, here "No
            // such file or directory" or "Is a directory".
            QVERIFY2(failure.description().contains(wf + QStringLiteral("/cwebp32.exe")),
                     failure.what());
            QVERIFY2(failure.description().contains(described), failure.what());
        }
        // The directory in the tool's place is left as it was, not removed.
        if (why == QLatin1String("folder"))
            QCOMPARE(entriesOf(wf), QStringList{QStringLiteral("cwebp32.exe")});
    }

    // FileNameOf keeps what follows the last slash, or the whole path when there is none.
    // StripExtension drops everything from the last full stop, so "holiday.final.webp" gives
    // "holiday.final" and ".webp" gives "". A name with no full stop, such as "photo" or "",
    // throws; the stop in "pics.d" is part of the folder and does not count.
    void pathHelpers_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<QString>("stripped");
        QTest::newRow("plain") << "/pics/holiday.webp" << "holiday.webp" << false << "holiday";
        QTest::newRow("two full stops") << "/pics/holiday.final.webp" << "holiday.final.webp" << false << "holiday.final";
        QTest::newRow("dotted folder") << "/pics.d/photo" << "photo" << true << "";
        QTest::newRow("no folder") << "a.b" << "a.b" << false << "a";
        QTest::newRow("trailing slash") << "/pics/" << "" << true << "";
        QTest::newRow("only an extension") << "/x/.webp" << ".webp" << false << "";
    }
    void pathHelpers()
    {
        QFETCH(QString, path);
        QFETCH(QString, fileName);
        QFETCH(bool, fails);
        QFETCH(QString, stripped);
        // StripExtension gets the file name, not the whole path, which is why the dotted folder
        // does not stop it from failing.
        QCOMPARE(FileNameOf(path), fileName);
        if (fails)
            QVERIFY_THROWS_EXCEPTION(Failure, StripExtension(fileName));
        else
            QCOMPARE(StripExtension(fileName), stripped);
    }

    // IsDirectory and RegularFileExists follow links, so a link to a file or a folder counts as
    // its target. FileIsPresent looks at the entry itself, so a dangling link and a FIFO count as
    // present.
    void presenceTests_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("directory");
        QTest::addColumn<bool>("regularFile");
        QTest::addColumn<bool>("present");
        QTest::newRow("file") << "file" << false << true << true;
        QTest::newRow("folder") << "folder" << true << false << true;
        QTest::newRow("missing") << "missing" << false << false << false;
        QTest::newRow("link to a file") << "file link" << false << true << true;
        QTest::newRow("link to a folder") << "folder link" << true << false << true;
        QTest::newRow("dangling link") << "dangling" << false << false << true;
        QTest::newRow("FIFO") << "fifo" << false << false << true;
    }
    void presenceTests()
    {
        QFETCH(QString, kind);
        QFETCH(bool, directory);
        QFETCH(bool, regularFile);
        QFETCH(bool, present);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("it"));
        const QString file = dir.filePath(QStringLiteral("file"));
        // The separate "file" entry exists as the target of the file-link case.
        QVERIFY(writeFile(file, "x"));
        if (kind == QLatin1String("file"))
            QVERIFY(writeFile(path, "x"));
        else if (kind == QLatin1String("folder"))
            QVERIFY(QDir().mkdir(path));
        else if (kind == QLatin1String("file link"))
            QVERIFY(QFile::link(file, path));
        else if (kind == QLatin1String("folder link"))
            QVERIFY(QFile::link(dir.path(), path));
        else if (kind == QLatin1String("dangling"))
            QVERIFY(QFile::link(dir.filePath(QStringLiteral("gone")), path));
        else if (kind == QLatin1String("fifo"))
            QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
        QCOMPARE(IsDirectory(path), directory);
        QCOMPARE(RegularFileExists(path), regularFile);
        QCOMPARE(FileIsPresent(path), present);
    }

    void writeTextFileEndsWithCrLfInUtf8()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("text.txt"));
        WriteTextFile(QStringLiteral("Varnelle"), path);
        // The text is written as UTF-8 with CRLF appended, and a second write replaces the first
        // content rather than adding to it.
        QCOMPARE(readFile(path), QByteArray("Varnelle\r\n"));
        WriteTextFile(QStringLiteral("Grüße"), path);
        // The literal is split after \x9f because a hex escape would otherwise also take the
        // letter e as a hex digit.
        QCOMPARE(readFile(path), QByteArray("Gr\xc3\xbc\xc3\x9f" "e\r\n"));
    }

    void writeTextFileReplacesALinkItself()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("target"));
        const QString path = dir.filePath(QStringLiteral("text.txt"));
        QVERIFY(writeFile(target, "keep"));
        QVERIFY(QFile::link(target, path));
        WriteTextFile(QStringLiteral("new"), path);
        // The link is replaced by a plain file; its target keeps its bytes.
        QCOMPARE(readFile(target), QByteArray("keep"));
        QCOMPARE(readFile(path), QByteArray("new\r\n"));
        QVERIFY(!QFileInfo(path).isSymLink());
    }

    void deleteQuietlyYieldsAndIgnoresFailures()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("target"));
        const QString link = dir.filePath(QStringLiteral("link"));
        const QString folder = dir.filePath(QStringLiteral("folder"));
        QVERIFY(writeFile(target, "keep"));
        QVERIFY(QFile::link(target, link));
        QVERIFY(QDir().mkdir(folder));
        int yields = 0;
        const Yield yield = [&] { ++yields; };
        DeleteQuietly(link, yield);
        DeleteQuietly(dir.filePath(QStringLiteral("missing")), yield);
        DeleteQuietly(folder, yield);
        // Each call yields once, even when nothing is deleted, as with the missing path and the
        // folder, which stays in place.
        QCOMPARE(yields, 3);
        // Deleting a link removes the link and leaves its target's content untouched.
        QVERIFY(!FileIsPresent(link));
        QCOMPARE(readFile(target), QByteArray("keep"));
        QVERIFY(IsDirectory(folder));
        // An empty Yield is accepted here too.
        DeleteQuietly(target, {});
        QVERIFY(!FileIsPresent(target));
    }
};

QTEST_MAIN(TestToolSet)
#include "test_toolset.moc"
