// Paints the example pictures and the pointer files at build time, so nothing is taken from
// elsewhere and every build makes the same bytes:
//   tessaline-paint scene NAME OUT.png
//   tessaline-paint hand OUT.cur
//   tessaline-paint drag OUT.ico
#include "Cursors.h"
#include "IconFile.h"
#include "Scenes.h"

#include <QFile>
#include <QSaveFile>
#include <QString>

#include <cstdio>
#include <cstring>

namespace {

int usage()
{
    std::fputs("usage: tessaline-paint scene NAME OUT.png | hand OUT.cur | drag OUT.ico\n", stderr);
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
    return usage();
}
