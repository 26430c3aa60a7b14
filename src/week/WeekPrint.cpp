/*
 * Sends the week that WeekPainter lays out to a paged device, a PDF file or a PNG picture. The PDF
 * writer sets up its device and hands over to the page loop a printer would use, while the picture
 * finds its height first and then paints a single page. Both file writers compare the path with
 * the schedule's file before they create anything.
 */
#include "week/WeekPrint.h"

#include "store/DatabaseFiles.h"
#include "week/WeekPainter.h"

#include <QFile>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <cmath>

bool is_schedule_file(const WeekSheet& sheet, const QString& path) {
    return is_same_file(QFile::encodeName(path).toStdString(), sheet.file);
}

bool print_week(const WeekSheet& sheet, QPagedPaintDevice& device) {
    QPainter p;
    if (!p.begin(&device))
        return false;
    const WeekPainter week(sheet, device, QSizeF(device.width(), device.height()));
    for (int page = 0; page < week.page_count(); ++page) {
        // A paged device begins on its first page, so asking for a new one before page 0 would
        // leave a blank sheet.
        if (page > 0 && !device.newPage())
            return false;
        week.paint(p, page);
    }
    return p.end();
}

bool write_week_pdf(const WeekSheet& sheet, const QString& path, Paper paper) {
    if (is_schedule_file(sheet, path))
        return false;
    QPdfWriter pdf(path);
    pdf.setCreator(QStringLiteral("VESTOMARK"));
    pdf.setTitle(QString::fromStdString(sheet.title));
    pdf.setPageLayout(QPageLayout(QPageSize(paper == Paper::Letter ? QPageSize::Letter : QPageSize::A4),
                                  QPageLayout::Landscape, QMarginsF(0, 0, 0, 0)));
    // A PDF that cannot be opened for writing leaves the painter inactive.
    return print_week(sheet, pdf) && QFile::exists(path);
}

bool write_week_png(const WeekSheet& sheet, const QString& path, int width) {
    if (is_schedule_file(sheet, path))
        return false;
    constexpr double kDpi = 150;
    const int a4_height = static_cast<int>(std::lround(width * 210.0 / 297.0));
    // The height depends on the fonts at this resolution, so a one-pixel image with the same dots
    // per metre (150 / 0.0254, rounded to 5906) serves to measure it before the real image exists.
    QImage probe(1, 1, QImage::Format_RGB32);
    probe.setDotsPerMeterX(static_cast<int>(std::lround(kDpi / 0.0254)));
    probe.setDotsPerMeterY(probe.dotsPerMeterX());
    const int height =
        std::max(a4_height, static_cast<int>(std::ceil(WeekPainter::single_page_height(sheet, probe, width))));
    QImage image(width, height, QImage::Format_RGB32);
    image.setDotsPerMeterX(probe.dotsPerMeterX());
    image.setDotsPerMeterY(probe.dotsPerMeterY());
    {
        // The block ends the painter before the image is saved.
        QPainter p(&image);
        const WeekPainter week(sheet, image, QSizeF(width, height));
        week.paint(p, 0);
    }
    return image.save(path, "PNG");
}
