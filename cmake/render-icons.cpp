// Renders an SVG into the PNG files of a freedesktop icon theme folder:
// <folder>/<N>x<N>/apps/<name>.png for each size N given.
// Usage: render-icons <image.svg> <folder> <name> <size>...

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc < 5) {
        std::fprintf(stderr, "usage: render-icons <image.svg> <folder> <name> <size>...\n");
        return 2;
    }
    QSvgRenderer svg(QString::fromLocal8Bit(argv[1]));
    if (!svg.isValid()) {
        std::fprintf(stderr, "render-icons: cannot read %s\n", argv[1]);
        return 1;
    }
    const QDir theme(QString::fromLocal8Bit(argv[2]));
    const QString name = QString::fromLocal8Bit(argv[3]);
    for (int i = 4; i < argc; ++i) {
        bool ok = false;
        const int pixels = QString::fromLocal8Bit(argv[i]).toInt(&ok);
        if (!ok || pixels < 1 || pixels > 1024) {
            std::fprintf(stderr, "render-icons: not a size: %s\n", argv[i]);
            return 2;
        }
        const QString folder = QStringLiteral("%1x%1/apps").arg(pixels);
        if (!theme.mkpath(folder)) {
            std::fprintf(stderr, "render-icons: cannot create %s\n", qPrintable(folder));
            return 1;
        }
        QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        svg.render(&painter);
        painter.end();
        const QString file = theme.filePath(folder + QLatin1Char('/') + name + ".png");
        if (!image.save(file, "PNG")) {
            std::fprintf(stderr, "render-icons: cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
