#include <QCoreApplication>
#include <QTextStream>

static const char Usage[] =
    "Usage: tessaline join [--vertical] [--reduce PERCENT] [--output FOLDER] FILE...\n"
    "Joins WebP pictures left to right (or top to bottom) into joined.webp.\n";

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream(stdout) << Usage;
    return 0;
}
