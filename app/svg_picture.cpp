/*
 * Paints one SVG resource into a widget and signals double clicks on it. Loading, size queries and
 * painting share one renderer, parsed on first use and then kept, even when the load failed.
 * Drawings in compiled-in resources must be registered before that.
 */
#include "app/svg_picture.h"

#include <QMouseEvent>
#include <QPainter>
#include <QSvgRenderer>

#include <algorithm>

// Q_INIT_RESOURCE must be used outside any namespace.
static void InitPicturesQrc()
{
    Q_INIT_RESOURCE(pictures);
}

void InitPictureResources()
{
    static const bool done = (InitPicturesQrc(), true);
    (void)done;
}

SvgPicture::SvgPicture(const QString& resource, Fit fit, QWidget* parent)
    : QWidget(parent), resource_(resource), fit_(fit)
{
    setFocusPolicy(Qt::NoFocus);
}

QSvgRenderer* SvgPicture::Renderer() const
{
    if (!renderer_) {
        renderer_ = new QSvgRenderer(resource_, const_cast<SvgPicture*>(this));
        // The renderer fills whatever rectangle it is given, so DrawingRect alone decides the
        // proportions.
        renderer_->setAspectRatioMode(Qt::IgnoreAspectRatio);
    }
    return renderer_;
}

bool SvgPicture::IsLoaded() const
{
    return Renderer()->isValid();
}

QSize SvgPicture::NaturalSize() const
{
    return Renderer()->defaultSize();
}

QRectF SvgPicture::DrawingRect() const
{
    const QSizeF natural = Renderer()->defaultSize();
    if (fit_ == Fit::Stretch || natural.isEmpty())
        return QRectF(rect());
    // The tighter side wins: 200 x 100 in a 300 x 300 box scales by 1.5, to 300 x 150.
    const double scale = std::min(width() / natural.width(), height() / natural.height());
    return QRectF(0, 0, natural.width() * scale, natural.height() * scale);
}

void SvgPicture::paintEvent(QPaintEvent*)
{
    if (!Renderer()->isValid())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // renderer_ is non-null here because the check above created it.
    renderer_->render(&painter, DrawingRect());
}

void SvgPicture::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
    emit doubleClicked();
}
