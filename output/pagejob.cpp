#include "pagejob.h"

#include "pagepicture.h"

#include "error.h"

#include <QIODevice>
#include <QImage>

namespace lokvar::output {

bool IsPlotted(Format format) {
    return format == Format::Hpgl || format == Format::Gcode || format == Format::Dxf || format == Format::Svg;
}

Plan PlanOf(const layout::PageLayout& laid, const PageJob& job) {
    Plan plan;
    if (!IsPlotted(job.format)) {
        plan.order = WrittenOrder(laid.glyphs);
        return plan;
    }
    constexpr Point kHome{0, 0};
    plan.order = job.order == Order::Optimised ? OptimisedOrder(laid.glyphs, kHome) : WrittenOrder(laid.glyphs);
    // Only the G-code header and those who ask need them.
    if (job.measure || (job.format == Format::Gcode && job.gcodeComment)) {
        plan.stats = Measure(laid.glyphs, plan.order, job.passes, kHome);
    }
    return plan;
}

bool WritePage(QIODevice& device, const layout::PageLayout& laid, const Plan& plan, const PageJob& job) {
    const PageView view = ViewOf(laid, job.pageFile, job.penWidth);
    switch (job.format) {
    case Format::Png: {
        const QImage preview = PagePreview(laid, plan.order, job.pageFile, view, job.penWidth, job.pixelLimit);
        if (preview.isNull()) throw Error(ErrorKind::Run, "out of memory for the preview");
        return preview.save(&device, "PNG");
    }
    case Format::Pdf:
        return WritePagePdf(device, laid, plan.order, job.pageFile, view, job.penWidth, job.title);
    case Format::Hpgl: {
        HpglSettings settings = job.hpgl;
        settings.passes = job.passes;
        return WriteHpgl(device, laid, plan.order, settings);
    }
    case Format::Gcode: {
        GcodeSettings settings = job.gcode;
        if (job.gcodeComment && plan.stats) settings.comment = job.gcodeComment(*plan.stats);
        settings.passes = job.passes;
        settings.decimals = job.decimals;
        return WriteGcode(device, laid, plan.order, settings);
    }
    case Format::Dxf:
        return WriteDxf(device, laid, plan.order);
    case Format::Svg:
        break;
    }
    return WritePlotSvg(device, laid, plan.order, view, job.penWidth, job.decimals);
}

}  // namespace lokvar::output
