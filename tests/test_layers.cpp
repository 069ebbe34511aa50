// The layers, lowest first: report < platform < webp < plan < join < filelist < app/console,
// app/window < app/main.cpp. The build gives each layer's library an include root that shows only the layers
// it links, so the compiler refuses most wrong includes; this test reads every include of the
// sources as well, and so also catches a header that the compiler never sees included.
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

namespace {

const QString SourceRoot = QStringLiteral(SOURCE_ROOT);
const QStringList LayerFolders{"report", "platform", "webp", "plan", "join", "filelist", "app"};

// The layer of a path relative to the source root: its rank, and for the two front ends (which
// share a rank) which one. Nothing for paths outside the layers (Qt, the tools, tests).
struct Layer
{
    int rank = -1;
    QString name;
};

Layer layerOf(const QString &path)
{
    static const QList<std::pair<QString, int>> prefixes{
        {"report/", 0}, {"platform/", 1}, {"webp/", 2}, {"plan/", 3}, {"join/", 4}, {"filelist/", 5},
        {"app/console/", 6}, {"app/window/", 6}, {"app/", 7},
    };
    for (const auto &[prefix, rank] : prefixes)
        if (path.startsWith(prefix))
            return {rank, prefix};
    return {};
}

// Why file (relative to the source root) may not include header; empty when it may.
QString violation(const QString &file, const QString &header)
{
    const Layer from = layerOf(file), to = layerOf(header);
    if (from.rank < 0 || to.rank < 0)
        return {};
    if (to.rank > from.rank)
        return QStringLiteral("%1 is in a higher layer than %2").arg(to.name, from.name);
    if (to.rank == from.rank && to.name != from.name)
        return QStringLiteral("%1 and %2 must not include each other").arg(to.name, from.name);
    return {};
}

}  // namespace

class TestLayers : public QObject
{
    Q_OBJECT
private slots:
    // The rule itself, so that a wrong rule cannot pass every file.
    void rule_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("header");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("engine uses the error convention") << "join/JoinJob.cpp" << "report/Trap.h" << true;
        QTest::newRow("engine uses the platform") << "join/ToolSet.cpp" << "platform/FileHelpers.h" << true;
        QTest::newRow("within one layer") << "join/JobContext.h" << "join/JoinJob.h" << true;
        QTest::newRow("plan reads headers") << "plan/HeaderPlan.cpp" << "webp/WebpHeader.h" << true;
        QTest::newRow("engine runs the plan") << "join/JoinJob.h" << "plan/HeaderPlan.h" << true;
        QTest::newRow("engine rewrites metadata") << "join/KeptMetadata.cpp" << "webp/PngChunks.h" << true;
        QTest::newRow("WebP container reaches into the plan") << "webp/WebpHeader.cpp" << "plan/JoinPlan.h" << false;
        QTest::newRow("plan reaches into the engine") << "plan/HeaderPlan.cpp" << "join/OutputFiles.h" << false;
        QTest::newRow("plan knows the tool set") << "plan/JoinPlan.cpp" << "join/ToolSet.h" << false;
        QTest::newRow("WebP container reaches into the engine") << "webp/X.cpp" << "join/JobContext.h" << false;
        QTest::newRow("main uses both front ends") << "app/main.cpp" << "app/window/WindowMain.h" << true;
        QTest::newRow("front end uses the file list") << "app/window/MainWindow.cpp" << "filelist/FileList.h" << true;
        QTest::newRow("Qt and the tools are not layers") << "join/X.cpp" << "QString" << true;
        QTest::newRow("engine reaches into the front end") << "join/JoinJob.cpp" << "app/Trap.h" << false;
        QTest::newRow("error convention reaches into the platform") << "report/Trap.h" << "platform/FileHelpers.h" << false;
        QTest::newRow("platform reaches into the engine") << "platform/X.cpp" << "join/JobHost.h" << false;
        QTest::newRow("file list reaches into the window") << "filelist/X.cpp" << "app/window/QtDialogs.h" << false;
        QTest::newRow("engine reaches into the file list") << "join/X.cpp" << "filelist/X.h" << false;
        QTest::newRow("window includes the console") << "app/window/X.cpp" << "app/console/CommandLine.h" << false;
        QTest::newRow("console includes the window") << "app/console/X.cpp" << "app/window/QtDialogs.h" << false;
        QTest::newRow("a front end includes main's folder") << "app/console/X.cpp" << "app/Main.h" << false;
    }
    void rule()
    {
        QFETCH(QString, file);
        QFETCH(QString, header);
        QFETCH(bool, allowed);
        QCOMPARE(violation(file, header).isEmpty(), allowed);
    }

    void everyFileIncludesDownwards_data()
    {
        QTest::addColumn<QString>("file");
        int files = 0;
        for (const QString &folder : LayerFolders) {
            QDirIterator it(SourceRoot + QLatin1Char('/') + folder, {"*.cpp", "*.h", "*.h.in"}, QDir::Files,
                            QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString relative = it.next().mid(SourceRoot.size() + 1);
                QTest::newRow(qPrintable(relative)) << relative;
                ++files;
            }
        }
        // A wrong root would find nothing and pass.
        QVERIFY2(files >= 20, qPrintable(QStringLiteral("only %1 files under %2").arg(files).arg(SourceRoot)));
    }
    void everyFileIncludesDownwards()
    {
        QFETCH(QString, file);
        QFile source(SourceRoot + QLatin1Char('/') + file);
        QVERIFY(source.open(QIODevice::ReadOnly));
        static const QRegularExpression include(QStringLiteral("^\\s*#\\s*include\\s*[\"<]([^\">]+)[\">]"));
        QStringList faults;
        int lineNumber = 0;
        while (!source.atEnd()) {
            const QString line = QString::fromUtf8(source.readLine());
            ++lineNumber;
            const QRegularExpressionMatch match = include.match(line);
            if (!match.hasMatch())
                continue;
            const QString why = violation(file, match.captured(1));
            if (!why.isEmpty())
                faults << QStringLiteral("%1:%2: includes \"%3\": %4").arg(file).arg(lineNumber).arg(match.captured(1), why);
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }
};

QTEST_GUILESS_MAIN(TestLayers)
#include "test_layers.moc"
