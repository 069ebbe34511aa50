// The window's layout preview with many rows of real WebP pictures, on the offscreen platform:
// the first plan (every header read), a plan after a change of the options (headers from the
// cache), and the thumbnails that follow. Prints one line a step: "what: milliseconds".
//   previewrows [N]   (N default 1000)
#include "app/window/LayoutPreview.h"
#include "app/window/MainWindow.h"
#include "WindowBench.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <functional>

namespace {

}  // namespace

int main(int argc, char **argv)
{
    QTemporaryDir sandbox;
    // Must come before QApplication exists, because the platform and the settings folder are read
    // when the application starts.
    WindowBench::StartOffscreen(sandbox);
    QApplication app(argc, argv);
    // A count that is not a number reads as 0 and gets the usage line.
    const int count = argc > 1 ? QByteArray(argv[1]).toInt() : 1000;
    if (count < 1) {
        std::fprintf(stderr, "usage: previewrows [N]\n");
        return 2;
    }
    // One photograph-like picture of 640 x 480, made by cwebp once, under N names.
    const QString folder = sandbox.path() + QStringLiteral("/pictures");
    QDir().mkpath(folder);
    QImage picture(640, 480, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb((x * 255) / 640, (y * 255) / 480, ((x ^ y) & 0xff)));
    const QString png = sandbox.path() + QStringLiteral("/picture.png");
    const QString webp = sandbox.path() + QStringLiteral("/picture.webp");
    // Needs cwebp on the PATH. QProcess::execute returns a negative value when the program cannot
    // be started, and any nonzero status stops the run.
    if (!picture.save(png) || QProcess::execute(QStringLiteral("cwebp"), {QStringLiteral("-quiet"), png, QStringLiteral("-o"), webp}) != 0) {
        std::fprintf(stderr, "previewrows: cwebp failed\n");
        return 1;
    }
    QFile source(webp);
    source.open(QIODevice::ReadOnly);
    const QByteArray bytes = source.readAll();
    QStringList files;
    for (int i = 1; i <= count; ++i) {
        // Names are padded to five digits (00001.webp, 00002.webp, ...), so they sort in the order
        // they were written.
        files << folder + QStringLiteral("/%1.webp").arg(i, 5, 10, QLatin1Char('0'));
        QFile file(files.last());
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return 1;
    }

    WindowBench::SilentDialogs dialogs("previewrows", true);
    // Settings and the program folder both lie in the sandbox, so no skin or user settings from
    // the build's folder take part. A fixed random value makes every run start alike.
    WindowSetup setup = WindowSetup::ForProgram();
    setup.programFolder = sandbox.path();
    setup.settingsPath = sandbox.path() + QStringLiteral("/config/Varnelle.ini");
    setup.random = [] { return 0.5; };
    MainWindow window(&dialogs, setup);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        std::fprintf(stderr, "previewrows: the window was not shown\n");
    auto *preview = window.findChild<LayoutPreview *>(QStringLiteral("Preview"));
    auto *gap = window.findChild<QSpinBox *>(QStringLiteral("GapBox"));
    auto *wrap = window.findChild<QSpinBox *>(QStringLiteral("WrapAfterBox"));
    // Each check waits until the preview has stopped planning, has a box for every row, and has
    // the expected canvas width.
    const auto planShows = [&](qint64 width) {
        return [=] { return !preview->planning() && preview->plan().boxes.size() == count && preview->plan().canvas.width == width; };
    };
    bool ok = true;
    ok &= WindowBench::Timed("plan of the rows, headers read", [&] { window.addStartFiles(files, {}); },
                planShows(qint64(640) * count)) >= 0;
    // Gap 8 between 1000 pictures of 640 gives 640 × 1000 + 8 × 999 = 648 × 1000 − 8 = 647992.
    ok &= WindowBench::Timed("plan after Gap changed, headers cached", [&] { gap->setValue(8); },
                planShows(qint64(648) * count - 8)) >= 0;
    // For 1000 rows: ceil(sqrt(1000)) = 32 across, so 648 × 32 − 8 = 20728. Using max keeps at
    // least one across.
    const int across = std::max(1, int(std::ceil(std::sqrt(double(count)))));
    ok &= WindowBench::Timed("plan after Wrap after changed", [&] { wrap->setValue(across); },
                planShows(qint64(648) * across - 8)) >= 0;
    // There is no step to take; this only times until the thumbnails queued by the plans above
    // have all been drawn.
    ok &= WindowBench::Timed("thumbnails of the grid", [] {}, [&] { return preview->thumbnailsPending() == 0; }) >= 0;
    std::fprintf(stderr, "previewrows: %d thumbnails shown\n", preview->thumbnailsShown());
    // Fails when any step never showed its effect within Timed's two minutes.
    return ok ? 0 : 1;
}
