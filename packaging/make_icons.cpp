// Makes the hicolor theme icons from the tray icon picture at build time: one PNG per size.
//   make_icons <tray_icon.ico> <output-folder> <size>...
// writes <output-folder>/<size>x<size>/apps/soundboard.png for each size.
#include <QDir>
#include <QImage>
#include <QImageReader>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s tray_icon.ico output-folder size...\n", argv[0]);
        return 2;
    }
    QImageReader reader(QString::fromLocal8Bit(argv[1]), "ICO");
    QImage picture = reader.read();
    if (picture.isNull()) {
        std::fprintf(stderr, "%s: %s\n", argv[1], qPrintable(reader.errorString()));
        return 1;
    }
    picture = picture.convertToFormat(QImage::Format_ARGB32);
    for (int i = 3; i < argc; ++i) {
        const int size = std::atoi(argv[i]);
        const QString dir =
            QStringLiteral("%1/%2x%2/apps").arg(QString::fromLocal8Bit(argv[2])).arg(size);
        if (!QDir().mkpath(dir)) return 1;
        const QImage scaled =
            picture.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        // Compression level 9, and no time stamp: the same bytes on every build.
        if (!scaled.save(dir + "/soundboard.png", "PNG", 0)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(dir));
            return 1;
        }
    }
    return 0;
}
