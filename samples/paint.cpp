// Paints the example pictures and the pointer files at build time, so nothing is taken from
// elsewhere and every build makes the same bytes:
//   tessaline-paint scene NAME OUT.png
//   tessaline-paint hand OUT.cur
//   tessaline-paint drag OUT.ico
//   tessaline-paint icon SIZE ICON.svg OUT.png     (the program's icon as a PNG of SIZE x SIZE)
#include "Cursors.h"
#include "IconFile.h"
#include "Scenes.h"

#include <QFile>
#include <QPainter>
#include <QSaveFile>
#include <QString>
#include <QSvgRenderer>

#include <cstdio>
#include <cstring>

namespace {

int usage()
{
    std::fputs("usage: tessaline-paint scene NAME OUT.png | hand OUT.cur | drag OUT.ico"
               " | icon SIZE ICON.svg OUT.png\n", stderr);
    return 2;
}

int failed(const QString &path)
{
    std::fprintf(stderr, "tessaline-paint: cannot write %s\n", QFile::encodeName(path).constData());
    return 1;
}

// Written under a temporary name and renamed, so an interrupted build leaves no half file.
bool save(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

bool savePng(const QString &path, const QImage &image)
{
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && image.save(&file, "PNG") && file.commit();
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc == 4 && std::strcmp(argv[1], "scene") == 0) {
        const QString name = QString::fromLocal8Bit(argv[2]);
        const QImage image = paintScene(name);
        if (image.isNull()) {
            std::fprintf(stderr, "tessaline-paint: no scene named %s (scenes: %s)\n", argv[2],
                         qPrintable(sceneNames().join(QLatin1String(", "))));
            return 2;
        }
        const QString out = QFile::decodeName(argv[3]);
        return savePng(out, image) ? 0 : failed(out);
    }
    if (argc == 3 && std::strcmp(argv[1], "hand") == 0) {
        const QString out = QFile::decodeName(argv[2]);
        return save(out, iconFileBytes(paintHand(), handHotspot())) ? 0 : failed(out);
    }
    if (argc == 3 && std::strcmp(argv[1], "drag") == 0) {
        const QString out = QFile::decodeName(argv[2]);
        return save(out, iconFileBytes(paintDrag(), std::nullopt)) ? 0 : failed(out);
    }
    if (argc == 5 && std::strcmp(argv[1], "icon") == 0) {
        bool ok = false;
        const int size = QString::fromLatin1(argv[2]).toInt(&ok);
        if (!ok || size < 16 || size > 1024)
            return usage();
        QSvgRenderer svg(QFile::decodeName(argv[3]));
        if (!svg.isValid()) {
            std::fprintf(stderr, "tessaline-paint: cannot read the icon %s\n", argv[3]);
            return 1;
        }
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        svg.render(&p);
        p.end();
        const QString out = QFile::decodeName(argv[4]);
        return savePng(out, image) ? 0 : failed(out);
    }
    return usage();
}
