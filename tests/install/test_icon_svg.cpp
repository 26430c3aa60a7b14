// The installed SVG icon shows what the window draws as its icon: rendered at the sizes the window
// draws (the SVG by rsvg-convert), the two differ only by antialiasing.

#include "ui/AppIcon.h"

#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cstdlib>
#include <iterator>

namespace {

struct Difference {
    double mean = 0;      // mean absolute difference per channel, 0..255
    double off_share = 0; // share of pixels where some channel differs by more than a quarter
};

Difference compare(const QImage& a, const QImage& b) {
    const QImage x = a.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    double sum = 0;
    int off = 0;
    for (int row = 0; row < x.height(); ++row)
        for (int col = 0; col < x.width(); ++col) {
            const QRgb p = x.pixel(col, row), q = y.pixel(col, row);
            const int d[] = {std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                             std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))};
            sum += d[0] + d[1] + d[2] + d[3];
            if (*std::max_element(std::begin(d), std::end(d)) > 64)
                ++off;
        }
    const double pixels = double(x.width()) * x.height();
    return {sum / (4 * pixels), off / pixels};
}

QImage render_svg(const QString& svg, int size, const QString& dir) {
    const QString png = dir + QString("/icon-%1.png").arg(size);
    QProcess p;
    p.start("rsvg-convert", {"-w", QString::number(size), "-h", QString::number(size), "-o", png, svg});
    if (!p.waitForFinished(20000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        qFatal("rsvg-convert failed (scripts/install-deps.sh installs it): %s", p.readAllStandardError().constData());
    return QImage(png);
}

} // namespace

class TestIconSvg : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sameDrawing_data() {
        QTest::addColumn<int>("size");
        for (int size : {16, 32, 48, 64})
            QTest::newRow(qPrintable(QString::number(size))) << size;
    }
    void sameDrawing() {
        QFETCH(int, size);
        QTemporaryDir dir;
        const QImage svg = render_svg(VM_ICON_SVG, size, dir.path());
        QCOMPARE(svg.size(), QSize(size, size));
        const QImage drawn = application_icon().pixmap(size, size).toImage();
        QCOMPARE(drawn.size(), QSize(size, size));
        const Difference d = compare(svg, drawn);
        qInfo("size %d: mean difference %.2f, %.4f of the pixels off", size, d.mean, d.off_share);
        // Antialiasing alone stays well below these; a changed colour, stroke or shape does not.
        QVERIFY2(d.mean <= 2, qPrintable(QString("mean difference %1").arg(d.mean)));
        QVERIFY2(d.off_share <= 0.005, qPrintable(QString("%1 of the pixels differ").arg(d.off_share)));
    }
};

QTEST_MAIN(TestIconSvg)
#include "test_icon_svg.moc"
